/*
 * Turns a filter text into a condition and writes its answer into one boolean column. The compiled
 * filter is first handed to the search index, then its condition and parameters serve two updates,
 * one clearing and one setting. Both run in one transaction, so a failure in either leaves the old
 * marks.
 */
#include "data/marking.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/filter.h"
#include "data/indexed_filter.h"
#include "data/schema.h"

int setFlagWhere(Database &db, const QString &table, const QString &flagColumn, const QString &filterText)
{
    const TableDef *def = schema::table(table);
    if (!def)
        throw DataError(QStringLiteral("没有数据表“%1”").arg(table));
    CompiledFilter match = compileFilter(filterText, *def);
    // The user waits for the marks: the indexes being read wait meanwhile.
    const Database::ForegroundWork foreground(db);
    answerFromSearchIndex(db, def->name, match);
    // An empty filter matches every row: with 1 as the condition the first update clears nothing
    // and the second marks all the rest.
    const QString where = match.where.isEmpty() ? QStringLiteral("1") : match.where;
    const QString t = sqlIdentifier(def->name);
    const QString flagName = sqlIdentifier(flagColumn);
    int flag = -1;
    for (int c = 0; c < def->columns.size(); ++c) {
        if (def->columns.at(c).name.compare(flagColumn, Qt::CaseInsensitive) == 0)
            flag = c;
    }
    if (flag < 0)
        throw DataError(QStringLiteral("数据表“%1”没有字段“%2”").arg(def->name, flagColumn));
    const Database::OnlyColumnChanges onlyTheFlag(db, flag);
    int changed = 0;
    db.beginTransaction();
    try {
        // A condition over empty columns is null, not false: coalesce keeps such rows
        // among those that do not match.
        changed += db.exec(
            QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %2 = 1 AND NOT coalesce((%3), 0)").arg(t, flagName, where),
            match.params);
        // A null flag counts as unset, so a matching row with one is marked too.
        changed += db.exec(
            QStringLiteral("UPDATE %1 SET %2 = 1 WHERE (%3) AND coalesce(%2, 0) <> 1").arg(t, flagName, where),
            match.params);
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    return changed;
}
