/*
 * Builds a web or mailto URL from the given text and passes it to the desktop unless empty.
 */
#include "tools/open_url_ui.h"

#include "tools/url_tools.h"

#include <QDesktopServices>

void wzh_dakai(const QString &address)
{
    const QUrl url = wzhUrl(address);
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

void openMail(const QString &address)
{
    const QUrl url = mailtoUrl(address);
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}
