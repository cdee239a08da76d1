#include "users/password_digest.h"

#include "data/secrets.h"

#include <QByteArray>
#include <QTextCodec>

namespace {

constexpr char salt[] = "kaborletusqinvexaptmo";
constexpr int saltLength = sizeof(salt) - 1;
static_assert(saltLength == 21);
static_assert(sizeof(digest::alphabet) - 1 == 62);

QByteArray gbkBytes(const QString &text)
{
    // All texts of the original program were GBK; a character GBK cannot hold becomes
    // the codec's replacement byte, as it would have there.
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    Q_ASSERT(codec);
    return codec->fromUnicode(text);
}

} // namespace

QString password_digest(const QString &password)
{
    QByteArray s = gbkBytes(password);
    s.append(salt, saltLength);
    // Only bytes 1 to 21 are ever read (1-based): byte i, byte i + 1 and byte 21 - i.
    const auto byte = [&s](int oneBased) { return static_cast<unsigned char>(s.at(oneBased - 1)); };
    QString out;
    out.reserve(digest::length);
    for (int i = 1; i <= digest::length; ++i) {
        const int sum = byte(i) + byte(i + 1) + byte(21 - i);
        out.append(QLatin1Char(digest::alphabet[sum % 62]));
    }
    secrets::wipe(s);
    return out;
}
