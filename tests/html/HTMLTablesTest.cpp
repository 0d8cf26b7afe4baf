// The tag, entity and input-type tables, read directly and through the parser.
#include "HTMLTestSupport.h"

#include <set>

using namespace qvx;
using namespace qvx::test;

// Each spelling, opening or closing, must look up to the listed code. Several spellings share one
// code, so "b", "strong" and "big" all give htcBold. Most closing forms give the same code as the
// opening one, but "/ul", "/ol", "/a" and "/font" have their own end codes.
TEST(HTMLTables, EveryTagTextHasItsCode) {
    struct Row {
        const char16_t* tag;
        TQVXHTMLTagCode code;
    };
    const Row rows[] = {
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
    for (const Row& row : rows)
        EXPECT_EQ(QVXHTMLLookupTag(row.tag), row.code) << U8(row.tag);
    // The table holds exactly these rows, so every code 0..24 is reachable.
    EXPECT_EQ(QVXHTMLTagTable().size(), std::size(rows));
    // A set drops repeats, so the 43 rows must still come to 25 distinct codes; htcUnknown is not
    // among them.
    std::set<int> codes;
    for (const auto& entry : QVXHTMLTagTable())
        codes.insert(entry.Code);
    EXPECT_EQ(codes.size(), 25u);
}

// Lookup is exact and case-sensitive, so "B" and "Font" miss. Closing forms the table lacks, such
// as "/li" or "/br", also miss. "~~" must match whole, so "~", "~~x" and "/~~" are unknown, and so
// is the empty text.
TEST(HTMLTables, UnlistedTagsAreUnknown) {
    for (const char16_t* tag : {u"/li", u"/html", u"/img", u"/br", u"B", u"Font", u"", u"div", u"~",
                                u"~~x", u"!--", u"/~~"})
        EXPECT_EQ(QVXHTMLLookupTag(tag), htcUnknown) << U8(tag);
}

// All 72 entries must look up to their own character. The spot checks below add two characters
// above U+00FF, trade and euro, to the Latin-1 ones.
TEST(HTMLTables, EntityTableIsLatin1WithTwoExceptions) {
    const auto table = QVXHTMLEntityTable();
    EXPECT_EQ(table.size(), 72u);
    for (const auto& entry : table) {
        char16_t c = 0;
        ASSERT_TRUE(QVXHTMLLookupEntity(entry.Name, c)) << U8(entry.Name);
        EXPECT_EQ(c, entry.Character);
        // Upper-case names are never found: the parser lowers them first.
        EXPECT_FALSE(QVXHTMLLookupEntity(UpperText(entry.Name), c)) << U8(entry.Name);
    }
    struct Row {
        const char16_t* name;
        char16_t character;
    };
    const Row spotChecks[] = {{u"nbsp", u' '},       {u"tab", u'\t'},       {u"quot", u'"'},
                              {u"amp", u'&'},        {u"lt", u'<'},         {u"gt", u'>'},
                              {u"copy", u'\u00A9'},  {u"szlig", u'\u00DF'}, {u"agrave", u'\u00E0'},
                              {u"yuml", u'\u00FF'},  {u"trade", u'\u2122'}, {u"euro", u'\u20AC'},
                              {u"iexcl", u'\u00A1'}, {u"iquest", u'\u00BF'}};
    for (const Row& row : spotChecks) {
        char16_t c = 0;
        EXPECT_TRUE(QVXHTMLLookupEntity(row.name, c));
        EXPECT_EQ(c, row.character) << U8(row.name);
    }
    char16_t c = 0;
    // A name that is not in the table fails, and so does the empty name; both leave the lookup
    // returning false.
    EXPECT_FALSE(QVXHTMLLookupEntity(u"times", c));
    EXPECT_FALSE(QVXHTMLLookupEntity(u"", c));
}

// The table holds "name=number" texts. Lookup returns that number only for an exact,
// case-sensitive name match, so "Radio", "text" and "" all give 0.
TEST(HTMLTables, InputTypes) {
    ASSERT_EQ(QVXHTMLInputTypeTable().size(), 2u);
    EXPECT_EQ(String(QVXHTMLInputTypeTable()[0]), u"checkbox=1");
    EXPECT_EQ(String(QVXHTMLInputTypeTable()[1]), u"radio=2");
    EXPECT_EQ(QVXHTMLLookupInputType(u"checkbox"), 1);
    EXPECT_EQ(QVXHTMLLookupInputType(u"radio"), 2);
    EXPECT_EQ(QVXHTMLLookupInputType(u"text"), 0);
    EXPECT_EQ(QVXHTMLLookupInputType(u"Radio"), 0);
    EXPECT_EQ(QVXHTMLLookupInputType(u""), 0);
}

using HTMLTablesParsed = HTMLFixture;

// Each entity goes through the parser in both its table spelling and upper case. Unlike the direct
// lookup, both spellings must give the character.
TEST_F(HTMLTablesParsed, EveryEntityThroughTheParser) {
    for (const auto& entry : QVXHTMLEntityTable()) {
        const String name = entry.Name;
        for (const String& spelling : {name, UpperText(name)}) {
            const std::string items = Parse(u"x&" + spelling + u";y");
            // Tab does not join the surrounding text. It becomes an empty text item with a
            // measured width of 14, between separate "x" and "y" items. Every other character
            // merges into one "x?y" item.
            if (entry.Character == u'\t') {
                EXPECT_EQ(items, "P \"x\" \"\"14 \"y\"") << U8(spelling);
            } else {
                EXPECT_EQ(items, "P \"x" + U8(String(1, entry.Character)) + "y\"") << U8(spelling);
            }
        }
    }
}

// Some effects are plain in the rows. Style and font tags split the text into three items, while
// "html" leaves no item. A rule sits between two breaks. A link starts with an empty item of width
// 1. An unresolved variable shows "~~" and is followed by text beginning with a space.
TEST_F(HTMLTablesParsed, EveryTagIsApplied) {
    // One text per code, each showing the tag's effect on the items.
    struct Row {
        const char16_t* text;
        const char* items;
    };
    const Row rows[] = {
        {u"a<sub>b</sub>c", "P \"a\" \"b\" \"c\""},
        {u"a<b>b</b>c", "P \"a\" \"b\" \"c\""},
        {u"<ul><li>a</ul>", "P UL LI-1 \"a\" B"},
        {u"<ol><li>a<li>b</ol>", "P OL LI1 \"a\" LI2 \"b\" B"},
        {u"a<p>b", "P \"a\" P \"b\""},
        {u"a<br>b", "P \"a\" B \"b\""},
        {u"a<ind width=30>b", "P \"a\" IND30 \"b\""},
        {u"a<img src=pic>b", "P \"a\" IMGpic \"b\""},
        {u"<a href=x>go</a>!", "P \"\"1 \"go\" \"!\""},
        {u"<html>a</html>", "P \"a\""},
        {u"a<hr>b", "P \"a\" B HR B \"b\""},
        {u"a<font color=red>b</font>c", "P \"a\" \"b\" \"c\""},
        {u"a<input type=radio name=R>b", "P \"a\" INr \"b\""},
        {u"a<control vclclass=TEdit>b", "P \"a\" CTLTEdit \"b\""},
        {u"a<~~V>b", "P \"a\" {~~} \" b\""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Parse(row.text), row.items) << U8(row.text);
}
