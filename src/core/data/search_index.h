#pragma once

#include "base/background_work.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FilterExpr;
struct TableDef;

// An in-memory copy of the columns a notebook's searches read, so that a search of
// 100,000 records is a scan of a few contiguous buffers instead of the engine decoding
// every row. It answers a filter exactly as the engine would (the same like and pinyin
// matchers, SQL's NULLs), or says it cannot, and the engine answers.
namespace search_index {

// The index may hold a text column's stored sort key (data/chinese_order), which the
// table's definition does not list: it goes by the text column's index plus this.
constexpr int kSortKeys = 1 << 16;
inline int sortKeyOf(int textColumn)
{
    return kSortKeys + textColumn;
}

// Bytes that grow without copying: a large block is mapped pages of its own and grows by
// remapping them (copying grown blocks made reading 100,000 contacts twice as slow, and
// blocks the allocator kept after they were freed stayed resident).
class Bytes {
public:
    Bytes() = default;
    ~Bytes();
    Bytes(Bytes &&other) noexcept;
    Bytes &operator=(Bytes &&other) noexcept;
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    const char *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    void append(const char *bytes, size_t n);
    // Appends other's bytes and empties it, giving back its pages as they are copied: the
    // two are never in memory whole side by side.
    void appendReleasing(Bytes &&other);
    void shrink();

private:
    void growTo(size_t capacity);
    void release();

    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_mapped = false;
};

// The chosen columns of a table's rows, column by column.
class Snapshot {
public:
    struct Column {
        int index = -1;              // in the table's definition
        Bytes bytes;                 // every value's text (as the engine gives it) and a zero byte
        std::vector<uint32_t> start; // per row, where its text begins; one more at the end
        std::vector<uint64_t> nulls; // a bit per row
        std::vector<qint64> ints;    // per row, for a column of integers (or booleans)
        bool integerColumn = false;
        bool onlyText = true;     // every value is stored as text (or NULL) without a zero byte
        bool onlyBlobs = true;    // every value is stored as a blob (or NULL)
        bool onlyIntegers = true; // every value is stored as an integer (or NULL)
    };

    Snapshot(const TableDef &table, const QList<int> &columns);
    const TableDef &table() const { return *m_table; }
    int rowCount() const { return int(m_rowids.size()); }
    const std::vector<qint64> &rowids() const { return m_rowids; }
    const Column *column(int tableIndex) const;

    // Adds a row: one value per chosen column, as stored (null, integer, real, text, blob).
    struct Value {
        enum Storage { Null, Integer, Real, Text, Blob } storage = Null;
        qint64 integer = 0;
        const char *text = nullptr; // the text form, as the engine gives it
        size_t length = 0;
    };
    void append(qint64 rowid, const Value *values);
    // Room for this many rows in the per-row lists, so they do not grow as rows come in.
    void reserve(size_t rows);
    // Moves the rows of a snapshot of the same columns, read after this one's, to its end.
    void appendRows(Snapshot &&later);
    void finish();
    size_t bytes() const;

    // The rows that satisfy the condition; nullopt when the snapshot cannot answer it
    // (a column it lacks, a comparison it does not model).
    std::optional<std::vector<qint64>> match(const FilterExpr &expr) const;

private:
    const TableDef *m_table;
    std::vector<qint64> m_rowids;
    std::vector<Column> m_columns;
};

// One table's index: built once in a worker thread, then kept exact on this thread by the
// rows the connection reports changed, read again before the next search.
class TableIndex {
public:
    TableIndex(const TableDef &table, const QList<int> &columns);
    ~TableIndex();

    const QList<int> &columns() const { return m_columns; }
    // Starts the worker: work reads the whole table into a snapshot (nullptr when it
    // fails or is cancelled). Changes noted from now on are read again afterwards.
    void build(std::function<std::shared_ptr<Snapshot>(const std::atomic<bool> &cancelled)> work);
    bool isBuilding() const { return m_building.isPending(); }
    bool isBuilt() const { return m_base != nullptr; }
    // Waits for a build under way and takes its snapshot.
    void waitUntilBuilt();
    // Takes the snapshot of a finished build without waiting.
    void adoptIfDone();
    // Takes a snapshot read on the caller's thread (a small table: no worker needed).
    void adopt(std::shared_ptr<Snapshot> snapshot);

    // A row of the table was inserted, updated or deleted.
    void noteChange(qint64 rowid) { m_changed.insert(rowid); }
    bool hasPendingChanges() const { return !m_changed.isEmpty(); }
    // The rows noted changed; the caller reads them again and hands them to replaceRows.
    QList<qint64> takeChanged();
    // fresh holds the rows of ids that still exist, as they are now.
    void replaceRows(const QList<qint64> &ids, const Snapshot &fresh);

    // The text of a column of a row as the engine gives it (null: NULL); false when the
    // index lacks the row or the column, or is not built or has changes not read yet.
    bool lookup(qint64 rowid, int tableColumn, std::string_view &text, bool &null) const;

    // The matches of the condition, or nullopt when the index is not built (or has changes
    // not read yet) or cannot answer it.
    std::optional<std::vector<qint64>> match(const FilterExpr &expr) const;
    // The rows (of the table's) in the engine's ORDER BY column [DESC], rowid, when the index
    // holds the column with text or blobs compared bytewise; nullopt otherwise. With a
    // limit, only the first that many, which costs far less than ordering them all.
    std::optional<std::vector<qint64>> ordered(const std::vector<qint64> &ids, int tableColumn,
                                               bool descending, size_t limit = SIZE_MAX) const;
    size_t bytes() const;

private:
    struct StoredValue {
        Snapshot::Value::Storage storage = Snapshot::Value::Null;
        qint64 integer = 0;
        std::string text;
    };
    using StoredRow = std::vector<StoredValue>;
    int position(int tableColumn) const { return int(m_columns.indexOf(tableColumn)); }

    const TableDef *m_table;
    QList<int> m_columns;
    // Last: destroying the index cancels its build and waits for it first.
    std::shared_ptr<Snapshot> m_base;
    std::vector<uint64_t> m_replaced; // base rows that m_rows stands in for (or that are gone)
    QHash<qint64, StoredRow> m_rows;  // rows changed since the base was read, as they are now
    mutable std::shared_ptr<Snapshot> m_rowsSnapshot; // m_rows as a snapshot, made when asked
    QSet<qint64> m_changed;                           // noted, not read yet
    BackgroundWork<std::shared_ptr<Snapshot>> m_building{QStringLiteral("search index")};
};

} // namespace search_index
