// The interactive side of a laid-out text, without a window: links under a point, clicks,
// mouse moves, the keys (Tab order with wrapping, Space, Return), the input items' clicks and
// keys, the painters' states and the colours of items; and event handlers that parse the text
// again or free the renderer while the renderer is still on the stack.
#include "HTMLTestSupport.h"

#include <html/QVXHTMLLook.h>
#include <html/QVXHTMLPainters.h>
#include <themes/QVXGraphicsMath.h>

using namespace qvx;
using namespace qvx::test;

namespace {

std::string Name(const TQVXHTMLItem* item) {
    if (item == nullptr)
        return "-";
    // Appended, not prefixed: GCC 12 at -O3 takes a literal + string for an overlapping copy.
    std::string name;
    if (item->GetItemType() == hitInput) {
        name = "IN";
        name += U8(static_cast<const TQVXHTMLInputItem*>(item)->GetName());
    } else if (item->IsLink()) {
        name = "A";
        name += U8(item->GetLinkRef());
    } else {
        name = '"';
        name += U8(item->GetText());
        name += '"';
    }
    return name;
}

const TShiftState kNone;
const TShiftState kShift{ssShift};

// A fixture that records the renderer's events.
class HTMLInteraction : public HTMLFixture {
protected:
    HTMLInteraction() {
        Render.OnChange = [this](TObject*) { Events.push_back("change"); };
        Render.OnLinkClick = [this](TObject*, const String& href) {
            Events.push_back("link " + U8(href));
        };
        Render.OnInputItemChecked = [this](TObject*, TQVXHTMLInputItem* item) {
            Events.push_back("checked " + U8(item->GetName()) + '=' +
                             (item->GetChecked() ? "1" : "0"));
        };
    }
    void Key(std::uint16_t key, TShiftState shift = {}) {
        std::uint16_t pressed = key;
        Render.KeyDownTransfer(pressed, shift);
        EXPECT_EQ(pressed, key) << "the key is never cleared";
    }
    TQVXHTMLInputItem* Input(int focusable) {
        return static_cast<TQVXHTMLInputItem*>(Data().GetControlsItem(focusable));
    }
    std::string Selected() { return Name(Data().GetSelectedItem()); }

    std::vector<std::string> Events;
    const TRect Area{0, 0, 300, 100};
};

} // namespace

// --- links -----------------------------------------------------------------------------------

TEST_F(HTMLInteraction, CursorOverLinks) {
    // The link wraps: "aaaa " on the first line, "bbbb" on the second.
    Parse(u"<a href=target>aaaa bbbb</a> tail", 30, true);
    String href = u"stale";
    EXPECT_TRUE(Render.IsCursorOverLink({5, 5}, {0, 0}, Area, href));
    EXPECT_EQ(href, u"target");
    href = u"stale";
    EXPECT_TRUE(Render.IsCursorOverLink({5, 18}, {0, 0}, Area, href));
    EXPECT_EQ(href, u"target") << "the second half of a wrapped link";
    EXPECT_FALSE(Render.IsCursorOverLink({25, 18}, {0, 0}, Area, href)) << "past its end";
    EXPECT_EQ(href, u"");
    href = u"stale";
    EXPECT_FALSE(Render.IsCursorOverLink({5, 80}, {0, 0}, Area, href)) << "below the text";
    EXPECT_EQ(href, u"");
    // A line taller than the link: above the link's own height is no link.
    Parse(u"<a href=x>go</a><font size=30px>Big</font>");
    EXPECT_FALSE(Render.IsCursorOverLink({5, 2}, {0, 0}, Area, href));
    EXPECT_TRUE(Render.IsCursorOverLink({5, 30}, {0, 0}, Area, href));
}

TEST_F(HTMLInteraction, ClicksOnLinksReportTheirTarget) {
    Parse(u"<a href=one>first</a> plain <a href=two>second</a>");
    Data().SetSelectedItem(Data().GetControlsItem(2));
    Render.ClickTransfer(10, 5, Area);
    EXPECT_EQ(Selected(), "-") << "LinkSelect is off: the click clears the selection";
    EXPECT_EQ(Events, (std::vector<std::string>{"change", "link one"}));

    Events.clear();
    Render.SetLinkSelect(true);
    Render.ClickTransfer(10, 5, Area);
    EXPECT_EQ(Selected(), "Aone");
    EXPECT_EQ(Events, (std::vector<std::string>{"change", "link one"}));

    // Plain text: selection cleared, OnChange, no link. Empty space: cleared, no event.
    Events.clear();
    Render.ClickTransfer(40, 5, Area);
    EXPECT_EQ(Selected(), "-");
    EXPECT_EQ(Events, (std::vector<std::string>{"change"}));
    Data().SetSelectedItem(Data().GetControlsItem(1));
    Events.clear();
    Render.ClickTransfer(5, 60, Area);
    EXPECT_EQ(Selected(), "-");
    EXPECT_TRUE(Events.empty());
}

TEST_F(HTMLInteraction, SelectLinkAtTakesAnyItem) {
    Parse(u"<a href=x>go</a> on");
    Render.SelectLinkAt({5, 5}, {0, 0}, Area);
    EXPECT_EQ(Selected(), "Ax");
    Render.SelectLinkAt({15, 5}, {0, 0}, Area);
    EXPECT_EQ(Selected(), "\" on\"");
    Render.SelectLinkAt({200, 5}, {0, 0}, Area);
    EXPECT_EQ(Selected(), "-");
    EXPECT_TRUE(Events.empty());
}

TEST_F(HTMLInteraction, NextAndPreviousLinkWithoutWrapping) {
    // Three link pieces (the first link restyled in its middle), then a second link.
    Parse(u"x <a href=1>a<b>b</b></a> y <a href=2>c</a>");
    Render.SelectPrevLink();
    EXPECT_EQ(Selected(), "-") << "nothing selected: no previous link";
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        Render.SelectNextLink();
        seen.push_back(Name(Data().GetSelectedItem()) + U8(Data().GetSelectedItem()->GetText()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A1a", "A1b", "A2c", "A2c", "A2c"}));
    Render.SelectPrevLink();
    EXPECT_EQ(Data().GetSelectedItem()->GetText(), u"b");
    Render.SelectPrevLink();
    Render.SelectPrevLink();
    EXPECT_EQ(Data().GetSelectedItem()->GetText(), u"a") << "no wrapping backwards either";
    EXPECT_TRUE(Events.empty()) << "link selection fires nothing";
}

// --- keys ------------------------------------------------------------------------------------

TEST_F(HTMLInteraction, TabCyclesThroughLinksAndInputsAndWraps) {
    Parse(u"<a href=1>one</a> <input type=checkbox name=c> <a href=2>two</a> "
          u"<input type=radio name=r>");
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        Key(kQVXKeyTab);
        order.push_back(Selected());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"A1", "INc", "A2", "INr", "A1"}));
    order.clear();
    for (int i = 0; i < 5; ++i) {
        Key(kQVXKeyTab, kShift);
        order.push_back(Selected());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"INr", "A2", "INc", "A1", "INr"}));
    EXPECT_EQ(Events.size(), 10u) << "every Tab fires OnChange";

    // Other modifiers select nothing but still fire OnChange.
    Events.clear();
    Key(kQVXKeyTab, TShiftState{ssCtrl});
    Key(kQVXKeyTab, TShiftState{ssShift, ssCtrl});
    EXPECT_EQ(Selected(), "INr");
    EXPECT_EQ(Events, (std::vector<std::string>{"change", "change"}));

    // Shift+Tab with nothing selected starts from the last.
    Data().SetSelectedItem(nullptr);
    Key(kQVXKeyTab, kShift);
    EXPECT_EQ(Selected(), "INr");
}

TEST_F(HTMLInteraction, TabInATextWithoutFocusableItems) {
    Parse(u"just text");
    Key(kQVXKeyTab);
    EXPECT_EQ(Selected(), "-");
    EXPECT_EQ(Events, (std::vector<std::string>{"change"}));
}

TEST_F(HTMLInteraction, SpaceAndReturn) {
    Parse(u"<input type=checkbox name=c><input type=radio name=r checked=1>"
          u"<a href=go>link</a>");
    Events.clear();
    Key(kQVXKeySpace);
    EXPECT_TRUE(Events.empty()) << "nothing selected";

    Key(kQVXKeyTab);
    Events.clear();
    Key(kQVXKeySpace);
    Key(kQVXKeyReturn);
    EXPECT_TRUE(Input(1)->GetChecked());
    EXPECT_EQ(Events, (std::vector<std::string>{"checked c=1", "change"}))
        << "Return does nothing to an input";
    Key(kQVXKeySpace);
    EXPECT_FALSE(Input(1)->GetChecked());

    // Space on a checked radio button leaves it checked.
    Key(kQVXKeyTab);
    Events.clear();
    Key(kQVXKeySpace);
    EXPECT_TRUE(Input(2)->GetChecked());
    EXPECT_TRUE(Events.empty());

    // Return on a link reports it, as a click does; Space on a link does nothing.
    Key(kQVXKeyTab);
    Events.clear();
    Key(kQVXKeySpace);
    Key(kQVXKeyReturn);
    EXPECT_EQ(Events, (std::vector<std::string>{"link go"}));
}

// --- inputs ----------------------------------------------------------------------------------

TEST_F(HTMLInteraction, ClicksOnInputsToggleAndSelectThem) {
    // Items: check box 0..17, radio "a" 17..34, radio "a" 34..51, radio "b" 51..68.
    Parse(u"<input type=checkbox name=c><input type=radio name=a><input type=radio name=a>"
          u"<input type=radio name=b checked=1>");
    Events.clear();
    Render.ClickTransfer(5, 5, Area);
    EXPECT_EQ(Selected(), "INc");
    EXPECT_TRUE(Input(1)->GetChecked());
    // The checked event, OnChange from the input's click, OnChange from the renderer's.
    EXPECT_EQ(Events, (std::vector<std::string>{"checked c=1", "change", "change", "change"}));

    Render.ClickTransfer(20, 5, Area);
    Render.ClickTransfer(40, 5, Area);
    EXPECT_FALSE(Input(2)->GetChecked()) << "radio groups keep one checked";
    EXPECT_TRUE(Input(3)->GetChecked());
    EXPECT_TRUE(Input(4)->GetChecked()) << "another group is left alone";
    // A click on a checked radio button unchecks it (Space would not).
    Render.ClickTransfer(40, 5, Area);
    EXPECT_FALSE(Input(3)->GetChecked());
    EXPECT_EQ(Selected(), "INa");
}

TEST_F(HTMLInteraction, MouseMovesMakeTheInputUnderTheMouseActive) {
    Parse(u"<input type=checkbox name=c> text <input type=checkbox name=d>");
    Events.clear();
    Render.MouseMoveTransfer(kNone, 5, 5, Area);
    Render.MouseMoveTransfer(kNone, 6, 5, Area);
    EXPECT_EQ(Name(Data().GetActiveItem()), "INc");
    Render.MouseMoveTransfer(kNone, 30, 5, Area);
    EXPECT_EQ(Data().GetActiveItem(), nullptr);
    Render.MouseMoveTransfer(kNone, 50, 5, Area);
    EXPECT_EQ(Name(Data().GetActiveItem()), "INd");
    EXPECT_EQ(Events, (std::vector<std::string>{"change", "change", "change"}))
        << "only changes of the active item fire";
}

TEST_F(HTMLInteraction, FindInputItemByNameIsCaseSensitive) {
    Parse(u"<input type=checkbox name=Opt checked=True><a href=x>l</a>"
          u"<input type=radio name=opt><input type=radio name=other>");
    TQVXHTMLInputItem* first = Render.FindInputItemByName(u"opt");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->GetChecked());
    EXPECT_EQ(Render.FindInputItemByName(u"Opt"), nullptr);
    TQVXHTMLInputItem* second = Render.FindInputItemByName(u"opt", first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetInputType(), itRadioButton);
    EXPECT_EQ(Render.FindInputItemByName(u"opt", second), nullptr);
    // Searching from an item that is not listed starts at the beginning.
    TQVXHTMLItem stranger(&Data(), hitChar);
    EXPECT_EQ(Render.FindInputItemByName(u"opt", &stranger), first);
}

TEST_F(HTMLInteraction, PaintersFollowTheInputType) {
    Parse(u"<input type=checkbox name=c>");
    TQVXHTMLInputItem* input = Input(1);
    TQVXHTMLControlPainter* painter = input->GetControlPainter();
    ASSERT_NE(dynamic_cast<TQVXHTMLCheckBoxPainter*>(painter), nullptr);
    EXPECT_EQ(painter->GetInputItem(), input);
    input->SetInputType(itCheckBox);
    EXPECT_EQ(input->GetControlPainter(), painter) << "the same type keeps its painter";
    input->SetInputType(itRadioButton);
    EXPECT_NE(dynamic_cast<TQVXHTMLCheckBoxPainter*>(input->GetControlPainter()), nullptr);

    // Its state: type, checked, and whether the item is under the mouse.
    auto& boxPainter = static_cast<TQVXHTMLCheckBoxPainter&>(*input->GetControlPainter());
    EXPECT_EQ(boxPainter.ThemedState(), tbRadioButtonUncheckedNormal);
    Data().SetActiveItem(input);
    input->SetChecked(true);
    EXPECT_EQ(boxPainter.ThemedState(), tbRadioButtonCheckedHot);
}

TEST(HTMLCheckBoxState, EveryStateOfTheTable) {
    struct Row {
        TQVXHTMLInputType type;
        bool checked, active;
        TThemedButton state;
    };
    const Row rows[] = {
        {itCheckBox, false, false, tbCheckBoxUncheckedNormal},
        {itCheckBox, false, true, tbCheckBoxUncheckedHot},
        {itCheckBox, true, false, tbCheckBoxCheckedNormal},
        {itCheckBox, true, true, tbCheckBoxCheckedHot},
        {itRadioButton, false, false, tbRadioButtonUncheckedNormal},
        {itRadioButton, false, true, tbRadioButtonUncheckedHot},
        {itRadioButton, true, false, tbRadioButtonCheckedNormal},
        {itRadioButton, true, true, tbRadioButtonCheckedHot},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QVXHTMLCheckBoxState(row.type, row.checked, row.active), row.state)
            << row.type << row.checked << row.active;
}

// --- colours ---------------------------------------------------------------------------------

namespace {

// System colours as a fixed table: window text black, highlight navy, window white.
TColor FakeRGB(TColor color) {
    switch (color) {
    case clWindowText:
        return 0x000000;
    case clHighlight:
        return 0x800000;
    case clWindow:
        return 0xFFFFFF;
    default:
        return color & 0xFFFFFF;
    }
}

} // namespace

TEST_F(HTMLInteraction, ColoursOfTextRuns) {
    // Items: "plain", "red" (a font tag's colour, FontTagCount 1), "" and "link" (a link).
    Parse(u"plain<font color=#FF0000 bgcolor=#00FF00>red</font><a href=x>link</a>");
    Data().SetHighlightColor(clWhite);
    Data().SetHighlightBgColor(clNavy);
    const TQVXHTMLItem& plain = *Data().GetItem(2);
    const TQVXHTMLItem& red = *Data().GetItem(3);
    const TQVXHTMLItem& link = *Data().GetItem(5);
    ASSERT_TRUE(link.IsLink());
    const TQVXHTMLPaintColors normal;
    TQVXHTMLPaintColors over;
    over.UseOverColors = true;
    over.Color = clGray;
    over.BkColor = clYellow;
    over.SelColor = clAqua;
    over.SelBkColor = clMaroon;
    using L = TQVXHTMLLookColors;
    const TFontStyles none;
    const TFontStyles underline{fsUnderline};
    EXPECT_EQ(QVXHTMLTextLook(Data(), plain, normal, &FakeRGB), (L{clWindowText, clNone, none}));
    EXPECT_EQ(QVXHTMLTextLook(Data(), red, normal, &FakeRGB), (L{clRed, clLime, none}));
    EXPECT_EQ(QVXHTMLTextLook(Data(), link, normal, &FakeRGB), (L{clBlue, clNone, underline}));
    // Override colours replace the plain run's, not a font tag's colours, not a link's colour.
    EXPECT_EQ(QVXHTMLTextLook(Data(), plain, over, &FakeRGB), (L{clGray, clYellow, none}));
    EXPECT_EQ(QVXHTMLTextLook(Data(), red, over, &FakeRGB), (L{clRed, clLime, none}));
    EXPECT_EQ(QVXHTMLTextLook(Data(), link, over, &FakeRGB), (L{clBlue, clYellow, underline}));
    // The selected item: the data's highlight, or the selection colours given.
    Data().SetSelectedItem(const_cast<TQVXHTMLItem*>(&link));
    EXPECT_EQ(QVXHTMLTextLook(Data(), link, normal, &FakeRGB), (L{clWhite, clNavy, underline}));
    EXPECT_EQ(QVXHTMLTextLook(Data(), link, over, &FakeRGB), (L{clAqua, clMaroon, underline}));
    // A link without a colour of its own takes the data's link colour.
    Data().SetSelectedItem(nullptr);
    Data().SetLinkColor(clPurple);
    const_cast<TQVXHTMLItem&>(link).SetFontColor(clNone);
    EXPECT_EQ(QVXHTMLTextLook(Data(), link, normal, &FakeRGB).Color, clPurple);
}

TEST_F(HTMLInteraction, ColoursKeepContrastWithTheBackground) {
    // Lightness of white is 252 (above 160): darken by half (128 - round-half-even(63.5) = 64);
    // of navy 60: lighten by half.
    EXPECT_EQ(QVXHTMLAdjustColor(0x808080, clWhite, &FakeRGB), 0x404040);
    EXPECT_EQ(QVXHTMLAdjustColor(0x808080, clNavy, &FakeRGB), 0xC0C0C0);
    EXPECT_EQ(QVXHTMLAdjustColor(clWindowText, clWindow, &FakeRGB), 0x000000);
    EXPECT_EQ(QVXHTMLAdjustColor(clWindowText, clHighlight, &FakeRGB), 0x808080);
    // The threshold: the lightest grey of lightness 160 or less lightens, the next darkens.
    TColor lastLight = 0;
    for (TColor c = 0; c <= 255; ++c) {
        const TColor grey = c * 0x010101;
        if (((ColorToHLS(grey) >> 8) & 0xFF) <= 160)
            lastLight = grey;
    }
    ASSERT_LT(lastLight, 0xFFFFFF);
    EXPECT_EQ(QVXHTMLAdjustColor(0x808080, lastLight, &FakeRGB), 0xC0C0C0);
    EXPECT_EQ(QVXHTMLAdjustColor(0x808080, lastLight + 0x010101, &FakeRGB),
              DarkenRGB(0x808080, 50));

    Parse(u"plain");
    TQVXHTMLPaintColors adjust;
    adjust.AdjustFromColor = clWhite;
    Data().GetItem(2)->SetFontColor(0x808080);
    EXPECT_EQ(QVXHTMLTextLook(Data(), *Data().GetItem(2), adjust, &FakeRGB).Color, 0x404040);
}

TEST_F(HTMLInteraction, ColoursOfListMarks) {
    Parse(u"<ul><li>a</ul><font color=#FF0000><ol><li>b</ol>");
    const TQVXHTMLItem* bullet = Data().GetItem(3);
    const TQVXHTMLItem* number = nullptr;
    for (TQVXHTMLItem* item : Data().Items())
        if (item->GetItemType() == hitLI)
            number = item;
    ASSERT_EQ(bullet->GetItemType(), hitLI);
    TQVXHTMLPaintColors over;
    over.UseOverColors = true;
    over.Color = clGray;
    over.BkColor = clYellow;
    EXPECT_EQ(QVXHTMLMarkLook(*bullet, over).Color, clGray);
    EXPECT_EQ(QVXHTMLMarkLook(*bullet, over).BgColor, clYellow);
    EXPECT_EQ(QVXHTMLMarkLook(*bullet, TQVXHTMLPaintColors()).Color, clWindowText);
    EXPECT_EQ(QVXHTMLMarkLook(*number, over).Color, clRed) << "a font tag's colour stays";
}

// --- handlers that change what the renderer works on -----------------------------------------

TEST_F(HTMLInteraction, TabAfterTheTextWasParsedAgain) {
    Parse(u"<a href=1>one</a> <a href=2>two</a>");
    Key(kQVXKeyTab);
    Key(kQVXKeyTab);
    EXPECT_EQ(Selected(), "A2");
    Parse(u"<input type=checkbox name=n> <a href=3>three</a>");
    EXPECT_EQ(Selected(), "-");
    Key(kQVXKeyTab);
    EXPECT_EQ(Selected(), "INn");
    Key(kQVXKeyTab, kShift);
    Key(kQVXKeyTab, kShift);
    EXPECT_EQ(Selected(), "INn");
}

TEST_F(HTMLInteraction, HandlersThatParseTheTextAgain) {
    // Each handler replaces the text while the item that fired is on the stack (the sanitizers
    // report any use of it afterwards).
    Parse(u"<input type=checkbox name=c>");
    Render.OnInputItemChecked = [this](TObject*, TQVXHTMLInputItem*) {
        Render.PrepareText(u"<input type=checkbox name=d> new", 0, false);
    };
    Render.ClickTransfer(5, 5, Area);
    EXPECT_EQ(Describe(Data()), "P INd \" new\"");
    EXPECT_EQ(Selected(), "-");
    Key(kQVXKeyTab);
    Key(kQVXKeySpace);
    EXPECT_EQ(Describe(Data()), "P INd \" new\"");
    Key(kQVXKeyTab);
    EXPECT_EQ(Selected(), "INd");

    Render.OnInputItemChecked = nullptr;
    Render.OnChange = [this](TObject*) { Render.PrepareText(u"<a href=x>again</a>", 0, false); };
    Render.SetLinkSelect(true);
    Render.ClickTransfer(5, 5, Area);
    Render.MouseMoveTransfer(kNone, 5, 5, Area);
    Key(kQVXKeyTab);
    EXPECT_EQ(Describe(Data()), "P \"\"1 \"again\"");
}

TEST(HTMLRenderLifetime, HandlersThatFreeTheRenderer) {
    auto owned = std::make_unique<TQVXHTMLRender>(std::make_unique<TQVXFixedMeasurer>());
    TQVXHTMLRender* render = owned.get();
    const TRect area{0, 0, 200, 50};
    auto fresh = [&](const char16_t* text) {
        owned = std::make_unique<TQVXHTMLRender>(std::make_unique<TQVXFixedMeasurer>());
        render = owned.get();
        render->PrepareText(text, 0, false);
        render->OnChange = [&](TObject*) { owned.reset(); };
    };
    fresh(u"<input type=checkbox name=c>");
    render->ClickTransfer(5, 5, area);
    EXPECT_EQ(owned, nullptr);

    fresh(u"<a href=x>link</a>");
    int links = 0;
    render->OnLinkClick = [&](TObject*, const String&) { ++links; };
    render->ClickTransfer(5, 5, area);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(links, 0) << "nothing fires from a freed renderer";

    fresh(u"<input type=radio name=r>");
    render->OnChange = nullptr;
    render->OnInputItemChecked = [&](TObject*, TQVXHTMLInputItem*) { owned.reset(); };
    std::uint16_t tab = kQVXKeyTab;
    render->KeyDownTransfer(tab, {});
    std::uint16_t space = kQVXKeySpace;
    render->KeyDownTransfer(space, {});
    EXPECT_EQ(owned, nullptr);

    fresh(u"<input type=checkbox name=c>");
    render->MouseMoveTransfer({}, 5, 5, area);
    EXPECT_EQ(owned, nullptr);
}
