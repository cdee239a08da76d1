#pragma once

#include "base/notebook.h"

#include <QList>
#include <QString>
#include <optional>

// The pure rules of a grid title click: which sort text follows, and which marks the
// titles show. The notebook page applies them to its view and grid.
namespace titlesort {

// The sort text after a click on the title of column, from the current sort text; empty
// when the order stays as it is (Tips, whose titles cycle through the stored order too,
// leave a sort text of their own unchanged).
std::optional<QString> nextSort(const NotebookDescriptor &nb, const QString &column, const QString &sort);

// The title each of the grid's columns shows for the sort text ("日期 ▲", "姓名 ▼", or the
// bare name); empty where a title stays as it is.
QList<std::optional<QString>> titles(const NotebookDescriptor &nb, const QStringList &columns,
                                     const QString &sort);

} // namespace titlesort
