#include "bound/db_memo.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controls.h"
#include "ui/font_settings.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>

using namespace fixture;

namespace {

// The order counts: tests pick values by position, such as 2 for the name, 3 for the size, 4 for
// the pitch and 5 onwards for the four styles.
const QStringList kFontColumns = {"Charset", "Color",    "Name",        "Size",       "Pitch",
                                  "fsBold",  "fsItalic", "fsUnderline", "fsStrikeout"};

// Opens the data file anew, so the values are those really stored and not what a window holds in
// memory.
QVariantList fontColumns(const QString &dataFile)
{
    auto db = openDataFile(dataFile);
    QVariantList values;
    for (const QString &c : kFontColumns)
        values << settingsRow(*db, c);
    return values;
}

// A chooser that notes the font it was started from and answers with `answer` applied
// to it, or cancels.
struct Chooser {
    QFont startedFrom;
    int calls = 0;
    // Must be set before the button is pressed, as calling an empty std::function throws. An empty
    // optional stands for Cancel.
    std::function<std::optional<QFont>(QFont)> answer;

    void install()
    {
        // The installed function keeps a pointer to this object, so the object must stay in place
        // until another chooser is installed; cleanup() does that before the test object goes.
        setFontChooser([this](const QFont &initial, QWidget *) {
            startedFrom = initial;
            ++calls;
            return answer(initial);
        });
    }
};

} // namespace

class TestFontChoice : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cancelChangesNothing();
    void standardDialogStartsFromTheCurrentFont();
    void dialogStartsFromTheFontShown_data();
    void dialogStartsFromTheFontShown();
    void stylesAreWrittenAsTheirNames_data();
    void stylesAreWrittenAsTheirNames();
    void pitchAndColourStayAsRead();
    void pixelSizedStartWritesPoints();
    void hiddenReportAreaTakesTheFont();
    void colourCodes_data();
    void colourCodes();

private:
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<MessageBoxes> m_boxes;
    Chooser m_chooser;
};

void TestFontChoice::init()
{
    m_dir = std::make_unique<TestDir>();
    auto db = openDataFile(m_dir->dataFile());
    setSettingsRow(*db, "Name", "Noto Serif CJK SC");
    setSettingsRow(*db, "Size", 13);
    setSettingsRow(*db, "fsItalic", "fsItalic");
    m_boxes = std::make_unique<MessageBoxes>();
    // Forgets the calls and the answer of the test before. Assigning keeps the object at its
    // address, which the installed function depends on.
    m_chooser = Chooser();
    m_chooser.install();
}

void TestFontChoice::cleanup()
{
    // An empty function brings the standard dialog back.
    setFontChooser({});
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join('\n')));
    m_boxes.reset();
    m_dir.reset();
}

void TestFontChoice::cancelChangesNothing()
{
    TForm_qvr w(m_dir->dataFile());
    // Read after the window is built, so that anything written at its start isn't taken for a
    // change made by the cancelled choice.
    const QVariantList before = fontColumns(m_dir->dataFile());
    const QFont shown = child<DBMemo>(&w, "DBMemo_khbd_nr")->font();
    m_chooser.answer = [](QFont) { return std::optional<QFont>(); };
    child<QPushButton>(&w, "Button_zt")->click();
    QCOMPARE(m_chooser.calls, 1);
    // The dialog starts from the current font.
    QCOMPARE(m_chooser.startedFrom.family(), QStringLiteral("Noto Serif CJK SC"));
    QCOMPARE(m_chooser.startedFrom.pointSize(), 13);
    QVERIFY(m_chooser.startedFrom.italic());
    for (const QString &name : largeTextAreas())
        QCOMPARE(child<DBMemo>(&w, name)->font(), shown);
    QCOMPARE(fontColumns(m_dir->dataFile()), before);
}

void TestFontChoice::standardDialogStartsFromTheCurrentFont()
{
    setFontChooser({});
    TForm_qvr w(m_dir->dataFile());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QFont startedFrom;
    bool seen = false;
    bool sampleShown = false;
    // Must be queued before the click, which doesn't return until the dialog is closed: the timer
    // fires inside the dialog's own event loop and answers it there. The flags are checked
    // afterwards, since a failed check inside the lambda would only leave the lambda.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        startedFrom = dialog->currentFont();
        // The sample shows Chinese, not only Qt's Latin letters.
        const auto edits = dialog->findChildren<QLineEdit *>();
        sampleShown = std::any_of(edits.cbegin(), edits.cend(),
                                  [](QLineEdit *e) { return e->text().startsWith(QStringLiteral("中文")); });
        QFont f = dialog->currentFont();
        f.setItalic(false);
        f.setStrikeOut(true);
        dialog->setCurrentFont(f);
        dialog->accept();
    });
    child<QPushButton>(&w, "Button_zt")->click();
    QVERIFY(seen);
    QVERIFY(sampleShown);
    QCOMPARE(startedFrom.family(), QStringLiteral("Noto Serif CJK SC"));
    QCOMPARE(startedFrom.pointSize(), 13);
    const QVariantList written = fontColumns(m_dir->dataFile());
    QCOMPARE(written.at(2).toString(), QStringLiteral("Noto Serif CJK SC"));
    QCOMPARE(written.at(3).toInt(), 13);
    // Position 5 onwards holds bold, italic, underline and strikeout. Italic was stored by init()
    // and has been switched off in the dialog, so its column must be emptied, not just left alone.
    QCOMPARE(written.mid(5), QVariantList({"", "", "", "fsStrikeout"}));
    QVERIFY(child<DBMemo>(&w, "DBMemo_gs_qt")->font().strikeOut());
}

void TestFontChoice::dialogStartsFromTheFontShown_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("size");
    // A fresh file's first font is Fixedsys in pixels, which no Linux system has.
    QTest::newRow("first font") << QVariant() << QVariant();
    // A name is stored here but can't be honoured, so the areas show a substitute face, and the
    // dialog has to start from that one.
    QTest::newRow("a face that is not installed") << QVariant("Fixedsys") << QVariant(14);
}

void TestFontChoice::dialogStartsFromTheFontShown()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, size);
    {
        auto db = openDataFile(m_dir->dataFile());
        setSettingsRow(*db, "Name", name);
        setSettingsRow(*db, "Size", size);
        setSettingsRow(*db, "fsItalic", "");
    }
    setFontChooser({});
    TForm_qvr w(m_dir->dataFile());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // QFontInfo tells the face and size really used on the screen, where QFont would only repeat
    // what was asked for.
    const QFontInfo shown(child<DBMemo>(&w, "DBMemo_khbd_nr")->font());
    QVERIFY(shown.pointSize() > 0);
    QFont startedFrom;
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        startedFrom = dialog->currentFont();
        // Cancelled, since only the starting font matters here.
        dialog->reject();
    });
    child<QPushButton>(&w, "Button_zt")->click();
    QVERIFY(seen);
    QCOMPARE(startedFrom.family(), shown.family());
    QCOMPARE(startedFrom.pointSize(), shown.pointSize());
}

// Covers each style switched on and off at least once. As init() stores italic, the rows without
// it also prove that an old style is removed.
void TestFontChoice::stylesAreWrittenAsTheirNames_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeOut");
    QTest::newRow("bold only") << true << false << false << false;
    QTest::newRow("italic and struck out") << false << true << false << true;
    QTest::newRow("underline only") << false << false << true << false;
    QTest::newRow("none") << false << false << false << false;
    QTest::newRow("all four") << true << true << true << true;
}

void TestFontChoice::stylesAreWrittenAsTheirNames()
{
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strikeOut);

    TForm_qvr w(m_dir->dataFile());
    m_chooser.answer = [&](QFont f) {
        f.setFamily(QStringLiteral("Noto Sans CJK SC"));
        f.setPointSize(15);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        f.setStrikeOut(strikeOut);
        return std::optional<QFont>(f);
    };
    child<QPushButton>(&w, "Button_zt")->click();

    const QVariantList written = fontColumns(m_dir->dataFile());
    // A style is stored as the name of its own column when on and as an empty text when off.
    const auto word = [](bool on, const char *name) { return on ? QString::fromLatin1(name) : QString(); };
    // The answer sets the family, the size and the styles only; the character set, colour and
    // pitch are compared as well, so a choice can't alter them unnoticed.
    QCOMPARE(written, QVariantList({134, -2147483640, "Noto Sans CJK SC", 15, "fpDefault",
                                    word(bold, "fsBold"), word(italic, "fsItalic"),
                                    word(underline, "fsUnderline"), word(strikeOut, "fsStrikeout")}));
    for (const QString &name : largeTextAreas()) {
        const QFont f = child<DBMemo>(&w, name)->font();
        QCOMPARE(f.family(), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(f.pointSize(), 15);
        QCOMPARE(f.bold(), bold);
        QCOMPARE(f.italic(), italic);
        QCOMPARE(f.underline(), underline);
        QCOMPARE(f.strikeOut(), strikeOut);
    }
    // Other controls keep their own fonts.
    QVERIFY(child<QPushButton>(&w, "Button_zt")->font().family() != QStringLiteral("Noto Sans CJK SC"));

    // The next start shows the same font, styles exactly as chosen.
    QVERIFY(w.close());
    // A second window on the same file has nothing but the stored columns to go by, so this checks
    // the reading as well as the writing.
    TForm_qvr again(m_dir->dataFile());
    const QFont f = child<DBMemo>(&again, "DBMemo_sites_nr")->font();
    QCOMPARE(f.family(), QStringLiteral("Noto Sans CJK SC"));
    QCOMPARE(f.pointSize(), 15);
    QCOMPARE(f.bold(), bold);
    QCOMPARE(f.italic(), italic);
    QCOMPARE(f.underline(), underline);
    QCOMPARE(f.strikeOut(), strikeOut);
}

void TestFontChoice::pitchAndColourStayAsRead()
{
    {
        auto db = openDataFile(m_dir->dataFile());
        setSettingsRow(*db, "Pitch", "fpFixed");
        // The lowest byte is red: 0x00336699 has red 0x99, green 0x66 and blue 0x33, which is the
        // colour expected of the area below.
        setSettingsRow(*db, "Color", 0x00336699);
        setSettingsRow(*db, "Charset", 1);
    }
    TForm_qvr w(m_dir->dataFile());
    QVERIFY(w.areaFont().fixedPitch());
    auto *area = child<DBMemo>(&w, "DBMemo_bwl_nr");
    QCOMPARE(area->palette().color(QPalette::Text), QColor(0x99, 0x66, 0x33));
    m_chooser.answer = [](QFont f) {
        // The standard dialog hands back fonts without the pitch flag.
        f.setFixedPitch(false);
        f.setFamily(QStringLiteral("Noto Sans CJK SC"));
        f.setBold(true);
        return std::optional<QFont>(f);
    };
    child<QPushButton>(&w, "Button_zt")->click();
    const QVariantList written = fontColumns(m_dir->dataFile());
    QCOMPARE(written.at(0).toInt(), 1);
    QCOMPARE(written.at(1).toInt(), 0x00336699);
    QCOMPARE(written.at(4).toString(), QStringLiteral("fpFixed"));
    // The font handed back had no pitch flag, so the flag must have come from the stored column
    // again.
    QVERIFY(area->font().fixedPitch());
    QCOMPARE(area->palette().color(QPalette::Text), QColor(0x99, 0x66, 0x33));
}

void TestFontChoice::pixelSizedStartWritesPoints()
{
    // No stored size: the areas keep their first font, given in pixels.
    setSettingsRow(*openDataFile(m_dir->dataFile()), "Size", QVariant());
    TForm_qvr w(m_dir->dataFile());
    // With no size in points to go by, the font is given as 16 pixels; QFont::pointSize() is -1
    // for such a font.
    QCOMPARE(w.areaFont().pixelSize(), 16);
    m_chooser.answer = [](QFont f) {
        f.setBold(true);
        return std::optional<QFont>(f);
    };
    child<QPushButton>(&w, "Button_zt")->click();
    const int size = settingsRow(m_dir->dataFile(), "Size").toInt();
    // The column holds points, so the size must be the one QFontInfo works out for the screen, not
    // the 16 pixels and not -1.
    QCOMPARE(size, QFontInfo(w.areaFont()).pointSize());
    QVERIFY(size > 0);
}

void TestFontChoice::hiddenReportAreaTakesTheFont()
{
    TForm_qvr w(m_dir->dataFile());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *report = child<DBMemo>(&w, "Memo_gr_shr");
    // Makes sure the area is hidden when the font is chosen; otherwise the test would show no more
    // than the others do.
    QVERIFY(report->isHidden());
    m_chooser.answer = [](QFont f) {
        f.setFamily(QStringLiteral("Noto Sans CJK SC"));
        f.setPointSize(18);
        return std::optional<QFont>(f);
    };
    child<QPushButton>(&w, "Button_zt")->click();
    QCOMPARE(report->font().family(), QStringLiteral("Noto Sans CJK SC"));
    QCOMPARE(report->font().pointSize(), 18);
    report->show();
    // Checked again once shown, as showing the area must not bring an older font back.
    QCOMPARE(QFontInfo(report->font()).pointSize(), 18);
}

// Plain codes convert both ways. The others name a colour of the palette, and a QColor doesn't
// tell which code it came from, so "both" is false for them.
void TestFontChoice::colourCodes_data()
{
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("both");
    QTest::newRow("red") << qint64(0x000000FF) << QColor(255, 0, 0) << true;
    QTest::newRow("blue") << qint64(0x00FF0000) << QColor(0, 0, 255) << true;
    QTest::newRow("mixed") << qint64(0x00336699) << QColor(0x99, 0x66, 0x33) << true;
    QTest::newRow("black") << qint64(0) << QColor(0, 0, 0) << true;
    QTest::newRow("window text") << qint64(-2147483640) << QGuiApplication::palette().color(QPalette::Text)
                                 << false;
    QTest::newRow("window text, unsigned")
        << qint64(0x80000008) << QGuiApplication::palette().color(QPalette::Text) << false;
    QTest::newRow("grey text") << qint64(-2147483631)
                               << QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text)
                               << false;
}

void TestFontChoice::colourCodes()
{
    QFETCH(qint64, code);
    QFETCH(QColor, colour);
    QFETCH(bool, both);
    QCOMPARE(colorFromWindows(code), colour);
    if (both)
        QCOMPARE(colorToWindows(colour), code);
}

QTEST_MAIN(TestFontChoice)
#include "tst_font_choice.moc"
