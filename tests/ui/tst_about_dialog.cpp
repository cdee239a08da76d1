/*
 * Drives the About box as a user would, with clicks and pointer moves, and watches what it shows,
 * opens and frees. Before each test, init sets up a temporary folder, an ini file, a visible
 * parent window and handlers that catch http and mailto addresses, so no browser or mail program
 * starts. openBox then builds the box from those settings. The box deletes itself on closing, so
 * tests hold it in a QPointer and take a null pointer as proof that it was closed and freed.
 */
#include "app/app_settings.h"
#include "app/paths.h"
#include "common/program_icon.h"
#include "support/test_support.h"
#include "ui/about_dialog.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWindow>
#include <memory>

// Stands in for the desktop's address opener.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name, given as the string "open", so renaming it breaks
    // the tests without a compiler error.
    void open(const QUrl &url) { urls << url; }
};

class TestAboutDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row too, so rows don't share a box, settings
    // or recorded addresses.
    void init();
    void cleanup();

    void window();
    void labels_data();
    void labels();
    void icon();
    void clicksThatClose_data();
    void clicksThatClose();
    void linkLinesOpenAddressesAndStayOpen_data();
    void linkLinesOpenAddressesAndStayOpen();
    void mailAddressCannotAddHeaders();
    void hoverByMouseMove();
    void hoverByEnterAndLeaveEvents();
    void secondOpeningShowsBlackLines();
    void modalBoxClosesAndIsFreed();

private:
    // A shown box over a shown parent window, freed by itself when it closes.
    QPointer<TForm_gy> openBox();
    void writeSettings(const QString &homePage, const QString &email, const QString &telephone);

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<QWidget> m_parent;
    UrlRecorder m_recorder;
};

void TestAboutDialog::init()
{
    // Keep the pointer off every window, so a box never opens under it.
    QCursor::setPos(QPoint(0, 0));
    m_dir = std::make_unique<TestDir>();
    // Needs m_dir, which gives the path of the ini file, and must come before openBox, which
    // dereferences m_settings.
    writeSettings("example.cn", "me@example.cn", "13912345678");
    m_parent = std::make_unique<QWidget>();
    m_parent->setGeometry(100, 100, 500, 400);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
    m_recorder.urls.clear();
    // The handlers are global to the process and refer to m_recorder, so cleanup takes them out
    // again.
    QDesktopServices::setUrlHandler("http", &m_recorder, "open");
    QDesktopServices::setUrlHandler("mailto", &m_recorder, "open");
}

void TestAboutDialog::cleanup()
{
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("mailto");
    // Goes before the settings that an open box was built from, and the folder goes last.
    m_parent.reset(); // frees a box still open
    m_settings.reset();
    m_dir.reset();
}

void TestAboutDialog::writeSettings(const QString &homePage, const QString &email, const QString &telephone)
{
    {
        // The inner block matters: the destructor of QSettings writes the values to disk, and
        // AppSettings must find them there.
        QSettings ini(paths::settingsFilePath(m_dir->dataFile()), QSettings::IniFormat);
        ini.setValue("about/home_page", homePage);
        ini.setValue("about/email", email);
        ini.setValue("about/telephone", telephone);
    }
    m_settings = std::make_unique<AppSettings>(m_dir->dataFile());
}

QPointer<TForm_gy> TestAboutDialog::openBox()
{
    QPointer<TForm_gy> box = new TForm_gy(*m_settings, m_parent.get());
    box->show();
    // A warning instead of QVERIFY, which would return without a value and so can't be used in
    // this function.
    if (!QTest::qWaitForWindowExposed(box))
        qWarning("About box not exposed");
    return box;
}

void TestAboutDialog::window()
{
    QPointer<TForm_gy> box = openBox();
    QCOMPARE(box->objectName(), "Form_gy");
    QCOMPARE(box->windowTitle(), "关于");
    QCOMPARE(box->size(), QSize(248, 109));
    // The tests that wait for a null pointer rest on this attribute.
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    const Qt::WindowFlags flags = box->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    // Centred over the main window.
    QVERIFY2((box->geometry().center() - m_parent->geometry().center()).manhattanLength() <= 2,
             qPrintable(QString("box at %1,%2").arg(box->x()).arg(box->y())));
}

void TestAboutDialog::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::newRow("product") << "Label_tools" << QRect(12, 16, 108, 12) << "DunmoQelvar 2.0"
                             << "";
    QTest::newRow("home page") << "Label_zhy" << QRect(12, 39, 132, 12) << "主页：example.cn"
                               << "访问主页";
    QTest::newRow("e-mail") << "Label_email" << QRect(12, 62, 131, 12) << "电邮：me@example.cn"
                            << "给作者发邮件";
    QTest::newRow("telephone") << "Label_tel" << QRect(12, 85, 251, 12) << "手机：13912345678 微信同 支持定制"
                               << "";
}

void TestAboutDialog::labels()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QPointer<TForm_gy> box = openBox();
    auto *label = box->findChild<QLabel *>(name);
    QVERIFY(label);
    // Its place, grown to the font's line height where a stand-in font's line is taller
    // than 12 px, centred on the designed line.
    const QRect shown = label->geometry();
    QCOMPARE(shown.left(), geometry.left());
    QCOMPARE(shown.width(), geometry.width());
    // With a font 16 px high the label must be 16 px high instead of 12, spread evenly above and
    // below, so its centre may be off by one pixel from rounding.
    QCOMPARE(shown.height(), std::max(geometry.height(), label->fontMetrics().height()));
    QVERIFY(std::abs(shown.center().y() - geometry.center().y()) <= 1);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->toolTip(), hint);
    QCOMPARE(label->font().pixelSize(), 12);
    QVERIFY(label->font().families().contains("宋体"));
}

void TestAboutDialog::icon()
{
    QPointer<TForm_gy> box = openBox();
    auto *image = box->findChild<QLabel *>("Image");
    QVERIFY(image);
    QCOMPARE(image->geometry(), QRect(188, 15, 32, 32));
    // Both pictures are brought to one format, because QImage treats images of different formats
    // as unequal.
    const QImage shown = image->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), QSize(32, 32));
    QCOMPARE(shown, programIcon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32));
    // Not a blank picture: the blue cover is there.
    QCOMPARE(QColor(shown.pixel(16, 16)).alpha(), 255);
}

void TestAboutDialog::clicksThatClose_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("at"); // null: the middle of the named widget
    QTest::newRow("product line") << "Label_tools" << QPoint();
    QTest::newRow("telephone line") << "Label_tel" << QPoint();
    QTest::newRow("icon") << "Image" << QPoint();
    // Clear of all children: the icon ends at x = 219 and y = 46, the two link lines end before x
    // = 144, and the telephone line starts at y = 85.
    QTest::newRow("empty spot") << "Form_gy" << QPoint(230, 65);
}

void TestAboutDialog::clicksThatClose()
{
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    QPointer<TForm_gy> box = openBox();
    // findChild searches descendants only, so the box itself has to be picked separately.
    QWidget *target = name == box->objectName() ? box.data() : box->findChild<QWidget *>(name);
    QVERIFY(target);
    if (!at.isNull())
        QCOMPARE(box->childAt(at), nullptr);
    // A null point makes QTest click the middle of the target.
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    // Deletion on close is deferred to the event loop, so the check has to wait for it.
    QTRY_VERIFY(box.isNull()); // closed and freed
    QVERIFY(m_recorder.urls.isEmpty());
}

void TestAboutDialog::linkLinesOpenAddressesAndStayOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::newRow("home page") << "Label_zhy"
                               << "http://example.cn";
    // 网友来信 in UTF-8, percent-encoded.
    QTest::newRow("e-mail") << "Label_email"
                            << "mailto:me@example.cn?subject=%E7%BD%91%E5%8F%8B%E6%9D%A5%E4%BF%A1";
}

void TestAboutDialog::linkLinesOpenAddressesAndStayOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QPointer<TForm_gy> box = openBox();
    QTest::mouseClick(box->findChild<QWidget *>(name), Qt::LeftButton);
    QCOMPARE(m_recorder.urls.size(), 1);
    // Compares the encoded form, so a wrong charset in the subject shows.
    QCOMPARE(m_recorder.urls.first().toString(QUrl::FullyEncoded), url);
    // Carries out a pending deletion at once. Without this, a box that had closed would still
    // exist here and the next check would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!box.isNull());
    QVERIFY(box->isVisible());
}

void TestAboutDialog::mailAddressCannotAddHeaders()
{
    // A '?' in the e-mail setting stays part of the address.
    writeSettings("example.cn", "ask?cc=other@example.cn", "1");
    QPointer<TForm_gy> box = openBox();
    // Calls the click handler directly; the way from the mouse to it is tested above.
    box->Label_emailClick();
    QCOMPARE(m_recorder.urls.size(), 1);
    const QUrl url = m_recorder.urls.first();
    QCOMPARE(url.scheme(), "mailto");
    // The question mark is part of the decoded path, so it was encoded in the address. Otherwise
    // cc would start the query and show up among the items below.
    QCOMPARE(url.path(), "ask?cc=other@example.cn");
    const QUrlQuery query(url);
    QCOMPARE(query.queryItems(QUrl::FullyDecoded), (QList<QPair<QString, QString>>{{"subject", "网友来信"}}));
}

void TestAboutDialog::hoverByMouseMove()
{
    QPointer<TForm_gy> box = openBox();
    auto *home = box->findChild<QLabel *>("Label_zhy");
    auto *mail = box->findChild<QLabel *>("Label_email");
    // Another style on the line survives the hover.
    QFont bold = home->font();
    bold.setBold(true);
    // The hover must change just the underline and colour of the current font, not set a whole new
    // one.
    home->setFont(bold);

    // Moves go to the box's own window, which sends the labels their enter, move and
    // leave events.
    QWindow *window = box->windowHandle();
    QTest::mouseMove(window, home->mapTo(box, home->rect().center()));
    // Waits, because the simulated move reaches the label through the window's event handling.
    QTRY_COMPARE(home->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(home->font().underline());
    QCOMPARE(mail->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QVERIFY(!mail->font().underline());

    QTest::mouseMove(window, QPoint(230, 65)); // an empty spot
    QTRY_COMPARE(home->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QVERIFY(!home->font().underline());
    QVERIFY(home->font().bold());
}

void TestAboutDialog::hoverByEnterAndLeaveEvents()
{
    QPointer<TForm_gy> box = openBox();
    auto *mail = box->findChild<QLabel *>("Label_email");
    auto *home = box->findChild<QLabel *>("Label_zhy");

    QEnterEvent enter(QPointF(5, 5), mail->mapTo(box, QPointF(5, 5)), mail->mapToGlobal(QPointF(5, 5)));
    // sendEvent delivers at once, so plain comparisons are enough here, and the result doesn't
    // depend on where the real pointer is.
    QCoreApplication::sendEvent(mail, &enter);
    QCOMPARE(mail->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(mail->font().underline());
    QCOMPARE(home->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(mail, &leave);
    QCOMPARE(mail->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QVERIFY(!mail->font().underline());
}

void TestAboutDialog::secondOpeningShowsBlackLines()
{
    QPointer<TForm_gy> first = openBox();
    // Lights both lines by direct calls, a state a single pointer can't produce, and closes the
    // box without a leave event.
    first->Label_zhyMouseMove();
    first->Label_emailMouseMove();
    QCOMPARE(first->findChild<QLabel *>("Label_zhy")->palette().color(QPalette::WindowText),
             QColor(0, 0, 255));
    first->close();
    QTRY_VERIFY(first.isNull());

    // Hover state must belong to the box and not outlive it, so a new one starts black and without
    // underline.
    QPointer<TForm_gy> second = openBox();
    for (const char *name : {"Label_zhy", "Label_email"}) {
        auto *label = second->findChild<QLabel *>(name);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QVERIFY(!label->font().underline());
    }
}

void TestAboutDialog::modalBoxClosesAndIsFreed()
{
    // Not through openBox, because exec shows the box itself.
    QPointer<TForm_gy> box = new TForm_gy(*m_settings, m_parent.get());
    bool wasModal = false;
    // Queued before exec blocks, so it runs inside the modal loop. The click on a closing line
    // then ends that loop and lets exec return.
    QTimer::singleShot(0, this, [&] {
        auto *active = qobject_cast<TForm_gy *>(QApplication::activeModalWidget());
        wasModal = active == box;
        if (active)
            QTest::mouseClick(active->findChild<QWidget *>("Label_tools"), Qt::LeftButton);
    });
    box->exec();
    QVERIFY(wasModal);
    QTRY_VERIFY(box.isNull());
}

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TestAboutDialog)
#include "tst_about_dialog.moc"
