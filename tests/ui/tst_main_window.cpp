#include "app/app_settings.h"
#include "app/clock.h"
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_memo.h"
#include "data/database.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "support/sample_data.h"
#include "support/test_support.h"
#include "support/window_test_support.h"
#include "ui/main_window.h"
#include "ui/resize_layout.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <memory>

// The main window on a data file with a few records in every notebook, shown and active
// as a user has it.

namespace {

const QStringList kTopRow = {"CheckBox_zdhh", "CheckBox_qm", "Button_fz", "Button_zt", "Button_ys",
                             "Button_yh",     "Button_mm",   "Button_lk", "Button_gy", "Button_tch"};

const QStringList kLargeAreas = {"DBMemo_bwl_nr", "Memo_gr_shr",    "DBMemo_gr_qt",   "DBMemo_jt_qt",
                                 "DBMemo_gs_qt",  "DBMemo_khbd_nr", "DBMemo_sites_nr"};

// How a large text area looks: wrapping, and the two scroll bars.
QString lookOf(const QPlainTextEdit *area)
{
    return QStringLiteral("%1/%2/%3")
        .arg(area->lineWrapMode() == QPlainTextEdit::WidgetWidth ? "wrap" : "nowrap")
        .arg(int(area->verticalScrollBarPolicy()))
        .arg(int(area->horizontalScrollBarPolicy()));
}

} // namespace

// Counts the events of one type that reach the objects it watches.
class EventCounter : public QObject {
public:
    EventCounter(QEvent::Type type, int *count) : m_type(type), m_count(count) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingEditsTheRecordAndAMovePostsIt();
    void gridFollowsTheViewAndTheViewFollowsAClick();
    void firstPaintedOnceWhenTheControlsArePainted();
    void shownNotebookFirstThenTheOthers();
    void closedBeforeItsFirstPaintSavesEveryNotebook();
    void caption_data();
    void caption();
    void wordWrapTwiceLeavesEverythingAsItWas();
    void stayOnTop();
    void stayOnTopKeepsTheNativeWindow();
    void ctrlSOnTipsPageSavesOnlyTips();
    void ctrlASelectsNothing_data();
    void ctrlASelectsNothing();
    void tabMovesThroughThePersonalPage();
    void doubleClickSelectsWholeText();
    void hoverLinkLook_data();
    void hoverLinkLook();
    void tipsGridRightClickShowsItsMenu();
    void closingSaves();
    void layoutApplied_data();
    void layoutApplied();
    void minimumSize();

private:
    template <class T> T *find(const char *name) const
    {
        T *w = m_window->findChild<T *>(QString::fromUtf8(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QVariant stored(const QString &sql) const { return m_window->database()->scalar(sql); }
    void selectPage(int page, int contactsPage = -1);
    void focus(QWidget *w);

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
};

void TestMainWindow::init()
{
    QCursor::setPos(QPoint(0, 0));
    m_dir = std::make_unique<TestDir>();
    writeSampleDataFile(m_dir->dataFile());
    {
        // The tests walk the contacts in their stored order (张伟, 李娜, 王强), which by name
        // is 李娜, 王强, 张伟.
        Database db;
        db.open(m_dir->dataFile(), AppSettings(m_dir->dataFile()).dataFilePassword());
        db.exec("UPDATE 初始化 SET 通讯录索引 = ''");
    }
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestMainWindow::cleanup()
{
    appclock::setFixedDate(QDate());
    if (m_window) {
        // Close without the save, which a test of its own covers.
        m_window->hide();
        m_window.reset();
    }
    m_dir.reset();
}

void TestMainWindow::selectPage(int page, int contactsPage)
{
    find<QTabWidget>("Page")->setCurrentIndex(page);
    if (contactsPage >= 0)
        find<QTabWidget>("PageControl_txl")->setCurrentIndex(contactsPage);
    QCoreApplication::processEvents();
}

void TestMainWindow::focus(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), w);
}

void TestMainWindow::typingEditsTheRecordAndAMovePostsIt()
{
    TableView *contacts = m_window->view("ADOTable_txl");
    QCOMPARE(contacts->field("姓名").toString(), QStringLiteral("张伟"));
    auto *name = find<DBMemo>("DBMemo_gr_xm");
    QCOMPARE(name->toPlainText(), QStringLiteral("张伟"));

    name->moveCursor(QTextCursor::End);
    typeText(name, "强");
    QCOMPARE(contacts->state(), TableView::State::Edit);
    QCOMPARE(contacts->field("姓名").toString(), QStringLiteral("张伟强"));
    // Not stored until the record is posted.
    QCOMPARE(stored("SELECT 姓名 FROM 通讯录 WHERE rowid=1").toString(), QStringLiteral("张伟"));

    contacts->next();
    QCOMPARE(contacts->state(), TableView::State::Browse);
    QCOMPARE(stored("SELECT 姓名 FROM 通讯录 WHERE rowid=1").toString(), QStringLiteral("张伟强"));
    QCOMPARE(name->toPlainText(), QStringLiteral("李娜"));
}

void TestMainWindow::gridFollowsTheViewAndTheViewFollowsAClick()
{
    TableView *contacts = m_window->view("ADOTable_txl");
    auto *grid = find<DBGrid>("DBGrid_txl_bg");
    QCOMPARE(grid->currentIndex().row(), 0);

    contacts->moveTo(2);
    QTRY_COMPARE(grid->currentIndex().row(), 2);
    QCOMPARE(find<DBMemo>("DBMemo_gr_xm")->toPlainText(), QStringLiteral("王强"));

    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE(contacts->recNo(), 2);
    QCOMPARE(contacts->field("姓名").toString(), QStringLiteral("李娜"));
    QCOMPARE(find<DBMemo>("DBMemo_gr_xm")->toPlainText(), QStringLiteral("李娜"));
    QCOMPARE(find<DBMemo>("DBMemo_gr_shj")->toPlainText(), QStringLiteral("13987654321"));
}

void TestMainWindow::caption_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Monday") << QDate(2024, 5, 6) << "DunmoQelvar 2.0 2024-05-06 星期一";
    QTest::newRow("Saturday") << QDate(2024, 5, 11) << "DunmoQelvar 2.0 2024-05-11 星期六";
    QTest::newRow("Sunday") << QDate(2024, 5, 12) << "DunmoQelvar 2.0 2024-05-12 星期日";
    QTest::newRow("new year, Wednesday") << QDate(2025, 1, 1) << "DunmoQelvar 2.0 2025-01-01 星期三";
}

void TestMainWindow::firstPaintedOnceWhenTheControlsArePainted()
{
    m_window->hide();
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    QSignalSpy painted(m_window.get(), &TForm_qvr::firstPainted);
    int buttonPaints = 0;
    EventCounter counter(QEvent::Paint, &buttonPaints);
    find<QPushButton>("Button_tch")->installEventFilter(&counter);
    int buttonPaintsAtSignal = -1;
    connect(m_window.get(), &TForm_qvr::firstPainted, [&] { buttonPaintsAtSignal = buttonPaints; });
    QCoreApplication::processEvents();
    QCOMPARE(painted.size(), 0); // a window never shown is never painted

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE(painted.size(), 1);
    // The controls of the window were painted before it.
    QVERIFY(buttonPaintsAtSignal > 0);
    m_window->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(painted.size(), 1);
}

namespace {

const QList<NotebookId> kNotebooks = {NotebookId::Memos, NotebookId::Contacts, NotebookId::Tips,
                                      NotebookId::Sites};

// Every notebook's second record stored as its position, and the Tips page as the one shown.
void storeSecondRecordsAndTips(const QString &file)
{
    Database db;
    db.open(file, AppSettings(file).dataFilePassword());
    for (const NotebookDescriptor &nb : notebooks())
        db.exec(QStringLiteral("UPDATE 初始化 SET [%1] = 1").arg(nb.settingsPosition()));
    db.exec("UPDATE 初始化 SET 活动窗口 = 2");
}

// Where each notebook stands: its record, its rows and its filter.
QStringList standing(const TForm_qvr &w)
{
    QStringList out;
    for (const NotebookId id : kNotebooks) {
        const TableView *v = w.notebook(id)->records();
        out << QStringLiteral("%1 of %2 [%3]").arg(v->recNo()).arg(v->recordCount()).arg(v->filter());
    }
    return out;
}

} // namespace

// At the program's start only the notebook shown reads its records before the first
// paint; the others open right after it, as the window opening them all at once has them.
void TestMainWindow::shownNotebookFirstThenTheOthers()
{
    m_window->hide();
    m_window.reset();
    storeSecondRecordsAndTips(m_dir->dataFile());
    QStringList expected;
    {
        const TForm_qvr all(m_dir->dataFile());
        expected = standing(all);
    }
    QVERIFY(expected.at(2).startsWith(QLatin1String("2 of ")));

    m_window = TForm_qvr::openForStart(m_dir->dataFile());
    for (const NotebookId id : kNotebooks)
        QCOMPARE(m_window->notebook(id)->records()->isOpen(), id == NotebookId::Tips);
    QSignalSpy painted(m_window.get(), &TForm_qvr::firstPainted);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE(painted.size(), 1);
    QCOMPARE(standing(*m_window), expected);

    // Shown before the first paint, a page reads its notebook at once.
    m_window = TForm_qvr::openForStart(m_dir->dataFile());
    QVERIFY(!m_window->notebook(NotebookId::Memos)->records()->isOpen());
    find<QTabWidget>("Page")->setCurrentIndex(0);
    QCOMPARE(standing(*m_window), expected);
}

// A window closed before it was ever painted (a login given up) saves every notebook's
// position as it was stored, not the start of a notebook it never read.
void TestMainWindow::closedBeforeItsFirstPaintSavesEveryNotebook()
{
    m_window->hide();
    m_window.reset();
    storeSecondRecordsAndTips(m_dir->dataFile());
    auto early = TForm_qvr::openForStart(m_dir->dataFile());
    QVERIFY(!early->notebook(NotebookId::Memos)->records()->isOpen());
    QVERIFY(early->close());
    for (const NotebookDescriptor &nb : notebooks()) {
        QCOMPARE(early->database()
                     ->scalar(QStringLiteral("SELECT [%1] FROM 初始化").arg(nb.settingsPosition()))
                     .toInt(),
                 1);
    }
}

void TestMainWindow::caption()
{
    QFETCH(QDate, date);
    QFETCH(QString, caption);
    appclock::setFixedDate(date);
    // The caption changes with the next paint, not before.
    QVERIFY(m_window->windowTitle() != caption);
    m_window->update();
    QTRY_COMPARE(m_window->windowTitle(), caption);
    QCOMPARE(TForm_qvr::captionFor(date), caption);
}

void TestMainWindow::wordWrapTwiceLeavesEverythingAsItWas()
{
    auto *wrap = find<QCheckBox>("CheckBox_zdhh");
    const bool first = wrap->isChecked();
    QCOMPARE(stored("SELECT 自动换行 FROM 初始化").toBool(), first);
    QStringList firstLooks;
    for (const QString &name : kLargeAreas)
        firstLooks << lookOf(m_window->findChild<QPlainTextEdit *>(name));
    // On: wrapping with a vertical scroll bar only.
    QCOMPARE(firstLooks.first(),
             QStringLiteral("wrap/%1/%2").arg(int(Qt::ScrollBarAlwaysOn)).arg(int(Qt::ScrollBarAlwaysOff)));

    QTest::mouseClick(wrap, Qt::LeftButton);
    QCOMPARE(wrap->isChecked(), !first);
    QCOMPARE(stored("SELECT 自动换行 FROM 初始化").toBool(), !first);
    for (const QString &name : kLargeAreas) {
        // Off: no wrapping, both scroll bars.
        QCOMPARE(lookOf(m_window->findChild<QPlainTextEdit *>(name)),
                 QStringLiteral("nowrap/%1/%1").arg(int(Qt::ScrollBarAlwaysOn)));
    }

    QTest::mouseClick(wrap, Qt::LeftButton);
    QCOMPARE(wrap->isChecked(), first);
    QCOMPARE(stored("SELECT 自动换行 FROM 初始化").toBool(), first);
    QStringList looks;
    for (const QString &name : kLargeAreas)
        looks << lookOf(m_window->findChild<QPlainTextEdit *>(name));
    QCOMPARE(looks, firstLooks);
}

void TestMainWindow::stayOnTop()
{
    auto *onTop = find<QCheckBox>("CheckBox_qm");
    QVERIFY(!onTop->isChecked());
    QVERIFY(!(m_window->windowFlags() & Qt::WindowStaysOnTopHint));
    const QRect place = m_window->geometry();

    QTest::mouseClick(onTop, Qt::LeftButton);
    QVERIFY(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(stored("SELECT 最前面 FROM 初始化").toBool(), true);
    // Neither moved nor resized, and still shown.
    QVERIFY(m_window->isVisible());
    QTRY_COMPARE(m_window->geometry(), place);

    QTest::mouseClick(onTop, Qt::LeftButton);
    QVERIFY(!(m_window->windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(stored("SELECT 最前面 FROM 初始化").toBool(), false);
    QVERIFY(m_window->isVisible());
    QTRY_COMPARE(m_window->geometry(), place);
}

void TestMainWindow::stayOnTopKeepsTheNativeWindow()
{
    // Changing a widget's flags hides it and shows a new native window, which the window
    // system places anew: it put the inner corner where the old frame's corner was, so the
    // window crept up by its title bar with each change. The flag goes to the native window
    // that is shown, which is never hidden.
    auto *onTop = find<QCheckBox>("CheckBox_qm");
    QWindow *native = m_window->windowHandle();
    QVERIFY(native);
    const WId id = m_window->winId();
    const QRect outer = m_window->frameGeometry();
    int hides = 0;
    EventCounter counter(QEvent::Hide, &hides);
    m_window->installEventFilter(&counter);
    for (int round = 0; round < 3; ++round) {
        QTest::mouseClick(onTop, Qt::LeftButton);
        QCOMPARE(m_window->windowHandle(), native);
        QVERIFY(native->flags() & Qt::WindowStaysOnTopHint);
        QVERIFY(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::mouseClick(onTop, Qt::LeftButton);
        QVERIFY(!(native->flags() & Qt::WindowStaysOnTopHint));
        QVERIFY(!(m_window->windowFlags() & Qt::WindowStaysOnTopHint));
    }
    m_window->removeEventFilter(&counter);
    QCOMPARE(hides, 0);
    QCOMPARE(m_window->winId(), id);
    QVERIFY(m_window->isVisible());
    QTRY_COMPARE(m_window->frameGeometry(), outer);
}

void TestMainWindow::ctrlSOnTipsPageSavesOnlyTips()
{
    // A pending edit in the Memos notebook, and one in Tips typed on its page.
    TableView *memos = m_window->view("ADOTable_bwl");
    memos->setField("标题", "改过的例会");
    selectPage(2);
    TableView *tips = m_window->view("ADOTable_khbd");
    auto *text = find<DBMemo>("DBMemo_khbd_nr");
    focus(text);
    text->moveCursor(QTextCursor::End);
    typeText(text, "夏天");
    QCOMPARE(tips->state(), TableView::State::Edit);

    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(tips->state(), TableView::State::Browse);
    QCOMPARE(stored("SELECT 内容 FROM 葵花宝典 WHERE 标题='备份数据文件'").toString(),
             QStringLiteral("每周把数据文件复制到移动硬盘一次。夏天"));
    // The Memos edit is still pending and nothing of it is stored.
    QCOMPARE(memos->state(), TableView::State::Edit);
    QCOMPARE(stored("SELECT count(*) FROM 备忘录 WHERE 标题='改过的例会'").toInt(), 0);
    // No "s" was typed.
    QCOMPARE(text->toPlainText(), QStringLiteral("每周把数据文件复制到移动硬盘一次。夏天"));
}

void TestMainWindow::ctrlASelectsNothing_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::newRow("memo text") << 0 << "DBMemo_bwl_nr";
    QTest::newRow("contacts 其它") << 1 << "DBMemo_gr_qt";
    QTest::newRow("one-line box") << 1 << "DBMemo_gr_shj";
    QTest::newRow("search line") << 1 << "DBEdit_txl_ssnr";
    QTest::newRow("site address") << 3 << "DBMemo_sites_wzh";
}

void TestMainWindow::ctrlASelectsNothing()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    selectPage(page, 0);
    auto *w = m_window->findChild<QWidget *>(name);
    QVERIFY(w);
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        typeText(line, "abc"); // the search line is empty at first
        line->setCursorPosition(1);
    }
    if (auto *area = qobject_cast<QPlainTextEdit *>(w))
        area->moveCursor(QTextCursor::Start);
    focus(w);
    const QString before = qobject_cast<QLineEdit *>(w) ? qobject_cast<QLineEdit *>(w)->text()
                                                        : qobject_cast<QPlainTextEdit *>(w)->toPlainText();
    QVERIFY(!before.isEmpty());

    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        QVERIFY(!line->hasSelectedText());
        QCOMPARE(line->text(), before);
    } else {
        auto *area = qobject_cast<QPlainTextEdit *>(w);
        QVERIFY(!area->textCursor().hasSelection());
        QCOMPARE(area->toPlainText(), before);
    }
}

void TestMainWindow::tabMovesThroughThePersonalPage()
{
    // 姓名, 生日, 性别, 血型, 婚否, 手机, 学历, 专业, 学校, 腾讯, 主页, 空间, 电邮, 其它 (the
    // report area is hidden and skipped).
    const QStringList order = {"DBMemo_gr_xm",     "DBMemo_gr_shr", "DBComboBox_gr_xb", "DBComboBox_gr_xx",
                               "DBComboBox_gr_hf", "DBMemo_gr_shj", "DBComboBox_gr_xl", "DBMemo_gr_zhy",
                               "DBMemo_gr_yx",     "DBMemo_gr_tx",  "DBMemo_gr_site",   "DBMemo_gr_kj",
                               "DBMemo_gr_dy",     "DBMemo_gr_qt"};
    selectPage(1, 0);
    focus(find<QWidget>("DBMemo_gr_xm"));
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
    // Tab moved on: no tab character went into a box.
    QCOMPARE(find<DBMemo>("DBMemo_gr_xm")->toPlainText(), QStringLiteral("张伟"));
}

void TestMainWindow::doubleClickSelectsWholeText()
{
    auto *mobile = find<DBMemo>("DBMemo_gr_shj");
    auto *qq = find<DBMemo>("DBMemo_gr_tx");
    QTextCursor cursor = qq->textCursor();
    cursor.setPosition(2);
    qq->setTextCursor(cursor);

    QTest::mouseDClick(mobile->viewport(), Qt::LeftButton, {}, QPoint(10, mobile->viewport()->height() / 2));
    QCOMPARE(mobile->textCursor().selectedText(), QStringLiteral("13812345678"));
    QCOMPARE(qq->toPlainText(), QStringLiteral("10001"));
    QVERIFY(!qq->textCursor().hasSelection());
    QCOMPARE(qq->textCursor().position(), 2);
    // Selecting is no edit.
    QCOMPARE(m_window->view("ADOTable_txl")->state(), TableView::State::Browse);
}

void TestMainWindow::hoverLinkLook_data()
{
    QTest::addColumn<int>("contactsPage");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("underline");
    QTest::newRow("姓名") << 0 << "Label_gr_xm" << QColor(0, 128, 0) << true;
    QTest::newRow("生日") << 0 << "Label_gr_shr" << QColor(0, 128, 0) << true;
    QTest::newRow("主页") << 0 << "Label_gr_site" << QColor(0, 0, 255) << true;
    QTest::newRow("公司邮箱") << 2 << "Label_gs_dy" << QColor(0, 0, 255) << true;
    QTest::newRow("家庭电话 keeps its look") << 1 << "Label_jt_dh" << QColor(0, 0, 0) << false;
}

void TestMainWindow::hoverLinkLook()
{
    QFETCH(int, contactsPage);
    QFETCH(QString, name);
    QFETCH(QColor, color);
    QFETCH(bool, underline);
    selectPage(1, contactsPage);
    auto *label = m_window->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    // Moves go to the window, which sends the label its enter, move and leave events.
    QWindow *window = m_window->windowHandle();
    QTest::mouseMove(window, label->mapTo(m_window.get(), label->rect().center()));
    if (underline)
        QTRY_VERIFY(label->font().underline());
    else
        QTest::qWait(50);
    QCOMPARE(label->palette().color(QPalette::WindowText), color);
    QCOMPARE(label->font().underline(), underline);

    // An empty spot of the page, under the labels.
    QTest::mouseMove(window, find<QWidget>("PageControl_txl")->mapTo(m_window.get(), QPoint(300, 10)));
    QTRY_VERIFY(!label->font().underline());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

void TestMainWindow::tipsGridRightClickShowsItsMenu()
{
    selectPage(2);
    auto *grid = find<DBGrid>("DBGrid_khbd_bg");
    auto *menu = find<QMenu>("PopupMenu_khbdshchbt");
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    QVERIFY(cell.isValid());
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            grid->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(grid->viewport(), &event);
    QTRY_VERIFY(menu->isVisible());
    // The click made the row under it current.
    QCOMPARE(m_window->view("ADOTable_khbd")->recNo(), 2);
    menu->close();
}

void TestMainWindow::closingSaves()
{
    // A pending Tips edit and the page shown are saved by the close.
    selectPage(2);
    auto *text = find<DBMemo>("DBMemo_khbd_nr");
    text->moveCursor(QTextCursor::End);
    typeText(text, "冬天");
    QCOMPARE(m_window->view("ADOTable_khbd")->state(), TableView::State::Edit);
    selectPage(3);
    m_window->resize(700, 500);

    QTest::mouseClick(find<QPushButton>("Button_tch"), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(stored("SELECT count(*) FROM 葵花宝典 WHERE 内容 LIKE '%冬天%'").toInt(), 1);
    QCOMPARE(stored("SELECT 活动窗口 FROM 初始化").toInt(), 3);
    QCOMPARE(stored("SELECT width FROM 初始化").toInt(), m_window->frameGeometry().width());
    QCOMPARE(stored("SELECT 葵花宝典指针 FROM 初始化").toInt(), 0);
}

void TestMainWindow::layoutApplied_data()
{
    QTest::addColumn<QSize>("client");
    QTest::newRow("965 x 736") << QSize(965, 736);
    QTest::newRow("600 x 400") << QSize(600, 400);
    QTest::newRow("smallest") << QSize(1, 1);
}

void TestMainWindow::layoutApplied()
{
    QFETCH(QSize, client);
    m_window->resize(client);
    QTRY_VERIFY(m_window->width() >= std::min(client.width(), 490));
    const int W = m_window->width();
    const int H = m_window->height();
    const QHash<QString, Box> layout = computeLayout(W, H);

    // Lefts, widths and heights as computed; tops as built.
    const QStringList spotChecks = {
        "Page",          "Button_tch",      "Button_fz",      "CheckBox_zdhh",   "DBEdit_txl_ssnr",
        "DBGrid_txl_bg", "PageControl_txl", "Label_gr_hf",    "DBMemo_gr_dy",    "DBMemo_jt_dzh",
        "DBMemo_gs_zhy", "DBEdit_bwl_ssnr", "DBMemo_khbd_nr", "DBMemo_sites_wzh"};
    for (const QString &name : spotChecks) {
        QWidget *w = m_window->findChild<QWidget *>(name);
        const Box box = layout.value(name);
        QVERIFY2(box.left || box.width, qPrintable(name));
        if (box.left)
            QCOMPARE(w->x(), *box.left);
        if (box.width)
            QCOMPARE(w->width(), std::max(0, *box.width));
        if (box.visible)
            QCOMPARE(w->isVisible(), *box.visible);
    }
    QCOMPARE(find<DBGrid>("DBGrid_txl_bg")->columnWidth(1), *layout.value("DBGrid_txl_bg/1").width);

    // The top row: nothing overlaps, the page tabs end before it, and its controls are
    // what a click there meets.
    QRect tabs = find<QTabWidget>("Page")->findChild<QTabBar *>()->geometry();
    tabs.moveTopLeft(find<QTabWidget>("Page")->mapTo(m_window.get(), tabs.topLeft()));
    QList<QWidget *> shown;
    for (const QString &name : kTopRow) {
        QWidget *w = m_window->findChild<QWidget *>(name);
        if (w->isVisible())
            shown << w;
    }
    QVERIFY(shown.size() >= 8);
    for (QWidget *w : shown) {
        QVERIFY2(tabs.right() < w->x(), qPrintable(w->objectName()));
        QCOMPARE(m_window->childAt(w->geometry().center()), w);
        for (QWidget *other : shown)
            QVERIFY(other == w || !other->geometry().intersects(w->geometry()));
    }

    // On every page the stretched controls end inside the page, at the computed height
    // where it fits.
    for (int page = 0; page < 4; ++page) {
        for (int contactsPage = 0; contactsPage < (page == 1 ? 3 : 1); ++contactsPage) {
            selectPage(page, page == 1 ? contactsPage : -1);
            QWidget *sheet = page == 1 ? find<QTabWidget>("PageControl_txl")->currentWidget()
                                       : find<QTabWidget>("Page")->currentWidget();
            for (QWidget *w : sheet->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                const Box box = layout.value(w->objectName());
                if (!box.height || w->isHidden())
                    continue;
                QVERIFY2(w->geometry().bottom() < sheet->height(), qPrintable(w->objectName()));
                QCOMPARE(w->height(), std::min(*box.height, sheet->height() - w->y()));
                // Only the 个人 page's areas, which the layout makes taller than their page,
                // lose more than a few pixels.
                if (!w->objectName().startsWith("DBMemo_gr_") && !w->objectName().startsWith("Memo_gr_"))
                    QVERIFY2(*box.height - w->height() <= 3, qPrintable(w->objectName()));
            }
        }
    }
}

void TestMainWindow::minimumSize()
{
    m_window->resize(100, 100);
    QTRY_COMPARE(m_window->frameGeometry().size(), QSize(498, 309));
    // The top row at the smallest window: buttons 33 wide for the client width 490 that a
    // 4-pixel frame leaves, or their computed width for this platform's frame.
    QCOMPARE(find<QPushButton>("Button_tch")->width(),
             *computeLayout(m_window->width(), m_window->height()).value("Button_tch").width);
    QCOMPARE(find<QPushButton>("Button_tch")->geometry().right(), m_window->width() - 4);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
