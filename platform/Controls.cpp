/*
 * Implements the control tree. TControl keeps the bounds, text, visibility, font and colour, and
 * dispatches messages through its class message map with Perform and WndProc; TWinControl adds a
 * window made on demand, the child list, tab order and focus. Setters store the value and then
 * Perform a CM_ message, whose handler pushes it to the window or on to the children, so font and
 * colour flow down to children that have ParentFont or ParentColor. Parents pass WM_COMMAND,
 * WM_NOTIFY, colour and scroll messages back to the child's control as CN_ messages. Each window
 * is tied to its object by a window property, and takes its identifier from a pool kept per
 * thread.
 */
#include <platform/Controls.h>

#include <platform/Forms.h>
#include <platform/WinError.h>

#include <algorithm>
#include <unordered_set>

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
        // Each thread makes its own pool on first use; controls hold it through shared_ptr, so it
        // outlives the thread_local reference for as long as any control still has an identifier
        // to release.
        thread_local const auto ids = std::make_shared<TControlIDs>();
        return ids;
    }

    int Acquire() {
        // Each of the 64536 identifiers is tried at most once, starting at m_next, so a full pool
        // throws instead of looping; from 65535 the next try wraps to 1000.
        for (int tries = Last - First + 1; tries > 0; --tries) {
            const int id = m_next;
            m_next = m_next >= Last ? First : m_next + 1;
            // insert reports false for an identifier still held, and that one is skipped.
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

// CS_DBLCLKS makes the window receive double-click messages.
TWindowClass& ControlWindowClass() {
    return TWindowClassOf<TWinControl>::Instance(L"QVXControl", nullptr, CS_DBLCLKS);
}

} // namespace

// GetKeyState sets the high bit, which makes the SHORT negative, while the key is down in this
// thread's input state.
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
    static const TMessageMap map(
        nullptr, {
                     QVX_MESSAGE(CM_PARENTFONTCHANGED, TControl, CMParentFontChanged),
                     QVX_MESSAGE(CM_PARENTCOLORCHANGED, TControl, CMParentColorChanged),
                 });
    return map;
}

TControl::TControl(TComponent* owner) : TComponent(owner), m_font(std::make_unique<TFont>()) {
    // Changes the font reports through OnChange reach FontChanged, which decides about ParentFont
    // and sends CM_FONTCHANGED.
    m_font->OnChange = MakeMethod<TNotifyEvent>(this, &TControl::FontChanged);
}

TControl::~TControl() {
    // For windowed controls ~TWinControl has already left the parent and cleared m_parent, so this
    // only acts for controls without a window.
    if (m_parent)
        m_parent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == m_parent)
        return;
    // Walks up from the new parent; meeting this control there would turn the tree into a cycle.
    for (TControl* p = parent; p; p = p->m_parent)
        if (p == this)
            throw EInvalidOperation(u"A control cannot have itself or a child as its parent");
    // Leaving the old parent destroys this control's window; InsertControl makes it again under
    // the new parent when that parent's window exists.
    if (m_parent)
        m_parent->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    // TWinControl::SetBounds calls this before moving the window; the WM_WINDOWPOSCHANGED that
    // follows comes back here with equal values and stops at the test above.
    UpdateBoundsFields(left, top, width, height);
}

void TControl::UpdateBoundsFields(int left, int top, int width, int height) {
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // Runs only on a real change, whether it came from the program or from the window.
    BoundsChanged();
}

void TControl::SetText(const String& text) {
    // GetText reads the window of a windowed control, so text the user typed counts as the current
    // value.
    if (text == GetText())
        return;
    m_text = text;
    auto* windowed = dynamic_cast<TWinControl*>(this);
    // Without a live window, CreateParams gives m_text to the window as its caption when it is
    // made.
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
    // Turning ParentFont on copies the parent's font at once; turning it off keeps the font as it
    // is.
    if (parentFont)
        Perform(CM_PARENTFONTCHANGED);
}

void TControl::FontChanged(TObject*) {
    // A change made while taking the parent's font keeps ParentFont on; any other change, such as
    // SetFont, turns it off.
    if (!m_takingParentFont)
        m_parentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::CMParentFontChanged(TMessage&) {
    if (!m_parentFont || !m_parent)
        return;
    // The guard clears the flag even if Assign throws, so later edits are not taken for inherited
    // ones.
    struct TGuard {
        bool& flag;
        ~TGuard() { flag = false; }
    } guard{m_takingParentFont};
    m_takingParentFont = true;
    m_font->Assign(m_parent->GetFont());
}

void TControl::SetColor(TColor color) {
    // An explicit colour ends ParentColor even when it equals the current one.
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
    // An equal colour returns early, so it sends no CM_COLORCHANGED, which would repaint and
    // cascade to the children.
    if (!m_parentColor || !m_parent || m_parent->GetColor() == m_color)
        return;
    m_color = m_parent->GetColor();
    Perform(CM_COLORCHANGED);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Result starts at 0 and stays 0 when no handler sets it.
    TMessage message{msg, wParam, lParam, 0};
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& message) {
    // GetMessageMap returns the most derived class's map, and each class map is built with its
    // base class's map as its parent.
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

// --- TWinControl -----------------------------------------------------------------------------

const TMessageMap& TWinControl::ClassMessageMap() {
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
        });
    return map;
}

// The identifier is taken on the constructing thread, from that thread's pool; m_controlIDs must
// stay declared before m_controlID, because this initializer reads it.
TWinControl::TWinControl(TComponent* owner)
    : TControl(owner), m_controlIDs(TControlIDs::OfThisThread()),
      m_controlID(m_controlIDs->Acquire()) {}

TWinControl::~TWinControl() {
    // The window goes first, without this half-destroyed object behind it: its messages go to
    // the class's own procedure, and the children's windows go with it.
    if (HWND window = m_handle.Get()) {
        ::RemovePropW(window, ControlProperty);
        (void)m_handle.Detach();
        ::DestroyWindow(window);
    }
    // Deleting the last child takes it out of this list through RemoveControl, so the loop ends;
    // every child is deleted, whoever owns it.
    while (!m_controls.empty())
        delete m_controls.back();
    // Leave the parent now, while the parent can still tell a windowed child.
    if (m_parent) {
        m_parent->RemoveControl(this);
        m_parent = nullptr;
    }
    // The identifier goes back to the pool of the thread that made the control, even if it is
    // destroyed on another thread.
    m_controlIDs->Release(m_controlID);
}

TWinControl* FindControl(HWND window) {
    if (!window)
        return nullptr;
    // A property read from another process's window would be a pointer that means nothing here, so
    // only this process's windows are looked up.
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId())
        return nullptr;
    // A window the library did not make has no such property and gives null.
    return static_cast<TWinControl*>(::GetPropW(window, ControlProperty));
}

TCustomForm* GetParentForm(const TControl* control) {
    // Climbs to the topmost control; only that root can be the form, so a form nested inside
    // another control is not returned.
    while (control && control->GetParent())
        control = control->GetParent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

void TWinControl::AttachWindow(HWND window, WNDPROC defaultProc) {
    // FindControl reads the property, and DefaultHandler sends unhandled messages to defaultProc.
    m_handle.Attach(window);
    m_defWndProc = defaultProc;
    ::SetPropW(window, ControlProperty, this);
}

void TWinControl::DetachWindow() {
    // DestroyHandle may call this after the window was already detached; the check then returns,
    // so HandleDestroyed does not run twice.
    if (!m_handle.Valid())
        return;
    ::RemovePropW(m_handle, ControlProperty);
    (void)m_handle.Detach();
    HandleDestroyed();
}

HWND TWinControl::Handle() {
    if (!m_handle.Valid()) {
        // The parent's window makes its children's, this one's among them.
        if (m_parent)
            m_parent->HandleNeeded();
        // The parent's CreateHandle has usually made this window through its tab list, hence the
        // second check.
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
    // A control cannot make its window before it has a parent; the error names the control by
    // GetName.
    if (!m_parent)
        throw EInvalidOperation(u"Control '" + GetName() + u"' has no parent window");
    params.Caption = m_text;
    params.X = GetLeft();
    params.Y = GetTop();
    params.Width = GetWidth();
    params.Height = GetHeight();
    // WS_CLIPSIBLINGS keeps overlapping sibling windows from painting over each other.
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (GetVisible())
        params.Style |= WS_VISIBLE;
    if (!GetEnabled())
        params.Style |= WS_DISABLED;
    if (m_tabStop)
        params.Style |= WS_TABSTOP;
    // The parent's handle is read directly: on each path that reaches CreateHandle the parent's
    // window already exists.
    params.WndParent = m_parent->m_handle.Get();
    params.WindowClass = &ControlWindowClass();
}

void TWinControl::CreateHandle() {
    TCreateParams params;
    CreateParams(params);
    params.WindowClass->Register();
    // A child window carries its control identifier in the hMenu argument; for a top-level window
    // that argument is a menu handle, so it gets none.
    HMENU id = (params.Style & WS_CHILD)
                   ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(m_controlID))
                   : nullptr;
    HWND window = nullptr;
    {
        // While the scope lasts the window class can tie the new window to this object; the check
        // below attaches it only if that did not happen.
        TWindowClass::TCreationScope creating(this);
        window =
            ::CreateWindowExW(params.ExStyle, params.WindowClass->Name(), AsWide(params.Caption),
                              params.Style, params.X, params.Y, params.Width, params.Height,
                              params.WndParent, id, CodeModule(), nullptr);
    }
    if (!window)
        RaiseLastOSError();
    if (!m_handle.Valid())
        AttachWindow(window, params.WindowClass->BaseProc());
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->Handle()), FALSE);
    // The window may have been given other bounds than asked for.
    RECT r;
    ::GetWindowRect(window, &r);
    // GetWindowRect gives screen coordinates, and a child's bounds are kept in its parent's client
    // coordinates: a window at (310, 220) on screen, with the parent's client origin at (300,
    // 200), is stored at left 10, top 20.
    if (params.Style & WS_CHILD)
        ::MapWindowPoints(HWND_DESKTOP, params.WndParent, reinterpret_cast<POINT*>(&r), 2);
    UpdateBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // The children come after this window because their CreateParams take its handle as their
    // parent.
    for (TWinControl* child : m_tabList)
        if (!child->HandleAllocated())
            child->CreateHandle();
    UpdateZOrder();
    HandleCreated();
}

void TWinControl::UpdateZOrder() {
    if (!HandleAllocated())
        return;
    // Each child goes just below the previous one and the first goes to the top, so the stacking
    // follows m_tabList; children without a window are skipped.
    HWND previous = HWND_TOP;
    for (TWinControl* child : m_tabList) {
        if (!child->HandleAllocated())
            continue;
        ::SetWindowPos(child->m_handle, previous, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        previous = child->m_handle;
    }
}

TControl* TWinControl::GetControl(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
    return m_controls[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
    // Every child joins m_controls; only windowed ones join m_tabList, at its end, so a new child
    // takes the last tab position.
    m_controls.push_back(control);
    control->m_parent = this;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (windowed)
        m_tabList.push_back(windowed);
    // The child takes the parent's font and colour now if its ParentFont and ParentColor are set.
    control->Perform(CM_PARENTFONTCHANGED);
    control->Perform(CM_PARENTCOLORCHANGED);
    // Without a parent window nothing is made here; the parent's CreateHandle makes the child's
    // window later.
    if (windowed && HandleAllocated()) {
        windowed->CreateHandle();
        UpdateZOrder();
    }
}

void TWinControl::RemoveControl(TControl* control) {
    if (TCustomForm* form = GetParentForm(this)) {
        // The form forgets its active control when that control is the one removed or lies inside
        // it.
        for (TControl* c = form->m_activeControl; c; c = c->GetParent())
            if (c == control) {
                form->m_activeControl = nullptr;
                break;
            }
    }
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        m_tabList.erase(std::remove(m_tabList.begin(), m_tabList.end(), windowed), m_tabList.end());
        // Destroying the child's window also destroys its descendants' windows; the objects stay.
        windowed->DestroyHandle();
    }
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
    control->m_parent = nullptr;
}

int TWinControl::GetTabOrder() const {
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
    // An out-of-range order, negative ones included, moves the control to the end: with 3
    // siblings, SetTabOrder(7) gives 2.
    if (order < 0 || order >= count)
        order = count - 1;
    if (order == current)
        return;
    // Erasing and then inserting at the target index moves a from 0 to 2 in [a, b, c], giving [b,
    // c, a].
    list.erase(list.begin() + current);
    list.insert(list.begin() + order, this);
    m_parent->UpdateZOrder();
}

void TWinControl::SetTabStop(bool tabStop) {
    if (tabStop == m_tabStop)
        return;
    m_tabStop = tabStop;
    // A window made later takes the bit from CreateParams.
    if (HandleAllocated()) {
        LONG_PTR style = ::GetWindowLongPtrW(m_handle, GWL_STYLE);
        style = tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        ::SetWindowLongPtrW(m_handle, GWL_STYLE, style);
    }
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    // Depth first: each child comes before its own descendants, and those before the next sibling.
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
    // When current is null or absent, start sits just before the first item in the walking
    // direction: forward starts at count-1, so the first step wraps to 0.
    int start = it != list.end() ? static_cast<int>(it - list.begin()) : (forward ? count - 1 : 0);
    int i = start;
    do {
        // Backward with count 4 from 0 gives (0 + 3) % 4 = 3.
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* candidate = list[static_cast<std::size_t>(i)];
        // current itself is skipped, so a lone focusable control gives null; the loop ends after
        // one full turn back to start.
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
    // Checks the Visible and Enabled flags of this control and every ancestor, not whether windows
    // exist.
    for (const TControl* c = this; c; c = c->GetParent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus())
        throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    // The form records the control as active, unless the form is focusing itself.
    if (TCustomForm* form = GetParentForm(this); form && form != this)
        form->m_activeControl = this;
    ::SetFocus(Handle());
}

TRect TWinControl::GetClientRect() const {
    if (HandleAllocated()) {
        RECT r{};
        ::GetClientRect(m_handle, &r);
        return {r.left, r.top, r.right, r.bottom};
    }
    // No window yet: the border its style will give it. Not clamped at zero, so that setting
    // the client size of a control still without a size adds the whole border.
    TCreateParams params;
    // CreateParams throws without a parent, so only a form or a parented control builds its
    // params; otherwise the default params are used.
    if (dynamic_cast<const TCustomForm*>(this) || m_parent)
        CreateParams(params);
    RECT frame{0, 0, 0, 0};
    ::AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
    // A 100 x 50 control whose style adds 2 pixels on each side reports a 96 x 46 client area.
    return {0, 0, GetWidth() - (frame.right - frame.left),
            GetHeight() - (frame.bottom - frame.top)};
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // The stored bounds change first; the window then moves, and its WM_WINDOWPOSCHANGED brings
    // back the bounds the system actually gave.
    TControl::SetBounds(left, top, width, height);
    if (HandleAllocated())
        ::SetWindowPos(m_handle, nullptr, left, top, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

String TWinControl::GetText() const {
    if (!HandleAllocated())
        return m_text;
    int length = ::GetWindowTextLengthW(m_handle);
    // An empty window text, or a failed length query, gives an empty string.
    if (length <= 0)
        return String();
    // The extra place is for the terminating zero; only the copied characters are kept, since
    // there can be fewer than length.
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(m_handle, buffer.data(), length + 1);
    return FromWide(buffer.data(), static_cast<std::size_t>(std::max(copied, 0)));
}

void TWinControl::Invalidate() {
    if (HandleAllocated())
        ::InvalidateRect(m_handle, nullptr, TRUE);
}

void TWinControl::Update() {
    if (HandleAllocated())
        ::UpdateWindow(m_handle);
}

void TWinControl::BringToFront() {
    if (HandleAllocated())
        ::SetWindowPos(m_handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HBRUSH TWinControl::GetBrush() {
    TColor color = GetColor();
    // clNone paints nothing, with the stock hollow brush.
    if (color == clNone)
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    if (color == clDefault)
        color = clWindow;
    // A negative colour is a system colour, and its low byte is the index of a shared system
    // brush.
    if (color < 0)
        return ::GetSysColorBrush(color & 0xFF);
    // The solid brush is cached and made again only when the colour differs from the one it was
    // made with.
    if (!m_ownBrush.Valid() || m_brushColor != color) {
        m_ownBrush.Reset(::CreateSolidBrush(static_cast<COLORREF>(color)));
        m_brushColor = color;
    }
    return m_ownBrush.Get();
}

void TWinControl::DefaultHandler(TMessage& message) {
    // Messages IsLibraryMessage accepts never reach the window procedure, and without a window
    // there is none to call; both give 0.
    if (IsLibraryMessage(message.Msg) || !HandleAllocated()) {
        message.Result = 0;
        return;
    }
    message.Result =
        ::CallWindowProcW(m_defWndProc, m_handle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::WMCommand(TMessage& message) {
    TWMCommand command(message);
    TWinControl* child = FindControl(command.Ctl);
    // A child window's WM_COMMAND goes back to that child's control as CN_COMMAND, where a button
    // handles BN_CLICKED; menus and accelerators send no child handle, so FindControl gives null
    // and default handling runs.
    if (child && child != this) {
        message.Result = child->Perform(CN_COMMAND, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

void TWinControl::WMNotify(TMessage& message) {
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    // lParam points at the sender's NMHDR; a null one goes to default handling.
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
        // CN_BASE + msg turns the WM_CTLCOLOR message into the matching CN_ one; a child that
        // returns no brush (0) leaves the colouring to the default procedure.
        message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
        if (message.Result)
            return;
    }
    DefaultHandler(message);
}

void TWinControl::WMScroll(TMessage& message) {
    TWinControl* child = FindControl(reinterpret_cast<HWND>(message.LParam));
    if (child && child != this) {
        // Scroll-bar controls send their own handle in lParam; a window's own scroll bars send 0
        // and go to default handling.
        message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

void TWinControl::CNCtlColor(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    ::SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(GetFont()->GetColor())));
    ::SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(GetColor())));
    // The returned brush paints the background, so clNone leaves the background unpainted.
    message.Result = reinterpret_cast<LRESULT>(GetBrush());
}

void TWinControl::WMWindowPosChanged(TMessage& message) {
    // Default handling comes first; the stored bounds are then read back from the window, so they
    // follow moves made by the user or the system.
    DefaultHandler(message);
    // A minimized window's rectangle is its icon's, not its normal bounds, so the stored bounds
    // stay as they are.
    if (::IsIconic(m_handle))
        return;
    RECT r;
    ::GetWindowRect(m_handle, &r);
    if (::GetWindowLongPtrW(m_handle, GWL_STYLE) & WS_CHILD)
        ::MapWindowPoints(HWND_DESKTOP, ::GetParent(m_handle), reinterpret_cast<POINT*>(&r), 2);
    UpdateBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TWinControl::WMSetFocus(TMessage& message) {
    DefaultHandler(message);
    // The form hears of every focus change to one of its controls, after default handling.
    TCustomForm* form = GetParentForm(this);
    if (form && form != this)
        form->FocusChanged(this);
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
    if (HandleAllocated()) {
        ::SendMessageW(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->Handle()), TRUE);
    }
    // A copy of the list is walked, so a child's handler can add or remove controls without
    // breaking the loop.
    for (TControl* child : std::vector<TControl*>(m_controls))
        child->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage&) {
    Invalidate();
    // The repaint runs first; children with ParentColor then take the new colour and repaint
    // themselves.
    for (TControl* child : std::vector<TControl*>(m_controls))
        child->Perform(CM_PARENTCOLORCHANGED);
}

} // namespace qvx
