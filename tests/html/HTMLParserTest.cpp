// The parser: characters, spaces, entities, comments, tags and attributes, wrapping and tab
// stops, events and failures. Widths are the fixed measurer's (see html/QVXHTMLMeasurer.h):
// the default font advances 5 pixels a character, bold 6, and a run is its text width + 1.
#include "HTMLTestSupport.h"

#include <stdexcept>

using namespace qvx;
using namespace qvx::test;

namespace {

struct Case {
    const char16_t* text;
    const char* items;
};

} // namespace

using HTMLParser = HTMLFixture;

TEST_F(HTMLParser, CharactersSpacesAndEntities) {
    const Case cases[] = {
        {u"", ""},
        {u"a  b", "P \"a b\""},
        {u"a<b> b</b>", "P \"a\" \" b\""},
        {u"   a", "P \" a\""},
        {u"x&amp;y&lt;z", "P \"x&y<z\""},
        {u"&AMP;", "P \"&\""},
        {u"&Agrave;", "P \"\u00e0\""},
        {u"&foo;", ""},
        {u"a&foo;b", "P \"ab\""},
        {u"a & b", "P \"a & b\""},
        {u"a &b", "P \"a &b\""},
        {u"a&", "P \"a&\""},
        {u"&#65;", "P \"A\""},
        {u"&#x41;", "P \"A\""},
        {u"&#$41;", "P \"A\""},
        {u"&#0X41;", "P \"A\""},
        {u"&# 65;", "P \"A\""},
        {u"a&#32;b", "P \"a b\""},
        {u"a &#32;b", "P \"a b\""},
        {u"a&#xyz;b", "P \"a b\""},
        {u"a &#xyz;b", "P \"a b\""},
        {u"a&#65 b", "P \"a \""}, // no ";": the rest of the text is the number
        {u"a&#", "P \"a \""},
        {u"&#65568;", "P \" \""}, // low 16 bits: a space, but not under the space rule
        {u"a &#65568;", "P \"a  \""},
        {u"a&nbsp;&nbsp;b", "P \"a  b\""},
        {u"line1\r\nline2", "P \"line1line2\""},
        {u"a\rb", "P \"ab\""},
        {u"a\nb", "P \"a\nb\""},
        {u"a>b", "P \"a>b\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.items) << U8(c.text);
}

TEST_F(HTMLParser, CommentsAndUnterminatedTags) {
    const Case cases[] = {
        {u"<!-- note -->text", "P \"text\""},
        {u"<!-- open", ""},
        {u"x<!-- open", "P \"x\""},
        {u"a<!---->b", "P \"ab\""},
        {u"a<!--->b", "P \"ab\""}, // "-->" is searched from the second hyphen on
        {u"a<!-->b", "P \"a\""},
        {u"a<!-x->b", "P \"ab\""}, // not a comment: an unknown tag
        {u"a<b", "P \"a\""},
        {u"a<", "P \"a\""},
        {u"a<b x", "P \"a\""}, // attributes up to the end: the tag still applies
        {u"a<unknown>b", "P \"ab\""},
        {u"a</li>b", "P \"ab\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.items) << U8(c.text);
}

TEST_F(HTMLParser, TagNamesAreCaseInsensitiveAndEndAtASpaceOnly) {
    Parse(u"<B>x</B>y");
    ASSERT_EQ(Data().GetItemCount(), 3);
    EXPECT_TRUE(Data().GetItem(2)->GetFontStyle().Contains(fsBold));
    EXPECT_FALSE(Data().GetItem(3)->GetFontStyle().Contains(fsBold));

    Parse(u"<b >x");
    EXPECT_TRUE(Data().GetItem(2)->GetFontStyle().Contains(fsBold));

    // A tab does not end the name: "b\t" is no tag of the table.
    Parse(u"<b\t>x");
    EXPECT_FALSE(Data().GetItem(2)->GetFontStyle().Contains(fsBold));
}

TEST(HTMLAttributes, ReaderTable) {
    struct Row {
        const char16_t* text; // from the space after the tag name
        const char* lines;    // the list's lines joined by "|"
        std::size_t end;      // where the reader stops
    };
    const Row rows[] = {
        {u" a=1 b=2>rest", "a=1|b=2", 8},
        {u" A = b>", "p1=A|=|p2=b", 6},
        {u" href='x y'>", "href='x y'", 11},
        {u" t=\"a > b\" c>", "t=\"a > b\"|p1=c", 12},
        {u" t='a    b'>", "t='a b'", 11},
        {u" x y z>", "p1=x|p2=y|p3=z", 6},
        {u"    >", "", 4},
        {u" name=Name>", "name=Name", 10},
        {u" 'open>never", "p1='open>never", 12},
        {u" =v>", "=v", 3},
        {u" NAME=Value>", "name=Value", 11},
        {u" a=\"it's\">", "a=\"it's\"", 9},
    };
    for (const Row& row : rows) {
        std::size_t position = 0;
        const auto list = QVXHTMLReadAttributes(row.text, position);
        std::string lines;
        for (int i = 0; i < list->Count(); ++i) {
            if (i)
                lines += '|';
            lines += U8(list->Get(i));
        }
        EXPECT_EQ(lines, row.lines) << U8(row.text);
        EXPECT_EQ(position, row.end) << U8(row.text);
    }
}

TEST(HTMLAttributes, ValuesAreReadByNameAndUnquoted) {
    TStringList list;
    list.Add(u"href='page2'");
    list.Add(u"title=\"a b\"");
    list.Add(u"odd='x\"");
    list.Add(u"q='");
    list.Add(u"href=second");
    list.Add(u"n=0x10");
    EXPECT_EQ(QVXHTMLAttribute(&list, u"HREF"), u"page2");
    EXPECT_EQ(QVXHTMLAttribute(&list, u"title"), u"a b");
    EXPECT_EQ(QVXHTMLAttribute(&list, u"odd"), u"x\"");
    EXPECT_EQ(QVXHTMLAttribute(&list, u"q"), u"");
    EXPECT_EQ(QVXHTMLAttribute(&list, u"missing"), u"");
    EXPECT_EQ(QVXHTMLAttribute(nullptr, u"href"), u"");
    EXPECT_EQ(QVXHTMLAttributeInt(&list, u"n", 7), 16);
    EXPECT_EQ(QVXHTMLAttributeInt(&list, u"title", 7), 7);
    EXPECT_EQ(QVXHTMLAttributeInt(&list, u"missing", 7), 7);
}

TEST(HTMLAttributes, IntegerAndBooleanConversions) {
    struct IntRow {
        const char16_t* text;
        std::int32_t value;
    };
    const IntRow ints[] = {{u"12", 12},   {u"  -3", -3}, {u"+4", 4},    {u"$1F", 31},
                           {u"x1f", 31},  {u"X10", 16},  {u"0x10", 16}, {u"0X10", 16},
                           {u"12 ", -99}, {u"", -99},    {u"1.5", -99}, {u"99999999999", -99},
                           {u"abc", -99}, {u"-", -99}};
    for (const IntRow& row : ints)
        EXPECT_EQ(QVXHTMLReadInt(row.text, -99), row.value) << U8(row.text);

    for (const char16_t* yes : {u"True", u"true", u"TRUE", u"1", u"-1", u"2.5", u" 1 ", u"1e3"})
        EXPECT_TRUE(QVXHTMLStrToBool(yes)) << U8(yes);
    for (const char16_t* no : {u"False", u"false", u"0", u"0.0", u"-0", u"0e5"})
        EXPECT_FALSE(QVXHTMLStrToBool(no)) << U8(no);
    for (const char16_t* bad : {u"", u"yes", u"maybe", u"1x", u".", u"1e", u"truex"})
        EXPECT_THROW(QVXHTMLStrToBool(bad), EConvertError) << U8(bad);
}

TEST_F(HTMLParser, WrappingTable) {
    struct Row {
        const char16_t* text;
        std::int32_t maxWidth;
        const char* items;
        const char* lines;
    };
    const Row rows[] = {
        // "aaaa " is 26 wide, "aaaa b" 31: the word moves as a whole.
        {u"aaaa bbbb", 30, "P \"aaaa \" S \"bbbb\"", "26x13/2 21x13/2"},
        {u"aaaa bbbb", 46, "P \"aaaa bbbb\"", "46x13/2"},
        {u"aaaa bbbb", 45, "P \"aaaa \" S \"bbbb\"", "26x13/2 21x13/2"},
        // A single word wider than a line breaks at the character that overflows (the first
        // word of a text moves down once, as nothing is on the list yet).
        {u"abcdefgh", 21, "P S \"abcd\" S \"efgh\"", "0x0/0 21x13/2 21x13/2"},
        // The space that overflows is read again at the start of the next line.
        {u"aaaa bbbb cccc", 50, "P \"aaaa bbbb\" S \" cccc\"", "46x13/2 26x13/2"},
        // A word that runs on from a differently styled run moves without that run.
        {u"<b>aa</b>bbbb", 30, "P \"aa\" S \"bbbb\"", "13x13/2 21x13/2"},
        // Later lines keep the indent, and it counts against the width.
        {u"<p indent=10>aaaa bbbb", 30, "P \"aaa\" S \"a \" S \"bbb\" S \"b\"",
         "26x13/2 21x13/2 26x13/2 16x13/2"},
        // Without AutoWrap nothing wraps.
        {u"aaaa bbbb", -1, "P \"aaaa bbbb\"", "46x13/2"},
        // Each character its own line when nothing fits.
        {u"ab", 0, "P S \"a\" S \"b\"", "0x0/0 6x13/2 6x13/2"},
        // An entity's character is what is read again, not the ";" behind it.
        {u"aaaa &amp;", 30, "P \"aaaa \" S \"&\"", "26x13/2 6x13/2"},
        {u"aaaa &#66;", 30, "P \"aaaa \" S \"B\"", "26x13/2 6x13/2"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Parse(row.text, row.maxWidth, row.maxWidth >= 0), row.items) << U8(row.text);
        EXPECT_EQ(Lines(Data()), row.lines) << U8(row.text);
        EXPECT_EQ(Data().GetMaxWidth(), row.maxWidth);
    }
}

TEST_F(HTMLParser, SoftBreaksTakeTheParagraphPropertiesOfThePreviousBreak) {
    Parse(u"<p align=right>aaaa bbbb cccc", 30, true);
    EXPECT_EQ(Describe(Data()), "P \"aaaa \" S \"bbbb \" S \"cccc\"");
    for (const TQVXHTMLItem* item : Data().Items()) {
        if (item->IsBreak()) {
            EXPECT_EQ(static_cast<const TQVXHTMLBreakItem*>(item)->GetAlignment(), 2);
        }
    }
    Parse(u"<ol><li>aaaa bbbb", 40, true);
    const auto* soft = static_cast<const TQVXHTMLBreakItem*>(Data().GetItem(5));
    ASSERT_EQ(soft->GetItemType(), hitSoftBreak);
    EXPECT_EQ(soft->GetListItemN(), 1);
    EXPECT_EQ(soft->GetListLevel(), 1);
}

TEST_F(HTMLParser, TabStopsAreRelativeToTheRun) {
    const Case cases[] = {
        {u"<b>abcd\t", "P \"abcd\" \"\"15"}, // a 25-pixel run, a 15-pixel stop
        {u"a\tb", "P \"a\" \"\"14 \"b\""},
        {u"\tb", "P \"\"1 \"\"19 \"b\""}, // an empty run is appended too: 1 pixel wide
        {u"a&#9;b", "P \"a\" \"\"14 \"b\""},
        {u"a&tab;b", "P \"a\" \"\"14 \"b\""},
        {u"abcdefgh\tb", "P \"abcdefgh\" \"\"19 \"b\""}, // 41 wide: 20 - 41 mod 20
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.items) << U8(c.text);
    Data().SetHTMLTabWidth(8);
    EXPECT_EQ(Parse(u"a\tb"), "P \"a\" \"\"2 \"b\"");
    EXPECT_THROW(Data().SetHTMLTabWidth(0), EInvalidOperation);
    EXPECT_EQ(Data().GetHTMLTabWidth(), 8);
}

TEST_F(HTMLParser, TagFoundSeesEveryTagAndMayRenameIt) {
    std::vector<std::string> seen;
    Render.OnTagFound = [&](TObject* sender, String& tag, TQVXHTMLItem& item,
                            std::unique_ptr<TStringList>& params, bool closing, bool supported) {
        EXPECT_EQ(sender, &Render);
        seen.push_back(U8(tag) + (closing ? " closing" : "") + (supported ? " supported" : "") +
                       (params ? " params=" + std::to_string(params->Count()) : "") +
                       " item=" + U8(item.GetText()));
        if (tag == u"strong2")
            tag = u"B";
        if (tag == u"mark") {
            item.SetFontColor(clRed);
            params.reset();
        }
    };
    Parse(u"x<STRONG2>y</foo a=1><~~V><mark x>z");
    const std::vector<std::string> expected = {"strong2 item=x", "/foo closing params=1 item=y",
                                               "~~ supported params=1 item=y",
                                               "mark params=1 item= "};
    EXPECT_EQ(seen, expected);
    // The renamed tag applied: "y" is bold; the handler's colour stayed on the current item.
    EXPECT_EQ(Describe(Data()), "P \"x\" \"y\" {~~} \" z\"");
    EXPECT_TRUE(Data().GetItem(3)->GetFontStyle().Contains(fsBold));
    EXPECT_EQ(Data().GetItem(5)->GetFontColor(), clRed);
}

TEST_F(HTMLParser, AFailureEmptiesTheDataAndRestoresTheCurrentData) {
    auto other = Render.CreateData();
    Render.PrepareToData(u"kept", 0, false, *other);
    Parse(u"before");
    ASSERT_EQ(Data().GetItemCount(), 2);

    Render.OnVariableNeeded = [](TObject*, const String&, String&) {
        throw std::runtime_error("variable store is gone");
    };
    Render.PrepareToData(u"a<b>b<~~x>c", 0, false, *other);
    EXPECT_EQ(other->GetItemCount(), 0);
    EXPECT_EQ(other->GetControlsCount(), 0);
    EXPECT_EQ(Render.GetData(), &Data());
    EXPECT_EQ(Describe(Data()), "P \"before\"");

    Render.OnVariableNeeded = nullptr;
    Render.OnTagFound = [](TObject*, String& tag, TQVXHTMLItem&, std::unique_ptr<TStringList>&,
                           bool, bool) {
        if (tag == u"b")
            throw EConvertError(u"no");
    };
    // The link's first item is the current item when the failure comes: it leaves nothing
    // behind in the focusable list.
    EXPECT_NO_THROW(Parse(u"<a href=x>go<b>"));
    EXPECT_EQ(Data().GetItemCount(), 0);
    EXPECT_EQ(Data().GetControlsCount(), 0);
    EXPECT_FALSE(Data().IsParsing());
}

TEST_F(HTMLParser, AnInvalidCheckedValueCountsAsAbsent) {
    EXPECT_EQ(Parse(u"a<input type=checkbox checked=maybe>b"), "P \"a\" IN \"b\"");
    EXPECT_FALSE(static_cast<const TQVXHTMLInputItem*>(Data().GetItem(3))->GetChecked());
    EXPECT_EQ(Parse(u"a<input type=checkbox checked=1>b"), "P \"a\" IN \"b\"");
    EXPECT_TRUE(static_cast<const TQVXHTMLInputItem*>(Data().GetItem(3))->GetChecked());
}

TEST_F(HTMLParser, EventsMayNotTearTheDataDownWhileItIsParsed) {
    int nested = 0;
    Render.OnVariableNeeded = [&](TObject*, const String&, String& value) {
        // A parse of the same data from its own event is left alone...
        Render.PrepareText(u"other", 0, false);
        ++nested;
        // ... and emptying it is refused, which fails this parse.
        if (value == u"~~")
            value = u"v";
        EXPECT_THROW(Data().ClearArray(), EInvalidOperation);
        EXPECT_THROW(Data().DiscardItem(Data().GetItem(1)), EInvalidOperation);
    };
    EXPECT_EQ(Parse(u"a<~~x>b"), "P \"a\" {v} \" b\"");
    EXPECT_EQ(nested, 1);

    // A parse into another data from an event is fine.
    auto other = Render.CreateData();
    Render.OnVariableNeeded = [&](TObject*, const String&, String& value) {
        Render.PrepareToData(u"inner<b>x", 0, false, *other);
        value = u"w";
    };
    EXPECT_EQ(Parse(u"a<~~x>b"), "P \"a\" {w} \" b\"");
    EXPECT_EQ(Describe(*other), "P \"inner\" \"x\"");
    EXPECT_EQ(Render.GetData(), &Data());

    // The current item is the parser's: discarding it from an event is refused too.
    Render.OnVariableNeeded = nullptr;
    Render.OnTagFound = [&](TObject*, String&, TQVXHTMLItem& item, std::unique_ptr<TStringList>&,
                            bool,
                            bool) { EXPECT_THROW(Data().DiscardItem(&item), EInvalidOperation); };
    EXPECT_EQ(Parse(u"a<b>c"), "P \"a\" \"c\"");
}
