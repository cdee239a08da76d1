#include "findall/find_all_ui.h"

#include "findall/find_all_window.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

bool isTextBox(const QWidget *w)
{
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    return false;
}

} // namespace

QAction *addFindAllAction(const FindAllScope &scope, QMenu *menu)
{
    auto *action = new QAction(QStringLiteral("搜索全部…"), menu);
    action->setObjectName(QStringLiteral("action_find_all"));
    // Set before the action joins the menu, so that it works in the whole window.
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    menu->addAction(action);

    // Made when first asked for, then shown again as it was left.
    auto open = [scope, window = QPointer<FindAllWindow>()]() mutable {
        if (!window)
            window = new FindAllWindow(scope);
        window->show();
        window->raise();
        window->activateWindow();
        window->line()->setFocus();
        window->line()->selectAll();
    };
    QObject::connect(action, &QAction::triggered, scope.window, open);

    // Ctrl+F belongs to a text box that has the focus: the action is off meanwhile, so
    // the key reaches the box.
    auto *ctrlF = new QAction(scope.window);
    ctrlF->setObjectName(QStringLiteral("action_find_all_ctrl_f"));
    ctrlF->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    ctrlF->setShortcutContext(Qt::WindowShortcut);
    scope.window->addAction(ctrlF);
    QObject::connect(ctrlF, &QAction::triggered, action, &QAction::trigger);
    QObject::connect(qApp, &QApplication::focusChanged, ctrlF,
                     [ctrlF](QWidget *, QWidget *now) { ctrlF->setEnabled(!isTextBox(now)); });
    return action;
}
