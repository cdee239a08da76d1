#include "data/like_function.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// The engine's own reading of UTF-8, so that _ and the escape character take the same
// characters as the engine's LIKE does, malformed bytes included.
unsigned readUtf8(const unsigned char *&z)
{
    unsigned c = *z++;
    if (c >= 0xc0) {
        const unsigned lead = c - 0xc0;
        c = lead < 32   ? (c & 0x1f)
            : lead < 48 ? (c & 0x0f)
            : lead < 56 ? (c & 0x07)
            : lead < 60 ? (c & 0x03)
            : lead < 62 ? (c & 0x01)
                        : 0;
        while ((*z & 0xc0) == 0x80)
            c = (c << 6) + (0x3f & *z++);
        if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
            c = 0xFFFD;
    }
    return c;
}

inline unsigned readChar(const unsigned char *&z)
{
    return *z < 0x80 ? *z++ : readUtf8(z);
}

inline unsigned lowerAscii(unsigned c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

inline unsigned upperAscii(unsigned c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

enum Match { Matched, NoMatch, NoWildcardMatch };

// The engine's pattern walk with % as "any", _ as "one" and an escape character.
Match compare(const unsigned char *pattern, const unsigned char *text, unsigned escape)
{
    const unsigned char *escaped = nullptr;
    unsigned c;
    while ((c = readChar(pattern)) != 0) {
        if (c == '%') {
            while ((c = readChar(pattern)) == '%' || c == '_') {
                if (c == '_' && readUtf8(text) == 0)
                    return NoWildcardMatch;
            }
            if (c == 0)
                return Matched;
            if (c == escape && escape != 0) {
                c = readUtf8(pattern);
                if (c == 0)
                    return NoWildcardMatch;
            }
            // Look for the character after the % in the text and go on from each place.
            if (c <= 0x80) {
                const unsigned cx = upperAscii(c);
                c = lowerAscii(c);
                unsigned c2;
                while ((c2 = *text++) != 0) {
                    if (c2 != c && c2 != cx)
                        continue;
                    const Match m = compare(pattern, text, escape);
                    if (m != NoMatch)
                        return m;
                }
            } else {
                unsigned c2;
                while ((c2 = readChar(text)) != 0) {
                    if (c2 != c)
                        continue;
                    const Match m = compare(pattern, text, escape);
                    if (m != NoMatch)
                        return m;
                }
            }
            return NoWildcardMatch;
        }
        if (c == escape && escape != 0) {
            c = readUtf8(pattern);
            if (c == 0)
                return NoMatch;
            escaped = pattern;
        }
        const unsigned c2 = readChar(text);
        if (c == c2)
            continue;
        if (lowerAscii(c) == lowerAscii(c2) && c < 0x80 && c2 < 0x80)
            continue;
        if (c == '_' && pattern != escaped && c2 != 0)
            continue;
        return NoMatch;
    }
    return *text == 0 ? Matched : NoMatch;
}

bool plainUtf8(std::string_view s)
{
    const auto *z = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = z + s.size();
    while (z < end) {
        const unsigned c = *z;
        int more = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++z;
            continue;
        }
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - z <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((z[i] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (z[i] & 0x3f);
        }
        const unsigned minimum = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFFFD && cp <= 0xFFFF))
            return false;
        z += more + 1;
    }
    return true;
}

// A pattern that is % + literal text + %, and the literal unescaped. The literal is
// usually a piece of the pattern itself; only a literal with escapes is copied.
struct Contains {
    bool applies = false;
    bool letters = false; // the literal holds ASCII letters: compare without case
    std::string_view piece;
    std::string unescaped;
    bool copied = false;
    std::string_view needle() const { return copied ? std::string_view(unescaped) : piece; }
};

void analyse(const unsigned char *pattern, unsigned escape, Contains &out)
{
    const unsigned char *p = pattern;
    if (*p != '%')
        return;
    ++p;
    const unsigned char *literalStart = p;
    const unsigned char *literalEnd = p;
    for (;;) {
        const unsigned char *start = p;
        const unsigned c = readChar(p);
        if (c == 0)
            return; // the closing % is missing
        if (c == '%') {
            if (*p != 0)
                return; // a % inside the pattern
            literalEnd = start;
            break;
        }
        if (c == '_')
            return;
        if (c == escape && escape != 0) {
            if (!out.copied) {
                out.copied = true;
                out.unescaped.assign(reinterpret_cast<const char *>(literalStart),
                                     size_t(start - literalStart));
            }
            const unsigned char *lit = p;
            if (readUtf8(p) == 0)
                return;
            out.unescaped.append(reinterpret_cast<const char *>(lit), size_t(p - lit));
            continue;
        }
        if (out.copied)
            out.unescaped.append(reinterpret_cast<const char *>(start), size_t(p - start));
    }
    out.piece =
        std::string_view(reinterpret_cast<const char *>(literalStart), size_t(literalEnd - literalStart));
    // A byte search finds what the engine's walk finds when both sides are well-formed
    // UTF-8 (all the program writes). A literal that is not, or that holds a character
    // the engine reads as U+FFFD, takes the long way.
    const std::string_view needle = out.needle();
    if (!plainUtf8(needle))
        return;
    out.applies = true;
    for (const char ch : needle) {
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
            out.letters = true;
    }
}

constexpr size_t kNotFound = std::string_view::npos;

// Where the literal first ends in the text, ASCII letters compared without case.
size_t findNoCase(std::string_view hay, std::string_view needle)
{
    if (needle.size() > hay.size())
        return kNotFound;
    const size_t last = hay.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        size_t k = 0;
        while (k < needle.size() && lowerAscii(static_cast<unsigned char>(hay[i + k])) ==
                                        lowerAscii(static_cast<unsigned char>(needle[k])))
            ++k;
        if (k == needle.size())
            return i + k;
    }
    return kNotFound;
}

// Where the literal first ends in the text. The search anchors on the literal's last
// byte: in Chinese UTF-8 that is a continuation byte, far rarer than its leading byte.
size_t findBytes(std::string_view hay, std::string_view needle)
{
    const size_t n = needle.size();
    if (n > hay.size())
        return kNotFound;
    const char *base = hay.data();
    const char *end = base + hay.size();
    const char lastByte = needle[n - 1];
    const char *p = base + n - 1;
    while (p < end) {
        p = static_cast<const char *>(std::memchr(p, lastByte, size_t(end - p)));
        if (!p)
            return kNotFound;
        if (std::memcmp(p - (n - 1), needle.data(), n - 1) == 0)
            return size_t(p + 1 - base);
        ++p;
    }
    return kNotFound;
}

// The contains test on a text of known length. The engine's LIKE ends a text at its
// first zero byte, so a find past one does not count.
bool containsIn(const Contains &c, const char *text, size_t length)
{
    const std::string_view needle = c.needle();
    const std::string_view hay(text ? text : "", text ? length : 0);
    const size_t end = c.letters ? findNoCase(hay, needle) : needle.empty() ? 0 : findBytes(hay, needle);
    return end != kNotFound && (end == 0 || !std::memchr(hay.data(), 0, end));
}

} // namespace

// The analysis of a pattern: the pattern itself, its escape, and whether it is a %text%.
struct LikeAnalysis {
    bool valid = false;
    std::string pattern;
    unsigned escape = 0;
    Contains contains;
};

const LikeAnalysis &analysedLike(const unsigned char *pattern, unsigned escape)
{
    // The last pattern seen: a search binds one pattern to every column, so it is worked
    // out once, not once per row and column.
    thread_local LikeAnalysis last;
    const size_t length = std::strlen(reinterpret_cast<const char *>(pattern));
    if (last.valid && last.escape == escape && last.pattern.size() == length &&
        std::memcmp(last.pattern.data(), pattern, length) == 0)
        return last;
    last.valid = false;
    last.pattern.assign(reinterpret_cast<const char *>(pattern), length);
    last.escape = escape;
    last.contains = Contains();
    analyse(reinterpret_cast<const unsigned char *>(last.pattern.c_str()), escape, last.contains);
    last.valid = true;
    return last;
}

std::shared_ptr<const LikeAnalysis> keptLikeAnalysis(std::string_view pattern, unsigned escape)
{
    // The literal may point into the pattern: the analysis is made where it stays.
    auto kept = std::make_shared<LikeAnalysis>();
    kept->pattern.assign(pattern);
    kept->escape = escape;
    analyse(reinterpret_cast<const unsigned char *>(kept->pattern.c_str()), escape, kept->contains);
    kept->valid = true;
    return kept;
}

std::string_view likeLiteral(const LikeAnalysis &like, bool &letters)
{
    letters = like.contains.letters;
    return like.contains.needle();
}

bool likeWantsBytes(const LikeAnalysis &like)
{
    return like.contains.applies;
}

bool likeMatchesBytes(const LikeAnalysis &like, const char *bytes, size_t length)
{
    return containsIn(like.contains, bytes, length);
}

bool likeMatchesText(const LikeAnalysis &like, const unsigned char *text)
{
    if (like.contains.applies)
        return containsIn(like.contains, reinterpret_cast<const char *>(text),
                          std::strlen(reinterpret_cast<const char *>(text)));
    return compare(reinterpret_cast<const unsigned char *>(like.pattern.c_str()), text, like.escape) == Matched;
}

bool likeEscape(const unsigned char *text, unsigned &escape)
{
    int chars = 0;
    for (const unsigned char *z = text; *z;) {
        if (*z++ >= 0xc0) {
            while ((*z & 0xc0) == 0x80)
                ++z;
        }
        ++chars;
    }
    if (chars != 1)
        return false;
    escape = readUtf8(text);
    return true;
}

bool likeMatches(const char *pattern, const char *text, unsigned escape)
{
    return likeMatchesText(analysedLike(reinterpret_cast<const unsigned char *>(pattern), escape),
                           reinterpret_cast<const unsigned char *>(text));
}
