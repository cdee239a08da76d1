#pragma once

#include <QString>

// The folders in the system's temporary folder that hold a private copy of a read-only
// older data file while it is open (qelvar-copy-<process id>-XXXXXX).
namespace copy_folder {

// The template of a new folder's path, for QTemporaryDir.
QString newFolderTemplate();

// Removes the folders whose process has ended: what runs cut off by a crash left. A folder
// of a process that still runs (or of a process id used again since) stays.
void removeAbandoned();

} // namespace copy_folder
