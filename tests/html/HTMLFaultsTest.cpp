// The faults this engine mends, each with the smallest text that showed it.
//
// 1. A focusable item destroyed while still listed: the link's first item emptied by a wrap,
//    the items the blank-line removal of lists takes, an empty link item dropped at a flush.
//    Every entry of the focusable list must be a live item of the item list, and a link that
//    still has text must stay focusable (the next item of the link takes the place).
// 2. Widths and heights past 65535 (see HTMLData.WidthsAreThirtyTwoBits).
// 3. The control tag naming any class (see HTMLTags.ControlsAreLimitedToTheAdmittedClasses).
// 4. An event handler that frees the renderer during a parse: the parser went on with it.
// 5. Generated markup wrote text runs unescaped, so reading it back gave other text or tags.
// 6. A font tag that set the colour already in force (or no colour at all) was not taken off
//    the font-tag count by its end tag.
// 7. "/ul" and "/ol" took off the widest character of the font in use at the end tag, also
//    without a list.
// 8. A line break right after a paragraph tag lost the paragraph's alignment.
// 9. A "checked" value that is no Boolean emptied the whole text.
// 10. The hit test moved along a line by stored widths only: absolute indents, list numbers,
//     the pixel after a picture and variables put painted items where it did not look.
// Painting faults: HTMLPaintingFaultsTest.cpp (Windows only).
#include "HTMLTestSupport.h"

#include <html/QVXHTMLLayout.h>

using namespace qvx;
using namespace qvx::test;

namespace {

// Every focusable entry is an item of the list (under the sanitizers a dangling one would also
// be reported as it is read here).
void ExpectFocusableItemsListed(const TQVXHTMLData& data, const char* text) {
    for (const TQVXHTMLItem* item : data.ControlsArray()) {
        EXPECT_GE(data.IndexOfItem(item), 0) << text;
        EXPECT_TRUE(item->IsLink() || item->GetItemType() == hitInput ||
                    item->GetItemType() == hitControl)
            << text;
    }
}

} // namespace

using HTMLFaults = HTMLFixture;

TEST_F(HTMLFaults, ALinkWhoseFirstItemIsEmptiedByAWrap) {
    // The empty run before the link is 1 pixel wide, so "a" already overflows 5 pixels: the
    // wrap moves it to the next line and discards the link's first item.
    EXPECT_EQ(Parse(u"<a href=x>a", 5, true), "P \"\"1 S \"a\"");
    ExpectFocusableItemsListed(Data(), "wrap");
    ASSERT_EQ(Data().GetControlsCount(), 1);
    EXPECT_EQ(Data().GetControlsItem(1), Data().GetItem(4));
    EXPECT_EQ(Data().GetControlsItem(1)->GetLinkRef(), u"x");

    // Longer: the link split over three lines is one focusable entry.
    Parse(u"<a href=x>aaaa bbbb cccc</a> <a href=y>d</a>", 30, true);
    ExpectFocusableItemsListed(Data(), "three lines");
    ASSERT_EQ(Data().GetControlsCount(), 2);
    EXPECT_EQ(Data().GetControlsItem(1)->GetLinkRef(), u"x");
    EXPECT_EQ(Data().GetControlsItem(2)->GetLinkRef(), u"y");
}

TEST_F(HTMLFaults, ItemsTakenByTheBlankLineRemovalOfLists) {
    EXPECT_EQ(Parse(u"<br><a href=x> </a> <ul>"), "P \" \" UL");
    ExpectFocusableItemsListed(Data(), "blank line");
    EXPECT_EQ(Data().GetControlsCount(), 0);

    // A link still open when its blank line goes stays focusable through its next text.
    EXPECT_EQ(Parse(u"<br><a href=x> <b> <ul>go"), "P \" \" UL \"go\"");
    ExpectFocusableItemsListed(Data(), "open link");
    ASSERT_EQ(Data().GetControlsCount(), 1);
    EXPECT_EQ(Data().GetControlsItem(1), Data().GetItem(2));
}

TEST_F(HTMLFaults, AnEmptyLinkItemDroppedAtAFlush) {
    EXPECT_EQ(Parse(u"<a href=x><b>t"), "P \"\"1 \"t\"");
    ExpectFocusableItemsListed(Data(), "flush");
    ASSERT_EQ(Data().GetControlsCount(), 1);
    EXPECT_EQ(Data().GetControlsItem(1), Data().GetItem(3));

    // In text order among other focusable items, and pictures can stand for a link.
    Parse(u"<a href=x><input type=checkbox name=c><b>t</b></a><a href=y><img src=p></a>");
    ExpectFocusableItemsListed(Data(), "order");
    ASSERT_EQ(Data().GetControlsCount(), 3);
    EXPECT_EQ(Data().GetControlsItem(1)->GetItemType(), hitInput);
    EXPECT_EQ(Data().GetControlsItem(2)->GetText(), u"t");
    EXPECT_EQ(Data().GetControlsItem(3)->GetItemType(), hitBitmap);

    // A link with no text at all is not focusable.
    Parse(u"<a href=x></a>z");
    ExpectFocusableItemsListed(Data(), "empty link");
    EXPECT_EQ(Data().GetControlsCount(), 0);
}

TEST_F(HTMLFaults, EveryFocusableItemIsListedAfterAnyText) {
    // A mix of the three ways, wrapped at several widths.
    const char16_t* texts[] = {
        u"<a href=1>aa</a> <a href=2><i>bb cc dd</i></a><br> <a href=3> </a> <ul><li>x",
        u"<a href=q><b><i><u>w</u></i></b></a><ol><a href=r> <li> <ul></ul>",
        u"x <a href=l>  <sub>  </sub> <ul> <a href=m>n\tn</a><input type=radio name=a>",
    };
    for (const char16_t* text : texts) {
        for (const std::int32_t width : {0, 5, 12, 25, 40, 1000}) {
            Parse(text, width, true);
            ExpectFocusableItemsListed(Data(), U8(text).c_str());
        }
    }
}

// --- 4: a handler that frees the renderer ----------------------------------------------------

namespace {

enum class TFreeingEvent { TagFound, Variable, Image, ImageEx, Checked, TextChanged };

struct TFreeingRow {
    const char* Name;
    TFreeingEvent Event;
    const char16_t* HTML;
};

const TFreeingRow kFreeingRows[] = {
    {"tag found", TFreeingEvent::TagFound, u"a<b>b<i>c</i>d"},
    {"variable", TFreeingEvent::Variable, u"a<~~v>b<~~w>c<b>d"},
    {"image", TFreeingEvent::Image, u"a<img src=p>b<img src=q>c<b>d"},
    {"image (filled)", TFreeingEvent::ImageEx, u"a<img src=p>b<img src=q>c<b>d"},
    {"input checked", TFreeingEvent::Checked,
     u"a<input type=checkbox name=c checked=1 value=v>b<input type=radio checked=1>c<b>d"},
    {"input value", TFreeingEvent::TextChanged,
     u"a<input type=checkbox name=c value=v width=3>b<input type=radio value=w>c<b>d"},
};

// The renderer is freed by the first event of its kind. A parse that went on would call the
// freed renderer (the sanitizers report it) or leave items in the caller's data.
void ArmFreeing(std::unique_ptr<TQVXHTMLRender>& render, TFreeingEvent event, int& events) {
    TQVXHTMLRender& r = *render;
    const auto free = [&render, &events] {
        ++events;
        render.reset();
    };
    r.OnTagFound = [event, free](TObject*, String&, TQVXHTMLItem&, std::unique_ptr<TStringList>&,
                                 bool, bool) {
        if (event == TFreeingEvent::TagFound)
            free();
    };
    r.OnVariableNeeded = [event, free](TObject*, const String&, String&) {
        if (event == TFreeingEvent::Variable)
            free();
    };
    r.OnImageNeeded = [event, free](TObject*, const String&, const TQVXHTMLPicture*&) {
        if (event == TFreeingEvent::Image)
            free();
    };
    r.OnImageNeededEx = [event, free](TObject*, const String&, TQVXHTMLPicture& picture) {
        picture.SetSize(10, 10);
        if (event == TFreeingEvent::ImageEx)
            free();
    };
    r.OnInputItemChecked = [event, free](TObject*, TQVXHTMLInputItem*) {
        if (event == TFreeingEvent::Checked)
            free();
    };
    r.OnInputItemTextChanged = [event, free](TObject*, TQVXHTMLInputItem*) {
        if (event == TFreeingEvent::TextChanged)
            free();
    };
}

} // namespace

TEST(HTMLFaultsFreeing, AHandlerThatFreesTheRendererStopsTheParse) {
    for (const TFreeingRow& row : kFreeingRows) {
        SCOPED_TRACE(row.Name);
        // Into the renderer's own data, which goes with it.
        {
            auto render = std::make_unique<TQVXHTMLRender>(std::make_unique<TQVXFixedMeasurer>());
            int events = 0;
            ArmFreeing(render, row.Event, events);
            render->PrepareText(row.HTML, 0, false);
            EXPECT_EQ(render, nullptr);
            EXPECT_EQ(events, 1);
        }
        // Into a data object of the caller's, which stays: empty, measuring with nothing, and
        // ready for another renderer.
        {
            TQVXHTMLData data;
            auto render = std::make_unique<TQVXHTMLRender>(std::make_unique<TQVXFixedMeasurer>());
            int events = 0;
            ArmFreeing(render, row.Event, events);
            render->PrepareToData(row.HTML, 0, true, data);
            EXPECT_EQ(render, nullptr);
            EXPECT_EQ(events, 1);
            EXPECT_EQ(data.GetItemCount(), 0);
            EXPECT_EQ(data.GetControlsCount(), 0);
            EXPECT_EQ(data.GetRender(), nullptr);
            EXPECT_FALSE(data.IsParsing());
            TQVXHTMLRender other{std::make_unique<TQVXFixedMeasurer>()};
            other.PrepareToData(u"x<b>y", 0, false, data);
            EXPECT_EQ(Describe(data), "P \"x\" \"y\"");
        }
    }
}

// --- 5: generated markup reads back as the same items ----------------------------------------

using HTMLFaults5 = HTMLFixture;

TEST_F(HTMLFaults5, GeneratedMarkupReadsBackAsTheSameItems) {
    struct Row {
        const char16_t* text;
        const char* items;
    };
    const Row rows[] = {
        {u"&lt;input type=checkbox&gt;", "P \"<input type=checkbox>\""},
        {u"x&lt;b&gt;y", "P \"x<b>y\""},
        {u"1 &amp;amp; 2", "P \"1 &amp; 2\""},
        {u"a &b", "P \"a &b\""},
        {u"&lt;!-- c --&gt;d", "P \"<!-- c -->d\""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Parse(row.text), row.items) << U8(row.text);
        const String generated = Data().GenerateHTML();
        EXPECT_EQ(Parse(generated), row.items) << U8(generated);
    }
}

// --- 6: the font-tag count -------------------------------------------------------------------

using HTMLFaults6 = HTMLFixture;

TEST_F(HTMLFaults6, EveryColourSettingFontTagIsTakenOffByItsEnd) {
    struct Row {
        const char16_t* text;
        std::vector<std::int32_t> counts; // of the runs, in order
    };
    const Row rows[] = {
        {u"<font color=clWindowText>x</font>y", {1, 0}},
        {u"<font color=nosuch>x</font>y", {1, 0}},
        {u"<font bgcolor=nosuch>x</font>y", {1, 0}},
        {u"<font color=red><font color=red>x</font>y</font>z", {2, 1, 0}},
        {u"<font color=red><font size=3>x</font>y</font>z", {1, 1, 0}},
        {u"</font>x<font color=red>y</font></font>z", {0, 1, 0}},
    };
    for (const Row& row : rows) {
        Parse(row.text);
        std::vector<std::int32_t> counts;
        for (const TQVXHTMLItem* item : Data().Items()) {
            if (item->GetItemType() == hitChar)
                counts.push_back(item->GetFontTagCount());
        }
        EXPECT_EQ(counts, row.counts) << U8(row.text);
    }
}

// --- 7 and 8: list ends and breaks after paragraphs ------------------------------------------

namespace {

// The placement of the run with the text, or null.
const TQVXHTMLPlacement* PlacementOf(const std::vector<TQVXHTMLPlacement>& all, StringView text) {
    for (const TQVXHTMLPlacement& placement : all) {
        if (placement.Kind == pkText && placement.Item->GetText() == text)
            return &placement;
    }
    return nullptr;
}

} // namespace

using HTMLFaults7 = HTMLFixture;

TEST_F(HTMLFaults7, AListEndGivesBackWhatItsStartAdded) {
    // The fixed measurer: the widest character of the default font is 10, of a 20px font 20.
    struct Row {
        const char16_t* text;
        const char16_t* run;
        std::int32_t x;
    };
    const Row rows[] = {
        {u"</ul>x", u"x", 0},
        {u"</ol>x", u"x", 0},
        {u"<ul><li><font size=20px>x</ul>y", u"y", 0},
        {u"<font size=20px><ul></font><li>x</ul>y", u"y", 0},
        {u"<ol><li><font size=20px>x</ol>y", u"y", 0},
        {u"<ul><ul><li>x</ul><li>y</ul>z", u"y", 10},
        {u"<ul><ul><li>x</ul><li>y</ul>z", u"z", 0},
        {u"<ul><li>x</ul></ul></ol>y", u"y", 0},
    };
    for (const Row& row : rows) {
        Parse(row.text);
        const auto placements = QVXHTMLPlaceAll(Data(), 200);
        const TQVXHTMLPlacement* run = PlacementOf(placements, row.run);
        ASSERT_NE(run, nullptr) << U8(row.text);
        EXPECT_EQ(run->Rect.Left, row.x) << U8(row.text);
        EXPECT_EQ(run->Item->GetIndent(), row.x) << U8(row.text);
    }
}

using HTMLFaults8 = HTMLFixture;

TEST_F(HTMLFaults8, ALineBreakKeepsTheAlignmentOfTheParagraphItFollows) {
    struct Row {
        const char16_t* text;
        std::uint8_t alignment; // of the line "x" is on
    };
    const Row rows[] = {
        {u"<p align=center><br>x", 1},      {u"<p align=center><br><br>x", 1},
        {u"<p align=right><br>x", 2},       {u"<p align=center>a<br>x", 1},
        {u"<p align=center>a</p><br>x", 0}, {u"<p align=center><p><br>x", 0},
    };
    for (const Row& row : rows) {
        Parse(row.text);
        const auto placements = QVXHTMLPlaceAll(Data(), 101);
        const TQVXHTMLPlacement* run = PlacementOf(placements, u"x");
        ASSERT_NE(run, nullptr) << U8(row.text);
        ASSERT_NE(run->Line, nullptr) << U8(row.text);
        EXPECT_EQ(run->Line->GetAlignment(), row.alignment) << U8(row.text);
        // Centred in 101: the line "x" (6 wide) starts at 47; right-aligned at 94.
        const std::int32_t x[] = {0, 47, 94};
        EXPECT_EQ(run->Rect.Left, x[row.alignment]) << U8(row.text);
    }
}

// --- 9: a "checked" value that is no Boolean -------------------------------------------------

using HTMLFaults9 = HTMLFixture;

TEST_F(HTMLFaults9, ACheckedValueThatIsNoBooleanCountsAsAbsent) {
    struct Row {
        const char16_t* text;
        bool checked;
    };
    const Row rows[] = {
        {u"a<input type=checkbox name=c checked=maybe>b", false},
        {u"a<input type=checkbox name=c checked=\"\">b", false},
        {u"a<input type=radio name=c checked=1x value=v>b", false},
        {u"a<input type=checkbox name=c checked=yes checked=1>b", false}, // the first counts
        {u"a<input type=checkbox name=c checked=1>b", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Parse(row.text), "P \"a\" INc \"b\"") << U8(row.text);
        const TQVXHTMLInputItem* input = Render.FindInputItemByName(u"c");
        ASSERT_NE(input, nullptr) << U8(row.text);
        EXPECT_EQ(input->GetChecked(), row.checked) << U8(row.text);
    }
    // The other attributes after it are still read.
    Parse(u"<input type=radio name=c checked=no value=v>");
    EXPECT_EQ(Render.FindInputItemByName(u"c")->GetValue(), u"v");
}

// --- 10: the hit test finds what painting draws ----------------------------------------------

using HTMLFaults10 = HTMLFixture;

TEST_F(HTMLFaults10, TheHitTestFindsALinkWherePaintingPutsIt) {
    struct Row {
        const char16_t* text;
        TPoint point;
    };
    const Row rows[] = {
        {u"ab<ind width=100 pos=abs><a href=x>link</a>", {105, 5}},   // painted at 100..121
        {u"<ol><li><a href=x>link</a></ol>", {38, 5}},                // after "1.": 20..41
        {u"<a href=x><~~v></a>", {5, 5}},                             // a variable: "~~"
        {u"<img src=p width=20 height=13><a href=x>ab</a>", {32, 5}}, // 21..32 after the pixel
        {u"<p align=center><a href=x>ab</a>", {99, 5}},               // centred in 200: 94..105
    };
    const TRect area{0, 0, 199, 99};
    for (const Row& row : rows) {
        Parse(row.text);
        String href;
        EXPECT_TRUE(Render.IsCursorOverLink(row.point, {0, 0}, area, href)) << U8(row.text);
        EXPECT_EQ(href, u"x") << U8(row.text);
    }
}

TEST_F(HTMLFaults10, EveryPlacedItemIsFoundAtTheMiddleOfItsPlacement) {
    const char16_t* texts[] = {
        u"ab<ind width=100 pos=abs><a href=x>link</a> c<ind width=7>d",
        u"<ol><li>one <b>two</b><li>three<ol><li>x<sup>2</sup></ol></ol>",
        u"<p align=center>a<~~v>b<img src=p width=20 height=30>c<br>next",
        u"<p align=right><input type=checkbox name=c>x<font size=20px>Y</font>z<sub>s</sub>",
        u"aaaa bbbb cccc dddd eeee ffff gggg<br><ul><li>hhhh iiii jjjj kkkk</ul>",
    };
    for (const char16_t* text : texts) {
        Parse(text, 60, true);
        for (const std::int32_t width : {60, 200}) {
            const TRect area{0, 0, width - 1, 500};
            for (const TQVXHTMLPlacement& p : QVXHTMLPlaceAll(Data(), width)) {
                if (p.Kind == pkListBullet || p.Kind == pkListNumber || p.Kind == pkRule ||
                    p.Rect.Right <= p.Rect.Left)
                    continue;
                const TPoint middle{(p.Rect.Left + p.Rect.Right) / 2,
                                    (p.Rect.Top + p.Rect.Bottom) / 2};
                const TQVXHTMLItem* hit = QVXHTMLItemAt(Data(), middle, {0, 0}, area);
                EXPECT_EQ(hit, p.Item)
                    << U8(text) << " at " << middle.X << ',' << middle.Y << " in " << width << ": "
                    << (hit ? U8(hit->GetText()) : "-") << " for " << U8(p.Item->GetText());
                // Scrolled, the same point of the content.
                EXPECT_EQ(QVXHTMLItemAt(Data(), {middle.X - 3, middle.Y - 5}, {3, 5}, area), hit)
                    << U8(text);
                // Painted into a rectangle elsewhere: the point moves with it.
                const TRect moved{100, 60, 100 + width - 1, 560};
                EXPECT_EQ(QVXHTMLItemAt(Data(), {middle.X + 100, middle.Y + 60}, {0, 0}, moved),
                          hit)
                    << U8(text);
            }
        }
    }
}
