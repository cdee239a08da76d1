// The program's real work at 1,000, 10,000 and 100,000 records per notebook, each figure
// beside the same work done by the bare engine (the sqlite3 API on an open SQLCipher
// connection to the same file) and, where it applies, by the usual Qt way (QSqlTableModel
// and QSortFilterProxyModel on an unencrypted copy). Not a test: it reports, it never fails
// on a time.
//
//   qelvar_bench [--sizes=1000,10000,100000] [--cache=DIR] [--markdown=FILE] [benchmark flags]
//
// Data files are made once into the cache folder and copied before a run, so a run never
// changes them.
#include "bench_report.h"
#include "datagen.h"

#include "app/app_settings.h"
#include "app/backups.h"
#include "app/clock.h"
#include "app/compaction.h"
#include "app/paths.h"
#include "base/notebook.h"
#include "bound/db_combo_box.h"
#include "bound/db_edit.h"
#include "bound/db_grid.h"
#include "bound/db_lookup_combo_box.h"
#include "bound/table_view_model.h"
#include "data/chinese_order.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/like_function.h"
#include "data/pinyin.h"
#include "data/record_import.h"
#include "data/schema.h"
#include "data/structure_check.h"
#include "data/table_view.h"
#include "desktop/window_lock.h"
#include "findall/find_all_model.h"
#include "findall/find_all_window.h"
#include "notebooks/find_all.h"
#include "notebooks/notebook_ui.h"
#include "notebooks/search.h"
#include "tools/records_io.h"
#include "tools/reminders.h"
#include "tools/text_files.h"
#include "ui/main_window.h"
#include "users/file_key.h"
#include "users/login_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <sodium.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 1;
// Part of the cached file names: a changed generator makes new files.
constexpr int kGeneratorVersion = 3; // 3: the covering index of the birthdays

// Two search texts of like selectivity (the two commonest surnames, a few in a hundred
// contacts): alternating them makes every search a new one.
const QString kTextA = QStringLiteral("王");
const QString kTextB = QStringLiteral("李");
// Two named groups to switch between.
constexpr int kGroupA = 3;
constexpr int kGroupB = 4;
constexpr int kAllGroup = 0;

const QString kContacts = QStringLiteral("通讯录");

QString g_modalText; // the text of a message box the program showed during a benchmark

// ---------------------------------------------------------------------------------------
// The bare engine.

class RawError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Stmt {
public:
    Stmt(sqlite3 *db, const QString &sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw RawError(std::string("prepare: ") + sqlite3_errmsg(db) + " in " + text.constData());
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    Stmt &reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_next = 1;
        return *this;
    }
    Stmt &bind(qint64 v)
    {
        sqlite3_bind_int64(m_stmt, m_next++, v);
        return *this;
    }
    Stmt &bind(const QByteArray &utf8)
    {
        sqlite3_bind_text(m_stmt, m_next++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Steps to the end; returns the first column of each row as an id.
    std::vector<qint64> ids()
    {
        std::vector<qint64> out;
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW)
            out.push_back(sqlite3_column_int64(m_stmt, 0));
        finish(rc);
        return out;
    }
    // Steps to the end, touching every column of every row as the program reads them.
    qint64 touchAll()
    {
        qint64 bytes = 0;
        int rc;
        const int n = sqlite3_column_count(m_stmt);
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(m_stmt, c) == SQLITE_INTEGER)
                    bytes += sqlite3_column_int64(m_stmt, c) & 1;
                else
                    bytes += sqlite3_column_bytes(m_stmt, c) + (sqlite3_column_text(m_stmt, c) != nullptr);
            }
        }
        finish(rc);
        return bytes;
    }
    int run()
    {
        const int rc = sqlite3_step(m_stmt);
        finish(rc);
        return sqlite3_changes(m_db);
    }

private:
    void finish(int rc)
    {
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            throw RawError(std::string("step: ") + sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    int m_next = 1;
};

void rawExec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string text = err ? err : "?";
        sqlite3_free(err);
        throw RawError(std::string(sql) + ": " + text);
    }
}

// Opens the file with its key as the program does: the key, a first read that checks it,
// the same pragmas.
sqlite3 *rawOpen(const QString &path, const QString &passphrase)
{
    sqlite3 *db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(p.constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw RawError("open failed");
    }
    const QByteArray key = passphrase.toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    rawExec(db, "PRAGMA cipher_page_size = 4096");
    rawExec(db, "SELECT count(*) FROM sqlite_master");
    rawExec(db, "PRAGMA journal_mode=DELETE");
    rawExec(db, "PRAGMA synchronous=FULL");
    rawExec(db, "PRAGMA cache_size=-65536");
    rawExec(db, "PRAGMA temp_store=MEMORY");
    return db;
}

QString q(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// filtered: the rows come from a pattern test of every row and are sorted afterwards (the
// unary plus keeps the engine off the order's index, as the program's views do).
// A text column sorts by its stored Chinese sort key, as the program's views do.
QString orderBy(const QString &column, bool text, bool descending = false, bool filtered = false)
{
    return QStringLiteral(" ORDER BY %1%2 %3, rowid")
        .arg(filtered ? QStringLiteral("+") : QString(), q(text ? schema::sortKeyColumn(column) : column),
             descending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
}

// The combined search of the Contacts notebook, written out by hand as the program's
// filter compiler writes it: contains on every column but 性别, 婚否 and 血型 in one call of
// the connection's qelvar_like_any, equals on those three.
QString combinedSql()
{
    const NotebookDescriptor &nb = notebook(NotebookId::Contacts);
    QStringList contains;
    QStringList parts;
    for (const QString &c : nb.combinedColumns) {
        if (nb.equalsColumns.contains(c))
            parts << QStringLiteral("%1 = ? COLLATE NOCASE").arg(q(c));
        else
            contains << q(c);
    }
    parts.prepend(QStringLiteral("qelvar_like_any(?, '\\', %1)").arg(contains.join(QStringLiteral(", "))));
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

void bindCombined(Stmt &s, const QString &text)
{
    const NotebookDescriptor &nb = notebook(NotebookId::Contacts);
    s.bind((QLatin1Char('%') + text + QLatin1Char('%')).toUtf8());
    for (const QString &c : nb.combinedColumns) {
        if (nb.equalsColumns.contains(c))
            s.bind(text.toUtf8());
    }
}

// Reads one record whole: what the bound boxes of a page show of the current record.
struct RowReader {
    explicit RowReader(sqlite3 *db, const QString &table)
        : stmt(db, QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid = ?").arg(q(table)))
    {
    }
    void read(const std::vector<qint64> &ids, size_t index = 0)
    {
        if (index < ids.size())
            benchmark::DoNotOptimize(stmt.reset().bind(ids[index]).touchAll());
    }
    Stmt stmt;
};

// The fifteen views of the main window as they open on a generated file (every notebook
// on "全部", each sorted by its first column), each with its current record.
void rawStartupQueries(sqlite3 *db)
{
    struct View {
        const char *table;
        const char *where;
        const char *order;
        bool text;
    };
    static const View views[] = {
        {"用户表", nullptr, nullptr, false},
        {"初始化", nullptr, nullptr, false},
        {"备忘录分组", nullptr, nullptr, false},
        {"备忘录", nullptr, "日期", false},
        {"备忘录分组", nullptr, nullptr, false},
        {"备忘录分组", "\"分组\" <> '全部' COLLATE NOCASE", nullptr, false},
        {"通讯录", nullptr, "姓名", true},
        {"通讯录分组", nullptr, nullptr, false},
        {"通讯录分组", "\"分组\" <> '全部' COLLATE NOCASE", nullptr, false},
        {"葵花宝典", nullptr, "标题", true},
        {"葵花宝典分组", nullptr, nullptr, false},
        {"葵花宝典分组", "\"分组\" <> '全部' COLLATE NOCASE", nullptr, false},
        {"网站收藏", nullptr, "网站", true},
        {"网站收藏分组", nullptr, nullptr, false},
        {"网站收藏分组", "\"分组\" <> '全部' COLLATE NOCASE", nullptr, false},
    };
    for (const View &v : views) {
        const QString table = QString::fromUtf8(v.table);
        QString sql = QStringLiteral("SELECT rowid FROM %1").arg(q(table));
        if (v.where)
            sql += QStringLiteral(" WHERE ") + QString::fromUtf8(v.where);
        sql += v.order ? orderBy(QString::fromUtf8(v.order), v.text) : QStringLiteral(" ORDER BY rowid");
        Stmt s(db, sql);
        const std::vector<qint64> ids = s.ids();
        RowReader(db, table).read(ids);
    }
}

// ---------------------------------------------------------------------------------------
// Data sets.

struct Dataset {
    int n = 0;
    QString cacheFile;
    QString plainFile;
    QString workFile;
    QString passphrase;

    std::unique_ptr<TForm_qvr> window;

    QString peerConnection;
    std::unique_ptr<QSqlTableModel> peerGroups; // the group view: filtered in SQL
    std::unique_ptr<QSqlTableModel> peerAll;    // every contact, for search and sort
    std::unique_ptr<QSortFilterProxyModel> peerGroupsSorted;
    std::unique_ptr<QSortFilterProxyModel> peerProxy;

    void dropWindow() { window.reset(); }
    void dropPeer()
    {
        peerProxy.reset();
        peerGroupsSorted.reset();
        peerAll.reset();
        peerGroups.reset();
        if (!peerConnection.isEmpty()) {
            QSqlDatabase::database(peerConnection, false).close();
            QSqlDatabase::removeDatabase(peerConnection);
            peerConnection.clear();
        }
    }
};

std::map<int, std::unique_ptr<Dataset>> g_datasets;
Dataset *g_active = nullptr;

// Only one data set holds a window and the peer's models at a time: memory for the next.
void activate(Dataset *ds)
{
    if (g_active && g_active != ds) {
        g_active->dropWindow();
        g_active->dropPeer();
    }
    g_active = ds;
}

QString sizeTag(int n)
{
    return QStringLiteral("n%1-s%2-v%3").arg(n).arg(kSeed).arg(kGeneratorVersion);
}

void prepareDataset(Dataset &ds, const QString &cacheDir, const QString &workDir)
{
    ds.cacheFile = QDir(cacheDir).filePath(QStringLiteral("qelvar-%1.dat").arg(sizeTag(ds.n)));
    ds.plainFile = QDir(cacheDir).filePath(QStringLiteral("plain-%1.db").arg(sizeTag(ds.n)));
    ds.workFile = QDir(workDir).filePath(QStringLiteral("qelvar-%1.dat").arg(ds.n));
    ds.passphrase = AppSettings(ds.cacheFile).dataFilePassword();
    QElapsedTimer t;
    if (!QFile::exists(ds.cacheFile)) {
        std::fprintf(stderr, "making %s ...\n", qPrintable(ds.cacheFile));
        t.start();
        generateDataFile(ds.cacheFile + QStringLiteral(".part"), ds.passphrase, ds.n, kSeed);
        QFile::rename(ds.cacheFile + QStringLiteral(".part"), ds.cacheFile);
        std::fprintf(stderr, "  %.1f s\n", double(t.elapsed()) / 1000.0);
    }
    {
        // Opening adds what a newer program keeps in the file (indexes), once.
        Database db;
        db.open(ds.cacheFile, ds.passphrase);
    }
    if (!QFile::exists(ds.plainFile) ||
        QFileInfo(ds.plainFile).lastModified() < QFileInfo(ds.cacheFile).lastModified()) {
        std::fprintf(stderr, "making the unencrypted copy %s ...\n", qPrintable(ds.plainFile));
        QFile::remove(ds.plainFile);
        Database db;
        db.open(ds.cacheFile, ds.passphrase);
        db.exec(QStringLiteral("ATTACH DATABASE ? AS plain KEY ''"), {ds.plainFile});
        db.exec(QStringLiteral("PRAGMA plain.page_size = 4096"));
        db.query(QStringLiteral("SELECT sqlcipher_export('plain')"));
        db.exec(QStringLiteral("DETACH DATABASE plain"));
    }
    QFile::remove(ds.workFile);
    QFile::remove(paths::tempFilePath(ds.workFile));
    if (!QFile::copy(ds.cacheFile, ds.workFile))
        throw RawError("cannot copy the data file into the work folder");
    QFile::setPermissions(ds.workFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TForm_qvr &window(Dataset &ds)
{
    activate(&ds);
    if (!ds.window)
        ds.window = std::make_unique<TForm_qvr>(ds.workFile);
    return *ds.window;
}

template <class T> T *control(TForm_qvr &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromUtf8(name));
    if (!c)
        throw RawError(std::string("no control ") + name);
    return c;
}

// The Contacts page's controls, as the window holds them: looking them up by name searches
// the window's whole tree (about a millisecond), which is the benchmark's cost, not the user's.
const NotebookPage &contactsPage(TForm_qvr &w)
{
    return w.controls().page(NotebookId::Contacts);
}

// The user picks a group in the Contacts group selector.
void chooseGroup(TForm_qvr &w, int fz)
{
    DBLookupComboBox *box = contactsPage(w).groupSelector;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).toInt() == fz) {
            emit box->activated(i);
            return;
        }
    }
    throw RawError("no such group");
}

// The user types a text into the Contacts search line with a field chosen, and presses Enter.
void typeSearch(TForm_qvr &w, const QString &field, const QString &text)
{
    DBComboBox *fields = contactsPage(w).searchFieldList;
    fields->setCurrentIndex(fields->findText(field));
    contactsPage(w).searchLine->setText(text);
}

void pressEnter(TForm_qvr &w)
{
    w.DBEdit_txl_ssnrKeyPress();
}

TableView *contacts(TForm_qvr &w)
{
    return w.view(QStringLiteral("ADOTable_txl"));
}

bool failed(benchmark::State &state)
{
    if (g_modalText.isEmpty())
        return false;
    state.SkipWithError(g_modalText.toUtf8().constData());
    g_modalText.clear();
    return true;
}

// A benchmark body that may throw: the error ends that benchmark, not the run.
template <class F> void guarded(benchmark::State &state, F body)
{
    try {
        body();
    } catch (const DataError &e) {
        state.SkipWithError(e.message().toUtf8().constData());
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

// ---------------------------------------------------------------------------------------
// The peer: the usual Qt way on an unencrypted copy.

QSqlDatabase peerDatabase(Dataset &ds)
{
    activate(&ds);
    if (ds.peerConnection.isEmpty()) {
        ds.peerConnection = QStringLiteral("peer-%1").arg(ds.n);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ds.peerConnection);
        db.setDatabaseName(ds.plainFile);
        if (!db.open())
            throw RawError(db.lastError().text().toStdString());
    }
    return QSqlDatabase::database(ds.peerConnection);
}

void fetchAll(QSqlTableModel &m)
{
    while (m.canFetchMore())
        m.fetchMore();
}

void selectAll(QSqlTableModel &m)
{
    if (!m.select())
        throw RawError(m.lastError().text().toStdString());
    fetchAll(m);
}

QSortFilterProxyModel *sortedByName(QAbstractItemModel *source, QSortFilterProxyModel *proxy)
{
    proxy->setSourceModel(source);
    proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy->setFilterKeyColumn(-1);
    proxy->sort(0, Qt::AscendingOrder);
    return proxy;
}

QSqlTableModel &peerGroups(Dataset &ds)
{
    QSqlDatabase db = peerDatabase(ds);
    if (!ds.peerGroups) {
        ds.peerGroups = std::make_unique<QSqlTableModel>(nullptr, db);
        ds.peerGroups->setTable(kContacts);
        ds.peerGroups->setEditStrategy(QSqlTableModel::OnManualSubmit);
        ds.peerGroupsSorted = std::make_unique<QSortFilterProxyModel>();
        sortedByName(ds.peerGroups.get(), ds.peerGroupsSorted.get());
    }
    return *ds.peerGroups;
}

QSortFilterProxyModel &peerAll(Dataset &ds)
{
    QSqlDatabase db = peerDatabase(ds);
    if (!ds.peerAll) {
        ds.peerAll = std::make_unique<QSqlTableModel>(nullptr, db);
        ds.peerAll->setTable(kContacts);
        ds.peerAll->setEditStrategy(QSqlTableModel::OnManualSubmit);
        selectAll(*ds.peerAll);
        ds.peerProxy = std::make_unique<QSortFilterProxyModel>();
        sortedByName(ds.peerAll.get(), ds.peerProxy.get());
    }
    ds.peerProxy->setFilterFixedString(QString());
    return *ds.peerProxy;
}

QString peerEngineVersion()
{
    const QString name = QStringLiteral("peer-version");
    QString version;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT sqlite_version()"), db);
            if (query.next())
                version = query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return version;
}

// ---------------------------------------------------------------------------------------
// Scenarios. Each runs its operation once before timing (page cache, file cache and
// the program's own caches as a user's second try finds them), then alternates between
// two variants so that no run repeats the one before it.

// The operation gets its number and whether the clock runs (not in the first, untimed one).
template <class Op> void measure(benchmark::State &state, Op op)
{
    int k = 0;
    op(k++, false);
    for (auto _ : state)
        op(k++, true);
}

// Leaves a part of an operation out of the time.
class Untimed {
public:
    Untimed(benchmark::State &state, bool timed) : m_state(state), m_timed(timed)
    {
        if (m_timed)
            m_state.PauseTiming();
    }
    ~Untimed()
    {
        if (m_timed)
            m_state.ResumeTiming();
    }
    Untimed(const Untimed &) = delete;
    Untimed &operator=(const Untimed &) = delete;

private:
    benchmark::State &m_state;
    bool m_timed;
};

void startupOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        ds->dropWindow(); // each start-up is the only window on the file
        std::unique_ptr<TForm_qvr> w;
        measure(state, [&](int, bool timed) {
            {
                Untimed untimed(state, timed);
                w.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            w = std::make_unique<TForm_qvr>(ds->workFile);
        });
        w.reset();
    });
}

void startupRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        sqlite3 *db = nullptr;
        measure(state, [&](int, bool timed) {
            {
                Untimed untimed(state, timed);
                sqlite3_close(db);
            }
            db = rawOpen(ds->workFile, ds->passphrase);
            rawStartupQueries(db);
        });
        sqlite3_close(db);
    });
}

void groupOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        // After a change to the table the first choice is the engine's and the second reads
        // the lists of every group's rows (the counter lists_ms); the timed ones after take
        // their group's list.
        w.database()->exec(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE rowid = (SELECT min(rowid) FROM %1)")
                               .arg(q(kContacts), q(QStringLiteral("分组"))));
        chooseGroup(w, kGroupB);
        QElapsedTimer lists;
        lists.start();
        chooseGroup(w, kGroupA);
        state.counters["lists_ms"] = double(lists.nsecsElapsed()) / 1e6;
        measure(state, [&](int k, bool) { chooseGroup(w, (k % 2) ? kGroupB : kGroupA); });
        state.counters["rows"] = contacts(w)->recordCount();
        failed(state);
    });
}

void groupRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        sqlite3 *db = window(*ds).database()->handle();
        Stmt s(
            db,
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?").arg(q(kContacts), q(QStringLiteral("分组"))) +
                orderBy(QStringLiteral("姓名"), true));
        RowReader row(db, kContacts);
        size_t rows = 0;
        measure(state, [&](int k, bool) {
            const std::vector<qint64> ids = s.reset().bind((k % 2) ? kGroupB : kGroupA).ids();
            row.read(ids);
            rows = ids.size();
        });
        state.counters["rows"] = double(rows);
    });
}

void groupPeer(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        QSqlTableModel &m = peerGroups(*ds);
        measure(state, [&](int k, bool) {
            m.setFilter(QStringLiteral("分组=%1").arg((k % 2) ? kGroupB : kGroupA));
            selectAll(m);
        });
        state.counters["rows"] = ds->peerGroupsSorted->rowCount();
    });
}

void searchOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        chooseGroup(w, kAllGroup);
        measure(state, [&](int k, bool timed) {
            {
                Untimed untimed(state, timed);
                typeSearch(w, kCombined, (k % 2) ? kTextB : kTextA);
            }
            pressEnter(w);
            // The index is read behind the first search; the timed ones search with it in.
            if (!timed)
                w.database()->waitForIndexes();
        });
        state.counters["rows"] = contacts(w)->recordCount();
        failed(state);
    });
}

void searchRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        sqlite3 *db = window(*ds).database()->handle();
        Stmt s(db, QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(q(kContacts), combinedSql()) +
                       orderBy(QStringLiteral("姓名"), true, false, true));
        RowReader row(db, kContacts);
        size_t rows = 0;
        measure(state, [&](int k, bool) {
            s.reset();
            bindCombined(s, (k % 2) ? kTextB : kTextA);
            const std::vector<qint64> ids = s.ids();
            row.read(ids);
            rows = ids.size();
        });
        state.counters["rows"] = double(rows);
    });
}

// The first search after start-up: a new window on the file (its connection's page cache
// empty, the file in the system's cache), the text typed, Enter. pauseMs: the time between
// the first key and Enter, in which the search index is read (0: Enter at once).
void firstSearch(benchmark::State &state, Dataset *ds, int pauseMs)
{
    guarded(state, [&] {
        activate(ds);
        ds->dropWindow();
        std::unique_ptr<TForm_qvr> w;
        measure(state, [&](int k, bool timed) {
            const QString text = (k % 2) ? kTextB : kTextA;
            {
                Untimed untimed(state, timed);
                w.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                w = std::make_unique<TForm_qvr>(ds->workFile);
                w->show();
                for (int i = 0; i < 5; ++i)
                    QCoreApplication::processEvents();
                typeSearch(*w, kCombined, text);
            }
            {
                // The first key starts reading the index; typing the rest takes the pause.
                auto *line = control<DBEdit>(*w, "DBEdit_txl_ssnr");
                emit line->textEdited(text);
                if (pauseMs > 0) {
                    Untimed untimed(state, timed);
                    QElapsedTimer typing;
                    typing.start();
                    while (typing.elapsed() < pauseMs)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                }
            }
            pressEnter(*w);
            state.counters["rows"] = contacts(*w)->recordCount();
        });
        w.reset();
        failed(state);
    });
}

void firstSearchOurs(benchmark::State &state, Dataset *ds)
{
    firstSearch(state, ds, 0);
}

void firstSearchPausedOurs(benchmark::State &state, Dataset *ds)
{
    firstSearch(state, ds, 1000);
}

// Closes the engine's connection and opens a new one as the program's start does: the
// program's SQL functions installed and the start's queries run.
sqlite3 *reopenAsAtStart(sqlite3 *db, Dataset *ds)
{
    sqlite3_close(db);
    db = rawOpen(ds->workFile, ds->passphrase);
    installLikeFunction(db);
    pinyin::installPinyinFunction(db);
    chinese_order::installFunctions(db);
    rawStartupQueries(db);
    return db;
}

// The engine's first search: a new connection, the combined search, the first record.
void firstSearchRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        ds->dropWindow();
        sqlite3 *db = nullptr;
        size_t rows = 0;
        measure(state, [&](int k, bool timed) {
            {
                Untimed untimed(state, timed);
                db = reopenAsAtStart(db, ds);
            }
            Stmt s(db, QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(q(kContacts), combinedSql()) +
                           orderBy(QStringLiteral("姓名"), true, false, true));
            bindCombined(s, (k % 2) ? kTextB : kTextA);
            const std::vector<qint64> ids = s.ids();
            RowReader row(db, kContacts);
            row.read(ids);
            rows = ids.size();
        });
        sqlite3_close(db);
        state.counters["rows"] = double(rows);
    });
}

// Another process keeping one core busy while it lives (a shell spinning), as other work
// on the machine would.
class BusyCore {
public:
    BusyCore()
    {
        m_spinner.start(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        if (!m_spinner.waitForStarted())
            throw RawError("the spinning process did not start");
    }
    ~BusyCore()
    {
        m_spinner.kill();
        m_spinner.waitForFinished();
    }
    BusyCore(const BusyCore &) = delete;
    BusyCore &operator=(const BusyCore &) = delete;

private:
    QProcess m_spinner;
};

void firstSearchLoadedOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        const BusyCore busy;
        firstSearch(state, ds, 0);
    });
}

void firstSearchPausedLoadedOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        const BusyCore busy;
        firstSearch(state, ds, 1000);
    });
}

void firstSearchLoadedRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        const BusyCore busy;
        firstSearchRaw(state, ds);
    });
}

void searchPeer(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        QSortFilterProxyModel &proxy = peerAll(*ds);
        measure(state, [&](int k, bool) { proxy.setFilterFixedString((k % 2) ? kTextB : kTextA); });
        state.counters["rows"] = proxy.rowCount();
        proxy.setFilterFixedString(QString());
    });
}

void markingOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        chooseGroup(w, kGroupA);
        measure(state, [&](int k, bool timed) {
            {
                Untimed untimed(state, timed);
                typeSearch(w, kCombined, (k % 2) ? kTextB : kTextA);
            }
            pressEnter(w);
            // The index is read behind the first search; the timed ones search with it in.
            if (!timed)
                w.database()->waitForIndexes();
        });
        if (contacts(w)->filter() != kMarkFilter)
            throw RawError("the marking search did not end in the mark view");
        state.counters["rows"] = contacts(w)->recordCount();
        failed(state);
    });
}

struct RawMarking {
    explicit RawMarking(sqlite3 *db)
        : db(db), cond(QStringLiteral("(%1 = ? AND %2)").arg(q(QStringLiteral("分组")), combinedSql())),
          clear(db, QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %2 = 1 AND NOT coalesce((%3), 0)")
                        .arg(q(kContacts), q(QStringLiteral("筛选")), cond)),
          set(db, QStringLiteral("UPDATE %1 SET %2 = 1 WHERE (%3) AND coalesce(%2, 0) <> 1")
                      .arg(q(kContacts), q(QStringLiteral("筛选")), cond)),
          marked(db, QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?")
                             .arg(q(kContacts), q(QStringLiteral("筛选"))) +
                         orderBy(QStringLiteral("姓名"), true)),
          row(db, kContacts)
    {
    }
    // Marks the group's matches, clears every other mark, reads the mark view.
    std::vector<qint64> run(int group, const QString &text)
    {
        rawExec(db, "BEGIN IMMEDIATE");
        clear.reset().bind(group);
        bindCombined(clear, text);
        clear.run();
        set.reset().bind(group);
        bindCombined(set, text);
        set.run();
        rawExec(db, "COMMIT");
        return marked.reset().bind(1).ids();
    }
    sqlite3 *db;
    QString cond;
    Stmt clear, set, marked;
    RowReader row;
};

void markingRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        RawMarking m(window(*ds).database()->handle());
        size_t rows = 0;
        measure(state, [&](int k, bool) {
            const std::vector<qint64> ids = m.run(kGroupA, (k % 2) ? kTextB : kTextA);
            m.row.read(ids);
            rows = ids.size();
        });
        state.counters["rows"] = double(rows);
    });
}

// Alternating mobile numbers: a change that keeps the record among the matches.
QString mobileFor(int k)
{
    return (k % 2) ? QStringLiteral("13900000001") : QStringLiteral("13900000002");
}

void saveOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        chooseGroup(w, kGroupA);
        typeSearch(w, kCombined, kTextA);
        pressEnter(w);
        TableView *v = contacts(w);
        if (v->filter() != kMarkFilter || v->recordCount() == 0)
            throw RawError("no mark view to save in");
        v->moveTo(v->recordCount() / 2);
        const int position = v->recNo();
        measure(state, [&](int k, bool timed) {
            {
                Untimed untimed(state, timed);
                v->setField(QStringLiteral("手机"), mobileFor(k));
            }
            w.Button_txlbcClick();
        });
        if (v->recNo() != position || v->isEditing())
            throw RawError("the save did not end on the saved record");
        state.counters["rows"] = v->recordCount();
        failed(state);
    });
}

void saveRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        sqlite3 *db = window(*ds).database()->handle();
        RawMarking m(db);
        std::vector<qint64> ids = m.run(kGroupA, kTextA);
        if (ids.empty())
            throw RawError("no mark view to save in");
        const size_t position = ids.size() / 2;
        const qint64 id = ids[position];
        Stmt update(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                            .arg(q(kContacts), q(QStringLiteral("手机"))));
        measure(state, [&](int k, bool) {
            update.reset().bind(mobileFor(k).toUtf8()).bind(id).run();
            ids = m.run(kGroupA, kTextA);
            m.row.read(ids, position);
        });
        state.counters["rows"] = double(ids.size());
    });
}

void titleOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        chooseGroup(w, kAllGroup);
        contacts(w)->setSort(QStringLiteral("姓名 ASC"));
        measure(state, [&](int, bool) { w.DBGrid_txl_bgTitleClick(0); });
        state.counters["rows"] = contacts(w)->recordCount();
        failed(state);
    });
}

void titleRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        sqlite3 *db = window(*ds).database()->handle();
        Stmt asc(db, QStringLiteral("SELECT rowid FROM %1").arg(q(kContacts)) +
                         orderBy(QStringLiteral("姓名"), true));
        Stmt desc(db, QStringLiteral("SELECT rowid FROM %1").arg(q(kContacts)) +
                          orderBy(QStringLiteral("姓名"), true, true));
        RowReader row(db, kContacts);
        size_t rows = 0;
        measure(state, [&](int k, bool) {
            const std::vector<qint64> ids = ((k % 2) ? asc : desc).reset().ids();
            row.read(ids);
            rows = ids.size();
        });
        state.counters["rows"] = double(rows);
    });
}

void titlePeer(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        QSortFilterProxyModel &proxy = peerAll(*ds);
        measure(state,
                [&](int k, bool) { proxy.sort(0, (k % 2) ? Qt::AscendingOrder : Qt::DescendingOrder); });
        state.counters["rows"] = proxy.rowCount();
        proxy.sort(0, Qt::AscendingOrder);
    });
}

// Two pinyin searches by 姓名 of like selectivity: initials, and a full reading.
const QString kPinyinA = QStringLiteral("zw");
const QString kPinyinB = QStringLiteral("lina");

void pinyinOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        chooseGroup(w, kAllGroup);
        measure(state, [&](int k, bool timed) {
            {
                Untimed untimed(state, timed);
                typeSearch(w, QStringLiteral("姓名"), (k % 2) ? kPinyinB : kPinyinA);
            }
            pressEnter(w);
            // The index is read behind the first search; the timed ones search with it in.
            if (!timed)
                w.database()->waitForIndexes();
        });
        state.counters["rows"] = contacts(w)->recordCount();
        failed(state);
    });
}

void pinyinRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        sqlite3 *db = window(*ds).database()->handle();
        Stmt s(db,
               QStringLiteral("SELECT rowid FROM %1 WHERE (%2 LIKE ? ESCAPE '\\' OR qelvar_pinyin(?, %2))")
                       .arg(q(kContacts), q(QStringLiteral("姓名"))) +
                   orderBy(QStringLiteral("姓名"), true, false, true));
        RowReader row(db, kContacts);
        size_t rows = 0;
        measure(state, [&](int k, bool) {
            const QString text = (k % 2) ? kPinyinB : kPinyinA;
            const std::vector<qint64> ids = s.reset()
                                                .bind((QLatin1Char('%') + text + QLatin1Char('%')).toUtf8())
                                                .bind(text.toUtf8())
                                                .ids();
            row.read(ids);
            rows = ids.size();
        });
        state.counters["rows"] = double(rows);
    });
}

// The file as the program wrote it before the Chinese sort keys: the same records in
// tables without key columns, with the case-blind sort indexes. Made once per size.
QString olderFile(Dataset &ds)
{
    const QString older =
        QFileInfo(ds.cacheFile).dir().filePath(QStringLiteral("older-%1.dat").arg(sizeTag(ds.n)));
    if (QFile::exists(older))
        return older;
    const QString part = older + QStringLiteral(".part");
    QFile::remove(part);
    sqlite3 *db = rawOpen(ds.cacheFile, ds.passphrase);
    try {
        Stmt attach(db, QStringLiteral("ATTACH DATABASE ? AS older KEY ?"));
        attach.bind(QFile::encodeName(part)).bind(ds.passphrase.toUtf8()).run();
        rawExec(db, "PRAGMA older.cipher_page_size = 4096");
        rawExec(db, "BEGIN");
        for (const TableDef &t : schema::tables()) {
            QStringList cols, defs;
            for (const ColumnDef &c : t.columns) {
                cols << q(c.name);
                defs << q(c.name) + QLatin1Char(' ') + schema::sqlType(c.type);
            }
            rawExec(db, QStringLiteral("CREATE TABLE older.%1 (%2)")
                            .arg(q(t.name), defs.join(QStringLiteral(", ")))
                            .toUtf8()
                            .constData());
            rawExec(db, QStringLiteral("INSERT INTO older.%1 (rowid, %2) SELECT rowid, %2 FROM main.%1")
                            .arg(q(t.name), cols.join(QStringLiteral(", ")))
                            .toUtf8()
                            .constData());
        }
        for (const auto &[table, columns] : schema::sortedColumns()) {
            rawExec(db,
                    QStringLiteral("CREATE INDEX older.%1 ON %2 (%3)")
                        .arg(q(QStringLiteral("ix_%1_group").arg(table)), q(table), q(QStringLiteral("分组")))
                        .toUtf8()
                        .constData());
            rawExec(db,
                    QStringLiteral("CREATE INDEX older.%1 ON %2 (%3)")
                        .arg(q(QStringLiteral("ix_%1_mark").arg(table)), q(table), q(QStringLiteral("筛选")))
                        .toUtf8()
                        .constData());
            for (const QString &column : columns) {
                const QString key =
                    q(column) +
                    (column == QStringLiteral("日期") ? QString() : QStringLiteral(" COLLATE NOCASE"));
                rawExec(db, QStringLiteral("CREATE INDEX older.%1 ON %2 (%3)")
                                .arg(q(QStringLiteral("ix_%1_by_%2").arg(table, column)), q(table), key)
                                .toUtf8()
                                .constData());
                rawExec(db, QStringLiteral("CREATE INDEX older.%1 ON %2 (%3, %4)")
                                .arg(q(QStringLiteral("ix_%1_group_by_%2").arg(table, column)), q(table),
                                     q(QStringLiteral("分组")), key)
                                .toUtf8()
                                .constData());
            }
        }
        rawExec(db, "COMMIT");
        rawExec(db, "DETACH DATABASE older");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    QFile::rename(part, older);
    return older;
}

// The one-time work when the program opens a file made before the sort keys: key
// columns, every record's keys, their indexes.
void migrationOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        ds->dropWindow();
        const QString older = olderFile(*ds);
        const QString target = QFileInfo(ds->workFile).dir().filePath(QStringLiteral("older-work.dat"));
        measure(state, [&](int, bool timed) {
            {
                Untimed untimed(state, timed);
                QFile::remove(target);
                if (!QFile::copy(older, target))
                    throw RawError("cannot copy the older file");
            }
            Database db;
            db.open(target, ds->passphrase);
        });
        QFile::remove(target);
    });
}

void scrollOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        chooseGroup(w, kAllGroup);
        contacts(w)->setSort(QStringLiteral("姓名 ASC"));
        QAbstractItemModel *model = control<DBGrid>(w, "DBGrid_txl_bg")->model();
        const int rows = model->rowCount();
        const int columns = model->columnCount();
        measure(state, [&](int, bool) {
            qint64 chars = 0;
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c)
                    chars += model->data(model->index(r, c)).toString().size();
            }
            benchmark::DoNotOptimize(chars);
        });
        state.counters["rows"] = rows;
    });
}

void scrollRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        sqlite3 *db = window(*ds).database()->handle();
        Stmt s(db, QStringLiteral("SELECT %1 FROM %2")
                           .arg(QStringList{q(QStringLiteral("姓名")), q(QStringLiteral("备注")),
                                            q(QStringLiteral("手机"))}
                                    .join(QStringLiteral(", ")),
                                q(kContacts)) +
                       orderBy(QStringLiteral("姓名"), true));
        measure(state, [&](int, bool) { benchmark::DoNotOptimize(s.reset().touchAll()); });
        state.counters["rows"] = ds->n;
    });
}

void compactOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        // The command as the user clicks it: save, compacted copy, durable replacement,
        // open and restore again.
        for (auto _ : state)
            w.Button_ysClick();
        failed(state);
    });
}

// Pushes a file (or a folder's entries) to the disk, as a durable replacement does.
// The reminders of the next 7 days after the login: every contact's birthday (one in
// ten marked 农历) and the memos of those days, on a day inside the memos' dates.
const QDate kReminderDay(2024, 6, 5);
constexpr int kReminderDays = 7;

void markLunarBirthdays(TForm_qvr &w)
{
    w.database()->exec(QStringLiteral("UPDATE \"通讯录\" SET \"农历\" = (rowid % 10 = 0)"));
}

void remindersOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        markLunarBirthdays(w);
        size_t found = 0;
        // The first run also lays out the lunar years of every birth year from ICU.
        double coldMs = 0;
        measure(state, [&](int k, bool timed) {
            QElapsedTimer clock;
            clock.start();
            found = computeReminders(*w.database(), kReminderDay.addDays(k % 2), kReminderDays).size();
            if (!timed)
                coldMs = double(clock.nsecsElapsed()) / 1e6;
        });
        state.counters["rows"] = double(found);
        state.counters["first_ms"] = coldMs;
    });
}

void remindersRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        markLunarBirthdays(w);
        sqlite3 *db = w.database()->handle();
        // The program's statement for a span inside June.
        Stmt birthdays(db,
                       QStringLiteral("SELECT rowid, \"姓名\", \"生日\", \"农历\" FROM %1 "
                                      "WHERE \"生日\" IS NOT NULL AND \"生日\" <> '' AND (\"农历\" = 1 OR "
                                      "CAST(substr(\"生日\", 6, 2) AS INTEGER) IN (6))")
                           .arg(q(kContacts)));
        Stmt memos(db, QStringLiteral("SELECT rowid, \"日期\", \"标题\" FROM \"备忘录\" "
                                      "WHERE \"日期\" >= ? AND \"日期\" < ? ORDER BY \"日期\", rowid"));
        measure(state, [&](int k, bool) {
            const QDate from = kReminderDay.addDays(k % 2);
            birthdays.reset().touchAll();
            memos.reset()
                .bind(from.toString(Qt::ISODate).toUtf8())
                .bind(from.addDays(kReminderDays + 1).toString(Qt::ISODate).toUtf8())
                .touchAll();
        });
    });
}

void syncPath(const QString &path, bool folder)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        throw RawError("cannot open for sync");
    ::fsync(fd);
    ::close(fd);
}

void compactRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        ds->dropWindow(); // the window would hold the file that is replaced
        const QString temp = paths::tempFilePath(ds->workFile);
        sqlite3 *db = rawOpen(ds->workFile, ds->passphrase);
        for (auto _ : state) {
            QFile::remove(temp);
            Stmt attach(db, QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"));
            attach.bind(QFile::encodeName(temp)).bind(ds->passphrase.toUtf8()).run();
            rawExec(db, "PRAGMA compacted.cipher_page_size = 4096");
            rawExec(db, "SELECT sqlcipher_export('compacted')");
            rawExec(db, "DETACH DATABASE compacted");
            sqlite3_close(db);
            syncPath(temp, false);
            if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(ds->workFile).constData()) !=
                0)
                throw RawError("cannot put the compacted file in place");
            syncPath(QFileInfo(ds->workFile).absolutePath(), true);
            db = rawOpen(ds->workFile, ds->passphrase);
            rawStartupQueries(db);
        }
        sqlite3_close(db);
    });
}

// The structure check a data file gets when it opens (every page read and checked), on a
// connection of its own so that no page comes from a cache of the engine; the raw side is
// the opening alone, so the difference is the check's cost.
void checkOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        measure(state, [&](int, bool) {
            sqlite3 *db = rawOpen(ds->workFile, ds->passphrase);
            structure_check::checkDataFile(db, ds->workFile);
            sqlite3_close(db);
        });
        state.counters["MB"] = double(QFileInfo(ds->workFile).size()) / (1024.0 * 1024.0);
    });
}

void checkRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        measure(state, [&](int, bool) { sqlite3_close(rawOpen(ds->workFile, ds->passphrase)); });
    });
}

void backupOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        // The automatic backup of a close: a consistent copy of the encrypted file under a
        // read lock, synced and renamed into the backup folder, then the rotation.
        const QString folder = ds->workFile + QStringLiteral(".bench-backups");
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        int i = 0;
        // One copy untimed, as for the engine's: both measure with the file in the
        // system's cache, not whichever runs first reading it from the disk.
        backups::backUp(*w.database(), folder, 2, start.addSecs(++i));
        for (auto _ : state)
            backups::backUp(*w.database(), folder, 2, start.addSecs(++i));
        QDir(folder).removeRecursively();
    });
}

void backupRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        // A plain copy of the file's bytes, synced: the floor for any whole-file backup.
        const QString copy = ds->workFile + QStringLiteral(".bench-copy");
        const auto copyOnce = [&] {
            QFile::remove(copy);
            if (!QFile::copy(ds->workFile, copy))
                throw RawError("cannot copy the data file");
            syncPath(copy, false);
        };
        copyOnce();
        for (auto _ : state)
            copyOnce();
        QFile::remove(copy);
    });
}

// The key of a password-keyed file: one Argon2id derivation with the program's limits.
void keyOurs(benchmark::State &state, Dataset *)
{
    guarded(state, [&] {
        const QByteArray salt = filekey::newSalt();
        for (auto _ : state) {
            QString key = filekey::keyFor(QStringLiteral("口令 password"), salt);
            benchmark::DoNotOptimize(key);
            filekey::wipe(key);
        }
    });
}

void keyRaw(benchmark::State &state, Dataset *)
{
    guarded(state, [&] {
        if (sodium_init() < 0)
            throw RawError("sodium_init failed");
        unsigned char salt[crypto_pwhash_SALTBYTES];
        randombytes_buf(salt, sizeof salt);
        const QByteArray password = QStringLiteral("口令 password").toUtf8();
        unsigned char key[32];
        for (auto _ : state) {
            if (crypto_pwhash(key, sizeof key, password.constData(), (unsigned long long)password.size(),
                              salt, crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
                throw RawError("crypto_pwhash failed");
            benchmark::DoNotOptimize(key);
        }
    });
}

// The lock of a password-keyed window: the save, the other windows closed, the file and
// its indexes closed, the key wiped. The unlock (not measured here) types the password
// into the login the lock shows.
const QString kLockPassword = QStringLiteral("口令");

void unlockThroughLogin(TForm_qvr &w)
{
    WindowLock *lock = WindowLock::of(&w);
    lock->askToUnlock();
    TForm_dl *login = lock->unlockLogin();
    if (!login)
        throw RawError("the lock shows no login");
    auto *password = login->findChild<QLineEdit *>(QStringLiteral("Edit_mm"));
    auto *enter = login->findChild<QPushButton *>(QStringLiteral("Button_dl"));
    if (!password || !enter)
        throw RawError("the login has no password field");
    password->setText(kLockPassword);
    enter->click();
    if (lock->isLocked())
        throw RawError("the password did not unlock");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A password-keyed window locked and unlocked in turn, the one half measured: the lock
// (closing the file, wiping the key) or the unlock (the password typed into the login, the
// key derived and checked, the file opened again and the window back where it was).
enum class LockHalf { Lock, Unlock };
void lockCycle(benchmark::State &state, Dataset *ds, LockHalf measured)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        w.setFilePassword(kLockPassword);
        WindowLock *lock = WindowLock::of(&w);
        const auto lockIt = [lock] {
            if (!lock->lock())
                throw RawError("the lock failed");
        };
        measure(state, [&](int, bool timed) {
            {
                Untimed untimed(state, timed);
                if (measured == LockHalf::Unlock)
                    lockIt();
                else if (lock->isLocked())
                    unlockThroughLogin(w);
            }
            if (measured == LockHalf::Lock)
                lockIt();
            else
                unlockThroughLogin(w);
        });
        if (lock->isLocked())
            unlockThroughLogin(w);
        w.setFilePassword(QString());
    });
}

void lockOurs(benchmark::State &state, Dataset *ds)
{
    lockCycle(state, ds, LockHalf::Lock);
}

void unlockOurs(benchmark::State &state, Dataset *ds)
{
    lockCycle(state, ds, LockHalf::Unlock);
}

// What the unlock is measured against: the start of a password-keyed file, the key's
// derivation and a new window on the file.
void unlockStart(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        w.setFilePassword(kLockPassword);
        ds->dropWindow();
        std::unique_ptr<TForm_qvr> started;
        measure(state, [&](int, bool timed) {
            {
                Untimed untimed(state, timed);
                started.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            QString key = filekey::keyFor(kLockPassword, filekey::readSalt(ds->workFile));
            if (!Database::keyOpens(ds->workFile, key))
                throw RawError("the key does not open the file");
            started = std::make_unique<TForm_qvr>(ds->workFile, TForm_qvr::FileKey{key},
                                                  TForm_qvr::Opening::ShownNotebookFirst);
            filekey::wipe(key);
        });
        started->setFilePassword(QString());
        started.reset();
    });
}

// Setting a password as the 密码 dialog does: save, derivation, keyed copy with the new
// credential, durable replacement, open and restore again. The file is given back its
// settings' key afterwards (not measured), so the other scenarios open it as before.
void rekeyOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        for (auto _ : state)
            w.setFilePassword(QStringLiteral("口令"));
        w.setFilePassword(QString());
        failed(state);
    });
}

void rekeyRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        ds->dropWindow(); // the window would hold the file that is replaced
        const QString temp = paths::tempFilePath(ds->workFile);
        QString current = ds->passphrase;
        sqlite3 *db = rawOpen(ds->workFile, current);
        for (auto _ : state) {
            const QString key = filekey::keyFor(QStringLiteral("口令"), filekey::newSalt());
            QFile::remove(temp);
            Stmt attach(db, QStringLiteral("ATTACH DATABASE ? AS rekeyed KEY ?"));
            attach.bind(QFile::encodeName(temp)).bind(key.toUtf8()).run();
            rawExec(db, "PRAGMA rekeyed.cipher_page_size = 4096");
            rawExec(db, "SELECT sqlcipher_export('rekeyed')");
            rawExec(db, "DETACH DATABASE rekeyed");
            sqlite3_close(db);
            syncPath(temp, false);
            if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(ds->workFile).constData()) !=
                0)
                throw RawError("cannot put the re-keyed file in place");
            syncPath(QFileInfo(ds->workFile).absolutePath(), true);
            current = key;
            db = rawOpen(ds->workFile, current);
            rawStartupQueries(db);
        }
        // Back to the settings' key, after the timed loop.
        sqlite3_close(db);
        Database back;
        back.open(ds->workFile, current);
        compaction::rekeyDataFile(back, ds->passphrase, {}, [&back] { back.close(); });
    });
}

// The vCard export of every contact as the 工具 command runs it: read the records one at a
// time, make the cards, write the file in pieces through a temporary file and a rename.
void vcardExportOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        Database &db = *window(*ds).database();
        const QString file = QFileInfo(ds->workFile).absolutePath() + QStringLiteral("/export.vcf");
        qint64 bytes = 0;
        measure(state, [&](int, bool) {
            writeContactsVCardFile(db, std::nullopt, file);
            bytes = QFileInfo(file).size();
        });
        QFile::remove(file);
        state.counters["rows"] = ds->n;
        state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
    });
}

// The vCard import of N/10 new contacts (10,000 at 100,000) into the data file: read the
// file, parse, map, and store in one transaction with the duplicate check against every
// stored contact. The records are deleted again outside the time.
void vcardImportOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        Database &db = *window(*ds).database();
        const int cards = std::max(1, ds->n / 10);
        const QString file = QFileInfo(ds->workFile).absolutePath() + QStringLiteral("/import.vcf");
        {
            const QHash<int, QString> names = groupNames(db, QStringLiteral("通讯录分组"));
            QList<ContactValues> contacts;
            for (const QVariantList &row : selectRecords(db, kContacts, contactExportColumns())) {
                if (contacts.size() == cards)
                    break;
                ContactValues c = contactFromRow(row, names);
                c[QStringLiteral("姓名")] += QStringLiteral("·新"); // no duplicates of stored ones
                contacts << c;
            }
            writeFileAtomically(file, contactsToVCardFile(contacts));
        }
        const qint64 last = db.scalar(QStringLiteral("SELECT max(rowid) FROM \"通讯录\"")).toLongLong();
        measure(state, [&](int, bool timed) {
            const ContactImport plan = contactImport(readVCards(readImportFile(file)), 1);
            const ImportCounts counts = importRecords(db, plan.batch);
            Untimed pause(state, timed);
            if (counts.added != cards)
                throw RawError("the import skipped cards");
            db.exec(QStringLiteral("DELETE FROM \"通讯录\" WHERE rowid > ?"), {last});
        });
        QFile::remove(file);
        state.counters["cards"] = cards;
    });
}

// 10 MB that made the vCard reader quadratic: one card whose quoted-printable property
// head (no unquoted colon yet) goes on over 5 MB of soft line breaks, one whose value is
// folded over 5 MB of continuation lines.
QByteArray adversarialVCard()
{
    QByteArray bytes = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nNOTE;ENCODING=QUOTED-PRINTABLE;X-A=";
    const qsizetype half = 5 * 1024 * 1024;
    while (bytes.size() < half)
        bytes += "x=\r\n";
    bytes += ":v\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\nNOTE:";
    while (bytes.size() < 2 * half)
        bytes += "\r\n yy";
    bytes += "\r\nEND:VCARD\r\n";
    return bytes;
}

void vcardAdversarialOurs(benchmark::State &state, Dataset *)
{
    guarded(state, [&] {
        const QByteArray bytes = adversarialVCard();
        measure(state, [&](int, bool) {
            if (readVCards(bytes).size() != 2)
                throw RawError("the adversarial cards were not read");
        });
        state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    });
}

// A phone's export of 94,000 contacts, 31.7 MiB: names, numbers of two kinds, mail, an
// address, a note, a birthday, an Apple-style grouped number with its label and an
// Apple property kept as it came.
QByteArray largeVCardFile(int cards)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(cards) * 360);
    static const char *const families[] = {"王", "李", "张", "刘", "陈", "杨", "欧阳", "司马"};
    for (int i = 0; i < cards; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray name = QByteArray(families[i % 8]) + "测试" + n;
        bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + QByteArray(families[i % 8]) + ";测试" + n +
                 ";;;\r\nFN:" + name + "\r\nORG:某某科技;\r\nitem1.TEL;type=pref:+86 139 " +
                 n.rightJustified(8, '0') + "\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\nTEL;type=HOME:010-" +
                 n.rightJustified(8, '0') + "\r\nEMAIL;type=WORK:user" + n +
                 "@example.com\r\nADR;type=HOME:;;建国路 " + n + " 号;北京;;100000;中国\r\nBDAY:1985-0" +
                 QByteArray::number(1 + i % 9) + "-15\r\nNOTE:大学同学\r\nX-ABUID:" + n +
                 ":ABPerson\r\nEND:VCARD\r\n";
    }
    return bytes;
}

long long procStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The 工具 command's import of that file: read and map off the window's thread (as the
// command does), then store in one transaction. Memory: the highest resident size during
// the import above the size before it (the high-water mark is reset first), beside the
// file's size. The contacts are deleted again outside the time.
void vcardLargeImportOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        Database &db = *window(*ds).database();
        const QString file = QFileInfo(ds->workFile).absolutePath() + QStringLiteral("/large.vcf");
        const int cards = 94000;
        writeFileAtomically(file, largeVCardFile(cards));
        const qint64 last = db.scalar(QStringLiteral("SELECT max(rowid) FROM \"通讯录\"")).toLongLong();
        double readMs = 0, storeMs = 0, peakMb = 0;
        measure(state, [&](int, bool timed) {
            {
                Untimed pause(state, timed);
                QFile clear(QStringLiteral("/proc/self/clear_refs"));
                if (clear.open(QIODevice::WriteOnly))
                    clear.write("5"); // the high-water mark starts again from here
            }
            const long long before = procStatusKb("VmRSS:");
            QElapsedTimer t;
            t.start();
            QByteArray bytes = readImportFile(file);
            std::optional<ContactImport> plan;
            std::thread reader([&] { plan = contactImport(bytes, 1, [](qsizetype) { return true; }); });
            reader.join();
            bytes.clear();
            readMs = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            const ImportCounts counts = importRecords(db, plan->batch);
            storeMs = double(t.nsecsElapsed()) / 1e6;
            peakMb = double(procStatusKb("VmHWM:") - before) / 1024.0;
            Untimed pause(state, timed);
            if (counts.added != cards)
                throw RawError("the import skipped cards");
            db.exec(QStringLiteral("DELETE FROM \"通讯录\" WHERE rowid > ?"), {last});
        });
        state.counters["cards"] = cards;
        state.counters["file_MB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
        state.counters["read_ms"] = readMs;
        state.counters["store_ms"] = storeMs;
        state.counters["peak_MB"] = peakMb;
        QFile::remove(file);
    });
}

// Reading a browser's bookmark file of 10 MB made to be hard: the reader's time and memory
// must grow with the file only. The file is made once, outside the time.
QByteArray adversarialBookmarks(bool deep)
{
    constexpr qsizetype size = 10 * 1024 * 1024;
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    html.reserve(size + 256);
    if (deep) {
        // Each folder in the one before, a link in each: about 150,000 levels.
        const QByteArray level = "<DT><H3>文件夹</H3>\n<DL><p>\n<DT><A HREF=\"https://a.example/\">a</A>\n";
        while (html.size() < size)
            html += level;
    } else {
        // Ampersands without a semicolon: in an address, a title and a description.
        const qsizetype third = size / 3;
        html += "<DT><A HREF=\"https://a.example/?" + QByteArray(third / 2, 'a').replace("aa", "&b") + "\">";
        html += QByteArray(third, '&') + "</A>\n<DD>";
        while (html.size() < size)
            html += "&amp &lt &#38 &#x26 ";
        html += "\n";
    }
    return html + "</DL>\n";
}

void readBookmarks(benchmark::State &state, bool deep)
{
    guarded(state, [&] {
        const QByteArray html = adversarialBookmarks(deep);
        qsizetype links = 0;
        measure(state, [&](int, bool) { links = readBookmarksHtml(html).bookmarks.size(); });
        state.counters["MB"] = double(html.size()) / (1024.0 * 1024.0);
        state.counters["links"] = double(links);
    });
}

void bookmarksDeepOurs(benchmark::State &state, Dataset *)
{
    readBookmarks(state, true);
}

void bookmarksAmpersandsOurs(benchmark::State &state, Dataset *)
{
    readBookmarks(state, false);
}

// ---------------------------------------------------------------------------------------
// Start-up as the user sees it: a process of its own from its start until the first paint.

// The folder a started program finds its data file in: a link to (or a copy of) the
// program with the data file beside it, where the program looks for it.
QString startFolder(Dataset &ds)
{
    const QString folder =
        QDir(QFileInfo(ds.workFile).absolutePath()).filePath(QStringLiteral("start-%1").arg(ds.n));
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        throw RawError("cannot make the start-up folder");
    const QByteArray program = QFile::encodeName(QDir(folder).filePath(QStringLiteral("qelvar")));
    // A hard link, not a symbolic one: the program's own path, which places its data file,
    // is the resolved one of a symbolic link.
    if (::link(QELVAR_PROGRAM, program.constData()) != 0 &&
        !QFile::copy(QStringLiteral(QELVAR_PROGRAM), QFile::decodeName(program)))
        throw RawError("cannot place the program in the start-up folder");
    const QString dataFile = QDir(folder).filePath(QStringLiteral("qelvar.dat"));
    if (!QFile::copy(ds.cacheFile, dataFile))
        throw RawError("cannot copy the data file into the start-up folder");
    QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return folder;
}

// Starts a process with `extraEnv` added to this one's environment and waits for the first
// line it writes; the process is expected to end right after it. Its standard error is
// dropped (the offscreen platform's notices).
class StartedProcess {
public:
    StartedProcess(const QByteArray &program, const QList<QByteArray> &args,
                   const QList<QByteArray> &extraEnv)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw RawError("pipe failed");
        std::vector<QByteArray> argStore{program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (QByteArray &a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> envStore(extraEnv.begin(), extraEnv.end());
        std::vector<char *> envp;
        for (QByteArray &e : envStore)
            envp.push_back(e.data());
        for (char **e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
        if (rc != 0) {
            ::close(m_out);
            throw RawError(std::string("cannot start ") + program.constData() + ": " + std::strerror(rc));
        }
    }
    ~StartedProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
    }
    StartedProcess(const StartedProcess &) = delete;
    StartedProcess &operator=(const StartedProcess &) = delete;

    // The first line of its standard output; empty when it ended without one or stayed
    // silent for a minute (a message box waiting for an answer).
    QByteArray firstLine()
    {
        QByteArray line;
        char c;
        for (;;) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0)
                return {};
            const ssize_t got = ::read(m_out, &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return {};
            if (c == '\n')
                return line;
            line += c;
        }
    }

    // Waits for the end; returns the processor time (user and system) it used, in ms.
    double finish()
    {
        int status = 0;
        rusage usage{};
        const pid_t pid = m_pid;
        m_pid = 0;
        if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw RawError("the started process failed");
        auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
        return ms(usage.ru_utime) + ms(usage.ru_stime);
    }

private:
    pid_t m_pid = 0;
    int m_out = -1;
};

// Times `start` from just before the spawn until the child's line; the child's processor
// time is the counter child_cpu_ms, which the table shows as the processor time.
void timeProcessStart(benchmark::State &state, const std::function<std::unique_ptr<StartedProcess>()> &start,
                      const QByteArray &expected)
{
    double cpuMs = 0;
    measure(state, [&](int, bool timed) {
        std::unique_ptr<StartedProcess> child = start();
        const QByteArray line = child->firstLine();
        Untimed untimed(state, timed);
        if (line != expected)
            throw RawError("the started process ended without its line " + expected.toStdString());
        const double used = child->finish();
        if (timed)
            cpuMs += used;
    });
    state.counters["child_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

void processStartOurs(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        const QByteArray program =
            QFile::encodeName(QDir(startFolder(*ds)).filePath(QStringLiteral("qelvar")));
        timeProcessStart(
            state,
            [&] {
                return std::make_unique<StartedProcess>(
                    program, QList<QByteArray>{},
                    QList<QByteArray>{"QT_QPA_PLATFORM=offscreen", "QELVAR_EXIT_AFTER_FIRST_PAINT=1"});
            },
            "first-paint");
    });
}

void processStartRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        const QString file = QDir(startFolder(*ds)).filePath(QStringLiteral("qelvar.dat"));
        const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray arg = "--start-child=" + QFile::encodeName(file);
        // The key goes through the environment, which only this user can read.
        const QByteArray key = "QELVAR_BENCH_KEY=" + ds->passphrase.toUtf8();
        timeProcessStart(
            state,
            [&] {
                return std::make_unique<StartedProcess>(self, QList<QByteArray>{arg}, QList<QByteArray>{key});
            },
            "ready");
    });
}

// The engine's side of a process start: a keyed connection and the start-up queries, in a
// process that has made no QApplication.
int startChild(const QString &file)
{
    try {
        sqlite3 *db = rawOpen(file, QString::fromUtf8(qgetenv("QELVAR_BENCH_KEY")));
        rawStartupQueries(db);
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// ---------------------------------------------------------------------------------------
// 搜索全部: one search over the four notebooks, through its window.

QPair<long long, long long> memoryNow();

// Two texts found in every notebook (in memo and tip texts, contacts' notes, sites'
// remarks), and a pair of two words in two columns of contacts.
const QString kAllTextA = QStringLiteral("电脑");
const QString kAllTextB = QStringLiteral("银行");
const QString kAllWordsA = QStringLiteral("王 北京");
const QString kAllWordsB = QStringLiteral("李 上海");

// The window's search window, opened with its command as the user does.
FindAllWindow &findAllWindow(TForm_qvr &w)
{
    auto *action = w.findChild<QAction *>(QStringLiteral("action_find_all"));
    if (!action)
        throw RawError("no action_find_all");
    action->trigger();
    auto *window = w.findChild<FindAllWindow *>(QStringLiteral("Form_findall"));
    if (!window)
        throw RawError("no search window");
    return *window;
}

// The text typed, and the search run at once (the pause left out); the results are in the
// window's list when it returns (after the indexes, when they are still being read).
int findAllNow(FindAllWindow &f, const QString &text)
{
    f.line()->setText(text);
    f.searchNow();
    while (f.isPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return f.model()->total();
}

// The engine's four searches: every word as the combined search matches it, in each
// notebook's own order; then the rows of the first 200 lines read.
struct RawFindAll {
    struct Notebook {
        std::unique_ptr<Stmt> search;
        std::unique_ptr<RowReader> rows;
        QVariantList params;
    };
    explicit RawFindAll(sqlite3 *db, const QString &text)
    {
        QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const NotebookDescriptor &nb : notebooks()) {
            QStringList parts;
            for (const QString &w : words)
                parts << search::combinedCondition(nb, w);
            const CompiledFilter f =
                compileFilter(parts.join(QStringLiteral(" and ")), *schema::table(nb.recordTable));
            const bool text = chinese_order::keyColumn(nb.recordTable, nb.openingSort).size() > 0;
            Notebook n;
            n.search = std::make_unique<Stmt>(
                db, QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(q(nb.recordTable), f.where) +
                        orderBy(nb.openingSort, text, false, true));
            n.rows = std::make_unique<RowReader>(db, nb.recordTable);
            n.params = f.params;
            m_notebooks.push_back(std::move(n));
        }
    }
    size_t run()
    {
        size_t found = 0;
        for (Notebook &n : m_notebooks) {
            n.search->reset();
            for (const QVariant &p : std::as_const(n.params)) {
                if (p.typeId() == QMetaType::LongLong || p.typeId() == QMetaType::Int)
                    n.search->bind(p.toLongLong());
                else
                    n.search->bind(p.toString().toUtf8());
            }
            const std::vector<qint64> ids = n.search->ids();
            for (size_t i = 0; i < std::min<size_t>(ids.size(), findall::kShownPerNotebook); ++i)
                n.rows->read(ids, i);
            found += ids.size();
        }
        return found;
    }
    std::vector<Notebook> m_notebooks;
};

void findAllWarm(benchmark::State &state, Dataset *ds, const QString &a, const QString &b)
{
    guarded(state, [&] {
        TForm_qvr &w = window(*ds);
        FindAllWindow &f = findAllWindow(w);
        int found = 0;
        measure(state, [&](int k, bool timed) {
            found = findAllNow(f, (k % 2) ? b : a);
            // The indexes are read behind the first search; the timed ones search with them in.
            if (!timed) {
                w.database()->waitForIndexes();
                findAllNow(f, b);
            }
        });
        state.counters["rows"] = found;
        state.counters["index_MB"] = double(w.database()->searchIndexBytes()) / (1024.0 * 1024.0);
        f.close();
        failed(state);
    });
}

void findAllRawWarm(benchmark::State &state, Dataset *ds, const QString &a, const QString &b)
{
    guarded(state, [&] {
        sqlite3 *db = window(*ds).database()->handle();
        RawFindAll searchA(db, a), searchB(db, b);
        size_t found = 0;
        measure(state, [&](int k, bool) { found = (k % 2) ? searchB.run() : searchA.run(); });
        state.counters["rows"] = double(found);
    });
}

void findAllOurs(benchmark::State &state, Dataset *ds)
{
    findAllWarm(state, ds, kAllTextA, kAllTextB);
}
void findAllRaw(benchmark::State &state, Dataset *ds)
{
    findAllRawWarm(state, ds, kAllTextA, kAllTextB);
}
void findAllWordsOurs(benchmark::State &state, Dataset *ds)
{
    findAllWarm(state, ds, kAllWordsA, kAllWordsB);
}
void findAllWordsRaw(benchmark::State &state, Dataset *ds)
{
    findAllRawWarm(state, ds, kAllWordsA, kAllWordsB);
}

// The first search after start-up: a new main window on the file (its connection's page
// cache empty, the file in the system's cache), the search window opened (which starts
// reading the indexes) and the text searched; pauseMs between the two (0: at once).
void findAllFirst(benchmark::State &state, Dataset *ds, int pauseMs)
{
    guarded(state, [&] {
        activate(ds);
        ds->dropWindow();
        std::unique_ptr<TForm_qvr> w;
        int found = 0;
        measure(state, [&](int k, bool timed) {
            {
                Untimed untimed(state, timed);
                w.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                w = std::make_unique<TForm_qvr>(ds->workFile);
                w->show();
                for (int i = 0; i < 5; ++i)
                    QCoreApplication::processEvents();
            }
            FindAllWindow &f = findAllWindow(*w);
            if (pauseMs > 0) {
                Untimed untimed(state, timed);
                QElapsedTimer typing;
                typing.start();
                while (typing.elapsed() < pauseMs)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            found = findAllNow(f, (k % 2) ? kAllTextB : kAllTextA);
        });
        w.reset();
        state.counters["rows"] = found;
        failed(state);
    });
}

void findAllFirstOurs(benchmark::State &state, Dataset *ds)
{
    findAllFirst(state, ds, 0);
}
void findAllFirstPausedOurs(benchmark::State &state, Dataset *ds)
{
    findAllFirst(state, ds, 1000);
}

void findAllFirstRaw(benchmark::State &state, Dataset *ds)
{
    guarded(state, [&] {
        activate(ds);
        ds->dropWindow();
        sqlite3 *db = nullptr;
        size_t found = 0;
        measure(state, [&](int k, bool timed) {
            {
                Untimed untimed(state, timed);
                db = reopenAsAtStart(db, ds);
            }
            RawFindAll search(db, (k % 2) ? kAllTextB : kAllTextA);
            found = search.run();
        });
        sqlite3_close(db);
        state.counters["rows"] = double(found);
    });
}

// Memory after a search of all four notebooks, in a fresh process: the window restored and
// shown, the search window's search with its indexes read. Reports peak and resident MB.
int findAllMemoryChild(const QString &file)
{
    try {
        TForm_qvr w(file);
        w.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const auto started = memoryNow();
        FindAllWindow &f = findAllWindow(w);
        findAllNow(f, kAllTextA);
        w.database()->waitForIndexes();
        findAllNow(f, kAllTextB);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const auto searched = memoryNow();
        std::printf("%lld %lld %lld %lld %zu\n", started.first, started.second, searched.first,
                    searched.second, w.database()->searchIndexBytes());
    } catch (const DataError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// The engine's side: a connection, the start-up queries and the four searches.
int findAllMemoryRawChild(const QString &file)
{
    try {
        sqlite3 *db = rawOpen(file, AppSettings(file).dataFilePassword());
        installLikeFunction(db);
        pinyin::installPinyinFunction(db);
        chinese_order::installFunctions(db);
        rawStartupQueries(db);
        RawFindAll(db, kAllTextA).run();
        RawFindAll(db, kAllTextB).run();
        const auto searched = memoryNow();
        std::printf("0 0 %lld %lld 0\n", searched.first, searched.second);
        sqlite3_close(db);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

void findAllMemory(benchmark::State &state, Dataset *ds, const char *mode)
{
    guarded(state, [&] {
        activate(ds);
        ds->dropWindow();
        QStringList parts;
        for (auto _ : state) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p.setProcessEnvironment(env);
            p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode) + ds->workFile});
            if (!p.waitForFinished(300000) || p.exitCode() != 0)
                throw RawError(p.readAllStandardError().toStdString());
            parts = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        }
        state.counters["started_peak_MB"] = parts.value(0).toDouble() / 1024.0;
        state.counters["peak_MB"] = parts.value(2).toDouble() / 1024.0;
        state.counters["resident_MB"] = parts.value(3).toDouble() / 1024.0;
        state.counters["index_MB"] = parts.value(4).toDouble() / (1024.0 * 1024.0);
    });
}

void findAllMemoryOurs(benchmark::State &state, Dataset *ds)
{
    findAllMemory(state, ds, "--findall-memory-child=");
}
void findAllMemoryRaw(benchmark::State &state, Dataset *ds)
{
    findAllMemory(state, ds, "--findall-memory-raw-child=");
}

// ---------------------------------------------------------------------------------------

using Body = void (*)(benchmark::State &, Dataset *);

struct Scenario {
    ScenarioInfo info;
    Body ours;
    Body raw;
    Body peer;
};

QList<Scenario> scenarios()
{
    auto info = [](const char *key, const char *title, bool peer, double budget, const char *note = "") {
        return ScenarioInfo{QString::fromUtf8(key), QString::fromUtf8(title), peer, budget,
                            QString::fromUtf8(note)};
    };
    return {
        {info("startup", "1 start-up until the window is restored", false, 500), startupOurs, startupRaw,
         nullptr},
        {info("group", "2 choosing a group (Contacts)", true, 100), groupOurs, groupRaw, groupPeer},
        {info("search", "3 综合 search under 全部 (27 columns)", true, 0), searchOurs, searchRaw, searchPeer},
        {info("marking", "4 marking search in a group (综合)", false, 150, "(group of N/10)"), markingOurs,
         markingRaw, nullptr},
        {info("save", "5 one save in the mark view", false, 100), saveOurs, saveRaw, nullptr},
        {info("title", "6 title click sorting by 姓名", true, 100), titleOurs, titleRaw, titlePeer},
        {info("scroll", "7 scrolling the whole grid", false, 0), scrollOurs, scrollRaw, nullptr},
        {info("compaction", "8 compaction (压缩: save, export, replace, reopen)", false, 0), compactOurs,
         compactRaw, nullptr},
        {info("check", "9 structure check at opening (raw: opening only)", false, 0), checkOurs, checkRaw,
         nullptr},
        {info("backup", "10 backup (consistent copy of the data file, synced, rotated)", false, 0),
         backupOurs, backupRaw, nullptr},
        {info("vcard-export", "11 vCard export of all contacts", false, 5000), vcardExportOurs, nullptr,
         nullptr},
        {info("vcard-import", "12 vCard import of new contacts", false, 3000, "(N/10 cards)"),
         vcardImportOurs, nullptr, nullptr},
        {info("reminders", "13 reminders of the next 7 days (birthdays, 1 in 10 农历; memos)", false, 100),
         remindersOurs, remindersRaw, nullptr},
        {info("filekey", "14 the key of a password-keyed file (Argon2id, moderate limits)", false, 0),
         keyOurs, keyRaw, nullptr},
        {info("rekey", "15 setting a password (密码: save, key, keyed copy, replace, reopen)", false, 0),
         rekeyOurs, rekeyRaw, nullptr},
        {info("pinyin", "16 pinyin search by 姓名 under 全部", false, 150), pinyinOurs, pinyinRaw, nullptr},
        {info("migration", "17 opening a file made before the sort keys (one-time)", false, 0), migrationOurs,
         nullptr, nullptr},
        {info("process-start", "18 process start until the first paint", false, 300), processStartOurs,
         processStartRaw, nullptr},
        {info("first-search", "19 first 综合 search after start-up, Enter at once", false, 150),
         firstSearchOurs, firstSearchRaw, nullptr},
        {info("first-search-paused", "20 first 综合 search after start-up, Enter 1 s after the first key",
              false, 150),
         firstSearchPausedOurs, firstSearchRaw, nullptr},
        {info("first-search-loaded",
              "21 first 综合 search after start-up, Enter at once, another process keeping one core busy",
              false, 150),
         firstSearchLoadedOurs, firstSearchLoadedRaw, nullptr},
        {info("first-search-paused-loaded",
              "22 first 综合 search after start-up, Enter 1 s after the first key, "
              "another process keeping one core busy",
              false, 150),
         firstSearchPausedLoadedOurs, firstSearchLoadedRaw, nullptr},
        {info("vcard-adversarial", "23 vCard reader on 10 MB of adversarial input", false, 1000),
         vcardAdversarialOurs, nullptr, nullptr},
        {info("vcard-import-large", "24 vCard import of a 31 MB file (94,000 cards)", false, 0,
              "(peak_MB: resident memory above the start)"),
         vcardLargeImportOurs, nullptr, nullptr},
        {info("bookmarks-deep", "25 reading 10 MB of bookmarks in folders 150,000 deep", false, 1000),
         bookmarksDeepOurs, nullptr, nullptr},
        {info("bookmarks-ampersands", "26 reading 10 MB of bookmarks full of & without ;", false, 1000),
         bookmarksAmpersandsOurs, nullptr, nullptr},
        {info("findall", "27 搜索全部: a text found in all four notebooks, warm", false, 40), findAllOurs,
         findAllRaw, nullptr},
        {info("findall-words", "28 搜索全部: two words in two columns (王 北京), warm", false, 40),
         findAllWordsOurs, findAllWordsRaw, nullptr},
        {info("findall-first", "29 搜索全部: first search after start-up, at once", false, 0),
         findAllFirstOurs, findAllFirstRaw, nullptr},
        {info("findall-first-paused", "30 搜索全部: first search after start-up, 1 s after opening", false,
              0),
         findAllFirstPausedOurs, findAllFirstRaw, nullptr},
        {info("findall-memory", "31 搜索全部: memory after a search of all four (a fresh process)", false, 0,
              "(peak_MB, resident_MB)"),
         findAllMemoryOurs, findAllMemoryRaw, nullptr},
        {info("lock", "32 locking a password-keyed window (锁定)", false, 100), lockOurs, nullptr, nullptr},
        {info("unlock", "33 unlocking it (password, key, reopening, back in place)", false, 0,
              "(engine column: the key's derivation and a new window on the file, as at start)"),
         unlockOurs, unlockStart, nullptr},
    };
}

// A fresh process opens the file, restores and shows the window, and reports its memory.
QPair<long long, long long> memoryNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    long long hwm = 0, rss = 0;
    if (!status.open(QIODevice::ReadOnly))
        return {0, 0};
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            hwm = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        else if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return {hwm, rss};
}

// A fresh process opens the file, restores and shows the window, and reports its memory;
// then it runs a 综合 search of all contacts (which reads the whole table through the
// page cache) and reports again.
int memoryChild(const QString &file)
{
    try {
        TForm_qvr w(file);
        w.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const auto started = memoryNow();
        chooseGroup(w, kAllGroup);
        typeSearch(w, kCombined, kTextA);
        pressEnter(w);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const auto searched = memoryNow();
        std::printf("%lld %lld %lld %lld\n", started.first, started.second, searched.first, searched.second);
    } catch (const DataError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

MemoryFigure measureMemory(int n, const QString &file)
{
    MemoryFigure m;
    m.n = n;
    m.fileMb = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-child=") + file});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        m.error = QString::fromUtf8(p.readAllStandardError()).trimmed();
        if (m.error.isEmpty())
            m.error = QStringLiteral("the measuring process failed");
        return m;
    }
    const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    m.peakMb = parts.value(0).toDouble() / 1024.0;
    m.residentMb = parts.value(1).toDouble() / 1024.0;
    m.searchedPeakMb = parts.value(2).toDouble() / 1024.0;
    return m;
}

QString option(int &argc, char **argv, const char *name, const QString &fallback)
{
    const QByteArray prefix = QByteArray("--") + name + "=";
    QString value = fallback;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(prefix))
            value = QString::fromLocal8Bit(argv[i] + prefix.size());
        else
            argv[out++] = argv[i];
    }
    argc = out;
    return value;
}

// Closes any message box the program opens during a run and keeps its text: a run never
// hangs on a modal dialog, and the benchmark that caused it reports the text.
void installModalGuard()
{
    auto *guard = new QTimer(qApp);
    guard->setInterval(100);
    QObject::connect(guard, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The busy dialog of a compaction is part of it and closes when it ends.
            if (modal->objectName() == QLatin1String("compactionProgress"))
                return;
            auto *box = qobject_cast<QMessageBox *>(modal);
            g_modalText = box ? box->text() : QStringLiteral("a dialog opened");
            modal->close();
        }
    });
    guard->start();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString memoryFile = option(argc, argv, "memory-child", QString());
    const QString startFile = option(argc, argv, "start-child", QString());
    if (!startFile.isEmpty())
        return startChild(startFile);
    const QString findAllMemoryFile = option(argc, argv, "findall-memory-child", QString());
    const QString findAllMemoryRawFile = option(argc, argv, "findall-memory-raw-child", QString());
    if (!findAllMemoryRawFile.isEmpty())
        return findAllMemoryRawChild(findAllMemoryRawFile);
    const QString sizesText = option(argc, argv, "sizes", QStringLiteral("1000,10000,100000"));
    const QString cacheDir =
        option(argc, argv, "cache", QDir::current().filePath(QStringLiteral("bench-cache")));
    const QString markdown = option(argc, argv, "markdown", QString());
    QApplication app(argc, argv);
    if (!memoryFile.isEmpty())
        return memoryChild(memoryFile);
    if (!findAllMemoryFile.isEmpty())
        return findAllMemoryChild(findAllMemoryFile);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    QList<int> sizes;
    for (const QString &s : sizesText.split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes << s.trimmed().toInt();
    const QString workDir = QDir(cacheDir).filePath(QStringLiteral("work"));
    QDir().mkpath(workDir);

    ReportInput report;
    const QList<Scenario> all = scenarios();
    for (const Scenario &s : all)
        report.scenarios << s.info;
    report.sizes = sizes;
    report.peerEngine = peerEngineVersion();
    QFile notes(QStringLiteral(QELVAR_BENCH_NOTES));
    if (notes.open(QIODevice::ReadOnly))
        report.notes = QString::fromUtf8(notes.readAll());

    try {
        // Memory first, each in a fresh process, on files no benchmark has touched yet;
        // an empty file shows what the program costs without records.
        const QString empty = QDir(workDir).filePath(QStringLiteral("qelvar-empty.dat"));
        generateDataFile(empty, AppSettings(empty).dataFilePassword(), 0, kSeed);
        report.memory << measureMemory(0, empty);
        for (int n : sizes) {
            auto ds = std::make_unique<Dataset>();
            ds->n = n;
            prepareDataset(*ds, cacheDir, workDir);
            report.memory << measureMemory(n, ds->workFile);
            g_datasets[n] = std::move(ds);
        }
    } catch (const DataError &e) {
        std::fprintf(stderr, "qelvar_bench: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qelvar_bench: %s\n", e.what());
        return 1;
    }

    for (int n : sizes) {
        Dataset *ds = g_datasets[n].get();
        for (const Scenario &s : all) {
            const std::pair<const char *, Body> sides[] = {
                {"ours", s.ours}, {"raw", s.raw}, {"peer", s.peer}};
            for (const auto &[side, body] : sides) {
                if (!body)
                    continue;
                const std::string name =
                    QStringLiteral("%1/%2/%3").arg(s.info.key, QLatin1String(side)).arg(n).toStdString();
                auto *b = benchmark::RegisterBenchmark(name.c_str(), body, ds)
                              ->Unit(benchmark::kMillisecond)
                              ->UseRealTime();
                // Each of its runs waits a second untimed: a few runs, not as many as the
                // short timed part would call for.
                if (s.info.key.startsWith(QLatin1String("first-search-paused")) ||
                    s.info.key.startsWith(QLatin1String("findall-first")))
                    b->Iterations(6);
                if (s.info.key == QLatin1String("findall-memory"))
                    b->Iterations(1);
            }
        }
    }

    installModalGuard();
    CollectingReporter reporter;
    report.loadBefore = loadAverage();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report.loadAfter = loadAverage();
    if (g_active) {
        g_active->dropWindow();
        g_active->dropPeer();
    }
    benchmark::Shutdown();

    if (!markdown.isEmpty()) {
        report.results = reporter.results();
        QFile out(markdown);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "qelvar_bench: cannot write %s\n", qPrintable(markdown));
            return 1;
        }
        out.write(performanceMarkdown(report).toUtf8());
        std::fprintf(stderr, "wrote %s\n", qPrintable(markdown));
    }
    return 0;
}
