/*
 * Checks the window layout in two stages: first the numbers computeLayout gives for a window size,
 * then what applyLayout does to real widgets with them. The layout is a hash from control name to
 * Box, whose left, width, height and visible are each optional; an empty one means that the
 * control keeps what it has. Most tests come in pairs, where the function ending in _data fills a
 * table and its partner fetches one row by column name. The window sizes lie on both sides of the
 * widths where the layout changes, 602 to 603 and 739 to 740, so a shifted limit shows up as a
 * failed row.
 */
#include "ui/controls.h"
#include "ui/resize_layout.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace {

// A name that the layout lacks yields a Box with no values set, so a missing control and a control
// with an unset value look alike to the callers.
Box boxOf(const QHash<QString, Box> &layout, const QString &name)
{
    return layout.value(name);
}

// Stops the whole test program when the layout states no left. QVERIFY cannot be used here,
// because it leaves the function with a plain return and this one must return an int.
int leftOf(const QHash<QString, Box> &layout, const QString &name)
{
    const Box b = boxOf(layout, name);
    if (!b.left)
        qFatal("no left for %s", qPrintable(name));
    return *b.left;
}

// Ask only for controls whose width the layout states. One that keeps its designed width, such as
// CheckBox_qm, has an empty width and would end the run here.
int widthOf(const QHash<QString, Box> &layout, const QString &name)
{
    const Box b = boxOf(layout, name);
    if (!b.width)
        qFatal("no width for %s", qPrintable(name));
    return *b.width;
}

int heightOf(const QHash<QString, Box> &layout, const QString &name)
{
    const Box b = boxOf(layout, name);
    if (!b.height)
        qFatal("no height for %s", qPrintable(name));
    return *b.height;
}

// The first pixel after the control, left + width, and so one more than QRect::right() would give.
// Two controls touch when the right of one equals the left of the next. Both values must be set in
// the layout.
int rightOf(const QHash<QString, Box> &layout, const QString &name)
{
    return leftOf(layout, name) + widthOf(layout, name);
}

// The order matters: topRow expects each button to start exactly where the one before it in this
// list ends.
const QStringList kTopButtonsLeftToRight{"Button_fz", "Button_zt", "Button_ys", "Button_yh",
                                         "Button_mm", "Button_lk", "Button_gy", "Button_tch"};

} // namespace

// QTest runs the private slots as tests and pairs a slot with its table by the _data suffix, so
// renaming one of a pair means renaming the other.
class TestResizeLayout : public QObject {
    Q_OBJECT

private slots:
    void captionWidths_data();
    void captionWidths();
    void designedWidths_data();
    void designedWidths();
    void topRow_data();
    void topRow();
    void rightAndBottomEdges_data();
    void rightAndBottomEdges();
    void toolRowChain_data();
    void toolRowChain();
    void gridColumns_data();
    void gridColumns();
    void contactsPages_data();
    void contactsPages();
    void unmovedControlsAreLeftOut();
    void aRowIsPlacedByWhatItStates();
    void applyLayoutSetsGeometryAndKeepsTop();
    void applyLayoutHidesAndShowsCheckBoxes();
};

// The expected widths follow from 6 pixels for an ASCII character, space and point included, and
// 12 for a Chinese or full-width one. The ASCII caption has 15 characters, 15 × 6 = 90; the mixed
// one has three wide and three narrow, 36 + 18 = 54.
void TestResizeLayout::captionWidths_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("Chinese") << "分组" << 24;
    QTest::newRow("ASCII") << "DunmoQelvar 2.0" << 90;
    QTest::newRow("mixed, full-width colon") << "主页：www" << 54;
}

void TestResizeLayout::captionWidths()
{
    QFETCH(QString, caption);
    QFETCH(int, width);
    QCOMPARE(captionWidth(caption), width);
}

void TestResizeLayout::designedWidths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::newRow("自动换行") << "CheckBox_zdhh" << 69;
    QTest::newRow("最前面") << "CheckBox_qm" << 58;
    QTest::newRow("two-character label") << "Label_bwl_tsh" << 24;
    QTest::newRow("address label") << "Label_sites_wzh" << 24;
    QTest::newRow("Memos search-field list") << "DBComboBox_bwlsszd" << 60;
    QTest::newRow("Contacts search-field list") << "DBComboBox_txlsszd" << 72;
    QTest::newRow("邮编 box") << "DBMemo_jt_yb" << 50;
    QTest::newRow("company telephone box") << "DBMemo_gs_dh" << 123;
}

void TestResizeLayout::designedWidths()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    // The expected value is wrapped because QCOMPARE wants the same type on both sides.
    QCOMPARE(designedWidth(name), std::optional<int>(width));
    // One letter more makes the name unknown, which must give no width at all; a lookup that
    // matched only the start of a name would fail here.
    QCOMPARE(designedWidth(name + "x"), std::nullopt);
}

void TestResizeLayout::topRow_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<bool>("checkBoxesShown");
    QTest::addColumn<int>("b");
    // 69 + 58 + 250 < W − 225 holds from W = 603. Shown: b = div(W − 362, 8); hidden:
    // b = div(W − 225, 8); never above 46. 分组 then starts at W − 3 − 8b.
    QTest::newRow("739") << 739 << true << 46;   // div(377, 8) = 47, capped
    QTest::newRow("740") << 740 << true << 46;   // div(378, 8) = 47, capped
    // The last width with hidden boxes: 69 + 58 + 250 = 377 is not less than 602 − 225 = 377.
    QTest::newRow("602") << 602 << false << 46;  // div(377, 8) = 47, capped
    // One pixel wider and 377 < 378 holds, so the boxes appear. They take their room from the
    // buttons, which shrink from 46 to 30 although the window grew.
    QTest::newRow("603") << 603 << true << 30;   // div(241, 8)
    QTest::newRow("490") << 490 << false << 33;  // div(265, 8)
    QTest::newRow("1600") << 1600 << true << 46; // div(1238, 8) = 154, capped
}

void TestResizeLayout::topRow()
{
    QFETCH(int, W);
    QFETCH(bool, checkBoxesShown);
    QFETCH(int, b);
    const auto layout = computeLayout(W, 600);

    // The layout must state visibility in both cases, true as well as false. If it were left empty
    // when the boxes fit, boxes hidden earlier would never come back.
    QCOMPARE(boxOf(layout, "CheckBox_zdhh").visible, std::optional<bool>(checkBoxesShown));
    QCOMPARE(boxOf(layout, "CheckBox_qm").visible, std::optional<bool>(checkBoxesShown));

    for (const QString &button : kTopButtonsLeftToRight)
        QCOMPARE(widthOf(layout, button), b);
    // The row is anchored at the right, so whatever the division by 8 leaves over stays at its
    // left end. At 603, 241 = 8 × 30 + 1, and the row runs from 360 to 600.
    QCOMPARE(rightOf(layout, "Button_tch"), W - 3);
    for (int i = 1; i < kTopButtonsLeftToRight.size(); ++i)
        QCOMPARE(leftOf(layout, kTopButtonsLeftToRight[i]), rightOf(layout, kTopButtonsLeftToRight[i - 1]));

    // The boxes sit left of 分组 with their own widths, placed even while hidden.
    const int fz = leftOf(layout, "Button_fz");
    QCOMPARE(fz, W - 3 - 8 * b);
    QCOMPARE(leftOf(layout, "CheckBox_qm"), fz - 58 - 2);
    // The 60 is the other box with its gap, 58 + 2; then come this box's own 69 and a gap of 3. At
    // 603 this gives 360 − 60 − 69 − 3 = 228.
    QCOMPARE(leftOf(layout, "CheckBox_zdhh"), fz - 60 - 69 - 3);
    // The width stays unset because the box keeps its designed one; the layout only moves it.
    QVERIFY(!boxOf(layout, "CheckBox_qm").width);
}

void TestResizeLayout::rightAndBottomEdges_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::newRow("739 × 600") << 739 << 600;
    QTest::newRow("740 × 600") << 740 << 600;
    QTest::newRow("602 × 400") << 602 << 400;
    QTest::newRow("603 × 400") << 603 << 400;
    QTest::newRow("490 × 309") << 490 << 309;
    QTest::newRow("1600 × 1000") << 1600 << 1000;
}

// Checks distances from the window's edges, which must hold at every size in the table, whichever
// side of a limit it falls on. The lefts themselves are the business of toolRowChain.
void TestResizeLayout::rightAndBottomEdges()
{
    QFETCH(int, W);
    QFETCH(int, H);
    const auto layout = computeLayout(W, H);

    QCOMPARE(widthOf(layout, "Page"), W - 2);
    QCOMPARE(heightOf(layout, "Page"), H - 5);
    for (const char *line : {"DBEdit_bwl_ssnr", "DBEdit_txl_ssnr", "DBEdit_khbd_ssnr", "DBEdit_sites_ssnr"})
        QCOMPARE(rightOf(layout, line), W - 13);
    QCOMPARE(rightOf(layout, "DBMemo_sites_wzh"), W - 13);
    for (const char *area : {"DBMemo_bwl_nr", "DBMemo_khbd_nr", "DBMemo_sites_nr"})
        QCOMPARE(rightOf(layout, area), W - 10);
    QCOMPARE(rightOf(layout, "PageControl_txl"), W - 8);

    for (const char *grid : {"DBGrid_bwl_bg", "DBGrid_txl_bg", "DBGrid_khbd_bg", "DBGrid_sites_bg"}) {
        QCOMPARE(heightOf(layout, grid), H - 55);
        QVERIFY(!boxOf(layout, grid).left); // grids keep their left of −1
    }
    QCOMPARE(heightOf(layout, "DBMemo_bwl_nr"), H - 58);
    QCOMPARE(heightOf(layout, "DBMemo_khbd_nr"), H - 58);
    // This area is 25 pixels shorter than the other two text areas, so it has its own number and
    // cannot join them.
    QCOMPARE(heightOf(layout, "DBMemo_sites_nr"), H - 83);
    QCOMPARE(heightOf(layout, "PageControl_txl"), H - 56);
}

// The three lists run in parallel: entry i of lefts and of widths belongs to name i. A control
// added to one list needs an entry in the other two, in both the narrow and the wide row.
void TestResizeLayout::toolRowChain_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("lefts");
    // −1: the control keeps its designed width and the layout sets none.
    QTest::addColumn<QList<int>>("widths");

    // The lefts form a chain: 2 pixels from a label to its field, 2 from the selector to the first
    // button, none between buttons, 5 before the next label. Narrow: 2 + 24 + 2 = 28, 28 + 47 + 2
    // = 77, then 107 and 137, and 137 + 30 + 5 = 172. A change to one width therefore moves all
    // that follows it.
    const QStringList memos{"Label_bwl_fz",    "DBLookupComboBox_bwlfz", "Button_bwlzj",
                            "Button_bwlshch",  "Button_bwlbc",           "Label_bwl_tsh",
                            "SpinEdit_bwltsh", "Label_bwlzhd",           "DBLookupComboBox_bwlzhdfz",
                            "Label_bwlss",     "DBComboBox_bwlsszd",     "Label_bwlbh",
                            "DBEdit_bwl_ssnr", "DBGrid_bwl_bg",          "DBMemo_bwl_nr"};
    // Narrow: labels 24, selectors 47, buttons 30, days box 40, field list 60. The grid runs
    // from −1 to the days box's right edge 238; the text area starts 2 after it.
    QTest::newRow("Memos narrow")
        << 739 << memos << QList<int>{2, 28, 77, 107, 137, 172, 198, 243, 269, 321, 347, 412, 438, -2, 240}
        << QList<int>{-1, 47, 30, 30, 30, -1, 40, -1, 47, -1, -1, -1, 739 - 438 - 13, 239, 739 - 240 - 10};
    // Wide: selectors 64, buttons 46, days box 49; days box ends at 312.
    QTest::newRow("Memos wide")
        << 740 << memos << QList<int>{2, 28, 94, 140, 186, 237, 263, 317, 343, 412, 438, 503, 529, -2, 314}
        << QList<int>{-1, 64, 46, 46, 46, -1, 49, -1, 64, -1, -1, -1, 740 - 529 - 13, 313, 740 - 314 - 10};

    // This row has no days box, so the grid ends at the right edge of the third button: narrow 157
    // + 40 = 197, which from −1 makes a width of 198. The pages start 2 after that, at 199, and
    // stop 8 before the window's width, not 10 as the text areas do.
    const QStringList contacts{"Label_txl_fz",
                               "DBLookupComboBox_txlfz",
                               "Button_txlzj",
                               "Button_txlshch",
                               "Button_txlbc",
                               "Label_txlzhd",
                               "DBLookupComboBox_txlzhdfz",
                               "Label_txl_ss",
                               "DBComboBox_txlsszd",
                               "Label_txlbh",
                               "DBEdit_txl_ssnr",
                               "DBGrid_txl_bg",
                               "PageControl_txl"};
    // Narrow: selectors 47, buttons 40, field list 72; 保存 ends at 197.
    QTest::newRow("Contacts narrow")
        << 739 << contacts << QList<int>{2, 28, 77, 117, 157, 202, 228, 280, 306, 383, 409, -2, 199}
        << QList<int>{-1, 47, 40, 40, 40, -1, 47, -1, -1, -1, 739 - 409 - 13, 198, 739 - 199 - 8};
    // Wide: selectors 92, buttons 46; 保存 ends at 260.
    QTest::newRow("Contacts wide")
        << 740 << contacts << QList<int>{2, 28, 122, 168, 214, 265, 291, 388, 414, 491, 517, -2, 262}
        << QList<int>{-1, 92, 46, 46, 46, -1, 92, -1, -1, -1, 740 - 517 - 13, 261, 740 - 262 - 8};

    // The chain differs from Contacts by the narrow selectors, 72 for 47, and by the field list,
    // 48 for 72. In the wide row the first nine lefts are therefore the same, and the search line
    // starts 24 further left, at 493 for 517.
    const QStringList tips{"Label_khbd_fz",
                           "DBLookupComboBox_khbdfz",
                           "Button_khbdzj",
                           "Button_khbdshch",
                           "Button_khbdbc",
                           "Label_khbdzhd",
                           "DBLookupComboBox_khbdzhdfz",
                           "Label_khbd_ss",
                           "DBComboBox_khbdsszd",
                           "Label_khbdbh",
                           "DBEdit_khbd_ssnr",
                           "DBGrid_khbd_bg",
                           "DBMemo_khbd_nr"};
    // Narrow: selectors 72, buttons 40, field list 48; 保存 ends at 222.
    QTest::newRow("Tips narrow")
        << 739 << tips << QList<int>{2, 28, 102, 142, 182, 227, 253, 330, 356, 409, 435, -2, 224}
        << QList<int>{-1, 72, 40, 40, 40, -1, 72, -1, -1, -1, 739 - 435 - 13, 223, 739 - 224 - 10};
    // Wide: selectors 92, buttons 46; 保存 ends at 260.
    QTest::newRow("Tips wide")
        << 740 << tips << QList<int>{2, 28, 122, 168, 214, 265, 291, 388, 414, 467, 493, -2, 262}
        << QList<int>{-1, 92, 46, 46, 46, -1, 92, -1, -1, -1, 740 - 493 - 13, 261, 740 - 262 - 10};

    // Sites as Tips, plus the address label under 分组 and its box 2 after it.
    const QStringList sites{"Label_sites_fz",
                            "DBLookupComboBox_sitesfz",
                            "Button_siteszj",
                            "Button_sitesshch",
                            "Button_sitesbc",
                            "Label_siteszhd",
                            "DBLookupComboBox_siteszhdfz",
                            "Label_sites_ss",
                            "DBComboBox_sitessszd",
                            "Label_sitesbh",
                            "DBEdit_sites_ssnr",
                            "DBGrid_sites_bg",
                            "DBMemo_sites_nr",
                            "Label_sites_wzh",
                            "DBMemo_sites_wzh"};
    // The last two entries are the address label and box. They share their lefts with the second
    // label and selector of the row, 227 and 253, and the box runs on to 13 before the window's
    // width: 739 − 253 − 13 = 473.
    QTest::newRow("Sites narrow") << 739 << sites << QList<int>{2,   28,  102, 142, 182, 227, 253, 330,
                                                                356, 409, 435, -2,  224, 227, 253}
                                  << QList<int>{-1,
                                                72,
                                                40,
                                                40,
                                                40,
                                                -1,
                                                72,
                                                -1,
                                                -1,
                                                -1,
                                                739 - 435 - 13,
                                                223,
                                                739 - 224 - 10,
                                                -1,
                                                739 - 253 - 13};
    // The address pair moves along with the second label and selector, now 265 and 291, which
    // leaves the box 740 − 291 − 13 = 436, less than in the narrower window.
    QTest::newRow("Sites wide") << 740 << sites << QList<int>{2,   28,  122, 168, 214, 265, 291, 388,
                                                              414, 467, 493, -2,  262, 265, 291}
                                << QList<int>{-1,
                                              92,
                                              46,
                                              46,
                                              46,
                                              -1,
                                              92,
                                              -1,
                                              -1,
                                              -1,
                                              740 - 493 - 13,
                                              261,
                                              740 - 262 - 10,
                                              -1,
                                              740 - 291 - 13};
}

void TestResizeLayout::toolRowChain()
{
    QFETCH(int, W);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, lefts);
    QFETCH(QList<int>, widths);
    // The loop below indexes all three lists by the names' count, so lists of unequal length must
    // end the test before it starts.
    QCOMPARE(lefts.size(), names.size());
    QCOMPARE(widths.size(), names.size());

    const auto layout = computeLayout(W, 600);
    for (int i = 0; i < names.size(); ++i) {
        const Box box = boxOf(layout, names[i]);
        // −2 marks a control whose left is kept (the grids at −1), −1 one whose width is kept.
        // Compared by hand: GCC 12 at -O2 warns falsely on optional == optional here.
        if (lefts[i] == -2)
            QVERIFY2(!box.left.has_value(), qPrintable(names[i] + " left"));
        else
            QVERIFY2(box.left.has_value() && *box.left == lefts[i], qPrintable(names[i] + " left"));
        // Left and width use different marks: −1 is free to mean "not set" for a width, but as a
        // left it is a real position, the one the grids have.
        if (widths[i] == -1)
            QVERIFY2(!box.width.has_value(), qPrintable(names[i] + " width"));
        else
            QVERIFY2(box.width.has_value() && *box.width == widths[i], qPrintable(names[i] + " width"));
    }
}

// The layout gives column widths under the grid's name, a slash and the column number, as in
// DBGrid_bwl_bg/0. The subtracted numbers hold the fixed columns plus a rest of 35: 98 = 63 + 35
// and 156 = 49 + 72 + 35. The single-column grids leave 33.
void TestResizeLayout::gridColumns_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QList<int>>("columns");
    // Memos: 63 and grid − 98; Contacts: 49, grid − 156, 72; Tips, Sites: grid − 33.
    QTest::newRow("Memos narrow") << 739 << "DBGrid_bwl_bg" << QList<int>{63, 239 - 98};
    QTest::newRow("Memos wide") << 740 << "DBGrid_bwl_bg" << QList<int>{63, 313 - 98};
    QTest::newRow("Contacts narrow") << 739 << "DBGrid_txl_bg" << QList<int>{49, 198 - 156, 72};
    QTest::newRow("Contacts wide") << 740 << "DBGrid_txl_bg" << QList<int>{49, 261 - 156, 72};
    QTest::newRow("Tips narrow") << 739 << "DBGrid_khbd_bg" << QList<int>{223 - 33};
    QTest::newRow("Sites wide") << 740 << "DBGrid_sites_bg" << QList<int>{261 - 33};
}

void TestResizeLayout::gridColumns()
{
    QFETCH(int, W);
    QFETCH(QString, grid);
    QFETCH(QList<int>, columns);
    const auto layout = computeLayout(W, 600);
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(widthOf(layout, grid + "/" + QString::number(i)), columns[i]);
    // The next column number must be absent, so an extra column in the layout fails too, and not
    // just a wrong width.
    QVERIFY(!layout.contains(grid + "/" + QString::number(columns.size())));
}

void TestResizeLayout::contactsPages_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::addColumn<int>("PW");
    QTest::addColumn<int>("PH");
    QTest::addColumn<int>("q1");
    QTest::addColumn<int>("q2");
    QTest::addColumn<int>("q3");
    QTest::addColumn<int>("q4");
    // PW = W − 199 − 8 narrow, W − 262 − 8 wide; PH = H − 56.
    // q1 = div(PW − 111 − 8, 3) − 32   (姓名 box ends at 33 + 78 = 111)
    // q2 = div(PW − 111 − 8, 2) − 32   (生日 box ends at 111 too)
    // q3 = div(PW − 8, 3) − 32
    // q4 = trunc((PW − 158 − 5) / 2 − 32)   (公司 电话 label at PW − 123 − 8 − 24 − 3)
    QTest::newRow("739 × 600") << 739 << 600 << 532 << 544 << 105 << 174 << 142
                               << 152; // 413/3, 413/2, 524/3, 152.5
    // PW falls from 532 to 470 while the window grows by one pixel, because at 740 the wide tool
    // row moves the left of the pages from 199 to 262.
    QTest::newRow("740 × 600") << 740 << 600 << 470 << 544 << 85 << 143 << 122
                               << 121; // 351/3, 351/2, 462/3, 121.5
    QTest::newRow("602 × 400") << 602 << 400 << 395 << 344 << 60 << 106 << 97
                               << 84; // 276/3, 276/2, 387/3, 84
    // The limit at 603 concerns only the top row. Here PW just grows by one, and the extra pixel
    // is lost in each rounding: 277 / 3 is 92 as 276 / 3 was.
    QTest::newRow("603 × 400") << 603 << 400 << 396 << 344 << 60 << 106 << 97
                               << 84; // 277/3, 277/2, 388/3, 84.5
    QTest::newRow("490 × 309") << 490 << 309 << 283 << 253 << 22 << 50 << 59 << 28; // 164/3, 164/2, 275/3, 28
    QTest::newRow("1600 × 1000") << 1600 << 1000 << 1330 << 944 << 371 << 573 << 408
                                 << 551; // 1211, 1322, 551.5
    // Below the smallest window: q4 = trunc(−6.5) = −6, not −7.
    QTest::newRow("421 × 309") << 421 << 309 << 214 << 253 << -1 << 15 << 36 << -6; // 95/3, 95/2, 206/3
}

// The 32 that returns in these sums is the space between two fields of a row, 5 + 24 + 3: a gap, a
// two-character label and the gap after it. The 27 is the label with its own gap, 24 + 3.
void TestResizeLayout::contactsPages()
{
    QFETCH(int, W);
    QFETCH(int, H);
    QFETCH(int, PW);
    QFETCH(int, PH);
    QFETCH(int, q1);
    QFETCH(int, q2);
    QFETCH(int, q3);
    QFETCH(int, q4);
    const auto L = computeLayout(W, H);
    QCOMPARE(widthOf(L, "PageControl_txl"), PW);
    QCOMPARE(heightOf(L, "PageControl_txl"), PH);

    // First row: 性别 label 5 after the 姓名 box (111), each list 3 after its label.
    QCOMPARE(leftOf(L, "Label_gr_xb"), 116);
    QCOMPARE(leftOf(L, "DBComboBox_gr_xb"), 143);
    QCOMPARE(leftOf(L, "Label_gr_xx"), 143 + q1 + 5);
    QCOMPARE(leftOf(L, "DBComboBox_gr_xx"), 143 + q1 + 32);
    // The last list is placed from the right edge, so the rest of the division widens the gap
    // before its label. At 739 the middle list ends at 385 and the label starts at 392, 7 pixels
    // on: the usual 5 plus the 2 left over from 413 / 3.
    QCOMPARE(leftOf(L, "DBComboBox_gr_hf"), PW - q1 - 8);
    QCOMPARE(leftOf(L, "Label_gr_hf"), PW - q1 - 8 - 27);
    for (const char *list : {"DBComboBox_gr_xb", "DBComboBox_gr_xx", "DBComboBox_gr_hf"})
        QCOMPARE(widthOf(L, list), q1);

    // Second and third rows share two columns.
    for (const char *label : {"Label_gr_shj", "Label_gr_zhy"})
        QCOMPARE(leftOf(L, label), 116);
    for (const char *box : {"DBMemo_gr_shj", "DBMemo_gr_zhy"}) {
        QCOMPARE(leftOf(L, box), 143);
        QCOMPARE(widthOf(L, box), q2);
    }
    for (const char *box : {"DBMemo_gr_tx", "DBMemo_gr_yx"}) {
        // Also placed from the right edge. At 739 the left box ends at 317 and the label of the
        // right one starts at 323, the odd pixel of 413 / 2 having gone into the gap.
        QCOMPARE(leftOf(L, box), PW - q2 - 8);
        QCOMPARE(widthOf(L, box), q2);
    }
    for (const char *label : {"Label_gr_tx", "Label_gr_yx"})
        QCOMPARE(leftOf(L, label), PW - q2 - 8 - 27);

    // Fourth row: 主页 box 3 after its label (5 + 24), 空间 box fills up to 电邮's label − 5.
    QCOMPARE(leftOf(L, "DBMemo_gr_site"), 32);
    QCOMPARE(widthOf(L, "DBMemo_gr_site"), q3);
    QCOMPARE(leftOf(L, "Label_gr_kj"), 32 + q3 + 5);
    QCOMPARE(leftOf(L, "DBMemo_gr_kj"), 32 + q3 + 32);
    QCOMPARE(leftOf(L, "DBMemo_gr_dy"), PW - q3 - 8);
    QCOMPARE(widthOf(L, "DBMemo_gr_dy"), q3);
    QCOMPARE(leftOf(L, "Label_gr_dy"), PW - q3 - 35);
    // Here the middle box takes up the rest, and the gaps stay exact. At 739 it is 355 − 5 − 206 =
    // 144 wide, 2 more than q3 = 142.
    QCOMPARE(widthOf(L, "DBMemo_gr_kj"), (PW - q3 - 35) - 5 - (q3 + 64));

    // Lower parts.
    for (const char *area : {"Memo_gr_shr", "DBMemo_gr_qt", "DBMemo_gs_qt"}) {
        QCOMPARE(widthOf(L, area), PW - 7);
        QCOMPARE(heightOf(L, area), PH - 106);
    }
    QCOMPARE(widthOf(L, "DBMemo_jt_qt"), PW - 7);
    QCOMPARE(heightOf(L, "DBMemo_jt_qt"), PH - 54);

    // 家庭: 地址 label 5 after the 电话 box (35 + 92), 邮编 box keeps 50 at the right.
    QCOMPARE(leftOf(L, "Label_jt_dzh"), 132);
    QCOMPARE(leftOf(L, "DBMemo_jt_dzh"), 159);
    QCOMPARE(leftOf(L, "DBMemo_jt_yb"), PW - 58);
    QCOMPARE(leftOf(L, "Label_jt_yb"), PW - 85);
    // The address box fills what the fixed fields leave, ending 5 before the next label. At 739:
    // 532 − 85 − 5 − 159 = 283, so it runs from 159 to 442 and the label starts at 447.
    QCOMPARE(widthOf(L, "DBMemo_jt_dzh"), PW - 85 - 5 - 159);

    // 公司: the 电话 column keeps 123 at the right; 名称 and 地址 fill up to it.
    QCOMPARE(leftOf(L, "DBMemo_gs_dh"), PW - 131);
    for (const char *label : {"Label_gs_dh", "Label_gs_chzh", "Label_gs_yb"})
        QCOMPARE(leftOf(L, label), PW - 158);
    for (const char *box : {"DBMemo_gs_chzh", "DBMemo_gs_yb"}) {
        QCOMPARE(leftOf(L, box), PW - 131);
        QCOMPARE(widthOf(L, box), 123);
    }
    for (const char *box : {"DBMemo_gs_mch", "DBMemo_gs_dzh"}) {
        QCOMPARE(leftOf(L, box), 32);
        // The box starts at 32 and so ends at PW − 163, which is 5 before the label column at PW −
        // 158.
        QCOMPARE(widthOf(L, box), PW - 158 - 29 - 8);
    }
    QCOMPARE(leftOf(L, "DBMemo_gs_zhy"), 32);
    QCOMPARE(widthOf(L, "DBMemo_gs_zhy"), q4);
    QCOMPARE(widthOf(L, "DBMemo_gs_dy"), q4);
    // The second of the two half-width boxes is aligned by its right edge with the full-width box
    // above. The half pixel cut off each q4 then lands in the gap between them: at 739 the first
    // ends at 184 and the next label starts at 190.
    QCOMPARE(rightOf(L, "DBMemo_gs_dy"), rightOf(L, "DBMemo_gs_mch"));
    QCOMPARE(leftOf(L, "Label_gs_dy"), leftOf(L, "DBMemo_gs_dy") - 27);
}

// A row more on the 家庭 page, a label and its box at the right edge: the layout places it
// from its row alone and changes nothing else.
void TestResizeLayout::aRowIsPlacedByWhatItStates()
{
    // The rows go into a list of the test's own, to which two more are added; the call with three
    // arguments lays out that list in place of the usual one.
    QList<ControlRow> rows = mainWindowControls();
    ControlRow label;
    label.name = QStringLiteral("Label_jt_sj");
    label.parent = QStringLiteral("TabSheet_jt");
    label.caption = QStringLiteral("手机");
    // The label ends leftGap before the control named in leftRef. It states no width, so its place
    // depends on the caption's width, two wide characters or 24 pixels.
    label.place.left = Place::Left::Before;
    label.place.leftRef = QStringLiteral("DBMemo_jt_sj");
    label.place.leftGap = 3;
    ControlRow box;
    box.name = QStringLiteral("DBMemo_jt_sj");
    box.kind = ControlKind::OneLineBox;
    box.parent = QStringLiteral("TabSheet_jt");
    box.w = 90;
    box.place.left = Place::Left::RightEdge;
    // With RightEdge the gap is counted from the page's right edge to the box's right side, so the
    // left comes out as PW − 90 − 8.
    box.place.leftGap = 8;
    // The label goes in before the box it refers to, so the layout has to cope with a reference to
    // a later row.
    rows << label << box;
    for (const QSize size : {QSize(498, 309), QSize(965, 736), QSize(1600, 1000)}) {
        QHash<QString, Box> layout = computeLayout(size.width(), size.height(), rows);
        const int PW = widthOf(layout, "PageControl_txl");
        QCOMPARE(leftOf(layout, "DBMemo_jt_sj"), PW - 90 - 8);
        // At 498 × 309, PW is 291, the box starts at 193 and the label at 193 − 3 − 24 = 166.
        QCOMPARE(leftOf(layout, "Label_jt_sj"), PW - 90 - 8 - 3 - 24);
        QVERIFY(!layout.value(QStringLiteral("DBMemo_jt_sj")).width);
        layout.remove(QStringLiteral("DBMemo_jt_sj"));
        layout.remove(QStringLiteral("Label_jt_sj"));
        // With the two added names taken out, the rest must equal the usual layout entry for
        // entry, which shows that the new rows pushed nothing else aside.
        QCOMPARE(layout, computeLayout(size.width(), size.height()));
    }
}

void TestResizeLayout::unmovedControlsAreLeftOut()
{
    // Nothing outside the named controls and grid columns, and no box without a value.
    const auto layout = computeLayout(800, 600);
    // Each test asks whether a value is present and not what it is, so a Box that only says
    // visible = false counts as having one.
    for (auto it = layout.cbegin(); it != layout.cend(); ++it)
        QVERIFY2(it->left || it->width || it->height || it->visible, qPrintable(it.key()));
    QVERIFY(!layout.contains("Label_gr_xm")); // first in its row, never moved
    QVERIFY(!layout.contains("DBMemo_gr_xm"));
}

// The window's controls by objectName, at any depth, as the builder hands them over.
static QHash<QString, QWidget *> byName(const QWidget *window)
{
    QHash<QString, QWidget *> out;
    // The search is recursive by default, which brings in the controls on the pages as well. Of
    // several widgets with the same objectName, the last one found stays in the hash.
    for (QWidget *w : window->findChildren<QWidget *>())
        out.insert(w->objectName(), w);
    return out;
}

void TestResizeLayout::applyLayoutSetsGeometryAndKeepsTop()
{
    QWidget window;
    window.resize(800, 600);
    auto *page = new QWidget(&window);
    page->setObjectName("TabSheet_bwl");
    auto *quit = new QPushButton(&window);
    quit->setObjectName("Button_tch");
    // The starting place differs from the expected one in left and width, but its top and height
    // are the ones expected afterwards, since the layout is not to touch them.
    quit->setGeometry(888, 1, 43, 21);
    auto *search = new QWidget(page); // nested: found at any depth
    search->setObjectName("DBEdit_bwl_ssnr");
    search->setGeometry(603, 2, 138, 20);
    auto *grid = new QTableView(page);
    grid->setObjectName("DBGrid_bwl_bg");
    grid->setGeometry(-1, 26, 352, 643);
    // The grid needs its two columns before the layout is applied; without a model there would be
    // no columns whose width could be set.
    QStandardItemModel model(3, 2);
    grid->setModel(&model);
    // Everything else the layout names is missing here.

    const auto layout = computeLayout(800, 600);
    applyLayout(byName(&window), layout);

    // 退出: 46 wide, ending 3 before 800; top stays 1, height 21.
    QCOMPARE(quit->geometry(), QRect(800 - 3 - 46, 1, 46, 21));
    // Wide Memos row: search line at 529, to 800 − 13; top 2 and height 20 stay.
    QCOMPARE(search->geometry(), QRect(529, 2, 800 - 529 - 13, 20));
    // Grid: left −1 and top 26 kept, width to the days box (312 + 1), height 600 − 55.
    QCOMPARE(grid->geometry(), QRect(-1, 26, 313, 545));
    // The column entries of the layout have no widget of their own name; they must reach the
    // columns of the grid named before the slash.
    QCOMPARE(grid->columnWidth(0), 63);
    QCOMPARE(grid->columnWidth(1), 313 - 98);
}

void TestResizeLayout::applyLayoutHidesAndShowsCheckBoxes()
{
    QWidget window;
    auto *wrap = new QCheckBox(&window);
    wrap->setObjectName("CheckBox_zdhh");
    wrap->setGeometry(444, 6, 69, 13);

    applyLayout(byName(&window), computeLayout(602, 400));
    // The window is never shown, so isVisible() would be false in both halves of this test.
    // isHidden() tells whether the box itself was hidden.
    QVERIFY(wrap->isHidden());
    QCOMPARE(wrap->geometry(), QRect(231 - 60 - 72, 6, 69, 13)); // placed while hidden

    applyLayout(byName(&window), computeLayout(603, 400));
    QVERIFY(!wrap->isHidden());
    // The buttons now start at 603 − 3 − 8 × 30 = 360 and no longer at 231, so the box moves from
    // 99 to 228 as it comes back.
    QCOMPARE(wrap->geometry(), QRect(360 - 60 - 72, 6, 69, 13));

    // A negative size (a window below its minimum) is applied as zero.
    QHash<QString, Box> odd;
    // Only the width is given, so one negative number is tested alone, with no other value
    // applied.
    odd.insert("CheckBox_zdhh", Box{std::nullopt, -5, std::nullopt, std::nullopt});
    applyLayout(byName(&window), odd);
    QCOMPARE(wrap->width(), 0);
}

// Supplies main() with the application object that the widget tests need. The moc file is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestResizeLayout)
#include "tst_resize_layout.moc"
