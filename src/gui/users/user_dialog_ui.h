#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QDialog;
class QLineEdit;
class QPushButton;
class TableView;
class QWidget;

// What the login and the two change dialogs share: a fixed frame with a caption and no
// title-bar buttons, centred on the screen, password fields that show "*", and the
// "信息" message box.
namespace userdialogs {

// Sets the name and caption, takes the buttons off the title bar, fixes the size to the
// layout's and centres the dialog on the screen of `near` (or the primary screen).
void frameDialog(QDialog *dialog, const QString &objectName, const QString &caption, QWidget *near);

// Lays the dialog out: one row per field with its caption, then the buttons `okCaption`
// (Button_dl, the default button) and 取消 (Button_qx) at the bottom right.
QPair<QPushButton *, QPushButton *> buildForm(QDialog *dialog, const QList<QPair<QString, QLineEdit *>> &rows,
                                              const QString &okCaption);

// A password field of at most 20 characters that shows "*" for each.
QLineEdit *passwordEdit(const QString &objectName, QWidget *parent);

void inform(QWidget *parent, const QString &text);

// Edits the user row, lets `write` set its columns and posts it. An error of the data
// layer cancels the edit and is shown; the result tells whether the row was saved.
bool saveUserRow(QWidget *parent, TableView *userRow, const std::function<void()> &write);

// Empties a password field and drops its undo history, which would otherwise keep the
// text typed (clear() is undoable, setText() is not); the text is wiped first, in the
// field and in every copy of it that shares its buffer.
void clearSecret(QLineEdit *edit);

} // namespace userdialogs
