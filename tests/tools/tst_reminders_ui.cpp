/*
 * Runs the real main window over a seeded data file, with the application's clock fixed, and
 * checks what the user sees of lunar birthdays and due reminders. The clock is set before each
 * test, then open() writes the records and only afterwards creates the window, which reads them.
 * The reminder window comes up later from the event loop, so tests wait for it with QTRY_VERIFY,
 * and wait a short while before claiming that it stayed away. Tests about a new day or a restart
 * move the clock or rebuild the window over the same data file.
 */
#include "app/clock.h"
#include "bound/db_check_box.h"
#include "bound/db_lookup_combo_box.h"
#include "bound/db_memo.h"
#include "data/table_view.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "tools/birthday_report.h"
#include "common/click_label.h"
#include "ui/lunar_features.h"
#include "ui/main_window.h"
#include "ui/reminder_window.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// The 农历 check box, the lunar birthday report and the window "提醒", through the real
// main window.
class TestRemindersUi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void checkBoxInFreeSpaceAndBound();
    void lunarBirthdayReport();
    void unmarkedBirthdayReportUnchanged();
    void lunarDateThatDoesNotExistToldOnSave();
    void remindersAfterFirstPaint();
    void readOnlyAfterTheFirstPaint();
    void againWhenANewDayBegins();
    void doubleClickShowsRecordInAllGroups();
    void dismissedUntilTomorrow();
    void daysZeroTurnsThemOff();
    void toolsMenuOpensThemOnDemand();

private:
    void open(const QList<Seed> &seeds);
    // Null until the window has been created for the first time, so callers test the pointer
    // before its visibility. Closing only hides it, and the same object is found again later.
    ReminderWindow *reminders() const { return m_window->findChild<ReminderWindow *>("Form_tx"); }
    QTreeWidget *list() const { return m_window->findChild<QTreeWidget *>("TreeWidget_tx"); }
    // The memo hands back its text with bare line feeds, while birthdayReport ends its lines with
    // carriage return and line feed; the conversion makes the two comparable.
    QString report() const
    {
        return m_window->findChild<DBMemo *>("Memo_gr_shr")->toPlainText().replace('\n', "\r\n");
    }

    // Declared before the window so that it is destroyed after it: the data file must outlive the
    // window that has it open.
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
};

namespace {

// The birthday is bound as plain text, so tests can store dates that can't be read.
Seed contact(const QString &name, const QString &birthday, bool lunar, int group = 1)
{
    return {QStringLiteral("INSERT INTO 通讯录 (姓名, 生日, 农历, 分组) VALUES (?, ?, ?, ?)"),
            {name, birthday, lunar, group}};
}

Seed memo(const QString &date, const QString &title, int group = 1)
{
    return {QStringLiteral("INSERT INTO 备忘录 (日期, 标题, 分组) VALUES (?, ?, ?)"), {date, title, group}};
}

} // namespace

void TestRemindersUi::init()
{
    // A Wednesday. The expected texts count from it: 2024-06-06 is tomorrow and 2024-06-10 is five
    // days off.
    appclock::setFixedDate(QDate(2024, 6, 5));
    m_dir = std::make_unique<TestDir>();
}

// The window goes before the directory holding its data file, and the clock is changed last, when
// no window is left to notice it.
void TestRemindersUi::cleanup()
{
    m_window.reset();
    m_dir.reset();
    appclock::setFixedDate(QDate());
}

// The seeds have to be in the file before the window is created on it. The first contacts tab is
// selected because the check box and the birthday report belong to it.
void TestRemindersUi::open(const QList<Seed> &seeds)
{
    seedDataFile(m_dir->dataFile(), seeds);
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    QVERIFY(showOnPage(*m_window, 1));
    m_window->findChild<QTabWidget *>("PageControl_txl")->setCurrentIndex(0);
}

void TestRemindersUi::checkBoxInFreeSpaceAndBound()
{
    open({contact("张伟", "1990-05-05", false)});
    auto *box = m_window->findChild<DBCheckBox *>("CheckBox_gr_nl");
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("农历"));
    QVERIFY(box->isVisible());
    QVERIFY(!box->isChecked());

    // It overlaps no other control of the contacts pages, tabs included.
    auto *pages = m_window->findChild<QTabWidget *>("PageControl_txl");
    // Both rectangles are mapped to the main window, as the controls have different parents and
    // their own coordinates can't be compared.
    const QRect mine(box->mapTo(m_window.get(), QPoint()), box->size());
    QVERIFY2(pages->rect().contains(box->geometry()),
             qPrintable(QString("%1 %2 %3 %4 in %5 %6")
                            .arg(box->x())
                            .arg(box->y())
                            .arg(box->width())
                            .arg(box->height())
                            .arg(pages->width())
                            .arg(pages->height())));
    // Left out are hidden and unnamed widgets, the tab sheets, which as containers lie under other
    // controls, Qt's internal widgets and the box's own children.
    for (QWidget *w : pages->findChildren<QWidget *>()) {
        if (w == box || !w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith("TabSheet") ||
            w->objectName().startsWith("qt_") || box->isAncestorOf(w))
            continue;
        const QRect other(w->mapTo(m_window.get(), QPoint()), w->size());
        QVERIFY2(!mine.intersects(other), qPrintable(w->objectName()));
    }
    const QTabBar *bar = pages->tabBar();
    // tabRect counts from the tab bar's left edge, so the bar's position is added before comparing
    // with the box.
    QVERIFY(box->geometry().left() > bar->geometry().left() + bar->tabRect(bar->count() - 1).right());

    // A click marks the record; the save stores it.
    QTest::mouseClick(box, Qt::LeftButton);
    TableView *contacts = m_window->view("ADOTable_txl");
    QCOMPARE(contacts->state(), TableView::State::Edit);
    QCOMPARE(contacts->field("农历").toBool(), true);
    contacts->post();
    // Reading the record again shows that the mark reached the database and not just the edit
    // buffer.
    contacts->refresh();
    QCOMPARE(contacts->field("农历").toBool(), true);

    // Only the 个人 page shows it.
    pages->setCurrentIndex(1);
    QVERIFY(!box->isVisible());
    pages->setCurrentIndex(0);
    QVERIFY(box->isVisible());
    QVERIFY(box->isChecked());
}

void TestRemindersUi::lunarBirthdayReport()
{
    open({contact("张三", "1990-05-05", true)});
    MessageBoxAnswerer boxes;
    QTest::mouseClick(m_window->findChild<ClickLabel *>("Label_gr_shr"), Qt::LeftButton);
    QVERIFY(boxes.texts.isEmpty());
    // Lunar 1990-05-05 is 1990-05-28; this year's 端午 is 2024-06-10.
    QCOMPARE(report(), birthdayReport("1990-05-28", "张三", QDate(2024, 6, 5)).text +
                           "农历 一九九〇年五月初五，今年的农历生日是2024-06-10\r\n");
}

void TestRemindersUi::unmarkedBirthdayReportUnchanged()
{
    open({contact("张三", "1990-05-05", false)});
    QTest::mouseClick(m_window->findChild<ClickLabel *>("Label_gr_shr"), Qt::LeftButton);
    // The same stored text with the flag off is taken as a solar date, and the lunar line is
    // absent.
    QCOMPARE(report(), birthdayReport("1990-05-05", "张三", QDate(2024, 6, 5)).text);
}

void TestRemindersUi::lunarDateThatDoesNotExistToldOnSave()
{
    open({contact("张三", "2021-04-15", false)});
    TableView *contacts = m_window->view("ADOTable_txl");
    // The character 闰 before the month asks for the leap month. The lunar year 2021 has no leap
    // month 4, so the date is well formed but can't be converted.
    contacts->setField("生日", "2021-闰04-15");
    QTest::mouseClick(m_window->findChild<DBCheckBox *>("CheckBox_gr_nl"), Qt::LeftButton);
    // Must exist before the save, as it is there to answer the message box; the text is awaited
    // because it may arrive after the click handler returns.
    MessageBoxAnswerer boxes;
    m_window->Button_txlbcClick();
    QTRY_COMPARE(boxes.texts, QStringList{"张三的农历生日：农历2021年没有闰4月。"});
    // The record is saved all the same: nothing typed is lost.
    QCOMPARE(contacts->state(), TableView::State::Browse);
    QCOMPARE(contacts->field("生日").toString(), QStringLiteral("2021-闰04-15"));
}

void TestRemindersUi::remindersAfterFirstPaint()
{
    // Two of the five records are due. August 1 and July 1 are too far off, and 1990-6-7 lacks the
    // leading zeros: if it were read, it would add a third line for June 7.
    open({contact("端午", "1990-05-05", true), contact("远的", "1990-08-01", false),
          contact("读不了", "1990-6-7", false), memo("2024-06-06", "交电费"), memo("2024-07-01", "太远")});
    QTRY_VERIFY(reminders() && reminders()->isVisible());
    QCOMPARE(reminders()->windowTitle(), QStringLiteral("提醒"));
    QVERIFY(!reminders()->isModal());
    QCOMPARE(list()->topLevelItemCount(), 2);
    // Lines are ordered by date, whatever their kind: the memo of June 6 stands before the
    // birthday of June 10. The age is 2024 - 1990 = 34.
    QCOMPARE(list()->topLevelItem(0)->text(0), QStringLiteral("2024-06-06"));
    QCOMPARE(list()->topLevelItem(0)->text(1), QStringLiteral("星期四"));
    QCOMPARE(list()->topLevelItem(0)->text(2), QStringLiteral("明天"));
    QCOMPARE(list()->topLevelItem(0)->text(3), QStringLiteral("交电费"));
    QCOMPARE(list()->topLevelItem(1)->text(0), QStringLiteral("2024-06-10"));
    QCOMPARE(list()->topLevelItem(1)->text(2), QStringLiteral("5天后"));
    QCOMPARE(list()->topLevelItem(1)->text(3), QStringLiteral("端午 34岁生日（农历五月初五）"));
    // The main window still takes the user's input.
    QVERIFY(m_window->isActiveWindow());
}

// Notes whether the window "提醒" existed when the main window painted the first time.
class FirstPaintProbe : public QObject {
public:
    // The probe has to be built after the window and before it is shown, or the first paint passes
    // unseen. Qt drops the filter when the probe is destroyed, which happens before the window
    // goes.
    explicit FirstPaintProbe(TForm_qvr *window) : m_window(window) { window->installEventFilter(this); }
    bool painted = false;
    bool remindersAtFirstPaint = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter runs before the window handles the event, so this records the state just ahead
        // of the first paint; later paints are ignored. Returning false lets the event continue to
        // the window.
        if (watched == m_window && event->type() == QEvent::Paint && !painted) {
            painted = true;
            remindersAtFirstPaint = m_window->findChild<ReminderWindow *>("Form_tx") != nullptr;
        }
        return false;
    }

private:
    TForm_qvr *m_window;
};

void TestRemindersUi::readOnlyAfterTheFirstPaint()
{
    // The steps of open() are spelled out here because the probe must be installed between
    // creating the window and showing it.
    seedDataFile(m_dir->dataFile(), {memo("2024-06-06", "交电费")});
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    FirstPaintProbe probe(m_window.get());
    m_window->show();
    QTRY_VERIFY(probe.painted);
    QVERIFY(!probe.remindersAtFirstPaint);
    QTRY_VERIFY(reminders() && reminders()->isVisible());
}

void TestRemindersUi::againWhenANewDayBegins()
{
    open({memo("2024-06-06", "交电费")});
    QTRY_VERIFY(reminders() && reminders()->isVisible());
    QTest::mouseClick(reminders()->findChild<QPushButton *>("Button_tx_gb"), Qt::LeftButton);
    QVERIFY(!reminders()->isVisible());
    // Closed, it stays closed the same day.
    m_window->repaint();
    // Gives queued work time to run, so that a window wrongly coming back would be seen.
    QTest::qWait(50);
    QVERIFY(!reminders()->isVisible());
    // The day changes while the program is running; the repaint that follows is what lets the main
    // window notice it.
    appclock::setFixedDate(QDate(2024, 6, 6));
    m_window->repaint();
    QTRY_VERIFY(reminders()->isVisible());
    QCOMPARE(list()->topLevelItem(0)->text(2), QStringLiteral("今天"));
}

void TestRemindersUi::doubleClickShowsRecordInAllGroups()
{
    // The memo to find is in group 1 while the view is narrowed to group 2 and the contacts page
    // is in front, so the jump has to change both. The memo of June 1 is past and isn't listed,
    // which leaves the wanted one as the first item.
    open({{"INSERT INTO 备忘录分组 (fz, 分组) VALUES (2, '工作')"}, memo("2024-06-01", "旧的", 2),
          memo("2024-06-06", "交电费", 1)});
    chooseGroup(*m_window, "DBLookupComboBox_bwlfz", "工作");
    m_window->findChild<QTabWidget *>("Page")->setCurrentIndex(1);
    QTRY_VERIFY(reminders() && reminders()->isVisible());
    QTreeWidgetItem *item = list()->topLevelItem(0);
    QCOMPARE(item->text(3), QStringLiteral("交电费"));
    const QRect rect = list()->visualItemRect(item);
    // Mouse events are sent to a point in the viewport, so the line must really be scrolled into
    // view there.
    QVERIFY2(list()->viewport()->rect().contains(rect.center()),
             qPrintable(QString("%1 %2").arg(rect.center().x()).arg(rect.center().y())));
    int asked = 0;
    connect(reminders(), &ReminderWindow::showRecord, this, [&] { ++asked; });
    // A user's double-click: a click, then the second press that makes it double.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    // One request after both events shows that the single click asks for nothing and the
    // double-click asks once.
    QCOMPARE(asked, 1);
    QCOMPARE(m_window->findChild<QTabWidget *>("Page")->currentIndex(), 0);
    TableView *memos = m_window->view("ADOTable_bwl");
    QCOMPARE(memos->field("标题").toString(), QStringLiteral("交电费"));
    QCOMPARE(memos->filter(), QString());
    QCOMPARE(m_window->findChild<DBLookupComboBox *>("DBLookupComboBox_bwlfz")->currentText(), QStringLiteral("全部"));

    // Enter on a line does the same.
    memos->first();
    QCOMPARE(memos->field("标题").toString(), QStringLiteral("旧的"));
    list()->setCurrentItem(item);
    QTest::keyClick(reminders(), Qt::Key_Return);
    QCOMPARE(memos->field("标题").toString(), QStringLiteral("交电费"));
}

void TestRemindersUi::dismissedUntilTomorrow()
{
    open({memo("2024-06-06", "交电费")});
    QTRY_VERIFY(reminders() && reminders()->isVisible());
    QTest::mouseClick(reminders()->findChild<QPushButton *>("Button_tx_jtbzt"), Qt::LeftButton);
    QVERIFY(!reminders()->isVisible());

    // The same day, a new start shows nothing.
    m_window.reset();
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    QVERIFY(showOnPage(*m_window, 1));
    QTest::qWait(100);
    // Either outcome is accepted: the window may never have been created, or exist hidden.
    QVERIFY(!reminders() || !reminders()->isVisible());

    // The next day it comes again.
    m_window.reset();
    appclock::setFixedDate(QDate(2024, 6, 6));
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    QVERIFY(showOnPage(*m_window, 1));
    QTRY_VERIFY(reminders() && reminders()->isVisible());
    QCOMPARE(list()->topLevelItem(0)->text(2), QStringLiteral("今天"));
}

void TestRemindersUi::daysZeroTurnsThemOff()
{
    // Written before open(), so the setting is in place when the main window starts. The memo is
    // due on the fixed day itself and would be the first to show if reminders were on.
    setIniValue(m_dir->dataFile(), "reminders/days", 0);
    open({memo("2024-06-05", "今天的")});
    QTest::qWait(100);
    QVERIFY(!reminders());
}

void TestRemindersUi::toolsMenuOpensThemOnDemand()
{
    // With no records nothing is due, so the window doesn't come up by itself.
    open({});
    QTest::qWait(50);
    QVERIFY(!reminders());
    auto *action = m_window->toolsMenu()->findChild<QAction *>("action_reminders");
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("提醒"));
    action->trigger();
    // No waiting here: the menu action shows the window at once, and does so even with an empty
    // list.
    QVERIFY(reminders() && reminders()->isVisible());
    QCOMPARE(list()->topLevelItemCount(), 0);
}

QTEST_MAIN(TestRemindersUi)
#include "tst_reminders_ui.moc"
