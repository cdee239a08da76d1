#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class Database;
class TableView;
class AppSettings;

// The main window: the top row of commands, the four notebook pages, the hidden menu
// and the two pop-up menus. It owns the connection and the fifteen table views.
class TForm_qvr : public QWidget {
    Q_OBJECT
public:
    // Opens the data file (a fresh one when it does not exist) and restores the window
    // from the settings row. The window starts hidden.
    explicit TForm_qvr(const QString &dataFilePath, QWidget *parent = nullptr);
    ~TForm_qvr() override;

    QString dataFilePath() const { return m_dataFilePath; }
    Database *database() const { return m_db.get(); }
    // A table view of the window by its objectName ("ADOTable_yhb", ...).
    TableView *view(const QString &objectName) const;
    const AppSettings &settings() const { return *m_settings; }

public slots:
    void FormCreate();

private:
    QString m_dataFilePath;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<Database> m_db;
};
