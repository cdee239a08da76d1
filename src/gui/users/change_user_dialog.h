#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TableView;

// Changes the user name in the user row, after the present password.
// Shown modally by the main window: TForm_xgyhm dialog(view("ADOTable_yhb"), this);
// dialog.exec();
class TForm_xgyhm : public QDialog {
    Q_OBJECT
public:
    TForm_xgyhm(TableView *userRow, QWidget *parent = nullptr);

public slots:
    void FormCreate();
    void Button_dlClick();
    void Button_qxClick();
    // Empties the password field; runs whenever the dialog closes.
    void FormClose();

protected:
    void done(int result) override;

private:
    TableView *m_userRow;
    QLineEdit *Edit_jyhm;
    QLineEdit *Edit_xyhm;
    QLineEdit *Edit_jmm;
    QPushButton *Button_dl;
    QPushButton *Button_qx;
};
