#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

struct sqlite3;

// Puts our like(pattern, text[, escape]) in place of the engine's on one connection.
// It means exactly what the engine's LIKE means (% and _ as wildcards, an optional
// one-character escape, ASCII letters compared without case, NULL for a NULL operand),
// but a pattern of the form %text% (what every search of the program makes) is found by
// a byte search instead of the engine's character-by-character walk, which on long
// Chinese texts made the combined search of 27 columns several times slower.
//
// Also qelvar_like_any(pattern, escape, column...): what `column LIKE pattern ESCAPE escape`
// joined by OR over the columns answers (1, 0 or NULL), in one call; the filter compiler
// writes it for likes of one pattern joined by or.
//
// The engine's side (arguments, results, errors) is in data/database.cpp, the one file that
// includes the engine's header; the matching is here.
void installLikeFunction(sqlite3 *db);

// The matcher itself, for tests: pattern and text as UTF-8; escape 0 for none.
bool likeMatches(const char *pattern, const char *text, unsigned escape);

// A pattern analysed for matching (UTF-8 ending in a zero byte; escape 0 for none). The
// last one is kept, so a pattern bound to every column is worked out once.
struct LikeAnalysis;
const LikeAnalysis &analysedLike(const unsigned char *pattern, unsigned escape);
// A %text% pattern, matched by a byte search on the bytes as they lie in the row.
bool likeWantsBytes(const LikeAnalysis &like);
bool likeMatchesBytes(const LikeAnalysis &like, const char *bytes, size_t length);
// The match on a text ending in a zero byte.
bool likeMatchesText(const LikeAnalysis &like, const unsigned char *text);
// A pattern analysed once and kept, for code that matches many texts outside the engine
// (the in-memory search). The pattern is UTF-8; escape 0 for none.
std::shared_ptr<const LikeAnalysis> keptLikeAnalysis(std::string_view pattern, unsigned escape);
// The literal of a %text% pattern (likeWantsBytes), and whether it holds ASCII letters,
// which compare without case.
std::string_view likeLiteral(const LikeAnalysis &like, bool &letters);

// The one character of an ESCAPE text; false when the text is not exactly one character.
bool likeEscape(const unsigned char *text, unsigned &escape);
