// What each tag does to the items: styles, fonts, lists, paragraphs, breaks, indents, pictures,
// links, rules, inputs, controls and variables.
#include "HTMLTestSupport.h"

#include <stdexcept>

using namespace qvx;
using namespace qvx::test;

using HTMLTags = HTMLFixture;

namespace {

// Items are numbered from 1, and item 1 is the opening paragraph. A missing index throws
// out_of_range, so gtest reports a failure instead of the test dereferencing null.
const TQVXHTMLItem& Item(TQVXHTMLData& data, std::int32_t index) {
    const TQVXHTMLItem* item = data.GetItem(index);
    if (item == nullptr)
        throw std::out_of_range("no item " + std::to_string(index));
    return *item;
}

} // namespace

// In "a<tag>b</tag>c", item 3 is the "b" inside the tag and carries the style or bit. Item 4 is
// the "c" after the closing tag, which must be back to no style and zero bits.
TEST_F(HTMLTags, CharacterStylesSetAndClear) {
    struct Row {
        const char16_t* tag;
        TFontStyles styles;
        // "sub" and "sup" leave the font style empty and instead set a bit in the item's bool
        // state.
        std::uint32_t bits;
    };
    const Row rows[] = {
        {u"b", {fsBold}, 0},
        {u"strong", {fsBold}, 0},
        {u"big", {fsBold}, 0},
        {u"i", {fsItalic}, 0},
        {u"em", {fsItalic}, 0},
        {u"var", {fsBold, fsItalic}, 0},
        {u"cite", {fsBold, fsItalic}, 0},
        {u"s", {fsStrikeOut}, 0},
        {u"strikeout", {fsStrikeOut}, 0},
        {u"u", {fsUnderline}, 0},
        {u"sub", {}, kQVXHTMLSubBit},
        {u"sup", {}, kQVXHTMLSuperBit},
    };
    for (const Row& row : rows) {
        const String tag = row.tag;
        EXPECT_EQ(Parse(u"a<" + tag + u">b</" + tag + u">c"), "P \"a\" \"b\" \"c\"") << U8(tag);
        EXPECT_EQ(Item(Data(), 3).GetFontStyle(), row.styles) << U8(tag);
        EXPECT_EQ(Item(Data(), 3).GetBoolState(), row.bits) << U8(tag);
        EXPECT_EQ(Item(Data(), 4).GetFontStyle(), TFontStyles()) << U8(tag);
        EXPECT_EQ(Item(Data(), 4).GetBoolState(), 0u) << U8(tag);
    }
}

// With bold as the default, "</b>" leaves "y" bold. "<i>" adds italic to the default, and "</i>"
// returns to plain bold.
TEST_F(HTMLTags, AClosingStyleKeepsTheDefaultStyle) {
    Data().SetDefaultStyle({fsBold});
    Parse(u"<b>x</b>y<i>z</i>w");
    EXPECT_EQ(Describe(Data()), "P \"x\" \"y\" \"z\" \"w\"");
    EXPECT_EQ(Item(Data(), 3).GetFontStyle(), TFontStyles{fsBold});
    EXPECT_EQ(Item(Data(), 4).GetFontStyle(), TFontStyles({fsBold, fsItalic}));
    EXPECT_EQ(Item(Data(), 5).GetFontStyle(), TFontStyles{fsBold});
    // "var" clears italic and bold, but bold is the default's.
    Parse(u"<var>x</var>y");
    EXPECT_EQ(Item(Data(), 3).GetFontStyle(), TFontStyles{fsBold});
}

// The default height here is 11, stored negated as -11. Signed sizes are points converted at the
// measurer's resolution and added to 11. Unsigned 1 to 9 give 11 + 5n, so 1 gives -16 and 9 gives
// -56. Larger numbers and "px" values are pixel heights kept positive, with spaces trimmed. Text
// that is not a number gives -11. Every result takes the sign of the current height.
TEST_F(HTMLTags, FontSizes) {
    struct Row {
        const char16_t* text;
        std::int32_t height;
    };
    const Row rows[] = {
        {u"<font size=+2>x", -14}, // 2 * 96 / 72 = 2.67, rounded to 3, plus 11
        {u"<font size=-2>x", -8},  // -2.67 rounds to -3
        {u"<font size=+0>x", -11},
        {u"<font size=+x>x", -11}, // not a number: 0 points
        {u"<font size=3>x", -26},  // 11 + 5 * 3
        {u"<font size=1>x", -16},
        {u"<font size=9>x", -56},
        {u"<font size=10>x", 10}, // a height as it is
        {u"<font size=12px>x", 12},
        {u"<font size=3px>x", 3},
        {u"<font size=' 5 px'>x", 5},
        {u"<font size=0>x", 0},
        {u"<font size=-12>x", -5},                  // -16 + 11, with the sign of the current height
        {u"<font size=-20>x", -16},                 // magnitude of -27 + 11
        {u"<font size=big>x", -11},                 // not a number: the default height
        {u"<font size=12px><font size=+2>x", 14},   // the current height is positive
        {u"<font size=0><font size=3>x", 0},        // and zero stays zero
        {u"<font size=+2147483647>x", -2147483647}, // clamped, not wrapped
    };
    // Each row starts a fresh parse, and "x" is item 2.
    for (const Row& row : rows) {
        Parse(row.text);
        EXPECT_EQ(Item(Data(), 2).GetFontHeight(), row.height) << U8(row.text);
    }
    // The resolution is the measurer's.
    Render.SetMeasurer(std::make_unique<TQVXFixedMeasurer>(144));
    Parse(u"<font size=+2>x");
    EXPECT_EQ(Item(Data(), 2).GetFontHeight(), -15); // 2 * 144 / 72 = 4, plus 11
}

// With both face and name given, the item ends up with the name value. After "</font>", item 3 is
// back to "MS Sans Serif", clWindowText, no background and a tag count of 0.
TEST_F(HTMLTags, FontFacesColoursAndTheirClosing) {
    Parse(u"<font face=Arial name=Tahoma color=#FF0000 bgcolor=yellow>r</font>n");
    EXPECT_EQ(Item(Data(), 2).GetFontName(), u"Tahoma");
    EXPECT_EQ(Item(Data(), 2).GetFontColor(), clRed);
    EXPECT_EQ(Item(Data(), 2).GetFontBgColor(), clYellow);
    EXPECT_EQ(Item(Data(), 2).GetFontTagCount(), 1);
    EXPECT_EQ(Item(Data(), 3).GetFontName(), u"MS Sans Serif");
    EXPECT_EQ(Item(Data(), 3).GetFontColor(), clWindowText);
    EXPECT_EQ(Item(Data(), 3).GetFontBgColor(), clNone);
    EXPECT_EQ(Item(Data(), 3).GetFontTagCount(), 0);

    struct Row {
        const char16_t* value;
        TColor color;
    };
    // "#RRGGBB" is stored byte-reversed, so "#123456" becomes 0x563412. Bad hex or a bare "#"
    // gives clWindowText, not the outer green. Names work with or without "cl" and in any case.
    // Unknown names keep the outer green; "ClRed" becomes "clClRed" because the prefix check is
    // case-sensitive.
    const Row colours[] = {
        {u"#FF0000", clRed},     {u"#00FF00", clLime},       {u"#0000FF", clBlue},
        {u"#123456", 0x563412},  {u"#GG0000", clWindowText}, {u"#", clWindowText},
        {u"red", clRed},         {u"clRed", clRed},          {u"RED", clRed},
        {u"btnface", clBtnFace}, {u"nosuch", clGreen},       {u"ClRed", clGreen}, // "clClRed"
    };
    for (const Row& row : colours) {
        Parse(u"<font color=green><font color=" + String(row.value) + u">x");
        EXPECT_EQ(Item(Data(), 2).GetFontColor(), row.color) << U8(row.value);
        // Both font tags carry a color attribute, so the count is 2 even when the inner colour
        // fails to parse.
        EXPECT_EQ(Item(Data(), 2).GetFontTagCount(), 2) << U8(row.value);
    }
    // An unreadable background falls back to the default background colour, aqua here. When both
    // background and bgcolor are given, the item gets bgcolor's blue.
    Data().SetDefaultBgColor(clAqua);
    Parse(u"<font background=#GG>x</font><font background=red bgcolor=blue>y");
    EXPECT_EQ(Item(Data(), 2).GetFontBgColor(), clAqua);
    EXPECT_EQ(Item(Data(), 3).GetFontBgColor(), clBlue);

    // A font tag without colours counts nothing, and closing it takes nothing off.
    Parse(u"<font color=red><font size=3>x</font>y</font>z</font>w");
    EXPECT_EQ(Describe(Data()), "P \"x\" \"y\" \"z\" \"w\"");
    // Only the red tag is counted. The first "</font>" closes the size tag and restores -11,
    // leaving the red tag's count of 1.
    EXPECT_EQ(Item(Data(), 2).GetFontTagCount(), 1);
    EXPECT_EQ(Item(Data(), 2).GetFontHeight(), -26);
    EXPECT_EQ(Item(Data(), 3).GetFontTagCount(), 1);
    EXPECT_EQ(Item(Data(), 3).GetFontHeight(), -11);
    // The second "</font>" closes the red tag, so the count and colour go back to the defaults.
    EXPECT_EQ(Item(Data(), 4).GetFontTagCount(), 0);
    EXPECT_EQ(Item(Data(), 4).GetFontColor(), clWindowText);
    EXPECT_EQ(Item(Data(), 5).GetFontTagCount(), 0); // an unbalanced "/font" changes nothing
}

// Forty characters is longer than kQVXHTMLMaxFontNameLength, so only that many are kept.
TEST_F(HTMLTags, LongFaceNamesAreCut) {
    const String face(40, u'F');
    Parse(u"<font face=" + face + u">x");
    EXPECT_EQ(Item(Data(), 2).GetFontName(), face.substr(0, kQVXHTMLMaxFontNameLength));
}

// Ending a list adds a break. A bullet item inside a numbered list shows LI-1, and so does the "c"
// item after the inner list closes. A break followed only by blank text is dropped with that text.
// A bare break before a list stays.
TEST_F(HTMLTags, Lists) {
    struct Row {
        const char16_t* text;
        const char* items;
    };
    const Row rows[] = {
        {u"<ol><li>a<li>b</ol>", "P OL LI1 \"a\" LI2 \"b\" B"},
        {u"<ul><li>a</ul>", "P UL LI-1 \"a\" B"},
        {u"<ul><li>a<br></ul>b", "P UL LI-1 \"a\" B \"b\""}, // the trailing break is replaced
        {u"<ol><li>a<ul><li>b</ul><li>c</ol>", "P OL LI1 \"a\" UL LI-1 \"b\" LI-1 \"c\" B"},
        {u"x<br><b> </b><ul><li>a</ul>", "P \"x\" UL LI-1 \"a\" B"}, // blank line removed
        {u"x<br>y<ul>", "P \"x\" B \"y\" UL"},
        {u"x<br><ul>", "P \"x\" B UL"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Parse(row.text), row.items) << U8(row.text);

    // Indents: the list start adds its font's widest character (10), the end takes it off.
    Parse(u"<ul><li>a</ul>b");
    EXPECT_EQ(Item(Data(), 2).GetIndent(), 10);
    EXPECT_EQ(Item(Data(), 3).GetIndent(), 10);
    EXPECT_EQ(Item(Data(), 4).GetIndent(), 10);
    EXPECT_EQ(Item(Data(), 5).GetIndent(), 0);
    EXPECT_EQ(static_cast<const TQVXHTMLBreakItem&>(Item(Data(), 3)).GetListLevel(), 1);
}

// A separate render is used so the counter starts untouched. "<li>" outside any list numbers 0,
// and two items in a list leave the counter at 3. A later parse's lone "<li>" then numbers 3.
// After an ordered list is closed, a lone item is a bullet, -1.
TEST_F(HTMLTags, TheListCounterOutlivesAParse) {
    TQVXHTMLRender fresh(std::make_unique<TQVXFixedMeasurer>());
    fresh.PrepareText(u"<li>x", 0, false);
    EXPECT_EQ(Describe(*fresh.GetData()), "P LI0 \"x\"");
    fresh.PrepareText(u"<ol><li>a<li>b", 0, false);
    EXPECT_EQ(fresh.GetCurListItem(), 3);
    fresh.PrepareText(u"<li>c", 0, false);
    EXPECT_EQ(Describe(*fresh.GetData()), "P LI3 \"c\"");
    fresh.PrepareText(u"<ol></ol><li>d", 0, false);
    EXPECT_EQ(Describe(*fresh.GetData()), "P OL LI-1 \"d\"");
}

TEST_F(HTMLTags, ParagraphsAndBreaks) {
    EXPECT_EQ(Parse(u"<p align=center>a<br>b"), "P \"a\" B \"b\"");
    // Item 1 is the paragraph break and item 3 the "<br>" break, and both take the paragraph's
    // alignment.
    EXPECT_EQ(static_cast<const TQVXHTMLBreakItem&>(Item(Data(), 1)).GetAlignment(), 1);
    EXPECT_EQ(static_cast<const TQVXHTMLBreakItem&>(Item(Data(), 3)).GetAlignment(), 1);

    struct Row {
        const char16_t* text;
        std::int32_t alignment;
    };
    // Alignment values ignore case and quotes. Left gives 0, center 1 and right 2. Unknown values
    // such as "middle", or no value at all, give 0.
    const Row alignments[] = {{u"<p align=LEFT>a", 0},
                              {u"<p align=Right>a", 2},
                              {u"<p align=middle>a", 0},
                              {u"<p align='center'>a", 1},
                              {u"<p>a", 0}};
    for (const Row& row : alignments) {
        Parse(row.text);
        EXPECT_EQ(static_cast<const TQVXHTMLBreakItem&>(Item(Data(), 1)).GetAlignment(),
                  row.alignment)
            << U8(row.text);
    }

    // The indent carries on to later text and paragraphs until changed.
    EXPECT_EQ(Parse(u"<p indent=20>a<p>b<p indent=x>c"), "P \"a\" P \"b\" P \"c\"");
    EXPECT_EQ(Item(Data(), 2).GetIndent(), 20);
    EXPECT_EQ(Item(Data(), 3).GetIndent(), 20);
    EXPECT_EQ(Item(Data(), 4).GetIndent(), 20);
    EXPECT_EQ(Item(Data(), 6).GetIndent(), 0);

    // "/p" marks its paragraph; a "p" after a break of that paragraph only clears the mark.
    EXPECT_EQ(Parse(u"a</p>b<br><p>c"), "P \"a\" P \"b\" B \"c\"");
    EXPECT_TRUE(Item(Data(), 3).IsClosingParagraph());
    EXPECT_FALSE(Item(Data(), 5).IsClosingParagraph());
    // A "/p" right after a break adds no paragraph item; the break at item 5 takes the mark.
    EXPECT_EQ(Parse(u"a</p>b<br></p>c"), "P \"a\" P \"b\" B \"c\"");
    EXPECT_TRUE(Item(Data(), 5).IsClosingParagraph());
}

TEST_F(HTMLTags, IndentsAndRules) {
    // Items are P, "a", IND30, "b", IND0 and "cd". "width=x" gives an IND0 item, but "<ind>"
    // without a width adds none, so "c" and "d" merge. Only the IND30 item is absolute; the text
    // after it is not.
    EXPECT_EQ(Parse(u"a<ind width=30 pos=ABS>b<ind width=x>c<ind>d"),
              "P \"a\" IND30 \"b\" IND0 \"cd\"");
    EXPECT_TRUE(Item(Data(), 3).IsAbsolutePosition());
    EXPECT_FALSE(Item(Data(), 4).IsAbsolutePosition());
    EXPECT_FALSE(Item(Data(), 5).IsAbsolutePosition());

    // Each rule sits between two breaks, at items 4 and 8. A rule without a width keeps 0.
    EXPECT_EQ(Parse(u"a<hr width=50>b<hr>"), "P \"a\" B HR B \"b\" B HR B");
    EXPECT_EQ(Item(Data(), 4).GetGivenWidth(), 50);
    EXPECT_EQ(Item(Data(), 8).GetGivenWidth(), 0);
}

TEST_F(HTMLTags, PicturesComeFromTheEvents) {
    std::vector<std::string> asked;
    const TQVXHTMLPicture kept(12, 8);
    // Only "kept" gets a picture from the look-up. A picture found here means the fill event is
    // skipped for that image.
    Render.OnImageNeeded = [&](TObject*, const String& src, const TQVXHTMLPicture*& image) {
        asked.push_back("lookup " + U8(src));
        if (src == u"kept")
            image = &kept;
    };
    // The fill event is only asked when the look-up gave nothing. Its exception for "broken" must
    // not stop the parse, since the item is still made.
    Render.OnImageNeededEx = [&](TObject*, const String& src, TQVXHTMLPicture& image) {
        asked.push_back("fill " + U8(src));
        if (src == u"filled")
            image.SetSize(40, 30);
        if (src == u"broken")
            throw std::runtime_error("unreadable");
    };
    // The bare "<img>" makes no item and raises no event.
    Parse(u"<img src=kept><img src=filled transparent=solid><img src=none width=5>"
          u"<img src='broken' height=7><img><img src=filled width=x>");
    EXPECT_EQ(Describe(Data()), "P IMGkept IMGfilled IMGnone IMGbroken IMGfilled");
    const std::vector<std::string> expected = {"lookup kept", "lookup filled", "fill filled",
                                               "lookup none", "fill none",     "lookup broken",
                                               "fill broken", "lookup filled", "fill filled"};
    EXPECT_EQ(asked, expected);
    // The second request asks the look-up alone.
    EXPECT_EQ(Render.DoImageNeededBitmap(u"kept"), &kept);
    EXPECT_EQ(Render.DoImageNeededBitmap(u"filled"), nullptr);
    EXPECT_EQ(asked.size(), expected.size() + 2);
    struct Size {
        std::int32_t width, height;
        bool transparent;
    };
    // The sizes come from the picture unless a width or height is given. A non-numeric width, as
    // in the last image, keeps the picture's 40x30. Transparency is on unless "transparent=solid".
    const Size sizes[] = {
        {12, 8, true}, {40, 30, false}, {5, 0, true}, {0, 7, true}, {40, 30, true}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Item(Data(), i + 2).GetGivenWidth(), sizes[i].width) << i;
        EXPECT_EQ(Item(Data(), i + 2).GetGivenHeight(), sizes[i].height) << i;
        EXPECT_EQ(Item(Data(), i + 2).GetTransparent(), sizes[i].transparent) << i;
    }
}

TEST_F(HTMLTags, Links) {
    // Items are P, an empty item of width 1, and the link text. The link text is blue, underlined,
    // and is controls item 1, numbered from 1.
    EXPECT_EQ(Parse(u"<a href='page2'>go</a>"), "P \"\"1 \"go\"");
    const TQVXHTMLItem& link = Item(Data(), 3);
    EXPECT_TRUE(link.IsLink());
    EXPECT_EQ(link.GetLinkRef(), u"page2");
    EXPECT_EQ(link.GetFontColor(), clBlue);
    EXPECT_EQ(link.GetFontStyle(), TFontStyles{fsUnderline});
    ASSERT_EQ(Data().GetControlsCount(), 1);
    EXPECT_EQ(Data().GetControlsItem(1), &link);

    // Without href there is no link, no empty item and no control.
    EXPECT_EQ(Parse(u"<a>go</a>"), "P \"go\"");
    EXPECT_FALSE(Item(Data(), 2).IsLink());
    EXPECT_EQ(Data().GetControlsCount(), 0);

    struct Row {
        const char16_t* attribute;
        TColor color;
    };
    // Link colours take "cl" names, quoted or not, and plain numbers. A bare "red" gives clNone,
    // unlike font colours.
    const Row colours[] = {{u"color=clRed", clRed},
                           {u"color=255", 255},
                           {u"color=red", clNone},
                           {u"color='clLime'", clLime}};
    for (const Row& row : colours) {
        Parse(u"<a href=x " + String(row.attribute) + u">go");
        EXPECT_EQ(Item(Data(), 3).GetFontColor(), row.color) << U8(row.attribute);
    }

    // After the link: the style and colour of the text before it.
    Data().SetLinkStyle({fsUnderline, fsItalic});
    // The text before the link leaves no empty item. Items are P, "x", "l", "m" and "z". "m" is
    // still part of the link, and "z" gets the bold and red in force before it.
    Parse(u"<font color=red><b>x<a href=y>l<i>m</i></a>z");
    EXPECT_EQ(Describe(Data()), "P \"x\" \"l\" \"m\" \"z\"");
    EXPECT_TRUE(Item(Data(), 4).IsLink());
    EXPECT_EQ(Item(Data(), 4).GetLinkRef(), u"y");
    EXPECT_EQ(Item(Data(), 5).GetFontStyle(), TFontStyles{fsBold});
    EXPECT_EQ(Item(Data(), 5).GetFontColor(), clRed);
    EXPECT_FALSE(Item(Data(), 5).IsLink());
    EXPECT_EQ(Item(Data(), 5).GetLinkRef(), u"");
    // Only the first item of a link is focusable.
    EXPECT_EQ(Data().GetControlsCount(), 1);
    EXPECT_EQ(Data().GetControlsItem(1), &Item(Data(), 3));

    // No text before the link: the defaults.
    Parse(u"<a href=y>l</a>z");
    // Items are P, the empty item, "l" and "z", and "z" falls back to the defaults.
    EXPECT_EQ(Item(Data(), 4).GetFontStyle(), TFontStyles());
    EXPECT_EQ(Item(Data(), 4).GetFontColor(), clWindowText);
}

TEST_F(HTMLTags, Inputs) {
    // The name is stored in lower case, "checked" ignores case, and both sides default to 17.
    Parse(u"<input type=checkbox name=Opt checked=True>");
    ASSERT_EQ(Describe(Data()), "P INopt");
    const auto& box = static_cast<const TQVXHTMLInputItem&>(Item(Data(), 2));
    EXPECT_EQ(box.GetInputType(), itCheckBox);
    EXPECT_TRUE(box.GetChecked());
    EXPECT_EQ(box.GetGivenWidth(), 17);
    EXPECT_EQ(box.GetGivenHeight(), 17);
    EXPECT_EQ(Data().GetControlsCount(), 1);

    // "type" ignores case, while "text" and a missing type make no item. Names "r" and "R" share
    // radio group tag 1, and "s" gets tag 2.
    EXPECT_EQ(Parse(u"<input type=radio name=r checked=1>"
                    u"<input type=RADIO name=R checked=1 value=v width=20 height=x>"
                    u"<input type=radio name=s checked=true width=q height=30>"
                    u"<input type=text name=t><input>"),
              "P INr INr INs");
    const auto& first = static_cast<const TQVXHTMLInputItem&>(Item(Data(), 2));
    const auto& second = static_cast<const TQVXHTMLInputItem&>(Item(Data(), 3));
    const auto& third = static_cast<const TQVXHTMLInputItem&>(Item(Data(), 4));
    EXPECT_EQ(first.GetTag(), 1);
    EXPECT_EQ(second.GetTag(), 1);
    EXPECT_EQ(third.GetTag(), 2);
    // Checking a radio button unchecks the earlier checked one in its group.
    EXPECT_FALSE(first.GetChecked()); // the second of the group unchecked it
    EXPECT_TRUE(second.GetChecked());
    EXPECT_TRUE(third.GetChecked());
    EXPECT_EQ(second.GetValue(), u"v");
    EXPECT_EQ(second.GetGivenWidth(), 20);
    // A failed number stops reading the size attributes, so whatever follows it keeps its default.
    EXPECT_EQ(second.GetGivenHeight(), 17); // "x" is no number: the rest stays
    EXPECT_EQ(third.GetGivenWidth(), 17);
    EXPECT_EQ(third.GetGivenHeight(), 17); // the width failed first
    EXPECT_EQ(Data().GetRadioGroupCount(), 2);
    EXPECT_EQ(Data().GetRadioGroupName(1), u"r");
    EXPECT_EQ(Data().GetControlsCount(), 3);
}

TEST_F(HTMLTags, InputEventsFireWhileParsing) {
    std::vector<std::string> events;
    Render.OnInputItemChecked = [&](TObject*, TQVXHTMLInputItem* item) {
        events.push_back("checked " + U8(item->GetName()));
    };
    Render.OnInputItemTextChanged = [&](TObject*, TQVXHTMLInputItem* item) {
        events.push_back("value " + U8(item->GetValue()));
    };
    Render.OnChange = [&](TObject*) { events.push_back("change"); };
    // The value fires the text event and then a change. "checked=0" fires no checked event. The
    // checked radio fires checked and then change.
    Parse(u"<input type=checkbox name=a checked=0 value=x><input type=radio name=b checked=1>");
    const std::vector<std::string> expected = {"value x", "change", "checked b", "change"};
    EXPECT_EQ(events, expected);
}

TEST_F(HTMLTags, ControlsAreLimitedToTheAdmittedClasses) {
    // The width and properties are kept, no height gives 0, and no control is created. The item
    // counts as a focusable control.
    EXPECT_EQ(Parse(u"<control vclclass=TButton caption=OK width=80>"), "P CTLTButton");
    const auto& control = static_cast<const TQVXHTMLControlItem&>(Item(Data(), 2));
    EXPECT_EQ(control.GetGivenWidth(), 80);
    EXPECT_EQ(control.GetGivenHeight(), 0);
    EXPECT_EQ(control.GetControlPropList().GetValue(u"caption"), u"OK");
    EXPECT_EQ(control.GetControl(), nullptr);
    EXPECT_EQ(control.AsHTML(), u"");
    EXPECT_EQ(Data().GetControlsCount(), 1);

    struct Row {
        const char16_t* text;
        const char* items;
    };
    // Class names ignore case and quotes. TEdit, TButton, TCheckBox and TRadioButton are admitted.
    // Any other class, or no class, adds no item, and the text on either side merges.
    const Row rows[] = {
        {u"a<control vclclass=tedit>b", "P \"a\" CTLtedit \"b\""},
        {u"a<control vclclass='TCheckBox' height=12>b", "P \"a\" CTLTCheckBox \"b\""},
        {u"a<control vclclass=TRadioButton>b", "P \"a\" CTLTRadioButton \"b\""},
        // Anything the library does not admit is ignored, whatever the program holds.
        {u"a<control vclclass=TForm caption=x>b", "P \"ab\""},
        {u"a<control vclclass=TQVXHTMLRender>b", "P \"ab\""},
        {u"a<control caption=x>b", "P \"ab\""},
        {u"a<control>b", "P \"ab\""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Parse(row.text), row.items) << U8(row.text);

    // Registration is by name and ignores case, so "tpanel" removes "TPanel". Once removed, a text
    // holding only that tag parses to no items at all.
    QVXHTMLRegisterControlClass(u"TPanel");
    EXPECT_EQ(Parse(u"<control vclclass=TPanel>"), "P CTLTPanel");
    QVXHTMLUnregisterControlClass(u"tpanel");
    EXPECT_EQ(Parse(u"<control vclclass=TPanel>"), "");
    for (const char16_t* name : {u"TEdit", u"TButton", u"TCheckBox", u"TRadioButton"})
        EXPECT_TRUE(QVXHTMLIsControlClassRegistered(name)) << U8(name);
    // Factories exist only in Windows builds. Elsewhere the admitted names have none.
    for (const char16_t* name : {u"TEdit", u"TButton", u"TCheckBox", u"TRadioButton"}) {
#ifdef _WIN32
        EXPECT_NE(QVXHTMLFindControlFactory(name), nullptr) << U8(name);
#else
        EXPECT_EQ(QVXHTMLFindControlFactory(name), nullptr) << "no controls without windows";
#endif
    }
}

TEST_F(HTMLTags, Variables) {
    std::vector<std::string> names;
    // The handler receives the name and a value preset to "~~", and may overwrite the value.
    Render.OnVariableNeeded = [&](TObject*, const String& name, String& value) {
        names.push_back(U8(name) + "=" + U8(value));
        if (name == u"Today")
            value = u"Monday";
    };
    // The name comes from the text after "~~", from a "name" attribute, or from the first word
    // after a space. "<~~>" asks with an empty name, and each variable is followed by text
    // starting with a space.
    EXPECT_EQ(Parse(u"<~~Today>"), "P {Monday} \" \"");
    EXPECT_EQ(Parse(u"<~~ name=Today>!"), "P {Monday} \" !\"");
    EXPECT_EQ(Parse(u"<~~ Other>x"), "P {~~} \" x\"");
    EXPECT_EQ(Parse(u"<~~>"), "P {~~} \" \"");
    const std::vector<std::string> expected = {"Today=~~", "Today=~~", "Other=~~", "=~~"};
    EXPECT_EQ(names, expected);
    // With no handler, the variable keeps "~~".
    Render.OnVariableNeeded = nullptr;
    EXPECT_EQ(Parse(u"<~~Today>"), "P {~~} \" \"");
}
