#pragma once

#include "tools/reminders.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QTimer>

class DBCheckBox;
class QMenu;
class ReminderWindow;
class TForm_qvr;

// The lunar birthdays and the reminders on the main window: the "农历" check box of the
// contacts' 个人 page, the warning when a contact is saved with a lunar date that does
// not exist, and the window "提醒" after the first paint and once a day.
class LunarFeatures : public QObject {
    Q_OBJECT
public:
    explicit LunarFeatures(TForm_qvr *window);

    // The setting reminders/days (default 7; 0 turns the reminders off).
    int reminderDays() const;
    // Shows the reminders if anything falls within the next days and they were not
    // dismissed today; onDemand shows the window even then, and even with nothing in it.
    void checkReminders(bool onDemand);
    ReminderWindow *reminderWindow() const;
    // Shows the record of a reminder in its notebook.
    void showRecord(const Reminder &reminder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeCheckBox();
    void warnAboutLunarBirthday();
    QDate dismissedOn() const;
    void dismissForToday();

    TForm_qvr *m_main;
    DBCheckBox *m_lunarBox = nullptr;
    QPointer<ReminderWindow> m_window;
    QDate m_checkedOn;
    bool m_checkPending = false;
    QTimer m_dayTimer;
};

// Adds the lunar birthdays and the reminders to a main window, and "提醒" to its 工具
// menu; called once from its creation.
LunarFeatures *installLunarFeatures(TForm_qvr *window);
// The action "提醒" (objectName action_reminders) of the 工具 menu.
void addReminderActions(LunarFeatures *features, QMenu *menu);
