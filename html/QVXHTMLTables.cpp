/*
 * Holds the fixed tables the HTML parser reads: tag names to tag codes, entity names to
 * characters, and input type names to numbers, with a lookup for each. Tag lookups go through a
 * hash index built from kTags on the first call, while entities and input types are found by
 * walking their arrays. Every lookup expects a name already in lower case, and an unknown name
 * gives htcUnknown, false or 0. Most closing tags share their opening tag's code; lists, links and
 * fonts have end codes of their own.
 */
#include <html/QVXHTMLTables.h>

#include <unordered_map>

namespace qvx {

namespace {

// Several names can share one code ("b", "strong" and "big" are all htcBold). A name with no
// entry, such as "/li" or "/img", looks up as htcUnknown.
constexpr TQVXHTMLTagEntry kTags[] = {
    {u"sub", htcSub},
    {u"/sub", htcSub},
    {u"sup", htcSup},
    {u"/sup", htcSup},
    {u"b", htcBold},
    {u"/b", htcBold},
    {u"strong", htcBold},
    {u"/strong", htcBold},
    {u"big", htcBold},
    {u"/big", htcBold},
    {u"i", htcItalic},
    {u"/i", htcItalic},
    {u"em", htcItalic},
    {u"/em", htcItalic},
    {u"var", htcBoldItalic},
    {u"/var", htcBoldItalic},
    {u"cite", htcBoldItalic},
    {u"/cite", htcBoldItalic},
    {u"strikeout", htcStrikeOut},
    {u"/strikeout", htcStrikeOut},
    {u"s", htcStrikeOut},
    {u"/s", htcStrikeOut},
    {u"u", htcUnderline},
    {u"/u", htcUnderline},
    {u"ul", htcBulletList},
    {u"/ul", htcEndBulletList},
    {u"ol", htcNumberList},
    {u"/ol", htcEndNumberList},
    {u"li", htcListItem},
    {u"p", htcParagraph},
    {u"/p", htcParagraph},
    {u"br", htcBreak},
    {u"ind", htcIndent},
    {u"img", htcImage},
    {u"a", htcLink},
    {u"/a", htcEndLink},
    {u"html", htcHtml},
    {u"hr", htcRule},
    {u"/font", htcEndFont},
    {u"font", htcFont},
    {u"input", htcInput},
    {u"control", htcControl},
    {u"~~", htcVariable},
};

// HTML's Latin-1 references, each standing for its code point, except that "nbsp" is an
// ordinary space here (so that it wraps like one) and "tab" is a tab stop.
constexpr TQVXHTMLEntityEntry kEntities[] = {
    {u"nbsp", u' '},        {u"quot", u'"'},        {u"amp", u'&'},         {u"lt", u'<'},
    {u"gt", u'>'},          {u"iexcl", u'\u00A1'},  {u"cent", u'\u00A2'},   {u"pound", u'\u00A3'},
    {u"curren", u'\u00A4'}, {u"yen", u'\u00A5'},    {u"brvbar", u'\u00A6'}, {u"sect", u'\u00A7'},
    {u"uml", u'\u00A8'},    {u"copy", u'\u00A9'},   {u"ordf", u'\u00AA'},   {u"laquo", u'\u00AB'},
    {u"not", u'\u00AC'},    {u"shy", u'\u00AD'},    {u"reg", u'\u00AE'},    {u"macr", u'\u00AF'},
    {u"deg", u'\u00B0'},    {u"plusmn", u'\u00B1'}, {u"sup2", u'\u00B2'},   {u"sup3", u'\u00B3'},
    {u"acute", u'\u00B4'},  {u"micro", u'\u00B5'},  {u"para", u'\u00B6'},   {u"middot", u'\u00B7'},
    {u"cedil", u'\u00B8'},  {u"sup1", u'\u00B9'},   {u"ordm", u'\u00BA'},   {u"raquo", u'\u00BB'},
    {u"frac14", u'\u00BC'}, {u"frac12", u'\u00BD'}, {u"frac34", u'\u00BE'}, {u"iquest", u'\u00BF'},
    {u"szlig", u'\u00DF'},  {u"agrave", u'\u00E0'}, {u"aacute", u'\u00E1'}, {u"acirc", u'\u00E2'},
    {u"atilde", u'\u00E3'}, {u"auml", u'\u00E4'},   {u"aring", u'\u00E5'},  {u"aelig", u'\u00E6'},
    {u"ccedil", u'\u00E7'}, {u"egrave", u'\u00E8'}, {u"eacute", u'\u00E9'}, {u"ecirc", u'\u00EA'},
    {u"euml", u'\u00EB'},   {u"igrave", u'\u00EC'}, {u"iacute", u'\u00ED'}, {u"icirc", u'\u00EE'},
    {u"iuml", u'\u00EF'},   {u"eth", u'\u00F0'},    {u"ntilde", u'\u00F1'}, {u"ograve", u'\u00F2'},
    {u"oacute", u'\u00F3'}, {u"ocirc", u'\u00F4'},  {u"otilde", u'\u00F5'}, {u"ouml", u'\u00F6'},
    {u"divide", u'\u00F7'}, {u"oslash", u'\u00F8'}, {u"ugrave", u'\u00F9'}, {u"uacute", u'\u00FA'},
    {u"ucirc", u'\u00FB'},  {u"uuml", u'\u00FC'},   {u"yacute", u'\u00FD'}, {u"thorn", u'\u00FE'},
    {u"yuml", u'\u00FF'},   {u"trade", u'\u2122'},  {u"euro", u'\u20AC'},   {u"tab", u'\t'},
};

// Each line is a type name, '=' and its number. The lookup reads only the one character after '=',
// so every number must be a single digit.
constexpr const char16_t* kInputTypes[] = {u"checkbox=1", u"radio=2"};

} // namespace

// The span covers the whole static array, so it stays valid for the life of the program.
std::span<const TQVXHTMLTagEntry> QVXHTMLTagTable() {
    return kTags;
}

// The index keys are views into kTags' literals, which live as long as the program, so they never
// dangle. A static local is built once, even with concurrent first calls.
TQVXHTMLTagCode QVXHTMLLookupTag(StringView lowerName) {
    // Every tag of a text is looked up: by hash rather than along the table.
    static const std::unordered_map<StringView, TQVXHTMLTagCode> index = [] {
        std::unordered_map<StringView, TQVXHTMLTagCode> built;
        for (const auto& entry : kTags)
            built.emplace(entry.Text, entry.Code); // the first of equal texts stays
        return built;
    }();
    const auto found = index.find(lowerName);
    return found == index.end() ? htcUnknown : found->second;
}

std::span<const TQVXHTMLEntityEntry> QVXHTMLEntityTable() {
    return kEntities;
}

// On a miss, character is left untouched, so callers must check the result. For example, "amp"
// writes '&' and returns true.
bool QVXHTMLLookupEntity(StringView lowerName, char16_t& character) {
    for (const auto& entry : kEntities) {
        if (lowerName == entry.Name) {
            character = entry.Character;
            return true;
        }
    }
    return false;
}

std::span<const char16_t* const> QVXHTMLInputTypeTable() {
    return kInputTypes;
}

// For "radio", separator is 5, the prefix "radio" matches, and '2' - '0' gives 2. A type in no
// line, such as "text", falls through to 0.
std::int32_t QVXHTMLLookupInputType(StringView lowerType) {
    for (const StringView line : kInputTypes) {
        const std::size_t separator = line.find(u'=');
        if (line.substr(0, separator) == lowerType)
            return line[separator + 1] - u'0';
    }
    return 0;
}

} // namespace qvx
