#include "QVXWin32TestSupport.h"

#include <core/QVXHookComponent.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qvx;
using qvxtest::TestWindow;

namespace {

constexpr UINT kProbe = WM_APP + 1;

// What the window's own procedure and the handlers saw, in order.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

LRESULT CALLBACK RecordingProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe) {
        Log().push_back("proc" + std::to_string(wParam));
        return 100 + static_cast<LRESULT>(wParam);
    }
    if (msg == WM_NCDESTROY)
        Log().push_back("proc-ncdestroy");
    return DefWindowProcW(window, msg, wParam, lParam);
}

struct Window : TestWindow {
    Window() : TestWindow(L"QVXHookTestWindow", &RecordingProc) {}
};

WNDPROC CurrentProc(HWND window) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

// A hook component that writes "<name>.before" and "<name>.after" for the probe message and
// can be told to handle either pass.
struct Recorder {
    std::unique_ptr<TQVXHookComponent> hook = std::make_unique<TQVXHookComponent>(nullptr);
    std::string name;
    bool handleBefore = false;
    bool handleAfter = false;
    std::function<void()> onBefore;

    explicit Recorder(std::string n) : name(std::move(n)) {
        hook->OnBeforeProcess = [this](TObject* sender, TQVXHookMessage& m, bool& handled) {
            EXPECT_EQ(sender, hook.get());
            if (m.Msg != kProbe)
                return;
            Log().push_back(name + ".before");
            if (onBefore)
                onBefore();
            if (handleBefore) {
                m.Result = 7;
                handled = true;
            }
        };
        hook->OnAfterProcess = [this](TObject*, TQVXHookMessage& m, bool& handled) {
            if (m.Msg != kProbe)
                return;
            Log().push_back(name + ".after");
            handled = handleAfter;
        };
    }
};

std::vector<std::string> Send(HWND window, WPARAM wParam = 0, LRESULT* result = nullptr) {
    Log().clear();
    const LRESULT r = SendMessageW(window, kProbe, wParam, 0);
    if (result)
        *result = r;
    return Log();
}

using Lines = std::vector<std::string>;

} // namespace

TEST(QVXHookComponent, TwoComponentsSeeEveryMessageLaterAttachedFirst) {
    Window window;
    ASSERT_NE(window.Handle(), nullptr);
    const WNDPROC original = CurrentProc(window.Handle());
    Recorder a("a"), b("b");
    a.hook->SetControl(window.Handle());
    b.hook->SetControl(window.Handle());
    EXPECT_NE(CurrentProc(window.Handle()), original);

    LRESULT result = 0;
    EXPECT_EQ(Send(window.Handle(), 1, &result),
              (Lines{"b.before", "a.before", "proc1", "b.after", "a.after"}));
    EXPECT_EQ(result, 101);

    b.hook->SetActive(false); // one left: still hooked
    EXPECT_NE(CurrentProc(window.Handle()), original);
    EXPECT_EQ(Send(window.Handle()), (Lines{"a.before", "proc0", "a.after"}));

    a.hook->SetActive(false); // none left: the old procedure is back
    EXPECT_EQ(CurrentProc(window.Handle()), original);
    EXPECT_EQ(Send(window.Handle()), (Lines{"proc0"}));

    b.hook->SetActive(true); // the record is reused
    EXPECT_EQ(Send(window.Handle()), (Lines{"b.before", "proc0", "b.after"}));
}

TEST(QVXHookComponent, HandledTable) {
    struct Case {
        const char* what;
        bool aBefore, bBefore, aAfter, bAfter;
        Lines lines;
        LRESULT result;
    };
    const Case cases[] = {
        {"nothing handled",
         false,
         false,
         false,
         false,
         {"b.before", "a.before", "proc0", "b.after", "a.after"},
         100},
        {"later component handles before: control and earlier component skipped",
         false,
         true,
         false,
         false,
         {"b.before", "b.after", "a.after"},
         7},
        {"earlier component handles before",
         true,
         false,
         false,
         false,
         {"b.before", "a.before", "b.after", "a.after"},
         7},
        {"later component handles after",
         false,
         false,
         false,
         true,
         {"b.before", "a.before", "proc0", "b.after"},
         100},
        {"both passes handled by the later one",
         false,
         true,
         false,
         true,
         {"b.before", "b.after"},
         7},
    };
    for (const auto& c : cases) {
        Window window;
        Recorder a("a"), b("b");
        a.hook->SetControl(window.Handle());
        b.hook->SetControl(window.Handle());
        a.handleBefore = c.aBefore;
        b.handleBefore = c.bBefore;
        a.handleAfter = c.aAfter;
        b.handleAfter = c.bAfter;
        LRESULT result = 0;
        EXPECT_EQ(Send(window.Handle(), 0, &result), c.lines) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

TEST(QVXHookComponent, RemovalInAnyOrder) {
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}};
    for (const auto& order : orders) {
        Window window;
        const WNDPROC original = CurrentProc(window.Handle());
        Recorder r[3] = {Recorder("a"), Recorder("b"), Recorder("c")};
        for (auto& rec : r)
            rec.hook->SetControl(window.Handle());
        std::vector<bool> attached = {true, true, true};
        for (int gone : order) {
            r[gone].hook->SetActive(false);
            attached[static_cast<std::size_t>(gone)] = false;
            Lines expected;
            for (int i = 2; i >= 0; --i)
                if (attached[static_cast<std::size_t>(i)])
                    expected.push_back(r[i].name + ".before");
            expected.push_back("proc0");
            for (int i = 2; i >= 0; --i)
                if (attached[static_cast<std::size_t>(i)])
                    expected.push_back(r[i].name + ".after");
            EXPECT_EQ(Send(window.Handle()), expected);
        }
        EXPECT_EQ(CurrentProc(window.Handle()), original);
    }
}

// A before-handler that removed the last hook used to clear the saved procedure while the
// message was still on its way to it, so the message was passed to a cleared procedure.
TEST(QVXHookComponent, BeforeHandlerRemovingTheLastHookStillReachesTheControl) {
    Window window;
    const WNDPROC original = CurrentProc(window.Handle());
    Recorder only("only");
    only.hook->SetControl(window.Handle());
    only.onBefore = [&] { only.hook->SetActive(false); };
    LRESULT result = 0;
    EXPECT_EQ(Send(window.Handle(), 5, &result), (Lines{"only.before", "proc5"}));
    EXPECT_EQ(result, 105);
    EXPECT_EQ(CurrentProc(window.Handle()), original);
    EXPECT_EQ(Send(window.Handle(), 6), (Lines{"proc6"}));
}

TEST(QVXHookComponent, HandlerDestroyingAnotherComponentMidMessage) {
    Window window;
    const WNDPROC original = CurrentProc(window.Handle());
    Recorder a("a"), b("b");
    a.hook->SetControl(window.Handle());
    b.hook->SetControl(window.Handle());
    // b runs first and frees a, which then is neither asked before nor after.
    b.onBefore = [&] { a.hook.reset(); };
    EXPECT_EQ(Send(window.Handle()), (Lines{"b.before", "proc0", "b.after"}));
    b.onBefore = [&] { b.hook->SetControl(nullptr); };
    EXPECT_EQ(Send(window.Handle()), (Lines{"b.before", "proc0"}));
    EXPECT_EQ(CurrentProc(window.Handle()), original);
}

TEST(QVXHookComponent, DestroyingTheControlClearsTheComponents) {
    Recorder a("a"), b("b");
    Lines seen;
    {
        Window window;
        a.hook->SetControl(window.Handle());
        b.hook->SetControl(window.Handle());
        b.hook->OnAfterProcess = [&](TObject*, TQVXHookMessage& m, bool&) {
            if (m.Msg == WM_NCDESTROY)
                seen.push_back("b.after-ncdestroy");
            else if (m.Msg == kProbe)
                Log().push_back("b.after");
        };
        Log().clear();
        window.Destroy();
    }
    EXPECT_EQ(seen, Lines{"b.after-ncdestroy"});
    EXPECT_EQ(a.hook->GetControl(), nullptr);
    EXPECT_EQ(b.hook->GetControl(), nullptr);
    EXPECT_FALSE(a.hook->GetActive());
    // Components outlive the window and go without touching it.
    a.hook.reset();

    // A new window (its handle may be the old one's) is hooked afresh.
    Window again;
    const WNDPROC original = CurrentProc(again.Handle());
    b.hook->SetActive(true);
    b.hook->SetControl(again.Handle());
    EXPECT_EQ(Send(again.Handle()), (Lines{"b.before", "proc0", "b.after"}));
    b.hook.reset();
    EXPECT_EQ(CurrentProc(again.Handle()), original);
}

TEST(QVXHookComponent, ActiveAndControlRules) {
    Window window;
    const int records = QVXHookRecordCount();
    TQVXHookComponent hook(nullptr);
    EXPECT_TRUE(hook.GetActive());
    EXPECT_TRUE(hook.GetEnabled());
    EXPECT_FALSE(hook.GetDesignActive());
    hook.SetActive(false);
    hook.SetActive(true); // no control: only the flag changes
    EXPECT_TRUE(hook.GetActive());
    EXPECT_EQ(QVXHookRecordCount(), records);

    hook.SetActive(false);
    hook.SetControl(window.Handle()); // inactive: not hooked
    EXPECT_EQ(Send(window.Handle()), (Lines{"proc0"}));
    hook.SetActive(true);
    int seen = 0;
    hook.OnMessage = [&](TObject*, TQVXHookMessage& m, bool&) { seen += m.Msg == kProbe; };
    Send(window.Handle());
    EXPECT_EQ(seen, 1);
    hook.SetControl(nullptr);
    EXPECT_FALSE(hook.GetActive());
    Send(window.Handle());
    EXPECT_EQ(seen, 1);
}

TEST(QVXHookComponent, MovesBetweenControls) {
    Window one, two;
    const WNDPROC original = CurrentProc(one.Handle());
    Recorder r("r");
    r.hook->SetControl(one.Handle());
    r.hook->SetControl(two.Handle());
    EXPECT_EQ(CurrentProc(one.Handle()), original);
    EXPECT_EQ(Send(one.Handle()), (Lines{"proc0"}));
    EXPECT_EQ(Send(two.Handle()), (Lines{"r.before", "proc0", "r.after"}));
}

TEST(QVXHookComponent, HandlersMayRewriteTheMessageAndMustNotLeakExceptions) {
    Window window;
    TQVXHookComponent hook(nullptr);
    hook.SetControl(window.Handle());
    std::string order;
    hook.OnBeforeProcess = [&](TObject*, TQVXHookMessage& m, bool&) {
        if (m.Msg == kProbe) {
            order += "before ";
            m.WParam = 9;
        }
    };
    hook.OnMessage = [&](TObject*, TQVXHookMessage& m, bool&) {
        if (m.Msg == kProbe)
            order += "message";
    };
    LRESULT result = 0;
    EXPECT_EQ(Send(window.Handle(), 1, &result), (Lines{"proc9"}));
    EXPECT_EQ(result, 109);
    EXPECT_EQ(order, "before message");

    // A failing handler is reported to the application with its component as Sender; the
    // message still reaches the window and the after-pass.
    qvxtest::TReportedExceptions reported;
    hook.OnBeforeProcess = [](TObject*, TQVXHookMessage& m, bool&) {
        if (m.Msg == kProbe)
            throw std::runtime_error("handler failed");
    };
    hook.OnMessage = nullptr;
    int after = 0;
    hook.OnAfterProcess = [&after](TObject*, TQVXHookMessage& m, bool&) {
        if (m.Msg == kProbe && ++after == 2)
            throw 42;
    };
    EXPECT_EQ(Send(window.Handle(), 2, &result), (Lines{"proc2"}));
    EXPECT_EQ(result, 102);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(Send(window.Handle(), 3, &result), (Lines{"proc3"}));
    EXPECT_EQ(result, 103);
    ASSERT_EQ(reported.Reports.size(), 3u);
    for (const auto& report : reported.Reports)
        EXPECT_EQ(report.Sender, &hook);
    EXPECT_EQ(reported.Reports[0].Text, "handler failed");
    EXPECT_EQ(reported.Reports[2].Text, "Unknown exception");
}

namespace {

WNDPROC g_foreignPrevious = nullptr;

// Other code's subclass, installed the usual way: it keeps the procedure it replaced and
// passes every message on to it.
LRESULT CALLBACK ForeignProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe)
        Log().push_back("foreign");
    return CallWindowProcW(g_foreignPrevious, window, msg, wParam, lParam);
}

} // namespace

// Unhooking put the saved procedure back without looking: a subclass installed after the hook
// was thrown out, and when it later put back its own saved procedure (the hook's), the window's
// own procedure was bypassed.
TEST(QVXHookComponent, UnhookingKeepsASubclassInstalledLater) {
    Window window;
    Recorder a("a");
    a.hook->SetControl(window.Handle());
    g_foreignPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForeignProc)));
    EXPECT_EQ(Send(window.Handle()), (Lines{"foreign", "a.before", "proc0", "a.after"}));

    a.hook->SetActive(false);
    EXPECT_EQ(CurrentProc(window.Handle()), &ForeignProc) << "the later subclass stays";
    EXPECT_EQ(Send(window.Handle()), (Lines{"foreign", "proc0"}));

    // Hooked again while the hook is still in the chain: it takes part again.
    a.hook->SetActive(true);
    EXPECT_EQ(Send(window.Handle()), (Lines{"foreign", "a.before", "proc0", "a.after"}));
    a.hook->SetActive(false);

    // The other code goes the usual way, putting back what it replaced.
    SetWindowLongPtrW(window.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_foreignPrevious));
    EXPECT_EQ(Send(window.Handle()), (Lines{"proc0"})) << "the window's own procedure runs";
    a.hook->SetActive(true);
    EXPECT_EQ(Send(window.Handle()), (Lines{"a.before", "proc0", "a.after"}));
    a.hook->SetActive(false);
    EXPECT_EQ(CurrentProc(window.Handle()), reinterpret_cast<WNDPROC>(&RecordingProc))
        << "with nobody after it, the hook leaves the chain";
}

// The record of a destroyed window stayed in the list for good, and every message of every
// hooked window searched all of them.
TEST(QVXHookComponent, RecordsOfDestroyedWindowsAreFreed) {
    const int before = QVXHookRecordCount();
    {
        std::vector<std::unique_ptr<Window>> windows;
        std::vector<std::unique_ptr<TQVXHookComponent>> hooks;
        for (int i = 0; i < 20; ++i) {
            windows.push_back(std::make_unique<Window>());
            hooks.push_back(std::make_unique<TQVXHookComponent>(nullptr));
            hooks.back()->SetControl(windows.back()->Handle());
        }
        EXPECT_EQ(QVXHookRecordCount(), before + 20);
        // A record whose last component left goes at once: out of the window's chain it would
        // never see the window go.
        hooks[0]->SetActive(false);
        EXPECT_EQ(QVXHookRecordCount(), before + 19);
        for (auto& window : windows)
            window->Destroy();
        EXPECT_EQ(QVXHookRecordCount(), before);
        for (std::size_t i = 1; i < hooks.size(); ++i)
            EXPECT_EQ(hooks[i]->GetControl(), nullptr) << i;
    }

    // A window destroyed by a handler of one of its own messages: the record goes once that
    // message is done.
    Window window;
    Recorder r("r");
    r.hook->SetControl(window.Handle());
    r.onBefore = [&] { DestroyWindow(window.Handle()); };
    EXPECT_EQ(Send(window.Handle()), (Lines{"r.before", "proc-ncdestroy"}));
    EXPECT_FALSE(IsWindow(window.Handle()));
    EXPECT_EQ(r.hook->GetControl(), nullptr);
    EXPECT_EQ(QVXHookRecordCount(), before);
}

TEST(QVXHookComponent, SystemControl) {
    // An edit control of the system: the hook answers its text length instead of it.
    TestWindow edit(L"EDIT", nullptr);
    ASSERT_NE(edit.Handle(), nullptr);
    SetWindowTextW(edit.Handle(), L"four");
    EXPECT_EQ(GetWindowTextLengthW(edit.Handle()), 4);
    TQVXHookComponent hook(nullptr);
    hook.SetControl(edit.Handle());
    hook.OnMessage = [](TObject*, TQVXHookMessage& m, bool& handled) {
        if (m.Msg == WM_GETTEXTLENGTH) {
            m.Result = 42;
            handled = true;
        }
    };
    EXPECT_EQ(GetWindowTextLengthW(edit.Handle()), 42);
    hook.SetActive(false);
    EXPECT_EQ(GetWindowTextLengthW(edit.Handle()), 4);
}
