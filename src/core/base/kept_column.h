#pragma once

#include "base/notebook.h"

#include <QString>

// The column of a notebook where an import keeps what a file holds that has no column of
// its own (for contacts, 保留属性: the vCard lines of a card that a person does not read),
// so that the file's own export writes it back. It is one of the notebook's columns but
// has no control and is not searched, sorted, shown in the grid or exported as CSV: the one
// marked `kept` in the descriptor. Empty when the notebook has none.
const QString &keptColumn(const NotebookDescriptor &nb);
const QString &keptColumn(NotebookId id);
