/*
 * Fills the reminder list and turns a chosen line back into the Reminder it was made from.
 * setReminders keeps a copy of the list and adds one tree line per entry in the same order, so a
 * line's index is also its index in m_reminders; activate relies on this and emits showRecord for
 * double-click and Enter alike. The window opens no record and stores no dismissal itself: it
 * reports both through its signals.
 */
#include "ui/reminder_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

ReminderWindow::ReminderWindow(QWidget *parent)
    : QDialog(parent), m_heading(new QLabel(this)), m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("Form_tx"));
    setWindowTitle(QStringLiteral("提醒"));
    setModal(false);
    // It comes up by itself after the login: the user's typing stays where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_heading->setObjectName(QStringLiteral("Label_tx"));
    m_list->setObjectName(QStringLiteral("TreeWidget_tx"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("日期"), QStringLiteral("星期"), QStringLiteral("还有"),
                             QStringLiteral("事项")});
    m_list->header()->setStretchLastSection(true);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { activate(item); });

    auto *dismiss = new QPushButton(QStringLiteral("今天不再提醒"), this);
    dismiss->setObjectName(QStringLiteral("Button_tx_jtbzt"));
    // Push buttons in a QDialog are auto-default, so Enter could press one; both buttons turn this
    // off.
    dismiss->setAutoDefault(false);
    connect(dismiss, &QPushButton::clicked, this, [this] {
        emit dismissedForToday();
        hide();
    });
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("Button_tx_gb"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(dismiss);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(520, 300);
}

void ReminderWindow::setReminders(const QList<Reminder> &reminders, int days)
{
    // The copy and the tree lines are replaced together; sorting the tree afterwards would break
    // the match of indexes.
    m_reminders = reminders;
    m_heading->setText(reminders.isEmpty() ? QStringLiteral("今后%1天内没有生日和备忘。").arg(days)
                                           : QStringLiteral("今后%1天内的生日和备忘：").arg(days));
    m_list->clear();
    for (const Reminder &r : reminders) {
        auto *item = new QTreeWidgetItem(m_list, {r.date.toString(QStringLiteral("yyyy-MM-dd")), weekdayText(r.date),
                                                  daysLeftText(r.daysLeft), reminderDescription(r)});
        item->setToolTip(3, reminderDescription(r));
    }
    // The first three columns fit their text; the stretched last one takes the remaining width.
    for (int c = 0; c < 3; ++c)
        m_list->resizeColumnToContents(c);
    // With a line already current, Enter works without a click first.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

void ReminderWindow::activate(QTreeWidgetItem *item)
{
    const int row = m_list->indexOfTopLevelItem(item);
    // The index is -1 for an item that is not a top-level line.
    if (row < 0 || row >= m_reminders.size())
        return;
    emit showRecord(m_reminders.at(row));
}

void ReminderWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter shows the chosen line's record rather than pressing a button (the list passes
    // the key on to the window).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_list->currentItem()) {
        activate(m_list->currentItem());
        return;
    }
    QDialog::keyPressEvent(event);
}
