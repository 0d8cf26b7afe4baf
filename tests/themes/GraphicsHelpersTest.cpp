// The graphics helpers by their pixels: each expected picture is computed here from the
// fixture, pixel by pixel, and compared with what the helper drew.
#include <themes/QVXGraphics.h>

#include "platform_win/DrawingSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace qvx;
using test::MakeBitmap;

namespace {

// An expected picture: a background and the pixels that a rule paints.
struct TPicture {
    int Width, Height;
    std::vector<TColor> Pixels;
    // Each of the width x height pixels starts as the background. The width is widened to
    // std::size_t before the multiply, so the count is never formed in int.
    TPicture(int width, int height, TColor background)
        : Width(width), Height(height),
          Pixels(static_cast<std::size_t>(width) * height, background) {}
    // Coordinates outside the picture are dropped. This lets Frame and Fill take rectangles that
    // run past the edges, as tiles do, without checks of their own.
    void Set(int x, int y, TColor color) {
        if (x >= 0 && y >= 0 && x < Width && y < Height)
            Pixels[static_cast<std::size_t>(y) * Width + x] = color;
    }
    // Visits r row by row, with Right and Bottom excluded, and asks the rule for each pixel. A
    // rule that answers clNone leaves that pixel as it was, which is how left-out colours keep the
    // background.
    void Fill(const TRect& r, const std::function<TColor(int x, int y)>& color) {
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (TColor c = color(x, y); c != clNone)
                    Set(x, y, c);
    }
    // A one-pixel outline inside r, as FrameRect draws it.
    void Frame(const TRect& r, TColor color) {
        // Bottom - 1 and Right - 1 are used because the rectangle is half-open. A rectangle one
        // pixel high writes the same row twice.
        for (int x = r.Left; x < r.Right; ++x) {
            Set(x, r.Top, color);
            Set(x, r.Bottom - 1, color);
        }
        for (int y = r.Top; y < r.Bottom; ++y) {
            Set(r.Left, y, color);
            Set(r.Right - 1, y, color);
        }
    }
};

// The first differing pixels, for the failure message.
std::string Differences(const std::vector<TColor>& actual, const TPicture& expected) {
    // Lists at most eight mismatches, in raster order. A flat index i is shown as (i % Width, i /
    // Width), so with Width 8 index 13 is (5, 1). Colours print in hex, and std::dec is restored
    // for the next coordinates.
    std::ostringstream out;
    int shown = 0;
    for (std::size_t i = 0; i < actual.size() && shown < 8; ++i)
        if (actual[i] != expected.Pixels[i]) {
            out << " (" << i % expected.Width << "," << i / expected.Width << ") is " << std::hex
                << actual[i] << " not " << expected.Pixels[i] << std::dec;
            ++shown;
        }
    return out.str();
}

::testing::AssertionResult SamePicture(const TBitmap& bitmap, const TPicture& expected) {
    // Compares the whole pixel vectors, size included. Returning an AssertionResult lets
    // EXPECT_TRUE print the differing pixels, and lets callers stream the case name after them.
    const std::vector<TColor> actual = bitmap.Pixels();
    if (actual == expected.Pixels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pictures differ:" << Differences(actual, expected);
}

// The fixture source: 3 x 2 pixels, all different; the bottom-left one (its automatic
// transparent colour) is fuchsia.
const TColor SourceColors[6] = {clRed, clLime, clBlue, clFuchsia, clYellow, clAqua};

// Writes SourceColors in raster order, index i at (i % 3, i / 3). Row 0 is red, lime, blue and row
// 1 is fuchsia, yellow, aqua. The white fill is overwritten everywhere.
std::unique_ptr<TBitmap> Source() {
    auto bitmap = MakeBitmap(3, 2, clWhite);
    for (int i = 0; i < 6; ++i)
        bitmap->SetPixel(i % 3, i / 3, SourceColors[i]);
    return bitmap;
}

TColor SourceAt(int x, int y) {
    // Uses the same index as Source, y * 3 + x, with no range check. Callers keep x in 0..2 and y
    // in 0..1, for instance by % 3 and % 2 when tiling.
    return SourceColors[y * 3 + x];
}

// The background of the target pictures: a checkerboard of grey and white, so that every
// pixel a helper leaves out is seen.
TColor Background(int x, int y) {
    // Even x + y gives white and odd gives grey, so (0, 0) is white and (1, 0) grey. None of the
    // six source colours is white or grey, so any source pixel drawn differs from the background
    // under it.
    return (x + y) % 2 ? clGray : clWhite;
}

std::unique_ptr<TBitmap> Target(int width, int height) {
    // The white fill is only a starting state. Every pixel is then set to Background, which
    // matches BackgroundPicture.
    auto bitmap = MakeBitmap(width, height, clWhite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, Background(x, y));
    return bitmap;
}

TPicture BackgroundPicture(int width, int height) {
    // The clWhite here is overwritten by the Fill below, which covers the whole picture with the
    // same checkerboard as Target.
    TPicture picture(width, height, clWhite);
    picture.Fill({0, 0, width, height}, Background);
    return picture;
}

} // namespace

// --- colours ---------------------------------------------------------------------------------

TEST(GraphicsHelpers, LightenAndDarkenResolveSystemColours) {
    // ColorToRGB resolves the system colour to the RGB value the RGB functions take. The Color
    // variants are expected to resolve first and then agree with them, and a percentage of 0 gives
    // the resolved colour back.
    const TColor face = ColorToRGB(clBtnFace);
    EXPECT_EQ(LightenColor(clBtnFace, 0), face);
    EXPECT_EQ(LightenColor(clBtnFace, 30), LightenRGB(face, 30));
    EXPECT_EQ(DarkenColor(clWindowText, 40), DarkenRGB(ColorToRGB(clWindowText), 40));
    // Black lightened by half is 127.5 per channel, which is expected as 0x80.
    EXPECT_EQ(LightenColor(clBlack, 50), static_cast<TColor>(0x808080));
    // 0x646464 is 100 in each channel; darkening it by 50 percent gives 22 (0x16), the same as the
    // DarkenRGB table.
    EXPECT_EQ(DarkenColor(static_cast<TColor>(0x646464), 50), static_cast<TColor>(0x161616));
}

// --- DrawTransparentBitmap -------------------------------------------------------------------

TEST(GraphicsHelpers, DrawTransparentBitmapLeavesTheColourOut) {
    auto source = Source();
    auto target = Target(8, 6);
    // The right two columns of the source at (4, 3); lime (top middle) is transparent.
    DrawTransparentBitmap(target->GetCanvas().GetHandle(), *source, 4, 3, {1, 0, 3, 2}, clLime);
    // The part {1, 0, 3, 2} is source columns 1 and 2, 2 x 2 pixels, so it lands on (4, 3)-(6, 5).
    // Target x maps back to source column x - 4 + 1. Lime at source (1, 0) lands on (4, 3), where
    // the grey background must remain.
    TPicture expected = BackgroundPicture(8, 6);
    expected.Fill({4, 3, 6, 5}, [](int x, int y) {
        const TColor c = SourceAt(x - 4 + 1, y - 3);
        return c == clLime ? clNone : c;
    });
    EXPECT_TRUE(SamePicture(*target, expected));
    // Source() sets all six pixels, so the bitmap's pixel vector must still equal SourceColors in
    // order after the draw.
    const std::vector<TColor> unchanged(std::begin(SourceColors), std::end(SourceColors));
    EXPECT_EQ(source->Pixels(), unchanged) << "the bitmap is left as it was";
    // An empty part draws nothing.
    DrawTransparentBitmap(target->GetCanvas().GetHandle(), *source, 0, 0, {1, 1, 1, 2}, clLime);
    // The part {1, 1, 1, 2} has zero width, so the target must still match the previous
    // expectation exactly.
    EXPECT_TRUE(SamePicture(*target, expected));
}

// --- DrawBevel -------------------------------------------------------------------------------

TEST(GraphicsHelpers, SunkenBevelOfWidthOneAsTheHtmlRuleDrawsIt) {
    auto target = MakeBitmap(12, 8, clWhite);
    TRect r{1, 2, 11, 6};
    // Style 2 with width 1 takes r by reference and moves it one pixel inward on each side.
    EXPECT_TRUE(DrawBevel(target->GetCanvas(), r, 2, 1, clBtnFace, clBtnShadow));
    EXPECT_EQ(r, (TRect{2, 3, 10, 5}));
    // Both colours are resolved to RGB because Pixels() is compared with RGB values.
    const TColor face = ColorToRGB(clBtnFace), shadow = ColorToRGB(clBtnShadow);
    TPicture expected(12, 8, clWhite);
    // Left and top in the shadow (top-left) colour, right and bottom in the face colour; the
    // bottom-left corner belongs to the left edge, the top-right one to the right edge.
    for (int y = 2; y <= 5; ++y)
        expected.Set(1, y, shadow);
    for (int x = 1; x <= 9; ++x)
        expected.Set(x, 2, shadow);
    // The right column spans y 2..4 and the bottom row spans x 2..10, so the face colour never
    // reaches the top-left corner pixel (1, 2).
    for (int y = 2; y <= 4; ++y)
        expected.Set(10, y, face);
    for (int x = 2; x <= 10; ++x)
        expected.Set(x, 5, face);
    EXPECT_TRUE(SamePicture(*target, expected));
}

TEST(GraphicsHelpers, FramesOfEachKindAndWidth) {
    struct {
        int style, width;
        TColor topLeft, bottomRight;
    } cases[] = {
        {3, 1, clRed, clBlue}, {3, 2, clRed, clBlue}, {4, 2, clBlue, clRed}, {4, 3, clBlue, clRed}};
    // Style 4 is expected to draw the same rings as style 3, with the two colours swapped.
    for (const auto& c : cases) {
        auto target = MakeBitmap(14, 12, clWhite);
        TRect r{1, 1, 13, 11};
        // Each case shrinks r by width + 1 on every side, one more than the lines drawn. For width
        // 2, {1, 1, 13, 11} becomes {4, 4, 10, 8}.
        EXPECT_TRUE(DrawBevel(target->GetCanvas(), r, static_cast<std::uint8_t>(c.style), c.width,
                              clRed, clBlue));
        EXPECT_EQ(r, (TRect{1 + c.width + 1, 1 + c.width + 1, 13 - c.width - 1, 11 - c.width - 1}));
        TPicture expected(14, 12, clWhite);
        // Ring i is two one-pixel frames: the bottom-right one first, inset by i + 1 at its
        // top-left, then the top-left one, inset by i + 1 at its bottom-right. The top-left colour
        // therefore wins where they cross. For width 2 and i = 1, these are {2, 2, 13, 11} and {1,
        // 1, 12, 10}.
        for (int i = 0; i < c.width; ++i) {
            expected.Frame({1 + i + 1, 1 + i + 1, 13, 11}, c.bottomRight);
            expected.Frame({1, 1, 13 - i - 1, 11 - i - 1}, c.topLeft);
        }
        EXPECT_TRUE(SamePicture(*target, expected)) << "style " << c.style << " width " << c.width;
    }
}

TEST(GraphicsHelpers, SingleFrameLineDrawsButAnswersFalse) {
    auto target = MakeBitmap(6, 6, clWhite);
    TRect r{1, 1, 5, 5};
    // Style 8 draws one one-pixel outline in the first colour whatever the width (3 here). It
    // still returns false and leaves r unchanged.
    EXPECT_FALSE(DrawBevel(target->GetCanvas(), r, 8, 3, clTeal, clRed));
    EXPECT_EQ(r, (TRect{1, 1, 5, 5}));
    TPicture expected(6, 6, clWhite);
    expected.Frame({1, 1, 5, 5}, clTeal);
    EXPECT_TRUE(SamePicture(*target, expected));
}

TEST(GraphicsHelpers, BevelsThatDrawNothing) {
    // Styles 0, 6, 7 and 9 draw nothing at width 2, and styles 1, 3 and 8 draw nothing at width 0.
    // Each must return false, leave r as given and leave every pixel white.
    for (auto [style, width] : {std::pair{0, 2}, std::pair{6, 2}, std::pair{7, 2}, std::pair{9, 2},
                                std::pair{1, 0}, std::pair{3, 0}, std::pair{8, 0}}) {
        auto target = MakeBitmap(6, 6, clWhite);
        TRect r{1, 1, 5, 5};
        EXPECT_FALSE(DrawBevel(target->GetCanvas(), r, static_cast<std::uint8_t>(style), width,
                               clRed, clBlue))
            << style << "/" << width;
        EXPECT_EQ(r, (TRect{1, 1, 5, 5}));
        EXPECT_TRUE(SamePicture(*target, TPicture(6, 6, clWhite)));
    }
}

TEST(GraphicsHelpers, WideBevelsFillTheirEdgesAndKeepTheCanvasPenAndBrush) {
    struct {
        int style;
        TColor topLeft, bottomRight;
    } cases[] = {{1, clRed, clBlue}, {2, clBlue, clRed}, {5, clBlack, clBlack}};
    for (const auto& c : cases) {
        auto target = MakeBitmap(20, 12, clWhite);
        TCanvas& canvas = target->GetCanvas();
        // The pen and brush get colours DrawBevel is not given, so the checks after the call show
        // it put them back rather than leaving its own.
        canvas.GetPen()->SetColor(clLime);
        canvas.GetBrush()->SetColor(clYellow);
        TRect r{0, 0, 20, 12};
        EXPECT_TRUE(DrawBevel(canvas, r, static_cast<std::uint8_t>(c.style), 3, clRed, clBlue));
        // Width 3 on the full 20 x 12 bitmap leaves {3, 3, 17, 9}. Unlike the frame styles, no
        // extra pixel is taken off.
        EXPECT_EQ(r, (TRect{3, 3, 17, 9}));
        const std::vector<TColor> pixels = target->Pixels();
        // Each sample sits one pixel deep in an edge, away from the corners, so it tests the
        // filled band and not how corners are shared. Style 5 expects black on all four edges
        // whatever colours are passed.
        auto at = [&](int x, int y) { return pixels[y * 20 + x]; };
        EXPECT_EQ(at(1, 5), c.topLeft) << c.style;      // left edge
        EXPECT_EQ(at(8, 1), c.topLeft) << c.style;      // top edge
        EXPECT_EQ(at(18, 5), c.bottomRight) << c.style; // right edge
        EXPECT_EQ(at(8, 10), c.bottomRight) << c.style; // bottom edge
        EXPECT_EQ(at(10, 6), clWhite) << c.style;       // inside
        EXPECT_EQ(canvas.GetPen()->GetColor(), clLime);
        EXPECT_EQ(canvas.GetBrush()->GetColor(), clYellow);
        // After the call the pen style must also be solid.
        EXPECT_EQ(canvas.GetPen()->GetStyle(), psSolid);
    }
}

// --- FillBitmap, masks -----------------------------------------------------------------------

TEST(GraphicsHelpers, FillBitmapSizesAndFills) {
    // A default TBitmap starts empty. FillBitmap sizes it to the rectangle, so {5, 5, 9, 7} gives
    // 4 x 2, which is eight pixels.
    TBitmap bitmap;
    FillBitmap(&bitmap, {5, 5, 9, 7}, clMaroon);
    EXPECT_EQ(bitmap.GetWidth(), 4);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    EXPECT_EQ(bitmap.Pixels(), std::vector<TColor>(8, clMaroon));
    // With clNone the bitmap is resized to 3 x 2 but not painted, and the six pixels it keeps are
    // expected to be maroon.
    FillBitmap(&bitmap, {0, 0, 3, 2}, clNone);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.Pixels(), std::vector<TColor>(6, clMaroon)) << "clNone only sizes";
    // {4, 4, 4, 9} has zero width, so the earlier 3 x 2 size must stay.
    FillBitmap(&bitmap, {4, 4, 4, 9}, clRed);
    EXPECT_EQ(bitmap.GetWidth(), 3) << "an empty rectangle does nothing";
    // A null bitmap has no expectation here; the test only needs the call to return.
    FillBitmap(nullptr, {0, 0, 3, 3}, clRed);
}

TEST(GraphicsHelpers, MaskedImageSplitsAPicture) {
    auto source = Source();
    TBitmap mask, image;
    // Blue, at (2, 0), is the only matching pixel. So the mask is white there and black elsewhere,
    // and the image keeps every colour but blacks out that pixel.
    CreateMaskedImageFromBitmap(*source, &mask, &image, clBlue);
    EXPECT_TRUE(mask.GetMonochrome());
    EXPECT_EQ(mask.Pixels(),
              (std::vector<TColor>{clBlack, clBlack, clWhite, clBlack, clBlack, clBlack}));
    EXPECT_EQ(image.Pixels(),
              (std::vector<TColor>{clRed, clLime, clBlack, clFuchsia, clYellow, clAqua}));
    // A part of a canvas, into a monochrome mask that is reused.
    CreateMaskedImage(source->GetCanvas(), {1, 0, 3, 2}, &mask, &image, clYellow);
    // The region {1, 0, 3, 2} is 2 x 2: lime and blue over yellow and aqua. Yellow is third in
    // raster order, so the third mask pixel is white and the third image pixel black.
    EXPECT_EQ(mask.Pixels(), (std::vector<TColor>{clBlack, clBlack, clWhite, clBlack}));
    EXPECT_EQ(image.Pixels(), (std::vector<TColor>{clLime, clBlue, clBlack, clAqua}));
    TBitmap untouched;
    // With either output null, the call must leave the other bitmap empty.
    CreateMaskedImageFromBitmap(*source, nullptr, &untouched, clBlue);
    CreateMaskedImageFromBitmap(*source, &untouched, nullptr, clBlue);
    EXPECT_TRUE(untouched.Empty());
}

// --- DrawCanvasRegion: placement -------------------------------------------------------------

namespace {

// One DrawCanvasRegion case. It holds the target rectangle and flags, the rectangle the call
// should report through drawn, and the places where the 3 x 2 source should appear.
struct TPlacementCase {
    const char* what;
    TRect target;
    TQVXDrawFlags flags;
    TRect drawn;
    // Where the source lands and at what scale (whole pixels).
    std::vector<TRect> places;
};

// Expected picture: the background, with each place showing the source scaled to it.
TPicture Placed(int width, int height, const std::vector<TRect>& places) {
    TPicture expected = BackgroundPicture(width, height);
    // Maps each pixel of a place back to the source by whole-pixel scaling. With place {2, 3, 8,
    // 7}, x = 5 gives (5 - 2) * 3 / 6 = 1, which is column 1. Pixels of places that run past the
    // picture are dropped by Set.
    for (const TRect& place : places)
        expected.Fill(place, [&](int x, int y) {
            return SourceAt((x - place.Left) * 3 / place.Width(),
                            (y - place.Top) * 2 / place.Height());
        });
    return expected;
}

} // namespace

TEST(GraphicsHelpers, EachPlacementModeOnTheFixture) {
    // Centred puts 3 x 2 into 12 x 8 at left 2 + (12 - 3) / 2 = 6 and top 3 + 3 = 6. Width fills
    // scales by 9 / 3 = 3 to 9 x 6. Height fills scales by 4 / 2 = 2 to 6 x 4, which passes the
    // target's right edge at 5. Proportional uses min(15 / 3, 14 / 2) = 5, giving 15 x 10.
    const TPlacementCase cases[] = {
        {"natural", {2, 3, 14, 11}, 0, {2, 3, 5, 5}, {{2, 3, 5, 5}}},
        {"centred", {2, 3, 14, 11}, dfCenter, {6, 6, 9, 8}, {{6, 6, 9, 8}}},
        {"stretched", {2, 3, 8, 7}, dfStretch, {2, 3, 8, 7}, {{2, 3, 8, 7}}},
        {"width fills", {1, 1, 10, 14}, dfStretch | dfKeepWidth, {1, 1, 10, 7}, {{1, 1, 10, 7}}},
        {"height fills", {1, 1, 5, 5}, dfStretch | dfKeepHeight, {1, 1, 7, 5}, {{1, 1, 7, 5}}},
        {"proportional",
         {0, 0, 15, 14},
         dfStretch | dfProportional,
         {0, 0, 15, 10},
         {{0, 0, 15, 10}}},
        // Tiles start at the target's corner and run past its edges: (4 div 2 + 2) rows and
        // (4 div 3 + 2) columns.
        {"tiled",
         {1, 1, 5, 5},
         dfTile,
         {1, 1, 4, 3},
         {{1, 1, 4, 3},
          {4, 1, 7, 3},
          {7, 1, 10, 3},
          {1, 3, 4, 5},
          {4, 3, 7, 5},
          {7, 3, 10, 5},
          {1, 5, 4, 7},
          {4, 5, 7, 7},
          {7, 5, 10, 7},
          {1, 7, 4, 9},
          {4, 7, 7, 9},
          {7, 7, 10, 9}}},
    };
    for (const TPlacementCase& c : cases) {
        auto source = Source();
        auto target = Target(16, 16);
        // drawn starts at a value no case expects, so each case proves DrawCanvasRegion wrote it.
        TRect drawn{-1, -1, -1, -1};
        // The mask and bitmap are null, the colour is clNone and the source is the whole 3 x 2;
        // only the flags and target differ between cases.
        DrawCanvasRegion(target->GetCanvas(), c.target, &source->GetCanvas(), drawn, nullptr,
                         nullptr, clNone, c.flags, {0, 0, 3, 2});
        EXPECT_EQ(drawn, c.drawn) << c.what;
        EXPECT_TRUE(SamePicture(*target, Placed(16, 16, c.places))) << c.what;
    }
}

TEST(GraphicsHelpers, CentredSourceIsReportedWhereItWasDrawn) {
    auto source = MakeBitmap(16, 16, clRed);
    auto target = MakeBitmap(220, 220, clWhite);
    TRect drawn;
    DrawCanvasRegion(target->GetCanvas(), {100, 100, 200, 200}, &source->GetCanvas(), drawn,
                     nullptr, nullptr, clNone, dfCenter, {0, 0, 16, 16});
    // A 16-pixel source in a 100-pixel target starts at 100 + (100 - 16) / 2 = 142. So drawn
    // reports the rectangle actually drawn, not the target.
    EXPECT_EQ(drawn, (TRect{142, 142, 158, 158}));
    TPicture expected(220, 220, clWhite);
    expected.Fill({142, 142, 158, 158}, [](int, int) { return clRed; });
    EXPECT_TRUE(SamePicture(*target, expected));
}

TEST(GraphicsHelpers, StretchingSetsColourOnColourStretchMode) {
    auto source = Source();
    auto target = Target(8, 8);
    // BLACKONWHITE is set first, so the check after the call shows it switched the DC to
    // COLORONCOLOR and left it there.
    TCanvas& canvas = target->GetCanvas();
    ::SetStretchBltMode(canvas.GetHandle(), BLACKONWHITE);
    TRect drawn;
    DrawCanvasRegion(canvas, {0, 0, 6, 4}, &source->GetCanvas(), drawn, nullptr, nullptr, clNone,
                     dfStretch, {0, 0, 3, 2});
    EXPECT_EQ(::GetStretchBltMode(canvas.GetHandle()), COLORONCOLOR);
}

// The mended fault: a source region without width or height divided the aspect-keeping
// stretch by zero; now it draws nothing in every mode.
TEST(GraphicsHelpers, ZeroSizedSourceRegionDrawsNothing) {
    // Each mode is tried with a zero-width source {0, 0, 0, 2} and a zero-height one {1, 1, 3, 1}.
    for (TQVXDrawFlags flags :
         {TQVXDrawFlags{0}, dfCenter, dfStretch, TQVXDrawFlags(dfStretch | dfKeepWidth),
          TQVXDrawFlags(dfStretch | dfKeepHeight), TQVXDrawFlags(dfStretch | dfProportional),
          dfTile})
        for (const TRect& src : {TRect{0, 0, 0, 2}, TRect{1, 1, 3, 1}}) {
            auto source = Source();
            auto target = Target(10, 10);
            TRect drawn;
            DrawCanvasRegion(target->GetCanvas(), {1, 1, 9, 9}, &source->GetCanvas(), drawn,
                             nullptr, nullptr, clNone, flags, src);
            EXPECT_TRUE(SamePicture(*target, BackgroundPicture(10, 10))) << flags;
            EXPECT_EQ(drawn, (TRect{1, 1, 9, 9})) << "reported as the target";
        }
}

TEST(GraphicsHelpers, EmptyTargetDrawsNothingAndReportsNothing) {
    auto source = Source();
    auto target = Target(6, 6);
    // drawn starts non-empty so its reset to an empty TRect can be seen. The target {3, 3, 3, 5}
    // has zero width.
    TRect drawn{1, 2, 3, 4};
    DrawCanvasRegion(target->GetCanvas(), {3, 3, 3, 5}, &source->GetCanvas(), drawn, nullptr,
                     nullptr, clNone, 0, {0, 0, 3, 2});
    EXPECT_EQ(drawn, TRect{});
    EXPECT_TRUE(SamePicture(*target, BackgroundPicture(6, 6)));
}

// --- DrawCanvasRegion: transparency ----------------------------------------------------------

TEST(GraphicsHelpers, EachTransparencyKindOnTheFixture) {
    // place is the source's own 3 x 2 size at (2, 1), so there is no scaling: target (x, y) shows
    // source (x - 2, y - 1).
    const TRect place{2, 1, 5, 3};
    auto source = Source();
    // By colour: yellow is left out.
    {
        auto target = Target(8, 5);
        TRect drawn;
        // Yellow sits at source (1, 1), which is target (3, 2); that pixel must keep its grey
        // background.
        DrawCanvasRegion(target->GetCanvas(), place, &source->GetCanvas(), drawn, nullptr, nullptr,
                         clYellow, dfTransparent, {0, 0, 3, 2});
        TPicture expected = BackgroundPicture(8, 5);
        expected.Fill(place, [](int x, int y) {
            const TColor c = SourceAt(x - 2, y - 1);
            return c == clYellow ? clNone : c;
        });
        EXPECT_TRUE(SamePicture(*target, expected)) << "by colour";
    }
    // By colour with clNone: an opaque copy.
    {
        auto target = Target(8, 5);
        TRect drawn;
        DrawCanvasRegion(target->GetCanvas(), place, &source->GetCanvas(), drawn, nullptr, nullptr,
                         clNone, dfTransparent, {0, 0, 3, 2});
        EXPECT_TRUE(SamePicture(*target, Placed(8, 5, {place}))) << "clNone";
    }
    // Masked: a mask canvas marks red and aqua transparent over the masked image.
    {
        TBitmap mask, image;
        // The red mask marks (0, 0) white. The two SetPixel calls add aqua at (2, 1) by hand,
        // white in the mask and black in the image, the same pairing CreateMaskedImageFromBitmap
        // gives blue in the earlier test.
        CreateMaskedImageFromBitmap(*source, &mask, &image, clRed);
        mask.SetPixel(2, 1, clWhite);
        image.SetPixel(2, 1, clBlack);
        auto target = Target(8, 5);
        TRect drawn;
        // The image canvas is the source, the mask canvas goes in the mask slot, and the colour is
        // clNone.
        DrawCanvasRegion(target->GetCanvas(), place, &image.GetCanvas(), drawn, &mask.GetCanvas(),
                         nullptr, clNone, dfMasked, {0, 0, 3, 2});
        TPicture expected = BackgroundPicture(8, 5);
        expected.Fill(place, [](int x, int y) {
            const TColor c = SourceAt(x - 2, y - 1);
            return (c == clRed || c == clAqua) ? clNone : c;
        });
        EXPECT_TRUE(SamePicture(*target, expected)) << "masked";
    }
    // Brush copy: the bitmap's own transparent colour (fuchsia, bottom left) painted navy.
    {
        auto target = Target(8, 5);
        TRect drawn;
        // There is no source canvas: the bitmap itself is passed, and its automatic transparent
        // colour is replaced by the clNavy given.
        DrawCanvasRegion(target->GetCanvas(), place, nullptr, drawn, source.get(), nullptr, clNavy,
                         dfBrushCopy, {0, 0, 3, 2});
        TPicture expected = BackgroundPicture(8, 5);
        expected.Fill(place, [](int x, int y) {
            const TColor c = SourceAt(x - 2, y - 1);
            return c == clFuchsia ? clNavy : c;
        });
        EXPECT_TRUE(SamePicture(*target, expected)) << "brush copy";
        // The target's brush keeps the navy colour after the call.
        EXPECT_EQ(target->GetCanvas().GetBrush()->GetColor(), clNavy);
    }
}

TEST(GraphicsHelpers, TransparencyIsAppliedToEveryTile) {
    auto source = Source();
    auto target = Target(10, 6);
    TRect drawn;
    // The 4 x 2 target gets 3 rows and 3 columns of uncut 3 x 2 tiles, covering {0, 0, 9, 6}. Blue
    // at each tile's (2, 0) must show the background.
    DrawCanvasRegion(target->GetCanvas(), {0, 0, 4, 2}, &source->GetCanvas(), drawn, nullptr,
                     nullptr, clBlue, dfTile | dfTransparent, {0, 0, 3, 2});
    TPicture expected = BackgroundPicture(10, 6);
    // 2 div 2 + 2 rows, 4 div 3 + 2 columns.
    expected.Fill({0, 0, 9, 6}, [](int x, int y) {
        const TColor c = SourceAt(x % 3, y % 2);
        return c == clBlue ? clNone : c;
    });
    EXPECT_TRUE(SamePicture(*target, expected));
}

// --- clipping and palettes -------------------------------------------------------------------

TEST(GraphicsHelpers, ClipDrawBitmapDrawsNothingOutsideTheTargetEvenWhenTiling) {
    auto source = Source();
    auto target = Target(12, 10);
    TCanvas& canvas = target->GetCanvas();
    // Tiling 3 x 2 tiles from (1, 1) would cover (1, 1)-(10, 7). dfClipped keeps only the 4 x 3
    // target, so target x maps to source column (x - 1) % 3.
    ClipDrawBitmap(canvas, {1, 1, 5, 4}, *source, clNone, 0, dfClipped | dfTile);
    TPicture expected = BackgroundPicture(12, 10);
    expected.Fill({1, 1, 5, 4}, [](int x, int y) { return SourceAt((x - 1) % 3, (y - 1) % 2); });
    EXPECT_TRUE(SamePicture(*target, expected));
    // The clipping is gone afterwards.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 0 when the DC has no clipping region, so the helper must remove the clip
    // it set.
    EXPECT_EQ(::GetClipRgn(canvas.GetHandle(), region), 0);
    ::DeleteObject(region);
    // Without dfClipped the tiles run past the target.
    auto unclipped = Target(12, 10);
    ClipDrawBitmap(unclipped->GetCanvas(), {1, 1, 5, 4}, *source, clNone, 0, dfTile);
    // Unclipped tiles start at x = 1, 4, 7 and y = 1, 3, 5. So (7, 4), past the target's right
    // edge at 5, shows source pixel (0, 1).
    EXPECT_EQ(unclipped->GetPixel(7, 4), SourceAt(0, 1));
}

TEST(GraphicsHelpers, ClipPositionMovesTheClippingRegion) {
    auto source = MakeBitmap(2, 2, clRed);
    auto target = MakeBitmap(12, 12, clWhite);
    // Target (0, 0, 6, 6) tiled, clipped to the target moved by (3, 2): the tiles show in
    // (3, 2)-(9, 8) only.
    const std::int32_t pos = 3 | (2 << 16);
    // The position packs x in the low 16 bits and y in the high ones, so pos is (3, 2). Only the
    // clip moves while the tiles still start at (0, 0), and the all-red 2 x 2 source makes every
    // tile look the same inside (3, 2)-(9, 8).
    ClipDrawBitmap(target->GetCanvas(), {0, 0, 6, 6}, *source, clNone, pos, dfClipped | dfTile);
    TPicture expected(12, 12, clWhite);
    expected.Fill({3, 2, 9, 8}, [](int, int) { return clRed; });
    EXPECT_TRUE(SamePicture(*target, expected));
}

TEST(GraphicsHelpers, ClipDrawCanvasWithAMaskAndBrushCopyThroughTheBitmapEntryPoints) {
    auto source = Source();
    auto target = Target(8, 6);
    // Lime becomes the bitmap's transparent colour, so with dfBrushCopy the lime pixel takes the
    // clMaroon brush.
    source->SetTransparentColor(clLime);
    TRect drawn;
    DrawBitmapExt(target->GetCanvas(), {1, 1, 4, 3}, *source, drawn, clMaroon, dfBrushCopy);
    EXPECT_EQ(drawn, (TRect{1, 1, 4, 3}));
    TPicture expected = BackgroundPicture(8, 6);
    expected.Fill({1, 1, 4, 3}, [](int x, int y) {
        const TColor c = SourceAt(x - 1, y - 1);
        return c == clLime ? clMaroon : c;
    });
    EXPECT_TRUE(SamePicture(*target, expected));
    // Flags 0 and clNone draw the source at natural size at (4, 3), which is {4, 3, 7, 5}.
    // expected keeps the first drawing, so both must survive.
    DrawBitmapExt(target->GetCanvas(), {4, 3, 8, 6}, *source, drawn, clNone, 0);
    expected.Fill({4, 3, 7, 5}, [](int x, int y) { return SourceAt(x - 4, y - 3); });
    EXPECT_TRUE(SamePicture(*target, expected));
}

TEST(GraphicsHelpers, PaletteIsRealisedWhileDrawingAndTakenOutAfter) {
    auto source = Source();
    // The source gets an 8-bit pixel format. After each call, the palette selected into the DC
    // must be the one selected before.
    source->SetPixelFormat(pf8bit);
    auto target = Target(6, 4);
    HDC dc = target->GetCanvas().GetHandle();
    const HGDIOBJ before = ::GetCurrentObject(dc, OBJ_PAL);
    TRect drawn;
    DrawBitmapExt(target->GetCanvas(), {0, 0, 3, 2}, *source, drawn, clNone, dfRealizePalette);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PAL), before);
    // ClipDrawBitmap with clipping is checked the same way as DrawBitmapExt, and both copies must
    // match the plain source pixels.
    ClipDrawBitmap(target->GetCanvas(), {3, 2, 6, 4}, *source, clNone, 0,
                   dfRealizePalette | dfClipped);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PAL), before);
    TPicture expected = BackgroundPicture(6, 4);
    expected.Fill({0, 0, 3, 2}, [](int x, int y) { return SourceAt(x, y); });
    expected.Fill({3, 2, 6, 4}, [](int x, int y) { return SourceAt(x - 3, y - 2); });
    EXPECT_TRUE(SamePicture(*target, expected));
}
