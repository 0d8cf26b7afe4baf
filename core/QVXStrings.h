// Text helpers of the library (8-bit text and case mapping come from platform/base/Strings.h).
//
//   QVXValueSeparator                the separator of the library's text forms (",")
//   IsBlank, RepeatChar, TrimCtl     blank tests and trimming
//   SplitStr, JoinInts, JoinStrs     splitting and joining at a separator
//   PosFrom, LastPos, StartsAt, CutStr   searching and cutting (1-based positions)
//   ReplaceAllText                   case-insensitive replace-all
//   TryStrToInt, StrToInt, StrToIntDef   decimal or "$"/"0x" hexadecimal integers
//   HexStrToInt, HexStrToIntW, HexStrToIntDef   base-16 numbers with or without "$"
//   EncodeKeyed, DecodeKeyed         keyed byte scrambler
//   EncodePrintable, DecodePrintable 6-bit printable encoding of 8-bit text
#pragma once

#include <platform/base/Strings.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvx {

// The separator between the fields of the rectangle, point and font text forms.
extern char16_t QVXValueSeparator;

// True for the empty text and for text of spaces (U+0020) only.
bool IsBlank(StringView s);
// Count copies of ch; empty for count <= 0.
String RepeatChar(int count, char16_t ch);
// s without the characters below U+0021 at both ends.
String TrimCtl(StringView s);

// Clears list and adds the pieces of s between separators; empty pieces stay, but a separator
// at the very end adds no empty last piece. Nothing happens (list is not even cleared) when s
// is empty or list is null.
void SplitStr(StringView s, char16_t sep, std::vector<String>* list);
String JoinInts(const std::vector<std::int32_t>& values, StringView sep);
String JoinStrs(const std::vector<String>& values, StringView sep);

// 1-based position of sub in s at or after start (start below 1 counts as 1); 0 when none or
// sub is empty. Case-sensitive.
int PosFrom(StringView sub, StringView s, int start);
// 1-based position of the last sub in s; 0 when none or either is empty.
int LastPos(StringView sub, StringView s);
// Whether s holds sub at the 1-based index; false for index < 1 or index > length of s; an
// empty sub matches at any valid index.
bool StartsAt(StringView s, int index, StringView sub);
// Returns up to count characters of s from the 1-based index and deletes them from s. An index
// outside 1..length or a count below 1 returns the empty text and leaves s unchanged.
String CutStr(String& s, int index, int count);

// Every non-overlapping occurrence of oldPattern, compared case-insensitively, replaced by
// newText from left to right. An empty oldPattern leaves s unchanged.
String ReplaceAllText(StringView s, StringView oldPattern, StringView newText);

// Decimal, or hexadecimal after "$", "0x" or "x", with an optional sign and leading spaces;
// the value must fit 32 bits (hexadecimal up to FFFFFFFF, read as its 32-bit pattern).
bool TryStrToInt(StringView s, std::int32_t& value);
// Raises EConvertError "'<s>' is not a valid integer value".
std::int32_t StrToInt(StringView s);
std::int32_t StrToIntDef(StringView s, std::int32_t defaultValue);

// Base 16 always; a leading "$" and surrounding characters below U+0021 are ignored, a sign is
// allowed, the value wraps in 32 bits. Raises EConvertError "''<s>'' is not a valid Integer
// value" for empty, sign-only or non-hexadecimal text.
std::int32_t HexStrToInt(std::string_view s);
std::int32_t HexStrToIntW(StringView s);
std::int32_t HexStrToIntDef(StringView s, std::int32_t defaultValue);

// Keyed scrambler of the 8-bit form of s: each byte is XORed with the high byte of a 16-bit
// state that starts at key and then advances by the scrambled byte. This is obfuscation that
// keeps casual readers out of stored values, NOT encryption: anyone holding the code recovers
// the text without the key in at most 65536 tries. DecodeKeyed(EncodeKeyed(s, k), k) == s for
// every text that the 8-bit form holds.
constexpr std::uint16_t kQVXKeyedMultiplier = 0x9E37;
constexpr std::uint16_t kQVXKeyedAddend = 0x3A5D;
String EncodeKeyed(StringView s, std::uint16_t key);
String DecodeKeyed(StringView s, std::uint16_t key);
// The same with the state's multiplier and addend given (the settings component keeps them as
// settings; the two above use kQVXKeyedMultiplier and kQVXKeyedAddend).
String EncodeKeyed(StringView s, std::uint16_t key, std::uint16_t multiplier, std::uint16_t addend);
String DecodeKeyed(StringView s, std::uint16_t key, std::uint16_t multiplier, std::uint16_t addend);

// "n:" followed by the 8-bit form of s (n bytes, padded with spaces to whole groups of three;
// the empty text gives one group of two spaces and a zero byte) in groups of four characters
// "0".."o" of six bits each, most significant first.
String EncodePrintable(StringView s);
// Reverses EncodePrintable. Raises EConvertError when the length is missing or not a decimal
// number, when the groups hold fewer than n bytes, when the last group is incomplete, or when
// a character lies outside "0".."o".
String DecodePrintable(StringView s);

} // namespace qvx
