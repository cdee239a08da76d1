#pragma once

// The table that pinyin_table_gen makes from Unihan at build time: every character with
// a reading, in code-point order, and its toneless readings as numbers of syllables.
namespace pinyin_table {

struct Entry {
    char32_t codePoint;
    unsigned first; // index of its first reading in kReadings
    unsigned count;
};

extern const char *const kSyllables[];
extern const int kSyllableCount;
extern const Entry kEntries[];
extern const int kEntryCount;
extern const unsigned short kReadings[];

} // namespace pinyin_table
