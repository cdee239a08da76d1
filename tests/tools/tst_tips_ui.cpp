/*
 * Drives the note grid through a real main window and checks what three of its actions do to the
 * database, the working folder and the clipboard. A test calls open(), which seeds a fresh data
 * file and builds the window on it, then triggers an action by object name and reads the result
 * back past the window, with a query or from disk. init() and cleanup() bracket this by moving the
 * process into a folder of the test's own and back again. Message boxes are collected by a watcher
 * that has to exist before the action runs.
 */
#include "bound/db_memo.h"
#include "data/database.h"
#include "data/table_view.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "tools/text_files.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>

// The Tips grid's menu: titles from the notes' first lines, a note to a text file and to
// the clipboard, through the real window.
class TestTipsUi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void titlesOnlyWhereEmpty();
    void titlesInTheMarkedSearchResult();
    void wrappedFirstLineIsShorter();
    void textFileOfUnsavedText();
    void emptyTitleGivesDotTxt();
    void unsafeTitleRefused_data();
    void unsafeTitleRefused();
    void copiesWholeText();

private:
    void open(const QList<QPair<QVariant, QString>> &notes);
    TableView *tips() const { return m_window->view("ADOTable_khbd"); }
    DBMemo *area() const { return m_window->findChild<DBMemo *>("DBMemo_khbd_nr"); }
    // Triggers the action directly, so no menu has to be opened. Qt ignores trigger() on a
    // disabled action, in which case nothing happens.
    void run(const char *item) { m_window->findChild<QAction *>(item)->trigger(); }
    // Keyed by note text, so the notes of one test need distinct texts: a later row with the same
    // text would replace the earlier one. A NULL title comes out as an empty string.
    QHash<QString, QString> titlesByText() const;
    QString fileText(const QString &name) const;
    QStringList filesAround() const;

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
    QString m_oldCurrent;
};

void TestTipsUi::init()
{
    m_dir = std::make_unique<TestDir>();
    // Text files go to the working folder: a folder of the test's own, one level down so
    // that nothing may land beside it either.
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir().mkpath(m_dir->path("work")));
    QVERIFY(QDir::setCurrent(m_dir->path("work")));
}

void TestTipsUi::cleanup()
{
    // Leave the test's folder first, then drop the window, and m_dir last, because the window was
    // built on a data file whose path comes from m_dir.
    QDir::setCurrent(m_oldCurrent);
    m_window.reset();
    m_dir.reset();
}

void TestTipsUi::open(const QList<QPair<QVariant, QString>> &notes)
{
    QList<Seed> seeds;
    for (const auto &[title, text] : notes)
        seeds << Seed{"INSERT INTO 葵花宝典 (标题, 内容, 分组) VALUES (?, ?, 1)", {title, text}};
    // The rows must be in the data file before the window is built on it.
    seedDataFile(m_dir->dataFile(), seeds);
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    QVERIFY(showOnPage(*m_window, 2));
}

QHash<QString, QString> TestTipsUi::titlesByText() const
{
    QHash<QString, QString> titles;
    for (const QVariantList &row : m_window->database()->query("SELECT 内容, 标题 FROM 葵花宝典"))
        titles.insert(row.at(0).toString(), row.at(1).toString());
    return titles;
}

QString TestTipsUi::fileText(const QString &name) const
{
    QFile file(m_dir->path("work/" + name));
    // The marker keeps a file that cannot be opened apart from one that is empty.
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return fromLocaleBytes(file.readAll());
}

// Lists the test folder and its "work" subfolder, so a file written one level too high shows up as
// "/name" and one in the right place as "work/name". Hidden files count too, since ".txt" is a
// hidden name on Unix. The data and settings files of the test folder are expected there and are
// taken out.
QStringList TestTipsUi::filesAround() const
{
    QStringList files;
    for (const QString &folder : {QString(""), QString("work")})
        for (const QString &f : QDir(m_dir->path(folder)).entryList(QDir::Files | QDir::Hidden))
            files << folder + "/" + f;
    files.removeAll("/qelvar.dat");
    files.removeAll("/qelvar.ini");
    return files;
}

void TestTipsUi::titlesOnlyWhereEmpty()
{
    open({{"", "第一行\r\n第二行"},
          {QVariant(), "\r\n后面"},
          {"有标题", "别的内容"},
          {"", ""},
          {"", "第二条\n次行"}});
    // Stand on the third note. The action has to go through the whole view and still come back to
    // this record, with no edit left open.
    tips()->first();
    tips()->moveBy(2);
    const QVariant current = tips()->field("内容");
    MessageBoxWatcher boxes;
    run("khbdshchbt");
    QVERIFY(boxes.texts.isEmpty());

    const QHash<QString, QString> titles = titlesByText();
    QCOMPARE(titles.value("第一行\r\n第二行"), "第一行");
    QCOMPARE(titles.value("\r\n后面"), ""); // its first line is empty
    QCOMPARE(titles.value("别的内容"), "有标题");
    QCOMPARE(titles.value(""), "");
    QCOMPARE(titles.value("第二条\n次行"), "第二条");
    QCOMPARE(tips()->recNo(), 3);
    QCOMPARE(tips()->field("内容"), current);
    QCOMPARE(tips()->state(), TableView::State::Browse);
}

void TestTipsUi::titlesInTheMarkedSearchResult()
{
    // The marked view is read again after each saved title, and in the order by title a
    // note that gets one moves down: every untitled note of the view gets its title all
    // the same.
    open({{"", "x1"}, {"", "x2"}, {"", "x3"}, {"t", "x4"}, {"", "y"}});
    // Search for "x" as a user would: x1 to x4 match and y does not, which leaves 4 records. The
    // untitled ones sort before "t", so the second record is one that gets a title.
    auto *line = m_window->findChild<QLineEdit *>("DBEdit_khbd_ssnr");
    line->setFocus();
    QTest::keyClicks(line, "x");
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(tips()->filter(), QString("筛选=true"));
    QCOMPARE(tips()->sort(), QString("标题 ASC"));
    QCOMPARE(tips()->recordCount(), 4);
    tips()->first();
    tips()->moveBy(1);

    run("khbdshchbt");

    const QHash<QString, QString> titles = titlesByText();
    QCOMPARE(titles.value("x1"), "x1");
    QCOMPARE(titles.value("x2"), "x2");
    QCOMPARE(titles.value("x3"), "x3");
    QCOMPARE(titles.value("x4"), "t");
    QCOMPARE(titles.value("y"), ""); // not in the view
    QCOMPARE(tips()->filter(), QString("筛选=true"));
    QCOMPARE(tips()->recordCount(), 4);
    QCOMPARE(tips()->recNo(), 2);
}

void TestTipsUi::wrappedFirstLineIsShorter()
{
    // word0 to word149 joined by blanks make 1089 characters, meant to be far wider than the area,
    // so that the first paragraph wraps.
    QStringList words;
    for (int i = 0; i < 150; ++i)
        words << QString("word%1").arg(i);
    const QString line = words.join(' ');
    open({{"", line + "\r\n第二行"}});
    QVERIFY(m_window->findChild<QCheckBox *>("CheckBox_zdhh")->isChecked());

    run("khbdshchbt");
    const QString wrapped = titlesByText().value(line + "\r\n第二行");
    // With wrapping on, the title is the first visual line and not the whole paragraph, so it must
    // be a shorter, non-empty beginning of it.
    QVERIFY2(!wrapped.isEmpty() && wrapped.size() < line.size(), qPrintable(wrapped));
    QVERIFY(line.startsWith(wrapped));
    // It is the line the area shows: it fits the area's width, and the next word does not.
    const QFontMetrics metrics(area()->font());
    QVERIFY(metrics.horizontalAdvance(wrapped.trimmed()) <= area()->viewport()->width());
    // Adds one more word to the wrapped part. If that part is "word0 word1" (11 characters), the
    // blank after it is at 11, the search from 12 finds the next blank at 17, and the first 17
    // characters are "word0 word1 word2".
    const QString withNext = line.left(line.indexOf(' ', wrapped.trimmed().size() + 1));
    // Text has the viewport's width less the document margin on both sides, so the longer piece is
    // measured against that smaller width.
    QVERIFY(metrics.horizontalAdvance(withNext) >
            area()->viewport()->width() - 2 * area()->document()->documentMargin());

    // Titles are filled in only where they are empty, so the first one is cleared and the view
    // read again before the second run. Without wrapping, the whole paragraph becomes the title.
    m_window->database()->exec("UPDATE 葵花宝典 SET 标题 = ''");
    tips()->refresh();
    m_window->findChild<QCheckBox *>("CheckBox_zdhh")->setChecked(false);
    run("khbdshchbt");
    QCOMPARE(titlesByText().value(line + "\r\n第二行"), line);
}

void TestTipsUi::textFileOfUnsavedText()
{
    open({{"abc", "第一行\r\n第二行"}});
    area()->moveCursor(QTextCursor::End);
    area()->insertPlainText("\n加的");
    // The edit is still unsaved at this point, so the file can have the added line only if it is
    // written from the edited text. The added "\n" is expected as "\r\n" in the file.
    QCOMPARE(tips()->state(), TableView::State::Edit);
    MessageBoxWatcher boxes;
    run("shchtxt");
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(fileText("abc.txt"), "第一行\r\n第二行\r\n加的");

    // Again: the file is replaced.
    area()->selectAll();
    // The new text is shorter than the old, so any remainder of the first file would show.
    area()->insertPlainText("短");
    run("shchtxt");
    QCOMPARE(fileText("abc.txt"), "短");
    QCOMPARE(filesAround(), QStringList{"work/abc.txt"});
}

void TestTipsUi::emptyTitleGivesDotTxt()
{
    open({{QVariant(), "内容"}});
    run("shchtxt");
    QCOMPARE(fileText(".txt"), "内容");
}

void TestTipsUi::unsafeTitleRefused_data()
{
    // "../evil" would land beside the working folder, "sub/evil" names a folder that was not
    // created, and "?" is not allowed in Windows file names.
    QTest::addColumn<QString>("title");
    QTest::newRow("parent folder") << "../evil";
    QTest::newRow("sub-folder") << "sub/evil";
    QTest::newRow("question mark") << "evil?";
}

void TestTipsUi::unsafeTitleRefused()
{
    QFETCH(QString, title);
    open({{title, "内容"}});
    MessageBoxWatcher boxes;
    run("shchtxt");
    QCOMPARE(boxes.texts.size(), 1);
    // The one message has to name the refused file, and nothing may have been written in either
    // folder.
    QVERIFY2(boxes.texts.at(0).contains(title + ".txt"), qPrintable(boxes.texts.at(0)));
    QCOMPARE(filesAround(), QStringList());
}

void TestTipsUi::copiesWholeText()
{
    open({{"标题", "第一行\r\n第二行"}});
    area()->moveCursor(QTextCursor::End);
    area()->insertPlainText("\n加的");
    // Only a part selected before.
    QTextCursor part = area()->textCursor();
    // Selects characters 1 to 3 and moves the focus to the grid, so the checks below can tell that
    // the action itself copied everything, dropped the selection, put the cursor at 0 and focused
    // the area.
    part.setPosition(1);
    part.setPosition(3, QTextCursor::KeepAnchor);
    area()->setTextCursor(part);
    m_window->findChild<QWidget *>("DBGrid_khbd_bg")->setFocus();

    run("khbd_fzhdjqb");
    QCOMPARE(QApplication::clipboard()->text(), "第一行\n第二行\n加的");
    QCOMPARE(area()->textCursor().position(), 0);
    QVERIFY(!area()->textCursor().hasSelection());
    QVERIFY(area()->hasFocus());
}

QTEST_MAIN(TestTipsUi)
#include "tst_tips_ui.moc"
