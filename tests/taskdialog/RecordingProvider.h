// A dialog provider for tests: records the record it is given, plays scripted notifications
// into the record's callback with a hidden window of its own as the dialog, and records the
// control messages that reach that window.
#pragma once

#include <taskdialog/QVXTaskDialogTemplate.h>

#include <functional>
#include <string>
#include <vector>

namespace qvxtest {

struct SentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::u16string text; // the text of TDM_SET_ELEMENT_TEXT
    bool operator==(const SentMessage& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam && text == o.text;
    }
};

struct RecordedButton {
    int id;
    std::u16string text;
    bool operator==(const RecordedButton&) const = default;
};

// One step of a run: a notification, or an action run between notifications.
struct Step {
    UINT notification = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<void()> action; // when set, runs instead of a notification
};

struct ScriptedRun {
    // Script.
    std::vector<Step> steps;
    int button = 1;
    int radioButton = 0;
    BOOL verification = FALSE;
    HRESULT result = S_OK;
    // Recording.
    qvx::TASKDIALOGCONFIG config{};
    std::vector<RecordedButton> buttons, radioButtons;
    std::vector<HRESULT> answers; // the callback's answers, one per notification
    std::vector<SentMessage> messages;
};

// A call of the simple entry point.
struct SimpleCall {
    HWND owner;
    std::u16string title, mainInstruction, content;
    DWORD commonButtons;
    UINT_PTR icon;
};
extern std::vector<SimpleCall> g_simpleCalls;

// The run that the next call of RecordingTaskDialogIndirect plays; null outside a test.
extern ScriptedRun* g_run;
HWND RecorderWindow();

HRESULT WINAPI RecordingTaskDialogIndirect(const qvx::TASKDIALOGCONFIG* config, int* button,
                                           int* radioButton, BOOL* verification);
HRESULT WINAPI RecordingTaskDialog(HWND, HINSTANCE, PCWSTR, PCWSTR, PCWSTR, DWORD, PCWSTR, int*);

// Makes the recording provider current as if it were the platform's, for one test.
class UseRecordingProvider {
public:
    explicit UseRecordingProvider(bool withSimple = true);
    ~UseRecordingProvider();

private:
    qvx::TQVXPlatformTaskDialog m_saved;
};

} // namespace qvxtest
