#include "app/app_settings.h"

#include "app/paths.h"

#include <QDir>
#include <QSettings>

AppSettings::AppSettings(const QString &dataFilePath) : m_fileName(paths::settingsFilePath(dataFilePath)) {}

QString AppSettings::value(const QString &key, const QString &fallback) const
{
    QSettings settings(m_fileName, QSettings::IniFormat);
    return settings.value(key, fallback).toString();
}

QString AppSettings::dataFilePassword() const
{
    return value(QStringLiteral("data/password"), QStringLiteral("qplxtvoekranbucy"));
}

QString AppSettings::contactTelephone() const
{
    return value(QStringLiteral("login/contact_telephone"), QStringLiteral("400-000-0000"));
}

QString AppSettings::aboutHomePage() const
{
    return value(QStringLiteral("about/home_page"), QStringLiteral("qelvar.example"));
}

QString AppSettings::aboutEmail() const
{
    return value(QStringLiteral("about/email"), QStringLiteral("qv@example.org"));
}

QString AppSettings::aboutTelephone() const
{
    return value(QStringLiteral("about/telephone"), QStringLiteral("13800000000"));
}

QString AppSettings::favoritesFolder() const
{
    QString folder =
        value(QStringLiteral("favorites/folder"), QDir::homePath() + QStringLiteral("/Favorites/"));
    if (folder.isEmpty())
        return folder; // empty: the working folder
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}
