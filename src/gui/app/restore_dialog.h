#pragma once

#include "app/backups.h"
#include "base/background_work.h"

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;
class QTableWidget;

// The dialog of "恢复备份…": the backups of the data file, newest first, with day and
// weekday, time, size and the record count of each notebook read from the backup itself.
// A backup that does not open with the data file's key is marked as such and cannot be
// chosen; choosing one asks for confirmation. The
// counts are read in the background, so a folder of large backups does not freeze the
// window.
class TForm_hf : public QDialog {
    Q_OBJECT
public:
    TForm_hf(const QString &folder, const QString &dataFile, const QString &passphrase,
             QWidget *parent = nullptr);
    ~TForm_hf() override;

    // The path of the chosen backup once the dialog is accepted.
    QString chosenBackup() const { return m_chosen; }

private:
    void showContents(int row, bool opens, const QList<qint64> &counts, const QString &error);
    void updateButton();
    // Reads the backup of row in the background, then the next one.
    void readBackup(int row);

    QTableWidget *m_table;
    QPushButton *m_restore;
    QStringList m_paths;
    QList<bool> m_opens;
    QString m_chosen;
    QString m_passphrase;
    // Last: closing the dialog stops the reading and waits for it first.
    BackgroundWork<backups::Contents> m_reader{QStringLiteral("backup reader")};
};
