#pragma once

#include "data/sync_store.h"

#include <QDialog>

class Database;
class DavClient;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// 工具 → "同步设置…": the CardDAV account (server, user, password), "测试连接", which finds
// the address books the way clients do and lists them by name, and the choice of one.
// A certificate the system does not trust is shown with its reason; the user may accept
// its fingerprint, kept with the account. 确定 saves the account in the data file.
class SyncSettingsDialog : public QDialog {
    Q_OBJECT
public:
    SyncSettingsDialog(Database *db, QWidget *parent);

    void testConnection();
    void accept() override;

private:
    Database *m_db;
    DavClient *m_client;
    sync_store::Account m_account;
    QLineEdit *m_server;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_test;
    QComboBox *m_books;
    QLabel *m_result;
};
