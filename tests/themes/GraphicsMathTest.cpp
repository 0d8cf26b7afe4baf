/*
 * Checks the colour and geometry arithmetic behind the drawing helpers against tables of expected
 * values. It covers rounding and 8-bit limits in LightenRGB and DarkenRGB, ColorToHLS packed into
 * three bytes, FitRect scaling into bounds, and QVXPlacement choosing a mode, rectangle and tile
 * counts from a target, a source size and flags. Each test loops over a case table and streams the
 * case into its failure message. The last test expects Nothing and no tiles for a source without
 * width or height under seven flag sets.
 */
#include <themes/QVXGraphicsMath.h>

#include <gtest/gtest.h>

using namespace qvx;

namespace {

TColor Rgb(int r, int g, int b) {
    // Red goes in the low byte, then green, then blue, so Rgb(255, 0, 10) has 10 in bits 16 to 23.
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

struct THls {
    int h, l, s;
};

THls Unpack(TColor hls) {
    // h is taken from the low byte, l from the next and s from the third, the layout the
    // ColorToHLS expectations are written in.
    return {hls & 0xFF, (hls >> 8) & 0xFF, (hls >> 16) & 0xFF};
}

} // namespace

TEST(GraphicsMath, LightenColor) {
    struct {
        TColor color;
        int percent;
        TColor expected;
    } cases[] = {
        {clBlack, 50, Rgb(128, 128, 128)}, // 127.5 rounds up
        {clWhite, 50, clWhite},
        {Rgb(100, 100, 100), 50, Rgb(178, 178, 178)}, // 100 + 77.5
        {Rgb(255, 0, 10), 0, Rgb(255, 0, 10)},
        {Rgb(0, 0, 0), 100, clWhite},
        {Rgb(0, 0, 0), 200, Rgb(254, 254, 254)},             // 510 wraps in 8 bits
        {Rgb(10, 20, 30) | 0x02000000, 10, Rgb(35, 44, 53)}, // the high byte is dropped
    };
    // The percent is passed as std::uint8_t, and 200 fits, so the wrap in the 200 percent row
    // comes from the channel, not the argument.
    for (const auto& c : cases)
        EXPECT_EQ(LightenRGB(c.color, static_cast<std::uint8_t>(c.percent)), c.expected)
            << std::hex << c.color << " " << std::dec << c.percent;
}

TEST(GraphicsMath, DarkenColor) {
    struct {
        TColor color;
        int percent;
        TColor expected;
    } cases[] = {
        {Rgb(100, 100, 100), 50, Rgb(22, 22, 22)}, // 100 - round(77.5): halves to even
        {Rgb(101, 101, 101), 50, Rgb(24, 24, 24)}, // 101 - 77
        {clWhite, 50, clWhite},
        {clBlack, 50, clBlack}, // 0 - 128 stops at 0
        // The single-precision tenth is a little above 0.1: 5.50000008 and 20.5000003 both
        // round up.
        {Rgb(200, 50, 255), 10, Rgb(194, 29, 255)},
        {Rgb(200, 200, 200), 255, Rgb(60, 60, 60)},
    };
    // The rows fit c minus (255 - c) times the percent over 100. For 200 at 255 percent, 55 * 2.55
    // = 140.25 rounds to 140, giving 60.
    for (const auto& c : cases)
        EXPECT_EQ(DarkenRGB(c.color, static_cast<std::uint8_t>(c.percent)), c.expected)
            << std::hex << c.color << " " << std::dec << c.percent;
}

TEST(GraphicsMath, ColorToHLS) {
    struct {
        TColor color;
        THls expected;
    } cases[] = {
        {clRed, {0, 126, 252}},
        {clLime, {84, 126, 252}},
        {clBlue, {168, 126, 252}},
        {clWhite, {168, 252, 0}},
        {clBlack, {168, 0, 0}},
        {Rgb(128, 128, 128), {168, 127, 0}},
        {Rgb(255, 0, 255), {210, 126, 252}},
        {Rgb(255, 128, 128), {0, 190, 252}},
        {Rgb(0, 0, 128), {168, 64, 252}},
    };
    // The grey rows (white, black and 128 grey) all expect saturation 0 and hue 168. Lightness
    // runs from 0 for black to 252 for white.
    for (const auto& c : cases) {
        const THls hls = Unpack(ColorToHLS(c.color));
        EXPECT_EQ(hls.h, c.expected.h) << std::hex << c.color;
        EXPECT_EQ(hls.l, c.expected.l) << std::hex << c.color;
        EXPECT_EQ(hls.s, c.expected.s) << std::hex << c.color;
    }
}

TEST(GraphicsMath, FitRectScalesByTheSmallerRatio) {
    struct {
        TRect source, bounds, expected;
    } cases[] = {
        {{0, 0, 16, 8}, {10, 20, 42, 52}, {10, 20, 42, 36}},
        {{5, 5, 13, 21}, {0, 0, 32, 32}, {0, 0, 16, 32}},
        {{0, 0, 3, 3}, {0, 0, 10, 7}, {0, 0, 7, 7}},
        {{0, 0, 30, 10}, {0, 0, 7, 100}, {0, 0, 7, 2}}, // 2.33 is cut
        // A source without width or height: an empty rectangle at the corner, no division.
        {{0, 0, 0, 10}, {4, 4, 50, 50}, {4, 4, 4, 4}},
        {{0, 0, 10, 0}, {4, 4, 50, 50}, {4, 4, 4, 4}},
    };
    // The scale is the smaller of bounds width over source width and bounds height over source
    // height. For example, 16 x 8 into 32 x 32 gives min(2, 4) = 2, so 32 x 16 at the bounds'
    // corner.
    for (const auto& c : cases)
        EXPECT_EQ(FitRect(c.source, c.bounds), c.expected);
}

TEST(GraphicsMath, PlacementOfEachMode) {
    const TRect target{100, 100, 200, 200};
    struct {
        const char* what;
        int sw, sh;
        TQVXDrawFlags flags;
        TQVXPlacementMode mode;
        TRect rect;
    } cases[] = {
        {"natural", 16, 16, 0, plNatural, {100, 100, 116, 116}},
        {"centred", 16, 16, dfCenter, plCentered, {142, 142, 158, 158}},
        {"centred, odd room", 15, 17, dfCenter, plCentered, {142, 141, 157, 158}},
        {"centred, larger than the target", 121, 110, dfCenter, plCentered, {90, 95, 211, 205}},
        {"stretched", 16, 8, dfStretch, plStretched, {100, 100, 200, 200}},
        {"stretch over centre", 16, 8, dfStretch | dfCenter, plStretched, {100, 100, 200, 200}},
        {"width fills", 16, 8, dfStretch | dfKeepWidth, plStretched, {100, 100, 200, 150}},
        {"height fills", 16, 8, dfStretch | dfKeepHeight, plStretched, {100, 100, 300, 200}},
        {"proportional", 16, 8, dfStretch | dfProportional, plStretched, {100, 100, 200, 150}},
        {"width fills, half to even",
         40,
         6,
         dfStretch | dfKeepWidth,
         plStretched,
         {100, 100, 200, 115}}, // 15.0
        {"width fills, 2.5 rounds to 2",
         40,
         1,
         dfStretch | dfKeepWidth,
         plStretched,
         {100, 100, 200, 102}},
        {"keep flags without stretch", 16, 8, dfKeepWidth, plNatural, {100, 100, 116, 108}},
    };
    // Centring truncates half the spare room toward zero. 15 wide leaves 85, and 42.5 gives 142.
    // 121 wide leaves -21, and -10.5 gives 90, so a larger source spills out on both sides. Height
    // fills scales 16 x 8 by 100 / 8 = 12.5, giving 200 x 100, which passes the target's right
    // edge.
    for (const auto& c : cases) {
        const TQVXPlacement p = QVXPlacement(target, c.sw, c.sh, c.flags);
        EXPECT_EQ(p.Mode, c.mode) << c.what;
        EXPECT_EQ(p.Rect, c.rect) << c.what;
        EXPECT_FALSE(p.Nothing) << c.what;
    }
}

TEST(GraphicsMath, TilesAreNotCutAtTheTargetsEdges) {
    struct {
        TRect target;
        int sw, sh;
        int rows, columns;
    } cases[] = {
        {{0, 0, 32, 32}, 16, 16, 4, 4},
        {{0, 0, 33, 10}, 16, 16, 2, 4},
        {{5, 5, 6, 6}, 16, 16, 2, 2},
    };
    // The counts are size div tile size + 2. So 33 / 16 = 2 gives 4 columns and 10 / 16 = 0 gives
    // 2 rows, and the tiles reach past the far edges.
    for (const auto& c : cases) {
        const TQVXPlacement p = QVXPlacement(c.target, c.sw, c.sh, dfTile);
        EXPECT_EQ(p.Mode, plTiled);
        EXPECT_EQ(p.Rows, c.rows);
        EXPECT_EQ(p.Columns, c.columns);
        // The placement itself stays natural: the first tile.
        EXPECT_EQ(p.Rect,
                  (TRect{c.target.Left, c.target.Top, c.target.Left + c.sw, c.target.Top + c.sh}));
    }
}

// The mended fault: a source without width or height divided the aspect-keeping stretch by
// zero. Now every mode places nothing for it.
TEST(GraphicsMath, ZeroSizedSourceDrawsNothingInEveryMode) {
    const TRect target{0, 0, 50, 40};
    for (TQVXDrawFlags flags :
         {TQVXDrawFlags{0}, dfCenter, dfStretch, TQVXDrawFlags(dfStretch | dfKeepWidth),
          TQVXDrawFlags(dfStretch | dfKeepHeight), TQVXDrawFlags(dfStretch | dfProportional),
          dfTile})
        for (auto [sw, sh] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
            // Rows * Columns being 0 means no tile is drawn, even with dfTile.
            const TQVXPlacement p = QVXPlacement(target, sw, sh, flags);
            EXPECT_TRUE(p.Nothing) << flags << " " << sw << "x" << sh;
            EXPECT_EQ(p.Rows * p.Columns, 0);
        }
}
