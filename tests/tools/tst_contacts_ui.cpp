/*
 * Drives the contact pages of the real main window with simulated clicks, on a data file that
 * holds a single contact. A test seeds the contact through openWithContact, clicks a label or box
 * by its object name, then checks the report area, the clipboard, the message boxes or the
 * addresses handed to the desktop. init and cleanup give each test, and each data row, its own
 * directory and window under a fixed date, because the expected ages and day counts depend on
 * today.
 */
#include "app/clock.h"
#include "bound/db_memo.h"
#include "common/click_label.h"
#include "data/database.h"
#include "data/table_view.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QTabWidget>
#include <QTest>

using Columns = QList<QPair<QString, QString>>;
// Lets the type be a test data column and be fetched by QFETCH. The alias is needed because the
// comma in QPair<QString, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(Columns)

// The Contacts pages' texts, links and birthday report, through the real window.
class TestContactsUi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void birthdayReportShown();
    void birthdayUnsavedEditAndErrors_data();
    void birthdayUnsavedEditAndErrors();
    void emptyBirthdayDoesNothing();
    void commonInformationText_data();
    void commonInformationText();
    void reportAreaHiddenByPageChange();
    void reportAreaHiddenByDoubleClick();
    void clipboardTexts_data();
    void clipboardTexts();
    void links_data();
    void links();
    void spaceBoxOpensOnEveryClick();

private:
    // A window on a data file holding one contact of the default group.
    void openWithContact(const Columns &columns);
    // One area shows both the birthday report and the common information text, so a test has to
    // compare the text to know which of them it sees.
    DBMemo *report() const { return m_window->findChild<DBMemo *>("Memo_gr_shr"); }
    // Clicks the middle of the label. Its page must be the current one, so tests of other pages
    // switch to them first.
    void click(const char *label)
    {
        QTest::mouseClick(m_window->findChild<ClickLabel *>(label), Qt::LeftButton);
    }
    // The expected texts are written with CRLF, while the text box gives back its lines ended by a
    // bare \n.
    static QString shown(const QString &crlfText) { return QString(crlfText).replace("\r\n", "\n"); }

    // Declared before the window so that it is destroyed after it: the window works on a data file
    // inside this directory.
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
};

void TestContactsUi::init()
{
    // Set before a window exists, so that nothing in it sees the real date.
    appclock::setFixedDate(QDate(2024, 1, 15));
    m_dir = std::make_unique<TestDir>();
}

void TestContactsUi::cleanup()
{
    // The window goes first, while the directory with its data file is still there.
    m_window.reset();
    m_dir.reset();
    appclock::setFixedDate(QDate());
}

void TestContactsUi::openWithContact(const Columns &columns)
{
    // The three lists grow together, one column name and one placeholder for each value. For a
    // contact with just a 姓名 the statement is INSERT INTO 通讯录 (分组,"姓名") VALUES (1,?), and the
    // value is bound, so it needs no quoting.
    QStringList names{"分组"};
    QStringList marks{"1"};
    QVariantList values;
    for (const auto &[column, value] : columns) {
        names << '"' + column + '"';
        marks << "?";
        values << value;
    }
    // The file must be filled before the window opens on it, as the row count below is taken
    // without any reload.
    seedDataFile(
        m_dir->dataFile(),
        {{QString("INSERT INTO 通讯录 (%1) VALUES (%2)").arg(names.join(','), marks.join(',')), values}});
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    QVERIFY(showOnPage(*m_window, 1));
    // Starts each test on the first inner page. Those that need another page change it afterwards.
    m_window->findChild<QTabWidget *>("PageControl_txl")->setCurrentIndex(0);
    QCOMPARE(m_window->view("ADOTable_txl")->recordCount(), 1);
}

void TestContactsUi::birthdayReportShown()
{
    openWithContact({{"姓名", "张三"}, {"生日", "1980-05-07"}});
    QVERIFY(!report()->isVisible());
    MessageBoxWatcher boxes;
    click("Label_gr_shr");
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(report()->isVisible());
    QVERIFY(report()->hasFocus());
    // The remainders are the days lived divided by 28, 33 and 23: 15958 leaves 26, 19 and 19. Each
    // is beyond its half period (14, 16.5, 11.5), hence the low phase on all three lines. The
    // birthday in May has not come by 15 January, so the age is 43, while the other count is 2024
    // - 1980 + 1 = 45.
    QCOMPARE(report()->toPlainText(), shown("张三\r\n"
                                            "属猴 金牛座 周岁43 虚岁45\r\n"
                                            "1980-5-7─2024-01-15=15958天\r\n"
                                            "情绪余数:26 低潮期 半周期:14\r\n"
                                            "智力余数:19 低潮期 半周期:16.5\r\n"
                                            "体力余数:19 低潮期 半周期:11.5\r\n"));

    // The common information text replaces the report.
    click("Label_gr_xm");
    QCOMPARE(report()->toPlainText(), shown("张三\r\n姓名:张三\r\n\r\n张三联系人:张三"));
}

void TestContactsUi::birthdayUnsavedEditAndErrors_data()
{
    QTest::addColumn<QString>("typed");   // the birthday box's text, not saved
    QTest::addColumn<QString>("message"); // empty: a report is shown
    QTest::addColumn<QString>("secondLine");
    // The saved birthday is in 1990, so this line can only come from the typed text. On 15 January
    // 2024 the 24th birthday is still ahead, which gives 23, and 2024 - 2000 + 1 = 25.
    QTest::newRow("unsaved edit is read") << "2000-02-29" << QString() << "属龙 双鱼座 周岁23 虚岁25";
    // The month is read as the two characters after "1980-", whatever they are. Without the
    // leading zero these are "5-", which is what the message quotes.
    QTest::newRow("not a whole number")
        << "1980-5-7"
        << "“5-”不是有效的整数。生日请按 yyyy-mm-dd 的格式填写，例如 1978-01-02。" << QString();
    // All three parts are whole numbers here, so the date itself is refused. The message shows it
    // rebuilt from the numbers, without the zero of the month.
    QTest::newRow("no such date") << "1980-02-30"
                                  << "“1980-2-30”不是有效的日期。" << QString();
}

void TestContactsUi::birthdayUnsavedEditAndErrors()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, secondLine);
    openWithContact({{"姓名", "李四"}, {"生日", "1990-01-01"}});
    auto *box = m_window->findChild<DBMemo *>("DBMemo_gr_shr");
    // Replaces the text as a user would. The table going into the Edit state shows that the change
    // is pending and not yet saved when the label is clicked.
    box->selectAll();
    box->insertPlainText(typed);
    QCOMPARE(m_window->view("ADOTable_txl")->state(), TableView::State::Edit);

    MessageBoxWatcher boxes;
    click("Label_gr_shr");
    if (message.isEmpty()) {
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(report()->isVisible());
        // value(1) gives an empty text if the report has fewer lines, so the comparison fails
        // instead of the program stopping.
        QCOMPARE(report()->toPlainText().split('\n').value(1), secondLine);
    } else {
        QCOMPARE(boxes.texts, QStringList{message});
        QVERIFY(!report()->isVisible());
    }
}

void TestContactsUi::emptyBirthdayDoesNothing()
{
    openWithContact({{"姓名", "王五"}});
    click("Label_gr_xm");
    // The area is filled first, so that a click which cleared or rewrote it would be noticed.
    const QString before = report()->toPlainText();
    MessageBoxWatcher boxes;
    click("Label_gr_shr");
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(report()->toPlainText(), before);

    // Hidden, it stays hidden.
    m_window->Memo_gr_shrDblClick();
    click("Label_gr_shr");
    QVERIFY(!report()->isVisible());
    QVERIFY(boxes.texts.isEmpty());
}

void TestContactsUi::commonInformationText_data()
{
    QTest::addColumn<Columns>("columns");
    QTest::addColumn<QString>("text");
    QTest::newRow("only a name") << Columns{{"姓名", "张三"}} << "张三\r\n姓名:张三\r\n\r\n张三联系人:张三";
    // The leading comma marks a row of which only the beginning is compared.
    QTest::newRow("mobile without a name") << Columns{{"手机", "13912345678"}} << ",13912345678";
    // The one filled column is not part of this text. The area is still shown and takes the focus,
    // with nothing in it.
    QTest::newRow("all empty") << Columns{{"其它", "x"}} << QString();
}

void TestContactsUi::commonInformationText()
{
    QFETCH(Columns, columns);
    QFETCH(QString, text);
    openWithContact(columns);
    click("Label_gr_xm");
    QVERIFY(report()->isVisible());
    QVERIFY(report()->hasFocus());
    if (text.startsWith(','))
        QVERIFY2(report()->toPlainText().startsWith(text), qPrintable(report()->toPlainText()));
    else
        QCOMPARE(report()->toPlainText(), shown(text));
}

void TestContactsUi::reportAreaHiddenByPageChange()
{
    openWithContact({{"姓名", "张三"}});
    click("Label_gr_xm");
    QVERIFY(report()->isVisible());
    auto *pages = m_window->findChild<QTabWidget *>("PageControl_txl");
    pages->setCurrentIndex(1);
    // Going back matters: a widget on a page that is not current counts as not visible anyway, so
    // only here does the check show that the area was really hidden.
    pages->setCurrentIndex(0);
    QVERIFY(!report()->isVisible());
    QVERIFY(m_window->findChild<DBMemo *>("DBMemo_gr_qt")->isVisible());
}

void TestContactsUi::reportAreaHiddenByDoubleClick()
{
    openWithContact({{"姓名", "张三"}});
    click("Label_gr_xm");
    QVERIFY(report()->hasFocus());
    // The viewport, not the box around it, receives the mouse in a scrolling text widget.
    QTest::mouseDClick(report()->viewport(), Qt::LeftButton);
    QVERIFY(!report()->isVisible());
    QVERIFY(m_window->findChild<DBMemo *>("DBMemo_gr_qt")->hasFocus());
    // Hiding keeps the text.
    QCOMPARE(report()->toPlainText(), shown("张三\r\n姓名:张三\r\n\r\n张三联系人:张三"));
}

void TestContactsUi::clipboardTexts_data()
{
    QTest::addColumn<Columns>("columns");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text"); // empty: the clipboard keeps what it had
    // Empty columns leave no line behind, not even their caption.
    QTest::newRow("family, only 电话") << Columns{{"电话", "010-1234"}} << "Label_jt_dh"
                                       << "电话：010-1234\r\n";
    // 公司 is filled as well but must not appear in the family text.
    QTest::newRow("family") << Columns{{"姓名", "张三"},
                                       {"地址", "北京"},
                                       {"邮编", "100000"},
                                       {"公司", "某公司"}}
                            << "Label_jt_dh"
                            << "姓名：张三\r\n地址：北京\r\n邮编：100000\r\n";
    // The 电话 line must come from 公司电话. The contact's own 电话 is set to "1" so that a mix-up would
    // show.
    QTest::newRow("company") << Columns{{"姓名", "张三"},
                                        {"公司", "某公司"},
                                        {"公司电话", "010-5678"},
                                        {"公司主页", "corp.example"},
                                        {"电话", "1"}}
                             << "Label_gs_mch"
                             << "姓名：张三\r\n公司：某公司\r\n电话：010-5678\r\n主页：corp.example\r\n";
    // With nothing of its own to copy, a label must leave the clipboard alone and not empty it,
    // even though other columns are filled.
    QTest::newRow("empty family text") << Columns{{"公司", "某公司"}} << "Label_jt_dh" << QString();
    QTest::newRow("empty company text")
        << Columns{{"电话", "1"}, {"地址", "北京"}} << "Label_gs_mch" << QString();
}

void TestContactsUi::clipboardTexts()
{
    QFETCH(Columns, columns);
    QFETCH(QString, label);
    QFETCH(QString, text);
    openWithContact(columns);
    // The label has to be on the current page to be clicked: page 1 for the family label, page 2
    // for the company one.
    m_window->findChild<QTabWidget *>("PageControl_txl")->setCurrentIndex(label == "Label_jt_dh" ? 1 : 2);
    // A known text tells a clipboard left untouched from one that was overwritten.
    QApplication::clipboard()->setText("before");
    click(qPrintable(label));
    QCOMPARE(QApplication::clipboard()->text(), text.isEmpty() ? QString("before") : text);
    QVERIFY(!report()->isVisible());
}

void TestContactsUi::links_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("opened"); // empty: nothing handed to the desktop
    QTest::newRow("mail") << "电邮"
                          << "me@example.com"
                          << "Label_gr_dy"
                          << "mailto:me@example.com";
    // Only an empty value counts as no address. Two blanks are passed on as they are, without
    // trimming.
    QTest::newRow("mail of blanks") << "电邮"
                                    << "  "
                                    << "Label_gr_dy"
                                    << "mailto:  ";
    QTest::newRow("mail empty") << "电邮" << QString() << "Label_gr_dy" << QString();
    QTest::newRow("company mail") << "公司电邮"
                                  << "office@corp.example"
                                  << "Label_gs_dy"
                                  << "mailto:office@corp.example";
    QTest::newRow("home page") << "主页"
                               << "www.example.com"
                               << "Label_gr_site"
                               << "http://www.example.com";
    QTest::newRow("home page empty") << "主页" << QString() << "Label_gr_site" << QString();
    QTest::newRow("company home page") << "公司主页"
                                       << "https://corp.example/"
                                       << "Label_gs_zhy"
                                       << "https://corp.example/";
}

void TestContactsUi::links()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, label);
    QFETCH(QString, opened);
    openWithContact({{"姓名", "张三"}, {column, value}});
    m_window->findChild<QTabWidget *>("PageControl_txl")
        ->setCurrentIndex(label.startsWith("Label_gs") ? 2 : 0);
    UrlRecorder desktop;
    click(qPrintable(label));
    if (opened.isEmpty()) {
        QVERIFY(desktop.opened.isEmpty());
        return;
    }
    QCOMPARE(desktop.opened.size(), 1);
    // The expected text is parsed in tolerant mode, so the blanks of the second row are accepted,
    // and the two are compared as addresses, not as strings.
    QCOMPARE(desktop.opened.at(0), QUrl(opened, QUrl::TolerantMode));
}

void TestContactsUi::spaceBoxOpensOnEveryClick()
{
    openWithContact({{"姓名", "张三"}, {"空间", "space.example/zhang"}});
    auto *box = m_window->findChild<DBMemo *>("DBMemo_gr_kj");
    UrlRecorder desktop;
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    // The second click lands near the corner instead of the middle. Both must open the address, so
    // the recorder has to hold it twice.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    const QUrl expected("http://space.example/zhang", QUrl::TolerantMode);
    QCOMPARE(desktop.opened, (QList<QUrl>{expected, expected}));
}

// Widgets, focus and the clipboard need a full QApplication, which this macro creates.
QTEST_MAIN(TestContactsUi)
#include "tst_contacts_ui.moc"
