#pragma once

#include <QString>

class AppSettings;

// The key the window's data file opens with: the one derived from the user's password when
// that keys the file (see users/file_key.h), else the [data] password setting's, read again
// at every opening (a compaction reopens the file). The password's key text lives only
// here and in the connection; it is wiped when it is replaced and when the window goes.
class DataFileKey {
public:
    DataFileKey(QString text, const AppSettings &settings);
    ~DataFileKey();
    DataFileKey(const DataFileKey &) = delete;
    DataFileKey &operator=(const DataFileKey &) = delete;

    // Whether the user's password keys the file (not the [data] password setting).
    bool isPasswordKeyed() const;
    // Whether the password is the one the file is keyed with: one derivation.
    bool passwordOpensFile(const QString &password) const;
    // The key to open the file with now.
    QString text() const;
    // The file is keyed with newKey from now on; the old text is wiped, and so is newKey.
    void replace(QString &newKey);
    // The file is closed and stays so until replace() (the lock): the key text goes.
    void wipe();

private:
    QString m_text;
    const AppSettings &m_settings;
};
