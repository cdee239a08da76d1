/*
 * Presents search results as a two-level tree, with notebook headings on top and found records
 * beneath, and describes a record from the database when its text is first asked for. An index
 * carries its group in internalId, so kind() and the other lookups need nothing but the index.
 * data() goes through hit(), which fills a cache per line; refresh() overwrites that cache and
 * showAll() extends it. In each group, hits and gone must have an entry for every record line
 * shown, or hit() would index past their end.
 */
#include "findall/find_all_model.h"

#include "common/run_command.h"

#include <QPoint>

#include <algorithm>

namespace {

// A heading's internal id; a line's is its group's number plus one.
constexpr quintptr kHeading = 0;

// Each mark travels as a QPoint, x the start and y the length, because a QVariantList can carry it
// to the delegate, which unpacks it the same way.
QVariantList marks(const QList<findall::Mark> &marks)
{
    QVariantList out;
    for (const findall::Mark &m : marks)
        out << QPoint(m.start, m.length);
    return out;
}

} // namespace

FindAllModel::FindAllModel(QObject *parent) : QAbstractItemModel(parent) {}

FindAllModel::~FindAllModel() = default;

void FindAllModel::setResults(Database *db, const QStringList &words, QList<findall::NotebookResult> results)
{
    beginResetModel();
    m_db = db;
    m_describer = db ? std::make_unique<findall::Describer>(*db, words) : nullptr;
    m_groups.clear();
    for (findall::NotebookResult &r : results) {
        Section g;
        // The lines shown are of records in order.
        g.shown = std::min({r.total(), r.ordered, findall::kShownPerNotebook});
        // With 450 found and 200 of them in order, at most 200 lines are shown. Entries that
        // r.hits does not fill stay empty, and hit() describes them on demand.
        g.hits.resize(size_t(g.shown));
        g.gone.resize(size_t(g.shown), false);
        for (int i = 0; i < r.hits.size() && i < g.shown; ++i)
            g.hits[size_t(i)] = r.hits.at(i);
        // Worked out before the move below, which takes the id list out of r.
        g.moreLine = g.shown < r.total();
        g.result = std::move(r);
        m_groups << std::move(g);
    }
    endResetModel();
}

void FindAllModel::clear()
{
    // The null database also drops the describer, so nothing more can be read until new results
    // are set.
    setResults(nullptr, {}, {});
}

void FindAllModel::showAll(const QModelIndex &moreLine)
{
    if (kind(moreLine) != More)
        return;
    const int g = int(moreLine.internalId()) - 1;
    Section &group = m_groups[g];
    const QModelIndex heading = index(g, 0);
    // The rest was found but not put in order: the notebook is searched again in full.
    if (group.result.ordered < group.result.total() && m_db && m_describer) {
        // Runs before any change is announced to the views: if it throws, the model and its lines
        // stay as they were.
        findall::NotebookResult all =
            findall::findIn(*m_db, group.result.notebook, m_describer->words(), -1, 0);
        // The lines on screen can stay only if the new search starts with the same ids. The length
        // is tested first because std::equal would otherwise read past the end of a shorter list.
        const bool samePrefix =
            all.total() >= group.shown &&
            std::equal(group.result.ids.begin(), group.result.ids.begin() + group.shown, all.ids.begin());
        if (!samePrefix) {
            // Changed meanwhile: the notebook's lines anew, all of them.
            beginResetModel();
            // Row signals could not describe this change, since lines already shown may differ, so
            // the whole model is reset. Cached texts go too, as they belong to the old order.
            group.result = std::move(all);
            group.hits.assign(group.result.ids.size(), std::nullopt);
            group.gone.assign(group.result.ids.size(), false);
            group.shown = group.result.total();
            group.moreLine = false;
            endResetModel();
            return;
        }
        group.result.ids = std::move(all.ids);
        group.result.ordered = all.ordered;
    }
    // Grown before the rows are announced, because a view may ask for the new lines as soon as the
    // insertion ends. The added entries are empty and get described then.
    group.hits.resize(group.result.ids.size());
    group.gone.resize(group.result.ids.size(), false);
    // The rest comes in before the line "还有 N 条", which then goes.
    beginInsertRows(heading, group.shown, group.result.total() - 1);
    group.shown = group.result.total();
    endInsertRows();
    // With 200 shown of 450, the insertion covered rows 200 to 449 and pushed the extra line to
    // row 450, which is the row removed here.
    beginRemoveRows(heading, group.shown, group.shown);
    group.moreLine = false;
    endRemoveRows();
}

FindAllModel::Kind FindAllModel::kind(const QModelIndex &index) const
{
    // An invalid index counts as a heading too, so callers can pass a view's current index without
    // testing it first.
    if (!index.isValid() || index.internalId() == kHeading)
        return Heading;
    const Section &g = m_groups.at(int(index.internalId()) - 1);
    return index.row() < g.shown ? Record : More;
}

NotebookId FindAllModel::notebook(const QModelIndex &index) const
{
    // Needs a valid index: an invalid one has row -1, which is no group. A heading is found by its
    // row, a line by its id less one.
    const int g = index.internalId() == kHeading ? index.row() : int(index.internalId()) - 1;
    return m_groups.at(g).result.notebook;
}

qint64 FindAllModel::rowid(const QModelIndex &index) const
{
    if (kind(index) != Record)
        return -1;
    return m_groups.at(int(index.internalId()) - 1).result.ids.at(size_t(index.row()));
}

// Returns null in three cases: the record is gone, reading is not allowed now, or reading failed.
// Only the first is remembered in gone; after the others the next request tries again. The pointer
// aims into the cache, so it must not be kept across a change of results or a showAll().
const findall::Hit *FindAllModel::hit(int group, int row) const
{
    const Section &g = m_groups.at(group);
    if (g.gone[size_t(row)])
        return nullptr;
    std::optional<findall::Hit> &h = g.hits[size_t(row)];
    if (!h && m_describer && (!m_mayRead || m_mayRead())) {
        // Painting must not fail: a line that cannot be read now shows empty.
        try {
            h = m_describer->describe(g.result.notebook, g.result.ids.at(size_t(row)));
            g.gone[size_t(row)] = !h;
        } catch (...) {
            return nullptr;
        }
    }
    return h ? &*h : nullptr;
}

// Unlike hit(), this neither asks m_mayRead nor catches exceptions: the caller checks that the
// database may be used and handles a failure. It also reads again a line already marked as gone.
bool FindAllModel::refresh(const QModelIndex &index)
{
    if (kind(index) != Record || !m_describer)
        return false;
    const int g = int(index.internalId()) - 1;
    Section &group = m_groups[g];
    const size_t row = size_t(index.row());
    group.hits[row] = m_describer->describe(group.result.notebook, group.result.ids.at(row));
    group.gone[row] = !group.hits[row];
    emit dataChanged(this->index(index.row(), 0, index.parent()),
                     this->index(index.row(), ColumnCount - 1, index.parent()));
    return !group.gone[row];
}

QModelIndex FindAllModel::indexOf(NotebookId notebook, qint64 rowid) const
{
    for (int g = 0; g < m_groups.size(); ++g) {
        const Section &group = m_groups.at(g);
        if (group.result.notebook != notebook)
            continue;
        // Only lines shown are searched, so a record still behind the extra line gives an invalid
        // index.
        for (int row = 0; row < group.shown; ++row) {
            if (group.result.ids.at(size_t(row)) == rowid)
                return index(row, 0, index(g, 0));
        }
    }
    return {};
}

int FindAllModel::total() const
{
    int n = 0;
    for (const Section &g : m_groups)
        n += g.result.total();
    return n;
}

QModelIndex FindAllModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kHeading);
    // The parent's row 2 becomes id 3. Without the added one, lines of the first group would carry
    // the headings' id 0.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex FindAllModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kHeading)
        return {};
    return createIndex(int(child.internalId()) - 1, 0, kHeading);
}

int FindAllModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    // Lines have no children, and a heading has them under column 0 only, matching the column
    // parent() returns.
    if (parent.internalId() != kHeading || parent.column() != 0)
        return 0;
    const Section &g = m_groups.at(parent.row());
    return g.shown + (g.moreLine ? 1 : 0);
}

int FindAllModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant FindAllModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Kind k = kind(index);
    if (role == KindRole)
        return int(k);
    if (k == Heading) {
        if (role != Qt::DisplayRole || index.column() != 0)
            return {};
        const Section &g = m_groups.at(index.row());
        return QStringLiteral("%1（%2）")
            .arg(::notebook(g.result.notebook).recordTable)
            .arg(g.result.total());
    }
    const int g = int(index.internalId()) - 1;
    if (k == More) {
        if (role != Qt::DisplayRole || index.column() != 0)
            return {};
        return QStringLiteral("还有 %1 条").arg(m_groups.at(g).result.total() - m_groups.at(g).shown);
    }
    // Turned away before hit(), so that a view asking for fonts or icons does not cause a database
    // read.
    if (role != Qt::DisplayRole && role != MarksRole && role != Qt::ToolTipRole)
        return {};
    const findall::Hit *h = hit(g, index.row());
    if (!h) {
        // Only a record known to be gone gets this text; one that merely could not be read stays
        // blank.
        if (role == Qt::DisplayRole && index.column() == Title && m_groups.at(g).gone[size_t(index.row())])
            return QStringLiteral("（已删除）");
        return {};
    }
    switch (index.column()) {
    case Title:
        if (role == MarksRole)
            return marks(h->titleMarks);
        return h->title;
    case Group:
        return role == MarksRole ? QVariant() : h->groupName;
    case MatchedColumn:
        if (role == MarksRole)
            return {};
        // The cell names a single column, while the tooltip lists all those in h->columns.
        return role == Qt::ToolTipRole ? h->columns.join(QStringLiteral("、")) : h->column;
    case Piece:
        if (role == MarksRole)
            return marks(h->marks);
        return h->piece;
    default:
        return {};
    }
}

QVariant FindAllModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Title:
        return QStringLiteral("名称");
    case Group:
        return QStringLiteral("分组");
    case MatchedColumn:
        return QStringLiteral("字段");
    case Piece:
        return QStringLiteral("内容");
    default:
        return {};
    }
}

Qt::ItemFlags FindAllModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headings can be selected as well, so code that moves the selection must skip them itself.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
