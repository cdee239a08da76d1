/*
 * Tests adding a memo a given number of days ahead by typing into the day box and clicking its
 * label in the real window. init() fixes the clock at 15 January 2024 before the window is built,
 * so the expected dates are constants. Each test then looks at the stored rows and at the message
 * boxes: an accepted click adds one row silently, a click with no group picked does nothing, and a
 * date out of range gives one message and no row.
 */
#include "app/clock.h"
#include "common/click_label.h"
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

// The "天数" label of the Memos page: a memo dated a number of days after today, through
// the real window.
class TestMemoAheadUi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addsMemoDatedAhead_data();
    void addsMemoDatedAhead();
    void refusedUntilGroupPicked_data();
    void refusedUntilGroupPicked();
    void dateOutOfRange_data();
    void dateOutOfRange();

private:
    void setDayCount(const QString &text);
    void clickLabel();
    QList<QVariantList> storedMemos() const;

    // The starting value 31 leads from here to 15 February.
    const QDate m_today{2024, 1, 15};
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
};

void TestMemoAheadUi::init()
{
    appclock::setFixedDate(m_today);
    m_dir = std::make_unique<TestDir>();
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
}

// Takes down in the reverse order of init(), so the window is gone before its directory and before
// the fixed date is withdrawn.
void TestMemoAheadUi::cleanup()
{
    m_window.reset();
    m_dir.reset();
    appclock::setFixedDate(QDate());
}

// QLineEdit::setText() does not run the validator, so texts such as “abc” get in.
void TestMemoAheadUi::setDayCount(const QString &text)
{
    // The box's own line, as if typed: the arrows cannot make every text the user can.
    m_window->findChild<QSpinBox *>("SpinEdit_bwltsh")->findChild<QLineEdit *>()->setText(text);
}

void TestMemoAheadUi::clickLabel()
{
    QTest::mouseClick(m_window->findChild<ClickLabel *>("Label_bwl_tsh"), Qt::LeftButton);
}

QList<QVariantList> TestMemoAheadUi::storedMemos() const
{
    // The tests read the columns by position: 0 date, 1 group, 2 title, 3 content.
    return m_window->database()->query("SELECT 日期, 分组, 标题, 内容 FROM 备忘录");
}

void TestMemoAheadUi::addsMemoDatedAhead_data()
{
    QTest::addColumn<QString>("count"); // empty: the box as the program starts
    QTest::addColumn<QDate>("date");
    // A null string leaves the box untouched, while the empty string further down clears it;
    // addsMemoDatedAhead() tells them apart with isNull().
    QTest::newRow("starting value 31") << QString() << QDate(2024, 2, 15);
    QTest::newRow("0 is today") << "0" << QDate(2024, 1, 15);
    QTest::newRow("negative, in the past") << "-3" << QDate(2024, 1, 12);
    QTest::newRow("not a number counts as 0") << "abc" << QDate(2024, 1, 15);
    QTest::newRow("empty counts as 0") << "" << QDate(2024, 1, 15);
    QTest::newRow("last storable day")
        << QString::number(m_today.daysTo(QDate(9999, 12, 31))) << QDate(9999, 12, 31);
}

void TestMemoAheadUi::addsMemoDatedAhead()
{
    QFETCH(QString, count);
    QFETCH(QDate, date);
    auto *spin = m_window->findChild<QSpinBox *>("SpinEdit_bwltsh");
    // Checked in every row, before the box is changed.
    QCOMPARE(spin->value(), 31);
    if (!count.isNull())
        setDayCount(count);

    MessageBoxWatcher boxes;
    clickLabel();
    QVERIFY(boxes.texts.isEmpty());

    const QList<QVariantList> rows = storedMemos();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).toDate(), date);
    QCOMPARE(rows.at(0).at(1).toInt(), 1); // the group shown in the selector
    QCOMPARE(rows.at(0).at(2).toString(), QStringLiteral("标题"));
    QVERIFY(rows.at(0).at(3).toString().isEmpty());
    // Ready for typing over the placeholder.
    TableView *memos = m_window->view("ADOTable_bwl");
    // The new memo is left open for editing, with the placeholder title already stored.
    QCOMPARE(memos->state(), TableView::State::Edit);
    QCOMPARE(memos->field("标题").toString(), QStringLiteral("标题"));
}

void TestMemoAheadUi::refusedUntilGroupPicked_data()
{
    QTest::addColumn<bool>("search"); // false: "全部" chosen in the group selector
    QTest::newRow("under 全部") << false;
    QTest::newRow("after a search") << true;
}

// With no single group on show the click must neither add a memo nor raise a message. Once a group
// is picked, the same click works with the untouched value 31.
void TestMemoAheadUi::refusedUntilGroupPicked()
{
    QFETCH(bool, search);
    if (search)
        searchFor(*m_window, "DBEdit_bwl_ssnr", "x");
    else
        chooseGroup(*m_window, "DBLookupComboBox_bwlfz", "全部");
    QVERIFY(!m_window->notebook(NotebookId::Memos)->canAdd());
    MessageBoxWatcher boxes;
    clickLabel();
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(storedMemos().isEmpty());

    chooseGroup(*m_window, "DBLookupComboBox_bwlfz", "默认分组");
    clickLabel();
    QCOMPARE(storedMemos().size(), 1);
    QCOMPARE(storedMemos().at(0).at(0).toDate(), QDate(2024, 2, 15));
}

void TestMemoAheadUi::dateOutOfRange_data()
{
    QTest::addColumn<QString>("count");
    // Together with the last storable day above, this pins the limit: one day more is refused.
    QTest::newRow("a day past 9999") << QString::number(m_today.daysTo(QDate(9999, 12, 31)) + 1);
    // The day before 1 January of year 1.
    QTest::newRow("before year 1") << QString::number(m_today.daysTo(QDate(1, 1, 1)) - 1);
    QTest::newRow("largest the box holds") << "2147483647";
    // This row and the next do not fit into any built-in integer type, so they test the reading of
    // the text as well as the date limits.
    QTest::newRow("more digits than any count") << "99999999999999999999999";
    QTest::newRow("far below zero") << "-99999999999999999999999";
}

void TestMemoAheadUi::dateOutOfRange()
{
    QFETCH(QString, count);
    setDayCount(count);
    MessageBoxWatcher boxes;
    clickLabel();
    // Waits for the message, so it may also arrive a little after the click.
    QTRY_COMPARE(boxes.texts.size(), 1);
    // The message must quote the text exactly as typed, not a number cut down to the range of the
    // box.
    QVERIFY2(boxes.texts.at(0).contains(count), qPrintable(boxes.texts.at(0)));
    QVERIFY(storedMemos().isEmpty());
    // No half-made record may stay open after the refusal.
    QCOMPARE(m_window->view("ADOTable_bwl")->state(), TableView::State::Browse);
    QCOMPARE(m_window->view("ADOTable_bwl")->recordCount(), 0);
}

QTEST_MAIN(TestMemoAheadUi)
#include "tst_memo_ahead_ui.moc"
