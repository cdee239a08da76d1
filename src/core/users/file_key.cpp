#include "users/file_key.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/secrets.h"

#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace filekey {

namespace {

// libsodium's "moderate" limits (256 MiB, about half a second here): each guess at the
// password of a copied file costs as much.
unsigned long long g_opsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
size_t g_memLimit = crypto_pwhash_MEMLIMIT_MODERATE;

using secrets::ensureSodium;
using Wiped = secrets::Bytes;

constexpr int keyTextLength = 2 + 2 * (keyBytes + saltBytes) + 1;

// The raw key bytes for the password and salt, into out (keyBytes long).
void derive(const QString &password, const QByteArray &salt, unsigned char *out)
{
    static_assert(saltBytes == crypto_pwhash_SALTBYTES);
    ensureSodium();
    if (salt.size() != saltBytes)
        throw DataError(QStringLiteral("数据文件的密钥参数不完整."));
    Wiped secret(password.toUtf8());
    if (crypto_pwhash(out, keyBytes, secret.bytes().constData(), (unsigned long long)secret.bytes().size(),
                      reinterpret_cast<const unsigned char *>(salt.constData()), g_opsLimit, g_memLimit,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw DataError(QStringLiteral("内存不足,无法由密码算出数据文件的密钥."));
}

} // namespace

QByteArray readSalt(const QString &dataFile)
{
    QFile file(dataFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(saltBytes);
    return head.size() == saltBytes ? head : QByteArray();
}

namespace {

constexpr int randomBytes = 12;
constexpr int tagBytes = saltBytes - randomBytes;
constexpr char tagKey[] = "Qelvar password-keyed data file";

// The tag of the random part: a keyed BLAKE2b hash, cut to 4 bytes. A random file begins
// with a matching tag once in 2^32.
QByteArray saltTag(const char *random)
{
    ensureSodium();
    unsigned char hash[crypto_generichash_BYTES_MIN];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(random), randomBytes,
                       reinterpret_cast<const unsigned char *>(tagKey), sizeof tagKey - 1);
    return QByteArray(reinterpret_cast<const char *>(hash), tagBytes);
}

} // namespace

QByteArray newSalt()
{
    ensureSodium();
    QByteArray salt(randomBytes, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    salt += saltTag(salt.constData());
    return salt;
}

bool isPasswordSalt(const QByteArray &head)
{
    return head.size() >= saltBytes && head.mid(randomBytes, tagBytes) == saltTag(head.constData());
}

QString keyFor(const QString &password, const QByteArray &salt)
{
    unsigned char key[keyBytes];
    derive(password, salt, key);
    Wiped text(QByteArray(keyTextLength, '\0'));
    char *out = text.bytes().data();
    out[0] = 'x';
    out[1] = '\'';
    sodium_bin2hex(out + 2, 2 * keyBytes + 1, key, keyBytes);
    secrets::wipe(key, sizeof key);
    sodium_bin2hex(out + 2 + 2 * keyBytes, 2 * saltBytes + 1,
                   reinterpret_cast<const unsigned char *>(salt.constData()), saltBytes);
    out[keyTextLength - 1] = '\'';
    return QString::fromLatin1(text.bytes());
}

bool isPasswordKey(const QString &key)
{
    if (key.size() != keyTextLength || !key.startsWith(QLatin1String("x'")) ||
        !key.endsWith(QLatin1Char('\'')))
        return false;
    for (int i = 2; i < keyTextLength - 1; ++i) {
        const char16_t c = key.at(i).unicode();
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool passwordMatches(const QString &password, const QString &key)
{
    if (!isPasswordKey(key))
        return false;
    const QByteArray salt = QByteArray::fromHex(key.mid(2 + 2 * keyBytes, 2 * saltBytes).toLatin1());
    Wiped expected(key.toLatin1());
    QString candidate = keyFor(password, salt);
    Wiped actual(candidate.toLatin1());
    wipe(candidate);
    return sodium_memcmp(expected.bytes().constData(), actual.bytes().constData(), keyTextLength) == 0;
}

bool looksPasswordKeyed(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    if (!info.isFile() || info.size() < 1024 || info.size() % 1024 != 0)
        return false;
    return isPasswordSalt(readSalt(dataFile));
}

bool needsPassword(const QString &dataFile, const QString &plainKey)
{
    return looksPasswordKeyed(dataFile) && !Database::keyOpens(dataFile, plainKey);
}

void setLimitsForTests(unsigned long long opsLimit, size_t memLimit)
{
    g_opsLimit = opsLimit;
    g_memLimit = memLimit;
}

void restoreDefaultLimits()
{
    g_opsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
    g_memLimit = crypto_pwhash_MEMLIMIT_MODERATE;
}

} // namespace filekey
