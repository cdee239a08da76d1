#pragma once

#include <QString>

// The files the program writes while it works: beside the data file the compaction's,
// re-key's and restore's copy and its journal, the backups being written, and the private
// copies of read-only older files in the system's temporary folder.
namespace workfiles {

// Removes what a run cut off by a crash left of them. A re-keyed copy would otherwise stay
// readable with another key than the data file's. Called with the data file's instance
// lock held, so no running copy is working on them; a temporary folder is removed only
// when no running process holds it.
void removeLeftovers(const QString &dataFile);

} // namespace workfiles
