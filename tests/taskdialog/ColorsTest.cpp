// The dialog's colour rules, without a window: contrast, the main instruction's colour and the
// high-contrast scheme.
#include <taskdialog/QVXTaskDialogColors.h>

#include <gtest/gtest.h>

#include <string>

using namespace qvx;

namespace {

// The red channel goes in the low byte, green in the next and blue in the third; for example
// Rgb(1, 2, 3) is 0x030201.
constexpr TColor Rgb(int r, int g, int b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

struct TContrastCase {
    const char* name;
    TColor a;
    TColor b;
    double expected;
};

class Contrast : public ::testing::TestWithParam<TContrastCase> {};

TEST_P(Contrast, FollowsTheRelativeLuminanceFormula) {
    const TContrastCase& c = GetParam();
    // The expected ratios are given to three decimals, so 0.005 covers the rounding.
    EXPECT_NEAR(QVXContrastRatio(c.a, c.b), c.expected, 0.005);
    // The order of the two colours does not matter.
    EXPECT_DOUBLE_EQ(QVXContrastRatio(c.a, c.b), QVXContrastRatio(c.b, c.a));
}

// The ratio is (lighter + 0.05) / (darker + 0.05) of the two luminances. White (1.0) on black
// (0.0) gives 1.05 / 0.05 = 21, red (0.2126) on white gives 1.05 / 0.2626 = 3.998, and blue
// (0.0722) on white gives 1.05 / 0.1222 = 8.592.
INSTANTIATE_TEST_SUITE_P(
    Cases, Contrast,
    ::testing::Values(TContrastCase{"BlackOnWhite", clBlack, clWhite, 21.0},
                      TContrastCase{"Equal", Rgb(90, 20, 200), Rgb(90, 20, 200), 1.0},
                      // The greys either side of the 4.5 line.
                      TContrastCase{"Grey119OnWhite", Rgb(119, 119, 119), clWhite, 4.478},
                      TContrastCase{"Grey118OnWhite", Rgb(118, 118, 118), clWhite, 4.542},
                      TContrastCase{"BlueOnWhite", clBlue, clWhite, 8.592},
                      TContrastCase{"RedOnWhite", clRed, clWhite, 3.998},
                      TContrastCase{"LimeOnBlack", clLime, clBlack, 15.304},
                      TContrastCase{"YellowOnBlack", clYellow, clBlack, 19.556},
                      // Wine's hot-light colour on its window colour.
                      TContrastCase{"PaleGreyOnWhite", Rgb(224, 224, 224), clWhite, 1.32},
                      // Channels weigh differently: green counts most, blue least.
                      TContrastCase{"GreenBeatsBlue", Rgb(0, 128, 0), Rgb(0, 0, 128), 3.116},
                      // The high byte is no part of the colour.
                      TContrastCase{"HighByteIgnored", static_cast<TColor>(0x7F000000), clWhite,
                                    21.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RelativeLuminance, EndsAndChannelWeights) {
    EXPECT_DOUBLE_EQ(QVXRelativeLuminance(clBlack), 0.0);
    EXPECT_NEAR(QVXRelativeLuminance(clWhite), 1.0, 1e-12);
    // The three channel weights add up to 1, which is why white comes out as 1.0.
    EXPECT_NEAR(QVXRelativeLuminance(clRed), 0.2126, 1e-12);
    EXPECT_NEAR(QVXRelativeLuminance(clLime), 0.7152, 1e-12);
    EXPECT_NEAR(QVXRelativeLuminance(clBlue), 0.0722, 1e-12);
    // Below the knee the curve is linear: 10 / 255 / 12.92 for each channel.
    EXPECT_NEAR(QVXRelativeLuminance(Rgb(10, 10, 10)), 10.0 / 255.0 / 12.92, 1e-12);
}

struct TMainInstructionCase {
    const char* name;
    TColor theme;
    TColor hotLight;
    TColor background;
    TColor expected;
};

class MainInstruction : public ::testing::TestWithParam<TMainInstructionCase> {};

// A colour that no other case uses, so a result equal to it shows that the window-text fallback
// was taken.
constexpr TColor kText = Rgb(1, 2, 3);

// The theme's colour is used unless it is clNone. Otherwise the hot-light colour is used if its
// contrast with the background reaches the line between 4.478 and 4.542. Otherwise the window text
// is used.
TEST_P(MainInstruction, ThemeElseReadableHotLightElseWindowText) {
    const TMainInstructionCase& c = GetParam();
    EXPECT_EQ(QVXMainInstructionColor(c.theme, c.hotLight, kText, c.background), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainInstruction,
    ::testing::Values(
        // The theme's colour wins, whatever the hot-light colour.
        TMainInstructionCase{"Theme", Rgb(0, 51, 153), Rgb(224, 224, 224), clWhite,
                             Rgb(0, 51, 153)},
        TMainInstructionCase{"ReadableHotLight", clNone, Rgb(0, 102, 204), clWhite,
                             Rgb(0, 102, 204)},
        // Wine's pale grey: 1.3 : 1, so the window text.
        TMainInstructionCase{"PaleHotLight", clNone, Rgb(224, 224, 224), clWhite, kText},
        // 4.54 passes, 4.48 does not.
        TMainInstructionCase{"JustEnough", clNone, Rgb(118, 118, 118), clWhite, Rgb(118, 118, 118)},
        TMainInstructionCase{"JustShort", clNone, Rgb(119, 119, 119), clWhite, kText},
        // Measured against the background given, not against white.
        TMainInstructionCase{"DarkBackground", clNone, Rgb(0, 0, 128), clBlack, kText},
        TMainInstructionCase{"LightOnDark", clNone, clYellow, clBlack, clYellow}),
    [](const auto& info) { return std::string(info.param.name); });

// Every slot gets its own colour, so each expected mapping below can only match one source.
TTaskDialogSystemColors HighContrastBlack() {
    TTaskDialogSystemColors s;
    s.HighContrast = true;
    s.ThemeMainInstruction = Rgb(0, 51, 153);
    s.Window = clBlack;
    s.WindowText = clWhite;
    s.ButtonFace = Rgb(5, 5, 5);
    s.ButtonText = Rgb(250, 250, 250);
    s.HotLight = clYellow;
    s.Highlight = Rgb(26, 235, 255);
    s.HighlightText = Rgb(2, 2, 2);
    s.GrayText = Rgb(63, 242, 63);
    return s;
}

TEST(DialogColors, HighContrastTakesEveryColourFromTheSystem) {
    const TTaskDialogSystemColors s = HighContrastBlack();
    const TTaskDialogColors c = QVXResolveTaskDialogColors(s);
    EXPECT_TRUE(c.HighContrast);
    EXPECT_EQ(c.Window, s.Window);
    EXPECT_EQ(c.WindowText, s.WindowText);
    // Not the theme's colour, made for a light background.
    EXPECT_EQ(c.MainInstruction, s.WindowText);
    // In high contrast even the strip, frame and link colours come from the system, not from fixed
    // values.
    EXPECT_EQ(c.Strip, s.ButtonFace);
    EXPECT_EQ(c.StripText, s.ButtonText);
    EXPECT_EQ(c.Frame, s.WindowText);
    EXPECT_EQ(c.Link, s.HotLight);
    EXPECT_EQ(c.SelectedLink, s.HighlightText);
    EXPECT_EQ(c.SelectedLinkBackground, s.Highlight);
    const TQVXCommandLinkColors& l = c.CommandLink;
    EXPECT_EQ(l.Background, s.Window);
    EXPECT_EQ(l.Caption, s.HotLight);
    EXPECT_EQ(l.CaptionDisabled, s.GrayText);
    EXPECT_EQ(l.Note, s.WindowText);
    EXPECT_EQ(l.NoteDisabled, s.GrayText);
    EXPECT_EQ(l.DefaultFrame, s.Highlight);
    EXPECT_EQ(l.HotFrame, s.Highlight);
    EXPECT_EQ(l.PressedFrame, s.WindowText);
}

// The fixed colours and the clNone link colours of the normal scheme hold whatever the system
// offers. Only the main instruction looks at the theme and the hot-light colour.
TEST(DialogColors, NormalSchemeKeepsTheDialogsOwnLook) {
    TTaskDialogSystemColors s = HighContrastBlack();
    s.HighContrast = false;
    s.Window = clWhite;
    s.WindowText = Rgb(7, 7, 7);
    s.ThemeMainInstruction = clNone;
    s.HotLight = Rgb(224, 224, 224);
    const TTaskDialogColors c = QVXResolveTaskDialogColors(s);
    EXPECT_FALSE(c.HighContrast);
    EXPECT_EQ(c.Window, clWhite);
    EXPECT_EQ(c.WindowText, s.WindowText);
    EXPECT_EQ(c.MainInstruction, s.WindowText); // the pale hot-light colour falls back
    EXPECT_EQ(c.Strip, Rgb(240, 240, 240));
    EXPECT_EQ(c.StripText, s.WindowText);
    EXPECT_EQ(c.Frame, Rgb(140, 140, 140));
    EXPECT_EQ(c.Link, clNone);
    EXPECT_EQ(c.SelectedLink, clNone);
    TQVXCommandLinkColors expectedLink;
    expectedLink.Background = clWhite;
    EXPECT_EQ(c.CommandLink, expectedLink);
    // The whole struct matched a default-made one with only Background set, so this caption is the
    // default's fixed colour.
    EXPECT_EQ(c.CommandLink.Caption, Rgb(21, 28, 145));

    s.ThemeMainInstruction = Rgb(0, 51, 153);
    // With a theme colour set, the theme wins outside high contrast.
    EXPECT_EQ(QVXResolveTaskDialogColors(s).MainInstruction, Rgb(0, 51, 153));
    s.ThemeMainInstruction = clNone;
    s.HotLight = Rgb(0, 102, 204);
    // A readable hot-light colour on white is taken as it is.
    EXPECT_EQ(QVXResolveTaskDialogColors(s).MainInstruction, Rgb(0, 102, 204));
}

} // namespace
