// Size rules and looks of the dialog's controls, without a window.
#include <taskdialog/QVXDialogControlsLayout.h>

#include <gtest/gtest.h>

using namespace qvx;

namespace {

struct THeightCase {
    const char* name;
    int caption;
    int note;
    int margin;
    int expected;
};

class CommandLinkHeight : public ::testing::TestWithParam<THeightCase> {};

// Each case is checked against a least height of 41, and every expected value is the larger of
// caption + note + 2 × margin and 41. NoNote gives 18 + 0 + 20 = 38, so 41 is kept;
// ExactlyTheLeast reaches 41 exactly; NoMargin gives 29, so 41 is kept; WideMargin gives 18 + 11 +
// 40 = 69.
TEST_P(CommandLinkHeight, FollowsTheTextsAboveTheLeastHeight) {
    const THeightCase& c = GetParam();
    EXPECT_EQ(QVXCommandLinkHeight(c.caption, c.note, c.margin, 41), c.expected);
}

// The lambda names each instance by its name field, so a failure is reported under a name such as
// Cases/CommandLinkHeight.FollowsTheTextsAboveTheLeastHeight/ShortNote. The names must therefore
// be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLinkHeight,
                         ::testing::Values(THeightCase{"NoNote", 18, 0, 10, 41},
                                           // 18 + 11 + 20 = 49: a note on one line adds its line.
                                           THeightCase{"ShortNote", 18, 11, 10, 49},
                                           THeightCase{"ExactlyTheLeast", 10, 11, 10, 41},
                                           THeightCase{"OneAboveTheLeast", 11, 11, 10, 42},
                                           THeightCase{"NoteWithTwoLines", 18, 22, 10, 60},
                                           THeightCase{"NoMargin", 18, 11, 0, 41},
                                           THeightCase{"WideMargin", 18, 11, 20, 69}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected values work out from the 96-dpi metrics. The icon sits at x 5, and at y 10 + (18 −
// 16) / 2 = 11. The caption starts after the 10-pixel margin plus the 16-pixel icon, at 26. The
// note starts 2 pixels further in, at 28, and at the margin plus the caption height, 10 + 18 = 28.
// Without the icon, both shift left by 16.
TEST(CommandLinkLayout, IconAndTextsAt96Dpi) {
    const TQVXCommandLinkMetrics m = TQVXCommandLinkMetrics::At(96);
    // Caption 18 high: the 16-pixel icon sits beside it, one pixel lower.
    TQVXCommandLinkLayout withIcon = QVXLayoutCommandLink({300, 49}, 18, true, m);
    EXPECT_EQ(withIcon.Icon, (TPoint{5, 11}));
    EXPECT_EQ(withIcon.Caption, (TRect{26, 10, 300, 49}));
    EXPECT_EQ(withIcon.Note, (TRect{28, 28, 300, 49}));

    TQVXCommandLinkLayout noIcon = QVXLayoutCommandLink({300, 49}, 18, false, m);
    EXPECT_EQ(noIcon.Caption, (TRect{10, 10, 300, 49}));
    EXPECT_EQ(noIcon.Note, (TRect{12, 28, 300, 49}));
    // A caption lower than the icon: the icon's offset rounds toward zero.
    EXPECT_EQ(QVXLayoutCommandLink({300, 41}, 13, true, m).Icon, (TPoint{5, 9}));
}

// Every metric is its 96-dpi value times 144 / 96 = 1.5, rounded away from zero: 10 → 15, 16 → 24,
// 5 → 7.5 → 8 and 2 → 3. The two extra arguments of At are margins that are scaled the same way:
// at 96 dpi a vertical margin of 7 stays 7, and at 192 dpi a horizontal margin of 4 becomes 8.
TEST(CommandLinkLayout, ScalesWithTheResolution) {
    const TQVXCommandLinkMetrics m = TQVXCommandLinkMetrics::At(144);
    EXPECT_EQ(m.DefaultHeight, 62); // 41 x 1.5 = 61.5, rounded away from zero
    EXPECT_EQ(m.MarginHorizontal, 15);
    EXPECT_EQ(m.MarginVertical, 15);
    EXPECT_EQ(m.IconSize, 24);
    EXPECT_EQ(m.IconLeft, 8);
    EXPECT_EQ(m.NoteIndent, 3);
    EXPECT_EQ(TQVXCommandLinkMetrics::At(96, 4, 7).MarginVertical, 7);
    EXPECT_EQ(TQVXCommandLinkMetrics::At(192, 4, 7).MarginHorizontal, 8);
}

struct TIconCase {
    const char* name;
    bool elevation;
    bool mouse;
    bool down;
    bool enabled;
    TQVXCommandLinkIcon expected;
};

class CommandLinkIcon : public ::testing::TestWithParam<TIconCase> {};

// The cases pin down the order of precedence. Elevation gives the shield whatever the other flags
// are. A disabled arrow is shown only when there is no elevation. Mouse and down together fall
// back to the plain arrow, not the hot one.
TEST_P(CommandLinkIcon, ByState) {
    const TIconCase& c = GetParam();
    EXPECT_EQ(QVXCommandLinkIconIndex(c.elevation, c.mouse, c.down, c.enabled), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLinkIcon,
    ::testing::Values(TIconCase{"Normal", false, false, false, true, cliArrow},
                      TIconCase{"Hot", false, true, false, true, cliArrowHot},
                      // Pressed shows the plain arrow again.
                      TIconCase{"Pressed", false, true, true, true, cliArrow},
                      TIconCase{"Disabled", false, false, false, false, cliArrowDisabled},
                      TIconCase{"ShieldNormal", true, false, false, true, cliShield},
                      TIconCase{"ShieldHot", true, true, false, true, cliShield},
                      TIconCase{"ShieldDisabled", true, false, false, false, cliShield}),
    [](const auto& info) { return std::string(info.param.name); });

struct TCollapseSizeCase {
    const char* name;
    TSize text;
    int dpi;
    TSize expected;
};

class CollapseButtonSize : public ::testing::TestWithParam<TCollapseSizeCase> {};

// Each width is 19 for the image plus 5 of padding plus the caption width, all scaled; each height
// is the larger of the scaled 19 and the caption height. At 96 dpi, "SeeDetails" is 58 + 24 = 82
// wide and max(19, 13) = 19 high. At 144 dpi the image becomes 29 (28.5 rounded) and the padding
// 8, so an empty caption gives 37 × 29, and "At144Dpi" gives 87 + 37 = 124 × max(29, 20) = 29.
TEST_P(CollapseButtonSize, ImagePaddingAndCaption) {
    const TCollapseSizeCase& c = GetParam();
    EXPECT_EQ(QVXCollapseButtonSize(c.text, TQVXCollapseButtonMetrics::At(c.dpi)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CollapseButtonSize,
                         ::testing::Values(TCollapseSizeCase{"EmptyCaption", {0, 0}, 96, {24, 19}},
                                           TCollapseSizeCase{"SeeDetails", {58, 13}, 96, {82, 19}},
                                           TCollapseSizeCase{"TallCaption", {58, 26}, 96, {82, 26}},
                                           TCollapseSizeCase{"At144Dpi", {87, 20}, 144, {124, 29}},
                                           TCollapseSizeCase{
                                               "EmptyAt144Dpi", {0, 0}, 144, {37, 29}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The image and the caption are each centred in the button's height, and the caption starts after
// the 24 pixels of image and padding. With height 19 and caption 13, the image is at 0 and the
// caption at (19 − 13) / 2 = 3. With height 26 and caption 26, the image is at (26 − 19) / 2 = 3
// (3.5 rounded down) and the caption at 0.
TEST(CollapseButtonLayout, CentresImageAndCaption) {
    const TQVXCollapseButtonMetrics m = TQVXCollapseButtonMetrics::At(96);
    TQVXCollapseButtonLayout layout = QVXLayoutCollapseButton({82, 19}, 13, m);
    EXPECT_EQ(layout.ImageTop, 0);
    EXPECT_EQ(layout.Caption, (TRect{24, 3, 82, 19}));
    layout = QVXLayoutCollapseButton({82, 26}, 26, m);
    EXPECT_EQ(layout.ImageTop, 3);
    EXPECT_EQ(layout.Caption, (TRect{24, 0, 82, 26}));
}

struct TImageCase {
    const char* name;
    bool checked;
    bool mouse;
    bool down;
    int expected;
};

class CollapseImage : public ::testing::TestWithParam<TImageCase> {};

// The expected indices put the expanded images at 0 to 2 and the collapsed ones at 3 to 5, each in
// the order normal, hot, pressed. Down alone selects the pressed image, whatever the mouse flag
// says.
TEST_P(CollapseImage, ByState) {
    const TImageCase& c = GetParam();
    EXPECT_EQ(QVXCollapseImageIndex(c.checked, c.mouse, c.down), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CollapseImage,
                         ::testing::Values(TImageCase{"CollapsedNormal", false, false, false, 3},
                                           TImageCase{"CollapsedHot", false, true, false, 4},
                                           TImageCase{"CollapsedPressed", false, true, true, 5},
                                           // Dragged off while pressed: still pressed.
                                           TImageCase{"CollapsedPressedOutside", false, false, true,
                                                      5},
                                           TImageCase{"ExpandedNormal", true, false, false, 0},
                                           TImageCase{"ExpandedHot", true, true, false, 1},
                                           TImageCase{"ExpandedPressed", true, true, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
