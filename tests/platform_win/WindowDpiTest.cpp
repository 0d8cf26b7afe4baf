// Resolution at the test prefix's 96 pixels per inch, and at 144 in a child process started
// with the system's LogPixels setting changed for it.
#include <platform/graphics/Dpi.h>
#include <platform/graphics/FontDesc.h>
#include <platform/graphics/WindowDpi.h>
#include <platform/system/Handles.h>

#include "DrawingSupport.h"

#include <gtest/gtest.h>

using namespace qvx;

namespace {

// A bare popup window, owned so that it is destroyed at the end of the test.
TWindowHandle PopupWindow() {
    return TWindowHandle(::CreateWindowExW(0, L"STATIC", L"dpi", WS_POPUP, 0, 0, 50, 50, nullptr,
                                           nullptr, nullptr, nullptr));
}

// The system's own message font height at its own resolution.
int SystemMessageFontHeight() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // lfHeight is negative for a character height in logical pixels.
    return metrics.lfMessageFont.lfHeight;
}

} // namespace

TEST(WindowDpi, At96DpiEverythingIsThe96DpiPixels) {
    // The 96-dpi expectations below hold only at that resolution.
    ASSERT_EQ(SystemDpi(), 96) << "the test prefix runs at 96 pixels per inch";
    TWindowHandle window = PopupWindow();
    ASSERT_TRUE(window.Valid());
    EXPECT_EQ(WindowDpi(window), 96);
    EXPECT_EQ(WindowDpi(nullptr), 96);
    // At 96 dpi scaling leaves every value unchanged, negative ones included.
    for (int value : {10, 13, 41, -11})
        EXPECT_EQ(ScaleForWindow(value, window), value);
    EXPECT_EQ(MessageFontDesc(96).Height, SystemMessageFontHeight());
    // A resolution of 0 stands for the system's own.
    EXPECT_EQ(MessageFontDesc(0).Height, SystemMessageFontHeight()) << "0: the system's";
}

TEST(WindowDpi, MessageFontAtAnotherResolutionScalesItsHeight) {
    const int at96 = MessageFontDesc(96).Height;
    ASSERT_LT(at96, 0);
    // At 144 dpi the height grows by 144/96, so -12 becomes -18; at 192 it doubles to -24.
    EXPECT_EQ(MessageFontDesc(144).Height, MulDivRound(at96, 144, 96));
    EXPECT_EQ(MessageFontDesc(192).Height, 2 * at96);
    EXPECT_EQ(MessageFontDesc(144).Name, MessageFontDesc(96).Name);
    EXPECT_EQ(MessageFontDesc(96).Color, clWindowText);
}

TEST(WindowDpi, At144DpiScaleAndTheMessageFontFollow) {
    // LogPixels is set to 144 for the child process, which runs the disabled WindowDpiAt144 tests.
    test::TUserRegistryValue logPixels(L"Control Panel\\Desktop", L"LogPixels", DWORD{144});
    EXPECT_EQ(test::RunDisabledTestsInChild(u"WindowDpiAt144.*"), 0);
}

// Run by the test above in a process of its own.
TEST(WindowDpiAt144, DISABLED_ScaleAndMessageFont) {
    ASSERT_EQ(SystemDpi(), 144);
    TWindowHandle window = PopupWindow();
    ASSERT_TRUE(window.Valid());
    EXPECT_EQ(WindowDpi(window), 144);
    // 10 * 144 / 96 is exactly 15; 13 gives 19.5 and 41 gives 61.5, which round up to 20 and 62.
    EXPECT_EQ(ScaleForWindow(10, window), 15);
    EXPECT_EQ(ScaleForWindow(13, window), 20);
    EXPECT_EQ(ScaleForWindow(41, window), 62);
    const int at96 = MessageFontDesc(96).Height;
    EXPECT_EQ(MessageFontDesc(WindowDpi(window)).Height, MulDivRound(at96, 144, 96));
    // In the child the system's own message font is already at 144 dpi, so it must match the
    // scaled description.
    EXPECT_EQ(MessageFontDesc(WindowDpi(window)).Height, SystemMessageFontHeight());
}
