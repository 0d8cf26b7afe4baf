// The dialog as a keyboard user meets it, on both providers: records × key sequences ×
// expected results. The keys are posted to the focused window (or sent to the dialog window
// itself) one step at a time, so that each reaches the message loop and the dialog keys as
// typed keys do; a thread timer runs the next step once the previous one's messages are
// handled (WM_TIMER comes only when nothing else is queued).
#include <taskdialog/QVXTaskDialogTemplate.h>

#include <gtest/gtest.h>

#include "DialogTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace qvx;

namespace {

// One step of a key sequence.
enum class TStepKind {
    Key,        // posted to the focused window: key down, its character, key up
    ShiftKey,   // the same with Shift held
    SendToSelf, // WM_KEYDOWN sent to the dialog window itself
    PostToSelf, // WM_KEYDOWN and WM_CHAR posted to the dialog window itself
    AltKey,     // a letter with Alt held, posted to the focused window as the system sends it
    Focus,      // records the name of the focused window
};

struct Step {
    TStepKind kind;
    WORD key = 0;
};

Step Key(WORD key) {
    return {TStepKind::Key, key};
}
Step ShiftKey(WORD key) {
    return {TStepKind::ShiftKey, key};
}
Step SendToSelf(WORD key) {
    return {TStepKind::SendToSelf, key};
}
Step PostToSelf(WORD key) {
    return {TStepKind::PostToSelf, key};
}
Step AltKey(wchar_t letter) {
    return {TStepKind::AltKey, static_cast<WORD>(letter)};
}
const Step kFocus{TStepKind::Focus};

wchar_t CharOf(WORD key) {
    switch (key) {
    case VK_RETURN:
        return L'\r';
    case VK_ESCAPE:
        return 0x1B;
    case VK_TAB:
        return L'\t';
    case VK_SPACE:
        return L' ';
    default:
        return 0;
    }
}

// The name a keyboard user hears for the focused window: its text up to the first line break,
// without the accelerator marks.
std::string NameOf(HWND window) {
    if (!window)
        return "(none)";
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    std::string name;
    for (const wchar_t* c = text; *c && *c != L'\n' && *c != L'\r'; ++c)
        if (*c != L'&')
            name.push_back(*c < 128 ? static_cast<char>(*c) : '?');
    return name;
}

struct KeyRunResult {
    HRESULT result = E_FAIL;
    int button = -1;
    int radio = -1;
    BOOL verification = FALSE;
    std::vector<std::string> trace; // focus names and notifications, in order
};

// The harness: one run of one record on one provider.
class KeyRun {
public:
    KeyRun(const TASKDIALOGCONFIG& record, std::vector<Step> steps)
        : m_config(record), m_steps(std::move(steps)) {
        m_config.pfCallback = &KeyRun::Callback;
        m_config.lpCallbackData = reinterpret_cast<LONG_PTR>(this);
    }

    KeyRunResult Execute(TProviderKind provider) {
        s_current = this;
        TQVXTaskDialogIndirectFunc entry = EmulatedTaskDialogIndirect;
        if (provider == TProviderKind::Platform)
            entry = PlatformTaskDialogEntryPoints().indirect;
        {
            QuitWatchdog watchdog(std::chrono::seconds(20));
            m_run.result = entry(&m_config, &m_run.button, &m_run.radio, &m_run.verification);
            EXPECT_FALSE(watchdog.Fired()) << "the key sequence did not close the dialog";
        }
        if (m_timer)
            KillTimer(nullptr, m_timer);
        m_timer = 0;
        SetShift(false);
        s_current = nullptr;
        return m_run;
    }

private:
    static HRESULT CALLBACK Callback(HWND window, UINT code, WPARAM wp, LPARAM lp, LONG_PTR data) {
        auto* self = reinterpret_cast<KeyRun*>(data);
        switch (code) {
        case TDN_CREATED:
            self->m_dialog = window;
            if (!self->m_timer)
                self->m_timer = SetTimer(nullptr, 0, 10, &KeyRun::Tick);
            break;
        case TDN_BUTTON_CLICKED:
            self->m_run.trace.push_back("clicked " + std::to_string(wp));
            break;
        case TDN_RADIO_BUTTON_CLICKED:
            // The default radio button's own notification comes at a different time on each
            // provider; only those the keys cause are compared.
            if (self->m_next > 0)
                self->m_run.trace.push_back("radio " + std::to_string(wp));
            break;
        case TDN_HYPERLINK_CLICKED:
            self->m_run.trace.push_back("link " + NameOfText(reinterpret_cast<const wchar_t*>(lp)));
            break;
        default:
            break;
        }
        return S_OK;
    }

    static std::string NameOfText(const wchar_t* text) {
        std::string s;
        for (; text && *text; ++text)
            s.push_back(*text < 128 ? static_cast<char>(*text) : '?');
        return s;
    }

    static void SetShift(bool down) {
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_SHIFT] = down ? 0x80 : 0;
        state[VK_LSHIFT] = down ? 0x80 : 0;
        SetKeyboardState(state);
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (KeyRun* self = s_current)
            self->NextStep();
    }

    void NextStep() {
        SetShift(false);
        // The keys start once the dialog is shown and active, as a user's would.
        if (m_next >= m_steps.size() || !IsWindow(m_dialog) || GetActiveWindow() != m_dialog ||
            !GetFocus())
            return;
        const Step step = m_steps[m_next++];
        HWND focus = GetFocus();
        HWND target = focus ? focus : m_dialog;
        const wchar_t ch = CharOf(step.key);
        switch (step.kind) {
        case TStepKind::Focus:
            m_run.trace.push_back(NameOf(focus));
            break;
        case TStepKind::ShiftKey:
            SetShift(true);
            [[fallthrough]];
        case TStepKind::Key:
            PostMessageW(target, WM_KEYDOWN, step.key, 1);
            if (ch)
                PostMessageW(target, WM_CHAR, ch, 1);
            PostMessageW(target, WM_KEYUP, step.key, 0xC0000001);
            break;
        case TStepKind::SendToSelf:
            SendMessageW(m_dialog, WM_KEYDOWN, step.key, 1);
            break;
        case TStepKind::PostToSelf:
            PostMessageW(m_dialog, WM_KEYDOWN, step.key, 1);
            if (ch)
                PostMessageW(m_dialog, WM_CHAR, ch, 1);
            break;
        case TStepKind::AltKey: {
            // Bit 29: the context code, Alt held.
            const LPARAM down = 0x20000001;
            const WORD upper = static_cast<WORD>(towupper(step.key));
            PostMessageW(target, WM_SYSKEYDOWN, upper, down);
            PostMessageW(target, WM_SYSCHAR, step.key, down);
            PostMessageW(target, WM_SYSKEYUP, upper, down | 0xC0000000);
            break;
        }
        }
    }

    static inline KeyRun* s_current = nullptr;
    TASKDIALOGCONFIG m_config;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    HWND m_dialog = nullptr;
    UINT_PTR m_timer = 0;
    KeyRunResult m_run;
};

// A difference a provider has, named: the emulated dialog's on purpose, or a defect of the
// peer (Wine's dialog) that the emulation does not copy.
struct KeyCase {
    const char* name;
    TASKDIALOGCONFIG (*record)();
    std::vector<Step> steps;
    int button;                            // the result expected on both providers
    int radio;                             //
    std::vector<std::string> trace;        // focus names and notifications
    const char* platformDiffers = nullptr; // a named defect of the peer: not compared there
};

// The emulated dialog's own order of the common buttons (OK, Yes, No, Cancel, Retry, Close);
// Wine's dialog shows Retry before Cancel, and Tab follows each one's screen.
constexpr const char* kCancelBeforeRetry = "the common buttons read Cancel before Retry";
// Defects of the peer, which the emulation does not copy.
constexpr const char* kWineIgnoresSentKeys =
    "Wine's dialog ignores a WM_KEYDOWN sent to its window (the dialog keys see only posted ones)";
constexpr const char* kWineLinksKeepTab =
    "Wine's link control keeps the focus on Tab after its last link";

TASKDIALOGCONFIG Base() {
    TASKDIALOGCONFIG c{};
    c.cbSize = sizeof(c);
    c.pszWindowTitle = L"Keys";
    c.pszMainInstruction = L"Main instruction";
    c.pszContent = L"Content";
    return c;
}

const TASKDIALOG_BUTTON kCustom[] = {{200, L"First"}, {201, L"Second"}};
const TASKDIALOG_BUTTON kAccelerated[] = {{200, L"&First"}, {201, L"&Second"}};
const TASKDIALOG_BUTTON kLinks[] = {{200, L"Alpha\nnote a"}, {201, L"Beta"}, {202, L"Gamma"}};
const TASKDIALOG_BUTTON kRadios[] = {{300, L"One"}, {301, L"Two"}, {302, L"Three"}};

const KeyCase kCases[] = {
    {"NoButtonGivesOk",
     [] { return Base(); },
     {kFocus, Key(VK_RETURN)},
     IDOK,
     0,
     {"OK", "clicked 1"}},
    {"NoButtonEscapeDoesNotClose",
     [] { return Base(); },
     {Key(VK_ESCAPE), kFocus, Key(VK_RETURN)},
     IDOK,
     0,
     {"OK", "clicked 1"}},
    {"OkCancelEnterIsOk",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel;
         return c;
     },
     {kFocus, Key(VK_RETURN)},
     IDOK,
     0,
     {"OK", "clicked 1"}},
    {"VerificationDoesNotTakeTheFirstFocus",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel;
         c.pszVerificationText = L"Remember";
         return c;
     },
     {kFocus, Key(VK_RETURN)},
     IDOK,
     0,
     {"OK", "clicked 1"}},
    {"AllSixEnterIsOk",
     [] {
         auto c = Base();
         c.dwCommonButtons = 63;
         return c;
     },
     {kFocus, Key(VK_RETURN)},
     IDOK,
     0,
     {"OK", "clicked 1"}},
    {"DefaultCancelSentEnter",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel;
         c.nDefaultButton = IDCANCEL;
         return c;
     },
     {kFocus, SendToSelf(VK_RETURN)},
     IDCANCEL,
     0,
     {"Cancel", "clicked 2"},
     kWineIgnoresSentKeys},
    {"DefaultCancelPostedEnter",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel;
         c.nDefaultButton = IDCANCEL;
         return c;
     },
     {PostToSelf(VK_RETURN)},
     IDCANCEL,
     0,
     {"clicked 2"}},
    {"FirstCustomButtonIsTheDefault",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk;
         c.cButtons = 2;
         c.pButtons = kCustom;
         return c;
     },
     {kFocus, Key(VK_RETURN)},
     200,
     0,
     {"First", "clicked 200"}},
    {"DefaultNamesACommonButton",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel;
         c.cButtons = 2;
         c.pButtons = kCustom;
         c.nDefaultButton = IDCANCEL;
         return c;
     },
     {kFocus, Key(VK_RETURN)},
     IDCANCEL,
     0,
     {"Cancel", "clicked 2"}},
    {"TabRunsLeftToRightAndWraps",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kYes | kNo;
         return c;
     },
     {kFocus, Key(VK_TAB), kFocus, Key(VK_TAB), kFocus, Key(VK_TAB), kFocus, ShiftKey(VK_TAB),
      kFocus, Key(VK_RETURN)},
     IDNO,
     0,
     {"OK", "Yes", "No", "OK", "No", "clicked 7"}},
    {"TabFollowsTheCommonButtonsOnScreen",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel | kRetry;
         return c;
     },
     {kFocus, Key(VK_TAB), kFocus, Key(VK_TAB), kFocus, Key(VK_RETURN)},
     IDRETRY,
     0,
     {"OK", "Cancel", "Retry", "clicked 4"},
     kCancelBeforeRetry},
    {"TabEntersTheStripFromTheVerification",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel;
         c.pszVerificationText = L"Remember";
         return c;
     },
     {Key(VK_TAB), Key(VK_TAB), kFocus, Key(VK_SPACE), Key(VK_TAB), kFocus, Key(VK_RETURN)},
     IDOK,
     0,
     {"Remember", "OK", "clicked 1"}},
    {"FocusedButtonIsPressedByEnter",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel;
         return c;
     },
     {Key(VK_TAB), kFocus, Key(VK_RETURN)},
     IDCANCEL,
     0,
     {"Cancel", "clicked 2"}},
    {"ArrowsSelectRadioButtons",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk;
         c.cRadioButtons = 3;
         c.pRadioButtons = kRadios;
         return c;
     },
     {ShiftKey(VK_TAB), kFocus, Key(VK_DOWN), kFocus, Key(VK_DOWN), kFocus, Key(VK_TAB), kFocus,
      Key(VK_RETURN)},
     IDOK,
     302,
     {"One", "radio 301", "Two", "radio 302", "Three", "OK", "clicked 1"}},
    {"TabLeavesTheRadioGroup",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel;
         c.cRadioButtons = 3;
         c.pRadioButtons = kRadios;
         c.nDefaultRadioButton = 301;
         return c;
     },
     {Key(VK_TAB), Key(VK_TAB), kFocus, Key(VK_TAB), kFocus, ShiftKey(VK_TAB), kFocus,
      ShiftKey(VK_TAB), kFocus, Key(VK_RETURN)},
     IDCANCEL,
     301,
     {"Two", "OK", "Two", "Cancel", "clicked 2"}},
    {"AltLetterPressesItsButton",
     [] {
         auto c = Base();
         c.dwCommonButtons = kCancel;
         c.cButtons = 2;
         c.pButtons = kAccelerated;
         return c;
     },
     {kFocus, AltKey(L's')},
     201,
     0,
     {"First", "clicked 201"}},
    {"CommandLinksUpDownAndEnter",
     [] {
         auto c = Base();
         c.dwFlags = kCommandLinks;
         c.dwCommonButtons = kCancel;
         c.cButtons = 3;
         c.pButtons = kLinks;
         return c;
     },
     {kFocus, Key(VK_DOWN), kFocus, Key(VK_DOWN), Key(VK_UP), kFocus, Key(VK_RETURN)},
     201,
     0,
     {"Alpha", "Beta", "Beta", "clicked 201"}},
    {"EnterOnALinkThatIsNotTheDefault",
     [] {
         auto c = Base();
         c.dwFlags = kCommandLinks;
         c.dwCommonButtons = kCancel;
         c.cButtons = 3;
         c.pButtons = kLinks;
         c.nDefaultButton = IDCANCEL;
         return c;
     },
     {kFocus, ShiftKey(VK_TAB), kFocus, Key(VK_RETURN)},
     202,
     0,
     {"Cancel", "Gamma", "clicked 202"}},
    {"CloseReportsIdClose",
     [] {
         auto c = Base();
         c.dwCommonButtons = kClose;
         return c;
     },
     {kFocus, Key(VK_RETURN)},
     IDCLOSE,
     0,
     {"Close", "clicked 8"}},
    {"LinksInTheTextsAreTabStops",
     [] {
         auto c = Base();
         c.dwFlags = kHyperlinks;
         c.dwCommonButtons = kOk;
         c.pszContent = L"Read <a href=\"one\">the first</a> and <a href=\"two\">second</a>.";
         return c;
     },
     {Key(VK_TAB), Key(VK_RETURN), Key(VK_TAB), Key(VK_RETURN), Key(VK_TAB), kFocus,
      ShiftKey(VK_TAB), ShiftKey(VK_TAB), Key(VK_RETURN), Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)},
     IDOK,
     0,
     {"link one", "link two", "OK", "link one", "clicked 1"},
     kWineLinksKeepTab},
    {"EscapeWithCancel",
     [] {
         auto c = Base();
         c.dwCommonButtons = kOk | kCancel;
         return c;
     },
     {Key(VK_ESCAPE)},
     IDCANCEL,
     0,
     {"clicked 2"}},
};

class Keyboard : public ::testing::TestWithParam<std::tuple<KeyCase, TProviderKind>> {};

} // namespace

TEST_P(Keyboard, KeysGiveTheExpectedFocusAndResult) {
    const auto& [c, provider] = GetParam();
    if (provider == TProviderKind::Platform) {
        ASSERT_NE(PlatformTaskDialogEntryPoints().indirect, nullptr);
        if (c.platformDiffers)
            GTEST_SKIP() << c.platformDiffers;
    }
    KeyRun run(c.record(), c.steps);
    const KeyRunResult r = run.Execute(provider);
    EXPECT_EQ(r.result, S_OK);
    EXPECT_EQ(r.button, c.button);
    EXPECT_EQ(r.radio, c.radio);
    EXPECT_EQ(r.trace, c.trace);
}

INSTANTIATE_TEST_SUITE_P(
    TaskDialog, Keyboard,
    ::testing::Combine(::testing::ValuesIn(kCases),
                       ::testing::Values(TProviderKind::Platform, TProviderKind::Emulated)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == TProviderKind::Platform ? "_Platform" : "_Emulated");
    });
