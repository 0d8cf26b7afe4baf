// The style services with the test prefix's visual style on, and switched off for a child
// process.
#include <platform/graphics/Bitmaps.h>
#include <platform/graphics/StyleServices.h>

#include "DrawingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qvx;
using test::MakeBitmap;

namespace {

// Counts the pixels that are not clWhite, which shows whether anything was drawn on a white
// bitmap.
int NotWhite(const TBitmap& bitmap) {
    const std::vector<TColor> pixels = bitmap.Pixels();
    return static_cast<int>(
        std::count_if(pixels.begin(), pixels.end(), [](TColor c) { return c != clWhite; }));
}

// The ThemeManager key's ThemeActive value is set to "0" for the child process that runs the test
// with no visual style.
const wchar_t ThemeManagerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

} // namespace

TEST(StyleServices, AVisualStyleIsOnInTheTestPrefix) {
    EXPECT_TRUE(StyleServices().Available());
    EXPECT_TRUE(StyleServices().Enabled());
    EXPECT_TRUE(StyleServices().IsSystemStyle());
    EXPECT_FALSE(StyleServices().CustomStyleActive());
}

TEST(StyleServices, ThemeHandlesAreOpenedOnceAndClosedOnUpdate) {
    HTHEME button = StyleServices().Theme(teButton);
    ASSERT_NE(button, nullptr);
    // The second request gives the same handle, so themes are opened once and cached.
    EXPECT_EQ(StyleServices().Theme(teButton), button);
    EXPECT_NE(StyleServices().Theme(teProgress), nullptr);
    StyleServices().UpdateThemes();
    EXPECT_NE(StyleServices().Theme(teButton), nullptr) << "opened again when asked";
    // An invented element value gives no theme.
    EXPECT_EQ(StyleServices().Theme(static_cast<TThemedElement>(200)), nullptr);
}

TEST(StyleServices, DrawsElementsAndClipsThem) {
    auto bitmap = MakeBitmap(40, 20, clWhite);
    HDC dc = bitmap->GetCanvas().GetHandle();
    EXPECT_TRUE(
        StyleServices().DrawElement(dc, GetElementDetails(tbPushButtonNormal), {0, 0, 40, 20}));
    EXPECT_GT(NotWhite(*bitmap), 0);
    auto clipped = MakeBitmap(40, 20, clWhite);
    const TRect clip{0, 0, 10, 20};
    EXPECT_TRUE(StyleServices().DrawElement(clipped->GetCanvas().GetHandle(),
                                            GetElementDetails(tbPushButtonNormal), {0, 0, 40, 20},
                                            &clip));
    // Pixels are stored row by row, 40 to a row, so index y * 40 + x; columns 10 to 39 lie outside
    // the clip, whose right edge 10 is excluded.
    const std::vector<TColor> pixels = clipped->Pixels();
    int outside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 40; ++x)
            outside += pixels[y * 40 + x] != clWhite;
    EXPECT_EQ(outside, 0);
    // Something must still be drawn inside the clip, or the check above would pass with nothing
    // drawn at all.
    EXPECT_GT(NotWhite(*clipped), 0);
}

TEST(StyleServices, ColoursSizesContentAndText) {
    auto bitmap = MakeBitmap(60, 30, clWhite);
    HDC dc = bitmap->GetCanvas().GetHandle();
    TColor color = clNone;
    EXPECT_TRUE(
        StyleServices().GetElementColor(GetElementDetails(tbPushButtonNormal), ecTextColor, color));
    EXPECT_NE(color, clNone);
    // An invented colour value makes GetElementColor report failure.
    EXPECT_FALSE(StyleServices().GetElementColor(GetElementDetails(tbPushButtonNormal),
                                                 static_cast<TElementColor>(200), color));
    TSize size;
    EXPECT_TRUE(StyleServices().GetElementSize(dc, GetElementDetails(tbCheckBoxCheckedNormal),
                                               esActual, size));
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    TRect content;
    ASSERT_TRUE(StyleServices().GetElementContentRect(dc, GetElementDetails(tbPushButtonNormal),
                                                      {0, 0, 60, 30}, content));
    EXPECT_GE(content.Left, 0);
    EXPECT_LE(content.Right, 60);
    EXPECT_LT(content.Left, content.Right);
    TRect extent;
    ASSERT_TRUE(StyleServices().MeasureText(dc, GetElementDetails(tbPushButtonNormal), u"Text",
                                            DT_SINGLELINE, nullptr, extent));
    EXPECT_GT(extent.Width(), 0);
    EXPECT_TRUE(StyleServices().DrawText(dc, GetElementDetails(tbPushButtonNormal), u"Text",
                                         {0, 0, 60, 30}, DT_SINGLELINE));
    EXPECT_GT(NotWhite(*bitmap), 0);
}

TEST(StyleServices, SystemAndStyleColoursAreTheSystemColours) {
    EXPECT_EQ(StyleServices().GetSystemColor(clBtnFace), clBtnFace);
    EXPECT_EQ(StyleServices().GetSystemColor(clRed), clRed);
    EXPECT_EQ(StyleServices().GetStyleColor(scEdit), clWindow);
    EXPECT_EQ(StyleServices().GetStyleColor(scWindow), clBtnFace);
    EXPECT_EQ(StyleServices().GetStyleColor(scBorder), clWindowFrame);
}

TEST(StyleServices, WithTheVisualStyleSwitchedOff) {
    // With ThemeActive at "0", the disabled StyleServicesThemeOff tests run in a child process,
    // and a child exit code of 0 means they all passed.
    test::TUserRegistryValue off(ThemeManagerKey, L"ThemeActive", String(u"0"));
    EXPECT_EQ(test::RunDisabledTestsInChild(u"StyleServicesThemeOff.*"), 0);
}

TEST(StyleServicesThemeOff, DISABLED_NothingIsThemed) {
    EXPECT_FALSE(StyleServices().Enabled());
    EXPECT_EQ(StyleServices().Theme(teButton), nullptr);
    auto bitmap = MakeBitmap(40, 20, clWhite);
    HDC dc = bitmap->GetCanvas().GetHandle();
    EXPECT_FALSE(
        StyleServices().DrawElement(dc, GetElementDetails(tbPushButtonNormal), {0, 0, 40, 20}));
    TColor color = clNone;
    EXPECT_FALSE(
        StyleServices().GetElementColor(GetElementDetails(tbPushButtonNormal), ecTextColor, color));
    // The failed draw must leave the bitmap fully white.
    EXPECT_EQ(NotWhite(*bitmap), 0);
}
