/*
 * A top-level form: its window style comes from the border style, border icons and form style, it
 * is placed when shown, and it is scaled when its resolution changes. Closing runs through
 * CloseQuery, DoClose and the close action. ShowModal runs its own message loop while the thread's
 * other top-level windows are disabled, and it guards each step with an alive token because
 * handlers may free the form. Key messages pass through KeyDown, KeyUp and KeyPress, where a
 * zeroed key stops the default handling. Release frees the form later through a posted CM_RELEASE
 * that carries a random token.
 */
#include <platform/controls/Forms.h>

#include <platform/controls/Application.h>
#include <platform/controls/Barrier.h>
#include <platform/controls/Button.h>
#include <platform/graphics/Canvas.h>
#include <platform/graphics/WindowDpi.h>

#include <algorithm>
#include <random>

namespace qvx {

namespace {

// One registered class for all forms; CS_DBLCLKS lets double clicks reach the window.
TWindowClass& FormWindowClass() {
    return TWindowClassOf<TCustomForm>::Instance(L"QVXForm", nullptr, CS_DBLCLKS);
}

bool IsKeyMessage(UINT msg) {
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP ||
           msg == WM_CHAR;
}

// A token that a release message must carry to free its form: a CM_RELEASE that other code
// posts does not carry it by chance.
LPARAM NewReleaseToken() {
    // Each thread seeds its own generator once, from four random_device values.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    LPARAM token = 0;
    // Zero is skipped because CMRelease treats a zero token as no release pending.
    while (token == 0)
        token = static_cast<LPARAM>(generator());
    return token;
}

} // namespace

// --- TCustomForm -----------------------------------------------------------------------------

const TMessageMap& TCustomForm::ClassMessageMap() {
    // The system key messages share the plain key handlers, so Alt combinations reach the same
    // events.
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(WM_CLOSE, TCustomForm, WMClose),
                                     QVX_MESSAGE(WM_DPICHANGED, TCustomForm, WMDpiChanged),
                                     QVX_MESSAGE(WM_ACTIVATE, TCustomForm, WMActivate),
                                     QVX_MESSAGE(WM_SETFOCUS, TCustomForm, WMSetFocus),
                                     QVX_MESSAGE(WM_NEXTDLGCTL, TCustomForm, WMNextDlgCtl),
                                     QVX_MESSAGE(WM_KEYDOWN, TCustomForm, WMKeyDown),
                                     QVX_MESSAGE(WM_SYSKEYDOWN, TCustomForm, WMKeyDown),
                                     QVX_MESSAGE(WM_KEYUP, TCustomForm, WMKeyUp),
                                     QVX_MESSAGE(WM_SYSKEYUP, TCustomForm, WMKeyUp),
                                     QVX_MESSAGE(WM_CHAR, TCustomForm, WMChar),
                                     QVX_MESSAGE(DM_GETDEFID, TCustomForm, DMGetDefID),
                                     QVX_MESSAGE(WM_COMMAND, TCustomForm, WMCommand),
                                     QVX_MESSAGE(CM_VISIBLECHANGED, TCustomForm, CMVisibleChanged),
                                     QVX_MESSAGE(CM_RELEASE, TCustomForm, CMRelease),
                                     QVX_MESSAGE(CM_FOCUSCHANGED, TCustomForm, CMFocusChanged),
                                     QVX_MESSAGE(CM_MODALRESULT, TCustomForm, CMModalResult),
                                 });
    return map;
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    SetVisible(false);
    SetParentFont(false);
    // The system's dialog font, at the resolution the form starts with.
    GetFont()->SetPixelsPerInch(GetCurrentPPI());
    GetFont()->SetDesc(MessageFontDesc(GetCurrentPPI()));
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
    // The window must not reach this object once it is no longer a form.
    m_activeControl = nullptr;
}

void TCustomForm::AfterConstruction() {
    // Guards against a second OnCreate, since ShowModal and CMVisibleChanged call this too.
    if (m_created)
        return;
    m_created = true;
    DoCreate();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    // UpdateStyles does nothing until a window exists; CreateParams applies the new value when one
    // is made.
    UpdateStyles();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
    if (icons == m_borderIcons)
        return;
    m_borderIcons = icons;
    UpdateStyles();
}

void TCustomForm::SetFormStyle(TFormStyle style) {
    if (style == m_formStyle)
        return;
    m_formStyle = style;
    UpdateStyles();
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    // Only a control whose topmost parent is this form may be active; null clears it.
    if (control && GetParentForm(control) != this)
        throw EInvalidOperation(u"Invalid active control");
    m_activeControl = control;
    // The focus moves at once only while this form is the active window; otherwise the control is
    // remembered and FocusFirst gives it the focus later.
    if (control && HandleAllocated() && ::GetActiveWindow() == Handle() && control->CanFocus())
        ::SetFocus(control->Handle());
}

void TCustomForm::CreateParams(TCreateParams& params) const {
    // The base CreateParams is not called: every field is set here, and the style is built from
    // WS_CLIPCHILDREN upward.
    params.Caption = m_text;
    params.X = GetLeft();
    params.Y = GetTop();
    params.Width = GetWidth();
    params.Height = GetHeight();
    params.Style = WS_CLIPCHILDREN;
    params.ExStyle = WS_EX_CONTROLPARENT;
    if (!GetEnabled())
        params.Style |= WS_DISABLED;
    switch (m_borderStyle) {
    case bsNone:
        params.Style |= WS_POPUP;
        break;
    case bsSingle:
        params.Style |= WS_CAPTION;
        break;
    case bsSizeable:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION;
        params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // Without biSystemMenu, or with bsNone, no caption icons are set at all, since minimise,
    // maximise and help are added only inside this branch.
    if (m_borderStyle != bsNone && m_borderIcons.Contains(biSystemMenu)) {
        params.Style |= WS_SYSMENU;
        // Minimise and maximise boxes belong to main windows, not to dialogs and tool windows.
        if (m_borderStyle == bsSingle || m_borderStyle == bsSizeable) {
            if (m_borderIcons.Contains(biMinimize))
                params.Style |= WS_MINIMIZEBOX;
            if (m_borderIcons.Contains(biMaximize))
                params.Style |= WS_MAXIMIZEBOX;
        }
        if (m_borderStyle == bsDialog && m_borderIcons.Contains(biHelp))
            params.ExStyle |= WS_EX_CONTEXTHELP;
    }
    if (m_formStyle == fsStayOnTop)
        params.ExStyle |= WS_EX_TOPMOST;
    // Other forms stay above the form that owns them, or above the main form.
    TCustomForm* ownerForm = dynamic_cast<TCustomForm*>(Owner());
    // An owner form without a window cannot own; the main form stands in, except for the main form
    // itself, which gets no owner window.
    if (!ownerForm || !ownerForm->HandleAllocated()) {
        TCustomForm* mainForm = Application()->GetMainForm();
        ownerForm = mainForm != this ? mainForm : nullptr;
    }
    if (ownerForm && ownerForm != this && ownerForm->HandleAllocated())
        params.WndParent = ownerForm->Handle();
    params.WindowClass = &FormWindowClass();
}

void TCustomForm::CreateHandle() {
    // The client size asked for is what counts: measure it against the system's frame.
    TRect wanted = GetClientRect();
    // Example: a wanted client of 304 x 201 that comes out as 300 x 195 makes the form 4 wider and
    // 6 taller.
    TWinControl::CreateHandle();
    TRect actual = GetClientRect();
    if (actual.Width() != wanted.Width() || actual.Height() != wanted.Height())
        SetBounds(GetLeft(), GetTop(), GetWidth() + wanted.Width() - actual.Width(),
                  GetHeight() + wanted.Height() - actual.Height());
    // The window may have come up on a monitor of another resolution than the system's.
    ScaleForPPI(WindowDpi(Handle()));
}

// With multiplier 3 and divisor 2, a 300 x 200 client becomes 450 x 300; font and children scale
// by the same ratio.
void TCustomForm::ChangeScale(int multiplier, int divisor) {
    ScaleFont(multiplier, divisor);
    const TRect client = GetClientRect();
    SetClientWidth(MulDivRound(client.Width(), multiplier, divisor));
    SetClientHeight(MulDivRound(client.Height(), multiplier, divisor));
    ScaleChildren();
}

void TCustomForm::WMDpiChanged(TMessage& message) {
    const TWMDpiChanged change(message);
    ScaleForPPI(change.Dpi);
    // The system's rectangle for the new resolution keeps the window under the mouse and on
    // its monitor.
    if (const RECT* r = change.Suggested)
        SetBounds(r->left, r->top, r->right - r->left, r->bottom - r->top);
    // Zero tells the system the message was handled.
    message.Result = 0;
}

void TCustomForm::PaintWindow(HDC dc) {
    TCanvas canvas(dc);
    canvas.SetFont(GetFont());
    canvas.GetBrush()->SetColor(GetColor());
    Paint(canvas);
}

void TCustomForm::Paint(TCanvas&) {
    OnPaint.Fire(this);
}

void TCustomForm::HandleCreated() {}

void TCustomForm::UpdateStyles() {
    if (!HandleAllocated())
        return;
    TCreateParams params;
    CreateParams(params);
    // The extended style is written without WS_EX_TOPMOST, and topmost is set or cleared through
    // SetWindowPos instead; SWP_FRAMECHANGED makes the system apply the new frame.
    HWND window = Handle();
    // Keep what belongs to the window's state rather than to its kind.
    LONG_PTR keep = ::GetWindowLongPtrW(window, GWL_STYLE) &
                    (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
    ::SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(params.Style) | keep);
    ::SetWindowLongPtrW(window, GWL_EXSTYLE,
                        static_cast<LONG_PTR>(params.ExStyle & ~static_cast<DWORD>(WS_EX_TOPMOST)));
    ::SetWindowPos(window, m_formStyle == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TCustomForm::ApplyPosition() {
    // poDesigned keeps Left and Top; the others centre over a form with a window or, failing one,
    // over the primary screen.
    int width = GetWidth(), height = GetHeight();
    int left = GetLeft(), top = GetTop();
    TCustomForm* center = nullptr;
    switch (m_position) {
    case poDesigned:
        return;
    case poScreenCenter:
        break;
    case poMainFormCenter:
        center = Application()->GetMainForm();
        break;
    case poOwnerFormCenter:
        center = dynamic_cast<TCustomForm*>(Owner());
        if (!center)
            center = Application()->GetMainForm();
        break;
    }
    if (center && center != this && center->HandleAllocated()) {
        // Example: a form 200 wide over an 800 wide form at left 100 goes to 100 + (800 - 200) / 2
        // = 400.
        left = center->GetLeft() + (center->GetWidth() - width) / 2;
        top = center->GetTop() + (center->GetHeight() - height) / 2;
    } else {
        left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    // Clamped at 0, so a form larger than what it centres on keeps its top left corner on the
    // screen.
    SetBounds(std::max(left, 0), std::max(top, 0), width, height);
}

void TCustomForm::Show() {
    SetVisible(true);
    // Showing it activated it already, as a rule: then it is in front too.
    if (HandleAllocated() && ::GetForegroundWindow() == Handle())
        return;
    BringToFront();
    if (HandleAllocated())
        ::SetForegroundWindow(Handle());
}

namespace {

// Disables the visible, enabled top-level windows of this thread but one, and enables them
// again when done: what makes a form modal.
class TDisabledWindows {
public:
    // The windows are collected first and then disabled; m_except, the modal form's window, stays
    // enabled.
    explicit TDisabledWindows(HWND except) : m_except(except) {
        ::EnumThreadWindows(::GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(this));
        for (HWND window : m_windows)
            ::EnableWindow(window, FALSE);
    }
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;
    ~TDisabledWindows() { Restore(); }

    // Only windows this object disabled are enabled again, skipping any destroyed meanwhile;
    // clearing the list makes the destructor's call do nothing after an earlier Restore.
    void Restore() noexcept {
        for (HWND window : m_windows)
            if (::IsWindow(window))
                ::EnableWindow(window, TRUE);
        m_windows.clear();
    }

private:
    static BOOL CALLBACK Collect(HWND window, LPARAM data) {
        auto* self = reinterpret_cast<TDisabledWindows*>(data);
        // Out of memory: those collected so far are disabled, the rest stay usable.
        return ExceptionBarrier(nullptr, FALSE, [&] {
            if (window != self->m_except && ::IsWindowVisible(window) && ::IsWindowEnabled(window))
                self->m_windows.push_back(window);
            // TRUE continues the enumeration; the barrier's FALSE on failure stops it.
            return TRUE;
        });
    }

    HWND m_except;
    std::vector<HWND> m_windows;
};

} // namespace

TModalResult TCustomForm::ShowModal() {
    // m_modal rejects a nested ShowModal of the same form.
    if (GetVisible() || m_modal)
        throw EInvalidOperation(u"Cannot make a visible window modal");
    AfterConstruction();
    // A window holding the mouse capture is told to cancel its mode and the capture is released,
    // so no drag carries on into the modal loop.
    if (HWND capture = ::GetCapture()) {
        ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
        ::ReleaseCapture();
    }
    HWND window = Handle();
    HWND activeBefore = ::GetActiveWindow();
    // Any handler the loop runs may free the form: from then on nothing of it is touched.
    const TAliveToken alive = AliveToken();
    // Clears m_modal on every way out, exceptions included, but only while the form still exists.
    struct TModalState {
        TCustomForm& form;
        const TAliveToken& alive;
        ~TModalState() {
            if (alive)
                form.m_modal = false;
        }
    } modalState{*this, alive};
    m_modal = true;
    m_modalResult = mrNone;
    TDisabledWindows disabled(window);
    Show();

    TApplication* application = Application();
    // A changed quit count or the loss of the window ends the loop with mrCancel.
    const unsigned quitCount = application->m_quitCount;
    while (alive) {
        application->HandleMessage();
        if (!alive)
            break;
        if (application->m_quitCount != quitCount || !HandleAllocated()) {
            m_modalResult = mrCancel;
            break;
        }
        // Close, or anything else that sets the modal result, ends the wait, though the form may
        // still refuse.
        if (m_modalResult == mrNone)
            continue;
        TCloseAction action = caNone;
        // The action starts at caHide; OnCloseQuery refusing or OnClose choosing caNone resets the
        // result and keeps the loop going.
        if (CloseQuery() && alive) {
            action = caHide;
            DoClose(action);
        }
        if (!alive)
            break;
        if (action == caNone) {
            m_modalResult = mrNone;
            continue;
        }
        // caFree posts the release; the form is hidden below and freed once that message is
        // handled.
        if (action == caFree)
            Release();
        break;
    }
    // A form freed during the loop reports mrCancel.
    const TModalResult result = alive ? m_modalResult : mrCancel;
    // Enabled again before hiding, so that activation returns to one of them.
    disabled.Restore();
    if (alive)
        Hide();
    // Activation returns to the window that was active before, if it still exists.
    if (activeBefore && ::IsWindow(activeBefore))
        ::SetActiveWindow(activeBefore);
    // The quit that ended this loop was meant for the loop around it too: the application's,
    // or a host program's that shows the form.
    if (application->m_quitCount != quitCount)
        ::PostQuitMessage(application->m_quitExitCode);
    return result;
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    // A handler sets canClose to false to refuse; with no handler the answer is yes.
    OnCloseQuery.Fire(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    // Inside ShowModal, closing only sets mrCancel, because the modal loop runs CloseQuery and
    // OnClose itself.
    if (m_modal) {
        m_modalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // Closing the main form ends the application for any action but caNone.
    if (Application()->GetMainForm() == this)
        Application()->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize) {
        if (HandleAllocated())
            ::ShowWindow(Handle(), SW_MINIMIZE);
    } else
        Release();
}

void TCustomForm::Release() {
    // Each call makes a new token, so only the latest posted release can free the form and earlier
    // ones are ignored.
    m_releaseToken = NewReleaseToken();
    ::PostMessageW(Handle(), CM_RELEASE, 0, m_releaseToken);
}

void TCustomForm::DoCreate() {
    OnCreate.Fire(this);
}
void TCustomForm::DoShow() {
    OnShow.Fire(this);
}
void TCustomForm::DoHide() {
    OnHide.Fire(this);
}
void TCustomForm::DoClose(TCloseAction& action) {
    OnClose.Fire(this, action);
}
void TCustomForm::KeyDown(WORD& key, TShiftState shift) {
    OnKeyDown.Fire(this, key, shift);
}
void TCustomForm::KeyUp(WORD& key, TShiftState shift) {
    OnKeyUp.Fire(this, key, shift);
}
void TCustomForm::KeyPress(char16_t& key) {
    OnKeyPress.Fire(this, key);
}

bool TCustomForm::PreviewKey(MSG& msg) {
    // Returns true when a handler cleared the key, which swallows the message; the key, changed or
    // not, is written back into msg.
    if (!m_keyPreview || !IsKeyMessage(msg.message))
        return false;
    if (msg.message == WM_CHAR) {
        char16_t key = static_cast<char16_t>(msg.wParam);
        KeyPress(key);
        msg.wParam = key;
        return key == 0;
    }
    WORD key = static_cast<WORD>(msg.wParam);
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
        KeyDown(key, KeyboardShiftState());
    else
        KeyUp(key, KeyboardShiftState());
    msg.wParam = key;
    return key == 0;
}

bool TCustomForm::DialogChar(const MSG& msg) {
    if (msg.message == WM_CHAR) {
        // The window the character is for keeps it when it takes characters as text.
        MSG copy = msg;
        const LRESULT code =
            ::SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&copy));
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            return false;
    } else if (msg.message != WM_SYSCHAR) {
        return false;
    }
    // Only WM_CHAR and WM_SYSCHAR count as dialog characters; a nonzero CM_DIALOGCHAR result means
    // some control took it.
    return Perform(CM_DIALOGCHAR, msg.wParam, msg.lParam) != 0;
}

// A key zeroed in KeyDown skips the default handling, and a changed key goes on in its place.
void TCustomForm::WMKeyDown(TMessage& message) {
    WORD key = TWMKey(message).CharCode;
    KeyDown(key, KeyboardShiftState());
    if (key != 0) {
        message.WParam = key;
        DefaultHandler(message);
    }
}

void TCustomForm::WMKeyUp(TMessage& message) {
    WORD key = TWMKey(message).CharCode;
    KeyUp(key, KeyboardShiftState());
    if (key != 0) {
        message.WParam = key;
        DefaultHandler(message);
    }
}

void TCustomForm::WMChar(TMessage& message) {
    char16_t key = static_cast<char16_t>(message.WParam);
    KeyPress(key);
    if (key != 0) {
        message.WParam = key;
        DefaultHandler(message);
    }
}

void TCustomForm::WMClose(TMessage&) {
    // Not the default handling, which would destroy the window.
    Close();
}

void TCustomForm::WMActivate(TMessage& message) {
    // The low word of WParam is WA_INACTIVE when the form loses activation.
    if (LOWORD(message.WParam) == WA_INACTIVE) {
        DefaultHandler(message);
        OnDeactivate.Fire(this);
        return;
    }
    // The default handling gives the form the focus, which WM_SETFOCUS passes on.
    DefaultHandler(message);
    OnActivate.Fire(this);
}

void TCustomForm::WMSetFocus(TMessage& message) {
    DefaultHandler(message);
    // The focus the form receives goes on to its active control or, failing that, to the control
    // FindNextControl finds from the start.
    FocusFirst();
}

void TCustomForm::FocusFirst() {
    TWinControl* target = m_activeControl;
    if (!target || !target->CanFocus())
        target = FindNextControl(nullptr, true, true);
    if (target && target->HandleAllocated())
        ::SetFocus(target->Handle());
}

void TCustomForm::WMNextDlgCtl(TMessage& message) {
    TWinControl* target = nullptr;
    // A nonzero low word of LParam means WParam is the window to focus; otherwise a WParam of 0
    // moves forward from the focused control and any other value moves backward.
    if (LOWORD(message.LParam)) {
        target = FindControl(reinterpret_cast<HWND>(message.WParam));
    } else {
        TWinControl* current = FindControl(::GetFocus());
        target = FindNextControl(current, message.WParam == 0, true);
    }
    if (target && target->CanFocus())
        ::SetFocus(target->Handle());
    message.Result = 0;
}

// Searches in tab order and returns the first button that passes the test and can take the focus,
// or null if none does.
TButton* TCustomForm::FindButton(bool (*test)(const TButton&)) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    for (TWinControl* control : list) {
        auto* button = dynamic_cast<TButton*>(control);
        if (button && test(*button) && button->CanFocus())
            return button;
    }
    return nullptr;
}

void TCustomForm::DMGetDefID(TMessage& message) {
    // The dialog keys ask for the button Enter presses, and the system gives that one the
    // default frame when the focus moves: the focused button, else the default one.
    TButton* button = FindButton([](const TButton& b) { return b.GetActive(); });
    if (!button)
        button = FindButton([](const TButton& b) { return b.GetDefault(); });
    // DC_HASDEFID in the high word marks the low word as a valid control ID; 0 says there is no
    // default button.
    message.Result = button ? MAKELONG(button->GetControlID(), DC_HASDEFID) : 0;
}

void TCustomForm::WMCommand(TMessage& message) {
    TWMCommand command(message);
    // Commands from this form's own controls take the base class's way.
    if (command.Ctl && FindControl(command.Ctl)) {
        TWinControl::WMCommand(message);
        return;
    }
    // Escape, as the dialog keys report it.
    if (command.ItemID == IDCANCEL && command.NotifyCode == BN_CLICKED) {
        if (TButton* button = FindButton([](const TButton& b) { return b.GetCancel(); })) {
            button->Click();
            return;
        }
    }
    DefaultHandler(message);
}

void TCustomForm::CMVisibleChanged(TMessage&) {
    if (GetVisible()) {
        AfterConstruction();
        // Placed first: a form whose window is still to be made gets it in its place.
        ApplyPosition();
        HWND window = Handle();
        // OnShow fires before the window appears, and OnHide before it disappears.
        DoShow();
        ::ShowWindow(window, SW_SHOW);
    } else if (HandleAllocated()) {
        DoHide();
        ::ShowWindow(Handle(), SW_HIDE);
    }
}

// The form is deleted from inside its own message handler, so nothing may follow the delete.
void TCustomForm::CMRelease(TMessage& message) {
    // Only the message Release posted: a release posted by any other code is ignored.
    if (m_releaseToken != 0 && message.LParam == m_releaseToken)
        delete this;
}

void TCustomForm::CMFocusChanged(TMessage& message) {
    // A form on another control hears its parent form's news like any control.
    if (GetParent())
        return;
    // LParam carries the newly focused control.
    FocusChanged(reinterpret_cast<TWinControl*>(message.LParam));
    message.Result = 1;
}

void TCustomForm::CMModalResult(TMessage& message) {
    // WParam carries the result to set.
    SetModalResult(static_cast<TModalResult>(message.WParam));
}

TRect TCustomForm::GetClientRect() const {
    // Without a window, the client area is computed from the style CreateParams would give, which
    // is what CreateHandle compares with the real one.
    if (HandleAllocated())
        return TWinControl::GetClientRect();
    // A form has its style without a parent.
    TCreateParams params;
    CreateParams(params);
    return ClientRectOf(params);
}

// Climbs to the topmost parent; the result is null when that is not a form or when control is
// null.
TCustomForm* GetParentForm(const TControl* control) {
    while (control && control->GetParent())
        control = control->GetParent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

void TCustomForm::FocusChanged(TWinControl* control) {
    // Remembers the focused control for FocusFirst, then tells each control in tab order of the
    // change.
    m_activeControl = control;
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    for (TWinControl* c : list)
        c->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
}

} // namespace qvx
