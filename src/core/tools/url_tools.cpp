#include "tools/url_tools.h"

namespace {

// Tolerant parsing keeps the text as typed; fromUserInput would guess schemes and
// rewrite the address.
QUrl toUrl(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace

QString wzhAddress(const QString &address)
{
    if (address.isEmpty())
        return {};
    if (address.startsWith(QLatin1String("http"), Qt::CaseSensitive) ||
        address.startsWith(QLatin1String("ftp"), Qt::CaseSensitive))
        return address;
    return QStringLiteral("http://") + address;
}

QUrl wzhUrl(const QString &address)
{
    return toUrl(wzhAddress(address));
}

QUrl mailtoUrl(const QString &address)
{
    if (address.isEmpty())
        return {};
    return toUrl(QStringLiteral("mailto:") + address);
}
