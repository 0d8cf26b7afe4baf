/*
 * Holds the string helpers the other conversions build on: field splitting and joining, 1-based
 * search and cut, case-insensitive replace, integer parsing, and two reversible text encodings.
 * TryStrToInt does the decimal and hexadecimal parsing for StrToInt and StrToIntDef. HexStrToInt
 * is a separate byte-level parser that HexStrToIntW and HexStrToIntDef reach through ToAnsi.
 * EncodeKeyed/DecodeKeyed share one keyed byte transform, and EncodePrintable/DecodePrintable map
 * bytes to a "length:" prefix plus groups of four characters in "0".."o".
 */
#include <core/QVXStrings.h>

#include <platform/base/Exceptions.h>

#include <algorithm>
#include <iterator>

namespace qvx {

// One global for every text form; changing it also changes how values written earlier split.
char16_t QVXValueSeparator = u',';

namespace {

// The quotes in the message are doubled.
[[noreturn]] void RaiseHexError(std::string_view s) {
    throw EConvertError(u"''" + FromAnsi(s) + u"'' is not a valid Integer value");
}

[[noreturn]] void RaisePrintableError(const String& why) {
    throw EConvertError(u"Invalid printable text: " + why);
}

} // namespace

bool IsBlank(StringView s) {
    // Only spaces count, and an empty view is blank.
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' '; });
}

String RepeatChar(int count, char16_t ch) {
    return count > 0 ? String(static_cast<std::size_t>(count), ch) : String();
}

String TrimCtl(StringView s) {
    return TrimControls(s);
}

void SplitStr(StringView s, char16_t sep, std::vector<String>* list) {
    // An empty s or null list returns without clearing the list.
    if (s.empty() || list == nullptr)
        return;
    list->clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        if (at == StringView::npos) {
            // Leading and inner empty fields are kept, a trailing one is not: "a,,b," gives "a",
            // "", "b".
            if (start < s.size())
                list->emplace_back(s.substr(start));
            return;
        }
        list->emplace_back(s.substr(start, at - start));
        start = at + 1;
    }
}

String JoinInts(const std::vector<std::int32_t>& values, StringView sep) {
    String out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += sep;
        out += IntToStr(values[i]);
    }
    return out;
}

String JoinStrs(const std::vector<String>& values, StringView sep) {
    String out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += sep;
        out += values[i];
    }
    return out;
}

int PosFrom(StringView sub, StringView s, int start) {
    if (sub.empty())
        return 0;
    // start is 1-based; values below 1 search from the start. The result is 1-based, 0 when not
    // found.
    const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
    if (from >= s.size())
        return 0;
    const std::size_t at = s.find(sub, from);
    return at == StringView::npos ? 0 : static_cast<int>(at) + 1;
}

int LastPos(StringView sub, StringView s) {
    if (sub.empty() || s.empty())
        return 0;
    const std::size_t at = s.rfind(sub);
    return at == StringView::npos ? 0 : static_cast<int>(at) + 1;
}

bool StartsAt(StringView s, int index, StringView sub) {
    if (index < 1 || static_cast<std::size_t>(index) > s.size())
        return false;
    // With an empty sub this is true for any index inside s.
    return s.substr(static_cast<std::size_t>(index) - 1).starts_with(sub);
}

String CutStr(String& s, int index, int count) {
    if (index < 1 || static_cast<std::size_t>(index) > s.size() || count < 1)
        return String();
    const std::size_t from = static_cast<std::size_t>(index) - 1;
    // A count running past the end is clipped by substr, and s loses only what was cut.
    String cut = s.substr(from, static_cast<std::size_t>(count));
    s.erase(from, cut.size());
    return cut;
}

String ReplaceAllText(StringView s, StringView oldPattern, StringView newText) {
    if (oldPattern.empty())
        return String(s);
    // Case mapping keeps every length, so positions in the upper-cased copy are positions in s.
    const String upper = UpperText(s);
    const String pattern = UpperText(oldPattern);
    String out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = upper.find(pattern, from);
        if (at == String::npos)
            break;
        out.append(s.substr(from, at - from));
        out.append(newText);
        // Matches do not overlap: "aaa" with pattern "aa" is replaced once.
        from = at + pattern.size();
    }
    out.append(s.substr(from));
    return out;
}

bool TryStrToInt(StringView s, std::int32_t& value) {
    std::size_t i = 0;
    // Only spaces are skipped, and only before the number; a trailing space fails.
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < s.size() && (s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    }
    if (i >= s.size())
        return false;
    std::uint64_t magnitude = 0;
    // Hex accepts the full 32 bits, so "$FFFFFFFF" gives -1; decimal allows one more on the
    // negative side for -2147483648. Checking after each digit keeps the magnitude far below
    // 64-bit overflow.
    const std::uint64_t limit =
        base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < s.size(); ++i) {
        const char16_t c = s[i];
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return false;
        magnitude =
            magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (magnitude > limit)
            return false;
    }
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}

std::int32_t StrToInt(StringView s) {
    std::int32_t value = 0;
    if (!TryStrToInt(s, value))
        throw EConvertError(u"'" + String(s) + u"' is not a valid integer value");
    return value;
}

std::int32_t StrToIntDef(StringView s, std::int32_t defaultValue) {
    std::int32_t value = 0;
    return TryStrToInt(s, value) ? value : defaultValue;
}

std::int32_t HexStrToInt(std::string_view s) {
    std::string_view rest = s;
    // "$" counts only as the very first byte; " $1F" fails because the "$" is left after the space
    // is stripped.
    if (!rest.empty() && rest.front() == '$')
        rest.remove_prefix(1);
    // Strips spaces and control bytes from both ends, after the "$" check.
    while (!rest.empty() && static_cast<unsigned char>(rest.front()) < 0x21)
        rest.remove_prefix(1);
    while (!rest.empty() && static_cast<unsigned char>(rest.back()) < 0x21)
        rest.remove_suffix(1);
    if (rest.empty())
        RaiseHexError(s);
    bool negative = false;
    if (rest.front() == '-' || rest.front() == '+') {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
        if (rest.empty())
            RaiseHexError(s);
    }
    std::uint32_t value = 0;
    for (const char c : rest) {
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            RaiseHexError(s);
        // No overflow test: only the low 32 bits survive, so "1FFFFFFFF" gives -1.
        value = value * 16u + digit;
    }
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::int32_t HexStrToIntW(StringView s) {
    return HexStrToInt(ToAnsi(s));
}

std::int32_t HexStrToIntDef(StringView s, std::int32_t defaultValue) {
    try {
        return HexStrToIntW(s);
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

namespace {
AnsiString Scramble(const AnsiString& bytes, std::uint16_t key, std::uint16_t multiplier,
                    std::uint16_t addend, bool encoding) {
    AnsiString out(bytes.size(), '\0');
    std::uint16_t state = key;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto in = static_cast<std::uint8_t>(bytes[i]);
        // Each output byte is the input XOR the high byte of the 16-bit state.
        const auto result = static_cast<std::uint8_t>(in ^ (state >> 8));
        out[i] = static_cast<char>(result);
        // The state always advances with the enciphered byte (the output when encoding, the input
        // when decoding), so decoding with the same key, multiplier and addend replays the same
        // states and returns the original. Output length equals input length.
        const std::uint8_t enciphered = encoding ? result : in;
        state = static_cast<std::uint16_t>(
            (static_cast<std::uint32_t>(state) + enciphered) * multiplier + addend);
    }
    return out;
}
} // namespace

String EncodeKeyed(StringView s, std::uint16_t key) {
    return EncodeKeyed(s, key, kQVXKeyedMultiplier, kQVXKeyedAddend);
}

String DecodeKeyed(StringView s, std::uint16_t key) {
    return DecodeKeyed(s, key, kQVXKeyedMultiplier, kQVXKeyedAddend);
}

String EncodeKeyed(StringView s, std::uint16_t key, std::uint16_t multiplier,
                   std::uint16_t addend) {
    return FromAnsi(Scramble(ToAnsi(s), key, multiplier, addend, true));
}

String DecodeKeyed(StringView s, std::uint16_t key, std::uint16_t multiplier,
                   std::uint16_t addend) {
    return FromAnsi(Scramble(ToAnsi(s), key, multiplier, addend, false));
}

String EncodePrintable(StringView s) {
    AnsiString bytes = ToAnsi(s);
    // The prefix keeps the true byte count so the padding can be cut on decode.
    String out = IntToStr(static_cast<std::int64_t>(bytes.size())) + u":";
    if (bytes.empty())
        bytes.assign("  \0", 3);
    else if (bytes.size() % 3 != 0)
        bytes.append(3 - bytes.size() % 3, ' ');
    out.reserve(out.size() + bytes.size() / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t group =
            static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16 |
            static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8 |
            static_cast<std::uint8_t>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += static_cast<char16_t>(((group >> shift) & 0x3F) + 48);
    }
    return out;
}

String DecodePrintable(StringView s) {
    const std::size_t colon = s.find(u':');
    if (colon == StringView::npos)
        RaisePrintableError(u"no length before \":\"");
    const StringView lengthText = s.substr(0, colon);
    // At most ten digits, so the 64-bit length cannot overflow.
    if (lengthText.empty() || lengthText.size() > 10 ||
        !std::all_of(lengthText.begin(), lengthText.end(),
                     [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        RaisePrintableError(u"the length \"" + String(lengthText) + u"\" is not a decimal number");
    std::uint64_t length = 0;
    for (const char16_t c : lengthText)
        length = length * 10 + static_cast<std::uint64_t>(c - u'0');
    const StringView groups = s.substr(colon + 1);
    if (groups.size() % 4 != 0)
        RaisePrintableError(u"the last group of four characters is incomplete");
    const std::uint64_t capacity = groups.size() / 4 * 3;
    if (length > capacity)
        RaisePrintableError(u"the length " + IntToStr(static_cast<std::int64_t>(length)) +
                            u" exceeds the " + IntToStr(static_cast<std::int64_t>(capacity)) +
                            u" bytes the groups hold");
    AnsiString bytes;
    bytes.reserve(static_cast<std::size_t>(capacity));
    for (std::size_t i = 0; i < groups.size(); i += 4) {
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char16_t c = groups[i + k];
            if (c < u'0' || c > u'o')
                RaisePrintableError(u"character " +
                                    IntToStr(static_cast<std::int64_t>(colon + 2 + i + k)) +
                                    u" is outside \"0\"..\"o\"");
            group = group << 6 | static_cast<std::uint32_t>(c - u'0');
        }
        bytes += static_cast<char>(group >> 16);
        bytes += static_cast<char>((group >> 8) & 0xFF);
        bytes += static_cast<char>(group & 0xFF);
    }
    // Drops the padding bytes; "1:@B0P" decodes to three bytes and keeps only "A".
    bytes.resize(static_cast<std::size_t>(length));
    return FromAnsi(bytes);
}

} // namespace qvx
