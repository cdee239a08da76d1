#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string_view>

struct sqlite3;

// Finding Chinese text by its pinyin, the way phone contacts apps do: "zhangwei", "wei",
// "zw" and "zhangw" all find 张伟.
//
// A query of ASCII letters (case ignored) matches a text when consecutive characters of
// the text spell it, each character giving one of its readings (toneless; a polyphonic
// character any of its readings: 曾 "zeng" or "ceng"), either whole or as its initial
// ("z", or "zh", "ch", "sh"); the last character may give any beginning of a reading, so
// the text is found while the user is still typing ("zhangwe"). A character without a
// reading stands for itself: a Latin letter matches that letter, anything else (digits,
// spaces, punctuation) only breaks the run. The readings come from Unihan (kXHC1983,
// kTGHZ2013, kMandarin; kHanyuPinyin where those have none), compiled into a table at
// build time.
namespace pinyin {

// Non-empty and only ASCII letters: a text the pinyin search applies to.
bool isQuery(const QString &text);

// The toneless readings of one character; empty for a character without any.
QStringList readings(char32_t character);

// The query (lower-case ASCII letters) against a UTF-8 text.
bool matchesUtf8(std::string_view query, std::string_view text);
// The same for Qt strings; false when the query is not a pinyin query.
bool matches(const QString &query, const QString &text);

// One query matched against many texts, as qelvar_pinyin answers for a text that is not
// NULL: false for every text when the query is not letters.
class Query {
public:
    explicit Query(std::string_view query);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;
    bool matches(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// qelvar_pinyin(query, column): 1 when the column's text matches the query, 0 when not,
// NULL for a NULL column, as a like would answer. The filter compiler writes it for
// `column pinyin 'query'`.
void installPinyinFunction(sqlite3 *db);

} // namespace pinyin
