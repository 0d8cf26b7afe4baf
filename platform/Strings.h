// UTF-16 text, the one string type of the library, and conversions at its edges.
//
//   String                 std::u16string; portable code holds all text this way
//   ToUtf8 / FromUtf8       conversions for messages, file names on POSIX and tests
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

String IntToStr(std::int64_t value);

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
