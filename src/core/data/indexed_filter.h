#pragma once

#include <QString>

#include <optional>
#include <vector>

class Database;
struct CompiledFilter;

// A search condition the table's in-memory index answers (data/search_index.h) becomes
// "the rows it found": they go into temp.qelvar_matched and the condition reads them from
// there, so the engine only orders or updates those rows. False, and the filter as it was,
// when there is no pattern or the index cannot answer.
bool answerFromSearchIndex(Database &db, const QString &table, CompiledFilter &filter);

// Its two steps: the rows the index finds (nullopt as above), in row id order; the filter
// made to read those rows.
std::optional<std::vector<qint64>> searchIndexMatches(Database &db, const QString &table,
                                                      const CompiledFilter &filter);
void readMatchedRows(Database &db, CompiledFilter &filter, const std::vector<qint64> &found);
