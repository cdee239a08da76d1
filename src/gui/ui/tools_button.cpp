#include "ui/tools_button.h"

#include "common/menu_style.h"
#include "common/ui_font.h"

#include <QActionEvent>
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
// the menu is open or not, and whether the button is shown.
class WindowShortcuts : public QObject {
public:
    WindowShortcuts(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ActionAdded) {
            QAction *action = static_cast<QActionEvent *>(event)->action();
            if (!action->shortcut().isEmpty() && !m_window->actions().contains(action)) {
                action->setShortcutContext(Qt::WindowShortcut);
                m_window->addAction(action);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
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
