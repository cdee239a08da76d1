/*
 * Matches a query of letters against Chinese text by walking the text once and tracking the query
 * offsets that could have been reached so far. Each character is decoded from UTF-8 and looked up
 * in the table, and its readings move the offsets forward. The SQL function, the Query class and
 * matchesUtf8 check and lower-case the query before it reaches this walk, which compares the
 * query's letters as they are. The SQL function also keeps its last query and matcher per thread,
 * so the rows of one search share the preparation.
 */
#include "data/pinyin.h"

#include "data/pinyin_table.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace pinyin {

namespace {

using pinyin_table::Entry;

// The common block of Chinese characters looked up directly; the rest (extensions,
// compatibility ideographs) by binary search.
constexpr char32_t kDenseFirst = 0x3400;
constexpr char32_t kDenseEnd = 0xA000;

// One slot per code point from kDenseFirst up to but not including kDenseEnd, holding the index in
// kEntries, or -1 where there is no reading. It is built on the first call and kept.
const std::vector<int> &denseIndex()
{
    static const std::vector<int> index = [] {
        std::vector<int> v(kDenseEnd - kDenseFirst, -1);
        for (int i = 0; i < pinyin_table::kEntryCount; ++i) {
            const char32_t cp = pinyin_table::kEntries[i].codePoint;
            if (cp >= kDenseFirst && cp < kDenseEnd)
                v[cp - kDenseFirst] = i;
        }
        return v;
    }();
    return index;
}

const Entry *lookup(char32_t cp)
{
    if (cp < kDenseFirst)
        return nullptr;
    if (cp < kDenseEnd) {
        const int i = denseIndex()[cp - kDenseFirst];
        return i < 0 ? nullptr : &pinyin_table::kEntries[i];
    }
    const Entry *begin = pinyin_table::kEntries;
    const Entry *end = begin + pinyin_table::kEntryCount;
    // This needs kEntries in code-point order; the entry found may be a later character, hence the
    // comparison after it.
    const Entry *it =
        std::lower_bound(begin, end, cp, [](const Entry &e, char32_t c) { return e.codePoint < c; });
    return it != end && it->codePoint == cp ? it : nullptr;
}

// One UTF-8 character; a malformed byte reads as U+FFFD and is skipped alone.
char32_t readUtf8(const unsigned char *&z, const unsigned char *end)
{
    const unsigned c = *z++;
    if (c < 0x80)
        return c;
    int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
    if (more < 0 || end - z < more)
        return 0xFFFD;
    // The lead byte keeps 5, 4 or 3 payload bits. For 张, bytes E5 BC A0, more is 2: E5 leaves 5,
    // BC makes it 17C, and A0 makes it 5F20.
    char32_t cp = c & (0x3f >> more);
    for (int i = 0; i < more; ++i) {
        // z still stands just after the lead byte, so what follows is read afresh as its own
        // character.
        if ((z[i] & 0xc0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (z[i] & 0x3f);
    }
    z += more;
    return cp;
}

// How many letters of the reading a character in the middle of a run may give besides
// the whole reading: its first letter, or its two-letter initial zh, ch, sh.
int initialLength(const char *reading)
{
    if ((reading[0] == 'z' || reading[0] == 'c' || reading[0] == 's') && reading[1] == 'h')
        return 2;
    return 1;
}

// The offsets of the query reached at the boundary before the current character, kept as
// a small set: queries are short.
class Matcher {
public:
    const std::string &query() const { return m_q; }
    void setQuery(std::string_view query)
    {
        m_q.assign(query);
        // One slot for each offset from 0 to the query's length; slot o set means that the
        // characters before the current one spell the first o letters.
        m_reached.assign(query.size() + 1, 0);
        m_next = m_reached;
    }

    // Returns at the first character that completes the query. Take "zhangw" on 张伟, with the
    // readings zhang and wei: 张 reaches offsets 1, 2 and 5, and at 伟 offset 5 matches w, the last
    // letter, so the answer is true.
    bool run(std::string_view text)
    {
        const size_t m = m_q.size();
        if (m == 0)
            return false;
        // The matcher is reused and a match returns early, so offsets of the previous text may
        // still be set.
        std::fill(m_reached.begin(), m_reached.end(), 0);
        const auto *z = reinterpret_cast<const unsigned char *>(text.data());
        const auto *end = z + text.size();
        while (z < end) {
            const char32_t cp = readUtf8(z, end);
            std::fill(m_next.begin(), m_next.end(), 0);
            m_reached[0] = 1; // a run may begin at any character
            if (cp < 0x80) {
                const char letter = char(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
                for (size_t o = 0; o < m; ++o) {
                    if (m_reached[o] && m_q[o] == letter) {
                        if (o + 1 == m)
                            return true;
                        m_next[o + 1] = 1;
                    }
                }
            } else if (const Entry *e = lookup(cp)) {
                for (unsigned r = 0; r < e->count; ++r) {
                    const char *reading = pinyin_table::kSyllables[pinyin_table::kReadings[e->first + r]];
                    const size_t len = std::strlen(reading);
                    const size_t initial = size_t(initialLength(reading));
                    for (size_t o = 0; o < m; ++o) {
                        if (!m_reached[o])
                            continue;
                        // Counts the letters that the reading and the query share from offset o. A
                        // part such as zha of zhang counts only at the query's end, so "zhawei"
                        // does not find 张伟.
                        size_t common = 0;
                        while (common < len && o + common < m && reading[common] == m_q[o + common])
                            ++common;
                        if (common == 0)
                            continue;
                        // The query ends inside or at the end of this reading.
                        if (o + common == m)
                            return true;
                        // Whole, or its initial, and the run goes on.
                        if (common == len)
                            m_next[o + len] = 1;
                        m_next[o + 1] = 1;
                        if (initial == 2 && common >= 2)
                            m_next[o + 2] = 1;
                    }
                }
            }
            m_reached.swap(m_next);
        }
        return false;
    }

private:
    std::string m_q;
    std::vector<char> m_reached;
    std::vector<char> m_next;
};

bool isQueryUtf8(std::string_view q)
{
    if (q.empty())
        return false;
    return std::all_of(q.begin(), q.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string lowered(std::string_view q)
{
    std::string out(q);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    return out;
}

// The query of the last call: a search binds one query to every row.
struct LastQuery {
    std::string raw;
    std::string lower;
    bool valid = false;
};

void pinyinFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 2) {
        sqlite3_result_error(context, "qelvar_pinyin needs a query and a column", -1);
        return;
    }
    // Returning without a result gives NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    thread_local LastQuery last;
    const char *q = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int qBytes = sqlite3_value_bytes(argv[0]);
    const std::string_view query(q ? q : "", q ? size_t(qBytes) : 0);
    // The stored query starts empty and not valid, so an empty first query needs no work here and
    // is answered with 0 below.
    if (query != last.raw) {
        last.raw.assign(query);
        last.valid = isQueryUtf8(query);
        last.lower = lowered(query);
    }
    if (!last.valid) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The bytes as they lie in the row, as the like function reads them.
    const char *bytes = static_cast<const char *>(sqlite3_value_blob(argv[1]));
    // The length is asked for after the bytes, since fetching them may convert the value.
    const int length = sqlite3_value_bytes(argv[1]);
    thread_local Matcher matcher;
    // Compared in lower case: going from "ZW" to "zw" leaves the matcher as it is.
    if (matcher.query() != last.lower)
        matcher.setQuery(last.lower);
    sqlite3_result_int(context, matcher.run(std::string_view(bytes ? bytes : "", size_t(length))) ? 1 : 0);
}

} // namespace

bool isQuery(const QString &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

QStringList readings(char32_t character)
{
    QStringList out;
    if (const Entry *e = lookup(character)) {
        for (unsigned r = 0; r < e->count; ++r)
            out << QString::fromLatin1(pinyin_table::kSyllables[pinyin_table::kReadings[e->first + r]]);
    }
    return out;
}

bool matchesUtf8(std::string_view query, std::string_view text)
{
    if (!isQueryUtf8(query))
        return false;
    Matcher matcher;
    matcher.setQuery(lowered(query));
    return matcher.run(text);
}

// The matcher is mutable because matching writes its offsets even in a const call, so one Query
// must not be used by two threads at once.
struct Query::Impl {
    bool valid = false;
    mutable Matcher matcher;
};

Query::Query(std::string_view query) : d(std::make_unique<Impl>())
{
    d->valid = isQueryUtf8(query);
    if (d->valid)
        d->matcher.setQuery(lowered(query));
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
Query::~Query() = default;

bool Query::matches(std::string_view text) const
{
    return d->valid && d->matcher.run(text);
}

bool matches(const QString &query, const QString &text)
{
    if (!isQuery(query))
        return false;
    // isQuery has let only ASCII letters through, so toLatin1 loses nothing.
    const QByteArray q = query.toLatin1();
    const QByteArray t = text.toUtf8();
    return matchesUtf8(std::string_view(q.constData(), size_t(q.size())),
                       std::string_view(t.constData(), size_t(t.size())));
}

void installPinyinFunction(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "qelvar_pinyin", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               pinyinFunction, nullptr, nullptr, nullptr);
}

} // namespace pinyin
