/*
 * Checks that hovering over a cut text brings up the whole of it, and that a text which fits gives
 * no tip. Before each test, a long and a short name and a long group are written to a fresh data
 * file, and a main window is opened on it. The two tests are data driven: one looks at a cell of
 * the contacts grid, the other at the group box of the memos, with an empty tip standing for none
 * expected.
 */
#include "bound/db_grid.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "support/window_test_support.h"
#include "ui/combo_text_tips.h"

#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

// The designed widths cut long texts ("欧阳娜娜" in a 49-pixel 姓名 column shows as
// "欧阳…"): hovering over a cut grid cell or combo box shows the whole text.

using namespace fixture;

namespace {

// Asks the widget for its tooltip at pos as the pointer resting there does; the tooltip's
// text, or nothing when none shows.
QString tooltipAt(QWidget *widget, const QPoint &pos)
{
    QToolTip::hideText();
    // The event carries the position both in the widget's own coordinates and on the screen. It is
    // delivered before sendEvent returns, so the tip can be read straight after.
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

const QString kLongName = QStringLiteral("欧阳娜娜娜娜");
const QString kLongGroup = QStringLiteral("二零二四年的读书笔记和摘抄");

} // namespace

class TestCutTextTips : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gridCell_data();
    void gridCell();
    void comboBox_data();
    void comboBox();

private:
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<MessageBoxes> m_boxes;
    std::unique_ptr<TForm_qvr> m_window;
};

void TestCutTextTips::init()
{
    m_dir = std::make_unique<TestDir>();
    {
        auto db = openDataFile(m_dir->dataFile());
        // Only the name is bound; both contacts go into group 1 with the mark 0. The rows must be
        // in the file before the window below opens it.
        for (const QString &name : {QStringLiteral("张三"), kLongName})
            db->exec("INSERT INTO 通讯录 (姓名, 手机, 分组, 筛选) VALUES (?, '13800000000', 1, 0)", {name});
        db->exec("INSERT INTO 备忘录分组 (fz, 分组) VALUES (2, ?)", {kLongGroup});
    }
    m_boxes = std::make_unique<MessageBoxes>();
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
}

void TestCutTextTips::cleanup()
{
    QToolTip::hideText();
    // The window goes before the message boxes are checked, so a box raised while it closes counts
    // as well.
    m_window.reset();
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    m_boxes.reset();
    m_dir.reset();
}

void TestCutTextTips::gridCell_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");
    QTest::newRow("cut") << kLongName << kLongName;
    QTest::newRow("whole") << QStringLiteral("张三") << QString();
}

void TestCutTextTips::gridCell()
{
    QFETCH(QString, name);
    QFETCH(QString, tip);
    QVERIFY(showOnPage(*m_window, 1));
    auto *grid = child<DBGrid>(m_window.get(), "DBGrid_txl_bg");
    const QAbstractItemModel *model = grid->model();
    // Stays -1 when no row has the name, which the check after the loop turns into a failure.
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toString() == name)
            row = r;
    }
    QVERIFY(row >= 0);
    const QRect cell = grid->visualRect(model->index(row, 0));
    QVERIFY(cell.isValid());
    // Guards the test itself: if the column were wide enough for the long name, the "cut" row
    // would prove nothing.
    QVERIFY(grid->horizontalHeader()->sectionSize(0) < grid->fontMetrics().horizontalAdvance(kLongName));
    QCOMPARE(tooltipAt(grid->viewport(), cell.center()), tip);
}

void TestCutTextTips::comboBox_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("tip");
    QTest::newRow("cut") << kLongGroup << kLongGroup;
    QTest::newRow("whole") << QStringLiteral("全部") << QString();
}

void TestCutTextTips::comboBox()
{
    QFETCH(QString, group);
    QFETCH(QString, tip);
    QVERIFY(showOnPage(*m_window, 0));
    QVERIFY(fixture::chooseGroup(*m_window, "DBLookupComboBox_bwlfz", group));
    auto *box = child<QComboBox>(m_window.get(), "DBLookupComboBox_bwlfz");
    QCOMPARE(box->currentText(), group);
    // The helper and the tip must agree: an empty expected tip means the text must not count as
    // cut.
    QCOMPARE(isComboTextCut(box), !tip.isEmpty());
    QCOMPARE(tooltipAt(box, box->rect().center()), tip);
}

QTEST_MAIN(TestCutTextTips)
#include "tst_cut_text_tips.moc"
