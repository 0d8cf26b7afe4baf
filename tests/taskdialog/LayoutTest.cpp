// The emulated dialog's geometry, without a window.
#include <taskdialog/QVXTaskDialogLayout.h>

#include <gtest/gtest.h>

using namespace qvx;

namespace {

TTaskDialogVerticalInput TypicalVertical() {
    TTaskDialogVerticalInput in;
    in.MainInstructionHeight = 19;
    in.ContentHeight = 26;
    in.ExpandedTextHeight = 39;
    in.ExpandoHeight = 19;
    in.ExpandoVisible = true;
    in.CheckBoxHeight = 17;
    in.CheckBoxVisible = true;
    in.FooterVisible = true;
    in.FooterTextHeight = 13;
    in.FooterIconHeight = 16;
    return in;
}

} // namespace

TEST(TaskDialogLayout, TextColumnWithAndWithoutMainIcon) {
    TTaskDialogHorizontalInput in;
    in.ClientWidth = 444;
    in.LeftMargin = 10;
    TTaskDialogHorizontal out = LayoutTaskDialogHorizontal(in);
    EXPECT_EQ(out.TextLeft, 20);
    EXPECT_EQ(out.TextWidth, 444 - 30);
    EXPECT_EQ(out.RadioLeft, 28);

    in.MainIconVisible = true;
    in.MainIconWidth = 32;
    out = LayoutTaskDialogHorizontal(in);
    EXPECT_EQ(out.MainIconLeft, 10);
    EXPECT_EQ(out.LeftMargin, 42);
    EXPECT_EQ(out.TextLeft, 52);
    EXPECT_EQ(out.TextWidth, 444 - 62);
    // The margin grows once and then stays, whatever the next pass brings.
    in.LeftMargin = out.LeftMargin;
    out = LayoutTaskDialogHorizontal(in);
    EXPECT_EQ(out.LeftMargin, 42);
    EXPECT_EQ(out.TextLeft, 52);
    in.MainIconVisible = false;
    EXPECT_EQ(LayoutTaskDialogHorizontal(in).LeftMargin, 10);
}

TEST(TaskDialogLayout, StripsAndFooter) {
    TTaskDialogHorizontalInput in;
    in.ClientWidth = 444;
    in.LeftMargin = 10;
    TTaskDialogHorizontal out = LayoutTaskDialogHorizontal(in);
    EXPECT_EQ(out.StripLeft, 1);
    EXPECT_EQ(out.StripWidth, 442);
    EXPECT_EQ(out.FooterTextLeft, 10);
    EXPECT_EQ(out.FooterTextWidth, 422);
    in.FooterIconVisible = true;
    in.FooterIconWidth = 16;
    out = LayoutTaskDialogHorizontal(in);
    EXPECT_EQ(out.FooterIconLeft, 10);
    EXPECT_EQ(out.FooterTextLeft, 36);
    EXPECT_EQ(out.FooterTextWidth, 422 - 26);
    EXPECT_EQ(out.ExpandedPanelTextWidth, 422);
}

TEST(TaskDialogLayout, ButtonsReadLeftToRightInTheirOrder) {
    // All six common buttons, created Close first: OK ends up leftmost.
    TTaskDialogButtonInput in;
    in.ClientWidth = 444;
    in.CommonWidths = {65, 65, 65, 65, 65, 65};
    TTaskDialogButtonPlacement out = PlaceTaskDialogButtons(in);
    EXPECT_EQ(out.ClientWidth, 444);
    EXPECT_EQ(out.CommonLefts, (std::vector<int>{374, 304, 234, 164, 94, 24}));

    // Two push buttons 200 and 201 beside Cancel and OK: 200, 201, OK, Cancel.
    in.CommonWidths = {75, 75}; // Cancel, OK
    in.PushWidths = {75, 75};
    out = PlaceTaskDialogButtons(in);
    EXPECT_LT(out.PushLefts[0], out.PushLefts[1]);
    EXPECT_LT(out.PushLefts[1], out.CommonLefts[1]);
    EXPECT_LT(out.CommonLefts[1], out.CommonLefts[0]);
    EXPECT_EQ(out.CommonLefts[0], 364);
    EXPECT_EQ(out.PushLefts[0], 124);
}

TEST(TaskDialogLayout, ButtonsThatDoNotFitWidenTheDialog) {
    TTaskDialogButtonInput in;
    in.ClientWidth = 444;
    in.CommonWidths = {75, 75, 75, 75, 75, 75}; // leftmost at -36
    TTaskDialogButtonPlacement out = PlaceTaskDialogButtons(in);
    // The leftmost button had -36: the dialog grows by 36 + 10 and every button moves right by
    // the growth, which leaves the leftmost one 10 pixels from the edge.
    EXPECT_EQ(out.ClientWidth, 444 + 46);
    EXPECT_EQ(out.CommonLefts.back(), 10);
    EXPECT_EQ(out.CommonLefts.front(), 364 + 46);

    // The expando button and the check box may reach past the leftmost button too.
    in.CommonWidths = {75};
    in.HasExpandoAndVerification = true;
    in.ExpandoAndVerificationRight = 400;
    out = PlaceTaskDialogButtons(in);
    EXPECT_EQ(out.ClientWidth, 444 + (400 - 364));
    EXPECT_EQ(out.CommonLefts[0], 400);
}

TEST(TaskDialogLayout, VerticalStackAndStrips) {
    TTaskDialogVerticalInput in = TypicalVertical();
    TTaskDialogVertical out = LayoutTaskDialogVertical(in);
    EXPECT_EQ(out.MainInstructionTop, 10);
    EXPECT_EQ(out.ContentTop, 10 + 19 + 13);
    EXPECT_FALSE(out.ExpandedTextOnForm);
    const int contentBottom = out.ContentTop + 26;
    EXPECT_EQ(out.ButtonPanelHeight, 19 + 17 + 22);
    EXPECT_EQ(out.ButtonPanelTop, contentBottom + 12 + 13);
    EXPECT_EQ(out.ButtonTop, 11);
    EXPECT_EQ(out.ExpandoTop, (58 - (19 + 17 + 5)) / 2);
    EXPECT_EQ(out.CheckBoxTop, out.ExpandoTop + 19 + 5);
    EXPECT_EQ(out.FooterPanelTop, out.ButtonPanelTop + 58);
    EXPECT_EQ(out.FooterPanelHeight, 13 + 22);
    EXPECT_EQ(out.FooterIconTop, (35 - 16) / 2);
    EXPECT_EQ(out.ClientHeight, out.FooterPanelTop + 35 + 1);

    // No footer text: no footer strip.
    in.FooterVisible = false;
    const TTaskDialogVertical noFooter = LayoutTaskDialogVertical(in);
    EXPECT_EQ(noFooter.ClientHeight, out.ClientHeight - 35);

    // Without the expando button the check box is centred in the strip.
    in.ExpandoVisible = false;
    in.ExpandoHeight = 0;
    out = LayoutTaskDialogVertical(in);
    EXPECT_EQ(out.CheckBoxTop, (17 + 22 - 17) / 2);
}

TEST(TaskDialogLayout, ExpandedInformationOnTheFormOrBelowTheFooter) {
    TTaskDialogVerticalInput in = TypicalVertical();
    const TTaskDialogVertical collapsed = LayoutTaskDialogVertical(in);
    in.Expanded = true;
    const TTaskDialogVertical onForm = LayoutTaskDialogVertical(in);
    EXPECT_TRUE(onForm.ExpandedTextOnForm);
    EXPECT_EQ(onForm.ExpandedTextTop, collapsed.ContentTop + 26 + 13);
    EXPECT_EQ(onForm.ClientHeight, collapsed.ClientHeight + 13 + 39);

    in.ExpandFooterArea = true;
    const TTaskDialogVertical below = LayoutTaskDialogVertical(in);
    EXPECT_FALSE(below.ExpandedTextOnForm);
    ASSERT_TRUE(below.ExpandedPanelShown);
    EXPECT_EQ(below.ExpandedPanelTop, collapsed.ClientHeight - 1);
    EXPECT_EQ(below.ClientHeight, collapsed.ClientHeight + 39 + 22);
    EXPECT_EQ(below.ExpandedPanelTextTop, 11);
}

TEST(TaskDialogLayout, RadioButtonsProgressAndCommandLinks) {
    TTaskDialogVerticalInput in = TypicalVertical();
    in.ProgressShown = true;
    in.ProgressHeight = 16;
    in.Radios = {{17, 5}, {17, 150}, {17, 69}};
    in.CommandLinkHeights = {41, 55};
    const TTaskDialogVertical out = LayoutTaskDialogVertical(in);
    EXPECT_EQ(out.ProgressTop, out.ContentTop + 26 + 13);
    const int afterProgress = out.ProgressTop + 16 + 13;
    EXPECT_EQ(out.RadioTops,
              (std::vector<int>{afterProgress, afterProgress + 22, afterProgress + 22 + 51 + 5}));
    EXPECT_EQ(out.RadioHeights, (std::vector<int>{17, 51, 17})); // 150 characters: three lines
    const int afterRadios = out.RadioTops[2] + 17 + 5;
    EXPECT_EQ(out.CommandLinkTops, (std::vector<int>{afterRadios + 12, afterRadios + 12 + 41}));
    EXPECT_EQ(out.ButtonPanelTop, afterRadios + 12 + 41 + 55 + 13);
}

TEST(TaskDialogLayout, OtherResolutionsScaleEveryConstant) {
    const TTaskDialogScale s{144};
    EXPECT_EQ(s(10), 15);
    EXPECT_EQ(s(13), 20); // 19.5 rounds away from zero
    TTaskDialogVerticalInput in = TypicalVertical();
    in.Scale = s;
    const TTaskDialogVertical out = LayoutTaskDialogVertical(in);
    EXPECT_EQ(out.MainInstructionTop, 15);
    EXPECT_EQ(out.ButtonPanelHeight, 19 + 17 + 33);
    EXPECT_EQ(out.ButtonTop, 17); // 16.5

    TTaskDialogHorizontalInput h;
    h.ClientWidth = 666;
    h.Scale = s;
    h.LeftMargin = s(10);
    h.MainIconVisible = true;
    h.MainIconWidth = TaskDialogIconSizes(144).Large;
    const TTaskDialogHorizontal wide = LayoutTaskDialogHorizontal(h);
    EXPECT_EQ(wide.LeftMargin, 15 + 48);
    EXPECT_EQ(wide.TextLeft, 78); // 52 at 96 dpi, times 1.5
}

TEST(TaskDialogLayout, IconSizesFollowTheResolution) {
    const struct {
        int dpi, large, small;
    } rows[] = {{96, 32, 16}, {120, 32, 20}, {144, 48, 24}, {192, 64, 24}, {72, 32, 16}};
    for (const auto& row : rows) {
        const TTaskDialogIconSizes sizes = TaskDialogIconSizes(row.dpi);
        EXPECT_EQ(sizes.Large, row.large) << row.dpi;
        EXPECT_EQ(sizes.Small, row.small) << row.dpi;
    }
}

TEST(TaskDialogLayout, ClipboardText) {
    TTaskDialogTextParts parts;
    parts.Caption = u"Title";
    parts.MainInstruction = u"Main";
    parts.ButtonCaptions = {u"&First", u"Second", u"OK", u"Cancel"};
    parts.Footer = u"<b>f</b>";
    const String sep(27, u'-');
    EXPECT_EQ(TaskDialogClipboardText(parts), sep + u"\r\nTitle\r\n" + sep + u"\r\nMain\r\n" + sep +
                                                  u"\r\n\r\n" + sep +
                                                  u"\r\nFirst Second OK Cancel\r\n" + sep +
                                                  u"\r\n\r\n" + sep + u"\r\n<b>f</b>\r\n" + sep);
}

namespace {

// The "Complex demo" page as the window measures it at a resolution: OK and Cancel, two
// command links, the shield, three radio buttons, verification, expando, footer with icon.
struct ComplexDemoGeometry {
    TTaskDialogButtonPlacement buttons;
    TTaskDialogHorizontal horizontal;
    TTaskDialogVertical vertical;
};

ComplexDemoGeometry LayOutComplexDemo(int dpi) {
    const TTaskDialogScale s{dpi};
    ComplexDemoGeometry g;
    TTaskDialogButtonInput b;
    b.Scale = s;
    b.ClientWidth = s(444);
    b.CommonWidths = {s(75), s(75)};
    b.HasExpandoAndVerification = true;
    b.ExpandoAndVerificationRight = s(12) + s(150);
    g.buttons = PlaceTaskDialogButtons(b);

    TTaskDialogHorizontalInput h;
    h.Scale = s;
    h.ClientWidth = g.buttons.ClientWidth;
    h.LeftMargin = s(10);
    h.MainIconVisible = true;
    h.MainIconWidth = TaskDialogIconSizes(dpi).Large;
    h.FooterIconVisible = true;
    h.FooterIconWidth = TaskDialogIconSizes(dpi).Small;
    g.horizontal = LayoutTaskDialogHorizontal(h);

    TTaskDialogVerticalInput v = TypicalVertical();
    v.Scale = s;
    for (int* height : {&v.MainInstructionHeight, &v.ContentHeight, &v.ExpandedTextHeight,
                        &v.ExpandoHeight, &v.CheckBoxHeight, &v.FooterTextHeight})
        *height = s(*height);
    v.FooterIconHeight = TaskDialogIconSizes(dpi).Small;
    v.Radios = {{s(17), 10}, {s(17), 20}, {s(17), 150}};
    v.CommandLinkHeights = {s(58), s(41)};
    g.vertical = LayoutTaskDialogVertical(v);
    return g;
}

} // namespace

TEST(TaskDialogLayout, ComplexDemoAt144DpiIsThe96DpiGeometryLarger) {
    const ComplexDemoGeometry at96 = LayOutComplexDemo(96);
    const ComplexDemoGeometry at144 = LayOutComplexDemo(144);
    // Exact pixels at 96 dpi.
    EXPECT_EQ(at96.buttons.ClientWidth, 444);
    EXPECT_EQ(at96.buttons.CommonLefts, (std::vector<int>{444 - 80, 444 - 160}));
    EXPECT_EQ(at96.horizontal.TextLeft, 52);
    EXPECT_EQ(at96.horizontal.TextWidth, 444 - 62);
    EXPECT_EQ(at96.vertical.RadioHeights, (std::vector<int>{17, 17, 51}));
    // Every position at 144 dpi is the 96-dpi one times 1.5, give or take the rounding of the
    // constants it sums (one pixel per constant).
    auto near = [](int big, int small, int terms) {
        EXPECT_NEAR(big, small * 3 / 2, terms) << "96-dpi value " << small;
    };
    near(at144.buttons.ClientWidth, at96.buttons.ClientWidth, 1);
    for (std::size_t i = 0; i < at96.buttons.CommonLefts.size(); ++i)
        near(at144.buttons.CommonLefts[i], at96.buttons.CommonLefts[i], 3);
    near(at144.horizontal.TextLeft, at96.horizontal.TextLeft, 2);
    near(at144.horizontal.TextWidth, at96.horizontal.TextWidth, 3);
    near(at144.horizontal.RadioLeft, at96.horizontal.RadioLeft, 3);
    near(at144.horizontal.FooterTextLeft, at96.horizontal.FooterTextLeft, 2);
    near(at144.horizontal.FooterTextWidth, at96.horizontal.FooterTextWidth, 4);
    ASSERT_EQ(at144.vertical.RadioTops.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        near(at144.vertical.RadioTops[i], at96.vertical.RadioTops[i], 8);
        near(at144.vertical.RadioHeights[i], at96.vertical.RadioHeights[i], 3); // per line
    }
    for (std::size_t i = 0; i < 2; ++i)
        near(at144.vertical.CommandLinkTops[i], at96.vertical.CommandLinkTops[i], 10);
    near(at144.vertical.ButtonPanelTop, at96.vertical.ButtonPanelTop, 12);
    near(at144.vertical.ButtonPanelHeight, at96.vertical.ButtonPanelHeight, 3);
    near(at144.vertical.FooterPanelTop, at96.vertical.FooterPanelTop, 14);
    near(at144.vertical.ClientHeight, at96.vertical.ClientHeight, 16);
}
