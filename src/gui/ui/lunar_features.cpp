#include "ui/lunar_features.h"

#include "app/app_settings.h"
#include "app/clock.h"
#include "bound/db_check_box.h"
#include "bound/db_lookup_combo_box.h"
#include "common/lock_state.h"
#include "data/data_error.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "tools/lunar_calendar.h"
#include "ui/main_window.h"
#include "ui/reminder_window.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {

const QString kLunarColumn = QStringLiteral("农历");
const QString kDaysKey = QStringLiteral("reminders/days");
const QString kDismissedKey = QStringLiteral("reminders/dismissed");
constexpr int kDefaultDays = 7;

QTabWidget *contactPages(const TForm_qvr *window)
{
    return window->controls().PageControl_txl;
}

} // namespace

LunarFeatures::LunarFeatures(TForm_qvr *window) : QObject(window), m_main(window)
{
    setObjectName(QStringLiteral("lunarFeatures"));
    TableView *contacts = window->notebook(NotebookId::Contacts)->records();

    // The 个人 page is full; the check box sits in the free part of the page tabs' row,
    // right of the tabs, and shows with the 个人 page only.
    QTabWidget *pages = contactPages(window);
    m_lunarBox = new DBCheckBox(contacts, kLunarColumn, pages);
    m_lunarBox->setObjectName(QStringLiteral("CheckBox_gr_nl"));
    m_lunarBox->setText(QStringLiteral("农历"));
    m_lunarBox->setToolTip(QStringLiteral("生日是农历日期（闰月写作 yyyy-闰mm-dd）"));
    pages->installEventFilter(this);
    pages->tabBar()->installEventFilter(this);
    connect(pages, &QTabWidget::currentChanged, this, &LunarFeatures::placeCheckBox);
    placeCheckBox();

    connect(contacts, &TableView::afterPost, this, &LunarFeatures::warnAboutLunarBirthday);

    window->installEventFilter(this);
    // A day that begins while the program runs brings the reminders again.
    m_dayTimer.setInterval(60 * 1000);
    connect(&m_dayTimer, &QTimer::timeout, this, [this] {
        if (m_main->isVisible() && !isWindowLocked(m_main) && m_checkedOn != appclock::today())
            checkReminders(false);
    });
    m_dayTimer.start();
}

void LunarFeatures::placeCheckBox()
{
    QTabWidget *pages = contactPages(m_main);
    const QTabBar *bar = pages->tabBar();
    const bool onPersonal =
        pages->currentWidget() && pages->currentWidget()->objectName() == QStringLiteral("TabSheet_gr");
    // As high as the tabs, so that it never reaches into the page below them.
    const QRect last = bar->count() > 0 ? bar->tabRect(bar->count() - 1) : QRect();
    const QRect row = bar->geometry();
    m_lunarBox->setGeometry(row.left() + last.right() + 12, row.top(), m_lunarBox->sizeHint().width(),
                            std::min(row.height(), m_lunarBox->sizeHint().height()));
    m_lunarBox->setVisible(onPersonal);
    m_lunarBox->raise();
}

bool LunarFeatures::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_main) {
        // The reminders are read after the window's first paint, never before it.
        if (event->type() == QEvent::Paint && !m_checkPending && m_checkedOn != appclock::today()) {
            m_checkPending = true;
            QTimer::singleShot(0, this, [this] {
                m_checkPending = false;
                if (m_main->isVisible() && !isWindowLocked(m_main))
                    checkReminders(false);
            });
        }
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
               event->type() == QEvent::LayoutRequest) {
        placeCheckBox();
    }
    return QObject::eventFilter(watched, event);
}

ReminderWindow *LunarFeatures::reminderWindow() const
{
    return m_window;
}

int LunarFeatures::reminderDays() const
{
    bool ok = false;
    const int days = m_main->settings().value(kDaysKey, QString::number(kDefaultDays)).trimmed().toInt(&ok);
    if (!ok)
        return kDefaultDays;
    return qBound(0, days, 366);
}

QDate LunarFeatures::dismissedOn() const
{
    const QSettings ini(m_main->settings().fileName(), QSettings::IniFormat);
    return QDate::fromString(ini.value(kDismissedKey).toString(), Qt::ISODate);
}

void LunarFeatures::dismissForToday()
{
    QSettings ini(m_main->settings().fileName(), QSettings::IniFormat);
    ini.setValue(kDismissedKey, appclock::today().toString(Qt::ISODate));
}

void LunarFeatures::checkReminders(bool onDemand)
{
    const QDate today = appclock::today();
    const int days = reminderDays();
    if (!onDemand) {
        m_checkedOn = today;
        if (days == 0 || dismissedOn() == today)
            return;
    }
    QList<Reminder> found;
    if (onDemand) {
        if (!m_main->runCommand([&] { found = computeReminders(*m_main->database(), today, days); }))
            return;
    } else {
        // Never an error box at start: a file that cannot be read now says so elsewhere.
        try {
            found = computeReminders(*m_main->database(), today, days);
        } catch (...) {
            return;
        }
        if (found.isEmpty())
            return;
    }
    if (!m_window) {
        m_window = new ReminderWindow(m_main);
        m_window->setWindowFlag(Qt::Window);
        connect(m_window, &ReminderWindow::showRecord, this, &LunarFeatures::showRecord);
        connect(m_window, &ReminderWindow::dismissedForToday, this, &LunarFeatures::dismissForToday);
    }
    m_window->setReminders(found, days);
    // Shown beside the main window without taking the user's typing from it.
    const bool mainActive = m_main->isActiveWindow();
    m_window->show();
    m_window->raise();
    if (mainActive && !onDemand)
        m_main->activateWindow();
}

void LunarFeatures::showRecord(const Reminder &reminder)
{
    const bool birthday = reminder.kind == Reminder::Kind::Birthday;
    const NotebookId id = birthday ? NotebookId::Contacts : NotebookId::Memos;
    const QString textColumn = birthday ? QStringLiteral("姓名") : QStringLiteral("标题");
    bool stale = false;
    m_main->runCommand([&] {
        NotebookController *nb = m_main->notebook(id);
        TableView *records = nb->records();
        m_main->controls().Page->setCurrentIndex(int(id));
        int row = records->rowOfId(reminder.rowid);
        if (row < 0) {
            // Not in the group or search shown: the group selector goes to "全部", as if
            // the user chose it.
            DBLookupComboBox *selector = nb->groupSelector();
            const int all = selector ? selector->findData(0) : -1;
            if (all >= 0)
                emit selector->activated(all);
            row = records->rowOfId(reminder.rowid);
        }
        if (row >= 0)
            records->moveTo(row);
        // A record deleted or changed since the list was made (a compaction renumbers
        // the records too): the list is made again instead.
        stale = row < 0 || records->field(textColumn).toString() != reminder.text;
        m_main->raise();
        m_main->activateWindow();
    });
    if (stale)
        checkReminders(true);
}

void LunarFeatures::warnAboutLunarBirthday()
{
    TableView *contacts = m_main->notebook(NotebookId::Contacts)->records();
    if (!contacts->isOpen() || contacts->currentRow() < 0 || !contacts->field(kLunarColumn).toBool())
        return;
    const LunarParse parsed = parseLunarText(contacts->field(QStringLiteral("生日")).toString());
    if (parsed.kind != LunarParse::Kind::Error)
        return;
    // Told once the save is over, so that no message box runs inside it.
    const QString name = contacts->field(QStringLiteral("姓名")).toString();
    QTimer::singleShot(0, m_main, [main = m_main, name, error = parsed.error] {
        QMessageBox::information(main, QStringLiteral("信息"),
                                 QStringLiteral("%1的农历生日：%2").arg(name, error));
    });
}

LunarFeatures *installLunarFeatures(TForm_qvr *window)
{
    auto *features = new LunarFeatures(window);
    if (QMenu *tools = window->toolsMenu())
        addReminderActions(features, tools);
    return features;
}

void addReminderActions(LunarFeatures *features, QMenu *menu)
{
    auto *action = new QAction(QStringLiteral("提醒"), menu);
    action->setObjectName(QStringLiteral("action_reminders"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    menu->addAction(action);
    QObject::connect(action, &QAction::triggered, features, [features] { features->checkReminders(true); });
}
