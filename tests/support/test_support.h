#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder per test with a data file path inside it; nothing of the user's
// own files is touched.
// Whether the engine itself, with none of the program's code, reads the data file at path
// with the key text.
bool engineOpens(const QString &path, const QString &key);

class TestDir {
public:
    TestDir();
    QString path(const QString &name) const;
    QString dataFile() const { return path(QStringLiteral("qelvar.dat")); }

private:
    QTemporaryDir m_dir;
};
