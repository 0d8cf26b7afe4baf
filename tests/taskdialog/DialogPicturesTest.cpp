// Golden pictures of whole emulated dialogs: the demo's five pages and three that push the
// layout (long texts, expanded information below the footer, many buttons), at 96 and 144
// dpi. Only the client area is compared (the frame is the system's), with a small tolerance
// for the rasteriser. A mismatch writes NAME.actual.png beside the golden picture: after a
// change of the looks, copy the actual pictures over the golden ones (scripts/accept-golden.sh).
#include <capture/WindowCapture.h>
#include <platform/controls/Application.h>
#include <platform/system/Handles.h>
#include <taskdialog/QVXCustomTaskDialog.h>
#include <taskdialog/QVXTaskDlg.h>

#include "GoldenPicture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qvx;

namespace {

// Each TPage pairs a golden-picture name with a Fill step that writes its fields into a zeroed
// TASKDIALOGCONFIG and an optional After step that messages the built window. PagePicture builds
// one page at a time at the requested resolution. It sends WM_DPICHANGED only when the window's
// PPI differs, fills and builds the page, then runs After. It holds the mouse on a hidden window,
// shows the dialog, clears focus and forces a full repaint. Last, it captures the whole window and
// crops it to the client area. The test walks both resolutions over every page and compares each
// crop with its golden picture.
const TASKDIALOG_BUTTON kComplexRadios[] = {{300, L"First"}, {301, L"Second"}, {302, L"Third"}};
const TASKDIALOG_BUTTON kComplexButtons[] = {{200, L"&First"}, {201, L"Second"}};
const TASKDIALOG_BUTTON kIconRadios[] = {
    {100, L"tdiBlank"},  {101, L"tdiError"},   {102, L"tdiInformation"}, {103, L"tdiQuestion"},
    {104, L"tdiShield"}, {105, L"tdiWarning"}, {106, L"Custom Icon"}};
const TASKDIALOG_BUTTON kPause[] = {{200, L"Pause"}};
const TASKDIALOG_BUTTON kException[] = {{100, L"Sent report"}, {101, L"No feedback"}};
// Twelve custom buttons, matching cButtons = 12 of the many-buttons page, with one long first
// caption so that the row has to wrap and widen.
const TASKDIALOG_BUTTON kMany[] = {{100, L"Save all changes and exit the program"},
                                   {101, L"Apply"},
                                   {102, L"Second"},
                                   {103, L"Third"},
                                   {104, L"Fourth"},
                                   {105, L"Fifth"},
                                   {106, L"Sixth"},
                                   {107, L"Seventh"},
                                   {108, L"Eighth"},
                                   {109, L"Ninth"},
                                   {110, L"Tenth"},
                                   {111, L"Eleventh"}};
// Shared text: the long-texts page puts it in the content, verification and footer, and the
// expanded-footer page uses it as the expanded information.
const wchar_t kParagraph[] =
    L"The quick brown fox jumps over the lazy dog, and then it does it again while the dog "
    L"keeps sleeping in the warm afternoon sun of the garden. Nobody minds; the garden is quiet "
    L"and the afternoon is long.";

// Name plus "-" plus the dpi becomes the golden picture's name, e.g. "dialog-icons-144".
struct TPage {
    const char* Name;
    // Receives a config that is already zeroed with cbSize set, so it writes only what the page
    // needs; every field it leaves alone stays zero or null.
    std::function<void(TASKDIALOGCONFIG&)> Fill;
    // After the build: what the demo's page does by messages (progress, disabled buttons).
    std::function<void(HWND)> After;
};

// A fresh table on each call; the range-for in the test keeps the returned vector alive for its
// whole loop.
std::vector<TPage> Pages() {
    return {
        {"dialog-complex",
         [](TASKDIALOGCONFIG& c) {
             c.pszWindowTitle = L"Title";
             c.pszMainInstruction = L"Main Instruction";
             c.pszContent = L"Content";
             c.pszVerificationText = L"Don't ask me again";
             c.pszExpandedInformation = L"Expanded information";
             c.pszExpandedControlText = L"Expanded";
             c.pszCollapsedControlText = L"Collapsed";
             c.pszFooter = L"Footer text";
             c.pszMainIcon = MAKEINTRESOURCEW(65532);
             c.pszFooterIcon = MAKEINTRESOURCEW(65534);
             // By the support header's names, 0x0001 enables hyperlinks, 0x0010 command links and
             // 0x4000 no default radio; 0x0200 is the progress-bar bit, whose bar the After step
             // moves to 30.
             c.dwFlags = 0x0001 | 0x0008 | 0x0010 | 0x0100 | 0x0200 | 0x4000;
             // 1 | 8 are the header's OK and Cancel bits.
             c.dwCommonButtons = 1 | 8;
             c.cRadioButtons = 3;
             c.pRadioButtons = kComplexRadios;
             c.nDefaultRadioButton = 302;
             c.cButtons = 2;
             c.pButtons = kComplexButtons;
         },
         [](HWND w) {
             ::SendMessageW(w, TDM_SET_PROGRESS_BAR_POS, 30, 0);
             ::SendMessageW(w, TDM_ENABLE_BUTTON, 201, 0);
         }},
        {"dialog-icons",
         [](TASKDIALOGCONFIG& c) {
             c.pszWindowTitle = L"Icons Demo";
             c.pszMainInstruction = L"You can choose which icon should be appears near the text";
             c.pszFooter = L"Footer Icon";
             // 0x4000 is the no-default-radio bit, so none of the seven radios starts checked.
             c.dwFlags = 0x0001 | 0x0008 | 0x0040 | 0x4000;
             c.dwCommonButtons = 1 | 8;
             c.cRadioButtons = 7;
             c.pRadioButtons = kIconRadios;
         },
         nullptr},
        {"dialog-common-buttons",
         [](TASKDIALOGCONFIG& c) {
             c.pszWindowTitle = L"Common buttons";
             c.pszMainInstruction = L"Common buttons demo";
             // 63 = 1+2+4+8+16+32, every common button bit the support header names.
             c.dwCommonButtons = 63;
         },
         nullptr},
        {"dialog-progress-bar",
         [](TASKDIALOGCONFIG& c) {
             c.pszWindowTitle = L"Progress bar demo";
             c.pszMainInstruction = L"Copy files";
             c.pszExpandedInformation = L"C:\\unit1.rc";
             c.pszExpandedControlText = L"Hide details";
             c.pszCollapsedControlText = L"See details";
             c.pszMainIcon = MAKEINTRESOURCEW(65533);
             c.dwFlags = 0x0001 | 0x0200 | 0x4000;
             c.dwCommonButtons = 8;
             c.cButtons = 1;
             c.pButtons = kPause;
         },
         [](HWND w) { ::SendMessageW(w, TDM_SET_PROGRESS_BAR_POS, 40, 0); }},
        {"dialog-exception",
         [](TASKDIALOGCONFIG& c) {
             c.pszWindowTitle = L"Exception";
             c.pszMainInstruction = L"Exception raised";
             c.pszContent = L"Cannot divide by zero";
             c.pszExpandedInformation =
                 L"Call stack:\r\nfunction CalculateAverage\r\nprocedure Form1.Click";
             c.pszVerificationText = L"Don't ask me again";
             c.dwFlags = 0x0010 | 0x0100;
             c.pszMainIcon = MAKEINTRESOURCEW(65534);
             c.cButtons = 2;
             c.pButtons = kException;
         },
         nullptr},
        {"dialog-long-texts",
         [](TASKDIALOGCONFIG& c) {
             c.pszWindowTitle = L"Long texts";
             c.pszMainInstruction =
                 L"A main instruction that is long enough to take two lines of the dialog";
             c.pszContent = kParagraph;
             c.pszVerificationText = kParagraph;
             c.pszFooter = kParagraph;
             c.pszMainIcon = MAKEINTRESOURCEW(65533);
             c.pszFooterIcon = MAKEINTRESOURCEW(65533);
             c.pszExpandedInformation = L"More";
             c.dwCommonButtons = 1 | 8;
         },
         nullptr},
        {"dialog-expanded-footer",
         [](TASKDIALOGCONFIG& c) {
             c.pszWindowTitle = L"Expanded footer";
             c.pszMainInstruction = L"Expanded information below the footer";
             c.pszContent = L"Content";
             c.pszFooter = L"Footer";
             c.pszExpandedInformation = kParagraph;
             // 0x0080 is the expanded-by-default bit, so the paragraph is laid out from the first
             // build.
             c.dwFlags = 0x0040 | 0x0080;
             c.dwCommonButtons = 1;
         },
         nullptr},
        {"dialog-many-buttons",
         [](TASKDIALOGCONFIG& c) {
             c.pszWindowTitle = L"Many buttons";
             c.pszMainInstruction = L"Twelve buttons and two common ones";
             c.cButtons = 12;
             c.pButtons = kMany;
             c.dwCommonButtons = 1 | 8;
             c.pszVerificationText = L"Remember my choice";
         },
         nullptr},
    };
}

// The page built at dpi (its window told the resolution first), shown, its client area.
test::TPicturePixels PagePicture(const TPage& page, int dpi) {
    // HandleNeeded creates the window before any config is set, so the resolution change reaches
    // it before BuildDialog lays the page out.
    auto dialog = std::make_unique<TQVXCustomTaskDialog>(nullptr);
    dialog->HandleNeeded();
    // The message is skipped when the window already runs at the requested dpi. When it is sent,
    // both halves of wParam carry the same dpi and the suggested rectangle is a fixed 600 by 400.
    if (dpi != dialog->GetCurrentPPI()) {
        RECT suggested{0, 0, 600, 400};
        ::SendMessageW(dialog->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                       reinterpret_cast<LPARAM>(&suggested));
    }
    // Value-initialised, so a page's Fill starts from all-zero fields.
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    page.Fill(config);
    dialog->SetConfig(config);
    // After runs only once the build exists, because its messages go to controls the build
    // creates.
    dialog->BuildDialog();
    if (page.After)
        page.After(dialog->Handle());
    // The mouse goes to a hidden window of the test while the page is shown: where the
    // pointer happens to be, no control turns hot under it.
    TWindowHandle mouseSink(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                              nullptr, nullptr, nullptr));
    ::SetCapture(mouseSink.Get());
    // From the screen, as shown: the strips and the controls' own windows included.
    dialog->Show();
    // No focus (nor its rectangle) anywhere, whatever the activation did: whether a new
    // process is made the foreground one differs from run to run.
    HWND window = dialog->Handle();
    // Drains the messages that Show caused, so activation is settled before focus is taken away.
    Application()->ProcessMessages();
    dialog->SetActiveControl(nullptr);
    ::SetFocus(nullptr);
    // Handles what clearing the focus posted. The redraw with RDW_UPDATENOW then repaints the
    // window and every child synchronously before the capture.
    Application()->ProcessMessages();
    ::RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Taken while the mouse is still held by the hidden window; the capture is released only
    // afterwards.
    const TCapturedWindow captured = CaptureWindow(dialog->Handle());
    ::ReleaseCapture();
    const test::TPicturePixels whole{captured.width, captured.height, captured.pixels};
    RECT frame{};
    ::GetWindowRect(dialog->Handle(), &frame);
    // The client origin in screen coordinates minus the window's top-left gives the client's
    // offset inside the captured picture. For example, frame.left 100 and origin.x 108 crop from x
    // = 8.
    POINT origin{0, 0};
    ::ClientToScreen(dialog->Handle(), &origin);
    return test::Cropped(whole, origin.x - frame.left, origin.y - frame.top,
                         dialog->GetClientWidth(), dialog->GetClientHeight());
}

} // namespace

// Two resolutions times eight pages give sixteen comparisons. EXPECT_TRUE lets every page run even
// after one mismatch. The 24 and 2 are the tolerance the opening comment speaks of.
TEST(DialogPictures, WholeDialogsAt96And144Dpi) {
    for (const int dpi : {96, 144}) {
        for (const TPage& page : Pages()) {
            const std::string name = std::string(page.Name) + "-" + std::to_string(dpi);
            EXPECT_TRUE(test::MatchesGoldenWithin(PagePicture(page, dpi), name.c_str(), 24, 2));
        }
    }
}
