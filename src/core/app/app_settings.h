#pragma once

#include <QString>

// The program's settings file: an INI file beside the data file (see paths). Every key
// has a default, and a missing file means all defaults. Secrets read here are never
// shown or logged.
class AppSettings {
public:
    explicit AppSettings(const QString &dataFilePath);

    QString fileName() const { return m_fileName; }

    QString dataFilePassword() const; // [data] password
    QString contactTelephone() const; // [login] contact_telephone
    QString aboutHomePage() const;    // [about] home_page
    QString aboutEmail() const;       // [about] email
    QString aboutTelephone() const;   // [about] telephone
    QString favoritesFolder() const;  // [favorites] folder, ends with a separator

    QString value(const QString &key, const QString &fallback) const;

private:
    QString m_fileName;
};
