#pragma once

#include <QString>

// The user's words for the engine's errors about the data file. The engine's own English
// text follows in brackets, for whoever has to look into the fault.
namespace engine_messages {

// A message for an error of the engine (its extended result code and its text) that
// names the data file. Damage comes with the advice to restore a backup.
QString describe(int extendedCode, const QString &engineText, const QString &dataFile);

} // namespace engine_messages
