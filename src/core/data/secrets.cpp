/*
 * Wraps sodium_init and sodium_memzero; the Qt overloads test isDetached first because non-const
 * data() on a shared buffer would copy the secret and zero only that copy.
 */
#include "data/secrets.h"

#include "data/data_error.h"

#include <sodium.h>

namespace secrets {

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DataError(QStringLiteral("无法初始化密码库."));
}

void wipe(void *bytes, size_t size)
{
    sodium_memzero(bytes, size);
}

void wipe(QString &secret)
{
    if (secret.isDetached())
        sodium_memzero(secret.data(), size_t(secret.size()) * sizeof(QChar));
    secret.clear();
}

void wipe(QByteArray &secret)
{
    if (secret.isDetached())
        sodium_memzero(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace secrets
