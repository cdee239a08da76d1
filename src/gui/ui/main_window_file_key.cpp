#include "ui/main_window.h"

#include "app/app_settings.h"
#include "app/compaction.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/structure_check.h"
#include "users/credential.h"
#include "users/file_key.h"

// The data file's key follows the user's password.

bool TForm_qvr::isPasswordKeyed() const
{
    return filekey::isPasswordKey(m_fileKey);
}

bool TForm_qvr::passwordOpensFile(const QString &password) const
{
    return filekey::passwordMatches(password, m_fileKey);
}

QString TForm_qvr::dataFileKey() const
{
    return isPasswordKeyed() ? m_fileKey : m_settings->dataFilePassword();
}

void TForm_qvr::wipeFileKey()
{
    filekey::wipe(m_fileKey);
}

void TForm_qvr::setFileKey(FileKey key)
{
    filekey::wipe(m_fileKey);
    m_fileKey = std::move(key.text);
}

void TForm_qvr::setFilePassword(const QString &password)
{
    m_db->requireWritable();
    // A check of the whole file still reading it would hold the file that is replaced.
    delete findChild<BackgroundStructureCheck *>();
    baocun();
    QString newKey =
        password.isEmpty() ? m_settings->dataFilePassword() : filekey::keyFor(password, filekey::newSalt());
    const QString credential = makeCredential(password);
    const QString userTable = QLatin1Char('"') + schema::userTable + QLatin1Char('"');
    try {
        compaction::rekeyDataFile(
            *m_db, newKey,
            [&](Database &copy) {
                copy.exec(QStringLiteral("UPDATE %1 SET \"密码\" = ?").arg(userTable), {credential});
            },
            [this] { closeConnection(); });
    } catch (...) {
        filekey::wipe(newKey);
        // The data file is as it was: go on with it as after a start.
        FormCreate();
        throw;
    }
    filekey::wipe(m_fileKey);
    m_fileKey = newKey;
    filekey::wipe(newKey);
    FormCreate();
}
