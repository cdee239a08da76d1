#include "ui/tools_button.h"

#include "common/menu_style.h"
#include "common/ui_font.h"

#include <QActionEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {

// The least width the button keeps: a menu mark and a click target.
constexpr int kMinToolsButtonWidth = 8;

// An action's shortcut works only while a visible widget holds it: every action added to
// the menu is held by the window too, so its shortcut works in the whole window whether
// the menu is open or not, and whether the button is shown. A field with the focus does
// not take the menu's keys for itself (Qt's line edit moves to the line's end on Ctrl+E
// under X11's key scheme); only Ctrl+Z stays the field's undo of what was typed.
class WindowShortcuts : public QObject {
public:
    WindowShortcuts(QWidget *window, QMenu *menu) : QObject(menu), m_window(window), m_menu(menu)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window &&
            isMenuKey(QKeySequence(static_cast<QKeyEvent *>(event)->keyCombination()))) {
            // Left unaccepted, the override lets the window's shortcut take the key.
            event->ignore();
            return true;
        }
        if (watched == m_menu && event->type() == QEvent::ActionAdded) {
            QAction *action = static_cast<QActionEvent *>(event)->action();
            if (!action->shortcut().isEmpty() && !m_window->actions().contains(action)) {
                action->setShortcutContext(Qt::WindowShortcut);
                m_window->addAction(action);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool isMenuKey(const QKeySequence &key) const
    {
        if (key == QKeySequence(QKeySequence::Undo))
            return false;
        const QList<QAction *> actions = m_menu->actions();
        return std::any_of(actions.begin(), actions.end(),
                           [&key](const QAction *a) { return a->isEnabled() && a->shortcut() == key; });
    }

    QWidget *m_window;
    QMenu *m_menu;
};

} // namespace

QPushButton *createToolsButton(QWidget *window)
{
    auto *button = new QPushButton(QStringLiteral("工具"), window);
    button->setObjectName(QStringLiteral("Button_gj"));
    button->setToolTip(QStringLiteral("更多功能"));
    button->setFont(songFont(12));
    button->setAutoDefault(false);
    // Same height and top as the other top-row buttons; left and width follow the layout.
    button->setGeometry(0, 1, 43, 21);
    // The button is as narrow as the others (down to about 30 px): the drop-down arrow
    // would push the caption out of it.
    button->setStyleSheet(QStringLiteral("QPushButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(QStringLiteral("工具"), button);
    menu->setObjectName(QStringLiteral("menu_gj"));
    applyFlatMenuStyle(menu);
    button->setMenu(menu);
    menu->installEventFilter(new WindowShortcuts(window, menu));
    return button;
}

void fitToolsButton(QPushButton *button, const QTabWidget *pages)
{
    if (!button || !pages)
        return;
    const QTabBar *tabs = pages->tabBar();
    // The tab bar's own width is that of its tabs only once laid out; its size hint holds
    // it before the window is first shown.
    const int tabsWidth = std::max(tabs->width(), tabs->sizeHint().width());
    const int tabsRight = tabs->mapTo(button->parentWidget(), QPoint(tabsWidth, 0)).x();
    const QString caption = QStringLiteral("工具");
    button->setText(caption);
    button->setVisible(true);
    // The layout has just placed the button at its full width, 3 pixels left of the row.
    if (button->x() >= tabsRight)
        return;
    // Narrower: from the last tab to a pixel before the row.
    const int right = button->x() + button->width() + 2;
    const int width = std::max(right - tabsRight, kMinToolsButtonWidth);
    button->setGeometry(right - width, button->y(), width, button->height());
    if (button->fontMetrics().horizontalAdvance(caption) + 6 > width)
        button->setText(QStringLiteral("≡"));
}
