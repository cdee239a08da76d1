#include "notebooks/search.h"

#include "data/chinese_order.h"
#include "data/filter.h"
#include "data/pinyin.h"

namespace search {

bool isCombined(const NotebookDescriptor &nb, const QString &field)
{
    return field == kCombined || !nb.searchItems.contains(field);
}

QString groupCondition(int group)
{
    return QStringLiteral("分组='%1'").arg(group);
}

QString containsCondition(const QString &column, const QString &text)
{
    return QStringLiteral("[%1] like %2")
        .arg(column, filterLiteral(QLatin1Char('%') + likeEscape(text) + QLatin1Char('%')));
}

QString pinyinColumn(const NotebookDescriptor &nb)
{
    // The column that names a record is the one 增加 fills with its own name.
    return nb.placeholderColumn;
}

QString pinyinCondition(const QString &column, const QString &text)
{
    return QStringLiteral("[%1] pinyin %2").arg(column, filterLiteral(text));
}

QString combinedCondition(const NotebookDescriptor &nb, const QString &text)
{
    QStringList parts;
    for (const QString &column : nb.combinedColumns) {
        if (nb.equalsColumns.contains(column))
            parts << QStringLiteral("[%1]=%2").arg(column, filterLiteral(text));
        else
            parts << containsCondition(column, text);
    }
    // The pinyin match only adds records: it is one more alternative.
    if (pinyin::isQuery(text))
        parts << pinyinCondition(pinyinColumn(nb), text);
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString fieldCondition(const NotebookDescriptor &nb, const QString &field, const QString &text)
{
    if (field == pinyinColumn(nb) && pinyin::isQuery(text))
        return QStringLiteral("(%1 or %2)").arg(containsCondition(field, text), pinyinCondition(field, text));
    return containsCondition(field, text);
}

QString searchFilter(const NotebookDescriptor &nb, bool allGroups, int group, const QString &field,
                     const QString &text)
{
    const QString match =
        isCombined(nb, field) ? combinedCondition(nb, text) : fieldCondition(nb, field, text);
    return allGroups ? match : groupCondition(group) + QStringLiteral(" and ") + match;
}

QStringList indexedColumns(const NotebookDescriptor &nb, const QString &orderedBy)
{
    QStringList columns = nb.combinedColumns;
    for (const QString &item : nb.searchItems) {
        if (item != kCombined && !columns.contains(item))
            columns << item;
    }
    columns << QStringLiteral("分组");
    // The keys of the orders used only: the keys of every grid column would cost some 10 MB
    // at 100,000 contacts (备注's are long).
    if (const QString key = chinese_order::keyColumn(nb.recordTable, orderedBy); !key.isEmpty())
        columns << key;
    // And the notebook's own order (its key, or the column itself where it has none: 备忘录's
    // 日期), in which the search over all notebooks lists what it finds.
    if (const QString own = nb.openingSort.section(QLatin1Char(' '), 0, 0); !own.isEmpty()) {
        const QString key = chinese_order::keyColumn(nb.recordTable, own);
        if (const QString c = key.isEmpty() ? own : key; !columns.contains(c))
            columns << c;
    }
    return columns;
}

QString markCondition(const NotebookDescriptor &nb, int group, const QString &text)
{
    return groupCondition(group) + QStringLiteral(" and ") + combinedCondition(nb, text);
}

} // namespace search
