// UTF-16 text, the one string type of the library, and conversions at its edges.
//
//   String                 std::u16string; portable code holds all text this way
//   ToUtf8 / FromUtf8       conversions for messages, file names on POSIX and tests
//   DecodeUtf8, AppendUtf8, AppendUtf16   one code point, for conversions with other rules
//                           for what is not valid (file names keep the bytes)
//   AnsiString, ToAnsi, FromAnsi   8-bit text in the ANSI code page (Windows-1252)
//   UpperText, LowerText, CompareText, SameText   locale-independent case mapping and
//                           case-insensitive comparison (Unicode simple mappings)
//   AsWide / FromWide       views at the Win32 boundary (Windows builds only)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

using String = std::u16string;
using StringView = std::u16string_view;

// Malformed input is replaced by U+FFFD rather than rejected: these feed messages and names.
std::string ToUtf8(StringView text);
String FromUtf8(std::string_view text);

// The length of the valid UTF-8 sequence at text[i] (1 to 4) and its code point, or 0 for an
// overlong form, a surrogate, a value past U+10FFFF or a sequence cut off or broken.
int DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp);
// cp must be a Unicode scalar value (no surrogate).
void AppendUtf8(std::string& out, char32_t cp);
void AppendUtf16(String& out, char32_t cp);

String IntToStr(std::int64_t value);

// 8-bit text. The library's 8-bit forms use Windows-1252 on every system, so that a value
// stored on one machine reads back the same on another; the five bytes that code page leaves
// undefined map to U+0081, U+008D, U+008F, U+0090 and U+009D, which makes every byte string
// survive a round trip. Characters outside the code page become "?".
using AnsiString = std::string;
AnsiString ToAnsi(StringView text);
String FromAnsi(std::string_view text);

// Case mapping by the simple (one to one) mappings of the Unicode character database,
// whatever the user's locale: the length in UTF-16 units never changes.
String UpperText(StringView s);
String LowerText(StringView s);

// Compares the upper-case forms unit by unit: below 0, 0 or above 0.
int CompareText(StringView a, StringView b);
bool SameText(StringView a, StringView b);

// Blanks and control characters (everything up to U+0020) off both ends.
String TrimControls(StringView s);

// The value of a decimal digit, or of a hexadecimal one (either case) when base is 16; -1 for
// any other character.
int DigitValue(char16_t c, int base) noexcept;

} // namespace qvx

#ifdef _WIN32
namespace qvx {
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

inline const wchar_t* AsWide(const String& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline String FromWide(const wchar_t* text) {
    return text ? String(reinterpret_cast<const char16_t*>(text)) : String();
}
inline String FromWide(const wchar_t* text, std::size_t length) {
    return String(reinterpret_cast<const char16_t*>(text), length);
}
} // namespace qvx
#endif
