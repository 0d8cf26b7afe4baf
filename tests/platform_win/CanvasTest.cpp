/*
 * Drives TCanvas, TMemoryCanvas and TDoubleBuffer against real GDI device contexts and checks the
 * outcome pixel by pixel. Most tests draw on a bitmap from MakeBitmap through its own canvas and
 * read it back with Pixels(), a row-major vector of TColor, so point (x, y) on a bitmap w wide is
 * pixels[y * w + x]. TRawSurface supplies a bare memory DC and remembers its original pen, brush
 * and font, so a test can check that a canvas puts them back. The expected counts follow from the
 * shapes' sizes, with right and bottom edges exclusive.
 */
#include <platform/graphics/Bitmaps.h>
#include <platform/graphics/Canvas.h>

#include "DrawingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qvx;
using test::MakeBitmap;

namespace {

// Counts the exact matches of one colour, so anti-aliased or blended pixels are not counted.
int Count(const std::vector<TColor>& pixels, TColor color) {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
}

// A memory DC with a bitmap of its own, and the objects it held before anything drew on it.
struct TRawSurface {
    // Takes a screen DC only to make a compatible DC and a compatible 20x20 bitmap, then selects
    // the bitmap. The pen, brush and font are read after that selection, so they are the DC's
    // stock objects before any canvas touches it.
    TRawSurface() {
        TWindowDC screen(nullptr);
        dc.Reset(::CreateCompatibleDC(screen));
        bitmap.Reset(::CreateCompatibleBitmap(screen, 20, 20));
        select.emplace(dc.Get(), bitmap.Get());
        pen = ::GetCurrentObject(dc, OBJ_PEN);
        brush = ::GetCurrentObject(dc, OBJ_BRUSH);
        font = ::GetCurrentObject(dc, OBJ_FONT);
    }
    // True only when all three current objects are the ones recorded at construction; a canvas
    // that still has its own pen, brush or font selected makes this false.
    bool HoldsItsOwnObjects() const {
        return ::GetCurrentObject(dc, OBJ_PEN) == pen &&
               ::GetCurrentObject(dc, OBJ_BRUSH) == brush &&
               ::GetCurrentObject(dc, OBJ_FONT) == font;
    }
    // Members are destroyed in reverse order, so select deselects the bitmap first, then the
    // bitmap is deleted, and the DC last.
    TMemoryDCHandle dc;
    TBitmapHandle bitmap;
    // Optional so it can be emplaced in the constructor body, after dc and bitmap have been given
    // their handles.
    std::optional<TSelectObject> select;
    HGDIOBJ pen, brush, font;
};

} // namespace

// Wraps an existing DC that the canvas does not own, then checks the DC's original objects at each
// point where the canvas should let go of its own.
TEST(Canvas, PutsTheDCsOwnObjectsBackWhenItLetsGo) {
    TRawSurface surface;
    {
        TCanvas canvas(surface.dc);
        canvas.GetFont()->SetHeight(-20);
        canvas.Rectangle({0, 0, 10, 10});
        canvas.TextOut(0, 0, u"x");
        // After drawing with a changed font, a rectangle and text, the canvas's own objects are
        // still selected.
        EXPECT_FALSE(surface.HoldsItsOwnObjects());
        // Refresh deselects the canvas's objects; the next Rectangle selects them again.
        canvas.Refresh();
        EXPECT_TRUE(surface.HoldsItsOwnObjects());
        canvas.Rectangle({0, 0, 10, 10});
        // Dropping the handle restores the originals too. After the handle is set again and an
        // ellipse drawn, leaving the scope destroys the canvas, which must restore them once more.
        canvas.SetHandle(nullptr);
        EXPECT_TRUE(surface.HoldsItsOwnObjects());
        canvas.SetHandle(surface.dc);
        canvas.Ellipse({0, 0, 10, 10});
    }
    EXPECT_TRUE(surface.HoldsItsOwnObjects());
}

// A canvas made without a DC has no handle; both drawing and asking for the handle throw
// EInvalidOperation instead of returning null.
TEST(Canvas, WithoutADCItRefusesToDraw) {
    TCanvas canvas;
    EXPECT_FALSE(canvas.HandleAllocated());
    EXPECT_THROW(canvas.FillRect({0, 0, 1, 1}), EInvalidOperation);
    EXPECT_THROW(canvas.GetHandle(), EInvalidOperation);
}

// The 8x8 square from (1,1) to (9,9) gets a one-pixel red outline of 8 * 4 - 4 = 28 pixels and a
// blue inside of 6 * 6 = 36; the remaining 36 of the 100 pixels stay white.
TEST(Canvas, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    auto bitmap = MakeBitmap(10, 10, clWhite);
    TCanvas& canvas = bitmap->GetCanvas();
    canvas.GetPen()->SetColor(clRed);
    canvas.GetBrush()->SetColor(clBlue);
    canvas.Rectangle({1, 1, 9, 9});
    const std::vector<TColor> pixels = bitmap->Pixels();
    EXPECT_EQ(pixels[0], clWhite);
    EXPECT_EQ(pixels[1 * 10 + 1], clRed);
    EXPECT_EQ(pixels[8 * 10 + 8], clRed);
    EXPECT_EQ(pixels[9 * 10 + 9], clWhite) << "right and bottom are exclusive";
    EXPECT_EQ(pixels[4 * 10 + 4], clBlue);
    EXPECT_EQ(Count(pixels, clRed), 28);
    EXPECT_EQ(Count(pixels, clBlue), 36);
}

// Each FillRect fills one pixel of the 4x1 row with the brush colour set just before it, so a
// brush change is picked up by the next call and not by a later one.
TEST(Canvas, ChangesOfPenAndBrushTakeEffectAtTheNextCall) {
    auto bitmap = MakeBitmap(4, 1, clWhite);
    TCanvas& canvas = bitmap->GetCanvas();
    const TColor colors[] = {clRed, clLime, clBlue, clYellow};
    for (int i = 0; i < 4; ++i) {
        canvas.GetBrush()->SetColor(colors[i]);
        canvas.FillRect({i, 0, i + 1, 1});
    }
    EXPECT_EQ(bitmap->Pixels(), (std::vector<TColor>{clRed, clLime, clBlue, clYellow}));
    canvas.GetPen()->SetColor(clBlack);
    canvas.MoveTo(0, 0);
    // LineTo leaves out its end point: the line from x 0 to x 2 blackens pixels 0 and 1 only, and
    // the pen position ends at (2, 0).
    canvas.LineTo(2, 0);
    EXPECT_EQ(canvas.GetPenPos(), (TPoint{2, 0}));
    EXPECT_EQ(bitmap->Pixels(), (std::vector<TColor>{clBlack, clBlack, clBlue, clYellow}));
}

TEST(Canvas, FillAndFrameWithTheBrushAndNothingWhenItIsClear) {
    auto bitmap = MakeBitmap(6, 6, clWhite);
    TCanvas& canvas = bitmap->GetCanvas();
    // Setting the colour clNone switches the style to bsClear, so neither FillRect nor FrameRect
    // paints and all 36 pixels stay white.
    canvas.GetBrush()->SetColor(clNone);
    EXPECT_EQ(canvas.GetBrush()->GetStyle(), bsClear);
    canvas.FillRect({0, 0, 6, 6});
    canvas.FrameRect({0, 0, 6, 6});
    EXPECT_EQ(Count(bitmap->Pixels(), clWhite), 36);
    // A real colour switches the style back to bsSolid. FrameRect draws a one-pixel frame with the
    // brush: the 4x4 square from (1,1) has 4 * 4 - 4 = 12 frame pixels, and its inside, such as
    // (2,2), stays white.
    canvas.GetBrush()->SetColor(clGreen);
    EXPECT_EQ(canvas.GetBrush()->GetStyle(), bsSolid);
    canvas.FrameRect({1, 1, 5, 5});
    const std::vector<TColor> pixels = bitmap->Pixels();
    EXPECT_EQ(Count(pixels, clGreen), 12);
    EXPECT_EQ(pixels[2 * 6 + 2], clWhite);
}

// The shapes are drawn in order, each with its own brush colour, and a point well inside each one
// is checked.
TEST(Canvas, ShapesFillTheirInside) {
    auto bitmap = MakeBitmap(20, 20, clWhite);
    TCanvas& canvas = bitmap->GetCanvas();
    canvas.GetPen()->SetColor(clBlack);
    canvas.GetBrush()->SetColor(clRed);
    const TPoint triangle[] = {{0, 0}, {19, 0}, {0, 19}};
    canvas.Polygon(triangle);
    canvas.GetBrush()->SetColor(clBlue);
    canvas.Ellipse({10, 10, 20, 20});
    canvas.GetBrush()->SetColor(clLime);
    canvas.RoundRect({12, 0, 20, 8}, 3, 3);
    const std::vector<TColor> pixels = bitmap->Pixels();
    // (3,3) lies inside the triangle's long edge from (19,0) to (0,19) and outside the later
    // ellipse and round rectangle.
    EXPECT_EQ(pixels[3 * 20 + 3], clRed);
    EXPECT_EQ(pixels[15 * 20 + 15], clBlue);
    EXPECT_EQ(pixels[4 * 20 + 16], clLime);
    EXPECT_EQ(pixels[19 * 20 + 19], clWhite) << "outside the ellipse's curve";
}

TEST(Canvas, PenWidthStyleAndMode) {
    auto bitmap = MakeBitmap(10, 10, clWhite);
    TCanvas& canvas = bitmap->GetCanvas();
    // A width of 0 reads back as 1.
    canvas.GetPen()->SetWidth(0);
    EXPECT_EQ(canvas.GetPen()->GetWidth(), 1);
    canvas.GetPen()->SetWidth(3);
    canvas.GetPen()->SetColor(clBlack);
    canvas.MoveTo(0, 5);
    // A 3-pixel line along y 5 covers rows 4 to 6; row 2 stays white.
    canvas.LineTo(10, 5);
    std::vector<TColor> pixels = bitmap->Pixels();
    EXPECT_EQ(pixels[4 * 10 + 5], clBlack);
    EXPECT_EQ(pixels[6 * 10 + 5], clBlack);
    EXPECT_EQ(pixels[2 * 10 + 5], clWhite);
    // pmNot inverts whatever is under the pen.
    canvas.GetPen()->SetWidth(1);
    canvas.GetPen()->SetMode(pmNot);
    canvas.MoveTo(0, 0);
    canvas.LineTo(10, 0);
    canvas.MoveTo(0, 5);
    canvas.LineTo(10, 5);
    pixels = bitmap->Pixels();
    // With pmNot, the white row 0 turns black and the black row 5 (from the wide line) turns
    // white.
    EXPECT_EQ(pixels[0], clBlack);
    EXPECT_EQ(pixels[5 * 10 + 5], clWhite);
    // psClear draws nothing.
    canvas.GetPen()->SetMode(pmCopy);
    // The mode goes back to pmCopy first, so only the psClear style accounts for row 8 staying
    // white.
    canvas.GetPen()->SetStyle(psClear);
    canvas.MoveTo(0, 8);
    canvas.LineTo(10, 8);
    EXPECT_EQ(bitmap->Pixels()[8 * 10 + 4], clWhite);
}

// Text draws in the font colour over a background filled with the brush colour, and TextOut moves
// the pen position to the end of the text.
TEST(Canvas, TextTakesTheFontColourAndTheBrushBehindIt) {
    auto bitmap = MakeBitmap(60, 20, clWhite);
    TCanvas& canvas = bitmap->GetCanvas();
    canvas.GetFont()->SetColor(clRed);
    canvas.GetBrush()->SetColor(clYellow);
    canvas.TextOut(0, 0, u"Wg");
    const TSize extent = canvas.TextExtent(u"Wg");
    EXPECT_GT(extent.cx, 0);
    EXPECT_GT(extent.cy, 0);
    // The pen ends at the text's extent, measured with TextExtent on the same string and font.
    EXPECT_EQ(canvas.GetPenPos(), (TPoint{extent.cx, 0}));
    std::vector<TColor> pixels = bitmap->Pixels();
    EXPECT_GT(Count(pixels, clRed), 0);
    EXPECT_GT(Count(pixels, clYellow), 0);
    // A clear brush leaves the background alone.
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.GetFont()->SetColor(clBlue);
    // The second string starts at x 30, and only the columns from 30 on are counted, so this rests
    // on the first string's yellow background ending left of x 30.
    canvas.TextOut(30, 0, u"Wg");
    pixels = bitmap->Pixels();
    int yellowRight = 0, blueRight = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 30; x < 60; ++x) {
            yellowRight += pixels[y * 60 + x] == clYellow;
            blueRight += pixels[y * 60 + x] == clBlue;
        }
    EXPECT_EQ(yellowRight, 0);
    EXPECT_GT(blueRight, 0);
}

TEST(Canvas, DrawTextMeasuresWithoutDrawingAndDrawsWithItsFlags) {
    auto bitmap = MakeBitmap(100, 40, clWhite);
    TCanvas& canvas = bitmap->GetCanvas();
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.GetFont()->SetColor(clBlack);
    // An empty rectangle at (5,5): with DT_CALCRECT, DrawText widens and heightens it to fit the
    // text and returns the height.
    TRect r{5, 5, 5, 5};
    const int height = canvas.DrawText(u"Hello", r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.Left, 5);
    EXPECT_EQ(r.Width(), canvas.TextWidth(u"Hello"));
    EXPECT_EQ(r.Height(), height);
    // The bitmap is 100 * 40 = 4000 pixels, so every one of them is still white after the
    // measuring call.
    EXPECT_EQ(Count(bitmap->Pixels(), clWhite), 4000) << "measuring draws nothing";
    TRect box{0, 0, 100, 40};
    // Right and bottom alignment in the 100x40 box puts all ink in columns 50 and beyond; the
    // clear brush keeps the background white elsewhere.
    canvas.DrawText(u"Hello", box, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    const std::vector<TColor> pixels = bitmap->Pixels();
    int leftHalf = 0, rightHalf = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            (x < 50 ? leftHalf : rightHalf) += pixels[y * 100 + x] != clWhite;
    EXPECT_EQ(leftHalf, 0);
    EXPECT_GT(rightHalf, 0);
}

TEST(Canvas, ALargerFaceMeasuresLarger) {
    auto bitmap = MakeBitmap(4, 4, clWhite);
    TCanvas& canvas = bitmap->GetCanvas();
    const TSize small = canvas.TextExtent(u"Measure");
    // A negative height sets the character height in pixels, here 30; both extents are taken on
    // the same canvas before and after the change.
    canvas.GetFont()->SetHeight(-30);
    const TSize large = canvas.TextExtent(u"Measure");
    EXPECT_GT(large.cx, small.cx);
    EXPECT_GT(large.cy, small.cy);
    // The selected font's tmHeight equals the height TextExtent gives for a single line.
    EXPECT_EQ(canvas.TextMetrics().tmHeight, large.cy);
}

TEST(Canvas, CopyRectStretchesWithTheCopyMode) {
    auto source = MakeBitmap(2, 2, clWhite);
    source->SetPixel(0, 0, clRed);
    auto target = MakeBitmap(4, 4, clBlue);
    // Stretches the 2x2 source to 4x4, so each source pixel becomes a 2x2 block: the red (0,0)
    // fills (0,0) to (1,1), exactly 4 pixels, and (2,2) comes from a white source pixel.
    target->GetCanvas().CopyRect({0, 0, 4, 4}, source->GetCanvas(), {0, 0, 2, 2});
    std::vector<TColor> pixels = target->Pixels();
    EXPECT_EQ(pixels[0], clRed);
    EXPECT_EQ(pixels[1 * 4 + 1], clRed);
    EXPECT_EQ(pixels[2 * 4 + 2], clWhite);
    EXPECT_EQ(Count(pixels, clRed), 4);
    // cmSrcAnd keeps only what both have.
    auto blue = MakeBitmap(4, 4, clBlue);
    // With cmSrcAnd each target pixel is the bitwise AND of source and target: red AND blue gives
    // black at pixel 0, white AND blue keeps blue at pixel 15.
    blue->GetCanvas().SetCopyMode(cmSrcAnd);
    blue->GetCanvas().CopyRect({0, 0, 4, 4}, source->GetCanvas(), {0, 0, 2, 2});
    pixels = blue->Pixels();
    EXPECT_EQ(pixels[0], clBlack);
    EXPECT_EQ(pixels[15], clBlue);
}

TEST(Canvas, DrawsBitmapsWholeStretchedAndTransparent) {
    auto picture = MakeBitmap(2, 2, clLime);
    picture->SetPixel(1, 1, clRed);
    auto target = MakeBitmap(6, 6, clWhite);
    TCanvas& canvas = target->GetCanvas();
    // Draw copies the 2x2 picture at its own size with its top-left at (1,1), so (3,3) is outside
    // it.
    canvas.Draw(1, 1, *picture);
    std::vector<TColor> pixels = target->Pixels();
    EXPECT_EQ(pixels[1 * 6 + 1], clLime);
    EXPECT_EQ(pixels[2 * 6 + 2], clRed);
    EXPECT_EQ(pixels[3 * 6 + 3], clWhite);
    // Stretching 2x2 to 6x6 makes each source pixel a 3x3 block: one red pixel gives 9, three lime
    // pixels give 27.
    canvas.StretchDraw({0, 0, 6, 6}, *picture);
    pixels = target->Pixels();
    EXPECT_EQ(Count(pixels, clRed), 9);
    EXPECT_EQ(Count(pixels, clLime), 27);
    // Transparent: the red pixel (fixed colour) is left out.
    auto again = MakeBitmap(6, 6, clWhite);
    // The transparent colour is set to red and transparency switched on, so the red block is
    // skipped and the white target shows through its 9 pixels.
    picture->SetTransparentColor(clRed);
    picture->SetTransparent(true);
    again->GetCanvas().StretchDraw({0, 0, 6, 6}, *picture);
    pixels = again->Pixels();
    EXPECT_EQ(Count(pixels, clRed), 0);
    EXPECT_EQ(Count(pixels, clWhite), 9);
    EXPECT_EQ(Count(pixels, clLime), 27);
}

TEST(Canvas, DrawsIcons) {
    // The system's shared icon is copied: the TIcon owns what it holds.
    HICON shared = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32516) /* IDI_INFORMATION */);
    // LoadIconW with a null instance returns a shared system icon.
    ASSERT_NE(shared, nullptr);
    TIcon icon;
    // The TIcon gets a copy made with CopyIcon, so it never holds the shared handle itself.
    icon.SetHandle(::CopyIcon(shared));
    auto target = MakeBitmap(64, 64, clWhite);
    target->GetCanvas().Draw(0, 0, icon);
    // Draw puts the icon at its own size from (0,0); StretchDraw scales it into the 16x16 square
    // from (32,32). Pixels are sorted into the top-left quarter, that square, and the rest, which
    // must stay white.
    target->GetCanvas().StretchDraw({32, 32, 48, 48}, icon);
    const std::vector<TColor> pixels = target->Pixels();
    int drawnTopLeft = 0, drawnSmall = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool drawn = pixels[y * 64 + x] != clWhite;
            if (x < 32 && y < 32)
                drawnTopLeft += drawn;
            else if (x >= 32 && x < 48 && y >= 32 && y < 48)
                drawnSmall += drawn;
            else
                outside += drawn;
        }
    EXPECT_GT(drawnTopLeft, 0);
    EXPECT_GT(drawnSmall, 0);
    EXPECT_EQ(outside, 0);
}

TEST(Canvas, BrushCopyPaintsTheColourWithTheBrushOrLeavesItOut) {
    auto picture = MakeBitmap(2, 1, clLime);
    picture->SetPixel(1, 0, clFuchsia);
    auto target = MakeBitmap(2, 1, clWhite);
    TCanvas& canvas = target->GetCanvas();
    canvas.GetBrush()->SetColor(clNavy);
    // BrushCopy copies the picture but paints pixels of the given colour (fuchsia) with the
    // target's brush instead: lime stays lime and fuchsia becomes navy.
    canvas.BrushCopy({0, 0, 2, 1}, *picture, {0, 0, 2, 1}, clFuchsia);
    EXPECT_EQ(target->Pixels(), (std::vector<TColor>{clLime, clNavy}));
    auto shows = MakeBitmap(4, 2, clWhite);
    shows->GetCanvas().GetBrush()->SetStyle(bsClear);
    // With a clear brush the fuchsia pixels are left out. Stretching 2x1 to 4x2 makes each source
    // pixel a 2x2 block, so each row reads lime, lime, white, white.
    shows->GetCanvas().BrushCopy({0, 0, 4, 2}, *picture, {0, 0, 2, 1}, clFuchsia);
    EXPECT_EQ(shows->Pixels(), (std::vector<TColor>{clLime, clLime, clWhite, clWhite, clLime,
                                                    clLime, clWhite, clWhite}));
}

TEST(Canvas, PixelsAndClipping) {
    auto target = MakeBitmap(5, 5, clWhite);
    TCanvas& canvas = target->GetCanvas();
    canvas.SetPixel(2, 3, clTeal);
    EXPECT_EQ(canvas.GetPixel(2, 3), clTeal);
    // Reading outside the 5x5 bitmap returns clNone and does not throw.
    EXPECT_EQ(canvas.GetPixel(50, 50), clNone);
    // With no clipping region set, the clip rectangle is the whole bitmap.
    EXPECT_EQ(canvas.GetClipRect(), (TRect{0, 0, 5, 5}));
    canvas.SetPixel(0, 0, clBtnFace);
    // A system colour such as clBtnFace is stored as its RGB value, so the pixel reads back as
    // ColorToRGB of it, not as the system colour constant.
    EXPECT_EQ(canvas.GetPixel(0, 0), ColorToRGB(clBtnFace)) << "system colours are resolved";
}

TEST(MemoryCanvas, DrawsOffScreenAndCopiesOut) {
    // A canvas that owns an 8x4 offscreen surface and reports that size.
    TMemoryCanvas memory(8, 4);
    EXPECT_EQ(memory.GetWidth(), 8);
    EXPECT_EQ(memory.GetHeight(), 4);
    memory.GetBrush()->SetColor(clMaroon);
    memory.FillRect({0, 0, 8, 4});
    auto target = MakeBitmap(10, 10, clWhite);
    // CopyTo takes a raw HDC and a destination offset; the 8 * 4 = 32 maroon pixels land from
    // (2,2) on the 10x10 target.
    memory.CopyTo(target->GetCanvas().GetHandle(), 2, 2);
    const std::vector<TColor> pixels = target->Pixels();
    EXPECT_EQ(Count(pixels, clMaroon), 32);
    EXPECT_EQ(pixels[2 * 10 + 2], clMaroon);
    // A zero height is raised to 1, so the resized surface is 3x1. The brush stays maroon, so the
    // new surface can be filled with it at once.
    memory.SetSize(3, 0);
    EXPECT_EQ(memory.GetWidth(), 3);
    EXPECT_EQ(memory.GetHeight(), 1);
    memory.FillRect({0, 0, 3, 1});
    EXPECT_EQ(memory.GetPixel(2, 0), clMaroon);
}

TEST(DoubleBuffer, NothingReachesTheTargetBeforeFlush) {
    auto target = MakeBitmap(10, 10, clWhite);
    HDC dc = target->GetCanvas().GetHandle();
    {
        // Buffers the area (2,2) to (8,8) of the target DC. Drawing on its canvas uses the
        // target's coordinates, and nothing reaches the target until Flush.
        TDoubleBuffer buffer(dc, {2, 2, 8, 8});
        buffer.Canvas().GetBrush()->SetColor(clRed);
        // In the target's coordinates, larger than the area: the area alone is copied.
        buffer.Canvas().FillRect({0, 0, 10, 10});
        EXPECT_EQ(Count(target->Pixels(), clWhite), 100);
        // Flush copies only the 6x6 area, 36 red pixels; (1,1), outside it, stays white.
        buffer.Flush();
    }
    std::vector<TColor> pixels = target->Pixels();
    EXPECT_EQ(Count(pixels, clRed), 36);
    EXPECT_EQ(pixels[2 * 10 + 2], clRed);
    EXPECT_EQ(pixels[1 * 10 + 1], clWhite);
    // With the background copied first, what is not painted stays as it was.
    target->SetPixel(5, 5, clBlue);
    {
        // The third argument copies the target's current pixels into the buffer first. The area
        // (4,4) to (7,7) is then copied back whole, so the untouched blue (5,5) and the earlier
        // red (6,6) survive.
        TDoubleBuffer buffer(target->GetCanvas().GetHandle(), {4, 4, 7, 7}, true);
        // Only (4,4) is painted in the buffer.
        buffer.Canvas().SetPixel(4, 4, clLime);
        buffer.Flush();
    }
    pixels = target->Pixels();
    EXPECT_EQ(pixels[4 * 10 + 4], clLime);
    EXPECT_EQ(pixels[5 * 10 + 5], clBlue);
    EXPECT_EQ(pixels[6 * 10 + 6], clRed);
}

TEST(DoubleBuffer, AnExceptionWhilePaintingLeavesTheTargetAsItWas) {
    auto target = MakeBitmap(4, 4, clWhite);
    try {
        // The buffer is painted but never flushed; the throw destroys it during unwinding, and the
        // target keeps all 16 white pixels.
        TDoubleBuffer buffer(target->GetCanvas().GetHandle(), {0, 0, 4, 4});
        buffer.Canvas().GetBrush()->SetColor(clRed);
        buffer.Canvas().FillRect({0, 0, 4, 4});
        throw EInvalidOperation(u"painting failed");
    } catch (const EInvalidOperation&) {
    }
    EXPECT_EQ(Count(target->Pixels(), clWhite), 16);
}
