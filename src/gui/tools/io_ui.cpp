/*
 * Exports and imports contacts as vCard and sites as browser bookmarks, and exports the notebook
 * on show as CSV, each through a menu command that addIoActions() installs. A command asks for a
 * file and, for contacts, a group, saves a pending edit, then writes the file or stores the
 * records and ends with a message giving the counts. Cancelling a question returns before anything
 * is written. Errors leave the command as exceptions and go to runCommand(). The choosers and the
 * progress delay are shared by the whole program and can be replaced from outside.
 */
#include "tools/io_ui.h"

#include "common/background_wait.h"
#include "base/kept_column.h"
#include "common/run_command.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/record_import.h"
#include "data/schema.h"
#include "data/table_view.h"
#include "notebooks/notebook_ui.h"
#include "tools/csv_export.h"
#include "tools/records_io.h"
#include "tools/text_files.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <exception>

namespace {

// Empty until setIoFileChooser() is called, which means Qt's own dialogs. The static inside the
// function gives the whole program one object that can be changed.
IoFileChooser &fileChooser()
{
    static IoFileChooser chooser;
    return chooser;
}

IoItemChooser &itemChooser()
{
    static IoItemChooser chooser;
    return chooser;
}

QString chooseFile(QWidget *parent, const FileRequest &request)
{
    if (fileChooser())
        return fileChooser()(parent, request);
    return request.save
               ? QFileDialog::getSaveFileName(parent, request.caption, request.suggestedName, request.filter)
               : QFileDialog::getOpenFileName(parent, request.caption, QString(), request.filter);
}

// Gives the position in items, because the callers work out the group from it. Nothing means
// cancelled and must not be mixed up with 0, the first choice. The dialog's list cannot be edited,
// so the text that comes back is one of items.
std::optional<int> chooseItem(QWidget *parent, const QString &title, const QString &label,
                              const QStringList &items, int current)
{
    if (itemChooser())
        return itemChooser()(parent, title, label, items, current);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    if (!ok)
        return std::nullopt;
    return int(items.indexOf(chosen));
}

void inform(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QStringLiteral("信息"), text);
}

// A wait cursor while a file is read or written on the window's thread.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each one set must be restored once; the destructor
    // does this also when an exception leaves the command.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kGroupColumn = QStringLiteral("分组");

int &progressDelay()
{
    static int ms = 500;
    return ms;
}

// Runs `read` (which reads `total` bytes and reports how far it is through its `goOn`) as
// background work while the window goes on painting behind a progress dialog whose 取消
// stops it. Returns what `read` returned, or nothing when the user cancelled; whatever
// `read` threw is thrown again here, on the window's thread. `read` must not touch the data
// file or any widget.
template <typename Result>
std::optional<Result>
readWithProgress(QWidget *parent, const QString &title, const QString &label, qsizetype total,
                 const std::function<std::optional<Result>(const std::function<bool(qsizetype)> &goOn)> &read)
{
    std::atomic<qsizetype> done{0};
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 1000, parent);
    dialog.setObjectName(QStringLiteral("progress_read"));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    // Together with the value that stops at 999 of 1000, this keeps the dialog from closing itself
    // before the work has returned.
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setMinimumDuration(progressDelay());
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        // Counted in thousandths: 3000000 of 12000000 bytes gives 250. qMax() keeps an empty file
        // from dividing by zero, and after a cancel the bar is no longer moved.
        if (!dialog.wasCanceled())
            dialog.setValue(int(qMin<qsizetype>(999, done.load() * 1000 / qMax<qsizetype>(1, total))));
    });
    dialog.setValue(0);
    tick.start();
    // Written by the background work and read here only after waitWithProgress() has returned, so
    // it is a plain bool, unlike `done`.
    bool cancelled = false;
    std::optional<Result> result = waitWithProgress<std::optional<Result>>(
        dialog, QStringLiteral("import reading"), [&](const std::atomic<bool> &stop) {
            return read([&](qsizetype bytes) {
                done.store(bytes, std::memory_order_relaxed);
                // `read` learns of a cancel only at its next report, so the wait after 取消 lasts as
                // long as the step between two reports.
                cancelled = stop.load(std::memory_order_relaxed);
                return !cancelled;
            });
        });
    // The second test drops a result that was finished just before 取消 took effect, so that a
    // cancelled import is not stored.
    if (cancelled || dialog.wasCanceled())
        return std::nullopt;
    return result;
}

// The named groups of a notebook (every group but "全部"), by number, in number order.
QList<QPair<int, QString>> namedGroups(Database &db, const NotebookDescriptor &nb)
{
    const QHash<int, QString> names = groupNames(db, nb.groupTable);
    // A hash has no order, and callers count positions in the returned list, so it must be sorted:
    // the numbers 3, 0, 1 come out as 1, 3.
    QList<int> numbers = names.keys();
    std::sort(numbers.begin(), numbers.end());
    QList<QPair<int, QString>> out;
    for (int n : numbers) {
        if (n != 0)
            out.append({n, names.value(n)});
    }
    return out;
}

// The given columns of every record the view shows, in its order. A pending edit is
// saved first, so the file holds what the user sees.
QList<QVariantList> viewRows(TableView *view, const QStringList &columns)
{
    view->checkBrowseMode();
    // Looked up once and not for each row. The values of a row stand in the order of `columns`,
    // which exportCsv() relies on to find the group.
    QList<int> indexes;
    for (const QString &c : columns)
        indexes << view->columnIndex(c);
    QList<QVariantList> rows;
    rows.reserve(view->recordCount());
    for (int r = 0; r < view->recordCount(); ++r) {
        QVariantList row;
        row.reserve(indexes.size());
        for (int i : indexes)
            row << view->displayValue(r, i);
        rows.append(std::move(row));
    }
    return rows;
}

NotebookController *notebook(const IoScope &w, NotebookId id)
{
    // The id serves as an index, so the scope must hold its notebooks in the order of NotebookId.
    return w.notebooks.at(qsizetype(id));
}

// Reads the views of a notebook again after an import: its records and its group lists.
void reloadNotebook(const IoScope &w, NotebookId id)
{
    NotebookController *nb = notebook(w, id);
    const NotebookDescriptor &d = nb->descriptor();
    for (const QString &name : {d.selectorList, d.pickerList}) {
        if (TableView *v = w.view(name); v && v->isOpen())
            v->refresh();
    }
    // Taken before refresh(), which may change the current record; without a current record there
    // is no position to go back to.
    const int position = nb->records()->recNo();
    nb->records()->refresh();
    if (position > 0)
        nb->moveToPosition(position);
}

// Used only for errors raised before importRecords() is called, so that “什么也没有导入” holds.
QString readError(const QString &path, const DataError &e)
{
    return QStringLiteral("读取“%1”出错，%2。什么也没有导入。").arg(QFileInfo(path).fileName(), e.message());
}

void exportContacts(const IoScope &w)
{
    NotebookController *nb = notebook(w, NotebookId::Contacts);
    Database &db = *w.db;
    const QList<QPair<int, QString>> groups = namedGroups(db, nb->descriptor());
    // The order of the items fixes the meaning of the choice: 0 is the view, 1 to n are the
    // groups, n + 1 is everybody. With two groups, 2 gives groups.at(1), while 3 lies past the
    // groups, so no group is set and all contacts are written.
    QStringList items{QStringLiteral("当前视图（%1 个联系人）").arg(nb->records()->recordCount())};
    for (const auto &g : groups)
        items << QStringLiteral("分组：%1").arg(g.second);
    items << QStringLiteral("全部联系人");
    const auto choice =
        chooseItem(w.window, QStringLiteral("导出联系人"), QStringLiteral("导出哪些联系人："), items, 0);
    if (!choice)
        return;
    const QString path =
        chooseFile(w.window, {true, QStringLiteral("导出联系人"), QStringLiteral("联系人.vcf"),
                              QStringLiteral("vCard 文件 (*.vcf)")});
    if (path.isEmpty())
        return;

    WaitCursor wait;
    int count = 0;
    if (*choice == 0) {
        // viewRows() saves the pending edit itself; the other branch does not go through it and
        // has to do so on its own.
        const QList<QVariantList> rows = viewRows(nb->records(), contactExportColumns());
        writeContactRowsVCardFile(rows, groupNames(db, nb->descriptor().groupTable), path);
        count = int(rows.size());
    } else {
        const std::optional<int> group =
            *choice <= groups.size() ? std::optional<int>(groups.at(*choice - 1).first) : std::nullopt;
        nb->records()->checkBrowseMode(); // the file holds what the user typed
        count = writeContactsVCardFile(db, group, path);
    }
    inform(w.window, QStringLiteral("导出了 %1 个联系人到“%2”。").arg(count).arg(QFileInfo(path).fileName()));
}

void importContacts(const IoScope &w)
{
    NotebookController *nb = notebook(w, NotebookId::Contacts);
    Database &db = *w.db;
    // Comes first, so that a read-only data file is refused before the user is asked anything.
    db.requireWritable();
    const QString path = chooseFile(w.window, {false, QStringLiteral("导入联系人"), QString(),
                                               QStringLiteral("vCard 文件 (*.vcf *.vcard);;所有文件 (*)")});
    if (path.isEmpty())
        return;
    const QList<QPair<int, QString>> groups = namedGroups(db, nb->descriptor());
    QStringList items{QStringLiteral("按文件中联系人所属的分组（没有分组的进“默认分组”）")};
    int current = 0;
    for (const auto &g : groups) {
        // The size before the append is the position this group will get, so the group on show is
        // preselected. Under 全部, whose number 0 is not in the list, the first item stays chosen.
        if (g.first == nb->groupNumber())
            current = int(items.size());
        items << g.second;
    }
    const auto choice = chooseItem(w.window, QStringLiteral("导入联系人"), QStringLiteral("导入到哪个分组："),
                                   items, current);
    if (!choice)
        return;
    const std::optional<int> group =
        *choice == 0 ? std::nullopt : std::optional<int>(groups.at(*choice - 1).first);

    // A file that cannot be read or is too large says so itself.
    QByteArray bytes = readImportFile(path);
    std::optional<ContactImport> plan;
    try {
        // Reading and mapping a large file takes seconds: off the window's thread, with a
        // dialog that can stop it before anything is stored.
        plan = readWithProgress<ContactImport>(
            w.window, QStringLiteral("导入联系人"),
            QStringLiteral("正在读取“%1”……").arg(QFileInfo(path).fileName()), bytes.size(),
            [&bytes, group](const std::function<bool(qsizetype)> &goOn) {
                // The other thread reads `bytes` by reference, so it must stay unchanged until
                // readWithProgress() has returned; it is cleared only after that.
                return contactImport(bytes, group, goOn);
            });
    } catch (const DataError &e) {
        throw DataError(readError(path, e));
    }
    bytes.clear(); // the records hold what is stored
    if (!plan)
        return; // cancelled: the data file is as it was
    WaitCursor wait;
    // Placed after the last point where the user can cancel, and before the import, because
    // reloadNotebook() reads the view again and typed text should be stored by then.
    nb->records()->checkBrowseMode();
    const ImportCounts counts = importRecords(db, plan->batch);
    reloadNotebook(w, NotebookId::Contacts);
    QString text = importSummary(QStringLiteral("联系人"), counts, QStringLiteral("姓名和手机相同"));
    if (plan->skippedBinary > 0)
        text +=
            QStringLiteral("\n%1 项照片等图像、声音数据没有对应的栏目，没有导入。").arg(plan->skippedBinary);
    inform(w.window, text);
}

void exportBookmarks(const IoScope &w)
{
    NotebookController *nb = notebook(w, NotebookId::Sites);
    const QString path =
        chooseFile(w.window, {true, QStringLiteral("导出网站收藏"), QStringLiteral("bookmarks.html"),
                              QStringLiteral("书签文件 (*.html *.htm)")});
    if (path.isEmpty())
        return;
    WaitCursor wait;
    nb->records()->checkBrowseMode();
    Database &db = *w.db;
    const QHash<int, QString> names = groupNames(db, nb->descriptor().groupTable);
    // Reads from the table and not from the view, so the sites on show do not limit the export.
    // The positions used below follow this list: 3 is the group, 4 the date.
    QList<QVariantList> rows =
        selectRecords(db, nb->descriptor().recordTable,
                      {QStringLiteral("网站"), QStringLiteral("网址"), QStringLiteral("备注"), kGroupColumn,
                       QStringLiteral("添加日期")});
    // Folders in group order, sites in stored order within each.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) {
        return a.at(3).toInt() < b.at(3).toInt();
    });
    QList<Bookmark> bookmarks;
    for (const QVariantList &r : rows) {
        const int group = r.at(3).toInt();
        // A group number without a name becomes the folder's name: 7 gives the folder “7”, so its
        // sites are still exported.
        const QString folder = names.value(group, QString::number(group));
        bookmarks.append(
            {folder, r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(4).toString()});
    }
    writeFileAtomically(path, bookmarksToHtml(bookmarks));
    inform(w.window,
           QStringLiteral("导出了 %1 个网站到“%2”。").arg(bookmarks.size()).arg(QFileInfo(path).fileName()));
}

void importBookmarks(const IoScope &w)
{
    NotebookController *nb = notebook(w, NotebookId::Sites);
    w.db->requireWritable();
    const QString path = chooseFile(w.window, {false, QStringLiteral("导入浏览器书签"), QString(),
                                               QStringLiteral("书签文件 (*.html *.htm);;所有文件 (*)")});
    if (path.isEmpty())
        return;
    WaitCursor wait;
    const QByteArray bytes = readImportFile(path);
    BookmarkFile file;
    try {
        file = readBookmarksHtml(bytes);
    } catch (const DataError &e) {
        throw DataError(readError(path, e));
    }
    nb->records()->checkBrowseMode();
    // Bookmarks outside any folder go to the group on show, or to 默认分组 under 全部.
    const int topGroup = nb->showsAllGroups() ? -1 : nb->groupNumber();
    const ImportCounts counts = importRecords(*w.db, bookmarkImport(file.bookmarks, topGroup));
    reloadNotebook(w, NotebookId::Sites);
    QString text = importSummary(QStringLiteral("网站"), counts, QStringLiteral("网址相同"));
    if (file.skipped > 0)
        text += QStringLiteral("\n%1 个书签不是网址（javascript:、place: 等），没有导入。").arg(file.skipped);
    if (file.deepFolders > 0)
        text += QStringLiteral("\n%1 个文件夹嵌套超过 %2 层，其中的网站放进了第 %2 层的分组。")
                    .arg(file.deepFolders)
                    .arg(kMaxFolderDepth);
    inform(w.window, text);
}

void exportCsv(const IoScope &w)
{
    const int page = w.pages->currentIndex();
    // The notebook is taken from the tab's position, so the first tabs must follow the order of
    // NotebookId. No page (-1) or a page past the notebooks has no records to export.
    if (page < 0 || page >= notebooks().size())
        return;
    NotebookController *nb = notebook(w, NotebookId(page));
    const NotebookDescriptor &d = nb->descriptor();
    const QString path =
        chooseFile(w.window, {true, QStringLiteral("导出为 CSV"), d.recordTable + QStringLiteral(".csv"),
                              QStringLiteral("CSV 文件 (*.csv)")});
    if (path.isEmpty())
        return;
    WaitCursor wait;
    // Every column of the record but the search mark and the kept file lines; the group by
    // its name.
    QStringList columns;
    for (const ColumnDef &c : nb->records()->definition().columns) {
        if (c.name != QStringLiteral("筛选") && c.name != keptColumn(d.id))
            columns << c.name;
    }
    // This is -1 when the record has no group column; then no field matches it and nothing is
    // replaced by a name.
    const qsizetype groupIndex = columns.indexOf(kGroupColumn);
    const QHash<int, QString> names = groupNames(*w.db, d.groupTable);
    QList<QStringList> lines;
    for (const QVariantList &row : viewRows(nb->records(), columns)) {
        QStringList fields;
        fields.reserve(row.size());
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QVariant &v = row.at(i);
            // Tested before the types, as the group is held as a number: 3 becomes the name of
            // group 3, or “3” when it has none. A null group is not looked up.
            if (i == groupIndex && !v.isNull())
                fields << names.value(v.toInt(), v.toString());
            else if (v.typeId() == QMetaType::Bool)
                fields << (v.toBool() ? QStringLiteral("1") : QStringLiteral("0")); // as the file stores it
            else if (v.typeId() == QMetaType::QDate)
                fields << v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            else
                fields << v.toString();
        }
        lines.append(std::move(fields));
    }
    writeFileAtomically(path, csvBytes(columns, lines));
    inform(w.window,
           QStringLiteral("导出了 %1 条记录到“%2”。").arg(lines.size()).arg(QFileInfo(path).fileName()));
}

void addAction(const IoScope &w, QMenu *menu, const char *name, const QString &text,
               const QKeySequence &shortcut, void (*command)(const IoScope &))
{
    auto *action = new QAction(text, menu);
    action->setObjectName(QString::fromLatin1(name));
    // Set before the action joins the menu, so that it works in the whole window.
    action->setShortcut(shortcut);
    menu->addAction(action);
    // The scope is copied into the handler, because the reference may be gone when the action
    // fires; with the window as context the connection ends with the window. runCommand() receives
    // what the command throws, such as a refusal by requireWritable().
    QObject::connect(action, &QAction::triggered, w.window,
                     [w, command] { runCommand(w.window, [&] { command(w); }); });
}

} // namespace

// Takes effect from the next question on; an empty chooser brings Qt's dialogs back.
void setIoFileChooser(IoFileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

// The position the chooser returns is used to index the groups, so it must lie within the items it
// was given.
void setIoItemChooser(IoItemChooser chooser)
{
    itemChooser() = std::move(chooser);
}

void setIoProgressDelay(int ms)
{
    progressDelay() = ms;
}

// The scope's pointers are used each time an action fires, so the data file, the pages and the
// notebooks must live as long as the actions can be triggered.
void addIoActions(const IoScope &scope, QMenu *menu)
{
    addAction(scope, menu, "action_vcard_export", QStringLiteral("导出联系人（vCard）..."),
              QKeySequence(Qt::CTRL | Qt::Key_E), exportContacts);
    addAction(scope, menu, "action_vcard_import", QStringLiteral("导入联系人（vCard）..."),
              QKeySequence(Qt::CTRL | Qt::Key_I), importContacts);
    addAction(scope, menu, "action_bookmarks_export", QStringLiteral("导出网站收藏为浏览器书签..."),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), exportBookmarks);
    addAction(scope, menu, "action_bookmarks_import", QStringLiteral("导入浏览器书签..."),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), importBookmarks);
    addAction(scope, menu, "action_csv_export", QStringLiteral("导出当前视图为 CSV..."),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), exportCsv);
}
