/*
 * Implements the recording provider. RecordingTaskDialogIndirect copies the record and both button
 * arrays into the run g_run points to. It then plays that run's steps, calling the record's
 * callback with a hidden message-only window as the dialog handle, and hands back the scripted
 * results. Control messages the component sends to that window from inside the callback reach
 * RecorderProc, which appends them to the same run. UseRecordingProvider installs these functions
 * as the platform's entry points for one test and restores the saved ones afterwards; a test must
 * set g_run before the component executes.
 */
#include "RecordingProvider.h"

#include <taskdialog/QVXTaskDialogTemplate.h>

namespace qvxtest {

ScriptedRun* g_run = nullptr;
std::vector<SimpleCall> g_simpleCalls;

namespace {
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Only messages at WM_USER and above are recorded, and only while a run is set. Lower messages
    // go to the default procedure so the window can be created and work as usual.
    if (msg >= WM_USER && g_run) {
        SentMessage sent{msg, wp, lp, {}};
        // Only a pointer arrives in lParam, so the text is copied into the record at once.
        if (msg == qvx::TDM_SET_ELEMENT_TEXT && lp)
            sent.text = qvx::FromWide(reinterpret_cast<PCWSTR>(lp));
        g_run->messages.push_back(sent);
        // Every recorded message is answered with 0.
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

std::vector<RecordedButton> CopyButtons(const qvx::TASKDIALOG_BUTTON* array, UINT count) {
    std::vector<RecordedButton> out;
    // Copies the id and text of each of count items. A count of zero gives an empty list without
    // reading the array.
    for (UINT i = 0; i < count; ++i)
        out.push_back({array[i].nButtonID, qvx::FromWide(array[i].pszButtonText)});
    return out;
}
} // namespace

HWND RecorderWindow() {
    // Built on first use and kept for the whole process. HWND_MESSAGE makes it a message-only
    // window, which is never shown.
    static HWND window = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecorderProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QVXTestRecorder";
        RegisterClassW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               wc.hInstance, nullptr);
    }();
    return window;
}

HRESULT WINAPI RecordingTaskDialogIndirect(const qvx::TASKDIALOGCONFIG* config, int* button,
                                           int* radioButton, BOOL* verification) {
    // g_run must already point at the test's run when the component calls this.
    ScriptedRun& run = *g_run;
    run.config = *config;
    run.buttons = CopyButtons(config->pButtons, config->cButtons);
    run.radioButtons = CopyButtons(config->pRadioButtons, config->cRadioButtons);
    // A failing result is returned after the record is copied but before any notification. A test
    // can then see both what was asked for and how the component handles the failed call.
    if (run.result != S_OK)
        return run.result;
    // Steps run in order. An action step runs test code between notifications, and the callback's
    // answer to each notification is kept in answers.
    for (const Step& step : run.steps) {
        if (step.action)
            step.action();
        else
            run.answers.push_back(config->pfCallback(RecorderWindow(), step.notification,
                                                     step.wParam, step.lParam,
                                                     config->lpCallbackData));
    }
    *button = run.button;
    *radioButton = run.radioButton;
    *verification = run.verification;
    return S_OK;
}

HRESULT WINAPI RecordingTaskDialog(HWND owner, HINSTANCE, PCWSTR title, PCWSTR instruction,
                                   PCWSTR content, DWORD buttons, PCWSTR icon, int* button) {
    // Records the call and always reports button 1, IDOK.
    g_simpleCalls.push_back({owner, qvx::FromWide(title), qvx::FromWide(instruction),
                             qvx::FromWide(content), buttons, reinterpret_cast<UINT_PTR>(icon)});
    *button = 1;
    return S_OK;
}

UseRecordingProvider::UseRecordingProvider(bool withSimple)
    : m_saved(qvx::PlatformTaskDialogEntryPoints()) {
    qvx::SetPlatformTaskDialogEntryPoints(
        {RecordingTaskDialogIndirect, withSimple ? RecordingTaskDialog : nullptr});
    qvx::SelectPlatformProvider();
}

UseRecordingProvider::~UseRecordingProvider() {
    qvx::SetPlatformTaskDialogEntryPoints(m_saved);
    qvx::SelectPlatformProvider();
    // Cleared so RecorderProc stops recording into a run that is going out of scope.
    g_run = nullptr;
}

} // namespace qvxtest
