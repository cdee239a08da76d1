#pragma once

#include "base/notebook.h"

#include <QString>

// The conditions of a notebook search, as filter texts. The search text only ever
// enters as a quoted literal; the filter compiler binds it as a parameter, and its %
// and _ match themselves.
namespace search {

// "综合" or a column of the search-field list; a text that is neither searches like "综合".
bool isCombined(const NotebookDescriptor &nb, const QString &field);

// The record's group is G.
QString groupCondition(int group);
// Column contains the text.
QString containsCondition(const QString &column, const QString &text);
// Any column of the combined search matches (contains; equals for the equals columns).
// A text of ASCII letters also finds the records whose naming column reads so in pinyin.
QString combinedCondition(const NotebookDescriptor &nb, const QString &text);

// The column a search reads in pinyin: 姓名, 标题 or 网站.
QString pinyinColumn(const NotebookDescriptor &nb);
// The column reads the letters in pinyin (data/pinyin.h).
QString pinyinCondition(const QString &column, const QString &text);
// One column of the search-field list contains the text; the naming column also matches
// a text of ASCII letters in pinyin.
QString fieldCondition(const NotebookDescriptor &nb, const QString &field, const QString &text);

// The view condition of a search with a non-empty text that is not a marking search.
// allGroups: the group selector shows "全部".
QString searchFilter(const NotebookDescriptor &nb, bool allGroups, int group, const QString &field,
                     const QString &text);

// The columns the searches of the notebook read: those of the search-field list and of the
// combined search, and the group; and the sort key of the text column the view is ordered
// by (orderedBy, when it has one), by which the rows found are put in order; and the key of
// the notebook's opening sort (the column itself when it has no key).
QStringList indexedColumns(const NotebookDescriptor &nb, const QString &orderedBy = QString());

// What the marking marks: the records of group G that match the combined search.
QString markCondition(const NotebookDescriptor &nb, int group, const QString &text);

} // namespace search
