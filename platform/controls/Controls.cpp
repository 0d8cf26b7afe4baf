/*
 * Implements the control tree: TControl keeps bounds, text, font, colour, cursor and mouse events
 * for any control, and TWinControl adds a Win32 window made on demand, a child list with tab
 * order, painting and message routing. Every message goes through WndProc, which looks it up in
 * the class's message map and otherwise falls to DefaultHandler, which for a windowed control is
 * the window's base procedure. A parent sends WM_COMMAND, WM_NOTIFY, colour and scroll messages
 * back to the child window that sent them as CN_ messages. Controls without a window get their
 * mouse messages from the parent, which picks them by capture or position and shifts the
 * coordinates. A window is made after its parent's, and children's windows follow unless a
 * TChildHandlesDeferral holds them back.
 */
#include <platform/controls/Controls.h>

#include <platform/graphics/Canvas.h>
#include <platform/graphics/Dpi.h>
#include <platform/graphics/WindowDpi.h>
#include <platform/system/WinError.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace qvx {

// The window identifiers in use among the controls of one thread. Above the dialog command
// identifiers (IDOK .. IDCONTINUE), which IsDialogMessage sends for Enter and Escape, and
// within the 16 bits WM_COMMAND carries; after a wrap the ones still in use are skipped.
class TControlIDs {
public:
    static constexpr int First = 1000;
    static constexpr int Last = 0xFFFF;

    // The identifiers of the calling thread.
    static std::shared_ptr<TControlIDs> OfThisThread() {
        // Each control also holds this pointer, so the set lives on while any control still holds
        // it.
        thread_local const auto ids = std::make_shared<TControlIDs>();
        return ids;
    }

    // Tries each identifier of the range at most once, starting after the last one handed out;
    // after 0xFFFF the next try is 1000, skipped if a control still holds it. With all 64536 held
    // it throws.
    int Acquire() {
        for (int tries = Last - First + 1; tries > 0; --tries) {
            const int id = m_next;
            m_next = m_next >= Last ? First : m_next + 1;
            if (m_inUse.insert(id).second)
                return id;
        }
        throw EInvalidOperation(u"Every control identifier of this thread is in use");
    }
    void Release(int id) noexcept { m_inUse.erase(id); }

private:
    std::unordered_set<int> m_inUse;
    int m_next = First;
};

namespace {

// The window property that leads from a window to its control.
constexpr const wchar_t* ControlProperty = L"QVXControl";

// CS_DBLCLKS makes the window receive the WM_*DBLCLK messages that WMButtonDown turns into
// ssDouble.
TWindowClass& ControlWindowClass() {
    return TWindowClassOf<TWinControl>::Instance(L"QVXControl", nullptr, CS_DBLCLKS);
}

} // namespace

// Shift, Ctrl and the buttons come from the message's key flags; Alt is not among those flags, so
// it is read from the keyboard state.
TShiftState MouseShiftState(WPARAM keys) {
    TShiftState state;
    if (keys & MK_SHIFT)
        state = state + ssShift;
    if (keys & MK_CONTROL)
        state = state + ssCtrl;
    if (::GetKeyState(VK_MENU) < 0)
        state = state + ssAlt;
    if (keys & MK_LBUTTON)
        state = state + ssLeft;
    if (keys & MK_RBUTTON)
        state = state + ssRight;
    if (keys & MK_MBUTTON)
        state = state + ssMiddle;
    return state;
}

// crDefault and crNone give no handle, and ::SetCursor with none hides the cursor; any value not
// listed gives the arrow.
HCURSOR CursorHandle(TCursor cursor) {
    LPCWSTR id = IDC_ARROW;
    switch (cursor) {
    case crDefault:
    case crNone:
        return nullptr;
    case crCross:
        id = IDC_CROSS;
        break;
    case crIBeam:
        id = IDC_IBEAM;
        break;
    case crSizeNESW:
        id = IDC_SIZENESW;
        break;
    case crSizeNS:
        id = IDC_SIZENS;
        break;
    case crSizeNWSE:
        id = IDC_SIZENWSE;
        break;
    case crSizeWE:
        id = IDC_SIZEWE;
        break;
    case crUpArrow:
        id = IDC_UPARROW;
        break;
    case crHourGlass:
        id = IDC_WAIT;
        break;
    case crNo:
        id = IDC_NO;
        break;
    case crAppStart:
        id = IDC_APPSTARTING;
        break;
    case crHelp:
        id = IDC_HELP;
        break;
    case crHandPoint:
        id = IDC_HAND;
        break;
    case crSizeAll:
        id = IDC_SIZEALL;
        break;
    default:
        break;
    }
    return ::LoadCursorW(nullptr, id);
}

namespace {

// What m_bufferDC holds while BeginPaint erases for a double-buffered paint.
HDC const SkipErase = reinterpret_cast<HDC>(static_cast<INT_PTR>(-1));

// Mouse move plus the left, right and middle buttons' down, up and double click, whose lParam
// holds client coordinates.
bool IsMouseMessage(UINT msg) {
    return msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK && msg != WM_MOUSEWHEEL;
}

// Left for the left button's messages and also for WM_MOUSEMOVE, which names no button.
TMouseButton ButtonOf(UINT msg) {
    switch (msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

} // namespace

// GetKeyState gives the state as of the message being handled, not the keys' live state.
TShiftState KeyboardShiftState() {
    TShiftState state;
    if (::GetKeyState(VK_SHIFT) < 0)
        state = state + ssShift;
    if (::GetKeyState(VK_MENU) < 0)
        state = state + ssAlt;
    if (::GetKeyState(VK_CONTROL) < 0)
        state = state + ssCtrl;
    return state;
}

// --- TControl --------------------------------------------------------------------------------

const TMessageMap& TControl::ClassMessageMap() {
    // The root map, with no base: mouse messages from the window or from a parent's routing become
    // the Mouse* events here.
    static const TMessageMap map(
        nullptr, {
                     QVX_MESSAGE(CM_PARENTFONTCHANGED, TControl, CMParentFontChanged),
                     QVX_MESSAGE(CM_PARENTCOLORCHANGED, TControl, CMParentColorChanged),
                     QVX_MESSAGE(WM_LBUTTONDOWN, TControl, WMButtonDown),
                     QVX_MESSAGE(WM_LBUTTONDBLCLK, TControl, WMButtonDown),
                     QVX_MESSAGE(WM_RBUTTONDOWN, TControl, WMButtonDown),
                     QVX_MESSAGE(WM_RBUTTONDBLCLK, TControl, WMButtonDown),
                     QVX_MESSAGE(WM_MBUTTONDOWN, TControl, WMButtonDown),
                     QVX_MESSAGE(WM_MBUTTONDBLCLK, TControl, WMButtonDown),
                     QVX_MESSAGE(WM_LBUTTONUP, TControl, WMButtonUp),
                     QVX_MESSAGE(WM_RBUTTONUP, TControl, WMButtonUp),
                     QVX_MESSAGE(WM_MBUTTONUP, TControl, WMButtonUp),
                     QVX_MESSAGE(WM_MOUSEMOVE, TControl, WMMouseMove),
                     QVX_MESSAGE(CM_MOUSEENTER, TControl, CMMouseEnter),
                     QVX_MESSAGE(CM_MOUSELEAVE, TControl, CMMouseLeave),
                 });
    return map;
}

// The control starts at the system resolution; InsertControl later calls ScaleForPPI with the
// parent's, which rescales bounds and font by the ratio.
TControl::TControl(TComponent* owner)
    : TComponent(owner), m_currentPPI(SystemDpi()), m_font(std::make_unique<TFont>()) {
    // Every change to the font comes through FontChanged, including one made by assigning the
    // parent's.
    m_font->OnChange = MakeMethod<TNotifyEvent>(this, &TControl::FontChanged);
}

// Leaving the parent also clears any capture, hover or active-control pointer the parent keeps to
// this control.
TControl::~TControl() {
    if (m_parent)
        m_parent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == m_parent)
        return;
    // Walks up from the new parent: meeting this control means the new parent is this control or
    // lies beneath it, which would make the tree a loop.
    for (TControl* p = parent; p; p = p->m_parent)
        if (p == this)
            throw EInvalidOperation(u"A control cannot have itself or a child as its parent");
    if (m_parent)
        m_parent->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    // UpdateBoundsFields is also how a windowed control takes its window's bounds without moving
    // the window again.
    UpdateBoundsFields(left, top, width, height);
}

void TControl::UpdateBoundsFields(int left, int top, int width, int height) {
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    const TRect old = GetBoundsRect();
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // Runs only after all four fields hold the new values, and gets the old rectangle to compare
    // with.
    BoundsChanged(old);
}

void TControl::SetText(const String& text) {
    // GetText reads a windowed control's text from its window, so text the user typed is what is
    // compared.
    if (text == GetText())
        return;
    // m_text is kept even while there is a window, so a window made again later gets it as its
    // caption.
    m_text = text;
    auto* windowed = dynamic_cast<TWinControl*>(this);
    if (windowed && windowed->HandleAllocated())
        ::SetWindowTextW(windowed->m_handle, AsWide(text));
    Perform(CM_TEXTCHANGED);
}

void TControl::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    Perform(CM_VISIBLECHANGED, visible);
}

// True only when this control and every parent up to the top have their Visible flag set; the
// window's own state is not looked at.
bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->m_parent)
        if (!c->m_visible)
            return false;
    return true;
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetParentFont(bool parentFont) {
    if (parentFont == m_parentFont)
        return;
    m_parentFont = parentFont;
    // Turning it on takes the parent's font at once; turning it off keeps the current font as the
    // control's own.
    if (parentFont)
        Perform(CM_PARENTFONTCHANGED);
}

// A font change made by the program ends ParentFont; a change made while taking the parent's font,
// with m_takingParentFont set, keeps it.
void TControl::FontChanged(TObject*) {
    if (!m_takingParentFont)
        m_parentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::CMParentFontChanged(TMessage&) {
    if (!m_parentFont || !m_parent)
        return;
    // Held true only while Assign runs, so FontChanged can tell this change from one the program
    // makes.
    TScopedValue<bool> taking(m_takingParentFont, true);
    m_font->Assign(m_parent->GetFont());
}

void TControl::SetColor(TColor color) {
    // Setting a colour always ends ParentColor, even when the colour is already the same.
    m_parentColor = false;
    if (color == m_color)
        return;
    m_color = color;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool parentColor) {
    if (parentColor == m_parentColor)
        return;
    m_parentColor = parentColor;
    if (parentColor)
        Perform(CM_PARENTCOLORCHANGED);
}

void TControl::CMParentColorChanged(TMessage&) {
    // The parent's colour is copied only when it differs, so an unchanged colour sends no
    // CM_COLORCHANGED down the tree.
    if (!m_parentColor || !m_parent || m_parent->GetColor() == m_color)
        return;
    m_color = m_parent->GetColor();
    Perform(CM_COLORCHANGED);
}

// Delivers the message at once through this control's WndProc, without the window or its queue;
// Result starts at 0.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& message) {
    // A message with no handler in the map falls to DefaultHandler, which TWinControl forwards to
    // the window's base procedure.
    if (TMessageMap::Handler handler = GetMessageMap().Find(message.Msg))
        handler(*this, message);
    else
        DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage& message) {
    message.Result = 0;
}

void TControl::Click() {
    OnClick.Fire(this);
}

void TControl::Repaint() {
    Invalidate();
    // The parent's Update paints its pending area at once, which covers a control its parent
    // draws.
    if (m_parent)
        m_parent->Update();
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    // While the mouse is elsewhere, the new cursor is picked up at the next WM_SETCURSOR.
    if (!m_mouseInControl)
        return;
    // The system asks again only when the mouse moves: show it now.
    TCursor shown = cursor;
    // crDefault defers to the nearest parent with a cursor of its own, else the arrow; a crDefault
    // child inside a crHandPoint panel shows the hand.
    for (const TControl* c = this; shown == crDefault && c; c = c->m_parent)
        shown = c->m_cursor;
    ::SetCursor(CursorHandle(shown == crDefault ? crArrow : shown));
}

bool TControl::GetMouseCapture() const {
    if (auto* windowed = dynamic_cast<const TWinControl*>(this))
        return windowed->HandleAllocated() && ::GetCapture() == windowed->m_handle.Get();
    // A control without a window has the capture when its parent has it marked as
    // m_captureControl.
    return m_parent && m_parent->m_captureControl == this;
}

void TControl::SetMouseCapture(bool capture) {
    if (auto* windowed = dynamic_cast<TWinControl*>(this)) {
        if (capture)
            ::SetCapture(windowed->Handle());
        else if (windowed->HandleAllocated() && ::GetCapture() == windowed->m_handle.Get())
            ::ReleaseCapture();
        return;
    }
    // A control without a window has the mouse through its parent's window.
    if (!m_parent)
        return;
    if (capture) {
        m_parent->m_captureControl = this;
        ::SetCapture(m_parent->Handle());
    } else if (m_parent->m_captureControl == this) {
        m_parent->m_captureControl = nullptr;
        if (m_parent->HandleAllocated() && ::GetCapture() == m_parent->m_handle.Get())
            ::ReleaseCapture();
    }
}

void TControl::ScaleForPPI(int ppi) {
    // A non-positive or unchanged resolution is ignored; otherwise everything is scaled by new
    // over old, so going from 96 to 144 multiplies bounds and font height by 1.5.
    if (ppi <= 0 || ppi == m_currentPPI)
        return;
    const int old = m_currentPPI;
    m_currentPPI = ppi;
    ChangeScale(ppi, old);
}

int TControl::ScaleValue(int value) const {
    return Scale(value, m_currentPPI);
}

void TControl::ChangeScale(int multiplier, int divisor) {
    ScaleFont(multiplier, divisor);
    SetBounds(MulDivRound(m_left, multiplier, divisor), MulDivRound(m_top, multiplier, divisor),
              MulDivRound(m_width, multiplier, divisor),
              MulDivRound(m_height, multiplier, divisor));
}

void TControl::ScaleFont(int multiplier, int divisor) {
    // A parent's font is scaled with the parent and reaches the child from there.
    if (m_parentFont)
        return;
    // Both the font's resolution and its height follow the ratio: a height of 12 at 96 becomes 18
    // at 144, and 96 pixels per inch becomes 144.
    m_font->SetPixelsPerInch(MulDivRound(m_font->GetPixelsPerInch(), multiplier, divisor));
    m_font->SetHeight(MulDivRound(m_font->GetHeight(), multiplier, divisor));
}

TPoint TControl::ClientToParent(TPoint point) const {
    // With both windows present the system maps the point, borders included; otherwise the client
    // origin is taken as the control's top-left corner in the parent.
    if (auto* windowed = dynamic_cast<const TWinControl*>(this);
        windowed && windowed->HandleAllocated() && m_parent && m_parent->HandleAllocated()) {
        POINT p{point.X, point.Y};
        ::MapWindowPoints(windowed->m_handle, m_parent->m_handle, &p, 1);
        return {p.x, p.y};
    }
    return {point.X + m_left, point.Y + m_top};
}

TPoint TControl::ClientToScreen(TPoint point) const {
    if (auto* windowed = dynamic_cast<const TWinControl*>(this);
        windowed && windowed->HandleAllocated()) {
        POINT p{point.X, point.Y};
        ::ClientToScreen(windowed->m_handle, &p);
        return {p.x, p.y};
    }
    // Without a window of its own, the point climbs one parent at a time until a windowed one can
    // ask the system.
    const TPoint inParent = ClientToParent(point);
    return m_parent ? m_parent->ClientToScreen(inParent) : inParent;
}

TPoint TControl::ScreenToClient(TPoint point) const {
    // Subtracts the screen position of the client's (0,0) from the point.
    const TPoint origin = ClientToScreen({0, 0});
    return {point.X - origin.X, point.Y - origin.Y};
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    OnMouseDown.Fire(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    OnMouseUp.Fire(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    OnMouseMove.Fire(this, shift, x, y);
}

void TControl::WMButtonDown(TMessage& message) {
    // The class's own handling first: a system control presses itself.
    DefaultHandler(message);
    const TWMMouse mouse(message);
    const TMouseButton button = ButtonOf(message.Msg);
    TShiftState shift = MouseShiftState(mouse.Keys);
    if (message.Msg == WM_LBUTTONDBLCLK || message.Msg == WM_RBUTTONDBLCLK ||
        message.Msg == WM_MBUTTONDBLCLK)
        shift = shift + ssDouble;
    // csCaptureMouse keeps the mouse messages coming here while the button is held, even outside
    // the control, so the matching button up arrives.
    if (m_controlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    // Only a left press on a control with csClickEvents arms a click; WMButtonUp fires it.
    if (button == mbLeft && m_controlStyle.Contains(csClickEvents))
        m_clicked = true;
    MouseDown(button, shift, mouse.X, mouse.Y);
}

void TControl::WMButtonUp(TMessage& message) {
    DefaultHandler(message);
    const TWMMouse mouse(message);
    const TMouseButton button = ButtonOf(message.Msg);
    const TShiftState shift = MouseShiftState(mouse.Keys);
    // Taken before the capture goes: losing it cancels a click.
    const bool clicked = button == mbLeft && std::exchange(m_clicked, false);
    if (m_controlStyle.Contains(csCaptureMouse))
        SetMouseCapture(false);
    // The click counts only if the button goes up inside the client area: pressing, dragging out
    // and releasing outside gives no Click.
    if (clicked) {
        const TRect client = GetClientRect();
        if (mouse.X >= client.Left && mouse.X < client.Right && mouse.Y >= client.Top &&
            mouse.Y < client.Bottom) {
            // A click may free the control (a dialog that closes with it).
            const TAliveToken alive = AliveToken();
            Click();
            if (!alive)
                return;
        }
    }
    // Reached only while the control still exists; the same button up also goes to OnMouseUp.
    MouseUp(button, shift, mouse.X, mouse.Y);
}

void TControl::WMMouseMove(TMessage& message) {
    DefaultHandler(message);
    const TWMMouse mouse(message);
    MouseMove(MouseShiftState(mouse.Keys), mouse.X, mouse.Y);
}

void TControl::CMMouseEnter(TMessage&) {
    OnMouseEnter.Fire(this);
}

void TControl::CMMouseLeave(TMessage&) {
    OnMouseLeave.Fire(this);
}

// --- TWinControl -----------------------------------------------------------------------------

const TMessageMap& TWinControl::ClassMessageMap() {
    // Chained to TControl's map, so mouse messages and parent font and colour changes keep their
    // TControl handlers here.
    static const TMessageMap map(
        &TControl::ClassMessageMap(),
        {
            QVX_MESSAGE(WM_COMMAND, TWinControl, WMCommand),
            QVX_MESSAGE(WM_NOTIFY, TWinControl, WMNotify),
            QVX_MESSAGE(WM_CTLCOLORBTN, TWinControl, WMCtlColor),
            QVX_MESSAGE(WM_CTLCOLOREDIT, TWinControl, WMCtlColor),
            QVX_MESSAGE(WM_CTLCOLORLISTBOX, TWinControl, WMCtlColor),
            QVX_MESSAGE(WM_CTLCOLORSTATIC, TWinControl, WMCtlColor),
            QVX_MESSAGE(WM_HSCROLL, TWinControl, WMScroll),
            QVX_MESSAGE(WM_VSCROLL, TWinControl, WMScroll),
            QVX_MESSAGE(WM_WINDOWPOSCHANGED, TWinControl, WMWindowPosChanged),
            QVX_MESSAGE(WM_SETFOCUS, TWinControl, WMSetFocus),
            QVX_MESSAGE(WM_GETFONT, TWinControl, WMGetFont),
            QVX_MESSAGE(CN_CTLCOLORBTN, TWinControl, CNCtlColor),
            QVX_MESSAGE(CN_CTLCOLOREDIT, TWinControl, CNCtlColor),
            QVX_MESSAGE(CN_CTLCOLORLISTBOX, TWinControl, CNCtlColor),
            QVX_MESSAGE(CN_CTLCOLORSTATIC, TWinControl, CNCtlColor),
            QVX_MESSAGE(CM_ENABLEDCHANGED, TWinControl, CMEnabledChanged),
            QVX_MESSAGE(CM_VISIBLECHANGED, TWinControl, CMVisibleChanged),
            QVX_MESSAGE(CM_FONTCHANGED, TWinControl, CMFontChanged),
            QVX_MESSAGE(CM_COLORCHANGED, TWinControl, CMColorChanged),
            QVX_MESSAGE(CM_DIALOGCHAR, TWinControl, CMDialogChar),
            QVX_MESSAGE(WM_PAINT, TWinControl, WMPaint),
            QVX_MESSAGE(WM_ERASEBKGND, TWinControl, WMEraseBkgnd),
            QVX_MESSAGE(WM_NCPAINT, TWinControl, WMNCPaint),
            QVX_MESSAGE(WM_PRINTCLIENT, TWinControl, WMPrintClient),
            QVX_MESSAGE(WM_SETCURSOR, TWinControl, WMSetCursor),
            QVX_MESSAGE(WM_MOUSELEAVE, TWinControl, WMMouseLeave),
            QVX_MESSAGE(WM_CAPTURECHANGED, TWinControl, WMCaptureChanged),
        });
    return map;
}

// The identifier is held from the thread's set for the control's lifetime and becomes its child
// window's id; if every identifier is taken, Acquire throws and no control is built.
TWinControl::TWinControl(TComponent* owner)
    : TControl(owner), m_controlIDs(TControlIDs::OfThisThread()),
      m_controlID(m_controlIDs->Acquire()) {}

TWinControl::~TWinControl() {
    // The window goes first, without this half-destroyed object behind it: its messages go to
    // the class's own procedure, and the children's windows go with it.
    if (HWND window = m_handle.Get()) {
        ForgetWindow(window);
        (void)m_handle.Detach();
        ::DestroyWindow(window);
    }
    // Each child's destructor removes it from m_controls through RemoveControl, so taking the back
    // each time empties the list.
    while (!m_controls.empty())
        delete m_controls.back();
    // Leave the parent now, while the parent can still tell a windowed child.
    if (m_parent) {
        m_parent->RemoveControl(this);
        m_parent = nullptr;
    }
    // Given back last, once the window that used it as its id is gone.
    m_controlIDs->Release(m_controlID);
}

TWinControl* FindControl(HWND window) {
    if (!window)
        return nullptr;
    // Only windows of this process can lead to a control, since what is stored on the window is an
    // address in this process.
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId())
        return nullptr;
    // The library's classes with a slot keep the control there; other windows carry it as a
    // property, and a window with neither gives null.
    if (const TWindowClass* windowClass = TWindowClass::OfWindow(window))
        return windowClass->ControlOf(window);
    return static_cast<TWinControl*>(::GetPropW(window, ControlProperty));
}

// The outermost control, which keeps m_activeControl for the whole tree.
TWinControl* TWinControl::TopParent() noexcept {
    TWinControl* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top;
}

// Records the base procedure DefaultHandler forwards to and links the window back to this object,
// so FindControl can find it.
void TWinControl::AttachWindow(HWND window, const TWindowClass& windowClass) {
    m_handle.Attach(window);
    m_defWndProc = windowClass.BaseProc();
    m_windowClass = &windowClass;
    if (windowClass.HasControlSlot())
        windowClass.SetControlOf(window, this);
    else
        ::SetPropW(window, ControlProperty, this);
}

void TWinControl::ForgetWindow(HWND window) noexcept {
    if (m_windowClass && m_windowClass->HasControlSlot())
        m_windowClass->SetControlOf(window, nullptr);
    else
        ::RemovePropW(window, ControlProperty);
    m_windowClass = nullptr;
}

// HandleDestroyed runs after the object has let go, so it already sees no window.
void TWinControl::DetachWindow() {
    if (!m_handle.Valid())
        return;
    ForgetWindow(m_handle);
    (void)m_handle.Detach();
    HandleDestroyed();
}

HWND TWinControl::Handle() {
    if (!m_handle.Valid()) {
        // The parent's window makes its children's, this one's among them.
        if (m_parent)
            m_parent->HandleNeeded();
        // Checked again: the parent's HandleNeeded may have made this window along with its other
        // children.
        if (!m_handle.Valid())
            CreateHandle();
    }
    return m_handle.Get();
}

void TWinControl::DestroyHandle() {
    HWND window = m_handle.Get();
    if (!window)
        return;
    ::DestroyWindow(window);
    // WM_NCDESTROY detached it; if the system refused, let go all the same.
    DetachWindow();
}

void TWinControl::CreateParams(TCreateParams& params) const {
    // A control with no parent cannot get a window through this default.
    if (!m_parent)
        throw EInvalidOperation(u"Control '" + GetName() + u"' has no parent window");
    params.Caption = m_text;
    params.X = GetLeft();
    params.Y = GetTop();
    params.Width = GetWidth();
    params.Height = GetHeight();
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (GetVisible())
        params.Style |= WS_VISIBLE;
    if (!GetEnabled())
        params.Style |= WS_DISABLED;
    if (m_tabStop)
        params.Style |= WS_TABSTOP;
    // The parent's window exists here, because Handle() makes the parent's first and InsertControl
    // makes a child's only once the parent has one.
    params.WndParent = m_parent->m_handle.Get();
    params.WindowClass = &ControlWindowClass();
}

void TWinControl::CreateHandle() {
    TCreateParams params;
    CreateParams(params);
    params.WindowClass->Register();
    // The id means something only for a child window; for a top-level window the same argument is
    // a menu handle.
    HMENU id = (params.Style & WS_CHILD)
                   ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(m_controlID))
                   : nullptr;
    HWND window = nullptr;
    {
        TWindowClass::TCreationScope creating(this);
        window =
            ::CreateWindowExW(params.ExStyle, params.WindowClass->Name(), AsWide(params.Caption),
                              params.Style, params.X, params.Y, params.Width, params.Height,
                              params.WndParent, id, CodeModule(), nullptr);
    }
    if (!window)
        RaiseLastOSError();
    // The window may already be attached by the time CreateWindowExW returns, hence the check
    // before AttachWindow.
    if (!m_handle.Valid())
        AttachWindow(window, *params.WindowClass);
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->Handle()), FALSE);
    // The window may have been given other bounds than asked for.
    RECT r;
    ::GetWindowRect(window, &r);
    if (params.Style & WS_CHILD)
        ::MapWindowPoints(HWND_DESKTOP, params.WndParent, reinterpret_cast<POINT*>(&r), 2);
    UpdateBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // While creation is deferred anywhere up the tree, the children get their windows later
    // through CreateMissingChildHandles.
    if (!ChildHandlesDeferred()) {
        // Children are made in tab order, each new window going to the bottom, so they already
        // stack with the first in the tab list on top.
        for (TWinControl* child : m_tabList)
            if (!child->HandleAllocated())
                child->CreateHandle();
        UpdateZOrder();
    }
    // Runs last, once the children's windows exist unless they were deferred.
    HandleCreated();
}

// Looks at this control and every parent, so one deferral on a form covers every control beneath
// it.
bool TWinControl::ChildHandlesDeferred() const noexcept {
    for (const TWinControl* c = this; c; c = c->m_parent)
        if (c->m_childHandlesDeferred > 0)
            return true;
    return false;
}

// Walks the whole tree, because a child that has a window may still have children without one; the
// list is copied because making a window runs HandleCreated, which may change it.
void TWinControl::CreateMissingChildHandles() {
    if (!HandleAllocated())
        return;
    bool made = false;
    for (TWinControl* child : std::vector<TWinControl*>(m_tabList)) {
        if (child->HandleAllocated()) {
            child->CreateMissingChildHandles();
        } else {
            child->CreateHandle();
            made = true;
        }
    }
    if (made)
        UpdateZOrder();
}

TChildHandlesDeferral::TChildHandlesDeferral(TWinControl& control) noexcept : m_control(&control) {
    ++control.m_childHandlesDeferred;
}

// Without End, the destructor only lowers the count and leaves the held-back children without
// windows.
TChildHandlesDeferral::~TChildHandlesDeferral() {
    if (m_control)
        --m_control->m_childHandlesDeferred;
}

// Ends the deferral early, and only once; when no deferral remains up the tree, the held-back
// windows are made now, and the destructor then changes nothing.
void TChildHandlesDeferral::End() {
    if (!m_control)
        return;
    TWinControl* control = std::exchange(m_control, nullptr);
    --control->m_childHandlesDeferred;
    if (!control->ChildHandlesDeferred())
        control->CreateMissingChildHandles();
}

void TWinControl::UpdateZOrder() {
    if (!HandleAllocated())
        return;
    // Each child goes just below the one before it in the tab list, and the first goes to the top.
    HWND previous = HWND_TOP;
    for (TWinControl* child : m_tabList) {
        if (!child->HandleAllocated())
            continue;
        // Children made in tab order are in place already (a new child window goes to the
        // bottom): only those out of place are moved.
        const HWND above = ::GetWindow(child->m_handle, GW_HWNDPREV);
        // The topmost window has no previous window, which is what HWND_TOP stands for in this
        // comparison.
        if (above != (previous == HWND_TOP ? nullptr : previous))
            ::SetWindowPos(child->m_handle, previous, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        previous = child->m_handle;
    }
}

TControl* TWinControl::GetControl(int index) const {
    // Throws EListError for any index outside 0 .. ControlCount() - 1.
    if (index < 0 || index >= ControlCount())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
    return m_controls[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
    // The control goes last in both lists, so a new windowed child comes last in tab order and
    // lowest in the stacking.
    m_controls.push_back(control);
    control->m_parent = this;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (windowed)
        m_tabList.push_back(windowed);
    // The new child takes the parent's font and colour if its Parent* flags are set, then the
    // parent's resolution, all before any window is made for it.
    control->Perform(CM_PARENTFONTCHANGED);
    control->Perform(CM_PARENTCOLORCHANGED);
    control->ScaleForPPI(GetCurrentPPI());
    if (windowed && HandleAllocated() && !ChildHandlesDeferred()) {
        windowed->CreateHandle();
        UpdateZOrder();
    }
}

void TWinControl::RemoveControl(TControl* control) {
    if (m_mouseControl == control)
        m_mouseControl = nullptr;
    if (m_captureControl == control) {
        m_captureControl = nullptr;
        if (HandleAllocated() && ::GetCapture() == m_handle.Get())
            ::ReleaseCapture();
    }
    TWinControl* top = TopParent();
    // Walks up from the form's active control, clearing it when it is the removed control or lies
    // inside it.
    for (TControl* c = top->m_activeControl; c; c = c->GetParent())
        if (c == control) {
            top->m_activeControl = nullptr;
            break;
        }
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        m_tabList.erase(std::remove(m_tabList.begin(), m_tabList.end(), windowed), m_tabList.end());
        // The child keeps its object but loses its window; a later Handle() makes a new one under
        // its next parent.
        windowed->DestroyHandle();
    }
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
    control->m_parent = nullptr;
}

int TWinControl::GetTabOrder() const {
    // -1 for a control without a parent, and for one missing from its parent's tab list.
    if (!m_parent)
        return -1;
    const auto& list = m_parent->m_tabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    int current = GetTabOrder();
    if (current < 0)
        return;
    auto& list = m_parent->m_tabList;
    int count = static_cast<int>(list.size());
    // An order out of range moves the control to the end: with 3 siblings, SetTabOrder(7) gives 2.
    if (order < 0 || order >= count)
        order = count - 1;
    if (order == current)
        return;
    // The insert index counts positions in the shortened list, which gives the wanted final index
    // either way: moving A from 0 to 2 in [A,B,C] gives [B,C,A].
    list.erase(list.begin() + current);
    list.insert(list.begin() + order, this);
    // Stacking follows tab order, so the windows are restacked to match.
    m_parent->UpdateZOrder();
}

void TWinControl::SetTabStop(bool tabStop) {
    if (tabStop == m_tabStop)
        return;
    m_tabStop = tabStop;
    // The running window's style is changed too, since IsDialogMessage reads WS_TABSTOP from the
    // window.
    if (HandleAllocated()) {
        LONG_PTR style = ::GetWindowLongPtrW(m_handle, GWL_STYLE);
        style = tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        ::SetWindowLongPtrW(m_handle, GWL_STYLE, style);
    }
}

// Depth first, each child right before its own children: panel P holding E1 and E2, then button B,
// gives P, E1, E2, B.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* child : m_tabList) {
        list.push_back(child);
        child->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward,
                                          bool checkTabStop) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    int count = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), current);
    // When current is not in the list, the first step lands on the first control going forward, or
    // on the last going back.
    int start = it != list.end() ? static_cast<int>(it - list.begin()) : (forward ? count - 1 : 0);
    int i = start;
    do {
        // Wraps around: with 4 controls, going back from index 0 gives 3.
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* candidate = list[static_cast<std::size_t>(i)];
        if (candidate != current && candidate->CanFocus() &&
            (!checkTabStop || candidate->m_tabStop))
            return candidate;
    } while (i != start);
    return nullptr;
}

bool TWinControl::Focused() const {
    return HandleAllocated() && ::GetFocus() == m_handle.Get();
}

bool TWinControl::CanFocus() const {
    // Checks the Visible and Enabled flags up the tree, not the windows, so a control without a
    // window can pass.
    for (const TControl* c = this; c; c = c->GetParent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus())
        throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    // The top control records which control inside it is active; the top itself is never recorded
    // as its own active control.
    if (TWinControl* top = TopParent(); top != this)
        top->m_activeControl = this;
    ::SetFocus(Handle());
}

TRect TWinControl::GetClientRect() const {
    if (HandleAllocated()) {
        RECT r{};
        ::GetClientRect(m_handle, &r);
        return {r.left, r.top, r.right, r.bottom};
    }
    // No window yet: the border its style will give it (a control without a parent has no
    // style before it goes onto one).
    TCreateParams params;
    if (m_parent)
        CreateParams(params);
    return ClientRectOf(params);
}

TRect TWinControl::ClientRectOf(const TCreateParams& params) const {
    // Not clamped at zero, so that setting the client size of a control still without a size
    // adds the whole border.
    RECT frame{0, 0, 0, 0};
    ::AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
    // A 100 x 30 control whose style adds a 2-pixel border on each side gets a 96 x 26 client
    // area.
    return {0, 0, GetWidth() - (frame.right - frame.left),
            GetHeight() - (frame.bottom - frame.top)};
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // The fields follow the window (WM_WINDOWPOSCHANGED): the same bounds move nothing.
    if (left == GetLeft() && top == GetTop() && width == GetWidth() && height == GetHeight())
        return;
    // The fields are set first and the window moved after; the WM_WINDOWPOSCHANGED that follows
    // reads the window's real bounds back into them.
    TControl::SetBounds(left, top, width, height);
    if (HandleAllocated())
        ::SetWindowPos(m_handle, nullptr, left, top, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

String TWinControl::GetText() const {
    // With a window the text is read from it, since the user may have changed it; m_text is only
    // the text last set.
    if (!HandleAllocated())
        return m_text;
    int length = ::GetWindowTextLengthW(m_handle);
    if (length <= 0)
        return String();
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    // The buffer has room for the terminating null, and only the characters actually copied are
    // kept, which can be fewer than the length reported.
    int copied = ::GetWindowTextW(m_handle, buffer.data(), length + 1);
    return FromWide(buffer.data(), static_cast<std::size_t>(std::max(copied, 0)));
}

void TWinControl::Invalidate() {
    // csOpaque controls cover their whole client area themselves, so no erase is asked for.
    if (HandleAllocated())
        ::InvalidateRect(m_handle, nullptr, !GetControlStyle().Contains(csOpaque));
}

void TWinControl::InvalidateRect(const TRect& r, bool erase) {
    if (!HandleAllocated())
        return;
    const RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    ::InvalidateRect(m_handle, &rc, erase);
}

void TWinControl::Update() {
    if (HandleAllocated())
        ::UpdateWindow(m_handle);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::ChangeScale(int multiplier, int divisor) {
    TControl::ChangeScale(multiplier, divisor);
    ScaleChildren();
}

void TWinControl::ScaleChildren() {
    // Each child scales from the resolution it has stored to this control's new one; the list is
    // copied because moving children can run handlers.
    for (TControl* child : std::vector<TControl*>(m_controls))
        child->ScaleForPPI(GetCurrentPPI());
}

bool TWinControl::OwnWindowClass() const noexcept {
    // The library's own window class has DefWindowProcW as its base; system classes such as BUTTON
    // have their own procedure and paint themselves.
    return m_defWndProc == &::DefWindowProcW;
}

TControl* TWinControl::ControlAtPos(TPoint point) const {
    // Searched from the last added, which PaintControls draws last and so on top; windowed
    // children are skipped because their own windows get the mouse.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        TControl* control = *it;
        if (dynamic_cast<TWinControl*>(control) || !control->GetVisible() || !control->GetEnabled())
            continue;
        const TRect b = control->GetBoundsRect();
        if (point.X >= b.Left && point.X < b.Right && point.Y >= b.Top && point.Y < b.Bottom)
            return control;
    }
    return nullptr;
}

void TWinControl::PaintControls(HDC dc) {
    RECT clip{};
    if (::GetClipBox(dc, &clip) == ERROR)
        return;
    for (TControl* control : std::vector<TControl*>(m_controls)) {
        if (dynamic_cast<TWinControl*>(control) || !control->GetVisible())
            continue;
        const TRect b = control->GetBoundsRect();
        // Empty controls and those wholly outside the clip box are skipped.
        if (b.Width() <= 0 || b.Height() <= 0 || b.Right <= clip.left || b.Left >= clip.right ||
            b.Bottom <= clip.top || b.Top >= clip.bottom)
            continue;
        // Each control paints in its own coordinates, origin at its top-left and clipped to its
        // bounds, and the DC is restored afterwards.
        TSavedDC saved(dc);
        ::OffsetViewportOrgEx(dc, b.Left, b.Top, nullptr);
        ::IntersectClipRect(dc, 0, 0, b.Width(), b.Height());
        control->PaintGraphic(dc);
    }
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
    HWND window = Handle();
    TSavedDC saved(dc);
    ::OffsetViewportOrgEx(dc, x, y, nullptr);
    // A system class paints its frame, client area and children itself through WM_PRINT.
    if (!OwnWindowClass()) {
        ::SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                       PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        return;
    }
    PaintNonClient(dc);
    // After the frame, the origin moves from the window's corner to its client area's: a 2-pixel
    // border shifts it by (2, 2).
    RECT frame{};
    ::GetWindowRect(window, &frame);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    const TRect client = GetClientRect();
    ::OffsetViewportOrgEx(dc, origin.x - frame.left, origin.y - frame.top, nullptr);
    ::IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
    {
        // This DC's erasing paints, double buffered or not.
        TScopedValue<HDC> erasing(m_bufferDC, dc);
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
        PaintWindow(dc);
        PaintControls(dc);
    }
    // The tab list starts with the topmost window: paint from the bottom up.
    for (auto it = m_tabList.rbegin(); it != m_tabList.rend(); ++it) {
        TWinControl* child = *it;
        if (child->GetVisible())
            child->PaintTo(dc, child->GetLeft(), child->GetTop());
    }
}

void TWinControl::WndProc(TMessage& message) {
    if (IsMouseMessage(message.Msg) && HandleAllocated()) {
        // Each Perform below can run handlers that free this control, so the token is checked
        // before members are touched again.
        const TAliveToken alive = AliveToken();
        if (message.Msg == WM_MOUSEMOVE) {
            const TWMMouse mouse(message);
            const TRect client = GetClientRect();
            // The client area starts at (0,0), so its right and bottom edges alone bound it.
            const bool inside =
                mouse.X >= 0 && mouse.Y >= 0 && mouse.X < client.Right && mouse.Y < client.Bottom;
            if (inside && !MouseInControl()) {
                m_mouseInControl = true;
                // The system sends WM_MOUSELEAVE once per request, so tracking is asked for again
                // on each entry.
                TrackMouseLeave();
                Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
            } else if (!inside && MouseInControl()) {
                // Outside while the mouse is captured: the system tells no leaving then.
                UpdateMouseControl(nullptr);
                if (!alive)
                    return;
                m_mouseInControl = false;
                Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
            }
            if (!alive)
                return;
            // Among the windowless children, the one under the mouse becomes the hovered one;
            // outside the window, none is.
            UpdateMouseControl(inside ? ControlAtPos({mouse.X, mouse.Y}) : nullptr);
            if (!alive)
                return;
        }
        // Mouse messages that a windowless child captured or that fall on one go to that child
        // instead of this control's handlers.
        if (RouteMouseToChild(message))
            return;
    }
    TControl::WndProc(message);
}

void TWinControl::TrackMouseLeave() {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_handle.Get();
    m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
}

// Leave goes to the old hovered child before enter goes to the new one, and each one's mouse flag
// is set before it is told.
void TWinControl::UpdateMouseControl(TControl* control) {
    if (control == m_mouseControl)
        return;
    TControl* old = std::exchange(m_mouseControl, control);
    const TAliveToken alive = AliveToken();
    if (old) {
        old->m_mouseInControl = false;
        old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
        if (!alive)
            return;
    }
    // The leaving control's handler may have changed things.
    if (control && m_mouseControl == control) {
        control->m_mouseInControl = true;
        control->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(control));
    }
}

bool TWinControl::RouteMouseToChild(TMessage& message) {
    const TWMMouse mouse(message);
    // A capturing child gets every mouse message, even outside its bounds; otherwise the child
    // under the point does.
    TControl* target = m_captureControl;
    if (!target)
        target = ControlAtPos({mouse.X, mouse.Y});
    if (!target)
        return false;
    TMessage routed{message.Msg, message.WParam,
                    TWMMouse::Pack(mouse.X - target->GetLeft(), mouse.Y - target->GetTop()), 0};
    target->WndProc(routed);
    message.Result = routed.Result;
    return true;
}

void TWinControl::WMMouseLeave(TMessage& message) {
    // The system sends this once per tracking request, so tracking is marked as ended first.
    m_trackingLeave = false;
    const TAliveToken alive = AliveToken();
    if (MouseInControl()) {
        UpdateMouseControl(nullptr);
        if (!alive)
            return;
        m_mouseInControl = false;
        Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
        if (!alive)
            return;
    }
    DefaultHandler(message);
}

void TWinControl::WMCaptureChanged(TMessage& message) {
    // Whoever had the mouse captured loses a click in progress.
    if (m_captureControl) {
        m_captureControl->m_clicked = false;
        m_captureControl = nullptr;
    }
    m_clicked = false;
    DefaultHandler(message);
}

void TWinControl::WMSetCursor(TMessage& message) {
    const TWMSetCursor setCursor(message);
    // Only for the pointer over this window's own client area; the frame and other windows are
    // left to the default handling.
    if (setCursor.CursorWnd == m_handle.Get() && setCursor.HitTest == HTCLIENT) {
        POINT p{};
        ::GetCursorPos(&p);
        ::ScreenToClient(m_handle, &p);
        TControl* child = m_captureControl ? m_captureControl : ControlAtPos({p.x, p.y});
        // A windowless child's crDefault falls back to this control's cursor, and if that is
        // crDefault too, the default handling decides.
        TCursor cursor = child ? child->GetCursor() : crDefault;
        if (cursor == crDefault)
            cursor = GetCursor();
        if (cursor != crDefault) {
            ::SetCursor(CursorHandle(cursor));
            // TRUE stops any further processing of WM_SETCURSOR.
            message.Result = TRUE;
            return;
        }
    }
    DefaultHandler(message);
}

void TWinControl::WMPaint(TMessage& message) {
    // System classes paint themselves.
    if (!OwnWindowClass()) {
        DefaultHandler(message);
        return;
    }
    // Double buffered, the background is painted into the buffer, not by BeginPaint.
    TScopedValue<HDC> erasing(m_bufferDC, m_doubleBuffered ? SkipErase : nullptr);
    TPaintDC paint(m_handle);
    const RECT& r = paint.Paint().rcPaint;
    const TRect area{r.left, r.top, r.right, r.bottom};
    // An empty update area paints nothing.
    if (area.Width() <= 0 || area.Height() <= 0)
        return;
    if (m_doubleBuffered) {
        // The buffer covers only the update area: the erase, the window's own painting and the
        // windowless children all go into it before Flush.
        TDoubleBuffer buffer(paint, area);
        HDC dc = buffer.Canvas().GetHandle();
        // m_bufferDC now holds the buffer's DC instead of SkipErase, so the erase performed next
        // paints into the buffer.
        m_bufferDC = dc;
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
        PaintWindow(dc);
        PaintControls(dc);
        buffer.Flush();
    } else {
        // Not double buffered, BeginPaint has already sent the erase if the region needed one.
        m_bufferDC = nullptr;
        PaintWindow(paint);
        PaintControls(paint);
    }
    message.Result = 0;
}

void TWinControl::WMEraseBkgnd(TMessage& message) {
    if (!OwnWindowClass()) {
        DefaultHandler(message);
        return;
    }
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    // 1 tells the system the background is handled, even when the erase is skipped.
    message.Result = 1;
    // A double-buffered paint erases its buffer; the erasing BeginPaint asks for is skipped.
    if (m_bufferDC == SkipErase)
        return;
    EraseBackground(dc);
}

void TWinControl::WMNCPaint(TMessage& message) {
    // A window without frame or scroll bars has nothing to paint there, but the default
    // handling would still fetch a window DC for it: for every control each time its parent is
    // shown.
    RECT window{}, client{};
    ::GetWindowRect(m_handle, &window);
    ::GetClientRect(m_handle, &client);
    // Window size equal to client size means there is no frame, as with a 97 x 17 window whose
    // client area is also 97 x 17.
    if (window.right - window.left == client.right && window.bottom - window.top == client.bottom)
        return;
    DefaultHandler(message);
}

void TWinControl::EraseBackground(HDC dc) {
    if (GetControlStyle().Contains(csOpaque))
        return;
    // Fills the whole client area; the DC's clipping limits what is drawn, and clNone's null brush
    // draws nothing.
    RECT r{};
    ::GetClientRect(m_handle, &r);
    ::FillRect(dc, &r, GetBrush());
}

void TWinControl::WMPrintClient(TMessage& message) {
    if (!OwnWindowClass()) {
        DefaultHandler(message);
        return;
    }
    // A child asks for the background behind it (DrawThemeParentBackground), or a picture of
    // the window is being made.
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    // Marks this DC as the painting one, so an erase performed with it is not taken for the
    // skipped one.
    TScopedValue<HDC> erasing(m_bufferDC, dc);
    if (message.LParam & PRF_ERASEBKGND)
        Perform(WM_ERASEBKGND, message.WParam);
    PaintWindow(dc);
    PaintControls(dc);
    message.Result = 0;
}

void TWinControl::CMDialogChar(TMessage& message) {
    // Every control of the form may take it; the first one that does ends the search.
    const TAliveToken alive = AliveToken();
    // The list is copied because a handler may add or remove controls; the loop also ends if this
    // control was freed.
    for (TControl* child : std::vector<TControl*>(m_controls)) {
        const LRESULT result = child->Perform(CM_DIALOGCHAR, message.WParam, message.LParam);
        if (result != 0 || !alive) {
            message.Result = result;
            return;
        }
    }
    message.Result = 0;
}

void TWinControl::BringToFront() {
    // Only the window's stacking changes; the tab list, which UpdateZOrder follows, stays as it
    // is.
    if (HandleAllocated())
        ::SetWindowPos(m_handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HBRUSH TWinControl::GetBrush() {
    TColor color = GetColor();
    // clNone gives the stock null brush, which paints nothing; clDefault means the window colour.
    if (color == clNone)
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    if (color == clDefault)
        color = clWindow;
    // A negative colour names a system colour whose index is in the low byte; the system's shared
    // brush for it is returned and not kept.
    if (color < 0)
        return ::GetSysColorBrush(color & 0xFF);
    // One solid brush is kept and made again only when the colour changes.
    if (!m_ownBrush.Valid() || m_brushColor != color) {
        m_ownBrush.Reset(::CreateSolidBrush(static_cast<COLORREF>(color)));
        m_brushColor = color;
    }
    return m_ownBrush.Get();
}

void TWinControl::DefaultHandler(TMessage& message) {
    // Messages that IsLibraryMessage picks out, and every message before the window exists, end
    // here with 0.
    if (IsLibraryMessage(message.Msg) || !HandleAllocated()) {
        message.Result = 0;
        return;
    }
    message.Result =
        ::CallWindowProcW(m_defWndProc, m_handle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::WMCommand(TMessage& message) {
    TWMCommand command(message);
    // A control's notification comes to its parent's window and goes back to the child as
    // CN_COMMAND; menus and accelerators name no control window and go to the default handling.
    TWinControl* child = FindControl(command.Ctl);
    if (child && child != this) {
        message.Result = child->Perform(CN_COMMAND, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

void TWinControl::WMNotify(TMessage& message) {
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    // Sent back as CN_NOTIFY to the window the header names; a null header finds no child.
    TWinControl* child = header ? FindControl(header->hwndFrom) : nullptr;
    if (child && child != this) {
        message.Result = child->Perform(CN_NOTIFY, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

void TWinControl::WMCtlColor(TMessage& message) {
    TWinControl* child = FindControl(reinterpret_cast<HWND>(message.LParam));
    if (child && child != this) {
        // CN_BASE plus the WM_ number gives the matching CN_ message; a zero result, meaning no
        // brush, leaves the choice to the default handling.
        message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
        if (message.Result)
            return;
    }
    DefaultHandler(message);
}

void TWinControl::WMScroll(TMessage& message) {
    // A scroll-bar control names itself in lParam; a window's own scroll bars send null, which
    // finds no control.
    TWinControl* child = FindControl(reinterpret_cast<HWND>(message.LParam));
    if (child && child != this) {
        message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

// Text is drawn in the font's colour on the control's colour, and the returned brush fills the
// rest; the control keeps ownership of the brush.
void TWinControl::CNCtlColor(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    ::SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(GetFont()->GetColor())));
    ::SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(GetColor())));
    message.Result = reinterpret_cast<LRESULT>(GetBrush());
}

void TWinControl::WMWindowPosChanged(TMessage& message) {
    DefaultHandler(message);
    // A minimised window's rectangle is not its normal bounds, so the fields are left as they are.
    if (::IsIconic(m_handle))
        return;
    RECT r;
    ::GetWindowRect(m_handle, &r);
    // A child's screen rectangle is turned into its parent's client coordinates, the same space
    // the fields use.
    if (::GetWindowLongPtrW(m_handle, GWL_STYLE) & WS_CHILD)
        ::MapWindowPoints(HWND_DESKTOP, ::GetParent(m_handle), reinterpret_cast<POINT*>(&r), 2);
    UpdateBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TWinControl::WMSetFocus(TMessage& message) {
    DefaultHandler(message);
    // Tells the top control which control now has focus, whether by click, Tab or SetFocus.
    if (TWinControl* top = TopParent(); top != this)
        top->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
}

void TWinControl::WMGetFont(TMessage& message) {
    // The library's own window classes keep no font of their own; system classes do.
    if (m_defWndProc == &::DefWindowProcW)
        message.Result = reinterpret_cast<LRESULT>(GetFont()->Handle());
    else
        DefaultHandler(message);
}

void TWinControl::CMEnabledChanged(TMessage&) {
    if (HandleAllocated())
        ::EnableWindow(m_handle, GetEnabled());
}

void TWinControl::CMVisibleChanged(TMessage&) {
    ApplyVisibility();
}

void TWinControl::ApplyVisibility() {
    // SW_SHOWNA shows the window without activating it.
    if (HandleAllocated())
        ::ShowWindow(m_handle, GetVisible() ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::CMFontChanged(TMessage&) {
    // TRUE redraws the window with the new font; then every child that follows its parent's font
    // takes it.
    if (HandleAllocated()) {
        ::SendMessageW(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->Handle()), TRUE);
    }
    for (TControl* child : std::vector<TControl*>(m_controls))
        child->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage&) {
    // Repaints this control, then passes the colour to the children with ParentColor, which carry
    // it on down through their own CMColorChanged.
    Invalidate();
    for (TControl* child : std::vector<TControl*>(m_controls))
        child->Perform(CM_PARENTCOLORCHANGED);
}

} // namespace qvx
