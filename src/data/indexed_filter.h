#pragma once

#include <QString>

class Database;
struct CompiledFilter;

// A search condition the table's in-memory index answers (data/search_index.h) becomes
// "the rows it found": they go into temp.qelvar_matched and the condition reads them from
// there, so the engine only orders or updates those rows. False, and the filter as it was,
// when there is no pattern or the index cannot answer.
bool answerFromSearchIndex(Database &db, const QString &table, CompiledFilter &filter);
