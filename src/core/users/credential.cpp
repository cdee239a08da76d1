#include "users/credential.h"

#include "data/data_error.h"
#include "data/secrets.h"
#include "users/password_digest.h"

#include <QByteArray>
#include <sodium.h>

namespace {

using secrets::ensureSodium;
using SecretBytes = secrets::Bytes;

bool isArgon2id(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

} // namespace

QString makeCredential(const QString &password)
{
    ensureSodium();
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw DataError(QStringLiteral("内存不足,无法保存密码."));
    return QString::fromLatin1(out);
}

bool isLegacyDigest(const QString &stored)
{
    if (stored.size() != digest::length)
        return false;
    for (const QChar c : stored) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

bool verifyCredential(const QString &stored, const QString &password)
{
    if (isLegacyDigest(stored)) {
        const QByteArray expected = stored.toLatin1();
        const QByteArray actual = password_digest(password).toLatin1();
        return sodium_memcmp(expected.constData(), actual.constData(), digest::length) == 0;
    }
    if (!isArgon2id(stored))
        return false;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(hash.constData(), secret.data(), secret.size()) == 0;
}

bool credentialNeedsUpgrade(const QString &stored)
{
    if (isLegacyDigest(stored))
        return true;
    if (!isArgon2id(stored))
        return false; // nothing verifies against it, so there is nothing to upgrade
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) == 1;
}

bool hasNoPassword(const QString &stored)
{
    return verifyCredential(stored, QString());
}
