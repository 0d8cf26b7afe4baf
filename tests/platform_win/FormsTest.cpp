/*
 * Tests of forms and buttons on Windows. They build forms, drive them with real window messages,
 * posted keys and thread timers, and read the results back through Win32 calls. The Forms fixture
 * initialises Application for each test and installs a message box handler that records each box
 * in Boxes and answers IDOK, so error boxes never block. Timer callbacks, working through
 * file-scope globals, act from inside running modal loops. AbortTimer bounds each modal loop at 10
 * s, so a lost event ends the loop with mrAbort instead of hanging. TearDown clears OnException
 * and handles pending messages between tests.
 */
#include <platform/controls/Application.h>
#include <platform/controls/Button.h>
#include <platform/controls/Forms.h>

#include "PumpMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

using namespace qvx;
using test::PumpUntil;

namespace {

// Button i sits at ButtonTops[i] with caption ButtonCaptions[i]. The tops step by 31 (a 25-pixel
// button plus 6), and DesignedFormReadsBack checks the same numbers.
constexpr int ButtonTops[] = {39, 70, 101, 132, 163};
const char16_t* const ButtonCaptions[] = {u"Complex demo", u"Icon demo", u"Common buttons",
                                          u"Progress bar", u"Exception demo"};

// A form laid out like the demo's main form.
class TDemoLikeForm : public TForm {
public:
    // SetBounds gives 0 by 0 on purpose: the client size set next decides the real size.
    // poScreenCenter means the left and top of 177 and 140 are later replaced.
    explicit TDemoLikeForm(TComponent* owner) : TForm(owner) {
        SetCaption(u"TaskDialog demo");
        SetBorderStyle(bsSingle);
        SetBorderIcons({biSystemMenu, biMinimize});
        SetPosition(poScreenCenter);
        SetBounds(177, 140, 0, 0);
        SetClientWidth(211);
        SetClientHeight(233);
        SetColor(clBtnFace);
        GetFont()->SetName(u"Segoe UI");
        GetFont()->SetHeight(-11);
        for (int i = 0; i < 5; ++i) {
            auto* button = new TButton(this);
            button->SetParent(this);
            button->SetBounds(32, ButtonTops[i], 145, 25);
            button->SetCaption(ButtonCaptions[i]);
            // Right after SetParent the new button is the last control, so ControlCount() - 1
            // gives the five buttons tab orders 0 to 4 in creation order.
            button->SetTabOrder(ControlCount() - 1);
            // All buttons share ButtonClick, and the tests tell them apart by the recorded sender.
            button->OnClick = MakeMethod<TNotifyEvent>(this, &TDemoLikeForm::ButtonClick);
            Buttons.push_back(button);
        }
    }

    void ButtonClick(TObject* sender) { Clicks.push_back(sender); }

    std::vector<TButton*> Buttons;
    std::vector<TObject*> Clicks;
};

// Reads at most 255 characters. The returned length bounds the string, and a failure gives length
// 0 and so an empty String.
String WindowText(HWND window) {
    wchar_t text[256] = {};
    int length = ::GetWindowTextW(window, text, 256);
    return FromWide(text, static_cast<std::size_t>(length));
}

// If the window has no font, WM_GETFONT yields null, GetObjectW fails and the returned LOGFONTW
// stays zeroed.
LOGFONTW FontOf(HWND window) {
    LOGFONTW lf{};
    auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    ::GetObjectW(font, sizeof lf, &lf);
    return lf;
}

// MapWindowPoints with 2 points converts both corners of the RECT from screen to parent-client
// coordinates, so the result compares directly with SetBounds values.
RECT RectInParent(HWND window) {
    RECT r;
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Remembers which components went away.
class TSpy : public TComponent {
public:
    TSpy() : TComponent(nullptr) {}
    std::vector<TComponent*> Removed;

protected:
    // Reached through FreeNotification. Only opRemove is recorded, which happens when a watched
    // component is freed.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove)
            Removed.push_back(component);
    }
};

bool Contains(const std::vector<TComponent*>& list, const TComponent* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

class Forms : public ::testing::Test {
protected:
    // One message box that the application asked to show, kept in place of showing it.
    struct TBox {
        String Text;
        String Caption;
        unsigned Flags;
    };

    void SetUp() override {
        Application()->Initialize();
        // No test may block on a real message box.
        Application()->MessageBoxHandler = [this](const String& text, const String& caption,
                                                  unsigned flags) {
            Boxes.push_back({text, caption, flags});
            return IDOK;
        };
    }
    void TearDown() override {
        Application()->OnException = nullptr;
        // Handles messages a test left queued, such as posted closes or keys, before the next test
        // starts.
        Application()->ProcessMessages();
    }

    // Shows the form and gives it the keyboard focus on the given control.
    void ShowAndFocus(TCustomForm& form, TWinControl& control) {
        // SetForegroundWindow lets the form take the keyboard focus. The ASSERT_TRUE only returns
        // from this helper, so callers go on even if the focus never arrived.
        form.Show();
        ::SetForegroundWindow(form.Handle());
        control.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return control.Focused(); }));
    }

    // Cleared only by the tests themselves, so it collects every box shown during one test.
    std::vector<TBox> Boxes;
};

// Ends a modal loop from a timer, as a person would: clicks a button.
HWND g_buttonToClick = nullptr;
// Read by AbortTimer. Tests reset it to nullptr after their modal loop, so a late timer does
// nothing.
TCustomForm* g_formToAbort = nullptr;

// Thread timers with no window are delivered by whatever loop is pumping, including a modal loop.
// Killing the timer first makes each one fire once.
void CALLBACK ClickTimer(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ::SendMessageW(g_buttonToClick, BM_CLICK, 0, 0);
}

void CALLBACK TerminateTimer(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    Application()->Terminate();
}

void CALLBACK AbortTimer(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    if (g_formToAbort)
        g_formToAbort->SetModalResult(mrAbort);
}

} // namespace

// Checks the window against the settings in TDemoLikeForm: client size, caption, styles, centring,
// brush, font and the five buttons.
TEST_F(Forms, DesignedFormReadsBack) {
    auto form = std::make_unique<TDemoLikeForm>(nullptr);
    form->Show();
    HWND window = form->Handle();
    ASSERT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(FindControl(window), form.get());

    RECT client;
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 211);
    EXPECT_EQ(client.bottom, 233);
    EXPECT_EQ(form->GetClientWidth(), 211);
    EXPECT_EQ(form->GetClientHeight(), 233);
    EXPECT_EQ(WindowText(window), u"TaskDialog demo");
    EXPECT_EQ(form->GetCaption(), u"TaskDialog demo");

    LONG style = ::GetWindowLongW(window, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_CHILD);

    // Centred on the screen; the designed position is not used.
    RECT bounds;
    ::GetWindowRect(window, &bounds);
    // Integer centring, for example a 1920-pixel screen and a 227-pixel window give (1920 - 227) /
    // 2 = 846.
    EXPECT_EQ(bounds.left, (::GetSystemMetrics(SM_CXSCREEN) - (bounds.right - bounds.left)) / 2);
    EXPECT_EQ(bounds.top, (::GetSystemMetrics(SM_CYSCREEN) - (bounds.bottom - bounds.top)) / 2);
    EXPECT_EQ(form->GetLeft(), bounds.left);
    EXPECT_EQ(form->GetTop(), bounds.top);

    EXPECT_EQ(form->GetBrush(), ::GetSysColorBrush(COLOR_BTNFACE));
    LOGFONTW formFont = FontOf(window);
    EXPECT_EQ(std::wcscmp(formFont.lfFaceName, L"Segoe UI"), 0);
    EXPECT_EQ(formFont.lfHeight, -11);

    // GetNextDlgTabItem with a null start returns the first tab stop. Each later call starts from
    // the previous button, and after the last button it wraps back to Buttons[0].
    HWND expectedNext = nullptr;
    for (int i = 0; i < 5; ++i) {
        TButton* button = form->Buttons[static_cast<std::size_t>(i)];
        HWND b = button->Handle();
        EXPECT_EQ(::GetParent(b), window);
        RECT r = RectInParent(b);
        EXPECT_EQ(r.left, 32);
        EXPECT_EQ(r.top, ButtonTops[i]);
        EXPECT_EQ(r.right - r.left, 145);
        EXPECT_EQ(r.bottom - r.top, 25);
        EXPECT_EQ(WindowText(b), ButtonCaptions[i]);
        EXPECT_TRUE(::GetWindowLongW(b, GWL_STYLE) & WS_TABSTOP);
        EXPECT_EQ(button->GetTabOrder(), i);
        LOGFONTW buttonFont = FontOf(b);
        EXPECT_EQ(std::wcscmp(buttonFont.lfFaceName, L"Segoe UI"), 0);
        EXPECT_EQ(buttonFont.lfHeight, -11);
        // The dialog manager walks the buttons in tab order.
        EXPECT_EQ(::GetNextDlgTabItem(window, i == 0 ? nullptr : expectedNext, FALSE), b);
        expectedNext = b;
    }
    EXPECT_EQ(::GetNextDlgTabItem(window, expectedNext, FALSE), form->Buttons[0]->Handle());
}

TEST_F(Forms, TabOrderCanBeChanged) {
    auto form = std::make_unique<TDemoLikeForm>(nullptr);
    form->Show();
    auto& b = form->Buttons;
    // Moving b[4] to 0 shifts every other button up by one, so b[0] becomes 1.
    b[4]->SetTabOrder(0);
    EXPECT_EQ(b[4]->GetTabOrder(), 0);
    EXPECT_EQ(b[0]->GetTabOrder(), 1);
    EXPECT_EQ(::GetNextDlgTabItem(form->Handle(), nullptr, FALSE), b[4]->Handle());
    EXPECT_EQ(::GetNextDlgTabItem(form->Handle(), b[4]->Handle(), FALSE), b[0]->Handle());
    // Out of range means last.
    b[4]->SetTabOrder(99);
    EXPECT_EQ(b[4]->GetTabOrder(), 4);
    b[4]->SetTabOrder(-1);
    EXPECT_EQ(b[4]->GetTabOrder(), 4);
    EXPECT_EQ(::GetNextDlgTabItem(form->Handle(), b[3]->Handle(), FALSE), b[4]->Handle());
    TButton loose(nullptr);
    // A control with no parent has no tab order and reports -1.
    EXPECT_EQ(loose.GetTabOrder(), -1);
}

TEST_F(Forms, ButtonPressedByMessageFiresOnClick) {
    auto form = std::make_unique<TDemoLikeForm>(nullptr);
    form->Show();
    TButton* button = form->Buttons[2];
    HWND b = button->Handle();
    // The two ways a click reaches the form: BM_CLICK sent to the button, and WM_COMMAND with
    // BN_CLICKED sent to the parent. MAKEWPARAM puts the control ID in the low word and the
    // notification code in the high word.
    struct {
        const char* how;
        HWND target;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {"BM_CLICK", b, BM_CLICK, 0, 0},
        {"WM_COMMAND", form->Handle(), WM_COMMAND, MAKEWPARAM(button->GetControlID(), BN_CLICKED),
         reinterpret_cast<LPARAM>(b)},
    };
    for (const auto& c : cases) {
        form->Clicks.clear();
        ::SendMessageW(c.target, c.msg, c.wParam, c.lParam);
        ASSERT_EQ(form->Clicks.size(), 1u) << c.how;
        EXPECT_EQ(form->Clicks[0], button) << c.how;
    }
    // Another notification of the button is no click.
    form->Clicks.clear();
    ::SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(button->GetControlID(), BN_SETFOCUS),
                   reinterpret_cast<LPARAM>(b));
    EXPECT_TRUE(form->Clicks.empty());
}

TEST_F(Forms, DialogKeysMoveTheFocusAndPressButtons) {
    auto form = std::make_unique<TDemoLikeForm>(nullptr);
    auto& b = form->Buttons;
    b[0]->SetDefault(true);
    b[4]->SetCancel(true);
    ShowAndFocus(*form, *b[0]);
    EXPECT_EQ(form->GetActiveControl(), b[0]);
    EXPECT_EQ(Application()->GetActiveForm(), form.get());

    // Posts rather than sends, so the keys pass through the message loop's dialog key handling.
    // PumpUntil then runs that loop.
    auto press = [](HWND target, WPARAM key) {
        ::PostMessageW(target, WM_KEYDOWN, key, 1);
        ::PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    };
    press(b[0]->Handle(), VK_TAB);
    ASSERT_TRUE(PumpUntil([&] { return b[1]->Focused(); }));
    EXPECT_EQ(form->GetActiveControl(), b[1]);
    // The focused button is the one Enter presses, and it shows so.
    EXPECT_EQ(::GetWindowLongW(b[1]->Handle(), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
    EXPECT_EQ(::GetWindowLongW(b[0]->Handle(), GWL_STYLE) & 0xF, BS_PUSHBUTTON);

    form->Clicks.clear();
    press(b[1]->Handle(), VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !form->Clicks.empty(); }));
    EXPECT_EQ(form->Clicks[0], b[1]);

    form->Clicks.clear();
    // Escape clicks the Cancel button b[4], even though the focus is on b[1].
    press(b[1]->Handle(), VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !form->Clicks.empty(); }));
    EXPECT_EQ(form->Clicks[0], b[4]);

    // DM_GETDEFID answers DC_HASDEFID in the high word and the control ID in the low word; the
    // focused button b[1] is reported.
    LRESULT id = ::SendMessageW(form->Handle(), DM_GETDEFID, 0, 0);
    EXPECT_EQ(HIWORD(id), DC_HASDEFID);
    EXPECT_EQ(LOWORD(id), b[1]->GetControlID());
}

TEST_F(Forms, WithTheFocusOnNoButtonEnterMeansTheDefaultButton) {
    auto form = std::make_unique<TDemoLikeForm>(nullptr);
    // A plain windowed control that takes the focus but is no button.
    auto* field = new TWinControl(form.get());
    field->SetParent(form.get());
    field->SetBounds(10, 200, 50, 20);
    field->SetTabStop(true);
    TButton* byDefault = form->Buttons[3];
    ShowAndFocus(*form, *field);
    // No default button and no focused button gives 0.
    EXPECT_EQ(::SendMessageW(form->Handle(), DM_GETDEFID, 0, 0), 0);

    byDefault->SetDefault(true);
    EXPECT_TRUE(byDefault->GetActive());
    EXPECT_EQ(::GetWindowLongW(byDefault->Handle(), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
    LRESULT id = ::SendMessageW(form->Handle(), DM_GETDEFID, 0, 0);
    EXPECT_EQ(HIWORD(id), DC_HASDEFID);
    EXPECT_EQ(LOWORD(id), byDefault->GetControlID());

    ::PostMessageW(field->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(PumpUntil([&] { return !form->Clicks.empty(); }));
    EXPECT_EQ(form->Clicks[0], byDefault);

    // Clearing Default takes away both the DM_GETDEFID answer and the default look.
    byDefault->SetDefault(false);
    EXPECT_EQ(::SendMessageW(form->Handle(), DM_GETDEFID, 0, 0), 0);
    EXPECT_EQ(::GetWindowLongW(byDefault->Handle(), GWL_STYLE) & 0xF, BS_PUSHBUTTON);
}

TEST_F(Forms, KeyPreviewGivesKeysToTheFormFirst) {
    // A new form for each pass, so the handlers and Clicks start empty.
    for (bool preview : {true, false}) {
        auto form = std::make_unique<TDemoLikeForm>(nullptr);
        form->Buttons[4]->SetCancel(true);
        form->SetKeyPreview(preview);
        std::vector<WORD> seen;
        form->OnKeyDown = [&seen](TObject*, WORD& key, TShiftState) {
            seen.push_back(key);
            // Setting key to 0 eats the key, so with preview the Cancel button never sees Escape.
            if (key == VK_ESCAPE)
                key = 0;
        };
        std::vector<WORD> released;
        form->OnKeyUp = [&released](TObject*, WORD& key, TShiftState) { released.push_back(key); };
        std::u16string typed;
        form->OnKeyPress = [&typed](TObject*, char16_t& key) { typed += key; };
        form->Show();
        HWND button = form->Buttons[1]->Handle();
        ::PostMessageW(button, WM_KEYDOWN, VK_ESCAPE, 1);
        ::PostMessageW(button, WM_KEYUP, VK_INSERT, static_cast<LPARAM>(0xC0000001u));
        ::PostMessageW(button, WM_CHAR, u'x', 1);
        // Posted to this thread: one pass of the loop handles them all.
        Application()->ProcessMessages();
        // Keys posted to the button reach the form's handlers only with KeyPreview. Without it,
        // Escape goes on to click Cancel.
        if (preview) {
            EXPECT_EQ(seen, std::vector<WORD>{VK_ESCAPE});
            EXPECT_TRUE(form->Clicks.empty()) << "the form ate the key";
            EXPECT_EQ(released, std::vector<WORD>{VK_INSERT});
            EXPECT_EQ(typed, u"x");
        } else {
            EXPECT_TRUE(seen.empty());
            EXPECT_TRUE(released.empty());
            EXPECT_TRUE(typed.empty());
            ASSERT_EQ(form->Clicks.size(), 1u);
            EXPECT_EQ(form->Clicks[0], form->Buttons[4]);
        }
    }
}

// OnShow posts WM_CLOSE, so the close runs inside the modal loop. The other windows are disabled
// while the form is modal and enabled again afterwards, and closing without a modal result gives
// mrCancel.
TEST_F(Forms, ShowModalEndsOnAPostedClose) {
    auto owner = std::make_unique<TForm>(nullptr);
    owner->Show();
    auto dialog = std::make_unique<TForm>(nullptr);
    bool ownerDisabled = false;
    int shows = 0, hides = 0;
    dialog->OnShow = [&](TObject*) {
        ++shows;
        ::PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
    };
    dialog->OnHide = [&](TObject*) { ++hides; };
    dialog->OnClose = [&](TObject*, TCloseAction& action) {
        ownerDisabled = !::IsWindowEnabled(owner->Handle());
        // The default close action of a form is caHide.
        EXPECT_EQ(action, caHide);
    };
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(ownerDisabled) << "other windows are disabled while the form is modal";
    EXPECT_TRUE(::IsWindowEnabled(owner->Handle()));
    EXPECT_FALSE(dialog->GetVisible());
    EXPECT_FALSE(::IsWindowVisible(dialog->Handle()));
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 1);
}

// ClickTimer clicks OK 20 ms into the modal loop. The button's mrOk becomes the form's modal
// result and ends the loop. AbortTimer is the 10 s bound.
TEST_F(Forms, ShowModalReturnsTheModalResultOfTheButton) {
    auto dialog = std::make_unique<TForm>(nullptr);
    auto* ok = new TButton(dialog.get());
    ok->SetParent(dialog.get());
    ok->SetModalResult(mrOk);
    int clicks = 0;
    ok->OnClick = [&clicks](TObject*) { ++clicks; };
    g_buttonToClick = ok->Handle();
    g_formToAbort = dialog.get();
    UINT_PTR click = ::SetTimer(nullptr, 0, 20, &ClickTimer);
    UINT_PTR bound = ::SetTimer(nullptr, 0, 10000, &AbortTimer);
    // Without the click timer, ShowModal would only end through AbortTimer.
    ASSERT_NE(click, 0u);
    TModalResult result = dialog->ShowModal();
    ::KillTimer(nullptr, bound);
    // Cleared so that a late AbortTimer call cannot reach the destroyed dialog.
    g_formToAbort = nullptr;
    EXPECT_EQ(result, mrOk) << "mrAbort: the timer's click never came";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dialog->GetModalResult(), mrOk);
}

TEST_F(Forms, CloseCanBeRefused) {
    enum TWay { ByCloseQuery, ByCloseAction };
    // Two WM_CLOSE messages are posted: the first is refused, the second accepted, through either
    // OnCloseQuery or OnClose with caNone.
    for (TWay way : {ByCloseQuery, ByCloseAction}) {
        auto dialog = std::make_unique<TForm>(nullptr);
        int attempts = 0;
        dialog->OnShow = [&](TObject*) {
            ::PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
            ::PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
        };
        if (way == ByCloseQuery)
            dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++attempts >= 2; };
        else
            dialog->OnClose = [&](TObject*, TCloseAction& action) {
                if (++attempts < 2)
                    action = caNone;
            };
        EXPECT_EQ(dialog->ShowModal(), mrCancel);
        EXPECT_EQ(attempts, 2) << "way " << way;
    }
}

TEST_F(Forms, ShowModalOfAVisibleFormRaises) {
    auto form = std::make_unique<TForm>(nullptr);
    form->Show();
    // The failed call must leave the form shown.
    EXPECT_THROW(form->ShowModal(), EInvalidOperation);
    EXPECT_TRUE(form->GetVisible());
}

TEST_F(Forms, ClosingAFormThatIsNotModalHidesIt) {
    auto form = std::make_unique<TForm>(nullptr);
    form->Show();
    ::SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(form->GetVisible());
    EXPECT_TRUE(::IsWindow(form->Handle())) << "hidden, not destroyed";
}

TEST_F(Forms, ExceptionFromOnClickReachesTheApplicationHandler) {
    auto form = std::make_unique<TDemoLikeForm>(nullptr);
    form->Show();
    TButton* button = form->Buttons[4];
    int calls = 0;
    // Only the first click throws, so the second click shows the form still works.
    button->OnClick = [&calls](TObject*) {
        if (++calls == 1)
            throw EConvertError(u"Cannot divide by zero");
    };
    std::vector<std::pair<TObject*, String>> handled;
    Application()->OnException = [&handled](TObject* sender, const std::exception& e) {
        // Own exceptions report their Message(). Other std::exception types fall back to what().
        const auto* own = dynamic_cast<const Exception*>(&e);
        handled.emplace_back(sender, own ? own->Message() : FromUtf8(e.what()));
    };
    ::SendMessageW(button->Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].first, form.get()) << "the window whose procedure caught it";
    EXPECT_EQ(handled[0].second, u"Cannot divide by zero");
    // With OnException set, the default error box is not shown.
    EXPECT_TRUE(Boxes.empty());

    // The form goes on working.
    ::SendMessageW(button->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_TRUE(::IsWindowEnabled(form->Handle()));
    EXPECT_TRUE(::IsWindowVisible(button->Handle()));
}

// Without OnException (TearDown cleared it), an exception from an event handler becomes an error
// box. The box's caption is the application title.
TEST_F(Forms, DefaultHandlerShowsTheMessageInAnErrorBox) {
    auto form = std::make_unique<TDemoLikeForm>(nullptr);
    form->Show();
    // The title is the program's name until a program sets one.
    String title = Application()->GetTitle();
    EXPECT_EQ(title, u"qvx_platform_win_tests");
    Application()->SetTitle(u"Demo title");
    struct {
        const char16_t* message;
        const char16_t* shown;
    } cases[] = {{u"Cannot divide by zero", u"Cannot divide by zero."},
                 {u"Done.", u"Done."},
                 {u"Really?", u"Really?."},
                 {u"Stop!", u"Stop!"},
                 {u"(none)", u"(none)"},
                 {u"", u""}};
    for (const auto& c : cases) {
        Boxes.clear();
        String message = c.message;
        form->Buttons[0]->OnClick = [message](TObject*) { throw Exception(message); };
        ::SendMessageW(form->Buttons[0]->Handle(), BM_CLICK, 0, 0);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, c.shown);
        EXPECT_EQ(Boxes[0].Caption, u"Demo title");
        EXPECT_EQ(Boxes[0].Flags & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
    }
    // Exceptions of any kind are caught at the window procedure.
    Boxes.clear();
    // A thrown value that is not an exception still reaches the handler, which shows the fixed
    // text "Unknown exception.".
    form->Buttons[0]->OnClick = [](TObject*) { throw 42; };
    ::SendMessageW(form->Buttons[0]->Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, u"Unknown exception.");
    Application()->SetTitle(title);
}

namespace {

// A form with message handlers of its own, on top of the inherited ones.
class TMessageForm : public TForm {
public:
    using TForm::TForm;
    // Private message numbers in the WM_APP range, handled only through this class's message map.
    static constexpr UINT WM_ANSWER = WM_APP + 7;
    static constexpr UINT WM_FAIL = WM_APP + 8;
    int Answers = 0;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void WMAnswer(TMessage& message) {
        ++Answers;
        // Answers twice WParam, so 21 gives 42.
        message.Result = static_cast<LRESULT>(message.WParam * 2);
    }
    void WMFail(TMessage&) { throw EListError(u"handler failed"); }
    // Overrides the inherited WM_CLOSE handler but still calls it.
    void WMClose(TMessage& message) {
        ++Answers;
        // Calling TForm::WMClose keeps the inherited close behaviour after the count.
        TForm::WMClose(message);
    }
};

// The map names TForm's map as its parent, so messages not listed here go on to the inherited
// handlers. The static local is built on first call.
const TMessageMap& TMessageForm::ClassMessageMap() {
    static const TMessageMap map(&TForm::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(WM_ANSWER, TMessageForm, WMAnswer),
                                     QVX_MESSAGE(WM_FAIL, TMessageForm, WMFail),
                                     QVX_MESSAGE(WM_CLOSE, TMessageForm, WMClose),
                                 });
    return map;
}

} // namespace

TEST_F(Forms, DerivedMessageMapsAndTheExceptionBarrier) {
    auto form = std::make_unique<TMessageForm>(nullptr);
    form->Show();
    HWND window = form->Handle();
    EXPECT_EQ(::SendMessageW(window, TMessageForm::WM_ANSWER, 21, 0), 42);
    // Perform goes through the same map without the window, so 5 gives 10 and Answers becomes 2.
    EXPECT_EQ(form->Perform(TMessageForm::WM_ANSWER, 5), 10);
    EXPECT_EQ(form->Answers, 2);

    std::vector<TObject*> senders;
    Application()->OnException = [&senders](TObject* sender, const std::exception&) {
        senders.push_back(sender);
    };
    // A throwing handler yields 0 and reports the form as sender through OnException.
    EXPECT_EQ(::SendMessageW(window, TMessageForm::WM_FAIL, 0, 0), 0);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], form.get());

    // Inherited handling still works behind the derived handler.
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(form->Answers, 3);
    EXPECT_FALSE(form->GetVisible());
    // Messages nobody handles reach the system's default procedure.
    EXPECT_EQ(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(Forms, ObjectOutlivesItsWindowAndMakesANewOne) {
    auto form = std::make_unique<TDemoLikeForm>(nullptr);
    form->Show();
    HWND window = form->Handle();
    HWND button = form->Buttons[0]->Handle();
    // Destroying the window from outside must leave the objects usable and release their handles.
    ASSERT_TRUE(::DestroyWindow(window));
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_FALSE(form->Buttons[0]->HandleAllocated());
    EXPECT_EQ(FindControl(window), nullptr);
    EXPECT_EQ(FindControl(button), nullptr);

    // Handle() creates the window again, and with it the buttons. Captions, parents, the control
    // map and the client size come back from the objects.
    HWND again = form->Handle();
    ASSERT_TRUE(::IsWindow(again));
    EXPECT_EQ(WindowText(again), u"TaskDialog demo");
    ASSERT_TRUE(form->Buttons[0]->HandleAllocated());
    HWND newButton = form->Buttons[0]->Handle();
    EXPECT_EQ(::GetParent(newButton), again);
    EXPECT_EQ(WindowText(newButton), u"Complex demo");
    EXPECT_EQ(FindControl(newButton), form->Buttons[0]);
    RECT client;
    ::GetClientRect(again, &client);
    EXPECT_EQ(client.right, 211);
}

TEST_F(Forms, DeletingAFormDestroysItsWindowAndEveryChild) {
    TSpy spy;
    TComponent otherOwner(nullptr);
    auto* form = new TForm(nullptr);
    auto* owned = new TButton(form);
    owned->SetParent(form);
    // Parented to the form but owned elsewhere: the form still takes it along.
    auto* foreign = new TButton(&otherOwner);
    foreign->SetParent(form);
    form->FreeNotification(&spy);
    owned->FreeNotification(&spy);
    foreign->FreeNotification(&spy);
    form->Show();
    HWND window = form->Handle();
    HWND ownedWindow = owned->Handle();
    HWND foreignWindow = foreign->Handle();

    delete form;
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(::IsWindow(ownedWindow));
    EXPECT_FALSE(::IsWindow(foreignWindow));
    EXPECT_TRUE(Contains(spy.Removed, form));
    EXPECT_TRUE(Contains(spy.Removed, owned));
    EXPECT_TRUE(Contains(spy.Removed, foreign));
    // Freeing foreign took it out of otherOwner's list.
    EXPECT_EQ(otherOwner.ComponentCount(), 0);
}

TEST_F(Forms, ReleaseFreesTheFormAfterTheCurrentMessage) {
    TSpy spy;
    auto* form = new TForm(nullptr);
    form->FreeNotification(&spy);
    form->Show();
    form->Release();
    // Release only queues the free, so the form still exists until messages run.
    EXPECT_TRUE(spy.Removed.empty()) << "not while the caller may still use it";
    EXPECT_TRUE(PumpUntil([&] { return Contains(spy.Removed, form); }));
}

TEST_F(Forms, CloseActionFreeReleasesTheForm) {
    TSpy spy;
    auto* form = new TForm(nullptr);
    form->FreeNotification(&spy);
    // caFree makes Close free the form, which happens when PumpUntil runs the queue.
    form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    form->Show();
    form->Close();
    EXPECT_TRUE(PumpUntil([&] { return Contains(spy.Removed, form); }));
}

TEST_F(Forms, FontAndColourReachTheChildren) {
    auto form = std::make_unique<TDemoLikeForm>(nullptr);
    form->Show();
    TButton* follower = form->Buttons[0];
    TButton* own = form->Buttons[1];
    TFont bold;
    bold.SetStyle({fsBold});
    // Setting a font of its own clears ParentFont, so the form's later font change does not reach
    // this button.
    own->SetFont(&bold);
    EXPECT_FALSE(own->GetParentFont());

    form->GetFont()->SetHeight(-20);
    EXPECT_TRUE(follower->GetParentFont());
    EXPECT_EQ(follower->GetFont()->GetHeight(), -20);
    EXPECT_EQ(FontOf(follower->Handle()).lfHeight, -20);
    EXPECT_EQ(own->GetFont()->GetHeight(), -11);
    EXPECT_EQ(FontOf(own->Handle()).lfWeight, FW_BOLD);

    form->SetColor(clRed);
    // follower takes the form's colour, as it does the font.
    EXPECT_EQ(follower->GetColor(), clRed);
    HBRUSH brush = form->GetBrush();
    LOGBRUSH lb{};
    ASSERT_TRUE(::GetObjectW(brush, sizeof lb, &lb));
    EXPECT_EQ(lb.lbColor, static_cast<COLORREF>(clRed));
}

TEST_F(Forms, FormCentresOnItsOwner) {
    auto owner = std::make_unique<TForm>(nullptr);
    owner->SetBounds(100, 120, 400, 300);
    owner->Show();
    auto* child = new TForm(owner.get());
    child->SetBounds(0, 0, 200, 100);
    child->SetPosition(poOwnerFormCenter);
    child->Show();
    RECT r;
    ::GetWindowRect(child->Handle(), &r);
    // Centred on the owner: 100 + (400 - 200) / 2 = 200 and 120 + (300 - 100) / 2 = 220.
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 220);
    // Owned windows stay above the form that owns them.
    EXPECT_EQ(::GetWindow(child->Handle(), GW_OWNER), owner->Handle());
}

// For each border style and set of icons, every bit in present must be set and every bit in absent
// clear, along with the extended bits in exPresent.
TEST_F(Forms, BorderStylesGiveTheirWindowStyles) {
    struct {
        TFormBorderStyle border;
        TBorderIcons icons;
        DWORD present;
        DWORD absent;
        DWORD exPresent;
    } cases[] = {
        {bsSizeable,
         {biSystemMenu, biMinimize, biMaximize},
         WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         0,
         0},
        {bsSingle,
         {biSystemMenu},
         WS_CAPTION | WS_SYSMENU,
         WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         0},
        {bsDialog,
         {biSystemMenu, biMinimize, biMaximize},
         WS_CAPTION | WS_SYSMENU,
         WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         WS_EX_DLGMODALFRAME},
        {bsDialog, {}, WS_CAPTION, WS_SYSMENU | WS_THICKFRAME, WS_EX_DLGMODALFRAME},
        {bsToolWindow, {biSystemMenu}, WS_CAPTION, WS_THICKFRAME, WS_EX_TOOLWINDOW},
        {bsNone, {biSystemMenu}, WS_POPUP, WS_CAPTION | WS_SYSMENU, 0},
    };
    for (const auto& c : cases) {
        // Set before the window exists and after: both must give the same styles.
        for (bool before : {true, false}) {
            TForm form(nullptr);
            // With before false the window exists first, so the setters must change a live
            // window's styles.
            if (!before)
                form.HandleNeeded();
            form.SetBorderStyle(c.border);
            form.SetBorderIcons(c.icons);
            HWND window = form.Handle();
            auto style = static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE));
            auto exStyle = static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE));
            EXPECT_EQ(style & c.present, c.present) << c.border << " before " << before;
            EXPECT_EQ(style & c.absent, 0u) << c.border << " before " << before;
            EXPECT_EQ(exStyle & c.exPresent, c.exPresent) << c.border << " before " << before;
        }
    }
    TForm top(nullptr);
    top.SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(::GetWindowLongW(top.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Setting fsNormal on the live window must remove WS_EX_TOPMOST again.
    top.SetFormStyle(fsNormal);
    EXPECT_FALSE(::GetWindowLongW(top.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(Forms, ControlsWithoutWindowsAndErrors) {
    TButton loose(nullptr);
    EXPECT_FALSE(loose.HandleAllocated());
    // A control with no parent cannot make a window, so Handle() throws.
    EXPECT_THROW(loose.Handle(), EInvalidOperation);
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    // Parenting a form to its own child would make a cycle, so it throws.
    EXPECT_THROW(form.SetParent(button), EInvalidOperation);
    // The form has one control, so only index 0 is valid.
    EXPECT_THROW(form.GetControl(1), EListError);
    // Text and bounds are kept without a window and given to it when it comes.
    button->SetCaption(u"&Later");
    button->SetBounds(5, 6, 70, 20);
    EXPECT_EQ(WindowText(button->Handle()), u"&Later");
    RECT r = RectInParent(button->Handle());
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    button->SetEnabled(false);
    EXPECT_FALSE(::IsWindowEnabled(button->Handle()));
    // A disabled control cannot take the focus, and SetFocus throws.
    EXPECT_FALSE(button->CanFocus());
    EXPECT_THROW(button->SetFocus(), EInvalidOperation);
}

namespace {

// Read by InnerModalTimer from inside the outer modal loop; cleared after the test.
TCustomForm* g_innerForm = nullptr;
TModalResult g_innerResult = mrNone;

// Shows a modal form from inside the running loop of another.
void CALLBACK InnerModalTimer(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    // With g_innerForm null the timer does nothing.
    if (g_innerForm)
        g_innerResult = g_innerForm->ShowModal();
}

} // namespace

// The modal loop took the quit message for itself: a program that shows the form from a
// message loop of its own (the emulated dialog inside a host program) never saw it.
TEST_F(Forms, AQuitMessageEndsTheModalLoopAndIsPostedAgain) {
    // Drains any WM_QUIT left from before, so the checks below see only this test's quit messages.
    MSG left;
    while (::PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    TForm dialog(nullptr);
    // The quit posted in OnShow ends the modal loop with mrCancel. The loop posts it again with
    // its code, 42.
    dialog.OnShow = [](TObject*) { ::PostQuitMessage(42); };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_FALSE(dialog.GetVisible());
    MSG quit{};
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "the quit message is waiting for the loop around the form";
    EXPECT_EQ(quit.wParam, 42u) << "with its exit code";

    // Nested modal forms: the inner one's quit ends the outer one too, and is left once.
    TForm outer(nullptr), inner(nullptr);
    // The inner form's quit ends the inner loop, then the outer loop sees the posted-again message
    // and ends too.
    inner.OnShow = [](TObject*) { ::PostQuitMessage(7); };
    g_innerForm = &inner;
    g_innerResult = mrNone;
    UINT_PTR start = ::SetTimer(nullptr, 0, 10, &InnerModalTimer);
    ASSERT_NE(start, 0u);
    g_formToAbort = &outer;
    UINT_PTR bound = ::SetTimer(nullptr, 0, 10000, &AbortTimer);
    EXPECT_EQ(outer.ShowModal(), mrCancel) << "mrAbort: the inner form never ran";
    ::KillTimer(nullptr, bound);
    g_formToAbort = nullptr;
    g_innerForm = nullptr;
    EXPECT_EQ(g_innerResult, mrCancel);
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
    // Exactly one WM_QUIT with code 7 must remain; a second would mean a loop posted it twice.
    EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

namespace {

// Private message that makes the form destroy itself from its own handler.
constexpr UINT WM_FREE_YOURSELF = WM_APP + 20;

// A form that a message handler frees while its modal loop runs. It lives in storage of the
// test's own, which is poisoned once the form is gone: a write by the loop afterwards shows
// there, a read of a pointer makes it fail at once.
class TSelfFreeingForm : public TForm {
public:
    explicit TSelfFreeingForm(unsigned char* storage) : TForm(nullptr), m_storage(storage) {}

    QVX_DECLARE_MESSAGE_MAP()

private:
    // m_storage is copied first because the member cannot be read after the destructor. destroy_at
    // runs the destructor without freeing, which fits the placement new in the test, and the 0xDD
    // fill marks the bytes.
    void WMFreeYourself(TMessage&) {
        unsigned char* storage = m_storage;
        std::destroy_at(this);
        std::memset(storage, 0xDD, sizeof(TSelfFreeingForm));
    }
    unsigned char* m_storage;
};

const TMessageMap& TSelfFreeingForm::ClassMessageMap() {
    static const TMessageMap map(&TForm::ClassMessageMap(),
                                 {QVX_MESSAGE(WM_FREE_YOURSELF, TSelfFreeingForm, WMFreeYourself)});
    return map;
}

} // namespace

TEST_F(Forms, AFormFreedDuringItsOwnShowModalIsNotTouchedAgain) {
    auto owner = std::make_unique<TForm>(nullptr);
    owner->Show();
    // Stack storage for the placement new, so that after the form is destroyed the test can still
    // inspect its bytes.
    alignas(TSelfFreeingForm) unsigned char storage[sizeof(TSelfFreeingForm)];
    auto* form = new (storage) TSelfFreeingForm(storage);
    HWND window = form->Handle();
    // Captures the window handle by value, so the posted message's target does not depend on the
    // form.
    form->OnShow = [window](TObject*) { ::PostMessageW(window, WM_FREE_YOURSELF, 0, 0); };
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_FALSE(::IsWindow(window));
    // Any byte not equal to 0xDD was written after the form freed itself.
    const bool untouched = std::all_of(std::begin(storage), std::end(storage),
                                       [](unsigned char b) { return b == 0xDD; });
    EXPECT_TRUE(untouched) << "the loop wrote to the freed form";
    EXPECT_TRUE(::IsWindowEnabled(owner->Handle())) << "the other windows are enabled again";
}

// Last: the application's loop, which a real program runs once.
TEST_F(Forms, RunEndsWhenTheMainFormCloses) {
    class TMainForm : public TForm {
    public:
        explicit TMainForm(TComponent* owner) : TForm(owner) {
            // The counter is set up in the constructor. CreateForm must fire OnCreate once after
            // construction, as the check of Creates after CreateForm shows.
            OnCreate = [this](TObject*) { ++Creates; };
            OnShow = [this](TObject*) { ::PostMessageW(Handle(), WM_CLOSE, 0, 0); };
            OnClose = [this](TObject*, TCloseAction&) { ++Closes; };
        }
        int Creates = 0;
        int Closes = 0;
    };
    // CreateForm makes the first form created the main form, owned by Application, so none may
    // exist yet.
    ASSERT_EQ(Application()->GetMainForm(), nullptr);
    TMainForm* main = Application()->CreateForm<TMainForm>();
    EXPECT_EQ(Application()->GetMainForm(), main);
    EXPECT_EQ(main->Owner(), Application());
    EXPECT_EQ(main->Creates, 1);
    // A bound: Terminate from a timer would end Run too, but without a close.
    UINT_PTR bound = ::SetTimer(nullptr, 0, 10000, &TerminateTimer);
    Application()->Run();
    ::KillTimer(nullptr, bound);
    // A close count of 1 shows that Run ended through the main form's close and not through
    // TerminateTimer.
    EXPECT_EQ(main->Closes, 1);
    EXPECT_EQ(main->Creates, 1);
    EXPECT_TRUE(Application()->GetTerminated());
    EXPECT_TRUE(main->GetVisible()) << "the main form's close ends the loop, it does not hide";

    // A modal form shown after the loop ended still runs its own loop.
    TForm dialog(nullptr);
    // Terminated is already set, yet a modal form still runs its own loop and returns the result
    // set in OnShow.
    dialog.OnShow = [&dialog](TObject*) { dialog.SetModalResult(mrYes); };
    EXPECT_EQ(dialog.ShowModal(), mrYes);

    // Freeing the main form clears Application's main form, leaving it as it was before the test.
    delete main;
    EXPECT_EQ(Application()->GetMainForm(), nullptr);
}
