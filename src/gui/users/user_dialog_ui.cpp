#include "users/user_dialog_ui.h"

#include "common/run_command.h"
#include "data/data_error.h"
#include "data/secrets.h"
#include "data/table_view.h"

#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace userdialogs {

QPair<QPushButton *, QPushButton *> buildForm(QDialog *dialog, const QList<QPair<QString, QLineEdit *>> &rows,
                                              const QString &okCaption)
{
    auto *grid = new QGridLayout(dialog);
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows[i].first, dialog);
        label->setBuddy(rows[i].second);
        grid->addWidget(label, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    auto *ok = new QPushButton(okCaption, dialog);
    ok->setObjectName(QStringLiteral("Button_dl"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("Button_qx"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, int(rows.size()), 0, 1, 2);
    return {ok, cancel};
}

void frameDialog(QDialog *dialog, const QString &objectName, const QString &caption, QWidget *near)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(caption);
    // A caption but no close, minimise or maximise box: the dialog ends through its buttons.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setSizeGripEnabled(false);
    // Polish first: the style decides the final size, and the centring needs it.
    dialog->ensurePolished();
    if (QLayout *layout = dialog->layout()) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->activate();
    }
    dialog->adjustSize();
    QScreen *screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}

QLineEdit *passwordEdit(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(20);
    // "*" for every character typed, whatever the platform's own mask character.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return edit;
}

void inform(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QStringLiteral("信息"), text);
}

void clearSecret(QLineEdit *edit)
{
    // The field's text is one buffer shared with every copy text() handed out: it is
    // wiped where it lies, spare room included, so neither the field nor a copy gives
    // the password back to the heap readable.
    QString text = edit->text();
    QString::DataPointer &data = text.data_ptr();
    if (data.isMutable())
        secrets::wipe(data.data() - data.freeSpaceAtBegin(),
                      size_t(data.constAllocatedCapacity()) * sizeof(QChar));
    edit->setText(QString());
}

bool saveUserRow(QWidget *parent, TableView *userRow, const std::function<void()> &write)
{
    return runCommand(parent, [&] {
        try {
            userRow->edit();
            write();
            userRow->post();
        } catch (const DataError &) {
            userRow->cancel();
            throw;
        }
    });
}

} // namespace userdialogs
