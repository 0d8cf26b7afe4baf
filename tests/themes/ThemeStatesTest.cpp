// Themed drawing with the test prefix's visual style switched off (in a child process), and the
// leak check: thousands of drawing calls leave the process's GDI objects where they were.
#include <themes/QVXGraphics.h>
#include <themes/QVXThemes.h>

#include <platform/graphics/StyleServices.h>

#include "platform_win/DrawingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qvx;
using test::MakeBitmap;

namespace {

// The per-user key under which the test writes ThemeActive as "0".
const wchar_t ThemeManagerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

// Counts pixels that are not white; 0 means nothing was drawn.
int NotWhite(const TBitmap& bitmap) {
    const std::vector<TColor> pixels = bitmap.Pixels();
    return static_cast<int>(
        std::count_if(pixels.begin(), pixels.end(), [](TColor c) { return c != clWhite; }));
}

} // namespace

TEST(ThemeStates, WithTheVisualStyleSwitchedOff) {
    // Holds ThemeActive at "0" while the child process runs; the child is expected to return 0.
    test::TUserRegistryValue off(ThemeManagerKey, L"ThemeActive", String(u"0"));
    EXPECT_EQ(test::RunDisabledTestsInChild(u"ThemeOff.*"), 0);
}

// Run by the test above in a process of its own.
TEST(ThemeOff, DISABLED_PlatformModeFallsBackToNone) {
    // The assert stops the test unless the style is really off in this process.
    ASSERT_FALSE(StyleServices().Enabled());
    EXPECT_FALSE(QVXApplication().GetXPThemesSupported());
    EXPECT_FALSE(QVXApplication().GetUseXPThemes());
    // Turning UseXPThemes off and on again cannot turn it on while no style is active.
    QVXApplication().SetUseXPThemes(false);
    QVXApplication().SetUseXPThemes(true);
    EXPECT_FALSE(QVXApplication().GetUseXPThemes()) << "no style is active to turn on";
    TQVXThemeServices& services = QVXThemeServices();
    EXPECT_EQ(services.UseTheme(ttmPlatform), ttmNone);
    // Nothing is registered in the child, so native mode falls back as platform mode does, to
    // ttmNone.
    EXPECT_EQ(services.UseTheme(ttmNative), ttmNone);
    EXPECT_FALSE(services.ThemesEnabled(ttmPlatform)) << "the snapshot says themes are off";
    EXPECT_TRUE(services.ThemesEnabled(ttmNone));
    auto bitmap = MakeBitmap(40, 20, clWhite);
    HDC dc = bitmap->GetCanvas().GetHandle();
    services.DrawElement(ttmPlatform, dc, tbPushButtonNormal, {0, 0, 40, 20});
    services.DrawElement(ttmPlatform, dc, tpBar, {0, 0, 40, 20});
    // Platform drawing draws nothing, and the system size query answers 0.
    EXPECT_EQ(NotWhite(*bitmap), 0);
    EXPECT_EQ(services.GetThemeSysSize(ttmPlatform, teWindow, SM_CXVSCROLL), 0);
    // The library's own drawing does not depend on the style.
    TRect r{0, 0, 40, 20};
    // DrawBevel draws with the canvas, and its pixels show that drawing itself still works.
    EXPECT_TRUE(DrawBevel(bitmap->GetCanvas(), r, 2, 1, clBtnFace, clBtnShadow));
    EXPECT_GT(NotWhite(*bitmap), 0);
}

TEST(ThemeStates, ThousandsOfDrawingCallsLeaveTheGdiObjectsWhereTheyWere) {
    auto target = MakeBitmap(64, 64, clWhite);
    // The fuchsia pixel serves as the transparent colour for the masked, brush-copy and
    // transparent draws.
    auto source = MakeBitmap(8, 6, clLime);
    source->SetPixel(0, 5, clFuchsia);
    TBitmap eightBits;
    eightBits.Assign(source.get());
    // An 8-bit copy so that palette handling is part of every round.
    eightBits.SetPixelFormat(pf8bit);
    TBitmap mask, image;
    CreateMaskedImageFromBitmap(*source, &mask, &image, clFuchsia);
    TIcon icon;
    // TIcon takes ownership of the copy, not of the shared system icon.
    icon.SetHandle(::CopyIcon(::LoadIconW(nullptr, MAKEINTRESOURCEW(32516))));

    // Each round varies pen, brush and font by i, so the canvas has to make new objects instead of
    // reusing one.
    auto round = [&](int i) {
        TCanvas& canvas = target->GetCanvas();
        canvas.GetPen()->SetColor(static_cast<TColor>(i * 7919 & 0xFFFFFF));
        canvas.GetPen()->SetWidth(1 + i % 3);
        canvas.GetBrush()->SetColor(static_cast<TColor>(i * 104729 & 0xFFFFFF));
        canvas.GetBrush()->SetStyle(static_cast<TBrushStyle>(i % 8));
        canvas.GetFont()->SetHeight(-8 - i % 9);
        canvas.GetFont()->SetColor(static_cast<TColor>(i * 31 & 0xFFFFFF));
        canvas.Rectangle({1, 1, 30, 30});
        canvas.RoundRect({2, 2, 20, 20}, 3, 3);
        const TPoint points[] = {{0, 0}, {10, 3}, {4, 9}};
        canvas.Polygon(points);
        canvas.TextOut(3, 3, u"Leak?");
        TRect text{0, 0, 60, 20};
        canvas.DrawText(u"word wrapped text", text, DT_WORDBREAK);
        canvas.Draw(10, 10, *source);
        canvas.StretchDraw({0, 0, 20, 20}, eightBits);
        canvas.Draw(30, 30, icon);
        canvas.BrushCopy({40, 40, 48, 46}, *source, {0, 0, 8, 6}, clFuchsia);
        TRect drawn;
        DrawCanvasRegion(canvas, {0, 0, 40, 40}, &source->GetCanvas(), drawn, nullptr, nullptr,
                         clFuchsia, static_cast<TQVXDrawFlags>(dfTile | dfTransparent),
                         {0, 0, 8, 6});
        DrawCanvasRegion(canvas, {0, 0, 40, 40}, &image.GetCanvas(), drawn, &mask.GetCanvas(),
                         nullptr, clNone, static_cast<TQVXDrawFlags>(dfStretch | dfMasked),
                         {0, 0, 8, 6});
        DrawBitmapExt(canvas, {5, 5, 30, 30}, eightBits, drawn, clNavy,
                      static_cast<TQVXDrawFlags>(dfBrushCopy | dfRealizePalette | dfCenter));
        ClipDrawBitmap(canvas, {5, 5, 30, 30}, *source, clNone, i, dfClipped | dfTile);
        DrawTransparentBitmap(canvas.GetHandle(), *source, 2, 2, {0, 0, 8, 6}, clFuchsia);
        TRect bevel{0, 0, 50, 30};
        DrawBevel(canvas, bevel, static_cast<std::uint8_t>(1 + i % 8), 1 + i % 3, clRed, clBlue);
        TBitmap scratch;
        FillBitmap(&scratch, {0, 0, 9 + i % 5, 7}, clTeal);
        // Alternates between 4-bit and 24-bit so both conversions run, followed by a save and load
        // round trip.
        scratch.SetPixelFormat(i % 2 ? pf4bit : pf24bit);
        scratch.SetSize(12, 12);
        scratch.Mask(clTeal);
        TMemoryStream stream;
        scratch.SaveToStream(stream);
        stream.SetPosition(0);
        scratch.LoadFromStream(stream);
        {
            // Scoped so that the buffer's objects are released before the next round.
            TDoubleBuffer buffer(canvas.GetHandle(), {0, 0, 32, 32}, true);
            buffer.Canvas().Ellipse({0, 0, 32, 32});
            buffer.Flush();
        }
        // Themed drawing and measuring also count toward the objects held by the process.
        TQVXThemeServices& services = QVXThemeServices();
        services.DrawElement(ttmPlatform, canvas.GetHandle(), tbCheckBoxCheckedNormal,
                             {0, 0, 13, 13});
        services.DrawThemeText(ttmPlatform, canvas.GetHandle(), {teButton, 1, 1}, u"x", -1, 0, 0,
                               {0, 0, 20, 20});
        TRect extent;
        services.GetThemeTextExtent(ttmPlatform, canvas.GetHandle(), {teButton, 1, 1}, u"x", -1, 0,
                                    nullptr, extent);
    };

    // The first round makes what the system keeps for the rest of the process. The target's
    // canvas lets go of the pen, brush and font it holds before each count, as which of them it
    // holds (a stock one or its own) depends on the last call.
    round(0);
    // Releases the canvas's current pen, brush and font so the count does not depend on which ones
    // it holds.
    target->GetCanvas().Refresh();
    // The baseline is taken after round 0, once the system's lasting objects exist.
    const int before = test::GdiObjectCount();
    ASSERT_GT(before, 0) << "the count can see objects";
    // 2000 more rounds must end at exactly the baseline.
    for (int i = 1; i <= 2000; ++i)
        round(i);
    target->GetCanvas().Refresh();
    EXPECT_EQ(test::GdiObjectCount(), before);
    // The count moves when objects do: the check can fail.
    TBrushHandle extra(::CreateSolidBrush(RGB(1, 2, 3)));
    EXPECT_EQ(test::GdiObjectCount(), before + 1);
}
