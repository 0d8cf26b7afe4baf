// qvx_demo_screenshots OUTDIR [--emulated]: runs the demo's main form without a person and
// saves PNG pictures of each demonstration's dialog into OUTDIR; with --emulated on the
// library's own task dialog, the files named with the prefix "emulated-". (scripts/screenshots.sh
// adds the main form, taken from the running demo program.)
//
// Each demonstration is started by clicking its button; when its dialog reports that it was
// created, a short script of timed steps takes the pictures and closes the dialog with control
// messages.
#include "d_QVXTaskDlg.h"

#include <capture/WindowCapture.h>
#include <platform/controls/Application.h>
#include <platform/controls/Barrier.h>
#include <taskdialog/QVXTaskDialogTemplate.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <utility>

using namespace qvx;

namespace {

String g_outDir;
String g_prefix;
std::deque<std::pair<UINT, std::function<void()>>> g_steps; // (delay in ms, action)
bool g_failed = false;

void ScheduleNext();

void CALLBACK RunStep(HWND, UINT, UINT_PTR timer, DWORD) {
    // A failing step goes to the application's OnException (set in main), and the next step
    // still runs: the last one closes the dialog.
    ExceptionBarrier(nullptr, [&] {
        KillTimer(nullptr, timer);
        if (g_steps.empty())
            return;
        auto action = std::move(g_steps.front().second);
        g_steps.pop_front();
        ExceptionBarrier(nullptr, action);
        ScheduleNext();
    });
}

void ScheduleNext() {
    if (!g_steps.empty())
        SetTimer(nullptr, 0, g_steps.front().first, RunStep);
}

void Save(HWND window, const char16_t* name) {
    const String file = g_outDir + u"/" + g_prefix + name;
    SaveWindowPng(window, file);
    std::printf("saved %s\n", ToUtf8(file).c_str());
}

// Plays steps once the dialog of this component exists. The last step must close it. Only the
// first page starts them: the emulated dialog reports created again after a navigation.
void Script(TQVXTaskDialog* dialog, std::deque<std::pair<UINT, std::function<void()>>> steps) {
    dialog->OnCreated = [steps = std::move(steps), started = false](TObject*) mutable {
        if (std::exchange(started, true))
            return;
        g_steps = steps;
        ScheduleNext();
    };
}

std::function<void()> Shot(TQVXTaskDialog* dialog, const char16_t* name) {
    return [dialog, name] { Save(dialog->GetHandle(), name); };
}

std::function<void()> Press(TQVXTaskDialog* dialog, UINT message, WPARAM id) {
    return [dialog, message, id] { dialog->SendDialogMessage(message, id, 0); };
}

void WaitVisible(HWND window) {
    const DWORD deadline = GetTickCount() + 5000;
    while (!IsWindowVisible(window) && GetTickCount() < deadline) {
        Application()->ProcessMessages();
        Sleep(10);
    }
    // Let the first paint of every child finish.
    for (int i = 0; i < 50; ++i) {
        Application()->ProcessMessages();
        Sleep(10);
    }
}

} // namespace

int main(int argc, char** argv) {
    g_outDir = argc > 1 ? FromUtf8(argv[1]) : String(u".");
    Application()->OnException = [](TObject*, const std::exception& e) {
        std::fprintf(stderr, "screenshot step failed: %s\n", e.what());
        g_failed = true;
    };
    try {
        Application()->Initialize();
        TForm1* form = Application()->CreateForm<TForm1>();
        if (argc > 2 && std::string(argv[2]) == "--emulated") {
            SelectEmulatedProvider();
            g_prefix = u"emulated-";
        }
        form->Show();
        WaitVisible(form->Handle());

        Script(form->tadComplex, {{1500, Shot(form->tadComplex, u"complex-demo.png")},
                                  {10, Press(form->tadComplex, TDM_CLICK_BUTTON, IDOK)}});
        form->Button1->Click();

        const int firstRadio = 300 + form->tadIcons->GetRadioButtons()->NextID();
        Script(form->tadIcons,
               {{500, Press(form->tadIcons, TDM_CLICK_RADIO_BUTTON, firstRadio + 5)},
                {500, Shot(form->tadIcons, u"icon-demo.png")},
                {10, Press(form->tadIcons, TDM_CLICK_RADIO_BUTTON, firstRadio + 6)},
                {500, Shot(form->tadIcons, u"icon-demo-custom.png")},
                {10, Press(form->tadIcons, TDM_CLICK_BUTTON, IDOK)}});
        form->Button2->Click();

        Script(form->tadCommonButtons,
               {{500, Shot(form->tadCommonButtons, u"common-buttons-demo.png")},
                {10, Press(form->tadCommonButtons, TDM_CLICK_BUTTON, IDOK)}});
        form->Button3->Click();

        Script(form->tadProgressBar,
               {{1500, Shot(form->tadProgressBar, u"progress-bar-demo.png")},
                {10, Press(form->tadProgressBar, TDM_CLICK_BUTTON, 200)}, // Pause
                {500, Shot(form->tadProgressBar, u"progress-bar-demo-paused.png")},
                {10, Press(form->tadProgressBar, TDM_CLICK_BUTTON, IDCANCEL)}});
        form->Button4->Click();

        const int sentReport = 200 + form->tadException->GetButtons()->NextID();
        Script(form->tadException, {{500, Shot(form->tadException, u"exception-demo.png")},
                                    {10, Press(form->tadException, TDM_CLICK_BUTTON, sentReport)},
                                    {700, Shot(form->tadException, u"exception-demo-sending.png")},
                                    {10, Press(form->tadException, TDM_CLICK_BUTTON, IDCANCEL)}});
        form->Button5->Click();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvx_demo_screenshots: %s\n", e.what());
        return 1;
    }
    return g_failed ? 1 : 0;
}
