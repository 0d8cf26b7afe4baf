// The emulated task dialog against the platform's, in one run: the time from Execute to the
// created notification and to the first painted frame for the "Complex demo" page, and the
// time to change the content (set element text) and repaint. Figures are the best of several
// runs, the providers taking turns; the table gives emulated / platform ratios (target: at
// most 1.0) and is written to a dated file.
//
//   qvx_taskdialog_bench [--results DIR]
#include <taskdialog/QVXTaskDialogTemplate.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include <windows.h>

using namespace qvx;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;
constexpr int kTextChanges = 50;

struct Figures {
    double toCreated = 1e9;      // ms
    double toFirstPaint = 1e9;   // ms
    double textAndRepaint = 1e9; // ms per change
};

Clock::time_point g_start;
HWND g_dialog = nullptr;
bool g_paintSeen = false;
double g_firstPaint = 0;

// Notes the dialog's first WM_PAINT as it is taken from the queue; the empty message posted
// behind it comes back once that paint has run.
LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp) {
    auto* msg = reinterpret_cast<MSG*>(lp);
    if (code == HC_ACTION && wp == PM_REMOVE && g_dialog) {
        if (!g_paintSeen && msg->message == WM_PAINT &&
            (msg->hwnd == g_dialog || IsChild(g_dialog, msg->hwnd))) {
            g_paintSeen = true;
            PostThreadMessageW(GetCurrentThreadId(), WM_APP + 77, 0, 0);
        } else if (g_paintSeen && g_firstPaint == 0 && msg->message == WM_APP + 77) {
            g_firstPaint =
                std::chrono::duration<double, std::milli>(Clock::now() - g_start).count();
            PostMessageW(g_dialog, WM_APP + 78, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

void ComplexDemo(TQVXTaskDialog& d) {
    d.SetTitle(u"TaskDialog demo");
    d.SetMainInstruction(u"Complex demo");
    d.SetContent(u"Timer: 0 s (0 ms)");
    d.SetCommonButtons({tdcbOk, tdcbCancel});
    d.GetButtons()->Add()->SetCaption(u"&First");
    d.GetButtons()->Add()->SetCaption(u"Second");
    for (const char16_t* caption : {u"Radio 1", u"Radio 2", u"Radio 3"})
        d.GetRadioButtons()->Add()->SetCaption(caption);
    d.SetVerificationText(u"Verification");
    d.SetExpandedInformation(u"Expanded information");
    d.SetFooterText(u"Footer text");
    d.SetMainIcon(tdiShield);
    d.SetFooterIcon(tdiError);
    d.SetFlags({tdfUseCommandLinks, tdfNoDefaultRadioButton, tdfVerificationFlagChecked,
                tdfShowProgressBar, tdfExpandFooterArea});
}

// One run of the page on one provider, its figures kept where they beat best's.
void MeasureOnce(bool emulated, Figures& best) {
    if (emulated)
        SelectEmulatedProvider();
    else
        SelectPlatformProvider();
    TQVXTaskDialog dialog(nullptr);
    ComplexDemo(dialog);
    double created = 0;
    double perChange = 0;
    dialog.OnCreated = [&](TObject*) {
        created = std::chrono::duration<double, std::milli>(Clock::now() - g_start).count();
        g_dialog = dialog.GetHandle();
    };
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
    g_paintSeen = false;
    g_firstPaint = 0;
    g_dialog = nullptr;
    bool done = false;
    auto step = [&] {
        if (done || g_firstPaint == 0)
            return;
        done = true;
        const auto t0 = Clock::now();
        for (int i = 0; i < kTextChanges; ++i) {
            const std::wstring text = L"Timer: " + std::to_wstring(i) + L" s";
            SendMessageW(g_dialog, TDM_SET_ELEMENT_TEXT, TDE_CONTENT,
                         reinterpret_cast<LPARAM>(text.c_str()));
            RedrawWindow(g_dialog, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        perChange =
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kTextChanges;
        PostMessageW(g_dialog, TDM_CLICK_BUTTON, IDOK, 0);
    };
    // The changes run from the timer notification after the first paint (both providers
    // send it from their message loop), then the dialog closes.
    dialog.SetFlags(dialog.GetFlags() + tdfCallbackTimer);
    dialog.OnTimer = [&](TObject*, std::uint32_t) { step(); };
    g_start = Clock::now();
    dialog.Execute(nullptr);
    UnhookWindowsHookEx(hook);
    best.toCreated = std::min(best.toCreated, created);
    if (g_firstPaint > 0)
        best.toFirstPaint = std::min(best.toFirstPaint, g_firstPaint);
    if (perChange > 0)
        best.textAndRepaint = std::min(best.textAndRepaint, perChange);
}

} // namespace

int main(int argc, char** argv) {
    std::string resultsDir = ".";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--results")
            resultsDir = argv[i + 1];
    }
    EnsureTaskDialogProviders();
    if (!PlatformTaskDialogEntryPoints().indirect) {
        std::fprintf(stderr, "qvx_taskdialog_bench: the platform's task dialog is missing\n");
        return 1;
    }
    // The providers take turns, so that a slower spell of the machine falls on both.
    Figures platform, emulated;
    for (int run = 0; run < kRuns; ++run) {
        MeasureOnce(false, platform);
        MeasureOnce(true, emulated);
    }
    char table[1024];
    std::snprintf(table, sizeof table,
                  "Complex demo, best of %d runs (ms)\n"
                  "%-28s %10s %10s %8s\n"
                  "%-28s %10.2f %10.2f %8.2f\n"
                  "%-28s %10.2f %10.2f %8.2f\n"
                  "%-28s %10.2f %10.2f %8.2f\n",
                  kRuns, "", "platform", "emulated", "ratio", "Execute to created",
                  platform.toCreated, emulated.toCreated, emulated.toCreated / platform.toCreated,
                  "Execute to first paint", platform.toFirstPaint, emulated.toFirstPaint,
                  emulated.toFirstPaint / platform.toFirstPaint, "set text and repaint",
                  platform.textAndRepaint, emulated.textAndRepaint,
                  emulated.textAndRepaint / platform.textAndRepaint);
    std::fputs(table, stdout);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M", std::gmtime(&now));
    std::ofstream(resultsDir + "/taskdialog-" + stamp + ".txt") << table;
    return 0;
}
