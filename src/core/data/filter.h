#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

struct TableDef;

// The condition as a tree, for code that answers it without the engine (the in-memory
// search index, data/search_index.h). It means what the SQL of the same filter means,
// NULLs and all.
struct FilterExpr {
    enum class Kind { And, Or, Not, Eq, Ne, Like, Pinyin };
    Kind kind = Kind::And;
    std::vector<FilterExpr> children; // And, Or: two or more; Not: one
    int column = -1;                  // the comparisons: the column's index in the table
    QVariant value;                   // Eq, Ne: the bound value; Like: the pattern ('\' escapes); Pinyin: the letters
    bool noCase = false;              // Eq, Ne: text compared without ASCII case
};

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
    std::shared_ptr<const FilterExpr> expr; // null when there is no condition
};

// Throws DataError with a readable message for a text the parser rejects.
CompiledFilter compileFilter(const QString &text, const TableDef &table);

// Quotes a text as a filter literal, doubling quotes.
QString filterLiteral(const QString &value);
// Turns a plain text into a like pattern that matches it literally.
QString likeEscape(const QString &value);
// Quotes an identifier for SQL.
QString sqlIdentifier(const QString &name);
