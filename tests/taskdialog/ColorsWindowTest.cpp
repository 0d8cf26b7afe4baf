// The emulated dialog's colours in a real window: a scheme given to the window (high contrast
// without changing the system's setting) reaches every part, the main instruction stays
// readable on the system's own scheme, and no icon shows its magenta key.
#include <platform/graphics/Bitmaps.h>
#include <platform/graphics/Graphics.h>
#include <taskdialog/QVXCollapseButton.h>
#include <taskdialog/QVXCommandLinkButton.h>
#include <taskdialog/QVXCustomTaskDialog.h>
#include <taskdialog/QVXTaskDialogColors.h>
#include <taskdialog/QVXTaskLabel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace qvx;

namespace {

constexpr TColor Rgb(int r, int g, int b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr TColor kMagenta = Rgb(255, 0, 255);

// A high-contrast scheme with a distinct colour for each role, so that a part that takes the
// wrong one shows.
TTaskDialogSystemColors HighContrastSystem() {
    TTaskDialogSystemColors s;
    s.HighContrast = true;
    s.Window = Rgb(0, 0, 0);
    s.WindowText = Rgb(255, 255, 255);
    s.ButtonFace = Rgb(20, 20, 40);
    s.ButtonText = Rgb(250, 250, 200);
    s.HotLight = Rgb(255, 255, 0);
    s.Highlight = Rgb(26, 235, 255);
    s.HighlightText = Rgb(1, 1, 1);
    s.GrayText = Rgb(63, 242, 63);
    return s;
}

const TASKDIALOG_BUTTON kLinks[] = {{200, L"&First\nA note"}, {201, L"Second"}};

TASKDIALOGCONFIG Record() {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(TASKDIALOGCONFIG);
    config.dwFlags = 0x0001 /* links */ | 0x0010 /* command links */ | 0x0040 /* footer area */ |
                     0x0080 /* expanded */;
    config.pszWindowTitle = L"Colours";
    config.pszMainInstruction = L"Main instruction";
    config.pszContent = L"Content with <a href=\"x\">a link</a>";
    config.pszExpandedInformation = L"Expanded information";
    config.pszVerificationText = L"Verification";
    config.pszFooter = L"Footer with <a href=\"y\">a link</a>";
    config.pszMainIcon = MAKEINTRESOURCEW(65532); // shield
    config.pszFooterIcon = MAKEINTRESOURCEW(65532);
    config.cButtons = 2;
    config.pButtons = kLinks;
    config.dwCommonButtons = 1 | 8;
    return config;
}

class DialogColors : public ::testing::Test {
protected:
    // Built with the given scheme (none: the system's), shown without activation.
    TQVXCustomTaskDialog& Build(const TTaskDialogColors* scheme) {
        dialog = std::make_unique<TQVXCustomTaskDialog>(nullptr);
        config = Record();
        dialog->SetConfig(config);
        if (scheme)
            dialog->SetColorScheme(*scheme);
        dialog->BuildDialog();
        // The elevated look shows the shield on the first command link too.
        ::SendMessageW(dialog->Handle(), TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, 200, TRUE);
        ::ShowWindow(dialog->Handle(), SW_SHOWNOACTIVATE);
        ::UpdateWindow(dialog->Handle());
        return *dialog;
    }
    void TearDown() override {
        if (dialog)
            ::ShowWindow(dialog->Handle(), SW_HIDE);
        dialog.reset();
    }
    // The window as it is on the screen, children included, from its outer top-left corner.
    std::vector<TColor> Pixels() {
        HWND window = dialog->Handle();
        ::RedrawWindow(window, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        TBitmap bitmap(dialog->GetWidth(), dialog->GetHeight(), pf32bit);
        {
            HDC screen = ::GetWindowDC(window);
            ::BitBlt(bitmap.GetCanvas().GetHandle(), 0, 0, dialog->GetWidth(), dialog->GetHeight(),
                     screen, 0, 0, SRCCOPY);
            ::ReleaseDC(window, screen);
        }
        bitmap.FreeCanvasContext();
        const auto pixels = bitmap.Pixels();
        return std::vector<TColor>(pixels.begin(), pixels.end());
    }
    // The colour at a point of a control's client area in a picture from Pixels().
    TColor At(const std::vector<TColor>& pixels, const TControl& control, int x, int y) const {
        RECT outer{};
        ::GetWindowRect(dialog->Handle(), &outer);
        const TPoint p = control.ClientToScreen({x, y});
        return pixels[static_cast<std::size_t>((p.Y - outer.top) * dialog->GetWidth() + p.X -
                                               outer.left)];
    }
    std::unique_ptr<TQVXCustomTaskDialog> dialog;
    TASKDIALOGCONFIG config{};
};

TEST_F(DialogColors, HighContrastSchemeReachesEveryPart) {
    const TTaskDialogSystemColors s = HighContrastSystem();
    const TTaskDialogColors scheme = QVXResolveTaskDialogColors(s);
    TQVXCustomTaskDialog& d = Build(&scheme);
    EXPECT_EQ(d.ColorScheme(), scheme);
    EXPECT_EQ(ColorToRGB(d.GetColor()), s.Window);
    for (TPanel* strip : {d.ButtonPanel(), d.FooterPanel(), d.ExpandedInfoPanel()}) {
        SCOPED_TRACE(strip == d.ButtonPanel() ? "button strip" : "footer or expanded strip");
        EXPECT_EQ(ColorToRGB(strip->GetColor()), s.ButtonFace);
        EXPECT_EQ(ColorToRGB(strip->GetFont()->GetColor()), s.ButtonText);
    }
    EXPECT_EQ(ColorToRGB(d.MainInstructionLabel()->GetFont()->GetColor()), s.WindowText);
    EXPECT_EQ(ColorToRGB(d.ContentLabel()->GetFont()->GetColor()), s.WindowText);
    EXPECT_EQ(ColorToRGB(d.FooterLabel()->GetFont()->GetColor()), s.ButtonText);
    for (TQVXTaskLabel* label :
         {d.MainInstructionLabel(), d.ContentLabel(), d.FooterLabel(), d.ExpandedTextLabel()}) {
        EXPECT_EQ(label->GetLinkColor(), s.HotLight);
        EXPECT_EQ(label->GetSelectedLinkColor(), s.HighlightText);
        EXPECT_EQ(label->GetSelectedLinkBackground(), s.Highlight);
    }
    ASSERT_EQ(d.Buttons().size(), 2u);
    for (TWinControl* button : d.Buttons()) {
        auto* link = dynamic_cast<TQVXCommandLinkButton*>(button);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetColors().Caption, s.HotLight);
        EXPECT_EQ(link->GetColors().Background, s.Window);
    }

    // And on the screen: the strips in button face, the links' captions in hot-light.
    const std::vector<TColor> pixels = Pixels();
    for (TPanel* strip : {d.ButtonPanel(), d.FooterPanel(), d.ExpandedInfoPanel()})
        EXPECT_EQ(At(pixels, *strip, strip->GetClientWidth() - 3, strip->GetClientHeight() - 3),
                  s.ButtonFace);
    int captionPixels = 0;
    TWinControl& first = *d.Buttons().front();
    for (int y = 0; y < first.GetHeight(); ++y)
        for (int x = 0; x < first.GetWidth(); ++x)
            captionPixels += At(pixels, first, x, y) == s.HotLight;
    EXPECT_GT(captionPixels, 20) << "no caption drawn in the hot-light colour";
}

TEST_F(DialogColors, NoPictureBackgroundShowsOnAnyBackground) {
    for (const bool highContrast : {false, true}) {
        SCOPED_TRACE(highContrast ? "high contrast" : "system colours");
        TTaskDialogSystemColors s = HighContrastSystem();
        s.HighContrast = highContrast;
        const TTaskDialogColors scheme = QVXResolveTaskDialogColors(s);
        TQVXCustomTaskDialog& d = Build(&scheme);
        ASSERT_TRUE(d.MainIcon()->GetVisible());
        ASSERT_TRUE(d.FooterIcon()->GetVisible());
        const std::vector<TColor> pixels = Pixels();
        std::size_t magenta = 0;
        for (TColor pixel : pixels)
            magenta += pixel == kMagenta;
        EXPECT_EQ(magenta, 0u);
        // The shields are there: their blue and yellow quarters.
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), Rgb(35, 92, 196)), 100);
        // The arrow's and the chevron's white and light grey grounds are left out too: their
        // corners show the control's background.
        auto* second = dynamic_cast<TQVXCommandLinkButton*>(d.Buttons().back());
        ASSERT_NE(second, nullptr);
        const TQVXCommandLinkLayout layout = QVXLayoutCommandLink(
            {second->GetClientWidth(), second->GetClientHeight()}, second->GetTextRect().Bottom,
            true, TQVXCommandLinkMetrics::At(second->GetCurrentPPI()));
        EXPECT_EQ(At(pixels, *second, layout.Icon.X, layout.Icon.Y), s.Window);
        EXPECT_EQ(At(pixels, *d.ExpandoButton(), 0, 0), scheme.Strip);
        TearDown();
    }
}

TEST_F(DialogColors, IconsTakeTheNewBackgroundWhenTheSchemeChanges) {
    TTaskDialogSystemColors light = HighContrastSystem();
    light.HighContrast = false;
    light.Window = clWhite;
    const TTaskDialogColors first = QVXResolveTaskDialogColors(light);
    TQVXCustomTaskDialog& d = Build(&first);
    // The shields' corners are their key: the background shows there.
    std::vector<TColor> pixels = Pixels();
    EXPECT_EQ(At(pixels, *d.MainIcon(), 0, 0), clWhite);
    EXPECT_EQ(At(pixels, *d.FooterIcon(), 0, 0), first.Strip);

    const TTaskDialogSystemColors dark = HighContrastSystem();
    d.SetColorScheme(QVXResolveTaskDialogColors(dark));
    pixels = Pixels();
    EXPECT_EQ(At(pixels, *d.MainIcon(), 0, 0), dark.Window);
    EXPECT_EQ(At(pixels, *d.FooterIcon(), 0, 0), dark.ButtonFace);
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), Rgb(35, 92, 196)), 100);
}

TEST_F(DialogColors, MainInstructionIsReadableOnTheSystemsScheme) {
    TQVXCustomTaskDialog& d = Build(nullptr);
    const TTaskDialogColors expected = QVXResolveTaskDialogColors(QVXSystemTaskDialogColors());
    EXPECT_EQ(d.ColorScheme(), expected);
    const TColor text = ColorToRGB(d.MainInstructionLabel()->GetFont()->GetColor());
    const TColor background = ColorToRGB(d.GetColor());
    EXPECT_EQ(text, expected.MainInstruction);
    // Under Wine's scheme the hot-light colour is a pale grey (1.3 : 1 on white) and the
    // visual style's main-instruction blue has 3.98 : 1; without a style the text must reach
    // 4.5 : 1, with one it takes the style's colour, which is no pale grey.
    const double least =
        expected.MainInstruction == QVXSystemTaskDialogColors().ThemeMainInstruction
            ? 3.0
            : kQVXMinTextContrast;
    EXPECT_GE(QVXContrastRatio(text, background), least)
        << std::hex << "text " << text << " on " << background << ", theme's "
        << QVXSystemTaskDialogColors().ThemeMainInstruction << ", hot-light "
        << QVXSystemTaskDialogColors().HotLight;
}

TEST_F(DialogColors, AGivenSchemeOutlivesAChangeOfTheSystemsColours) {
    const TTaskDialogColors scheme = QVXResolveTaskDialogColors(HighContrastSystem());
    TQVXCustomTaskDialog& d = Build(&scheme);
    ::SendMessageW(d.Handle(), WM_SYSCOLORCHANGE, 0, 0);
    ::SendMessageW(d.Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    EXPECT_EQ(d.ColorScheme(), scheme);
    EXPECT_EQ(ColorToRGB(d.ButtonPanel()->GetColor()), HighContrastSystem().ButtonFace);
}

} // namespace

namespace {

// Switches the system's high-contrast setting for the test's process only (nothing is written
// to the user's profile) and puts it back.
class HighContrastSetting {
public:
    HighContrastSetting() {
        m_before.cbSize = sizeof m_before;
        m_read = ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof m_before, &m_before, 0);
    }
    ~HighContrastSetting() {
        if (m_changed)
            ::SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof m_before, &m_before, 0);
    }
    HighContrastSetting(const HighContrastSetting&) = delete;
    HighContrastSetting& operator=(const HighContrastSetting&) = delete;

    // False where the system does not let a program switch it.
    bool Set(bool on) {
        if (!m_read)
            return false;
        HIGHCONTRASTW value = m_before;
        value.dwFlags = on ? (value.dwFlags | HCF_HIGHCONTRASTON)
                           : (value.dwFlags & ~static_cast<DWORD>(HCF_HIGHCONTRASTON));
        value.lpszDefaultScheme = nullptr;
        if (!::SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof value, &value, 0))
            return false;
        m_changed = true;
        HIGHCONTRASTW now{};
        now.cbSize = sizeof now;
        return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof now, &now, 0) &&
               ((now.dwFlags & HCF_HIGHCONTRASTON) != 0) == on;
    }

private:
    HIGHCONTRASTW m_before{};
    bool m_read = false;
    bool m_changed = false;
};

} // namespace

TEST_F(DialogColors, FollowsTheSystemsHighContrastSetting) {
    HighContrastSetting setting;
    if (!setting.Set(false))
        GTEST_SKIP() << "the system does not let a program switch high contrast";
    TQVXCustomTaskDialog& d = Build(nullptr);
    EXPECT_FALSE(d.ColorScheme().HighContrast);

    ASSERT_TRUE(setting.Set(true));
    ::SendMessageW(d.Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    EXPECT_TRUE(d.ColorScheme().HighContrast);
    EXPECT_EQ(ColorToRGB(d.ButtonPanel()->GetColor()),
              static_cast<TColor>(::GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(ColorToRGB(d.MainInstructionLabel()->GetFont()->GetColor()),
              static_cast<TColor>(::GetSysColor(COLOR_WINDOWTEXT)));
    auto* link = dynamic_cast<TQVXCommandLinkButton*>(d.Buttons().front());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetColors().Caption, static_cast<TColor>(::GetSysColor(COLOR_HOTLIGHT)));

    // And back.
    ASSERT_TRUE(setting.Set(false));
    ::SendMessageW(d.Handle(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_FALSE(d.ColorScheme().HighContrast);
    EXPECT_EQ(ColorToRGB(d.ButtonPanel()->GetColor()), Rgb(240, 240, 240));
}
