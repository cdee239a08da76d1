#include "notebooks/find_all.h"

#include "data/chinese_order.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/pinyin.h"
#include "data/schema.h"
#include "data/search_index.h"
#include "notebooks/search.h"

#include <algorithm>

namespace findall {

namespace {

// The piece of text a line shows: this many characters, the match this far in.
constexpr int kPieceLength = 48;
constexpr int kBeforeMatch = 12;
const QString kEllipsis = QStringLiteral("…");

const TableDef &tableOf(const NotebookDescriptor &nb)
{
    const TableDef *def = schema::table(nb.recordTable);
    if (!def)
        throw DataError(QStringLiteral("没有数据表“%1”").arg(nb.recordTable));
    return *def;
}

int columnIndex(const TableDef &def, const QString &name)
{
    for (int c = 0; c < def.columns.size(); ++c) {
        if (def.columns.at(c).name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// The notebook's own order, as its view opens: the SQL of the ORDER BY, and the column
// the search index orders by (the stored sort key of a text column, a column of another
// kind as it is), -1 when there is none.
struct Order {
    QString sql;
    int indexColumn = -1;
    bool descending = false;
};

Order ownOrder(const NotebookDescriptor &nb, const TableDef &def)
{
    QString column = nb.openingSort.trimmed();
    Order order;
    if (column.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
        order.descending = true;
        column.chop(5);
    } else if (column.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
        column.chop(4);
    }
    column = column.trimmed();
    const int index = columnIndex(def, column);
    if (index < 0)
        return order;
    const QString direction = order.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    const ColumnDef &c = def.columns.at(index);
    const bool text = c.type == ColumnType::Text || c.type == ColumnType::LongText;
    if (const QString key = text ? chinese_order::keyColumn(def.name, c.name) : QString(); !key.isEmpty()) {
        order.sql = sqlIdentifier(key) + direction;
        order.indexColumn = search_index::sortKeyOf(index);
    } else if (text) {
        // The collation is the engine's alone: the index cannot order by it.
        order.sql = sqlIdentifier(c.name) + QStringLiteral(" COLLATE qelvar_zh") + direction;
    } else {
        // Dates are ISO text, numbers numbers: the index compares both as the engine does.
        order.sql = sqlIdentifier(c.name) + direction;
        order.indexColumn = index;
    }
    return order;
}

// The conditions of one notebook: every word matches (as 综合 matches it), and per word
// whether it matches in the title.
struct Conditions {
    CompiledFilter all;
    QList<CompiledFilter> inTitle;
};

Conditions conditions(const NotebookDescriptor &nb, const TableDef &def, const QStringList &words)
{
    Conditions c;
    QStringList parts;
    for (const QString &w : words) {
        parts << search::combinedCondition(nb, w);
        c.inTitle << compileFilter(search::fieldCondition(nb, search::pinyinColumn(nb), w), def);
    }
    c.all = compileFilter(parts.join(QStringLiteral(" and ")), def);
    return c;
}

// The records found, in the order shown up to `ordered` of them (at least the limit asked
// for), the rest after them in no particular order.
struct Found {
    std::vector<qint64> ids;
    size_t ordered = 0;
};

// The records in levels of the words their titles hold, most first; each level in the
// order it had.
std::vector<std::vector<qint64>> byTitleWords(const std::vector<qint64> &ids, const std::vector<int> &inTitle,
                                              int wordCount)
{
    std::vector<std::vector<qint64>> levels(size_t(wordCount) + 1);
    for (size_t i = 0; i < ids.size(); ++i)
        levels[size_t(wordCount - inTitle[i])].push_back(ids[i]);
    return levels;
}

// The engine's order of the rows of ids (in row id order), through the temporary table of
// rows found.
std::vector<qint64> orderedByEngine(Database &db, const TableDef &def, const Order &order,
                                    const std::vector<qint64> &ids)
{
    db.setMatchedIds(ids);
    Statement stmt(db,
                   QStringLiteral("SELECT rowid FROM %1 WHERE rowid IN (SELECT id FROM temp.qelvar_matched) "
                                  "ORDER BY %2, rowid")
                       .arg(sqlIdentifier(def.name), order.sql),
                   {}, QStringLiteral("搜索数据表“%1”失败").arg(def.name));
    std::vector<qint64> out;
    out.reserve(ids.size());
    while (stmt.next())
        out.push_back(stmt.int64(0));
    return out;
}

// What a notebook's search is made of.
struct Plan {
    NotebookId notebook;
    const TableDef *def;
    Conditions c;
    Order order;
};

Plan plan(NotebookId id, const QStringList &words)
{
    const NotebookDescriptor &nb = notebook(id);
    const TableDef &def = tableOf(nb);
    return {id, &def, conditions(nb, def, words), ownOrder(nb, def)};
}

// The records the index finds (in row id order), each with the number of words its title
// holds.
struct Matched {
    std::vector<qint64> ids;
    std::vector<int> inTitle;
};

// The search indexes' answers for the plans, the notebooks scanned side by side; nothing
// for a notebook whose index is not read yet or cannot answer.
std::vector<std::optional<Matched>> indexAnswers(Database &db, const std::vector<Plan> &plans)
{
    std::vector<std::pair<QString, const FilterExpr *>> conditions;
    for (const Plan &p : plans) {
        conditions.emplace_back(p.def->name, p.c.all.expr.get());
        for (const CompiledFilter &title : p.c.inTitle)
            conditions.emplace_back(p.def->name, title.expr.get());
    }
    auto answers = db.indexedMatchesTogether(conditions);
    std::vector<std::optional<Matched>> out;
    size_t k = 0;
    for (const Plan &p : plans) {
        const size_t first = k;
        k += 1 + size_t(p.c.inTitle.size());
        std::optional<Matched> m;
        if (!std::all_of(answers.begin() + qsizetype(first), answers.begin() + qsizetype(k),
                         [](const auto &a) { return a.has_value(); })) {
            out.push_back(std::move(m));
            continue;
        }
        m.emplace();
        m->ids = std::move(*answers[first]);
        m->inTitle.assign(m->ids.size(), 0);
        // Both lists are in row id order.
        for (size_t j = first + 1; j < k; ++j) {
            const std::vector<qint64> &inTitle = *answers[j];
            auto t = inTitle.begin();
            for (size_t i = 0; i < m->ids.size() && t != inTitle.end(); ++i) {
                t = std::lower_bound(t, inTitle.end(), m->ids[i]);
                if (t != inTitle.end() && *t == m->ids[i])
                    ++m->inTitle[i];
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

// The index's records in the order shown: only the first `limit` are put in order, as
// ordering 100,000 of them would cost more than finding them, and a list shows 200.
Found inOrder(Database &db, const Plan &p, const Matched &m, size_t limit)
{
    Found found;
    found.ids.reserve(m.ids.size());
    bool ordering = true; // what was added so far is in the order shown
    for (std::vector<qint64> &level : byTitleWords(m.ids, m.inTitle, int(p.c.inTitle.size()))) {
        const size_t wanted = limit > found.ordered ? limit - found.ordered : 0;
        if (!ordering || wanted == 0 || level.empty()) {
            found.ids.insert(found.ids.end(), level.begin(), level.end());
            continue;
        }
        std::optional<std::vector<qint64>> ordered;
        if (p.order.sql.isEmpty())
            ordered = level;
        else if (p.order.indexColumn >= 0)
            ordered = db.indexedOrder(p.def->name, level, p.order.indexColumn, p.order.descending, wanted);
        if (!ordered)
            ordered = orderedByEngine(db, *p.def, p.order, level);
        found.ids.insert(found.ids.end(), ordered->begin(), ordered->end());
        found.ordered += ordered->size();
        if (ordered->size() < level.size()) {
            // The level's rest, after its first ones: from here on nothing is in order.
            std::sort(ordered->begin(), ordered->end());
            for (const qint64 id : level) {
                if (!std::binary_search(ordered->begin(), ordered->end(), id))
                    found.ids.push_back(id);
            }
            ordering = false;
        }
    }
    return found;
}

// From the engine, in one pass: the rows, each with its title's words, in the order.
Found fromEngine(Database &db, const TableDef &def, const Conditions &c, const Order &order)
{
    QStringList titleTerms;
    QVariantList params;
    for (const CompiledFilter &title : c.inTitle) {
        titleTerms << QStringLiteral("ifnull((%1), 0)").arg(title.where);
        params += title.params;
    }
    params += c.all.params;
    // A pattern is tested on every row: filter first, then sort the few left (the unary
    // plus keeps the engine off the order's index, as the views do).
    const QString sql =
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3 ORDER BY %4rowid")
            .arg(titleTerms.join(QStringLiteral(" + ")), sqlIdentifier(def.name), c.all.where,
                 order.sql.isEmpty() ? QString() : QLatin1Char('+') + order.sql + QStringLiteral(", "));
    // The user waits: the indexes being read pause meanwhile.
    const Database::ForegroundWork foreground(db);
    Statement stmt(db, sql, params, QStringLiteral("搜索数据表“%1”失败").arg(def.name));
    std::vector<qint64> ids;
    std::vector<int> inTitle;
    while (stmt.next()) {
        ids.push_back(stmt.int64(0));
        inTitle.push_back(int(stmt.int64(1)));
    }
    Found found;
    found.ids.reserve(ids.size());
    for (const auto &level : byTitleWords(ids, inTitle, int(c.inTitle.size())))
        found.ids.insert(found.ids.end(), level.begin(), level.end());
    found.ordered = found.ids.size();
    return found;
}

// Only ASCII letters fold, as like and = COLLATE NOCASE compare them.
QString asciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

// One line: each run of line breaks and tabs a space.
QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        const bool breaks = c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
        if (breaks && inBreak)
            continue;
        out += breaks ? QChar(QLatin1Char(' ')) : c;
        inBreak = breaks;
    }
    return out;
}

// The shortest spans of text that the pinyin query matches, left to right.
QList<Mark> pinyinSpans(const QString &query, const QString &text)
{
    QList<Mark> out;
    int from = 0;
    while (from < text.size() && pinyin::matches(query, text.mid(from))) {
        // The first end with a match before it, then the last start that still matches.
        int end = from + 1;
        while (end < text.size() && !pinyin::matches(query, text.mid(from, end - from)))
            ++end;
        int start = end - 1;
        while (start > from && !pinyin::matches(query, text.mid(start, end - start)))
            --start;
        out << Mark{start, end - start};
        from = end;
    }
    return out;
}

// Where the word matches the column's text (one line), as the combined search matches it.
QList<Mark> spans(const NotebookDescriptor &nb, const QString &column, const QString &text,
                  const QString &lowerText, const QString &word)
{
    QList<Mark> out;
    if (text.isEmpty())
        return out;
    if (nb.equalsColumns.contains(column)) {
        if (lowerText == asciiLower(word))
            out << Mark{0, int(text.size())};
        return out;
    }
    const QString needle = asciiLower(word);
    for (qsizetype at = lowerText.indexOf(needle); at >= 0;
         at = lowerText.indexOf(needle, at + needle.size()))
        out << Mark{int(at), int(needle.size())};
    if (column == search::pinyinColumn(nb) && pinyin::isQuery(word) && out.isEmpty())
        out = pinyinSpans(word, text);
    return out;
}

bool overlaps(const Mark &m, int from, int to)
{
    return m.start < to && m.start + m.length > from;
}

} // namespace

QStringList words(const QString &text)
{
    QStringList out;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty() && !out.contains(word))
            out << word;
        word.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace())
            flush();
        else
            word += c;
    }
    flush();
    return out;
}

void prepareIndexes(Database &db, const std::function<QString(const NotebookDescriptor &)> &orderedBy)
{
    for (const NotebookDescriptor &nb : notebooks())
        db.prepareSearchIndex(nb.recordTable,
                              search::indexedColumns(nb, orderedBy ? orderedBy(nb) : QString()));
}

bool indexesLoading(Database &db)
{
    return std::any_of(notebooks().begin(), notebooks().end(),
                       [&db](const NotebookDescriptor &nb) { return db.searchIndexLoading(nb.recordTable); });
}

Describer::Describer(Database &db, QStringList words) : m_db(db), m_words(std::move(words)) {}

QString Describer::groupName(const NotebookDescriptor &nb, int group)
{
    auto it = m_groupNames.find(int(nb.id));
    if (it == m_groupNames.end()) {
        QHash<int, QString> names;
        for (const QVariantList &row :
             m_db.query(QStringLiteral("SELECT fz, %1 FROM %2")
                            .arg(sqlIdentifier(QStringLiteral("分组")), sqlIdentifier(nb.groupTable))))
            names.insert(row.value(0).toInt(), row.value(1).toString());
        it = m_groupNames.insert(int(nb.id), names);
    }
    return it->value(group);
}

std::optional<Hit> Describer::describe(NotebookId notebookId, qint64 rowid)
{
    const NotebookDescriptor &nb = notebook(notebookId);
    const QString titleColumn = search::pinyinColumn(nb);
    QStringList columns = nb.combinedColumns;
    if (!columns.contains(titleColumn))
        columns.prepend(titleColumn);
    QStringList selected{sqlIdentifier(QStringLiteral("分组"))};
    for (const QString &c : std::as_const(columns))
        selected << sqlIdentifier(c);
    Statement stmt(m_db,
                   QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                       .arg(selected.join(QStringLiteral(", ")), sqlIdentifier(nb.recordTable)),
                   {rowid}, QStringLiteral("读取数据表“%1”失败").arg(nb.recordTable));
    if (!stmt.next())
        return std::nullopt;

    Hit hit;
    hit.notebook = notebookId;
    hit.rowid = rowid;
    hit.group = int(stmt.int64(0));
    hit.groupName = groupName(nb, hit.group);
    QList<bool> found(m_words.size(), false);
    int pieceColumn = -1;
    QString pieceText;
    QList<Mark> pieceSpans;
    for (int c = 0; c < columns.size(); ++c) {
        const QString &column = columns.at(c);
        const QString text = oneLine(stmt.value(c + 1).toString());
        const QString lower = asciiLower(text);
        QList<Mark> all;
        for (int w = 0; w < m_words.size(); ++w) {
            const QList<Mark> s = spans(nb, column, text, lower, m_words.at(w));
            if (!s.isEmpty())
                found[w] = true;
            all += s;
        }
        std::sort(all.begin(), all.end(), [](const Mark &a, const Mark &b) { return a.start < b.start; });
        if (column == titleColumn) {
            hit.title = text;
            hit.titleMarks = all;
        }
        if (all.isEmpty())
            continue;
        hit.columns << column;
        if (pieceColumn < 0 || (columns.at(pieceColumn) == titleColumn && column != titleColumn)) {
            pieceColumn = c;
            pieceText = text;
            pieceSpans = all;
        }
    }
    hit.matches = !m_words.isEmpty() && !found.contains(false);
    if (pieceColumn < 0)
        return hit;
    hit.column = columns.at(pieceColumn);
    // The first match this far in, the piece as long as it may be.
    const int size = int(pieceText.size());
    int from = std::max(0, pieceSpans.first().start - kBeforeMatch);
    const int to = std::min(size, from + kPieceLength);
    from = std::max(0, std::min(from, to - kPieceLength));
    // Never half a character of a pair.
    if (from > 0 && pieceText.at(from).isLowSurrogate())
        --from;
    const QString prefix = from > 0 ? kEllipsis : QString();
    hit.piece = prefix + pieceText.mid(from, to - from) + (to < size ? kEllipsis : QString());
    for (const Mark &m : std::as_const(pieceSpans)) {
        if (!overlaps(m, from, to))
            continue;
        const int start = std::max(m.start, from);
        const int end = std::min(m.start + m.length, to);
        hit.marks << Mark{start - from + int(prefix.size()), end - start};
    }
    return hit;
}

namespace {

// The searches of the plans: the indexes answer what they can, all at once, the engine the
// rest.
QList<NotebookResult> run(Database &db, const std::vector<Plan> &plans, const QStringList &words, int ordered,
                          int described)
{
    QList<NotebookResult> results;
    if (words.isEmpty()) {
        for (const Plan &p : plans) {
            NotebookResult empty;
            empty.notebook = p.notebook;
            results << empty;
        }
        return results;
    }
    const size_t limit = ordered < 0 ? SIZE_MAX : size_t(std::max(ordered, described));
    std::vector<std::optional<Matched>> answers = indexAnswers(db, plans);
    Describer describer(db, words);
    for (size_t n = 0; n < plans.size(); ++n) {
        const Plan &p = plans[n];
        NotebookResult result;
        result.notebook = p.notebook;
        result.fromIndex = answers[n].has_value();
        Found found = answers[n] ? inOrder(db, p, *answers[n], limit) : fromEngine(db, *p.def, p.c, p.order);
        result.ids = std::move(found.ids);
        result.ordered = int(found.ordered);
        // hits[i] describes ids[i].
        for (size_t i = 0; i < result.ids.size() && result.hits.size() < described;) {
            if (auto hit = describer.describe(p.notebook, result.ids[i])) {
                result.hits << *hit;
                ++i;
            } else {
                result.ids.erase(result.ids.begin() + qsizetype(i));
                --result.ordered;
            }
        }
        results << std::move(result);
    }
    return results;
}

} // namespace

NotebookResult findIn(Database &db, NotebookId notebookId, const QStringList &words, int ordered,
                      int described)
{
    return run(db, {plan(notebookId, words)}, words, ordered, described).first();
}

QList<NotebookResult> find(Database &db, const QString &text, int described)
{
    const QStringList w = words(text);
    std::vector<Plan> plans;
    for (const NotebookDescriptor &nb : notebooks())
        plans.push_back(plan(nb.id, w));
    return run(db, plans, w, kShownPerNotebook, described);
}

} // namespace findall
