// Reading the attributes of a tag.
//
//   QVXHTMLReadAttributes   splits the attribute text of a tag into "name=value" and
//                           positional "pN=token" lines
//   QVXHTMLUnquote          a value without its enclosing quotes
//   QVXHTMLAttribute        an attribute by name (case-insensitive, first occurrence), unquoted
//   QVXHTMLAttributeInt     the same read as an integer, with a default
//   QVXHTMLReadInt          the engine's integer conversion
//   QVXHTMLStrToBool        the Boolean conversion of "checked" values
//   QVXHTMLLower, QVXHTMLUpper   LowerText and UpperText with a quick way for ASCII text
#pragma once

#include <platform/base/Strings.h>
#include <platform/text/StringList.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qvx {

// Reads from text[position] (the space after the tag name) up to the first ">" outside quotes,
// and leaves position on that ">" (on the end of the text when there is none). Tokens are
// separated by spaces outside quotes; a single or double quote opens a section that the same
// quote closes, inside which spaces and ">" are ordinary. Quotes stay in the token, and runs of
// spaces inside a token collapse to one. A token with "=" gives "name=value" (name trimmed and
// lower-cased, value trimmed); any other token gives "pN=token", N counting the positional
// tokens of the tag from 1.
std::unique_ptr<TStringList> QVXHTMLReadAttributes(StringView text, std::size_t& position);

// A value that starts with a quote loses it, and its last character too if that is the same
// quote.
String QVXHTMLUnquote(StringView value);
// Empty for a missing attribute and for a null list.
String QVXHTMLAttribute(const TStringList* params, StringView name);

// Leading spaces, a sign, then decimal digits, or hexadecimal ones after "$", "x", "X", "0x" or
// "0X"; the value must fit 32 bits. Anything else gives defaultValue.
std::int32_t QVXHTMLReadInt(StringView text, std::int32_t defaultValue);
std::int32_t QVXHTMLAttributeInt(const TStringList* params, StringView name,
                                 std::int32_t defaultValue);

// "True" or "False" in any case, or a decimal number (true when not zero); spaces around are
// allowed. Anything else raises EConvertError "'<text>' is not a valid boolean value".
bool QVXHTMLStrToBool(StringView text);

// Tag and attribute names are nearly always ASCII: they skip the full case tables then.
String QVXHTMLLower(StringView text);
String QVXHTMLUpper(StringView text);

} // namespace qvx
