#include "ui/main_window.h"

#include "app/app_settings.h"
#include "app/backups_ui.h"
#include "app/clock.h"
#include "app/run_command_ui.h"
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_lookup_combo_box.h"
#include "bound/db_memo.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table_view.h"
#include "desktop/desktop_features.h"
#include "notebooks/delete_undo_ui.h"
#include "notebooks/notebook_ui.h"
#include "tools/io_ui.h"
#include "ui/click_label.h"
#include "ui/combo_text_tips.h"
#include "ui/control_builder.h"
#include "ui/controls.h"
#include "ui/lunar_features.h"
#include "ui/menu_style.h"
#include "ui/program_icon.h"
#include "ui/resize_layout.h"
#include "ui/tools_button.h"
#include "ui/window_placement.h"
#include "users/file_key.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

const QString kSettingsRow = QStringLiteral("ADOTable_chshh");
constexpr int kMinWidth = 498;
constexpr int kMinHeight = 309;

// The fifteen views in the order they open: name, table, preset filter.
struct ViewSpec {
    QString name;
    QString table;
    bool namedGroupsOnly = false;
};

const QList<ViewSpec> &views()
{
    static const QList<ViewSpec> all = [] {
        QList<ViewSpec> v = {{QStringLiteral("ADOTable_yhb"), schema::userTable},
                             {kSettingsRow, schema::settingsTable},
                             {QStringLiteral("ADOTable_fz"), notebook(NotebookId::Memos).groupTable}};
        for (const NotebookDescriptor &nb : notebooks())
            v << ViewSpec{nb.recordView, nb.recordTable} << ViewSpec{nb.selectorList, nb.groupTable}
              << ViewSpec{nb.pickerList, nb.groupTable, true};
        return v;
    }();
    return all;
}

// Posted at the window's first paint; it arrives when the paint of every control is done.
const QEvent::Type kFirstPaintDone = QEvent::Type(QEvent::registerEventType());

// The key of a file without the user's password: the [data] password setting's.
TForm_qvr::FileKey settingsKey(const QString &dataFilePath)
{
    return {AppSettings(dataFilePath).dataFilePassword()};
}

} // namespace

TForm_qvr::TForm_qvr(const QString &dataFilePath, QWidget *parent)
    : TForm_qvr(dataFilePath, settingsKey(dataFilePath), parent)
{
}

TForm_qvr::TForm_qvr(const QString &dataFilePath, FileKey key, QWidget *parent)
    : TForm_qvr(dataFilePath, std::move(key), Opening::AllNotebooks, parent)
{
}

std::unique_ptr<TForm_qvr> TForm_qvr::openForStart(const QString &dataFilePath)
{
    return std::make_unique<TForm_qvr>(dataFilePath, settingsKey(dataFilePath), Opening::ShownNotebookFirst);
}

TForm_qvr::TForm_qvr(const QString &dataFilePath, FileKey key, Opening opening, QWidget *parent)
    : QWidget(parent), m_dataFilePath(dataFilePath), m_fileKey(std::move(key.text)),
      m_settings(std::make_unique<AppSettings>(dataFilePath)), m_db(std::make_unique<Database>()),
      m_opening(opening)
{
    // The key's derivation on opening takes as long as building the controls: both at once.
    m_db->openAhead(m_dataFilePath, dataFileKey());
    setObjectName(QStringLiteral("Form_qvr"));
    setWindowTitle(QStringLiteral("DunmoQelvar 2.0"));
    setWindowIcon(programIcon());
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setMinimumSize(kMinWidth, kMinHeight);
    setGeometry(241, 94, 965, 736);
    m_storedFont.font = QFont(QStringLiteral("Fixedsys"));
    m_storedFont.font.setPixelSize(16);

    createViews();
    m_controls = buildControls(this, [this](const QString &name) { return view(name); });
    for (const NotebookDescriptor &nb : notebooks()) {
        const NotebookPage &page = m_controls.page(nb.id);
        QList<QWidget *> addControls{page.addButton};
        if (nb.id == NotebookId::Memos)
            addControls << m_controls.Label_bwl_tsh;
        m_notebooks[int(nb.id)] = new NotebookController(nb,
                                                         {view(nb.recordView), page.grid, page.groupSelector,
                                                          page.searchFieldList, page.searchLine, addControls},
                                                         m_db.get(), this);
    }
    createMenus();
    m_toolsButton = createToolsButton(this);
    m_controls.byName.insert(m_toolsButton->objectName(), m_toolsButton);
    m_toolsMenu = m_toolsButton->menu();
    QList<TableView *> allViews;
    for (const ViewSpec &entry : views())
        allViews << view(entry.name);
    m_undoAction = addUndoActions(
        {this, m_db.get(), allViews, m_controls.Page, {m_notebooks.begin(), m_notebooks.end()}}, m_toolsMenu);
    m_backupKeeper = addBackupActions(this, m_toolsMenu);
    addIoActions(this, m_toolsMenu);
    connectControls();
    showCutComboTexts(this);
    installLunarFeatures(this);
    installDesktopFeatures(this);
    for (auto *tabs : {m_controls.Page, m_controls.PageControl_txl}) {
        for (int i = 0; i < tabs->count(); ++i) {
            m_pages << tabs->widget(i);
            tabs->widget(i)->installEventFilter(this);
        }
    }
    m_controls.Page->setCurrentIndex(1);
    FormCreate();
    // A notebook left for after the first paint is read when its page is shown sooner.
    connect(m_controls.Page, &QTabWidget::currentChanged, this,
            [this] { runCommand([this] { openWaitingNotebooks(); }); });
    // Only a window that opened takes the keys; a failed opening leaves no filter behind.
    qApp->installEventFilter(this);
}

TForm_qvr::~TForm_qvr()
{
    qApp->removeEventFilter(this);
    // The connection holds the other copy of the key text; it wipes it when it closes.
    filekey::wipe(m_fileKey);
}

TableView *TForm_qvr::view(const QString &objectName) const
{
    return m_views.value(objectName);
}

QString TForm_qvr::captionFor(const QDate &date)
{
    static const QString days = QStringLiteral("日一二三四五六");
    return QStringLiteral("DunmoQelvar 2.0 %1 星期%2")
        .arg(date.toString(QStringLiteral("yyyy-MM-dd")), days.at(date.dayOfWeek() % 7));
}

bool TForm_qvr::runCommand(const std::function<void()> &command)
{
    return ::runCommand(this, command);
}

void TForm_qvr::createViews()
{
    for (const ViewSpec &entry : views()) {
        auto *v = new TableView(m_db.get(), entry.name, entry.table, this);
        m_views.insert(entry.name, v);
        if (entry.namedGroupsOnly)
            v->setFilter(QStringLiteral("分组<>'全部'"));
    }
    for (const NotebookDescriptor &nb : notebooks())
        view(nb.recordView)->setSort(nb.openingSort);
    // Searching and choosing groups still work on a file that can only be read.
    view(kSettingsRow)->setKeepsEditsWhenReadOnly(true);
}

void TForm_qvr::createMenus()
{
    // The hidden menu: its two items only carry shortcuts.
    auto *menu = new QMenu(QStringLiteral("菜单"), this);
    menu->setObjectName(QStringLiteral("menu"));
    auto *save = menu->addAction(QStringLiteral("保存"));
    save->setObjectName(QStringLiteral("menu_bc"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WindowShortcut);
    connect(save, &QAction::triggered, this, &TForm_qvr::menu_bcClick);
    auto *selectAll = menu->addAction(QStringLiteral("全选"));
    selectAll->setObjectName(QStringLiteral("menu_qx"));
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    selectAll->setShortcutContext(Qt::WindowShortcut);
    addAction(save);
    addAction(selectAll);
    applyFlatMenuStyle(menu);

    m_tipsMenu = new QMenu(this);
    m_tipsMenu->setObjectName(QStringLiteral("PopupMenu_khbdshchbt"));
    m_tipsMenu->addAction(QStringLiteral("生成标题"), this, &TForm_qvr::khbdshchbtClick)
        ->setObjectName(QStringLiteral("khbdshchbt"));
    m_tipsMenu->addAction(QStringLiteral("生成txt文件"), this, &TForm_qvr::shchtxtClick)
        ->setObjectName(QStringLiteral("shchtxt"));
    m_tipsMenu->addAction(QStringLiteral("复制到剪切板"), this, &TForm_qvr::khbd_fzhdjqbClick)
        ->setObjectName(QStringLiteral("khbd_fzhdjqb"));
    applyFlatMenuStyle(m_tipsMenu);

    m_sitesMenu = new QMenu(this);
    m_sitesMenu->setObjectName(QStringLiteral("PopupMenu_wzhshc"));
    m_sitesMenu->addAction(QStringLiteral("打开网站"), this, &TForm_qvr::wzhshc_dakaiClick)
        ->setObjectName(QStringLiteral("wzhshc_dakai"));
    m_sitesFlag =
        m_sitesMenu->addAction(QStringLiteral("是否生成收藏夹"), this, &TForm_qvr::menuitem_shcjClick);
    m_sitesFlag->setObjectName(QStringLiteral("menuitem_shcj"));
    m_sitesFlag->setCheckable(true);
    m_sitesMenu->addAction(QStringLiteral("添加到收藏夹"), this, &TForm_qvr::wzhshc_tjshcjClick)
        ->setObjectName(QStringLiteral("wzhshc_tjshcj"));
    connect(m_sitesMenu, &QMenu::aboutToShow, this, &TForm_qvr::PopupMenu_wzhshcPopup);
    applyFlatMenuStyle(m_sitesMenu);

    // Each pop-up menu belongs to its grid's only column.
    for (auto [id, menuPtr] :
         {std::pair{NotebookId::Tips, m_tipsMenu}, std::pair{NotebookId::Sites, m_sitesMenu}}) {
        DBGrid *grid = m_controls.page(id).grid;
        QMenu *popup = menuPtr;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [grid, popup](const QPoint &pos) {
            const QModelIndex index = grid->indexAt(pos);
            if (index.isValid())
                grid->setCurrentIndex(index);
            popup->popup(grid->viewport()->mapToGlobal(pos));
        });
    }
}

void TForm_qvr::connectControls()
{
    const TopRow &top = m_controls.top;
    connect(top.CheckBox_zdhh, &QCheckBox::toggled, this, &TForm_qvr::CheckBox_zdhhClick);
    connect(top.CheckBox_qm, &QCheckBox::toggled, this, &TForm_qvr::CheckBox_qmClick);
    const std::pair<QPushButton *, void (TForm_qvr::*)()> buttons[] = {
        {top.Button_fz, &TForm_qvr::Button_fzClick}, {top.Button_zt, &TForm_qvr::Button_ztClick},
        {top.Button_ys, &TForm_qvr::Button_ysClick}, {top.Button_yh, &TForm_qvr::Button_yhClick},
        {top.Button_mm, &TForm_qvr::Button_mmClick}, {top.Button_lk, &TForm_qvr::Button_lkClick},
        {top.Button_gy, &TForm_qvr::Button_gyClick}, {top.Button_tch, &TForm_qvr::Button_tchClick},
    };
    for (const auto &[button, slot] : buttons)
        connect(button, &QPushButton::clicked, this, slot);

    // Every notebook page's controls run its controller's commands, the same way the
    // named handlers (Button_bwlzjClick, ...) do.
    for (NotebookController *nb : m_notebooks) {
        const NotebookPage &page = m_controls.page(nb->descriptor().id);
        const auto run = [this, nb](void (*command)(NotebookController *)) {
            return [this, nb, command] { runCommand([nb, command] { command(nb); }); };
        };
        connect(page.addButton, &QPushButton::clicked, this, run([](NotebookController *c) { c->add(); }));
        connect(page.deleteButton, &QPushButton::clicked, this,
                run([](NotebookController *c) { c->remove(); }));
        connect(page.saveButton, &QPushButton::clicked, this, run([](NotebookController *c) { c->save(); }));
        DBGrid *grid = page.grid;
        // Leaving the grid posts its record. When the focus goes to 保存, a post that fails
        // (a full disk) is left for 保存 to tell: its click posts again and says why, so
        // one click shows one message, not two.
        connect(grid, &DBGrid::exited, this, [this, nb, save = page.saveButton] {
            if (QApplication::focusWidget() != save) {
                runCommand([nb] { nb->gridExit(); });
                return;
            }
            try {
                nb->gridExit();
            } catch (...) {
            }
        });
        connect(grid, &DBGrid::titleClicked, this,
                [this, nb](int column) { runCommand([nb, column] { nb->titleClick(column); }); });
        connect(page.groupSelector, &DBLookupComboBox::clicked, this,
                run([](NotebookController *c) { c->applyGroupView(); }));
        connect(page.groupPicker, &DBLookupComboBox::clicked, this,
                run([](NotebookController *c) { c->pickGroup(); }));
        DBEdit *line = page.searchLine;
        connect(line, &DBEdit::clicked, this, run([](NotebookController *c) { c->search(); }));
        connect(line, &QLineEdit::returnPressed, this, run([](NotebookController *c) { c->search(); }));
        // The search index is read while the user types: the search itself finds it ready.
        connect(line, &QLineEdit::textEdited, this, run([](NotebookController *c) { c->prepareSearch(); }));
        connect(nb->records(), &TableView::afterPost, this,
                run([](NotebookController *c) { c->afterPost(); }));
    }

    using Slot = void (TForm_qvr::*)();
    const MainWindowControls &c = m_controls;
    const std::pair<ClickLabel *, Slot> labels[] = {
        {c.Label_bwl_tsh, &TForm_qvr::Label_bwl_tshClick},
        {c.Label_sites_wzh, &TForm_qvr::Label_sites_wzhClick},
        {c.Label_gr_xm, &TForm_qvr::Label_gr_xmClick},
        {c.Label_gr_shr, &TForm_qvr::Label_gr_shrClick},
        {c.Label_jt_dh, &TForm_qvr::Label_jt_dhClick},
        {c.Label_gs_mch, &TForm_qvr::Label_gs_mchClick},
        {c.Label_gr_dy, &TForm_qvr::Label_gr_dyClick},
        {c.Label_gs_dy, &TForm_qvr::Label_gs_dyClick},
        {c.Label_gr_site, &TForm_qvr::Label_gr_siteClick},
        {c.Label_gs_zhy, &TForm_qvr::Label_gs_zhyClick},
    };
    for (const auto &[label, slot] : labels)
        connect(label, &ClickLabel::clicked, this, slot);
    connect(c.DBMemo_gr_kj, &DBMemo::clicked, this, &TForm_qvr::DBMemo_gr_kjClick);
    connect(c.Memo_gr_shr, &DBMemo::doubleClicked, this, &TForm_qvr::Memo_gr_shrDblClick);
    connect(c.PageControl_txl, &QTabWidget::currentChanged, this, &TForm_qvr::PageControl_txlChange);
}

void TForm_qvr::closeViews()
{
    for (const ViewSpec &entry : views())
        view(entry.name)->close();
}

void TForm_qvr::closeConnection()
{
    // Views close before the connection they read through.
    closeViews();
    m_db->close();
}

void TForm_qvr::FormCreate()
{
    // Closed at start; after a compaction the views open on the new file.
    closeConnection();
    // Without a password the key is the setting's, read again at every opening (a
    // compaction reopens the file); with one, the key the file was opened or re-keyed with.
    m_db->open(m_dataFilePath, dataFileKey());
    // At the program's start only the notebook the window shows reads its records before
    // the first paint: each of the others is a read of all its row ids in order (some
    // 30 ms at 100,000 records).
    m_waitingNotebooks.clear();
    if (std::exchange(m_opening, Opening::AllNotebooks) == Opening::ShownNotebookFirst) {
        view(kSettingsRow)->open();
        const int shown = storedPage().value_or(m_controls.Page->currentIndex());
        for (NotebookController *nb : m_notebooks) {
            if (int(nb->descriptor().id) != shown)
                m_waitingNotebooks << nb;
        }
    }
    for (const ViewSpec &entry : views()) {
        const bool waits =
            std::any_of(m_waitingNotebooks.cbegin(), m_waitingNotebooks.cend(),
                        [&](NotebookController *nb) { return nb->records() == view(entry.name); });
        if (!waits)
            view(entry.name)->open();
    }
    restoreWindow();
    // A hidden window gets no resize events; its first sizing is laid out here.
    FormResize();
    restoreNotebooks();
}

void TForm_qvr::openWaitingNotebooks()
{
    const QList<NotebookController *> waiting = std::exchange(m_waitingNotebooks, {});
    if (!m_db->isOpen())
        return;
    for (NotebookController *nb : waiting) {
        nb->records()->open();
        restoreNotebook(nb);
    }
}

// Every stored value that is empty or does not fit leaves its property as it was, so no
// settings value can stop the program from starting.
void TForm_qvr::restoreWindow()
{
    TableView *row = view(kSettingsRow);
    const auto stored = [row](const char *column) { return row->field(QString::fromUtf8(column)); };

    // Place and size are the outer ones, each column on its own. A maximised window
    // (during a compaction) already covers the area it has just saved and stays as it is.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect outer = frameGeometry();
        const QVariant left = stored("left");
        const QVariant top = stored("top");
        const QVariant width = stored("width");
        const QVariant height = stored("height");
        if (!left.isNull() || !top.isNull())
            m_restoredPos =
                QPoint(left.isNull() ? outer.left() : left.toInt(), top.isNull() ? outer.top() : top.toInt());
        // A window larger than twice the desktop is a damaged value, not a choice.
        QSize largest(4096, 4096);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            largest = largest.expandedTo(screen->virtualSize() * 2);
        if (!width.isNull() || !height.isNull())
            m_restoredOuterSize = QSize(
                width.isNull() ? outer.width() : qBound(kMinWidth, width.toInt(), largest.width()),
                height.isNull() ? outer.height() : qBound(kMinHeight, height.toInt(), largest.height()));
        // A shown window knows its frame (a restore after a compaction); a hidden one is
        // placed again once the window system has framed it.
        m_frameAdjusted = isVisible() && !framedSize().isNull();
        placeWindow();
    }

    if (const std::optional<int> page = storedPage())
        m_controls.Page->setCurrentIndex(*page);
    const QVariant subPage = stored("通讯录活动窗口");
    QTabWidget *subPages = m_controls.PageControl_txl;
    if (!subPage.isNull() && subPage.toInt() >= 0 && subPage.toInt() < subPages->count())
        subPages->setCurrentIndex(subPage.toInt());

    // A box stored on runs its own action (look, effect, and the value written back); a
    // box stored off takes the look that goes with it.
    QCheckBox *wrap = m_controls.top.CheckBox_zdhh;
    const QVariant wrapValue = stored("自动换行");
    if (!wrapValue.isNull()) {
        const QSignalBlocker quiet(wrap);
        wrap->setChecked(wrapValue.toBool());
    }
    if (!wrapValue.isNull() && wrap->isChecked())
        CheckBox_zdhhClick();
    else
        applyWordWrap(wrap->isChecked());
    QCheckBox *onTop = m_controls.top.CheckBox_qm;
    const QVariant onTopValue = stored("最前面");
    if (!onTopValue.isNull()) {
        const QSignalBlocker quiet(onTop);
        onTop->setChecked(onTopValue.toBool());
    }
    if (!onTopValue.isNull() && onTop->isChecked())
        CheckBox_qmClick();
    else
        applyStayOnTop(onTop->isChecked());

    readStoredFont(row, m_storedFont);
    applyAreaFont();
}

std::optional<int> TForm_qvr::storedPage() const
{
    const QVariant page = view(kSettingsRow)->field(QStringLiteral("活动窗口"));
    if (page.isNull() || page.toInt() < 0 || page.toInt() >= m_controls.Page->count())
        return std::nullopt;
    return page.toInt();
}

void TForm_qvr::restoreNotebooks()
{
    for (NotebookController *nb : m_notebooks) {
        if (!m_waitingNotebooks.contains(nb))
            restoreNotebook(nb);
    }
}

void TForm_qvr::restoreNotebook(NotebookController *nb)
{
    TableView *row = view(kSettingsRow);
    const QVariant sort = row->field(nb->descriptor().settingsSort());
    if (!sort.isNull()) {
        try {
            nb->records()->setSort(sort.toString());
        } catch (const DataError &) {
            // A sort text naming no column keeps the order the view has.
        }
    }
    nb->refreshTitleMarks();
    TableView *v = nb->records();
    // No stored group at all: the whole notebook, as a fresh start shows it.
    if (row->field(nb->descriptor().settingsGroup()).isNull())
        v->setFilter(QString());
    else
        nb->applyGroupView();
    v->first();
    v->moveBy(row->field(nb->descriptor().settingsPosition()).toInt());
}

void TForm_qvr::writeSettings(const std::function<void(TableView *)> &write)
{
    // A file opened read-only keeps the window's state for this run only.
    if (m_db->isReadOnly())
        return;
    TableView *row = view(kSettingsRow);
    row->edit();
    write(row);
    row->post();
}

void TForm_qvr::baocun()
{
    // The positions and orders saved are those of open notebooks.
    openWaitingNotebooks();
    for (NotebookController *nb : m_notebooks) {
        if (nb->records()->isEditing())
            nb->records()->post();
    }
    writeSettings([this](TableView *row) {
        const QRect frame = frameGeometry();
        row->setField(QStringLiteral("left"), frame.left());
        row->setField(QStringLiteral("top"), frame.top());
        row->setField(QStringLiteral("width"), frame.width());
        row->setField(QStringLiteral("height"), frame.height());
        row->setField(QStringLiteral("活动窗口"), m_controls.Page->currentIndex());
        row->setField(QStringLiteral("通讯录活动窗口"), m_controls.PageControl_txl->currentIndex());
        for (NotebookController *nb : m_notebooks)
            row->setField(nb->descriptor().settingsPosition(), nb->records()->recNo() - 1);
        for (NotebookController *nb : m_notebooks)
            row->setField(nb->descriptor().settingsSort(), nb->records()->sort());
    });
}

void TForm_qvr::applyWordWrap(bool on)
{
    for (DBMemo *area : std::as_const(m_controls.largeAreas)) {
        area->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    }
}

void TForm_qvr::applyStayOnTop(bool on)
{
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Changing a widget's flags makes a new native window, hidden, which the window system
    // then places by its inner corner where the old frame's corner was: each change moved
    // the window up by its title bar. A window that exists takes the flag as it is.
    if (QWindow *native = windowHandle()) {
        overrideWindowFlags(flags);
        native->setFlags(flags);
        return;
    }
    setWindowFlags(flags);
}

void TForm_qvr::applyAreaFont()
{
    QFont font = m_storedFont.font;
    for (DBMemo *area : std::as_const(m_controls.largeAreas)) {
        area->setFont(font);
        QPalette p = area->palette();
        p.setColor(QPalette::Text, colorFromWindows(m_storedFont.color));
        area->setPalette(p);
    }
}

void TForm_qvr::CheckBox_zdhhClick()
{
    runCommand([this] {
        const bool on = m_controls.top.CheckBox_zdhh->isChecked();
        applyWordWrap(on);
        writeSettings([on](TableView *row) { row->setField(QStringLiteral("自动换行"), on); });
    });
}

void TForm_qvr::CheckBox_qmClick()
{
    runCommand([this] {
        const bool on = m_controls.top.CheckBox_qm->isChecked();
        applyStayOnTop(on);
        writeSettings([on](TableView *row) { row->setField(QStringLiteral("最前面"), on); });
    });
}

void TForm_qvr::menu_bcClick()
{
    // The pages stand in the order of the notebooks.
    const int page = m_controls.Page->currentIndex();
    if (page >= 0 && page < int(m_notebooks.size()))
        runCommand([this, page] { m_notebooks.at(page)->save(); });
}

void TForm_qvr::Button_tchClick()
{
    close();
}

void TForm_qvr::FormPaint()
{
    setWindowTitle(captionFor(appclock::today()));
}

void TForm_qvr::paintEvent(QPaintEvent *event)
{
    FormPaint();
    QWidget::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        // Ahead of the work the paint posts (the reminders come after the first paint).
        QCoreApplication::postEvent(this, new QEvent(kFirstPaintDone), Qt::HighEventPriority);
    }
}

bool TForm_qvr::event(QEvent *event)
{
    if (event->type() != kFirstPaintDone)
        return QWidget::event(event);
    // The benchmark of the start-up times a process until the window's first paint: with
    // QELVAR_EXIT_AFTER_FIRST_PAINT set, the process says so and ends at once, without the
    // closing steps (no backup, no settings written).
    if (qEnvironmentVariableIsSet("QELVAR_EXIT_AFTER_FIRST_PAINT")) {
        std::fputs("first-paint\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    }
    runCommand([this] { openWaitingNotebooks(); });
    emit firstPainted();
    return true;
}

void TForm_qvr::FormResize()
{
    m_layout = computeLayout(width(), height());
    applyLayout(m_controls.byName, m_layout);
    fitToolsButton(m_toolsButton, m_controls.Page);
    for (QWidget *page : std::as_const(m_pages))
        fitToPage(page);
}

void TForm_qvr::fitToPage(QWidget *page)
{
    // The layout stretches the grids and text areas to the bottom of their page, but on
    // the 个人 page its heights reach past it, and a taller tab row than the designed one
    // does the same elsewhere: the cut-off part would hide the bottom lines and the
    // scroll bar's arrow. What would pass the bottom of a page on screen ends there.
    // Hidden pages have no size yet; they are fitted when shown.
    if (!page->isVisible())
        return;
    for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const Box box = m_layout.value(w->objectName());
        if (!box.height)
            continue;
        const int height = std::max(0, std::min(*box.height, page->height() - w->y()));
        if (height != w->height())
            w->resize(w->width(), height);
    }
}

void TForm_qvr::applyMinimumSize()
{
    // The smallest size is that of the whole window, frame included; Qt limits the
    // client area, so the frame comes off once it is known.
    const QSize frame = framedSize();
    setMinimumSize(std::max(0, kMinWidth - frame.width()), std::max(0, kMinHeight - frame.height()));
}

void TForm_qvr::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
    fitRestoredOuterSize();
}

void TForm_qvr::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormPaint();
    fitRestoredOuterSize();
}

void TForm_qvr::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fitRestoredOuterSize();
}

QSize TForm_qvr::framedSize() const
{
    return frameGeometry().size() - geometry().size();
}

void TForm_qvr::fitRestoredOuterSize()
{
    // Window systems frame a window some time after it is shown; the first show, move or
    // resize that knows the frame places the window again by its outer size and sets the
    // smallest outer size.
    if (m_frameAdjusted || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    if (framedSize().isNull())
        return;
    m_frameAdjusted = true;
    applyMinimumSize();
    // Unless the user has resized the window in the meantime.
    if (!m_restoredOuterSize.isValid() || size() == m_restoredOuterSize.expandedTo(minimumSize()))
        placeWindow();
}

void TForm_qvr::placeWindow()
{
    // The stored place and size are the window's outer ones, frame included; Qt sizes the
    // client area, so the frame comes off (it is known once the window has shown), and a
    // move places the frame.
    if (!m_restoredOuterSize.isValid() && !m_restoredPos)
        return;
    // A place stored on a monitor that is gone, or one that runs past the screen's edge
    // (at a larger scale factor the same place is a smaller screen), is brought onto the
    // nearest screen; what is placed is kept, so that the placing once the frame is known
    // does the same.
    const QRect outer = frameGeometry();
    const QRect wanted(m_restoredPos.value_or(outer.topLeft()),
                       m_restoredOuterSize.isValid() ? m_restoredOuterSize : outer.size());
    const QRect placed = fitOnScreens(wanted, availableScreenAreas());
    if (placed.size() != wanted.size())
        m_restoredOuterSize = placed.size();
    if (placed.topLeft() != wanted.topLeft())
        m_restoredPos = placed.topLeft();
    if (m_restoredOuterSize.isValid())
        resize(m_restoredOuterSize - framedSize());
    if (m_restoredPos)
        move(*m_restoredPos);
}

void TForm_qvr::closeEvent(QCloseEvent *event)
{
    // A window that could not open its data file again (after a compaction) has nothing
    // to save, nor has a file opened read-only, and a save that can only fail must not
    // keep it open for good.
    // The compaction ends by itself and then opens the window's file again.
    if (m_compacting) {
        event->ignore();
        return;
    }
    if (!m_db->isOpen() || m_db->isReadOnly()) {
        event->accept();
        return;
    }
    if (!saveBeforeClosing()) {
        event->ignore();
        return;
    }
    // After the save, so the backup holds what the next start will show.
    backUpOnClose(this);
    event->accept();
}

bool TForm_qvr::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched->isWidgetType() &&
        m_pages.contains(static_cast<QWidget *>(watched)))
        fitToPage(static_cast<QWidget *>(watched));
    // Ctrl+A belongs to the hidden menu, which does nothing with it: no control of the
    // window selects all by that key.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::SelectAll) && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == this) {
            // A shortcut override left unaccepted lets the hidden menu's shortcut take the key.
            if (event->type() == QEvent::ShortcutOverride)
                event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
