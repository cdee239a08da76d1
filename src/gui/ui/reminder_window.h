#pragma once

#include "tools/reminders.h"

#include <QDialog>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The window "提醒": what falls within the next days, one line each (date, weekday, days
// left, what). It never blocks the main window. Double-click or Enter on a line asks for
// that record; "今天不再提醒" hides the window until tomorrow.
class ReminderWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReminderWindow(QWidget *parent = nullptr);

    void setReminders(const QList<Reminder> &reminders, int days);

signals:
    void showRecord(const Reminder &reminder);
    void dismissedForToday();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void activate(QTreeWidgetItem *item);

    QLabel *m_heading;
    QTreeWidget *m_list;
    QList<Reminder> m_reminders;
};
