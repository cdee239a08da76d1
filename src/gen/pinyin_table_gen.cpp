// Build-time generator: turns Unihan_Readings.txt into the compact pinyin table of
// data/pinyin.cpp. Every reading of a character, without tones, lower case.
//
// Readings come from kXHC1983, kTGHZ2013 and kMandarin (between them every reading of the
// simplified characters in use: 单 chán dān shàn, 曾 céng zēng); kHanyuPinyin, which
// lists many archaic readings, only for characters none of those three covers. ü is
// written both "v" (what input methods type) and "u" (what people type without one).
//
// usage: pinyin_table_gen Unihan_Readings.txt output.cpp

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One UTF-8 character at s[i]; advances i.
char32_t decode(const std::string &s, size_t &i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int more = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
    char32_t cp = more == 0 ? c : more == 1 ? (c & 0x1f) : more == 2 ? (c & 0x0f) : (c & 0x07);
    ++i;
    while (more-- > 0 && i < s.size())
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
    return cp;
}

// A toned reading to its toneless ASCII forms (two when it holds ü); none when it holds
// something that is not pinyin.
std::vector<std::string> toneless(const std::string &reading)
{
    std::string plain;
    bool umlaut = false;
    for (size_t i = 0; i < reading.size();) {
        const char32_t c = decode(reading, i);
        if (c >= 'a' && c <= 'z') {
            plain += char(c);
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            plain += char(c - 'A' + 'a');
            continue;
        }
        if (c >= 0x300 && c <= 0x36f)
            continue; // a combining tone mark
        const std::u32string a = U"āáǎàĀÁǍÀ", e = U"ēéěèêĒÉĚÈÊếềễ", i2 = U"īíǐìĪÍǏÌ", o = U"ōóǒòŌÓǑÒ",
                             u = U"ūúǔùŪÚǓÙ", v = U"üǖǘǚǜÜǕǗǙǛ", m = U"ḿm̀", n = U"ńňǹ";
        if (a.find(c) != std::u32string::npos)
            plain += 'a';
        else if (e.find(c) != std::u32string::npos)
            plain += 'e';
        else if (i2.find(c) != std::u32string::npos)
            plain += 'i';
        else if (o.find(c) != std::u32string::npos)
            plain += 'o';
        else if (u.find(c) != std::u32string::npos)
            plain += 'u';
        else if (v.find(c) != std::u32string::npos) {
            plain += 'v';
            umlaut = true;
        } else if (m.find(c) != std::u32string::npos)
            plain += 'm';
        else if (n.find(c) != std::u32string::npos)
            plain += 'n';
        else
            return {};
    }
    if (plain.empty())
        return {};
    std::vector<std::string> out{plain};
    if (umlaut) {
        std::string u = plain;
        std::replace(u.begin(), u.end(), 'v', 'u');
        out.push_back(u);
    }
    return out;
}

// The readings of one field value: "0117.100:chán 0207.100:dān", "21521.030:zēng,céng",
// "dān" — the part after the last colon of each word, split at commas.
std::vector<std::string> readingsOf(const std::string &value)
{
    std::vector<std::string> out;
    std::istringstream words(value);
    std::string word;
    while (words >> word) {
        const size_t colon = word.rfind(':');
        std::string list = colon == std::string::npos ? word : word.substr(colon + 1);
        size_t start = 0;
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos)
                comma = list.size();
            for (const std::string &r : toneless(list.substr(start, comma - start)))
                out.push_back(r);
            start = comma + 1;
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: pinyin_table_gen Unihan_Readings.txt output.cpp\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "pinyin_table_gen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::map<char32_t, std::vector<std::string>> preferred, fallback;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 3 || line[0] != 'U' || line[1] != '+')
            continue;
        std::istringstream fields(line);
        std::string code, field;
        fields >> code >> field;
        std::string value;
        std::getline(fields, value);
        const bool main = field == "kXHC1983" || field == "kTGHZ2013" || field == "kMandarin";
        if (!main && field != "kHanyuPinyin")
            continue;
        const char32_t cp = char32_t(std::stoul(code.substr(2), nullptr, 16));
        auto &target = main ? preferred[cp] : fallback[cp];
        for (const std::string &r : readingsOf(value))
            target.push_back(r);
    }
    for (const auto &[cp, readings] : fallback) {
        if (!preferred.count(cp))
            preferred[cp] = readings;
    }

    // Syllables once each, in alphabetical order; characters refer to them by number.
    std::set<std::string> syllableSet;
    for (auto &[cp, readings] : preferred) {
        std::sort(readings.begin(), readings.end());
        readings.erase(std::unique(readings.begin(), readings.end()), readings.end());
        syllableSet.insert(readings.begin(), readings.end());
    }
    const std::vector<std::string> syllables(syllableSet.begin(), syllableSet.end());
    auto number = [&](const std::string &s) {
        return size_t(std::lower_bound(syllables.begin(), syllables.end(), s) - syllables.begin());
    };

    std::ofstream out(argv[2]);
    out << "// Generated by pinyin_table_gen from Unihan_Readings.txt; do not edit.\n"
           "#include \"data/pinyin_table.h\"\n\nnamespace pinyin_table {\n\n";
    out << "const char *const kSyllables[] = {";
    for (size_t i = 0; i < syllables.size(); ++i)
        out << (i % 12 ? " " : "\n    ") << '"' << syllables[i] << "\",";
    out << "\n};\nconst int kSyllableCount = " << syllables.size() << ";\n\n";

    std::vector<unsigned> readingList;
    out << "const Entry kEntries[] = {";
    size_t n = 0;
    for (const auto &[cp, readings] : preferred) {
        if (readings.empty())
            continue;
        const size_t first = readingList.size();
        for (const std::string &r : readings)
            readingList.push_back(unsigned(number(r)));
        out << (n++ % 6 ? " " : "\n    ") << "{0x" << std::hex << unsigned(cp) << std::dec << ", " << first
            << ", " << readings.size() << "},";
    }
    out << "\n};\nconst int kEntryCount = " << n << ";\n\n";
    out << "const unsigned short kReadings[] = {";
    for (size_t i = 0; i < readingList.size(); ++i)
        out << (i % 20 ? " " : "\n    ") << readingList[i] << ',';
    out << "\n};\n\n} // namespace pinyin_table\n";
    if (!out) {
        std::cerr << "pinyin_table_gen: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
