#pragma once

#include <QString>
#include <atomic>
#include <functional>

class Database;

// Rewriting the data file in compacted form, with its key or a new one. The old file is replaced in one
// atomic step, so a crash at any moment leaves either the old file or the whole new one.
namespace compaction {

// Writes a compacted copy of db's open data file to the temporary file (a leftover one
// from an interrupted run goes first), calls closeConnection, which must close every
// view and the connection, and puts the copy in place of the data file. Throws DataError
// with the reason when a step fails; the data file is then as it was before the call.
//
// The copy is the long step (seconds for a large file). It is written by a connection of
// its own, never through db, so runLong, when given, may run it on another thread: it
// runs the step, giving it a flag that stops it (the copy then fails and goes), and
// returns when it has ended, passing on what it throws. The window runs it as background
// work so that it keeps painting; db stays the window's.
using Step = std::function<void(const std::atomic<bool> &cancelled)>;
using StepRunner = std::function<void(const Step &step)>;
void compactDataFile(Database &db, const std::function<void()> &closeConnection,
                     const StepRunner &runLong = {});

// The same, with the copy keyed with newKey instead of the data file's key. amend, when
// given, changes the copy (opened with newKey) before it replaces the data file.
void rekeyDataFile(Database &db, const QString &newKey, const std::function<void(Database &)> &amend,
                   const std::function<void()> &closeConnection);

// Replaces target with source in one step, durably: after it returns (and after a crash
// at any point in it) target is either its old self or the whole of source. Throws
// DataError when the rename fails; both files are then unchanged.
void replaceFile(const QString &source, const QString &target);

} // namespace compaction
