// The item model and the data object: measuring, heights, layout, the generated texts, the
// renderer's data objects, and the discard routine.
#include "HTMLTestSupport.h"

#include <functional>
#include <map>
#include <set>

using namespace qvx;
using namespace qvx::test;

using HTMLData = HTMLFixture;

TEST_F(HTMLData, ARunIsMeasuredOnceUntilItChanges) {
    auto counting = std::make_unique<TCounting>(std::make_unique<TQVXFixedMeasurer>());
    TCounting& calls = *counting;
    Render.SetMeasurer(std::move(counting));
    Parse(u"abc");
    const TQVXHTMLItem& item = *Data().GetItem(2);
    EXPECT_EQ(calls.TextWidthCalls, 1);
    EXPECT_EQ(item.GetWidth(), 16);
    EXPECT_EQ(item.GetWidth(), 16);
    EXPECT_EQ(calls.TextWidthCalls, 1);

    TQVXHTMLItem run(&Data(), hitChar);
    run.SetFontHeight(-11);
    run.SetText(u"abc");
    EXPECT_EQ(run.GetWidth(), 16);
    run.AppendText(u"de"); // grows by the width of what was added
    EXPECT_EQ(calls.ExtendWidthCalls, 1);
    EXPECT_EQ(run.GetWidth(), 26);
    run.SetFontStyle({fsBold});
    EXPECT_EQ(run.GetTextWidthCache(), kQVXHTMLNotMeasured);
    EXPECT_EQ(run.GetWidth(), 31);
    run.SetIsSub(true);
    EXPECT_EQ(run.GetWidth(), 26); // a 9-pixel font: 4 + 1 per character, plus 1
    run.PresetTextWidth(7);
    EXPECT_EQ(run.GetWidth(), 7);
    run.AppendText(u"f"); // a preset width is no measurement to grow from
    EXPECT_EQ(run.GetWidth(), 6 * 5 + 1);
}

TEST_F(HTMLData, WidthsAreThirtyTwoBits) {
    // 32767 characters at 2 pixels, plus 1: exactly 65535, which is no "not measured" mark.
    auto counting = std::make_unique<TCounting>(std::make_unique<TQVXFixedMeasurer>());
    TCounting& calls = *counting;
    Render.SetMeasurer(std::move(counting));
    Parse(u"<font size=4px>" + String(32767, u'x'));
    const TQVXHTMLItem& item = *Data().GetItem(2);
    EXPECT_EQ(item.GetWidth(), 65535);
    EXPECT_EQ(item.GetWidth(), 65535);
    EXPECT_EQ(calls.TextWidthCalls, 1);
    EXPECT_EQ(Lines(Data()), "65535x5/1");

    Parse(u"<font size=4px>" + String(40000, u'x') + u"<ind width=70000>");
    EXPECT_EQ(Data().GetItem(2)->GetLayoutWidth(), 80001);
    EXPECT_EQ(Data().GetItem(3)->GetLayoutWidth(), 70000);
    EXPECT_EQ(Data().GetTextSize().cx, 150001);

    // Sums saturate instead of wrapping.
    Parse(u"<ind width=2147483647><ind width=2147483647><img src=x height=2147483647>");
    EXPECT_EQ(Data().GetTextSize().cx, INT32_MAX);
    Data().SetLineGap(5);
    Data().Layout();
    EXPECT_EQ(Data().GetTextSize().cy, INT32_MAX);
}

TEST_F(HTMLData, SubscriptsMeasureSmaller) {
    Parse(u"<sub>abc</sub><sup>x</sup>");
    const TQVXHTMLItem& sub = *Data().GetItem(2);
    EXPECT_EQ(sub.MeasuringFont().Height, -9);
    EXPECT_EQ(sub.MeasuringFont(false).Height, -11);
    EXPECT_EQ(sub.GetWidth(), 13);
    TQVXHTMLItem positive(&Data(), hitChar);
    positive.SetFontHeight(12);
    positive.SetIsSuper(true);
    EXPECT_EQ(positive.MeasuringFont().Height, 10);
    // Layout: a 9-pixel font is 11 high with descent 2; a subscript adds a quarter below, a
    // superscript two thirds above and raises its baseline by half.
    EXPECT_EQ(sub.GetLayoutHeight(), 13);
    EXPECT_EQ(Data().GetItem(3)->GetLayoutHeight(), 18);
    EXPECT_EQ(Lines(Data()), "18x18/4");
}

TEST_F(HTMLData, HeightsOfBreaks) {
    struct Row {
        const char16_t* text;
        std::int32_t lineSpacing, lineGap;
        const char* lines;
    };
    const Row rows[] = {
        // A break followed by text, or at the end, adds no empty line.
        {u"a<br>b", 0, 0, "6x13/2 6x13/2"},
        {u"a<br>", 0, 0, "6x13/2 0x0/0"},
        // A break followed by a break is an empty line as tall as its font.
        {u"a<br><br>b", 0, 0, "6x13/2 0x13/2 6x13/2"},
        {u"a<font size=3><br><br>b", 0, 0, "6x13/2 0x32/6 14x32/6"},
        // Line spacing is a minimum for break lines; the gap is added to every height.
        {u"a<br>b", 20, 2, "6x22/2 6x22/2"},
        {u"a<br><br>b", 8, 0, "6x13/2 0x13/2 6x13/2"},
        // A paragraph break is no empty line; list items are.
        {u"a<p><p>b", 0, 0, "6x13/2 0x0/0 6x13/2"},
        {u"<ul><li><li>b", 0, 0, "0x0/0 20x0/0 15x13/2 21x13/2"},
    };
    for (const Row& row : rows) {
        Data().SetLineSpacing(row.lineSpacing);
        Data().SetLineGap(row.lineGap);
        Parse(row.text);
        EXPECT_EQ(Lines(Data()), row.lines) << U8(row.text);
    }
}

TEST_F(HTMLData, LayoutOfLines) {
    // The line's break item gets the width (indent included), height and baseline.
    // "ab" 11 + "cd" 13 + "E" 14 = 38, plus the indent 7; the line of "x" keeps the indent.
    Parse(u"<p indent=7>ab<b>cd</b><font size=3>E</font><br>x");
    EXPECT_EQ(Lines(Data()), "45x32/6 13x13/2");
    EXPECT_EQ(Data().GetTextSize(), (TQVXTextSize{45, 45}));

    // An absolute indent restarts the line at its position.
    Parse(u"aaaa<ind width=100 pos=abs>b<ind width=10>c");
    EXPECT_EQ(Lines(Data()), "122x13/2");
    // Pictures and inputs bring their height; the line gap is added to every item.
    Data().SetLineGap(1);
    Parse(u"a<img src=p height=30 width=4><input type=checkbox>");
    EXPECT_EQ(Lines(Data()), "27x31/2");
    EXPECT_EQ(Data().GetTextSize(), (TQVXTextSize{27, 32}));

    // One empty paragraph with a line gap of 3: its height (0 + 3) + 3.
    Data().SetLineGap(3);
    Parse(u"<p>");
    EXPECT_EQ(Describe(Data()), "P");
    EXPECT_EQ(Data().GetTextSize(), (TQVXTextSize{0, 6}));
    Data().SetLineGap(0);
    Parse(u"");
    EXPECT_EQ(Data().GetTextSize(), (TQVXTextSize{0, 0}));
    EXPECT_EQ(Data().LineCount(), 0);
    Parse(u"a<br>b<hr>c");
    EXPECT_EQ(Data().LineCount(), 4);
}

TEST_F(HTMLData, GenerateHTML) {
    struct Row {
        const char16_t* text;
        const char16_t* html;
    };
    const Row rows[] = {
        {u"<b>Hi</b><br>you", u"<html>Hi<br>\r\nyou</html>"},
        {u"", u"<html></html>"},
        {u"<p align=center>a<ul><li>b</ul><img src=x><hr>c",
         u"<html>ab<br>\r\n<br>\r\n<br>\r\nc</html>"},
        {u"x<input type=checkbox name=Opt checked=1>",
         u"<html>x<input type=\"checkbox\" name=\"opt\" checked=\"True\" >\r\n</html>"},
        {u"<input type=radio value='a b'>",
         u"<html><input type=\"radio\" value=\"a b\" >\r\n</html>"},
        {u"<control vclclass=TButton>", u"<html>\r\n</html>"},
        {u"<~~Today>", u"<html><~~~~> </html>"},
        {u"a&lt;b&amp;c&gt;", u"<html>a&lt;b&amp;c&gt;</html>"},
    };
    for (const Row& row : rows) {
        Parse(row.text);
        EXPECT_EQ(Data().GenerateHTML(), row.html) << U8(row.text);
    }
}

TEST_F(HTMLData, GenerateHTMLRoundTrips) {
    // Generating, parsing and generating again changes nothing, and the plain text comes back
    // (styles are not written, so runs split by them come back joined).
    for (const char16_t* text :
         {u"plain text", u"<b>Hi</b><br>you", u"a<br>b<br><br>c", u"one<i>two</i><u>three</u>",
          u"x<input type=checkbox name=Opt checked=True value=v>y",
          u"<input type=radio name=r><input type=radio name=r checked=1>",
          u"<font color=red>a</font><br>b", u"<~~Today>tail"}) {
        Parse(text);
        const String first = Data().GenerateHTML();
        const String plain = Render.AsText();
        Parse(first);
        EXPECT_EQ(Data().GenerateHTML(), first) << U8(text);
        EXPECT_EQ(Render.AsText(), plain) << U8(text);
    }
}

TEST_F(HTMLData, InputMarkup) {
    TQVXHTMLInputItem box(&Data());
    box.SetInputType(itCheckBox);
    EXPECT_EQ(box.AsHTML(), u"<input type=\"checkbox\" >");
    Parse(u"<input type=checkbox name=opt checked=1>");
    EXPECT_EQ(Data().GetItem(2)->AsHTML(),
              u"<input type=\"checkbox\" name=\"opt\" checked=\"True\" >");
}

TEST_F(HTMLData, AsText) {
    struct Row {
        const char16_t* text;
        const char16_t* plain;
    };
    const Row rows[] = {
        {u"<p>a<p>b", u"a\r\n\r\nb"},
        {u"a<p>b", u"a\r\n\r\nb"},
        {u"a<br>b", u"a\r\nb"},
        {u"<ul><li>a<li>b</ul>c", u"- a- b\r\nc"},
        {u"a<~~x><img src=y><input type=checkbox>b", u"a b"},
        {u"aaaa bbbb", u"aaaa bbbb"},
    };
    for (const Row& row : rows) {
        Render.PrepareText(row.text, 30, true);
        EXPECT_EQ(Render.AsText(), row.plain) << U8(row.text);
    }
}

TEST_F(HTMLData, DiscardingAnItemClearsEveryReference) {
    Parse(u"<a href=x>go</a><input type=radio name=r checked=1>z");
    TQVXHTMLItem* link = Data().GetControlsItem(1);
    auto* input = static_cast<TQVXHTMLInputItem*>(Data().GetControlsItem(2));
    ASSERT_NE(link, nullptr);
    ASSERT_NE(input, nullptr);
    Data().SetSelectedItem(link);
    Data().SetActiveItem(input);
    const std::int32_t count = Data().GetItemCount();

    Data().DiscardItem(link);
    EXPECT_EQ(Data().GetItemCount(), count - 1);
    EXPECT_EQ(Data().GetControlsCount(), 1);
    EXPECT_EQ(Data().GetSelectedItem(), nullptr);
    EXPECT_EQ(Data().GetActiveItem(), input);

    Data().DiscardItem(input);
    EXPECT_EQ(Data().GetControlsCount(), 0);
    EXPECT_EQ(Data().GetActiveItem(), nullptr);
    EXPECT_EQ(Describe(Data()), "P \"\"1 \"z\"");
    Data().DiscardItem(nullptr);

    TQVXHTMLData other;
    TQVXHTMLItem foreign(&other, hitChar);
    EXPECT_THROW(Data().DiscardItem(&foreign), EInvalidOperation);
}

TEST_F(HTMLData, CheckingARadioButtonUnchecksItsGroupOnly) {
    Parse(u"<input type=radio name=r><input type=radio name=r><input type=radio name=s checked=1>");
    auto* first = static_cast<TQVXHTMLInputItem*>(Data().GetControlsItem(1));
    auto* second = static_cast<TQVXHTMLInputItem*>(Data().GetControlsItem(2));
    auto* third = static_cast<TQVXHTMLInputItem*>(Data().GetControlsItem(3));
    EXPECT_EQ(first->GetTag(), 1);
    EXPECT_EQ(second->GetTag(), 1);
    EXPECT_EQ(third->GetTag(), 2);
    first->SetChecked(true);
    second->SetChecked(true);
    EXPECT_FALSE(first->GetChecked());
    EXPECT_TRUE(second->GetChecked());
    EXPECT_TRUE(third->GetChecked());
    // A discarded member no longer takes part.
    Data().DiscardItem(second);
    first->SetChecked(true);
    EXPECT_TRUE(first->GetChecked());
    EXPECT_TRUE(third->GetChecked());
}

TEST_F(HTMLData, ClearArrayEmptiesEverything) {
    Parse(u"<a href=x>go</a><input type=radio name=r>");
    Data().SetSelectedItem(Data().GetControlsItem(1));
    Data().ClearArray();
    EXPECT_EQ(Data().GetItemCount(), 0);
    EXPECT_EQ(Data().GetControlsCount(), 0);
    EXPECT_EQ(Data().GetRadioGroupCount(), 0);
    EXPECT_EQ(Data().GetSelectedItem(), nullptr);
    EXPECT_EQ(Data().GetItem(1), nullptr);
    EXPECT_THROW(Data().GetRadioGroupName(1), EListError);
}

TEST_F(HTMLData, GetItemIsOneBased) {
    Parse(u"a<br>b");
    EXPECT_EQ(Data().GetItem(0), nullptr);
    EXPECT_EQ(Data().GetItem(5), nullptr);
    EXPECT_EQ(Data().GetItem(-1), nullptr);
    ASSERT_NE(Data().GetItem(4), nullptr);
    EXPECT_EQ(Data().GetItem(4)->GetText(), u"b");
    EXPECT_EQ(Data().IndexOfItem(Data().GetItem(4)), 3);
    EXPECT_EQ(Data().IndexOfItem(nullptr), -1);
}

TEST(HTMLRender, DataObjectsOutliveEachOther) {
    auto render = std::make_unique<TQVXHTMLRender>(std::make_unique<TQVXFixedMeasurer>());
    TQVXHTMLData* own = render->GetData();
    auto created = render->CreateData();
    EXPECT_EQ(created->GetRender(), render.get());
    render->SetData(created.get());
    EXPECT_EQ(render->GetData(), created.get());
    render->PrepareText(u"abc", 0, false);
    EXPECT_EQ(Describe(*created), "P \"abc\"");
    EXPECT_EQ(Describe(*own), "");

    // The current data destroyed: nothing is parsed until another is set.
    created.reset();
    EXPECT_EQ(render->GetData(), nullptr);
    render->PrepareText(u"x", 0, false);
    EXPECT_EQ(render->AsText(), u"");
    render->SetData(nullptr);
    EXPECT_EQ(render->GetData(), own);

    // The renderer destroyed first: the data measures nothing from then on.
    auto survivor = render->CreateData();
    render->PrepareToData(u"abc", 0, false, *survivor);
    EXPECT_EQ(survivor->GetItem(2)->GetWidth(), 16);
    render.reset();
    EXPECT_EQ(survivor->GetRender(), nullptr);
    EXPECT_EQ(survivor->GetMeasurer(), nullptr);
    TQVXHTMLItem unmeasured(survivor.get(), hitChar);
    unmeasured.SetText(u"abc");
    EXPECT_EQ(unmeasured.GetWidth(), 0);

    // A data moves to the renderer that parses it.
    TQVXHTMLRender first(std::make_unique<TQVXFixedMeasurer>());
    TQVXHTMLRender second(std::make_unique<TQVXFixedMeasurer>());
    auto moving = first.CreateData();
    second.PrepareToData(u"a", 0, false, *moving);
    EXPECT_EQ(moving->GetRender(), &second);
}

TEST_F(HTMLData, ActiveItemChangesFireOnChange) {
    int changes = 0;
    Render.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &Render);
        ++changes;
    };
    Parse(u"<input type=checkbox>");
    auto* input = static_cast<TQVXHTMLInputItem*>(Data().GetItem(2));
    Data().SetActiveItem(input);
    Data().SetActiveItem(input);
    Data().SetActiveItem(nullptr);
    EXPECT_EQ(changes, 2);
}

namespace {

// Everything an item's look holds, as one string to compare.
std::string Look(const TQVXHTMLItem& item) {
    return U8(item.GetFontName()) + " " + std::to_string(item.GetFontHeight()) + " " +
           std::to_string(item.GetFontColor()) + " " + std::to_string(item.GetFontBgColor()) + " " +
           std::to_string(item.GetFontStyle().Mask()) + " " +
           std::to_string(item.GetFontTagCount()) + " " + U8(item.GetLinkRef()) + " " +
           std::to_string(item.GetFont().Charset);
}

} // namespace

TEST_F(HTMLData, ItemsOfOneLookShareOneFontName) {
    // A text is many items of a few looks: each look's font name is held once, also where a
    // tag ends and the look before it comes back.
    Parse(u"a\tb<b>c</b>d<font color=red>e</font>f<b>g</b><a href=x>h</a>i");
    std::map<std::string, std::set<const String*>> names;
    for (const TQVXHTMLItem* item : Data().Items())
        names[Look(*item)].insert(&item->GetFontName());
    EXPECT_EQ(names.size(), 4u); // plain, bold, red, link
    for (const auto& [look, held] : names)
        EXPECT_EQ(held.size(), 1u) << look;
}

TEST_F(HTMLData, ChangingOneItemsLookLeavesTheOthers) {
    struct Row {
        const char* what;
        std::function<void(TQVXHTMLItem&)> change;
        bool dropsWidth; // only a change of the face
    };
    const Row rows[] = {
        {"name", [](TQVXHTMLItem& item) { item.SetFontName(u"Courier"); }, true},
        {"height", [](TQVXHTMLItem& item) { item.SetFontHeight(-20); }, true},
        {"style", [](TQVXHTMLItem& item) { item.SetFontStyle({fsItalic}); }, true},
        {"colour", [](TQVXHTMLItem& item) { item.SetFontColor(clGreen); }, false},
        {"background", [](TQVXHTMLItem& item) { item.SetFontBgColor(clYellow); }, false},
        {"font tags", [](TQVXHTMLItem& item) { item.SetFontTagCount(2); }, false},
        {"link", [](TQVXHTMLItem& item) { item.SetLinkRef(u"elsewhere"); }, false},
        {"no link", [](TQVXHTMLItem& item) { item.SetLinkRef(String()); }, false},
        {"whole look",
         [](TQVXHTMLItem& item) {
             TQVXHTMLStyle style = item.GetStyle();
             style.Font.Color = clNavy;
             style.FontTagCount = 5;
             item.SetStyle(std::move(style));
         },
         false},
    };
    TQVXHTMLData* const owners[] = {&Data(), nullptr};
    for (const Row& row : rows) {
        for (TQVXHTMLData* owner : owners) {
            TQVXHTMLItem first(owner, hitChar);
            first.SetFontName(u"Arial");
            first.SetFontHeight(-11);
            first.SetFontStyle({fsBold});
            first.SetFontColor(clRed);
            first.SetFontBgColor(clWhite);
            first.SetFontTagCount(1);
            first.SetLinkRef(u"there");
            TQVXHTMLItem second(owner, hitChar);
            second.Assign(&first);
            TQVXHTMLItem third(owner, hitChar); // the same look, set one by one
            third.SetFontName(u"Arial");
            third.SetFontHeight(-11);
            third.SetFontStyle({fsBold});
            third.SetFontColor(clRed);
            third.SetFontBgColor(clWhite);
            third.SetFontTagCount(1);
            third.SetLinkRef(u"there");
            const std::string before = Look(first);
            ASSERT_EQ(Look(second), before);
            first.SetText(u"abc");
            first.PresetTextWidth(7);

            row.change(first);
            EXPECT_NE(Look(first), before) << row.what;
            EXPECT_EQ(Look(second), before) << row.what;
            EXPECT_EQ(Look(third), before) << row.what;
            EXPECT_EQ(first.GetTextWidthCache(), row.dropsWidth ? kQVXHTMLNotMeasured : 7)
                << row.what;
        }
    }
}

TEST_F(HTMLData, AnItemsLookOutlivesTheTextItWasMadeIn) {
    TQVXHTMLItem kept(&Data(), hitChar);
    kept.SetFontName(u"Arial");
    kept.SetFontColor(clRed);
    // The character set stays the item's own when it takes another item's look.
    Data().SetCharset(2);
    TQVXHTMLItem later(&Data(), hitChar);
    later.Assign(&kept);
    EXPECT_EQ(later.GetFontName(), u"Arial");
    EXPECT_EQ(later.GetFontColor(), clRed);
    EXPECT_EQ(later.GetFont().Charset, 2);
    EXPECT_EQ(kept.GetFont().Charset, 0);

    // A new parse empties the data's table of looks; the items made before keep theirs.
    Parse(u"<font face=Arial color=red>x");
    Parse(u"y");
    EXPECT_EQ(kept.GetFontName(), u"Arial");
    EXPECT_EQ(kept.GetFontColor(), clRed);

    // The whole look at once cuts the name as SetFontName does and keeps the character set.
    TQVXHTMLStyle style = kept.GetStyle();
    style.Font.Name = String(40, u'n');
    style.Font.Charset = 7;
    later.SetStyle(style);
    EXPECT_EQ(later.GetFontName(), String(kQVXHTMLMaxFontNameLength, u'n'));
    EXPECT_EQ(later.GetFont().Charset, 2);
}
