#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class TableView;

// Changes the password in the user row, after the present one. The new password is
// stored as an Argon2id credential; an empty one means no password.
// Shown modally by the main window: TForm_xgmm dialog(view("ADOTable_yhb"), this);
// dialog.exec();
class TForm_xgmm : public QDialog {
    Q_OBJECT
public:
    TForm_xgmm(TableView *userRow, QWidget *parent = nullptr);

    // What sets the new password instead of writing the user row alone: the main window
    // re-keys the data file with it (TForm_qvr::setFilePassword). Throws DataError.
    void setPasswordSetter(std::function<void(const QString &)> setter) { m_setPassword = std::move(setter); }

public slots:
    void Button_dlClick();
    void Button_qxClick();
    // Empties the password fields; runs whenever the dialog closes.
    void FormClose();

protected:
    void done(int result) override;

private:
    TableView *m_userRow;
    std::function<void(const QString &)> m_setPassword;
    QLineEdit *Edit_jmm;
    QLineEdit *Edit_xmm;
    QLineEdit *Edit_qrxmm;
    QPushButton *Button_dl;
    QPushButton *Button_qx;
};
