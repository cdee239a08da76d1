#include "data/search_index.h"

#include "data/filter.h"
#include "data/like_function.h"
#include "data/pinyin.h"
#include "data/schema.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace search_index {

namespace {

// A three-valued answer per row, as SQL gives it: true, or NULL, or (neither) false.
struct Answer {
    std::vector<uint64_t> yes;
    std::vector<uint64_t> unknown;
};

size_t words(int rows)
{
    return size_t(rows + 63) / 64;
}

inline void setBit(std::vector<uint64_t> &bits, int row)
{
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
    while (end - p >= 16) {
        Bytes chunk;
        std::memcpy(&chunk, p, 16);
        const Bytes hit = (chunk | fold) == target;
        uint64_t halves[2];
        std::memcpy(halves, &hit, 16);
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

// The next place p at or after from where (p[0] | fold0) == want0 and (p[1] | fold1) ==
// want1: the last two bytes of a literal, sixteen places at a time. A fold of 0x20 takes a
// letter in either case; other bytes compare as they are.
const char *findPair(const char *from, const char *end, unsigned char want0, unsigned char fold0,
                     unsigned char want1, unsigned char fold1)
{
    typedef unsigned char Chunk __attribute__((vector_size(16)));
    Chunk w0, f0, w1, f1;
    for (int i = 0; i < 16; ++i) {
        w0[i] = want0;
        f0[i] = fold0;
        w1[i] = want1;
        f1[i] = fold1;
    }
    const char *p = from;
    while (end - p >= 17) {
        Chunk a, b;
        std::memcpy(&a, p, 16);
        std::memcpy(&b, p + 1, 16);
        const Chunk hit = ((a | f0) == w0) & ((b | f1) == w1);
        uint64_t halves[2];
        std::memcpy(halves, &hit, 16);
        if (halves[0] | halves[1]) {
            const int first = halves[0] ? __builtin_ctzll(halves[0]) / 8 : 8 + __builtin_ctzll(halves[1]) / 8;
            return p + first;
        }
        p += 16;
    }
    for (; end - p >= 2; ++p) {
        if ((static_cast<unsigned char>(p[0]) | fold0) == want0 &&
            (static_cast<unsigned char>(p[1]) | fold1) == want1)
            return p;
    }
    return nullptr;
}

// Rows that matter to the caller (a bit per row), or every row.
using Interest = const std::vector<uint64_t> *;

// Answers a condition for the rows from..to-1 of a snapshot (from a multiple of 64, so
// that the rows of two evaluators never share a word); the bits of other rows are left
// as they come.
class Evaluator {
public:
    Evaluator(const Snapshot &s, int from, int to) : m_s(s), m_rows(s.rowCount()), m_from(from), m_to(to) {}

    // Rows outside interest get any answer: the caller's answer there is false already.
    std::optional<Answer> run(const FilterExpr &e, Interest interest = nullptr)
    {
        switch (e.kind) {
        case FilterExpr::Kind::And:
        case FilterExpr::Kind::Or:
            return joined(e, interest);
        case FilterExpr::Kind::Not: {
            auto inner = run(e.children.front(), interest);
            if (!inner)
                return std::nullopt;
            Answer out = empty();
            for (size_t w = 0; w < out.yes.size(); ++w) {
                out.yes[w] = ~inner->yes[w] & ~inner->unknown[w];
                out.unknown[w] = inner->unknown[w];
            }
            trim(out);
            return out;
        }
        case FilterExpr::Kind::Like:
            return like(e, interest);
        case FilterExpr::Kind::Pinyin:
            return pinyinMatch(e, interest);
        case FilterExpr::Kind::Eq:
        case FilterExpr::Kind::Ne:
            return compare(e, interest);
        }
        return std::nullopt;
    }

private:
    Answer empty() const
    {
        return {std::vector<uint64_t>(words(m_rows)), std::vector<uint64_t>(words(m_rows))};
    }

    // The bits past the last row stay clear.
    void trim(Answer &a) const
    {
        if (m_rows % 64 && !a.yes.empty()) {
            const uint64_t keep = (uint64_t(1) << (m_rows % 64)) - 1;
            a.yes.back() &= keep;
            a.unknown.back() &= keep;
        }
    }

    // A comparison of a whole value costs little; a text search over the columns much more.
    static bool cheap(const FilterExpr &e)
    {
        switch (e.kind) {
        case FilterExpr::Kind::Eq:
        case FilterExpr::Kind::Ne:
            return true;
        case FilterExpr::Kind::Not:
            return cheap(e.children.front());
        default:
            return false;
        }
    }

    std::optional<Answer> joined(const FilterExpr &e, Interest interest)
    {
        const bool isAnd = e.kind == FilterExpr::Kind::And;
        // An and answers its cheap parts first: a text search then looks only at the rows
        // they leave (a group's records, not the whole table).
        std::vector<const FilterExpr *> order;
        for (const FilterExpr &child : e.children)
            order.push_back(&child);
        if (isAnd)
            std::stable_partition(order.begin(), order.end(), [](const FilterExpr *c) { return cheap(*c); });
        std::optional<Answer> acc;
        std::vector<uint64_t> narrowed;
        for (const FilterExpr *child : order) {
            Interest within = interest;
            if (isAnd && acc) {
                // The rows the and may still hold for: not false so far.
                narrowed.resize(acc->yes.size());
                for (size_t w = 0; w < narrowed.size(); ++w)
                    narrowed[w] =
                        (acc->yes[w] | acc->unknown[w]) & (interest ? (*interest)[w] : ~uint64_t(0));
                within = &narrowed;
            }
            auto part = run(*child, within);
            if (!part)
                return std::nullopt;
            if (!acc) {
                acc = std::move(part);
                continue;
            }
            for (size_t w = 0; w < acc->yes.size(); ++w) {
                const uint64_t ay = acc->yes[w], an = acc->unknown[w];
                const uint64_t by = part->yes[w], bn = part->unknown[w];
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

    static const char *text(const Snapshot::Column &c, int row)
    {
        return c.bytes.data() + c.start[size_t(row)];
    }
    static size_t length(const Snapshot::Column &c, int row)
    {
        return c.start[size_t(row) + 1] - c.start[size_t(row)] - 1;
    }

    // Calls visit(row) for every row of interest (every row without one).
    template <typename Visit> void eachOf(Interest interest, Visit visit) const
    {
        if (!interest) {
            for (int r = m_from; r < m_to; ++r)
                visit(r);
            return;
        }
        RowsOf rows(*interest, m_from, m_to);
        for (int r = rows.next(); r >= 0; r = rows.next())
            visit(r);
    }

    // The rows of interest from..to-1 one by one (from a multiple of 64).
    class RowsOf {
    public:
        RowsOf(const std::vector<uint64_t> &bits, int from, int to)
            : m_bits(bits), m_to(to), m_w(size_t(from / 64) - 1), m_end(std::min(bits.size(), words(to)))
        {
        }
        // The next row, or -1 after the last.
        int next()
        {
            while (!m_word) {
                if (++m_w >= m_end)
                    return -1;
                m_word = m_bits[m_w];
            }
            const int r = int(m_w * 64) + __builtin_ctzll(m_word);
            m_word &= m_word - 1;
            return r < m_to ? r : -1;
        }

    private:
        const std::vector<uint64_t> &m_bits;
        const int m_to;
        size_t m_w;
        const size_t m_end;
        uint64_t m_word = 0;
    };

    // eachOf for a visit that reads memory far apart per row: near(row) is called some
    // rows before visit(row) and far(row) some rows before that, to fetch ahead what
    // the visit and near read.
    template <typename Near, typename Far, typename Visit>
    void eachOfAhead(Interest interest, Near near, Far far, Visit visit) const
    {
        constexpr int kNear = 8;
        RowsOf farRows(*interest, m_from, m_to), nearRows(*interest, m_from, m_to),
            rows(*interest, m_from, m_to);
        for (int i = 0; i < 2 * kNear; ++i) {
            if (const int r = farRows.next(); r >= 0)
                far(r);
        }
        for (int i = 0; i < kNear; ++i) {
            if (const int r = nearRows.next(); r >= 0)
                near(r);
        }
        for (int r = rows.next(); r >= 0; r = rows.next()) {
            if (const int f = farRows.next(); f >= 0)
                far(f);
            if (const int n = nearRows.next(); n >= 0)
                near(n);
            visit(r);
        }
    }

    // Every non-NULL row of interest the test holds for.
    template <typename Test> Answer eachRow(const Snapshot::Column &c, Interest interest, Test test) const
    {
        Answer out = empty();
        out.unknown = c.nulls;
        eachOf(interest, [&](int r) {
            if (!bit(c.nulls, r) && test(r))
                setBit(out.yes, r);
        });
        return out;
    }

    std::optional<Answer> like(const FilterExpr &e, Interest interest) const
    {
        const Snapshot::Column *c = columnOf(e);
        if (!c)
            return std::nullopt;
        const QByteArray pattern = e.value.toString().toUtf8();
        // The engine refuses a longer pattern with an error: it answers, not we.
        if (pattern.size() > 50000)
            return std::nullopt;
        const auto analysis =
            keptLikeAnalysis(std::string_view(pattern.constData(), size_t(pattern.size())), '\\');
        if (!likeWantsBytes(*analysis))
            return eachRow(*c, interest, [&](int r) {
                return likeMatchesText(*analysis, reinterpret_cast<const unsigned char *>(text(*c, r)));
            });
        bool letters = false;
        const std::string_view needle = likeLiteral(*analysis, letters);
        if (needle.empty() || needle.find('\0') != std::string_view::npos)
            return eachRow(*c, interest,
                           [&](int r) { return likeMatchesBytes(*analysis, text(*c, r), length(*c, r)); });
        return contains(*c, needle, letters, interest);
    }

    // The rows whose text holds the literal. Their texts lie one after another, each ended
    // by a zero byte the literal cannot hold, so one pass over the column's bytes finds
    // them all; with few rows of interest, each of their texts is searched instead.
    Answer contains(const Snapshot::Column &c, std::string_view needle, bool letters, Interest interest) const
    {
        Answer out = empty();
        out.unknown = c.nulls;
        const size_t n = needle.size();
        auto fold = [&](size_t i) -> unsigned char {
            return letters && isLetter(static_cast<unsigned char>(needle[i])) ? 0x20 : 0;
        };
        auto want = [&](size_t i) -> unsigned char {
            const unsigned char b = static_cast<unsigned char>(needle[i]);
            return fold(i) ? lowerAscii(b) : b;
        };
        const char *base = c.bytes.data();
        // The place where the literal begins, at or after from and before end, or nullptr.
        auto find = [&](const char *from, const char *end) -> const char * {
            if (n == 1) {
                const char *p =
                    fold(0) ? findFolded(from, end, want(0))
                            : static_cast<const char *>(std::memchr(from, want(0), size_t(end - from)));
                return p;
            }
            // The last two bytes first: in Chinese UTF-8 a pair of continuation bytes is
            // rare, where one alone is not.
            for (const char *p = from + (n - 2); p < end;) {
                p = findPair(p, end, want(n - 2), fold(n - 2), want(n - 1), fold(n - 1));
                if (!p)
                    return nullptr;
                const char *first = p - (n - 2);
                if (first + n <= end && (letters ? sameNoCase(first, needle.data(), n - 2)
                                                 : std::memcmp(first, needle.data(), n - 2) == 0))
                    return first;
                ++p;
            }
            return nullptr;
        };
        auto found = [&](int row, const char *first) {
            // A text is only read up to its first zero byte.
            const size_t from = c.start[size_t(row)];
            if (!bit(c.nulls, row) && !std::memchr(base + from, 0, size_t(first - base) - from))
                setBit(out.yes, row);
        };
        const size_t rows = size_t(m_to - m_from);
        size_t interesting = rows;
        if (interest) {
            interesting = 0;
            for (size_t w = size_t(m_from / 64); w < words(m_to); ++w)
                interesting += size_t(__builtin_popcountll((*interest)[w]));
        }
        if (interest && interesting * 4 < rows) {
            // A group's texts lie apart in the column, each a wait for memory: the texts
            // of the rows a few on are asked for while one is searched.
            eachOfAhead(
                interest, [&](int r) { __builtin_prefetch(base + c.start[size_t(r)]); },
                [&](int r) { __builtin_prefetch(&c.start[size_t(r)]); },
                [&](int r) {
                    if (const char *first = find(text(c, r), text(c, r) + length(c, r)))
                        found(r, first);
                });
            return out;
        }
        const char *end = base + c.start[size_t(m_to)];
        for (const char *p = base + c.start[size_t(m_from)]; p < end;) {
            const char *first = find(p, end);
            if (!first)
                break;
            const size_t offset = size_t(first - base);
            const auto next = std::upper_bound(c.start.begin(), c.start.end(), uint32_t(offset));
            found(int(next - c.start.begin()) - 1, first);
            // On to the next row.
            p = base + *next;
        }
        return out;
    }

    std::optional<Answer> pinyinMatch(const FilterExpr &e, Interest interest) const
    {
        const Snapshot::Column *c = columnOf(e);
        if (!c)
            return std::nullopt;
        const QByteArray q = e.value.toString().toUtf8();
        const pinyin::Query query(std::string_view(q.constData(), size_t(q.size())));
        return eachRow(*c, interest,
                       [&](int r) { return query.matches(std::string_view(text(*c, r), length(*c, r))); });
    }

    std::optional<Answer> compare(const FilterExpr &e, Interest interest) const
    {
        const Snapshot::Column *c = columnOf(e);
        if (!c)
            return std::nullopt;
        const bool equal = e.kind == FilterExpr::Kind::Eq;
        const int type = e.value.typeId();
        if (e.noCase) {
            // A text column against a text: the engine's NOCASE, equal length and ASCII
            // letters without case.
            if (type != QMetaType::QString || !c->onlyText)
                return std::nullopt;
            const QByteArray v = e.value.toString().toUtf8();
            return eachRow(*c, interest, [&](int r) {
                const bool same = length(*c, r) == size_t(v.size()) &&
                                  sameNoCase(text(*c, r), v.constData(), size_t(v.size()));
                return same == equal;
            });
        }
        if (!c->integerColumn || !c->onlyIntegers || (type != QMetaType::LongLong && type != QMetaType::Int))
            return std::nullopt;
        const qint64 v = e.value.toLongLong();
        return eachRow(*c, interest, [&](int r) { return (c->ints[size_t(r)] == v) == equal; });
    }

    const Snapshot &m_s;
    const int m_rows;
    const int m_from;
    const int m_to;
};

// Snapshots from this many rows on are searched in two halves at once.
constexpr int kHalvedFrom = 16384;

// Blocks from this size on are pages mapped for the block alone.
constexpr size_t kMapFrom = size_t(64) << 10;
// Pages given back at a time while a block is copied out of.
constexpr size_t kReleaseStep = size_t(4) << 20;

size_t pageRounded(size_t n)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

} // namespace

Bytes::~Bytes()
{
    release();
}

Bytes::Bytes(Bytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_mapped(std::exchange(other.m_mapped, false))
{
}

Bytes &Bytes::operator=(Bytes &&other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_mapped, other.m_mapped);
    return *this;
}

void Bytes::release()
{
    if (m_mapped)
        munmap(m_data, m_capacity);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_mapped = false;
}

void Bytes::growTo(size_t capacity)
{
    if (capacity >= kMapFrom) {
        capacity = pageRounded(capacity);
        void *grown = MAP_FAILED;
        if (m_mapped) {
            grown = mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE);
        } else {
            grown = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (grown != MAP_FAILED) {
                if (m_size)
                    std::memcpy(grown, m_data, m_size);
                std::free(m_data);
            }
        }
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char *>(grown);
        m_mapped = true;
    } else {
        char *grown = static_cast<char *>(std::realloc(m_data, capacity));
        if (!grown)
            throw std::bad_alloc();
        m_data = grown;
    }
    m_capacity = capacity;
}

void Bytes::append(const char *bytes, size_t n)
{
    if (m_size + n > m_capacity)
        growTo(std::max({m_size + n, m_capacity * 2, size_t(4096)}));
    if (n)
        std::memcpy(m_data + m_size, bytes, n);
    m_size += n;
}

void Bytes::appendReleasing(Bytes &&other)
{
    if (m_size + other.m_size > m_capacity)
        growTo(m_size + other.m_size);
    for (size_t done = 0; done < other.m_size; done += kReleaseStep) {
        const size_t n = std::min(kReleaseStep, other.m_size - done);
        std::memcpy(m_data + m_size, other.m_data + done, n);
        m_size += n;
        // Whole pages from the block's (page-aligned) start: the copied ones are not needed.
        if (other.m_mapped && n == kReleaseStep)
            madvise(other.m_data + done, n, MADV_DONTNEED);
    }
    other.release();
}

void Bytes::shrink()
{
    if (m_size == m_capacity || m_size == 0)
        return;
    if (m_mapped) {
        const size_t fitted = pageRounded(m_size);
        if (fitted < m_capacity && mremap(m_data, m_capacity, fitted, 0) != MAP_FAILED)
            m_capacity = fitted;
        return;
    }
    if (char *fitted = static_cast<char *>(std::realloc(m_data, m_size))) {
        m_data = fitted;
        m_capacity = m_size;
    }
}

Snapshot::Snapshot(const TableDef &table, const QList<int> &columns) : m_table(&table)
{
    for (const int index : columns) {
        Column c;
        c.index = index;
        c.start.push_back(0);
        const ColumnType type = index >= kSortKeys ? ColumnType::Text : table.columns.at(index).type;
        c.integerColumn = type == ColumnType::Integer || type == ColumnType::Boolean;
        m_columns.push_back(std::move(c));
    }
}

const Snapshot::Column *Snapshot::column(int tableIndex) const
{
    for (const Column &c : m_columns) {
        if (c.index == tableIndex)
            return &c;
    }
    return nullptr;
}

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
            c.onlyIntegers = c.onlyIntegers && v.storage == Value::Integer;
            c.onlyText = c.onlyText && v.storage == Value::Text && !std::memchr(v.text, 0, v.length);
            c.onlyBlobs = c.onlyBlobs && v.storage == Value::Blob;
            c.bytes.append(v.text, v.length);
        }
        c.bytes.append("", 1);
        c.start.push_back(uint32_t(c.bytes.size()));
        if (c.integerColumn)
            c.ints.push_back(v.storage == Value::Integer ? v.integer : 0);
        else
            c.onlyIntegers = false;
    }
}

void Snapshot::reserve(size_t rows)
{
    m_rowids.reserve(rows);
    for (Column &c : m_columns) {
        c.start.reserve(rows + 1);
        c.nulls.reserve(words(int(rows)));
        if (c.integerColumn)
            c.ints.reserve(rows);
    }
}

void Snapshot::appendRows(Snapshot &&later)
{
    const int first = rowCount();
    m_rowids.insert(m_rowids.end(), later.m_rowids.begin(), later.m_rowids.end());
    std::vector<qint64>().swap(later.m_rowids);
    const int rows = rowCount();
    // Column by column, each freed as soon as it is copied: the two never stand in memory
    // whole side by side.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        Column &o = later.m_columns[i];
        const uint32_t base = uint32_t(c.bytes.size());
        c.bytes.appendReleasing(std::move(o.bytes));
        c.start.reserve(size_t(rows) + 1);
        for (size_t r = 1; r < o.start.size(); ++r)
            c.start.push_back(base + o.start[r]);
        std::vector<uint32_t>().swap(o.start);
        c.nulls.resize(words(rows), 0);
        for (size_t w = 0; w < o.nulls.size(); ++w) {
            for (uint64_t bits = o.nulls[w]; bits; bits &= bits - 1)
                setBit(c.nulls, first + int(w * 64) + __builtin_ctzll(bits));
        }
        std::vector<uint64_t>().swap(o.nulls);
        c.ints.insert(c.ints.end(), o.ints.begin(), o.ints.end());
        std::vector<qint64>().swap(o.ints);
        c.onlyText = c.onlyText && o.onlyText;
        c.onlyBlobs = c.onlyBlobs && o.onlyBlobs;
        c.onlyIntegers = c.onlyIntegers && o.onlyIntegers;
    }
}

void Snapshot::finish()
{
    for (Column &c : m_columns) {
        c.bytes.shrink();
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
    const int rows = rowCount();
    std::optional<Answer> answer;
    if (rows < kHalvedFrom) {
        answer = Evaluator(*this, 0, rows).run(expr);
    } else {
        // A search of the whole table reads more memory than one core gets through at the
        // memory's speed: each half of the rows on a core of its own (a fork–join inside the
        // call, not background work: base/background_work.h).
        const int middle = rows / 2 / 64 * 64;
        auto upper = std::async(std::launch::async, [&] { return Evaluator(*this, middle, rows).run(expr); });
        answer = Evaluator(*this, 0, middle).run(expr);
        const std::optional<Answer> second = upper.get();
        if (!answer || !second)
            return std::nullopt;
        for (size_t w = size_t(middle / 64); w < answer->yes.size(); ++w) {
            answer->yes[w] = second->yes[w];
            answer->unknown[w] = second->unknown[w];
        }
    }
    if (!answer)
        return std::nullopt;
    std::vector<qint64> ids;
    for (size_t w = 0; w < answer->yes.size(); ++w) {
        for (uint64_t bits = answer->yes[w]; bits; bits &= bits - 1)
            ids.push_back(m_rowids[w * 64 + size_t(__builtin_ctzll(bits))]);
    }
    return ids;
}

TableIndex::TableIndex(const TableDef &table, const QList<int> &columns) : m_table(&table), m_columns(columns)
{
}

TableIndex::~TableIndex() = default;

void TableIndex::build(std::function<std::shared_ptr<Snapshot>(const std::atomic<bool> &cancelled)> work)
{
    if (m_building.isPending() || m_base)
        return;
    // Whatever changes from now on is read again once the snapshot is in.
    m_changed.clear();
    m_building.start(std::move(work));
}

void TableIndex::waitUntilBuilt()
{
    if (!m_building.isPending())
        return;
    m_building.wait();
    adoptIfDone();
}

void TableIndex::adoptIfDone()
{
    if (!m_building.isPending() || !m_building.isFinished())
        return;
    std::shared_ptr<Snapshot> built;
    try {
        built = m_building.take();
    } catch (...) {
        // A failed build leaves the searches to the engine.
    }
    if (built)
        adopt(std::move(built));
}

void TableIndex::adopt(std::shared_ptr<Snapshot> snapshot)
{
    m_base = std::move(snapshot);
    m_replaced.assign(words(m_base->rowCount()), 0);
    m_rows.clear();
    m_rowsSnapshot.reset();
}

QList<qint64> TableIndex::takeChanged()
{
    QList<qint64> ids(m_changed.begin(), m_changed.end());
    m_changed.clear();
    return ids;
}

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
            v.text.assign(c.bytes.data() + c.start[size_t(r)],
                          c.start[size_t(r) + 1] - c.start[size_t(r)] - 1);
            // The kinds of storage the answers depend on: integers compare as such, a text
            // with a zero byte or a value of another kind is left to the engine.
            if (c.onlyIntegers) {
                v.storage = Snapshot::Value::Integer;
                v.integer = c.ints[size_t(r)];
            } else {
                v.storage = c.onlyText ? Snapshot::Value::Text : Snapshot::Value::Blob;
            }
        }
        m_rows.insert(fresh.rowids()[size_t(r)], std::move(row));
    }
    m_rowsSnapshot.reset();
}

bool TableIndex::lookup(qint64 rowid, int tableColumn, std::string_view &text, bool &null) const
{
    const int at = position(tableColumn);
    if (!m_base || !m_changed.isEmpty() || at < 0)
        return false;
    if (!m_rows.isEmpty()) {
        const auto changed = m_rows.constFind(rowid);
        if (changed != m_rows.constEnd()) {
            const StoredValue &v = changed->at(size_t(at));
            null = v.storage == Snapshot::Value::Null;
            text = v.text;
            return true;
        }
    }
    const std::vector<qint64> &ids = m_base->rowids();
    const auto it = std::lower_bound(ids.begin(), ids.end(), rowid);
    if (it == ids.end() || *it != rowid)
        return false;
    const int row = int(it - ids.begin());
    if (bit(m_replaced, row))
        return false; // gone since the index was read
    const Snapshot::Column &c = *m_base->column(tableColumn);
    null = bit(c.nulls, row);
    text = std::string_view(c.bytes.data() + c.start[size_t(row)],
                            c.start[size_t(row) + 1] - c.start[size_t(row)] - 1);
    return true;
}

std::optional<std::vector<qint64>> TableIndex::match(const FilterExpr &expr) const
{
    if (!m_base || !m_changed.isEmpty())
        return std::nullopt;
    auto ids = m_base->match(expr);
    if (!ids)
        return std::nullopt;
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
        out.insert(out.end(), changed->begin(), changed->end());
        std::sort(out.begin(), out.end());
    }
    return out;
}

std::optional<std::vector<qint64>> TableIndex::ordered(const std::vector<qint64> &ids, int tableColumn,
                                                       bool descending, size_t limit) const
{
    const int pos = position(tableColumn);
    const Snapshot::Column *c = m_base ? m_base->column(tableColumn) : nullptr;
    if (!c || pos < 0 || !m_changed.isEmpty())
        return std::nullopt;
    // The engine's order of values: NULL, numbers, text, blobs; text (without a collation)
    // and blobs bytewise, the shorter first where one begins the other.
    enum Kind { Null, Text, Blob };
    struct Key {
        qint64 id;
        Kind kind;
        std::string_view bytes;
    };
    std::vector<Key> keys;
    keys.reserve(ids.size());
    const std::vector<qint64> &baseIds = m_base->rowids();
    for (const qint64 id : ids) {
        if (const auto changed = m_rows.constFind(id); changed != m_rows.constEnd()) {
            const StoredValue &v = (*changed)[size_t(pos)];
            switch (v.storage) {
            case Snapshot::Value::Null:
                keys.push_back({id, Null, {}});
                break;
            case Snapshot::Value::Text:
            case Snapshot::Value::Blob:
                keys.push_back({id, v.storage == Snapshot::Value::Text ? Text : Blob, v.text});
                break;
            default:
                return std::nullopt;
            }
            continue;
        }
        const auto it = std::lower_bound(baseIds.begin(), baseIds.end(), id);
        const int row = int(it - baseIds.begin());
        if (it == baseIds.end() || *it != id || bit(m_replaced, row))
            return std::nullopt;
        if (bit(c->nulls, row)) {
            keys.push_back({id, Null, {}});
            continue;
        }
        if (!c->onlyText && !c->onlyBlobs)
            return std::nullopt;
        const uint32_t from = c->start[size_t(row)];
        keys.push_back({id, c->onlyText ? Text : Blob,
                        std::string_view(c->bytes.data() + from, c->start[size_t(row) + 1] - from - 1)});
    }
    const auto before = [descending](const Key &a, const Key &b) {
        int order = int(a.kind) - int(b.kind);
        if (order == 0)
            order = a.bytes.compare(b.bytes);
        if (order != 0)
            return descending ? order > 0 : order < 0;
        return a.id < b.id;
    };
    if (limit < keys.size()) {
        std::partial_sort(keys.begin(), keys.begin() + qsizetype(limit), keys.end(), before);
        keys.resize(limit);
    } else {
        std::sort(keys.begin(), keys.end(), before);
    }
    std::vector<qint64> out;
    out.reserve(keys.size());
    for (const Key &k : keys)
        out.push_back(k.id);
    return out;
}

size_t TableIndex::bytes() const
{
    return m_base ? m_base->bytes() : 0;
}

} // namespace search_index
