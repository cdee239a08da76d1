/*
 * Answers filter expressions from memory, giving the rowids that satisfy them. A Snapshot packs
 * the chosen columns into byte arrays, and the Evaluator turns an expression into bitsets with one
 * bit per row, combining its parts word by word. TableIndex builds a base snapshot on another
 * thread and lays later changes over it: build() comes first, then adoptIfDone() or
 * waitUntilBuilt(), and after changes takeChanged() and replaceRows() before the next match(). An
 * empty optional means that the index cannot answer; an empty list means that no row matched.
 */
#include "data/search_index.h"

#include "data/filter.h"
#include "data/like_function.h"
#include "data/pinyin.h"
#include "data/schema.h"

#include <algorithm>
#include <cstring>

namespace search_index {

namespace {

// A three-valued answer per row, as SQL gives it: true, or NULL, or (neither) false.
struct Answer {
    // A row's bit is set in at most one of the two sets. The formulas in run() and joined() depend
    // on this, and each keeps it for its result.
    std::vector<uint64_t> yes;
    std::vector<uint64_t> unknown;
};

size_t words(int rows)
{
    // Rounds up to whole 64-bit words: 0 rows need none, 64 need one and 65 need two.
    return size_t(rows + 63) / 64;
}

inline void setBit(std::vector<uint64_t> &bits, int row)
{
    // Row 70 is bit 6 of word 1. The one must be 64 bits wide before the shift, or rows past the
    // 31st of a word would be lost.
    bits[size_t(row) >> 6] |= uint64_t(1) << (row & 63);
}

inline bool bit(const std::vector<uint64_t> &bits, int row)
{
    return bits[size_t(row) >> 6] >> (row & 63) & 1;
}

inline unsigned char lowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

inline bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool sameNoCase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (lowerAscii(static_cast<unsigned char>(a[i])) != lowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The next place at or after p whose byte, with bit 5 set, is c (a lower-case letter): every
// place where the letter stands in either case, and a few others the caller rejects.
const char *findFolded(const char *p, const char *end, unsigned char c)
{
    typedef unsigned char Bytes __attribute__((vector_size(16)));
    Bytes target;
    Bytes fold;
    for (int i = 0; i < 16; ++i) {
        target[i] = c;
        fold[i] = 0x20;
    }
    // Takes 16 bytes at a time only while that many remain, so nothing past end is read; the plain
    // loop below handles the rest.
    while (end - p >= 16) {
        Bytes chunk;
        // Copied rather than read through a cast pointer, because p can have any alignment.
        std::memcpy(&chunk, p, 16);
        const Bytes hit = (chunk | fold) == target;
        uint64_t halves[2];
        std::memcpy(halves, &hit, 16);
        // The comparison sets a matching byte to all ones, so a nonzero half means a hit somewhere
        // in the block. The inner loop then finds the first one, which matters because the caller
        // continues from there.
        if (halves[0] | halves[1]) {
            for (int i = 0; i < 16; ++i) {
                if ((static_cast<unsigned char>(p[i]) | 0x20) == c)
                    return p + i;
            }
        }
        p += 16;
    }
    for (; p < end; ++p) {
        if ((static_cast<unsigned char>(*p) | 0x20) == c)
            return p;
    }
    return nullptr;
}

class Evaluator {
public:
    explicit Evaluator(const Snapshot &s) : m_s(s), m_rows(s.rowCount()) {}

    // Evaluates the tree from the leaves up. One part without an answer leaves the whole
    // expression without one, since a partial result could not be told from a complete one.
    std::optional<Answer> run(const FilterExpr &e)
    {
        switch (e.kind) {
        case FilterExpr::Kind::And:
        case FilterExpr::Kind::Or:
            return joined(e);
        case FilterExpr::Kind::Not: {
            auto inner = run(e.children.front());
            if (!inner)
                return std::nullopt;
            Answer out = empty();
            for (size_t w = 0; w < out.yes.size(); ++w) {
                // NOT turns true into false and false into true but leaves NULL as NULL, so a row
                // with a NULL column satisfies neither a condition nor its negation. The
                // complement also sets the spare bits of the last word, hence the trim.
                out.yes[w] = ~inner->yes[w] & ~inner->unknown[w];
                out.unknown[w] = inner->unknown[w];
            }
            trim(out);
            return out;
        }
        case FilterExpr::Kind::Like:
            return like(e);
        case FilterExpr::Kind::Pinyin:
            return pinyinMatch(e);
        case FilterExpr::Kind::Eq:
        case FilterExpr::Kind::Ne:
            return compare(e);
        }
        return std::nullopt;
    }

private:
    Answer empty() const { return {std::vector<uint64_t>(words(m_rows)), std::vector<uint64_t>(words(m_rows))}; }

    // The bits past the last row stay clear.
    void trim(Answer &a) const
    {
        // With 70 rows the last word keeps its low 6 bits, mask 63. A multiple of 64 has no spare
        // bits, and the mask computed for it would be 0 and clear the whole word.
        if (m_rows % 64 && !a.yes.empty()) {
            const uint64_t keep = (uint64_t(1) << (m_rows % 64)) - 1;
            a.yes.back() &= keep;
            a.unknown.back() &= keep;
        }
    }

    std::optional<Answer> joined(const FilterExpr &e)
    {
        const bool isAnd = e.kind == FilterExpr::Kind::And;
        std::optional<Answer> acc;
        for (const FilterExpr &child : e.children) {
            auto part = run(child);
            if (!part)
                return std::nullopt;
            // The first child's answer is the starting value, so neither operator needs a neutral
            // element. An expression without children ends with no answer.
            if (!acc) {
                acc = std::move(part);
                continue;
            }
            for (size_t w = 0; w < acc->yes.size(); ++w) {
                const uint64_t ay = acc->yes[w], an = acc->unknown[w];
                const uint64_t by = part->yes[w], bn = part->unknown[w];
                // For AND, false beats NULL: a NULL stays unknown only where neither side is
                // false. For OR, true beats NULL: with one side true and the other NULL the row is
                // a yes.
                if (isAnd) {
                    const uint64_t aNo = ~ay & ~an, bNo = ~by & ~bn;
                    acc->yes[w] = ay & by;
                    acc->unknown[w] = (an | bn) & ~aNo & ~bNo;
                } else {
                    acc->yes[w] = ay | by;
                    acc->unknown[w] = (an | bn) & ~(ay | by);
                }
            }
        }
        if (acc)
            trim(*acc);
        return acc;
    }

    const Snapshot::Column *columnOf(const FilterExpr &e) const { return m_s.column(e.column); }

    static const char *text(const Snapshot::Column &c, int row) { return c.bytes.data() + c.start[size_t(row)]; }
    static size_t length(const Snapshot::Column &c, int row)
    {
        // The texts "ab" and "c" are stored as ab, zero, c, zero with starts 0, 3, 5, so row 0 has
        // length 3 - 0 - 1 = 2. The one taken off is the zero byte after each text.
        return c.start[size_t(row) + 1] - c.start[size_t(row)] - 1;
    }

    // Every non-NULL row the test holds for.
    template <typename Test> Answer eachRow(const Snapshot::Column &c, Test test) const
    {
        // NULL rows go straight to unknown and the test never sees them. The null bits have as
        // many words as the answer, because append() grows them along with the rows.
        Answer out = empty();
        out.unknown = c.nulls;
        for (int r = 0; r < m_rows; ++r) {
            if (!bit(c.nulls, r) && test(r))
                setBit(out.yes, r);
        }
        return out;
    }

    std::optional<Answer> like(const FilterExpr &e) const
    {
        const Snapshot::Column *c = columnOf(e);
        if (!c)
            return std::nullopt;
        // The snapshot is compared as UTF-8 bytes, so the pattern is converted once here and not
        // for each row.
        const QByteArray pattern = e.value.toString().toUtf8();
        // The engine refuses a longer pattern with an error: it answers, not we.
        if (pattern.size() > 50000)
            return std::nullopt;
        const auto analysis =
            keptLikeAnalysis(std::string_view(pattern.constData(), size_t(pattern.size())), '\\');
        // This matcher gets no length, only a pointer, and relies on the zero byte that append()
        // puts after each text.
        if (!likeWantsBytes(*analysis))
            return eachRow(*c, [&](int r) {
                return likeMatchesText(*analysis, reinterpret_cast<const unsigned char *>(text(*c, r)));
            });
        bool letters = false;
        const std::string_view needle = likeLiteral(*analysis, letters);
        // contains() needs at least one byte to look for, and a zero byte in the literal could
        // match across the border of two texts. Such patterns are tested row by row instead.
        if (needle.empty() || needle.find('\0') != std::string_view::npos)
            return eachRow(*c, [&](int r) { return likeMatchesBytes(*analysis, text(*c, r), length(*c, r)); });
        return contains(*c, needle, letters);
    }

    // The rows whose text holds the literal, found by one pass over the column's bytes: the
    // texts lie one after another, each ended by a zero byte the literal cannot hold.
    Answer contains(const Snapshot::Column &c, std::string_view needle, bool letters) const
    {
        Answer out = empty();
        out.unknown = c.nulls;
        const size_t n = needle.size();
        // The byte the search looks for: the literal's last byte that is not a letter (in
        // Chinese UTF-8 a rare continuation byte); a literal of letters only, its last
        // letter in either case.
        size_t anchor = n - 1;
        bool foldedAnchor = false;
        if (letters) {
            // For the literal a1bc, k stops at 2 and the anchor is index 1, the digit, which
            // memchr can find exactly. For abc, k reaches 0 and the search looks for c in either
            // case.
            size_t k = n;
            while (k > 0 && isLetter(static_cast<unsigned char>(needle[k - 1])))
                --k;
            if (k == 0) {
                foldedAnchor = true;
            } else {
                // The last non-letter before the trailing letters.
                anchor = k - 1;
            }
        }
        const unsigned char anchorByte = foldedAnchor ? lowerAscii(static_cast<unsigned char>(needle[n - 1]))
                                                      : static_cast<unsigned char>(needle[anchor]);
        const char *base = c.bytes.data();
        const char *end = base + c.bytes.size();
        // No match can have its anchor byte earlier than this, so first = p - anchor never falls
        // before the start of the bytes.
        const char *p = base + anchor;
        while (p < end) {
            p = foldedAnchor ? findFolded(p, end, anchorByte)
                             : static_cast<const char *>(std::memchr(p, anchorByte, size_t(end - p)));
            if (!p)
                break;
            const char *first = p - anchor;
            // The bound is tested before the comparison, so a hit near the end does not read past
            // the column's bytes.
            const bool found = first + n <= end && (letters ? sameNoCase(first, needle.data(), n)
                                                            : std::memcmp(first, needle.data(), n) == 0);
            if (!found) {
                ++p;
                continue;
            }
            // The row the find lies in; a text is only read up to its first zero byte.
            const size_t offset = size_t(first - base);
            // Finds the first start beyond the offset; the row is the one before it. With starts
            // 0, 3, 5 an offset of 3 finds the 5 at position 2, so the row is 1. The last start
            // equals the size of the bytes, so there is always one to find.
            const auto next = std::upper_bound(c.start.begin(), c.start.end(), uint32_t(offset));
            const int row = int(next - c.start.begin()) - 1;
            if (!bit(c.nulls, row) && !std::memchr(base + c.start[size_t(row)], 0, offset - c.start[size_t(row)]))
                setBit(out.yes, row);
            // On to the next row.
            p = base + *next + anchor;
        }
        return out;
    }

    std::optional<Answer> pinyinMatch(const FilterExpr &e) const
    {
        const Snapshot::Column *c = columnOf(e);
        if (!c)
            return std::nullopt;
        const QByteArray q = e.value.toString().toUtf8();
        // The query is prepared once and then used for each row.
        const pinyin::Query query(std::string_view(q.constData(), size_t(q.size())));
        return eachRow(*c, [&](int r) { return query.matches(std::string_view(text(*c, r), length(*c, r))); });
    }

    std::optional<Answer> compare(const FilterExpr &e) const
    {
        const Snapshot::Column *c = columnOf(e);
        if (!c)
            return std::nullopt;
        const bool equal = e.kind == FilterExpr::Kind::Eq;
        const int type = e.value.typeId();
        // Both comparisons compute whether the values are the same and then match that against
        // equal, so <> is the exact opposite for non-NULL rows while NULL rows stay unknown for
        // both.
        if (e.noCase) {
            // A text column against a text: the engine's NOCASE, equal length and ASCII
            // letters without case.
            if (type != QMetaType::QString || !c->onlyText)
                return std::nullopt;
            const QByteArray v = e.value.toString().toUtf8();
            return eachRow(*c, [&](int r) {
                const bool same = length(*c, r) == size_t(v.size()) && sameNoCase(text(*c, r), v.constData(), size_t(v.size()));
                return same == equal;
            });
        }
        const ColumnType columnType = m_s.table().columns.at(e.column).type;
        // The integers may be read only while onlyIntegers holds, because finish() frees them
        // otherwise. Other column or value types, such as dates, get no answer here.
        if ((columnType != ColumnType::Integer && columnType != ColumnType::Boolean) || !c->onlyIntegers ||
            (type != QMetaType::LongLong && type != QMetaType::Int))
            return std::nullopt;
        const qint64 v = e.value.toLongLong();
        return eachRow(*c, [&](int r) { return (c->ints[size_t(r)] == v) == equal; });
    }

    const Snapshot &m_s;
    int m_rows;
};

} // namespace

Snapshot::Snapshot(const TableDef &table, const QList<int> &columns) : m_table(&table)
{
    for (const int index : columns) {
        Column c;
        c.index = index;
        // The leading 0 gives start one entry more than there are rows, so the end of a row can be
        // read as the start of the next.
        c.start.push_back(0);
        m_columns.push_back(std::move(c));
    }
}

const Snapshot::Column *Snapshot::column(int tableIndex) const
{
    // Looks for the column's position in the table definition, not its place in this snapshot. A
    // column that was not taken in gives nullptr, and the evaluator then has no answer.
    for (const Column &c : m_columns) {
        if (c.index == tableIndex)
            return &c;
    }
    return nullptr;
}

// Takes one value per column, in the order given to the constructor, and copies the text. A base
// snapshot must be filled in ascending rowid order, since TableIndex finds its rows by binary
// search.
void Snapshot::append(qint64 rowid, const Value *values)
{
    const int row = int(m_rowids.size());
    m_rowids.push_back(rowid);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        const Value &v = values[i];
        if (c.nulls.size() < words(row + 1))
            c.nulls.push_back(0);
        if (v.storage == Value::Null)
            setBit(c.nulls, row);
        else {
            // One value of another kind clears the flag for good, while NULLs leave it as it is. A
            // text containing a zero byte also clears onlyText.
            c.onlyIntegers = c.onlyIntegers && v.storage == Value::Integer;
            c.onlyText = c.onlyText && v.storage == Value::Text && !std::memchr(v.text, 0, v.length);
            if (v.length)
                c.bytes.insert(c.bytes.end(), v.text, v.text + v.length);
        }
        // Even a NULL adds its zero byte, a start and an integer, so that the same row number fits
        // all the arrays. The starts are 32 bits wide, which limits a column's bytes to below 4
        // GiB.
        c.bytes.push_back('\0');
        c.start.push_back(uint32_t(c.bytes.size()));
        c.ints.push_back(v.storage == Value::Integer ? v.integer : 0);
    }
}

// To be called after the last append(). Swapping with an empty vector releases the memory at once,
// which clear() would not do.
void Snapshot::finish()
{
    for (Column &c : m_columns) {
        c.bytes.shrink_to_fit();
        if (!c.onlyIntegers)
            std::vector<qint64>().swap(c.ints);
        else
            c.ints.shrink_to_fit();
        c.start.shrink_to_fit();
    }
}

size_t Snapshot::bytes() const
{
    size_t total = m_rowids.capacity() * sizeof(qint64);
    for (const Column &c : m_columns)
        total += c.bytes.capacity() + c.start.capacity() * 4 + c.nulls.capacity() * 8 + c.ints.capacity() * 8;
    return total;
}

std::optional<std::vector<qint64>> Snapshot::match(const FilterExpr &expr) const
{
    const auto answer = Evaluator(*this).run(expr);
    if (!answer)
        return std::nullopt;
    std::vector<qint64> ids;
    for (size_t w = 0; w < answer->yes.size(); ++w) {
        // Visits only the set bits: the count of trailing zeros gives the lowest one, and bits - 1
        // removes it. Bit 6 of word 1 is row 70. The ids come out in the order the rows were
        // appended.
        for (uint64_t bits = answer->yes[w]; bits; bits &= bits - 1)
            ids.push_back(m_rowids[w * 64 + size_t(__builtin_ctzll(bits))]);
    }
    return ids;
}

TableIndex::TableIndex(const TableDef &table, const QList<int> &columns) : m_table(&table), m_columns(columns) {}

TableIndex::~TableIndex()
{
    // The running work uses this object's m_cancelled, so the object must not go away before the
    // work has ended. Setting the flag first lets work that checks it stop early.
    m_cancelled = true;
    if (m_building.valid())
        m_building.wait();
}

void TableIndex::build(std::function<std::shared_ptr<Snapshot>(const std::atomic<bool> &cancelled)> work)
{
    // Does nothing while a build is running or once a base is in place. After a failed build
    // neither is true, so it can be started again.
    if (m_building.valid() || m_base)
        return;
    m_cancelled = false;
    // Whatever changes from now on is read again once the snapshot is in.
    m_changed.clear();
    m_building = std::async(std::launch::async, [this, work = std::move(work)] { return work(m_cancelled); });
}

void TableIndex::waitUntilBuilt()
{
    if (!m_building.valid())
        return;
    m_building.wait();
    adoptIfDone();
}

void TableIndex::adoptIfDone()
{
    if (!m_building.valid() || m_building.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    std::shared_ptr<Snapshot> built;
    try {
        // get() also makes the future invalid, which ends the building state whether the work
        // succeeded, threw or returned null.
        built = m_building.get();
    } catch (...) {
        // A failed build leaves the searches to the engine.
    }
    if (!built)
        return;
    // m_changed is deliberately left alone: the ids noted during the build may be missing from the
    // snapshot, and match() refuses until they are taken.
    m_base = std::move(built);
    m_replaced.assign(words(m_base->rowCount()), 0);
    m_rows.clear();
    m_rowsSnapshot.reset();
}

// Emptying the set lets match() answer again, so the caller must pass the current contents of
// these rows to replaceRows() before searching.
QList<qint64> TableIndex::takeChanged()
{
    QList<qint64> ids(m_changed.begin(), m_changed.end());
    m_changed.clear();
    return ids;
}

// ids names the rows that changed and fresh holds those that still exist, with the same columns as
// this index. A deleted row is in ids only, so it is hidden in the base and gets no new entry.
// Each row of fresh must also be in ids, or its old version in the base would still be found.
void TableIndex::replaceRows(const QList<qint64> &ids, const Snapshot &fresh)
{
    if (!m_base)
        return;
    const std::vector<qint64> &baseIds = m_base->rowids();
    for (const qint64 id : ids) {
        m_rows.remove(id);
        const auto it = std::lower_bound(baseIds.begin(), baseIds.end(), id);
        if (it != baseIds.end() && *it == id)
            setBit(m_replaced, int(it - baseIds.begin()));
    }
    for (int r = 0; r < fresh.rowCount(); ++r) {
        StoredRow row(size_t(m_columns.size()));
        for (int i = 0; i < m_columns.size(); ++i) {
            const Snapshot::Column &c = *fresh.column(m_columns.at(i));
            StoredValue &v = row[size_t(i)];
            if (bit(c.nulls, r)) {
                v.storage = Snapshot::Value::Null;
                continue;
            }
            v.text.assign(c.bytes.data() + c.start[size_t(r)], c.start[size_t(r) + 1] - c.start[size_t(r)] - 1);
            // The kinds of storage the answers depend on: integers compare as such, a text
            // with a zero byte or a value of another kind is left to the engine.
            if (c.onlyIntegers) {
                v.storage = Snapshot::Value::Integer;
                v.integer = c.ints[size_t(r)];
            } else {
                // The flags describe the whole column of fresh, so a single odd value marks this
                // column as Blob for each non-NULL row of the batch, and comparisons on it then
                // get no answer.
                v.storage = c.onlyText ? Snapshot::Value::Text : Snapshot::Value::Blob;
            }
        }
        m_rows.insert(fresh.rowids()[size_t(r)], std::move(row));
    }
    m_rowsSnapshot.reset();
}

std::optional<std::vector<qint64>> TableIndex::match(const FilterExpr &expr) const
{
    // With changes still waiting to be read, an answer could be out of date, so none is given.
    if (!m_base || !m_changed.isEmpty())
        return std::nullopt;
    auto ids = m_base->match(expr);
    if (!ids)
        return std::nullopt;
    // Without replaced or added rows the base answer is already complete and in order.
    if (m_rows.isEmpty() && std::none_of(m_replaced.begin(), m_replaced.end(), [](uint64_t w) { return w; }))
        return ids;
    const std::vector<qint64> &baseIds = m_base->rowids();
    std::vector<qint64> out;
    out.reserve(ids->size());
    for (const qint64 id : *ids) {
        const auto it = std::lower_bound(baseIds.begin(), baseIds.end(), id);
        if (!bit(m_replaced, int(it - baseIds.begin())))
            out.push_back(id);
    }
    if (!m_rows.isEmpty()) {
        // Built at the first search after a change and kept until replaceRows() or a new base
        // drops it. The values only borrow the text of each row, which append() copies before the
        // row goes out of scope.
        if (!m_rowsSnapshot) {
            auto s = std::make_shared<Snapshot>(*m_table, m_columns);
            QList<qint64> order = m_rows.keys();
            std::sort(order.begin(), order.end());
            std::vector<Snapshot::Value> values(size_t(m_columns.size()));
            for (const qint64 id : order) {
                const StoredRow &row = m_rows[id];
                for (size_t i = 0; i < row.size(); ++i)
                    values[i] = {row[i].storage, row[i].integer, row[i].text.data(), row[i].text.size()};
                s->append(id, values.data());
            }
            m_rowsSnapshot = std::move(s);
        }
        const auto changed = m_rowsSnapshot->match(expr);
        if (!changed)
            return std::nullopt;
        // The changed rows may lie anywhere among the base ids, so the joined list is sorted
        // again.
        out.insert(out.end(), changed->begin(), changed->end());
        std::sort(out.begin(), out.end());
    }
    return out;
}

size_t TableIndex::bytes() const
{
    // Counts the base only, not the changed rows held beside it, and is 0 until a build has been
    // adopted.
    return m_base ? m_base->bytes() : 0;
}

} // namespace search_index
