// The window procedure of the library's controls: its exception barrier, the per-thread
// creation of windows and control identifiers, and the library's own messages, which only
// the library may send.
#include <platform/controls/Application.h>
#include <platform/controls/Button.h>
#include <platform/controls/Forms.h>

#include "PumpMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace qvx;
using test::PumpUntil;

namespace {

class WindowClass : public ::testing::Test {
protected:
    void SetUp() override {
        Application()->OnException = [this](TObject* sender, const std::exception& e) {
            Reported.push_back({sender, FromUtf8(e.what())});
        };
    }
    void TearDown() override { Application()->OnException = nullptr; }

    struct TReport {
        TObject* Sender;
        String Text;
    };
    std::vector<TReport> Reported;
};

// A form that fails where the window procedure's caller used to be outside the barrier.
class TFailingForm : public TForm {
public:
    using TForm::TForm;
    enum TWhere { InHandleDestroyed, InNcDestroyHandler };
    TWhere Where = InHandleDestroyed;
    int Destroyed = 0;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void HandleDestroyed() override {
        ++Destroyed;
        if (Where == InHandleDestroyed)
            throw EInvalidOperation(u"destroy handler failed");
    }
    void WMNcDestroy(TMessage& message) {
        DefaultHandler(message);
        if (Where == InNcDestroyHandler)
            throw EInvalidOperation(u"WM_NCDESTROY handler failed");
    }
};

const TMessageMap& TFailingForm::ClassMessageMap() {
    static const TMessageMap map(&TForm::ClassMessageMap(),
                                 {QVX_MESSAGE(WM_NCDESTROY, TFailingForm, WMNcDestroy)});
    return map;
}

} // namespace

// An exception from the destroy handler once ended the process: the barrier covered the
// message handlers but not the control's letting go of its window after WM_NCDESTROY.
TEST_F(WindowClass, ExceptionsFromDestroyHandlersStayInsideTheBarrier) {
    const struct {
        const char* what;
        TFailingForm::TWhere where;
        const char16_t* text;
    } cases[] = {
        {"HandleDestroyed", TFailingForm::InHandleDestroyed, u"destroy handler failed"},
        {"WM_NCDESTROY handler", TFailingForm::InNcDestroyHandler, u"WM_NCDESTROY handler failed"},
    };
    for (const auto& c : cases) {
        Reported.clear();
        TFailingForm form(nullptr);
        form.Where = c.where;
        HWND window = form.Handle();
        ASSERT_TRUE(::DestroyWindow(window)) << c.what;
        ASSERT_EQ(Reported.size(), 1u) << c.what;
        EXPECT_EQ(Reported[0].Sender, &form) << c.what;
        EXPECT_EQ(Reported[0].Text, c.text) << c.what;
        // The window is let go all the same, and a new one can be made.
        EXPECT_FALSE(form.HandleAllocated()) << c.what;
        EXPECT_EQ(form.Destroyed, 1) << c.what;
        EXPECT_EQ(FindControl(window), nullptr) << c.what;
        form.Where = TFailingForm::TWhere(-1);
        EXPECT_TRUE(::IsWindow(form.Handle())) << c.what;
    }
}

namespace {

// Records the messages its window procedure sees.
class TRecordingForm : public TForm {
public:
    using TForm::TForm;
    std::vector<UINT> Seen;
    void WndProc(TMessage& message) override {
        Seen.push_back(message.Msg);
        TForm::WndProc(message);
    }
};

HHOOK g_cbtHook = nullptr;
bool g_otherThreadRan = false;

// Just before this thread's form window gets its first message, another thread makes a
// window of its own from start to end.
LRESULT CALLBACK MakeAWindowOnAnotherThread(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && !g_otherThreadRan) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        if (!IS_INTRESOURCE(create->lpcs->lpszClass) &&
            std::wstring(create->lpcs->lpszClass) == L"QVXForm") {
            g_otherThreadRan = true;
            std::thread([] {
                TForm other(nullptr);
                other.HandleNeeded();
            }).join();
        }
    }
    return ::CallNextHookEx(g_cbtHook, code, wParam, lParam);
}

} // namespace

// The control a window is being made for was one slot for the whole process: a window made on
// another thread meanwhile took it, and this thread's window missed its first messages.
TEST_F(WindowClass, WindowsMadeOnTwoThreadsAtOnceKeepTheirOwnControls) {
    g_otherThreadRan = false;
    g_cbtHook =
        ::SetWindowsHookExW(WH_CBT, &MakeAWindowOnAnotherThread, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(g_cbtHook, nullptr);
    TRecordingForm form(nullptr);
    form.HandleNeeded();
    ::UnhookWindowsHookEx(g_cbtHook);
    ASSERT_TRUE(g_otherThreadRan);
    EXPECT_EQ(FindControl(form.Handle()), &form);
    const auto saw = [&](UINT msg) {
        return std::find(form.Seen.begin(), form.Seen.end(), msg) != form.Seen.end();
    };
    EXPECT_TRUE(saw(WM_NCCREATE));
    EXPECT_TRUE(saw(WM_CREATE));
}

// Identifiers wrap within 16 bits; after the wrap one still in use was handed out again.
TEST_F(WindowClass, ControlIdentifiersInUseAreNeverHandedOutTwice) {
    TForm form(nullptr);
    auto* kept = new TButton(&form);
    kept->SetParent(&form);
    const int keptID = kept->GetControlID();
    // More controls than there are identifiers, one at a time: the counter goes all the way
    // round past the kept one.
    for (int i = 0; i < 0x10000; ++i) {
        TWinControl passing(nullptr);
        ASSERT_NE(passing.GetControlID(), keptID) << "after " << i << " controls";
    }
    EXPECT_EQ(::GetDlgItem(form.Handle(), keptID), kept->Handle());
}

// Each thread counts its own identifiers: another thread's controls do not move this
// thread's count.
TEST_F(WindowClass, ControlIdentifiersArePerThread) {
    auto first = std::make_unique<TWinControl>(nullptr);
    const int firstID = first->GetControlID();
    std::thread([] {
        std::vector<std::unique_ptr<TWinControl>> others;
        for (int i = 0; i < 10; ++i)
            others.push_back(std::make_unique<TWinControl>(nullptr));
    }).join();
    TWinControl second(nullptr);
    EXPECT_EQ(second.GetControlID(), firstID + 1);
}

namespace {

// Remembers which components went away.
class TSpy : public TComponent {
public:
    TSpy() : TComponent(nullptr) {}
    bool Removed(const TComponent* c) const {
        return std::find(m_removed.begin(), m_removed.end(), c) != m_removed.end();
    }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove)
            m_removed.push_back(component);
    }

private:
    std::vector<TComponent*> m_removed;
};

} // namespace

// The library's messages carry its state (a release frees a form, a focus change carries an
// object pointer, a reflected command clicks a button): posted or sent to the window by any
// other code they were obeyed.
TEST_F(WindowClass, LibraryMessagesFromOtherCodeAreIgnored) {
    for (bool posted : {true, false}) {
        TSpy spy;
        auto* form = new TForm(nullptr);
        form->FreeNotification(&spy);
        auto* active = new TButton(form);
        active->SetParent(form);
        active->SetDefault(true);
        auto* other = new TButton(form);
        other->SetParent(form);
        int clicks = 0;
        active->OnClick = [&clicks](TObject*) { ++clicks; };
        form->Show();
        ASSERT_TRUE(active->GetActive());

        const struct {
            const char* what;
            HWND target;
            UINT msg;
            WPARAM wParam;
            LPARAM lParam;
        } messages[] = {
            {"focus change carrying another button", active->Handle(), CM_FOCUSCHANGED, 0,
             reinterpret_cast<LPARAM>(other)},
            {"reflected click", active->Handle(), CN_COMMAND,
             MAKEWPARAM(active->GetControlID(), BN_CLICKED), 0},
            {"release with a made-up token", form->Handle(), CM_RELEASE, 0, 0x5EED},
            {"release", form->Handle(), CM_RELEASE, 0, 0},
        };
        for (const auto& m : messages) {
            if (posted)
                ::PostMessageW(m.target, m.msg, m.wParam, m.lParam);
            else
                ::SendMessageW(m.target, m.msg, m.wParam, m.lParam);
        }
        Application()->ProcessMessages();
        EXPECT_FALSE(spy.Removed(form)) << "posted " << posted;
        EXPECT_TRUE(active->GetActive()) << "posted " << posted;
        EXPECT_EQ(clicks, 0) << "posted " << posted;

        // The library's own release still works.
        form->Release();
        EXPECT_TRUE(PumpUntil([&] { return spy.Removed(form); })) << "posted " << posted;
    }
}

// The classes are registered for the module that holds the library's code, and the windows
// are made for it.
TEST_F(WindowClass, ClassesBelongToTheModuleOfTheCode) {
    HMODULE module = nullptr;
    ASSERT_TRUE(::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                     reinterpret_cast<LPCWSTR>(&FindControl), &module));
    EXPECT_EQ(CodeModule(), module);
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    for (HWND window : {form.Handle(), button->Handle()}) {
        EXPECT_EQ(reinterpret_cast<HMODULE>(::GetWindowLongPtrW(window, GWLP_HINSTANCE)), module);
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        EXPECT_TRUE(::GetClassInfoExW(module, name, &info));
    }
}
