#include "ui/main_window.h"

#include "app/app_settings.h"
#include "app/clock.h"
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_lookup_combo_box.h"
#include "bound/db_memo.h"
#include "common/click_label.h"
#include "common/menu_style.h"
#include "common/program_icon.h"
#include "common/run_command.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table_view.h"
#include "desktop/desktop_features.h"
#include "findall/find_all_ui.h"
#include "notebooks/delete_undo_ui.h"
#include "notebooks/notebook_ui.h"
#include "sync/contact_sync_ui.h"
#include "ui/combo_text_tips.h"
#include "ui/control_builder.h"
#include "ui/controls.h"
#include "ui/data_file_key.h"
#include "ui/file_commands.h"
#include "ui/lunar_features.h"
#include "ui/notebook_tools.h"
#include "ui/tools_button.h"
#include "ui/window_state.h"
#include "users/login_dialog.h"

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

// The fifteen views in the order they open: name, table, preset filter.
struct ViewRow {
    QString name;
    QString table;
    bool namedGroupsOnly = false;
};

const QList<ViewRow> &views()
{
    static const QList<ViewRow> all = [] {
        QList<ViewRow> v = {{QStringLiteral("ADOTable_yhb"), schema::userTable},
                            {kSettingsRow, schema::settingsTable},
                            {QStringLiteral("ADOTable_fz"), notebook(NotebookId::Memos).groupTable}};
        for (const NotebookDescriptor &nb : notebooks())
            v << ViewRow{nb.recordView, nb.recordTable} << ViewRow{nb.selectorList, nb.groupTable}
              << ViewRow{nb.pickerList, nb.groupTable, true};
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
    : QWidget(parent), m_dataFilePath(dataFilePath), m_settings(std::make_unique<AppSettings>(dataFilePath)),
      m_key(std::make_unique<DataFileKey>(std::move(key.text), *m_settings)),
      m_db(std::make_unique<Database>()), m_opening(opening)
{
    // The key's derivation on opening takes as long as building the controls: both at once.
    m_db->openAhead(m_dataFilePath, dataFileKey());
    setObjectName(QStringLiteral("Form_qvr"));
    setWindowTitle(QStringLiteral("DunmoQelvar 2.0"));
    setWindowIcon(programIcon());
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setMinimumSize(windowsize::kMinWidth, windowsize::kMinHeight);
    setGeometry(241, 94, 965, 736);

    createViews();
    m_controls = buildControls(this, [this](const QString &name) { return view(name); });
    for (const NotebookDescriptor &nb : notebooks()) {
        const NotebookPage &page = m_controls.page(nb.id);
        QList<QWidget *> addControls{page.addButton};
        if (nb.id == NotebookId::Memos)
            addControls << m_controls.Label_bwl_tsh;
        m_notebooks << new NotebookController(nb,
                                              {view(nb.recordView), page.grid, page.groupSelector,
                                               page.searchFieldList, page.searchLine, addControls},
                                              m_db.get(), this);
    }
    const QList<NotebookController *> &notebookList = m_notebooks;
    QAction *sitesFlag = createMenus();
    QPushButton *toolsButton = createToolsButton(this);
    m_controls.byName.insert(toolsButton->objectName(), toolsButton);
    m_toolsMenu = toolsButton->menu();

    // Each room gets what it works on.
    const MainWindowControls &c = m_controls;
    m_tools = new NotebookTools({this, m_db.get(), m_settings.get(), notebookList, c.SpinEdit_bwltsh,
                                 c.DBMemo_khbd_nr, sitesFlag, c.DBMemo_gr_shr, c.Memo_gr_shr, c.DBMemo_gr_qt},
                                this);
    m_state = new WindowState({this, m_db.get(), view(kSettingsRow), notebookList, c.Page, c.PageControl_txl,
                               c.top.CheckBox_zdhh, c.top.CheckBox_qm, c.largeAreas, c.byName, toolsButton},
                              this);
    QList<TableView *> allViews;
    for (const ViewRow &entry : views())
        allViews << view(entry.name);
    m_undoAction = addUndoActions({this, m_db.get(), allViews, c.Page, notebookList}, m_toolsMenu);
    m_files =
        new FileCommands({this, m_dataFilePath, m_settings.get(), m_key.get(), m_db.get(),
                          view(QStringLiteral("ADOTable_yhb")), [this] { baocun(); },
                          [this] { closeViews(); }, [this] { closeConnection(); }, [this] { FormCreate(); },
                          notebookList, c.Page, [this](const QString &name) { return view(name); }},
                         m_toolsMenu, this);
    addFindAllAction({this, m_db.get(), c.Page, notebookList}, m_toolsMenu);
    m_syncAtClose =
        installContactSync({this, m_db.get(), m_settings.get(), c.Page, toolsButton}, m_toolsMenu);
    connectControls();
    showCutComboTexts(this);
    LunarFeatures *lunar = installLunarFeatures(this);
    installDesktopFeatures(
        {this, m_settings.get(), m_db.get(), m_toolsMenu, notebookList, loginWindowOf(this), m_dataFilePath,
         [this] { return isPasswordKeyed(); }, [this] { baocun(); },
         [this] {
             closeConnection();
             m_key->wipe();
         },
         [this](QString &key) {
             m_key->replace(key);
             FormCreate();
         },
         [lunar] { return lunar->reminderDays(); }, [lunar] { lunar->checkReminders(true); }});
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
    for (const ViewRow &entry : views()) {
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

QAction *TForm_qvr::createMenus()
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

    auto *tipsMenu = new QMenu(this);
    tipsMenu->setObjectName(QStringLiteral("PopupMenu_khbdshchbt"));
    tipsMenu->addAction(QStringLiteral("生成标题"), this, &TForm_qvr::khbdshchbtClick)
        ->setObjectName(QStringLiteral("khbdshchbt"));
    tipsMenu->addAction(QStringLiteral("生成txt文件"), this, &TForm_qvr::shchtxtClick)
        ->setObjectName(QStringLiteral("shchtxt"));
    tipsMenu->addAction(QStringLiteral("复制到剪切板"), this, &TForm_qvr::khbd_fzhdjqbClick)
        ->setObjectName(QStringLiteral("khbd_fzhdjqb"));
    applyFlatMenuStyle(tipsMenu);

    auto *sitesMenu = new QMenu(this);
    sitesMenu->setObjectName(QStringLiteral("PopupMenu_wzhshc"));
    sitesMenu->addAction(QStringLiteral("打开网站"), this, &TForm_qvr::wzhshc_dakaiClick)
        ->setObjectName(QStringLiteral("wzhshc_dakai"));
    QAction *sitesFlag =
        sitesMenu->addAction(QStringLiteral("是否生成收藏夹"), this, &TForm_qvr::menuitem_shcjClick);
    sitesFlag->setObjectName(QStringLiteral("menuitem_shcj"));
    sitesFlag->setCheckable(true);
    sitesMenu->addAction(QStringLiteral("添加到收藏夹"), this, &TForm_qvr::wzhshc_tjshcjClick)
        ->setObjectName(QStringLiteral("wzhshc_tjshcj"));
    connect(sitesMenu, &QMenu::aboutToShow, this, &TForm_qvr::PopupMenu_wzhshcPopup);
    applyFlatMenuStyle(sitesMenu);

    // Each pop-up menu belongs to its grid's only column.
    for (auto [id, menuPtr] :
         {std::pair{NotebookId::Tips, tipsMenu}, std::pair{NotebookId::Sites, sitesMenu}}) {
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
    return sitesFlag;
}

void TForm_qvr::connectControls()
{
    // Each control reaches its named handler, or (a page's common controls) the entry the
    // named handlers of its notebook call: one way in, whichever names it.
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

    for (NotebookController *nb : m_notebooks) {
        const NotebookId id = nb->descriptor().id;
        const NotebookPage &page = m_controls.page(id);
        const auto run = [this, id](PageCommand command) {
            return [this, id, command] { notebookCommand(id, command); };
        };
        connect(page.addButton, &QPushButton::clicked, this, run(PageCommand::Add));
        connect(page.deleteButton, &QPushButton::clicked, this, run(PageCommand::Remove));
        connect(page.saveButton, &QPushButton::clicked, this, run(PageCommand::Save));
        connect(page.grid, &DBGrid::exited, this, run(PageCommand::GridExit));
        connect(page.grid, &DBGrid::titleClicked, this, [this, id](int column) { titleClick(id, column); });
        connect(page.groupSelector, &DBLookupComboBox::clicked, this, run(PageCommand::ApplyGroupView));
        connect(page.groupPicker, &DBLookupComboBox::clicked, this, run(PageCommand::PickGroup));
        DBEdit *line = page.searchLine;
        connect(line, &DBEdit::clicked, this, run(PageCommand::Search));
        connect(line, &QLineEdit::returnPressed, this, run(PageCommand::Search));
        // The search index is read while the user types: the search itself finds it ready.
        connect(line, &QLineEdit::textEdited, this, run(PageCommand::PrepareSearch));
        connect(nb->records(), &TableView::afterPost, this, run(PageCommand::AfterPost));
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
    for (const ViewRow &entry : views())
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
        const int shown = m_state->storedPage().value_or(m_controls.Page->currentIndex());
        for (NotebookController *nb : m_notebooks) {
            if (int(nb->descriptor().id) != shown)
                m_waitingNotebooks << nb;
        }
    }
    for (const ViewRow &entry : views()) {
        const bool waits =
            std::any_of(m_waitingNotebooks.cbegin(), m_waitingNotebooks.cend(),
                        [&](NotebookController *nb) { return nb->records() == view(entry.name); });
        if (!waits)
            view(entry.name)->open();
    }
    m_state->restore();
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
        m_state->restoreNotebook(nb);
    }
}

void TForm_qvr::restoreNotebooks()
{
    for (NotebookController *nb : m_notebooks) {
        if (!m_waitingNotebooks.contains(nb))
            m_state->restoreNotebook(nb);
    }
}

void TForm_qvr::baocun()
{
    // The positions and orders saved are those of open notebooks.
    openWaitingNotebooks();
    m_state->save();
}

void TForm_qvr::FormPaint()
{
    setWindowTitle(captionFor(appclock::today()));
}

void TForm_qvr::FormResize()
{
    m_state->applyLayout();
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

void TForm_qvr::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
    m_state->fitRestoredOuterSize();
}

void TForm_qvr::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormPaint();
    m_state->fitRestoredOuterSize();
}

void TForm_qvr::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    m_state->fitRestoredOuterSize();
}

void TForm_qvr::closeEvent(QCloseEvent *event)
{
    // A window that could not open its data file again (after a compaction) has nothing
    // to save, nor has a file opened read-only, and a save that can only fail must not
    // keep it open for good. (A compaction under way holds an application-modal dialog,
    // which keeps closes away; an end from outside cancels its copy.)
    if (!m_db->isOpen() || m_db->isReadOnly()) {
        event->accept();
        return;
    }
    if (!saveBeforeClosing()) {
        event->ignore();
        return;
    }
    // After the save, so the sync takes what was typed, and the backup holds what the next
    // start will show.
    m_syncAtClose();
    m_files->backUpOnClose();
    event->accept();
}

bool TForm_qvr::eventFilter(QObject *watched, QEvent *event)
{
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
