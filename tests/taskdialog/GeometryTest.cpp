// The emulated dialog's geometry in the window: the controls where the layout put them, texts
// that fit, buttons that fit their captions, the record's width as the platform's dialog reads
// it, and a change of resolution while the dialog is open.
#include <capture/WindowCapture.h>
#include <html/QVXHTMLGdiMeasurer.h>
#include <platform/controls/Application.h>
#include <platform/controls/CheckBox.h>
#include <platform/controls/RadioButton.h>
#include <platform/graphics/Canvas.h>
#include <platform/graphics/Dpi.h>
#include <taskdialog/QVXCollapseButton.h>
#include <taskdialog/QVXCustomTaskDialog.h>
#include <taskdialog/QVXTaskDialogTemplate.h>
#include <taskdialog/QVXTaskDlg.h>
#include <taskdialog/QVXTaskLabel.h>

#include <gtest/gtest.h>

#include "DialogTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qvx;

namespace {

TQVXCustomTaskDialog* DialogOf(HWND window) {
    return dynamic_cast<TQVXCustomTaskDialog*>(FindControl(window));
}

std::string Show(const TRect& r) {
    return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " - " +
           std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Where a control is in the dialog's client area, read from the windows themselves.
TRect InDialog(TControl& control, TQVXCustomTaskDialog& dialog) {
    TWinControl* parent = control.GetParent();
    POINT origin{control.GetLeft(), control.GetTop()};
    if (auto* windowed = dynamic_cast<TWinControl*>(&control);
        windowed && windowed->HandleAllocated()) {
        RECT r{};
        ::GetWindowRect(windowed->Handle(), &r);
        ::MapWindowPoints(nullptr, dialog.Handle(), reinterpret_cast<POINT*>(&r), 2);
        return {r.left, r.top, r.right, r.bottom};
    }
    ::MapWindowPoints(parent->Handle(), dialog.Handle(), &origin, 1);
    return {origin.x, origin.y, origin.x + control.GetWidth(), origin.y + control.GetHeight()};
}

using TInspect = std::function<void(TQVXCustomTaskDialog&)>;

// The record's callback (a platform callback: CALLBACK, no exception leaves it): the created
// page to the test's inspection, then OK.
HRESULT CALLBACK InspectCreated(HWND window, UINT code, WPARAM, LPARAM, LONG_PTR data) {
    if (code == TDN_CREATED) {
        if (TQVXCustomTaskDialog* dialog = DialogOf(window))
            (*reinterpret_cast<const TInspect*>(data))(*dialog);
        else
            ADD_FAILURE() << "not the emulated dialog";
        PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
    }
    return S_OK;
}

// Runs the emulated dialog; inspect sees it once created, then OK closes it.
void WithDialog(TASKDIALOGCONFIG config, const TInspect& inspect) {
    config.cbSize = sizeof(config);
    config.dwCommonButtons |= kOk;
    config.pfCallback = &InspectCreated;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&inspect);
    QuitWatchdog watchdog(std::chrono::seconds(20));
    int button = 0, radio = 0;
    BOOL verification = FALSE;
    EXPECT_EQ(EmulatedTaskDialogIndirect(&config, &button, &radio, &verification), S_OK);
    EXPECT_FALSE(watchdog.Fired()) << "the dialog did not close";
}

// The platform's dialog is no TQVXCustomTaskDialog: its window's width is read.
HRESULT CALLBACK ReadWindowWidth(HWND window, UINT code, WPARAM, LPARAM, LONG_PTR data) {
    if (code == TDN_CREATED) {
        RECT r{};
        ::GetWindowRect(window, &r);
        *reinterpret_cast<int*>(data) = r.right - r.left;
        PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
    }
    return S_OK;
}

TASKDIALOGCONFIG Record() {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.pszWindowTitle = L"Geometry";
    config.pszMainInstruction = L"Main instruction";
    config.pszContent = L"Content";
    return config;
}

const wchar_t kParagraph[] =
    L"The quick brown fox jumps over the lazy dog, and then it does it again while the dog "
    L"keeps sleeping in the warm afternoon sun of the garden. The quick brown fox jumps over the "
    L"lazy dog, and then it does it again while the dog keeps sleeping in the warm afternoon sun.";

// Every placed text fits its label, measured in the font the label paints with.
void ExpectTextsFit(TQVXCustomTaskDialog& dialog) {
    for (TQVXTaskLabel* label : {dialog.MainInstructionLabel(), dialog.ContentLabel(),
                                 dialog.ExpandedTextLabel(), dialog.FooterLabel()}) {
        if (!label->GetVisible() || label->GetCaption().empty())
            continue;
        TWindowDC screen(nullptr);
        TCanvas canvas(screen);
        canvas.SetFont(label->GetFont());
        const int lineHeight = canvas.TextHeight(u"Ag");
        EXPECT_GE(label->GetHeight(), lineHeight * static_cast<int>(label->PlacedLines().size()))
            << ToUtf8(label->GetCaption());
        for (const String& line : label->PlacedLines())
            EXPECT_LE(canvas.TextWidth(line), label->GetWidth()) << ToUtf8(line);
    }
}

} // namespace

TEST(EmulatedGeometry, ExpandedInformationInTheFooterAreaWrapsAtTheStripWidth) {
    TASKDIALOGCONFIG config = Record();
    config.dwFlags = 0x0040 | kExpandedByDefault; // in the footer area, expanded
    config.pszExpandedInformation = kParagraph;
    config.pszFooter = L"Footer";
    WithDialog(config, [](TQVXCustomTaskDialog& d) {
        TQVXTaskLabel* text = d.ExpandedTextLabel();
        EXPECT_TRUE(text->GetVisible());
        EXPECT_EQ(text->GetParent(), d.ExpandedInfoPanel());
        EXPECT_GT(text->GetWidth(), d.GetClientWidth() / 2);
        EXPECT_LE(text->PlacedLines().size(), 6u);
        // It used to be one character a line, over a thousand pixels high.
        EXPECT_LT(d.GetClientHeight(), 400);
        EXPECT_GE(InDialog(*d.ExpandedInfoPanel(), d).Top, InDialog(*d.FooterPanel(), d).Bottom);
        ExpectTextsFit(d);
    });
}

TEST(EmulatedGeometry, LongVerificationTextWrapsClearOfTheButtons) {
    TASKDIALOGCONFIG config = Record();
    config.dwCommonButtons = kOk | kCancel;
    config.pszExpandedInformation = L"More";
    config.pszVerificationText = kParagraph;
    WithDialog(config, [](TQVXCustomTaskDialog& d) {
        const TRect check = InDialog(*d.VerificationCheckBox(), d);
        for (TButton* button : d.CommonButtons())
            EXPECT_FALSE(Overlap(check, InDialog(*button, d)))
                << Show(check) << " over " << ToUtf8(button->GetCaption());
        EXPECT_FALSE(Overlap(check, InDialog(*d.ExpandoButton(), d)));
        // Inside the strip, every line of it: two lines at least for this text.
        const TRect strip = InDialog(*d.ButtonPanel(), d);
        EXPECT_LE(check.Right, strip.Right);
        EXPECT_LE(check.Bottom, strip.Bottom);
        EXPECT_GE(d.Geometry().Verification.Lines, 2);
        EXPECT_TRUE(d.VerificationCheckBox()->GetWordWrap());
    });
}

TEST(EmulatedGeometry, PushButtonsWidenToTheirCaptionsAndWrapIntoRows) {
    TASKDIALOGCONFIG config = Record();
    std::vector<TASKDIALOG_BUTTON> buttons;
    static const wchar_t* const kCaptions[] = {L"Save all changes and exit the program",
                                               L"A",
                                               L"Second",
                                               L"Third",
                                               L"Fourth",
                                               L"Fifth",
                                               L"Sixth",
                                               L"Seventh",
                                               L"Eighth",
                                               L"Ninth",
                                               L"Tenth",
                                               L"Eleventh"};
    int id = 100;
    for (const wchar_t* caption : kCaptions)
        buttons.push_back({id++, caption});
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    WithDialog(config, [](TQVXCustomTaskDialog& d) {
        TQVXGdiMeasurer measurer;
        const TFontDesc font = d.GetFont()->GetDesc();
        std::vector<int> tops;
        for (TWinControl* button : d.Buttons()) {
            const TRect r = InDialog(*button, d);
            EXPECT_GE(r.Width(),
                      measurer.TextWidth(font, button->GetCaption()) + d.Geometry().ButtonPadding)
                << ToUtf8(button->GetCaption());
            EXPECT_GE(r.Width(), d.Geometry().MinButtonWidth);
            EXPECT_LE(r.Right, d.GetClientWidth());
            EXPECT_GE(r.Left, 0);
            tops.push_back(r.Top);
        }
        // 13 buttons in rows, the window no wider than its default (it used to be 970 px).
        EXPECT_EQ(d.GetClientWidth(), 444);
        EXPECT_GT(tops.back(), tops.front());
        EXPECT_GE(d.Geometry().ButtonRows.size(), 3u);
    });
}

TEST(EmulatedGeometry, WidthInDialogUnitsAsThePlatformDialogReadsIt) {
    for (const UINT cx : {200u, 300u, 400u}) {
        TASKDIALOGCONFIG config = Record();
        config.cxWidth = cx;
        int platformWidth = 0, emulatedWidth = 0;
        TASKDIALOGCONFIG platform = config;
        platform.dwCommonButtons = kOk;
        platform.lpCallbackData = reinterpret_cast<LONG_PTR>(&platformWidth);
        platform.pfCallback = &ReadWindowWidth;
        {
            QuitWatchdog watchdog(std::chrono::seconds(20));
            int button = 0;
            ASSERT_EQ(
                PlatformTaskDialogEntryPoints().indirect(&platform, &button, nullptr, nullptr),
                S_OK);
        }
        WithDialog(config, [&](TQVXCustomTaskDialog& d) { emulatedWidth = d.GetWidth(); });
        EXPECT_GT(platformWidth, 0);
        EXPECT_NEAR(emulatedWidth, platformWidth, 2) << "cxWidth " << cx;
    }
}

namespace {

// The controls of a dialog and where they are in its client area.
std::vector<std::pair<std::string, TRect>> ControlRects(TQVXCustomTaskDialog& d) {
    std::vector<std::pair<std::string, TRect>> rects;
    auto add = [&](const std::string& name, TControl* control) {
        if (control && control->GetVisible())
            rects.push_back({name, InDialog(*control, d)});
    };
    add("main icon", d.MainIcon());
    add("main instruction", d.MainInstructionLabel());
    add("content", d.ContentLabel());
    add("footer", d.FooterLabel());
    add("footer icon", d.FooterIcon());
    add("button strip", d.ButtonPanel());
    add("footer strip", d.FooterPanel());
    add("expando", d.ExpandoButton());
    add("verification", d.VerificationCheckBox());
    for (std::size_t i = 0; i < d.RadioButtons().size(); ++i)
        add("radio " + std::to_string(i), d.RadioButtons()[i]);
    for (std::size_t i = 0; i < d.Buttons().size(); ++i)
        add("button " + std::to_string(i), d.Buttons()[i]);
    for (std::size_t i = 0; i < d.CommonButtons().size(); ++i)
        add("common " + std::to_string(i), d.CommonButtons()[i]);
    rects.push_back({"client", {0, 0, d.GetClientWidth(), d.GetClientHeight()}});
    return rects;
}

TASKDIALOGCONFIG ResolutionRecord() {
    TASKDIALOGCONFIG config = Record();
    static const TASKDIALOG_BUTTON radios[] = {{1, L"First choice"}, {2, L"Second choice"}};
    static const TASKDIALOG_BUTTON buttons[] = {{100, L"Save all changes and exit"}};
    config.pszMainInstruction = L"A main instruction long enough to need most of the line";
    config.pszContent = kParagraph;
    config.pszMainIcon = MAKEINTRESOURCEW(104);
    config.pszFooterIcon = MAKEINTRESOURCEW(104);
    config.pszFooter = L"Footer";
    config.pszVerificationText = L"Don't ask me again";
    config.pszExpandedInformation = L"More";
    config.cRadioButtons = 2;
    config.pRadioButtons = radios;
    config.cButtons = 1;
    config.pButtons = buttons;
    config.dwCommonButtons = kOk | kCancel;
    return config;
}

void SendDpiChange(HWND window, int dpi, RECT suggested) {
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
}

} // namespace

TEST(EmulatedGeometry, ResolutionChangeLaysTheDialogOutAsABuildAtTheNewResolution) {
    // The dialog built at 144 dpi: its window is told the resolution before the page is built.
    std::vector<std::pair<std::string, TRect>> built;
    int builtIcon = 0;
    {
        auto dialog = std::make_unique<TQVXCustomTaskDialog>(nullptr);
        dialog->HandleNeeded();
        SendDpiChange(dialog->Handle(), 144, {0, 0, 600, 400});
        ASSERT_EQ(dialog->GetCurrentPPI(), 144);
        TASKDIALOGCONFIG config = ResolutionRecord();
        dialog->SetConfig(config);
        dialog->BuildDialog();
        built = ControlRects(*dialog);
        builtIcon = dialog->MainIcon()->GetWidth();
    }
    EXPECT_EQ(builtIcon, 48);

    std::vector<std::pair<std::string, TRect>> changed;
    TRect window;
    int icon96 = 0, icon144 = 0, footerIcon144 = 0, mainFont96 = 0, mainFont144 = 0;
    WithDialog(ResolutionRecord(), [&](TQVXCustomTaskDialog& d) {
        icon96 = d.MainIcon()->GetWidth();
        mainFont96 = d.MainInstructionLabel()->GetFont()->GetHeight();
        ExpectTextsFit(d);
        SendDpiChange(d.Handle(), 144, {40, 30, 40 + 700, 30 + 500});
        changed = ControlRects(d);
        icon144 = d.MainIcon()->GetWidth();
        footerIcon144 = d.FooterIcon()->GetWidth();
        mainFont144 = d.MainInstructionLabel()->GetFont()->GetHeight();
        window = {d.GetLeft(), d.GetTop(), d.GetLeft() + d.GetWidth(), d.GetTop() + d.GetHeight()};
        ExpectTextsFit(d);
        // The main instruction keeps its one line: it is wrapped at its new width.
        EXPECT_EQ(d.MainInstructionLabel()->PlacedLines().size(), 1u);
    });
    EXPECT_EQ(icon96, 32);
    EXPECT_EQ(icon144, 48);
    EXPECT_EQ(footerIcon144, 24);
    EXPECT_EQ(mainFont96, -15);
    EXPECT_EQ(mainFont144, -22);
    // The suggested rectangle's place.
    EXPECT_EQ(window.Left, 40);
    EXPECT_EQ(window.Top, 30);
    ASSERT_EQ(changed.size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(changed[i].first, built[i].first);
        EXPECT_EQ(changed[i].second, built[i].second)
            << changed[i].first << ": " << Show(changed[i].second) << " after the change, "
            << Show(built[i].second) << " built at 144 dpi";
    }
}

TEST(EmulatedGeometry, TextsFitAtEveryResolution) {
    // 120 dpi lost characters at the right edge of labels and radio captions.
    for (const int dpi : {120, 144, 192}) {
        WithDialog(ResolutionRecord(), [&](TQVXCustomTaskDialog& d) {
            SendDpiChange(d.Handle(), dpi, {0, 0, 800, 600});
            ExpectTextsFit(d);
            for (TRadioButton* radio : d.RadioButtons()) {
                TWindowDC screen(nullptr);
                TCanvas canvas(screen);
                canvas.SetFont(radio->GetFont());
                EXPECT_LE(canvas.TextWidth(radio->GetCaption()) + Scale(13, dpi), radio->GetWidth())
                    << dpi;
                EXPECT_GE(radio->GetHeight(), canvas.TextHeight(u"Ag")) << dpi;
            }
            TCheckBox* check = d.VerificationCheckBox();
            TWindowDC screen(nullptr);
            TCanvas canvas(screen);
            canvas.SetFont(check->GetFont());
            // Room for the descenders: the line and more.
            EXPECT_GT(check->GetHeight(), canvas.TextHeight(u"again")) << dpi;
        });
    }
}

namespace {

// The glyph of a radio button or the check box as the screen shows it: the box of the pixels
// left of column right that differ from the background (the top-left pixel).
TRect GlyphOnScreen(TButtonControl& button, int right) {
    const TCapturedWindow shown = CaptureWindow(button.Handle());
    auto at = [&](int x, int y) {
        return shown.pixels[static_cast<std::size_t>(y * shown.width + x)];
    };
    auto differs = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                         static_cast<int>((b >> shift) & 0xFF)) > 16)
                return true;
        return false;
    };
    const std::uint32_t background = at(0, 0);
    TRect box{shown.width, shown.height, 0, 0};
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < std::min(right, shown.width); ++x)
            if (differs(at(x, y), background)) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box.Right > box.Left ? box : TRect{};
}

// Every radio button's and the check box's glyph is size pixels square on the screen, left of
// where the layout starts the caption at dpi, and the control holds its caption beside it.
void ExpectGlyphs(TQVXCustomTaskDialog& d, int dpi, int size, const std::string& when) {
    const TTaskDialogGlyph layout = TaskDialogGlyph(dpi);
    EXPECT_EQ(layout.Size, size);
    std::vector<TButtonControl*> buttons(d.RadioButtons().begin(), d.RadioButtons().end());
    buttons.push_back(d.VerificationCheckBox());
    Application()->ProcessMessages();
    for (TButtonControl* button : buttons) {
        SCOPED_TRACE(when + ", " + ToUtf8(button->GetCaption()));
        EXPECT_EQ(button->GetGlyphSize(), size);
        const TRect glyph = GlyphOnScreen(*button, layout.CaptionLeft - 1);
        EXPECT_EQ(glyph.Width(), size) << Show(glyph);
        EXPECT_EQ(glyph.Height(), size) << Show(glyph);
        TWindowDC screen(nullptr);
        TCanvas canvas(screen);
        canvas.SetFont(button->GetFont());
        EXPECT_LE(layout.CaptionLeft + canvas.TextWidth(button->GetCaption()), button->GetWidth());
        EXPECT_GE(button->GetHeight(), size);
    }
}

} // namespace

TEST(EmulatedGeometry, GlyphsFollowTheResolution) {
    // The platform's dialog: a 13-pixel glyph at 96 dpi, 26 at 192; the system's button control
    // kept 13 at any resolution.
    const struct { int Dpi, Glyph; } rows[] = {{96, 13}, {120, 16}, {144, 20}, {192, 26}};
    for (const auto& row : rows) {
        // Built at the resolution: the window is told it before the page is built.
        auto dialog = std::make_unique<TQVXCustomTaskDialog>(nullptr);
        dialog->HandleNeeded();
        if (row.Dpi != dialog->GetCurrentPPI())
            SendDpiChange(dialog->Handle(), row.Dpi, {0, 0, 800, 600});
        dialog->SetConfig(ResolutionRecord());
        dialog->BuildDialog();
        dialog->Show();
        ExpectGlyphs(*dialog, row.Dpi, row.Glyph, "built at " + std::to_string(row.Dpi));
        // And as the resolution changes while it is open: to 192 dpi and back to this one.
        if (row.Dpi != 192) {
            SendDpiChange(dialog->Handle(), 192, {0, 0, 900, 700});
            ExpectGlyphs(*dialog, 192, 26, "changed from " + std::to_string(row.Dpi) + " to 192");
            SendDpiChange(dialog->Handle(), row.Dpi, {0, 0, 800, 600});
            ExpectGlyphs(*dialog, row.Dpi, row.Glyph, "changed back to " + std::to_string(row.Dpi));
        }
    }
}

TEST(EmulatedGeometry, TheProgramDeclaresPerMonitorAwareness) {
    // The program's own manifest, as linked in: per monitor (v2), with the older per-monitor
    // declaration for systems before it. (Wine takes even a plain "true" as per monitor, so the
    // system's answer alone would not show the declaration.)
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    HGLOBAL loaded = ::LoadResource(nullptr, found);
    ASSERT_NE(loaded, nullptr);
    const std::string manifest(static_cast<const char*>(::LockResource(loaded)),
                               ::SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);

    using GetContextFn = HANDLE(WINAPI*)();
    using GetAwarenessFn = int(WINAPI*)(HANDLE);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    auto getContext = reinterpret_cast<GetContextFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    auto getAwareness = reinterpret_cast<GetAwarenessFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (getContext && getAwareness) {
        EXPECT_EQ(getAwareness(getContext()), 2); // DPI_AWARENESS_PER_MONITOR_AWARE
    }
}

TEST(EmulatedGeometry, ATallPageStaysOnTheWorkArea) {
    std::wstring content;
    for (int i = 0; i < 60; ++i)
        content += std::wstring(kParagraph) + L"\r\n";
    TASKDIALOGCONFIG config = Record();
    config.pszContent = content.c_str();
    config.pszFooter = L"Footer";
    WithDialog(config, [](TQVXCustomTaskDialog& d) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(
            ::GetMonitorInfoW(::MonitorFromWindow(d.Handle(), MONITOR_DEFAULTTOPRIMARY), &info));
        RECT window{};
        ::GetWindowRect(d.Handle(), &window);
        EXPECT_GE(window.left, info.rcWork.left);
        EXPECT_GE(window.top, info.rcWork.top);
        EXPECT_LE(window.right, info.rcWork.right);
        EXPECT_LE(window.bottom, info.rcWork.bottom);
        // Wider than the default first, so that the text takes fewer lines.
        EXPECT_GT(d.GetClientWidth(), 444);
        EXPECT_LE(d.GetClientHeight(), info.rcWork.bottom - info.rcWork.top);
        // The content gives up the rest: the buttons and the footer stay in the window.
        EXPECT_TRUE(d.Geometry().Content.Cut);
        ASSERT_FALSE(d.CommonButtons().empty());
        EXPECT_LE(InDialog(*d.CommonButtons().front(), d).Bottom, d.GetClientHeight());
        EXPECT_LE(InDialog(*d.FooterPanel(), d).Bottom, d.GetClientHeight());
    });
}
