#pragma once

#include "base/notebook.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class Database;

// One search over every notebook ("搜索全部"): the words of a text, each matched as the
// pages' 综合 search matches a text (contains in any column of the combined search, equals
// for the equals columns, pinyin on the naming column), and a record found when every word
// matches in some column of it. It reads through the notebooks' search indexes, which the
// pages share, and the engine while one is still being read; it writes nothing, so the
// pages' searches, marks and views stay as they are.
namespace findall {

// Records described per notebook at once; the rest on request.
constexpr int kShownPerNotebook = 200;

// The words of a text: split at white space (the ideographic space too), each once.
QStringList words(const QString &text);

// Starts reading the search indexes of the notebooks that are not read yet, with the columns
// the page would read them with (search::indexedColumns), so that the index the two share is
// the same whichever starts it. orderedBy: the text column the page's view is ordered by
// (TableView::keyedSortColumn); none when not given.
void prepareIndexes(Database &db, const std::function<QString(const NotebookDescriptor &)> &orderedBy = {});
// Whether a notebook's index is still being read: a search now would be the engine's.
bool indexesLoading(Database &db);

// A span of a text that a word matched.
struct Mark {
    int start = 0;
    int length = 0;
    bool operator==(const Mark &) const = default;
};

// One record found, as a line of the results shows it.
struct Hit {
    NotebookId notebook = NotebookId::Memos;
    qint64 rowid = -1;
    int group = 0;
    QString groupName;
    QString title; // the naming column (名称/姓名/标题/网站)
    QList<Mark> titleMarks;
    QStringList columns; // the columns a word matched, in the notebook's order
    QString column;      // the column the piece comes from: the first matched but the title,
                         // else the title
    QString piece;       // the text around the first match in it, on one line
    QList<Mark> marks;   // the words' matches in the piece
    // Every word matches in the record (false for a record changed since it was found).
    bool matches = false;
};

// A notebook's records found, in the order shown: those with more words matched in the
// title first (all, then some, then none), then in the notebook's own order (its opening
// sort), then by row id.
struct NotebookResult {
    NotebookId notebook = NotebookId::Memos;
    std::vector<qint64> ids; // every record found: the first `ordered` in the order shown
    int ordered = 0;         // the rest follow in no particular order
    QList<Hit> hits;         // the first ones, described
    bool fromIndex = false;  // answered by the search index (not the engine)
    int total() const { return int(ids.size()); }
    int more() const { return total() - int(hits.size()); }
};

// Describes records of one search: their title, group, columns matched and the piece of
// text around the match. Keeps the group names it has read.
class Describer {
public:
    Describer(Database &db, QStringList words);
    const QStringList &words() const { return m_words; }
    // The record as it is now; nullopt when it no longer exists.
    std::optional<Hit> describe(NotebookId notebook, qint64 rowid);

private:
    QString groupName(const NotebookDescriptor &nb, int group);

    Database &m_db;
    QStringList m_words;
    QHash<int, QHash<int, QString>> m_groupNames; // per notebook, read once
};

// Searches the four notebooks, in the notebooks' order: the first 200 records found in each
// are put in order, and `described` of them described. An empty text finds nothing. Throws
// DataError when the engine fails.
QList<NotebookResult> find(Database &db, const QString &text, int described = kShownPerNotebook);
// Searches one notebook for the words: `ordered` records in order (-1: every one), and
// `described` of them described.
NotebookResult findIn(Database &db, NotebookId notebook, const QStringList &words, int ordered,
                      int described);

} // namespace findall
