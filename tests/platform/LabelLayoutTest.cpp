// The platform label's size rules and accelerator characters, without a window.
#include <platform/controls/LabelLayout.h>
#include <platform/text/Accelerators.h>

#include <gtest/gtest.h>

using namespace qvx;

namespace {

// One auto-size case: the label's bounds as left, top, right, bottom, the measured text size, the
// border width on each side, the alignment and the bounds expected back.
struct TAutoSizeCase {
    const char* name;
    TRect bounds;
    TSize measured;
    int borderWidth;
    TAlignment alignment;
    TRect expected;
};

class LabelAutoSize : public ::testing::TestWithParam<TAutoSizeCase> {};

TEST_P(LabelAutoSize, TakesTheTextAndTheBorder) {
    const TAutoSizeCase& c = GetParam();
    // In NoBorder, 40 x 13 text at left 10 and top 20 gives right 50 and bottom 33. A border of 5
    // adds 10 to each dimension, giving 60 and 43.
    EXPECT_EQ(LabelAutoSizeBounds(c.bounds, c.measured, c.borderWidth, c.alignment), c.expected);
}

// Right-justified cases move the left edge to right minus width: 75 - 40 = 35, or 75 - 50 = 25
// with a border of 5. Empty text still keeps twice the border, so 3 + 2 = 5 and 4 + 2 = 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelAutoSize,
    ::testing::Values(
        TAutoSizeCase{"NoBorder", {10, 20, 75, 37}, {40, 13}, 0, taLeftJustify, {10, 20, 50, 33}},
        TAutoSizeCase{
            "BorderOnEverySide", {10, 20, 75, 37}, {40, 13}, 5, taLeftJustify, {10, 20, 60, 43}},
        // Centred text keeps the left edge, as left-justified text does.
        TAutoSizeCase{"Centred", {10, 20, 75, 37}, {40, 13}, 2, taCenter, {10, 20, 54, 37}},
        // Right-justified text keeps the right edge where it was.
        TAutoSizeCase{
            "RightKeepsRightEdge", {10, 20, 75, 37}, {40, 13}, 0, taRightJustify, {35, 20, 75, 33}},
        TAutoSizeCase{
            "RightWithBorder", {10, 20, 75, 37}, {40, 13}, 5, taRightJustify, {25, 20, 75, 43}},
        // Growing past the left edge of the parent is the parent's business.
        TAutoSizeCase{
            "RightGrowsLeft", {0, 0, 20, 10}, {50, 13}, 0, taRightJustify, {-30, 0, 20, 13}},
        TAutoSizeCase{"EmptyText", {3, 4, 100, 50}, {0, 0}, 1, taLeftJustify, {3, 4, 5, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

// A vertical placement case inside a fixed 0, 0, 100, 50 label: layout, border width, measured
// text height and the expected text rect.
struct TTextRectCase {
    const char* name;
    TTextLayout layout;
    int borderWidth;
    int measured;
    TRect expected;
};

class LabelTextRect : public ::testing::TestWithParam<TTextRectCase> {};

TEST_P(LabelTextRect, PlacesTheTextVertically) {
    const TTextRectCase& c = GetParam();
    // The qualification is needed because the fixture class of this name hides the function inside
    // the test body.
    EXPECT_EQ(qvx::LabelTextRect({0, 0, 100, 50}, c.borderWidth, c.layout, c.measured), c.expected);
}

// Top takes the whole rect less the border. Bottom starts at 50 - 13 = 37, or 33 with a border of
// 4, ending at 46. Centring ignores the border vertically, so top 18 and bottom 31 hold either
// way. Text 61 high starts at (50 - 61) / 2 = -5 and ends at 56.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTextRect,
    ::testing::Values(TTextRectCase{"TopTakesAll", tlTop, 0, 13, {0, 0, 100, 50}},
                      TTextRectCase{"TopLessBorder", tlTop, 4, 13, {4, 4, 96, 46}},
                      TTextRectCase{"Bottom", tlBottom, 0, 13, {0, 37, 100, 50}},
                      TTextRectCase{"BottomLessBorder", tlBottom, 4, 13, {4, 33, 96, 46}},
                      // (50 - 13) / 2 = 18, toward zero.
                      TTextRectCase{"Centre", tlCenter, 0, 13, {0, 18, 100, 31}},
                      TTextRectCase{"CentreLessBorder", tlCenter, 4, 13, {4, 18, 96, 31}},
                      // Text taller than the label starts above it when centred.
                      TTextRectCase{"CentreTooTall", tlCenter, 0, 61, {0, -5, 100, 56}}),
    [](const auto& info) { return std::string(info.param.name); });

// A single & marks the next character, && is a literal ampersand that never marks, and a trailing
// & marks nothing.
TEST(Accelerators, MarkedCharacter) {
    EXPECT_EQ(AcceleratorOf(u"&Save"), u'S');
    EXPECT_EQ(AcceleratorOf(u"Save &as"), u'a');
    EXPECT_EQ(AcceleratorOf(u"Save"), 0);
    EXPECT_EQ(AcceleratorOf(u"Fish && &Chips"), u'C');
    EXPECT_EQ(AcceleratorOf(u"Fish && Chips"), 0);
    EXPECT_EQ(AcceleratorOf(u"Trailing &"), 0);
    EXPECT_EQ(AcceleratorOf(u""), 0);
    // The first marked character counts.
    EXPECT_EQ(AcceleratorOf(u"&One &Two"), u'O');
}

// The comparison ignores case beyond ASCII. The literal & of && and a 0 key never match.
TEST(Accelerators, KeyMatchesCaseInsensitively) {
    EXPECT_TRUE(IsAccel(u's', u"&Save"));
    EXPECT_TRUE(IsAccel(u'S', u"&Save"));
    EXPECT_TRUE(IsAccel(u'a', u"Save &As"));
    EXPECT_TRUE(IsAccel(u'\u00E4', u"&\u00C4rger")); // not only ASCII
    EXPECT_FALSE(IsAccel(u'a', u"&Save"));
    EXPECT_FALSE(IsAccel(u'&', u"Fish && Chips"));
    EXPECT_FALSE(IsAccel(u's', u"Save"));
    EXPECT_FALSE(IsAccel(0, u"&Save"));
}

// Each marking & is dropped and each && becomes one &. So &&& (a doubled & and then a trailing
// one) gives a single &.
TEST(Accelerators, ShownCaption) {
    EXPECT_EQ(StripAccelerators(u"&Save"), u"Save");
    EXPECT_EQ(StripAccelerators(u"Fish && &Chips"), u"Fish & Chips");
    EXPECT_EQ(StripAccelerators(u"&&&"), u"&");
    EXPECT_EQ(StripAccelerators(u"plain"), u"plain");
}

} // namespace
