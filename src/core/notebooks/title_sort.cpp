#include "notebooks/title_sort.h"

namespace titlesort {

namespace {

QString ascending(const QString &column)
{
    return column + QStringLiteral(" ASC");
}

QString descending(const QString &column)
{
    return column + QStringLiteral(" DESC");
}

// The marked title of column under sort, or empty when sort is not by column.
std::optional<QString> marked(const QString &column, const QString &sort)
{
    if (sort == ascending(column))
        return column + QStringLiteral(" ▲");
    if (sort == descending(column))
        return column + QStringLiteral(" ▼");
    return std::nullopt;
}

} // namespace

std::optional<QString> nextSort(const NotebookDescriptor &nb, const QString &column, const QString &sort)
{
    if (!nb.tipsTitleCycle)
        return sort == ascending(column) ? descending(column) : ascending(column);
    if (sort.isEmpty())
        return ascending(column);
    if (sort == ascending(column))
        return descending(column);
    if (sort == descending(column))
        return QString();
    return std::nullopt;
}

QList<std::optional<QString>> titles(const NotebookDescriptor &nb, const QStringList &columns,
                                     const QString &sort)
{
    QList<std::optional<QString>> out;
    for (const QString &column : columns) {
        if (!nb.tipsTitleCycle) {
            out << marked(column, sort).value_or(column);
        } else if (out.isEmpty()) {
            // The only title is not reset first: an unknown sort text leaves it as it is.
            std::optional<QString> title = marked(column, sort);
            if (!title && sort.isEmpty())
                title = column;
            out << title;
        } else {
            out << std::nullopt;
        }
    }
    return out;
}

} // namespace titlesort
