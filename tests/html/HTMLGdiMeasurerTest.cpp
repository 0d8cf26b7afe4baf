// The platform's measurer: what it measures agrees with the platform's text-drawing routine
// in calculate-only mode, its resolution is the screen's, and its fonts are bounded in number
// and all given back.
#include "HTMLTestSupport.h"

#include <platform/system/Handles.h>

using namespace qvx;
using namespace qvx::test;

namespace {

TFontDesc Font(const char16_t* name, std::int32_t height, TFontStyles style = {}) {
    TFontDesc font;
    font.Name = name;
    font.Height = height;
    font.Style = style;
    font.Charset = DEFAULT_CHARSET;
    return font;
}

// The font the measurer's DC holds now.
HFONT SelectedFont(const TQVXGdiMeasurer& measurer) {
    return static_cast<HFONT>(::GetCurrentObject(measurer.DC(), OBJ_FONT));
}

} // namespace

TEST(HTMLGdiMeasurer, AgreesWithDrawTextInCalculateMode) {
    TQVXGdiMeasurer measurer;
    for (const TFontDesc& font : {Font(u"MS Sans Serif", -11), Font(u"Tahoma", -13, {fsBold}),
                                  Font(u"Tahoma", 16, {fsItalic})}) {
        TFontHandle handle;
        {
            LOGFONTW lf{};
            lf.lfHeight = font.Height;
            lf.lfWeight = font.Has(fsBold) ? FW_BOLD : FW_NORMAL;
            lf.lfItalic = font.Has(fsItalic);
            lf.lfCharSet = font.Charset;
            std::copy(font.Name.begin(), font.Name.end(), lf.lfFaceName);
            handle.Reset(::CreateFontIndirectW(&lf));
        }
        ASSERT_TRUE(handle.Valid());
        TMemoryDCHandle dc(::CreateCompatibleDC(nullptr));
        TSelectObject select(dc, handle);
        for (const String& text : {String(u"Hello, world"), String(u"iiiWWW"), String(u"x")}) {
            RECT rect{0, 0, 0, 0};
            ::DrawTextW(dc, AsWide(text), static_cast<int>(text.size()), &rect,
                        DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_BOTTOM);
            EXPECT_EQ(measurer.TextWidth(font, text), rect.right - rect.left) << U8(text);
        }
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        const TQVXTextMetrics metrics = measurer.Metrics(font);
        EXPECT_EQ(metrics.Height, tm.tmHeight);
        EXPECT_EQ(metrics.Descent, tm.tmDescent);
        EXPECT_EQ(metrics.AveCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(metrics.MaxCharWidth, tm.tmMaxCharWidth);
        EXPECT_GT(metrics.Height, 0);
    }
    EXPECT_EQ(measurer.TextWidth(Font(u"Tahoma", -11), u""), 0);
}

TEST(HTMLGdiMeasurer, ResolutionIsTheScreens) {
    TWindowDC screen(nullptr);
    ASSERT_TRUE(screen.Valid());
    EXPECT_EQ(TQVXGdiMeasurer().PixelsPerInch(), ::GetDeviceCaps(screen, LOGPIXELSY));
}

TEST(HTMLGdiMeasurer, TheRendererMeasuresWithItByDefault) {
    TQVXHTMLRender render;
    EXPECT_NE(dynamic_cast<TQVXGdiMeasurer*>(&render.GetMeasurer()), nullptr);
    // Another device's measurer, and null changes nothing.
    TMemoryDCHandle device(::CreateCompatibleDC(nullptr));
    render.SetDC(device);
    auto* measurer = dynamic_cast<TQVXGdiMeasurer*>(&render.GetMeasurer());
    ASSERT_NE(measurer, nullptr);
    render.SetDC(nullptr);
    EXPECT_EQ(&render.GetMeasurer(), measurer);
    render.PrepareText(u"<font size=+2>Hello</font> <b>world</b>", 0, false);
    EXPECT_EQ(Describe(*render.GetData()), "P \"Hello\" \" \" \"world\"");
    EXPECT_GT(render.GetData()->GetTextSize().cx, 0);
}

TEST(HTMLGdiMeasurer, FontsAreBoundedAndGivenBack) {
    HFONT first = nullptr;
    HFONT last = nullptr;
    {
        TQVXGdiMeasurer measurer;
        const HFONT own = SelectedFont(measurer);
        measurer.TextWidth(Font(u"Tahoma", -1), u"abc");
        first = SelectedFont(measurer);
        ASSERT_NE(first, own);
        EXPECT_EQ(::GetObjectType(first), static_cast<DWORD>(OBJ_FONT));
        for (int size = 2; size <= 200; ++size)
            measurer.TextWidth(Font(u"Tahoma", -size), u"abc");
        EXPECT_LE(measurer.KeptFonts(), TQVXGdiMeasurer::kMaxFonts);
        // The first font was let go when the kept ones ran over the bound.
        EXPECT_EQ(::GetObjectType(first), 0u);
        // Measuring still works, and a font asked for again is made again.
        EXPECT_GT(measurer.TextWidth(Font(u"Tahoma", -1), u"abc"), 0);
        last = SelectedFont(measurer);
        EXPECT_EQ(::GetObjectType(last), static_cast<DWORD>(OBJ_FONT));
    }
    // Destroying the measurer frees the font its DC held last (after giving the DC its own).
    EXPECT_EQ(::GetObjectType(last), 0u);
}
