#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <atomic>

class QPushButton;
class QTableWidget;
class QThread;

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

    QTableWidget *m_table;
    QPushButton *m_restore;
    QStringList m_paths;
    QList<bool> m_opens;
    QString m_chosen;
    QThread *m_reader = nullptr;
    std::atomic_bool m_stop{false};
};
