#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

struct TableDef;

// A view's filter text compiled to an SQL condition with bound parameters.
//
// The language: comparisons `column = value`, `column <> value`, `column like 'pattern'`,
// joined by `and`/`or`, grouped with parentheses, optionally negated with `not`. Values
// are quoted literals ('it''s'), numbers, or true/false. In a like pattern % and _ are
// wildcards and a backslash makes the next character literal (\%, \_, \\). Text
// comparisons ignore the case of ASCII letters. Column names are checked against the
// table and may be written in [brackets]. `column pinyin 'letters'` holds when the
// column's text, read in pinyin, holds the letters (data/pinyin.h).
struct CompiledFilter {
    QString where; // empty when there is no condition
    QVariantList params;
    bool hasPattern = false; // holds a like comparison, which no index can serve
};

// Throws DataError with a readable message for a text the parser rejects.
CompiledFilter compileFilter(const QString &text, const TableDef &table);

// Quotes a text as a filter literal, doubling quotes.
QString filterLiteral(const QString &value);
// Turns a plain text into a like pattern that matches it literally.
QString likeEscape(const QString &value);
// Quotes an identifier for SQL.
QString sqlIdentifier(const QString &name);
