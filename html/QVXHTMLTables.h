// The fixed tables of the HTML dialect, built once and read-only afterwards.
//
//   TQVXHTMLTagCode        the 25 tag codes (htcSub .. htcVariable), htcUnknown for the rest
//   TQVXHTMLTagEntry       one (tag text, code) row of the tag table
//   QVXHTMLTagTable        the tag table in its order (first match wins)
//   QVXHTMLLookupTag       the code of a lower-cased tag name
//   TQVXHTMLEntityEntry    one (name, character) row of the entity table
//   QVXHTMLEntityTable     the named character references
//   QVXHTMLLookupEntity    the character of a lower-cased entity name
//   QVXHTMLInputTypeTable  the input types as "name=value" lines ("checkbox=1", "radio=2")
//   QVXHTMLLookupInputType the value of a lower-cased input type, 0 when unknown
#pragma once

#include <platform/base/Strings.h>

#include <cstdint>
#include <span>

namespace qvx {

enum TQVXHTMLTagCode : std::int32_t {
    htcUnknown = -1,
    htcSub = 0,
    htcSup = 1,
    htcBold = 2,
    htcItalic = 3,
    htcBoldItalic = 4,
    htcStrikeOut = 5,
    htcUnderline = 6,
    htcBulletList = 7,
    htcEndBulletList = 8,
    htcNumberList = 9,
    htcEndNumberList = 10,
    htcListItem = 11,
    htcParagraph = 12,
    htcBreak = 13,
    htcIndent = 14,
    htcImage = 15,
    htcLink = 16,
    htcEndLink = 17,
    htcHtml = 18,
    htcRule = 19,
    htcEndFont = 20,
    htcFont = 21,
    htcInput = 22,
    htcControl = 23,
    htcVariable = 24,
};

struct TQVXHTMLTagEntry {
    const char16_t* Text;
    TQVXHTMLTagCode Code;
};

struct TQVXHTMLEntityEntry {
    const char16_t* Name;
    char16_t Character;
};

std::span<const TQVXHTMLTagEntry> QVXHTMLTagTable();
// The name must already be lower case (the parser lowers it); anything else is htcUnknown.
TQVXHTMLTagCode QVXHTMLLookupTag(StringView lowerName);

std::span<const TQVXHTMLEntityEntry> QVXHTMLEntityTable();
// Exact match: only lower-case names can be found.
bool QVXHTMLLookupEntity(StringView lowerName, char16_t& character);

constexpr std::int32_t kQVXHTMLInputCheckBox = 1;
constexpr std::int32_t kQVXHTMLInputRadio = 2;
std::span<const char16_t* const> QVXHTMLInputTypeTable();
std::int32_t QVXHTMLLookupInputType(StringView lowerType);

} // namespace qvx
