#include "support/sample_data.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "ui/resize_layout.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>

// The 工具 drop-down button of the top row and the menu other features fill.

class TestToolsButton : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonAndMenu();
    void placedLeftOfTheRow_data();
    void placedLeftOfTheRow();
    void shortcutOfAnAddedActionWorksWithTheMenuClosed();
    void everyCommandHasItsOwnShortcut();
    void shortcutsWorkWhileTypingInAField_data();
    void shortcutsWorkWhileTypingInAField();

private:
    template <class T> T *find(const char *name) const
    {
        T *w = m_window->findChild<T *>(QString::fromUtf8(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<TForm_qvr> m_window;
};

void TestToolsButton::init()
{
    m_dir = std::make_unique<TestDir>();
    writeSampleDataFile(m_dir->dataFile());
    m_window = std::make_unique<TForm_qvr>(m_dir->dataFile());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestToolsButton::cleanup()
{
    if (m_window) {
        m_window->hide();
        m_window.reset();
    }
    m_dir.reset();
}

void TestToolsButton::buttonAndMenu()
{
    auto *button = find<QPushButton>("Button_gj");
    QCOMPARE(button->parentWidget(), m_window.get());
    QCOMPARE(button->text(), QStringLiteral("工具"));
    QVERIFY(m_window->toolsMenu());
    QCOMPARE(m_window->toolsMenu()->objectName(), QStringLiteral("menu_gj"));
    QCOMPARE(button->menu(), m_window->toolsMenu());
    // Same top and height as the other buttons of the row.
    QCOMPARE(button->y(), find<QPushButton>("Button_fz")->y());
    QCOMPARE(button->height(), find<QPushButton>("Button_fz")->height());

    // A click opens the menu under the button.
    QAction *probe = m_window->toolsMenu()->addAction(QStringLiteral("probe"));
    QTimer::singleShot(0, this, [this] {
        QTRY_VERIFY(m_window->toolsMenu()->isVisible());
        m_window->toolsMenu()->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!m_window->toolsMenu()->isVisible());
    m_window->toolsMenu()->removeAction(probe);
}

void TestToolsButton::placedLeftOfTheRow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("boxesShown");
    QTest::newRow("965: left of 自动换行") << 965 << true;
    QTest::newRow("1400: left of 自动换行") << 1400 << true;
    // Narrow windows: the tabs reach near the row, and the button takes what is left.
    QTest::newRow("700: left of 自动换行, narrow") << 700 << true;
    QTest::newRow("650: left of 自动换行, narrow") << 650 << true;
    // The check boxes hidden: the button comes before 分组.
    QTest::newRow("602: left of 分组") << 602 << false;
    QTest::newRow("600 (the least width): left of 分组") << 600 << false;
}

void TestToolsButton::placedLeftOfTheRow()
{
    QFETCH(int, width);
    QFETCH(bool, boxesShown);
    m_window->resize(width, 400);
    QTRY_COMPARE(m_window->width(), width);
    auto *button = find<QPushButton>("Button_gj");
    auto *fz = find<QPushButton>("Button_fz");
    auto *zdhh = find<QCheckBox>("CheckBox_zdhh");
    QCOMPARE(zdhh->isVisible(), boxesShown);

    // Just left of the first visible control of the row: 3 pixels before it at the row's
    // button width, 1 pixel where it is narrower.
    const int nextLeft = boxesShown ? zdhh->x() : fz->x();
    if (button->width() == fz->width())
        QCOMPARE(button->x() + button->width() + 3, nextLeft);
    else
        QCOMPARE(button->x() + button->width() + 1, nextLeft);
    QVERIFY(button->width() <= fz->width());

    // The row's own controls stay where the layout puts them without the button.
    const QHash<QString, Box> layout = computeLayout(m_window->width(), m_window->height());
    for (const char *name : {"CheckBox_zdhh", "CheckBox_qm", "Button_fz", "Button_tch"}) {
        QWidget *w = find<QWidget>(name);
        QCOMPARE(w->x(), *layout.value(QString::fromUtf8(name)).left);
    }

    // Shown at every size, covering none of the page tabs, and a click meets it.
    QTabBar *tabs = find<QTabWidget>("Page")->tabBar();
    const int tabsRight = tabs->mapTo(m_window.get(), QPoint(tabs->width(), 0)).x();
    QVERIFY(button->isVisible());
    QVERIFY2(button->x() >= tabsRight, qPrintable(QStringLiteral("%1 < %2").arg(button->x()).arg(tabsRight)));
    QCOMPARE(m_window->childAt(button->geometry().center()), button);
    // Its caption when it fits, a menu mark when it does not; the menu opens either way.
    if (button->width() == fz->width())
        QCOMPARE(button->text(), QStringLiteral("工具"));
    QTimer::singleShot(0, this, [this] {
        QTRY_VERIFY(m_window->toolsMenu()->isVisible());
        m_window->toolsMenu()->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!m_window->toolsMenu()->isVisible());
}

// Every command of the menu has a shortcut of its own, shown in the menu and working in
// the whole window, and none takes a key the window's own commands use.
void TestToolsButton::everyCommandHasItsOwnShortcut()
{
    QHash<QKeySequence, QString> taken;
    const auto windowActions = m_window->findChildren<QAction *>();
    for (QAction *a : windowActions) {
        if (!a->shortcut().isEmpty() && !m_window->toolsMenu()->actions().contains(a))
            taken.insert(a->shortcut(), a->text());
    }
    for (QAction *a : m_window->toolsMenu()->actions()) {
        if (a->isSeparator())
            continue;
        QVERIFY2(!a->shortcut().isEmpty(), qPrintable(a->text()));
        QVERIFY2(!taken.contains(a->shortcut()),
                 qPrintable(a->text() + QStringLiteral(" / ") + taken.value(a->shortcut())));
        taken.insert(a->shortcut(), a->text());
        QVERIFY2(m_window->actions().contains(a), qPrintable(a->text()));
    }
}

void TestToolsButton::shortcutOfAnAddedActionWorksWithTheMenuClosed()
{
    auto *action = new QAction(QStringLiteral("probe"), m_window->toolsMenu());
    action->setObjectName(QStringLiteral("action_probe"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
    m_window->toolsMenu()->addAction(action);
    int triggered = 0;
    connect(action, &QAction::triggered, this, [&triggered] { ++triggered; });
    find<QPushButton>("Button_fz")->setFocus();
    QTest::keyClick(m_window.get(), Qt::Key_F11, Qt::ControlModifier);
    QCOMPARE(triggered, 1);
}

namespace {

// A field that takes every key for itself before the window's shortcuts, as Qt's line and
// text edits do with Ctrl+E (end of line) and Ctrl+K under the X11 key scheme, which the
// offscreen platform does not use.
class KeyClaimingField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::ShortcutOverride)
            return QLineEdit::event(e);
        e->accept();
        return true;
    }
};

// Counts the shortcut events an action gets and keeps them from running its command.
class ShortcutCatcher : public QObject {
public:
    int caught = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        ++caught;
        return true;
    }
};

} // namespace

void TestToolsButton::shortcutsWorkWhileTypingInAField_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("search line") << QStringLiteral("DBEdit_txl_ssnr");
    QTest::newRow("text box") << QStringLiteral("DBMemo_khbd_nr");
    QTest::newRow("a field that claims the keys") << QStringLiteral("claiming");
}

// Where the user types, a field keeps only its undo (Ctrl+Z undoes the typing there); every
// other command of the menu comes with its shortcut, as the menu shows.
void TestToolsButton::shortcutsWorkWhileTypingInAField()
{
    QFETCH(QString, field);
    auto *pages = find<QTabWidget>("Page");
    if (field == QLatin1String("claiming")) {
        auto *claiming = new KeyClaimingField(pages->currentWidget());
        claiming->setObjectName(field);
        claiming->show();
    }
    auto *edit = m_window->findChild<QWidget *>(field);
    QVERIFY(qobject_cast<QLineEdit *>(edit) || qobject_cast<QPlainTextEdit *>(edit));
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->widget(i)->isAncestorOf(edit))
            pages->setCurrentIndex(i);
    }
    for (QAction *a : m_window->toolsMenu()->actions()) {
        if (a->isSeparator() || !a->isEnabled() || a->shortcut() == QKeySequence(QKeySequence::Undo))
            continue;
        ShortcutCatcher catcher;
        a->installEventFilter(&catcher);
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QTest::keySequence(edit, a->shortcut());
        a->removeEventFilter(&catcher);
        QVERIFY2(catcher.caught == 1, qPrintable(a->text() + QLatin1Char(' ') + a->shortcut().toString()));
    }
}

QTEST_MAIN(TestToolsButton)
#include "tst_tools_button.moc"
