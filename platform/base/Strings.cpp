/*
 * Converts between the library's UTF-16 strings and UTF-8, Windows-1252 bytes and decimal text,
 * and maps case through sorted tables of code point runs. Each conversion walks its input once and
 * joins a valid surrogate pair into one code point. UTF-8 conversion replaces what cannot be
 * encoded or decoded with U+FFFD, while case mapping and ANSI output produce one unit, or one
 * pair, per input character. The case helpers are chained: CompareText and SameText compare
 * UpperText results, which go through MapText and MapCase.
 */
#include <platform/base/Strings.h>

#include <algorithm>
#include <array>

namespace qvx {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
} // namespace

// Branches on the code point's size: below 0x80 one byte, below 0x800 two, below 0x10000 three,
// else four. Each continuation byte carries six bits under the 10xxxxxx marker, so U+00E9 gives
// 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(String& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // A pair holds the code point less 0x10000 in 20 bits, 10 per unit: U+1F600 becomes
        // 0xF600, which gives 0xD83D and 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

int DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    // i must be below text.size(), because the lead byte is read without a check.
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    int extra = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads past 0xF4 only values
    // beyond U+10FFFF. Both therefore fall to the failure branch, together with the bare
    // continuation bytes 0x80..0xBF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        min = 0x10000;
    } else {
        return 0;
    }
    // The sequence needs extra bytes after the lead; if fewer are left, it was cut off.
    if (text.size() - i <= static_cast<std::size_t>(extra))
        return 0;
    // The lead keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuation bytes: 0xC3 0xA9 gives 3,
    // then (3 << 6) | 0x29 = 0xE9.
    char32_t value = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // min catches overlong forms that the lead alone cannot, such as 0xE0 0x80 0x80, which decodes
    // to 0.
    if (value < min || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    cp = value;
    return extra + 1;
}

std::string ToUtf8(StringView text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        // A high surrogate joins its low partner into one code point. An unpaired surrogate is
        // written as U+FFFD, since UTF-8 cannot hold it.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = kReplacement;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

String FromUtf8(std::string_view text) {
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int length = DecodeUtf8(text, i, cp);
        // A broken sequence costs its first byte only: the next may start a valid one.
        AppendUtf16(out, length == 0 ? kReplacement : cp);
        i += length == 0 ? 1 : static_cast<std::size_t>(length);
    }
    return out;
}

// std::to_string yields only ASCII digits and a minus sign, so widening each byte to one UTF-16
// unit is exact.
String IntToStr(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return String(digits.begin(), digits.end());
}

namespace {

// Windows-1252 bytes 0x80..0x9F; the undefined ones map to the C1 code point of the same value.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A run maps every stride-th code point from first up to last by adding the signed delta.
struct CaseRun {
    char32_t first;
    char32_t last;
    int stride;
    int delta;
};

#include "CaseTable.inc"

// The runs must be sorted by first, and stride must not be zero. upper_bound finds the first run
// that starts after cp, so the run before it is the only one that can hold cp. A code point before
// every run, past that run's last or off its stride comes back unchanged. With first 0x100 and
// stride 2, 0x102 maps but 0x101 does not. The sum goes through int64 so that a negative delta
// cannot wrap.
template <std::size_t N> char32_t MapCase(const CaseRun (&runs)[N], char32_t cp) {
    const auto* end = runs + N;
    const auto* it = std::upper_bound(runs, end, cp,
                                      [](char32_t c, const CaseRun& run) { return c < run.first; });
    if (it == runs)
        return cp;
    --it;
    if (cp > it->last || (cp - it->first) % static_cast<char32_t>(it->stride) != 0)
        return cp;
    return static_cast<char32_t>(static_cast<std::int64_t>(cp) + it->delta);
}

template <std::size_t N> String MapText(const CaseRun (&runs)[N], StringView s) {
    String out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A pair is mapped as one code point and split again, so a character outside the Basic
        // Multilingual Plane keeps its two units.
        const char16_t unit = s[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            char32_t cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            cp = MapCase(runs, cp) - 0x10000; // the table never maps across planes
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += unit; // a lone surrogate has no case
        } else {
            out += static_cast<char16_t>(MapCase(runs, unit));
        }
    }
    return out;
}

} // namespace

AnsiString ToAnsi(StringView text) {
    AnsiString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Units below 0x80 and from 0xA0 to 0xFF have the same value in Windows-1252, so only the
        // rest need the table.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const auto* hit = std::find(kAnsiHigh.begin(), kAnsiHigh.end(), c);
        if (hit != kAnsiHigh.end()) {
            // The table's index is the byte less 0x80, so a hit at index i writes 0x80 + i.
            out += static_cast<char>(0x80 + (hit - kAnsiHigh.begin()));
            continue;
        }
        // A surrogate pair is one character: one "?".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
        out += '?';
    }
    return out;
}

String FromAnsi(std::string_view text) {
    String out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes outside 0x80..0x9F become the code point of the same value.
        out += (b >= 0x80 && b < 0xA0) ? kAnsiHigh[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

String UpperText(StringView s) {
    return MapText(kUpperRuns, s);
}

String LowerText(StringView s) {
    return MapText(kLowerRuns, s);
}
// The order is that of the upper-case UTF-16 units, not of any locale: u"a" and u"A" compare
// equal.
int CompareText(StringView a, StringView b) {
    const String upperA = UpperText(a);
    const String upperB = UpperText(b);
    return upperA.compare(upperB);
}

bool SameText(StringView a, StringView b) {
    // Case mapping keeps the length in units, so strings of different sizes can never match, and
    // the mapping is skipped for them.
    return a.size() == b.size() && UpperText(a) == UpperText(b);
}

String TrimControls(StringView s) {
    std::size_t first = 0;
    std::size_t last = s.size();
    // Both loops stop at first, so a string of blanks only gives an empty result.
    while (first < last && s[first] <= u' ')
        ++first;
    while (last > first && s[last - 1] <= u' ')
        --last;
    return String(s.substr(first, last - first));
}

// For any base other than 16, only '0'..'9' count, and the value is not compared with base: '9'
// yields 9 with base 8.
int DigitValue(char16_t c, int base) noexcept {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace qvx
