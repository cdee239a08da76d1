#pragma once

#include <QString>
#include <cstdint>

// Writes a data file with `perNotebook` records in each of the four notebooks, made
// deterministically from `seed`: ten named groups per notebook besides "全部", realistic
// Chinese contacts, memos, tips and sites. The file goes through the program's own
// Database, so it is a keyed data file with every table and index; the records are
// inserted in one transaction. An existing file at the path is replaced. The settings
// row shows every notebook's "全部" group.
void generateDataFile(const QString &path, const QString &passphrase, int perNotebook, std::uint64_t seed);

// The number of the named groups: 1 to kGroupCount.
constexpr int kGroupCount = 10;
