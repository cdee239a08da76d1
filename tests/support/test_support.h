#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder per test with a data file path inside it; nothing of the user's
// own files is touched.
class TestDir {
public:
    TestDir();
    QString path(const QString &name) const;
    QString dataFile() const { return path(QStringLiteral("qelvar.dat")); }

private:
    QTemporaryDir m_dir;
};
