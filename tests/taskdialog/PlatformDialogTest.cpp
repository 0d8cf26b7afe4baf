// The component against the platform's own task dialog (Wine's comctl32 in the test run).
#include <taskdialog/QVXTaskDialogTemplate.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace qvx;

namespace {

// Closes a dialog that a test failed to close itself, so that no test waits without a bound.
// It shares nothing with the component, whose handle the test thread writes: it finds the
// dialog among the test thread's own windows by the system's dialog class.
class Watchdog {
public:
    // Records the constructing thread as the dialog's thread, so the watchdog must be built on the
    // thread that later calls Execute. The worker waits up to the limit for the destructor's
    // signal. Only on timeout does it set m_fired and cancel the dialogs of that thread.
    explicit Watchdog(std::chrono::seconds limit)
        : m_uiThread(GetCurrentThreadId()), m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              // The predicate makes wait_for return false only when the limit runs out while
              // m_finished is still false, so spurious wakeups cannot fire it.
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                  m_fired = true;
                  EnumThreadWindows(m_uiThread, &CancelDialog, 0);
              }
          }) {}
    // Setting m_finished under the lock before notifying keeps the worker from missing the signal
    // between its check and its wait. The join blocks until the worker has ended.
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    // Locked because the worker thread writes m_fired.
    bool Fired() const {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    // A class name longer than the buffer is truncated and cannot match. Returning TRUE keeps the
    // enumeration going, so every dialog of the thread gets a cancel. The click is posted, not
    // sent, so it runs in the dialog thread's own message loop.
    static BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (wcscmp(name, L"#32770") == 0)
            PostMessageW(window, TDM_CLICK_BUTTON, IDCANCEL, 0);
        return TRUE;
    }

    const DWORD m_uiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    // Declared last, so the mutex, condition and flags are all constructed before the thread
    // starts using them.
    std::thread m_thread;
};

// Passed through the LPARAM of EnumChildWindows; found is written for each child visited.
struct TextSearch {
    const wchar_t* text;
    bool found;
};

// Returning FALSE on a match stops the enumeration, which is the only reason found stays true. A
// text longer than 254 characters is truncated and never matches.
BOOL CALLBACK MatchChildText(HWND child, LPARAM lp) {
    auto* search = reinterpret_cast<TextSearch*>(lp);
    wchar_t buffer[256] = {};
    GetWindowTextW(child, buffer, 255);
    search->found = wcscmp(buffer, search->text) == 0;
    return !search->found;
}

// True when a child window of the dialog carries exactly this text.
bool WindowShowsText(HWND dialog, const wchar_t* text) {
    TextSearch search{text, false};
    EnumChildWindows(dialog, MatchChildText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class PlatformDialog : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body, so no test runs against the emulation by
    // mistake.
    void SetUp() override {
        ASSERT_TRUE(PlatformTaskDialogInUse) << "the platform's task dialog was not found";
    }
    TQVXTaskDialog dialog{nullptr};
};

} // namespace

TEST_F(PlatformDialog, NotificationsLiveTextAndClickButton) {
    dialog.SetTitle(u"Platform test");
    dialog.SetContent(u"Start");
    dialog.SetFlags({tdfCallbackTimer, tdfVerificationFlagChecked});
    dialog.SetVerificationText(u"Check");
    dialog.GetButtons()->Add()->SetCaption(u"First"); // 200
    auto* second = dialog.GetButtons()->Add();        // 201
    second->SetCaption(u"Second");
    int created = 0, ticks = 0, clicks = 0;
    bool textShown = false;
    dialog.OnCreated = [&](TObject*) { ++created; };
    // The first tick changes the content while the window is live and checks that the window shows
    // it. The second tick clicks the second button, which closes the dialog with 201.
    dialog.OnTimer = [&](TObject*, std::uint32_t) {
        ++ticks;
        if (ticks == 1) {
            dialog.SetContent(u"Changed by a handler");
            textShown = WindowShowsText(dialog.GetHandle(), L"Changed by a handler");
        } else if (ticks == 2) {
            second->Click();
        }
    };
    second->OnClick = [&](TObject*, bool&) { ++clicks; };
    // Built on the test thread, the same thread that runs Execute below, so it finds this dialog.
    Watchdog watchdog(std::chrono::seconds(20));
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(created, 1);
    EXPECT_GE(ticks, 2);
    EXPECT_TRUE(textShown);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dialog.GetResultButtonId(), 201);
    // True because tdfVerificationFlagChecked starts the box checked and nothing unchecks it.
    EXPECT_TRUE(dialog.GetResultVerificationState());
    // Once Execute has returned, the window handle is no longer held.
    EXPECT_FALSE(dialog.HandleAllocated());
}

TEST_F(PlatformDialog, HandlerNavigatesToANewPage) {
    dialog.SetMainInstruction(u"Page one");
    dialog.SetFlags({tdfCallbackTimer});
    dialog.SetCommonButtons({tdcbCancel});
    auto* go = dialog.GetButtons()->Add();
    go->SetCaption(u"Next page");
    int navigated = 0;
    bool pageTwoShown = false;
    // noClose keeps the click from closing the dialog. The page is rebuilt between BeginNavigate
    // and Navigate, with its custom buttons cleared and a Close button in place of Cancel.
    go->OnClick = [&](TObject*, bool& noClose) {
        noClose = true;
        dialog.BeginNavigate();
        dialog.GetButtons()->Clear();
        dialog.SetMainInstruction(u"Page two");
        dialog.SetCommonButtons({tdcbClose});
        dialog.Navigate();
    };
    dialog.OnNavigated = [&](TObject*) {
        ++navigated;
        pageTwoShown = WindowShowsText(dialog.GetHandle(), L"Page two");
    };
    int ticks = 0;
    // Before navigation, only the first tick clicks, so the page change happens once. After it,
    // each tick asks for Close until the dialog ends.
    dialog.OnTimer = [&](TObject*, std::uint32_t) {
        ++ticks;
        if (navigated == 0 && ticks == 1)
            go->Click();
        else if (navigated == 1)
            dialog.SendDialogMessage(TDM_CLICK_BUTTON, IDCLOSE, 0);
    };
    Watchdog watchdog(std::chrono::seconds(20));
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(navigated, 1);
    EXPECT_TRUE(pageTwoShown);
    EXPECT_EQ(dialog.GetResultButtonId(), IDCLOSE);
}

TEST_F(PlatformDialog, CancelGivesFalse) {
    dialog.SetCommonButtons({tdcbOk, tdcbCancel});
    // Posted so that the click is handled after this handler returns and the dialog is fully
    // created. Cancel makes Execute return false.
    dialog.OnCreated = [&](TObject*) {
        PostMessageW(dialog.GetHandle(), TDM_CLICK_BUTTON, IDCANCEL, 0);
    };
    Watchdog watchdog(std::chrono::seconds(20));
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.GetResultButtonId(), IDCANCEL);
}
