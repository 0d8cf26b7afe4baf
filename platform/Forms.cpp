/*
 * Binds a tree of controls to Win32 windows on the one user-interface thread. Each TWinControl
 * creates its window lazily through Handle and CreateHandle; TWindowClass::Dispatch ties the
 * window's messages to the control, through the CreatingControl slot for the first message and a
 * window property afterwards, and detaches it on WM_NCDESTROY. WndProc looks a message up in a
 * chain of static TMessageMaps, else calls DefaultHandler, which passes system messages to the
 * base procedure. Parents hand child notifications back as CN_ messages, CM_ messages carry
 * property changes down the tree, and TCustomForm and TButton add top-level styles, modal loops,
 * keys and default buttons.
 */
#include <platform/Forms.h>

#include <platform/Application.h>
#include <platform/WinError.h>

#include <algorithm>

namespace qvx {

namespace {

// The window property that leads from a window to its control.
constexpr const wchar_t* ControlProperty = L"QVXControl";

// The control whose window CreateWindowExW is making: its first messages (a top-level window
// gets WM_GETMINMAXINFO even before WM_NCCREATE) attach the window to it. Everything happens on
// the one user-interface thread.
TWinControl*& CreatingControl() {
    // CreateHandle sets this just before CreateWindowExW and clears it after; Dispatch hands it to
    // the first window it cannot find and clears it at once, so only one window attaches to the
    // creating control.
    static TWinControl* control = nullptr;
    return control;
}

bool IsLibraryMessage(UINT msg) {
    // CM_BASE up to the registered-message range at 0xC000 counts as the library's own;
    // TWinControl::DefaultHandler answers these with 0 rather than passing them to a system window
    // procedure.
    return msg >= CM_BASE && msg < 0xC000;
}

void ReportException(TObject* sender) noexcept {
    // The noexcept Dispatch calls this from a catch block, so an exception escaping here would end
    // the process through std::terminate.
    try {
        Application()->HandleException(sender);
    } catch (...) {
        // The handler itself failed: there is nobody left to tell.
    }
}

// The window classes live as long as the process: windows destroyed during the process's
// shut-down (the application's forms) still reach their class's procedure.
TWindowClassOf<TWinControl>& ControlClass() {
    static auto* windowClass = new TWindowClassOf<TWinControl>(L"QVXControl", nullptr, CS_DBLCLKS);
    return *windowClass;
}
TWindowClassOf<TCustomForm>& FormClass() {
    static auto* windowClass = new TWindowClassOf<TCustomForm>(L"QVXForm", nullptr, CS_DBLCLKS);
    return *windowClass;
}
TWindowClassOf<TButton>& ButtonClass() {
    // The control and form classes have no base and fall back to DefWindowProcW; the button class
    // superclasses the system BUTTON class. Each registers on the first CreateHandle that uses it.
    static auto* windowClass = new TWindowClassOf<TButton>(L"QVXButton", L"BUTTON", 0);
    return *windowClass;
}

int NextControlID() {
    // Above the dialog command identifiers (IDOK .. IDCONTINUE), which IsDialogMessage sends for
    // Enter and Escape; wraps within the 16 bits WM_COMMAND carries.
    static int next = 1000;
    int id = next;
    // Example: after 0xFFFF is handed out the next call returns 1000 again, so identifiers repeat
    // only after 64536 controls.
    next = next >= 0xFFFF ? 1000 : next + 1;
    return id;
}

bool IsKeyMessage(UINT msg) {
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP ||
           msg == WM_CHAR;
}

} // namespace

TShiftState KeyboardShiftState() {
    // GetKeyState is negative while the key is down, as the keyboard stood when the message being
    // handled was queued rather than at this instant.
    TShiftState state;
    if (::GetKeyState(VK_SHIFT) < 0)
        state = state + ssShift;
    if (::GetKeyState(VK_MENU) < 0)
        state = state + ssAlt;
    if (::GetKeyState(VK_CONTROL) < 0)
        state = state + ssCtrl;
    return state;
}

// --- TMessageMap -----------------------------------------------------------------------------

TMessageMap::TMessageMap(const TMessageMap* base, std::initializer_list<Entry> entries)
    : m_base(base) {
    // A later entry for the same message replaces an earlier one; the base map's entries are not
    // copied here but searched by Find.
    for (const Entry& entry : entries)
        m_entries[entry.Msg] = entry.Call;
}

TMessageMap::Handler TMessageMap::Find(UINT msg) const {
    // Searches this map, then each base in turn, so a derived class's handler hides its base's for
    // the same message, as TCustomForm's WM_SETFOCUS hides TWinControl's; nullptr when no map in
    // the chain has it.
    for (const TMessageMap* map = this; map; map = map->m_base) {
        auto it = map->m_entries.find(msg);
        if (it != map->m_entries.end())
            return it->second;
    }
    return nullptr;
}

// --- TWindowClass ----------------------------------------------------------------------------

TWindowClass::TWindowClass(const wchar_t* name, const wchar_t* baseName, UINT style)
    : m_name(name), m_baseName(baseName), m_style(style) {}

void TWindowClass::Register() {
    // Registers at most once per object; CreateHandle calls this before each window it makes, so
    // m_baseProc is set before the first message arrives.
    if (m_registered)
        return;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (m_baseName) {
        // A superclass: everything of the system's class but the procedure and the name.
        if (!::GetClassInfoExW(nullptr, m_baseName, &wc))
            RaiseLastOSError();
        m_baseProc = wc.lpfnWndProc;
        // The copy is registered for this module only, so the system class's global-class bit is
        // not carried over.
        wc.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
    } else {
        // With no base class, the default procedure handles whatever the control leaves, reached
        // by DefaultHandler through m_defWndProc.
        m_baseProc = &::DefWindowProcW;
        wc.style = m_style;
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    }
    // Set again because the superclass branch filled the structure from GetClassInfoExW.
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Thunk();
    wc.hInstance = instance;
    wc.lpszClassName = m_name;
    // A class of this name already registered in the process is accepted rather than raised as an
    // error.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        RaiseLastOSError();
    m_registered = true;
}

// Takes each message of a window of a registered class to its control and returns the Result the
// control's WndProc left, or the base procedure's answer when no control claims the window.
LRESULT TWindowClass::Dispatch(const TWindowClass& windowClass, HWND window, UINT msg,
                               WPARAM wParam, LPARAM lParam) noexcept {
    TWinControl* control = FindControl(window);
    if (!control) {
        // A window not yet tied to a control is the one CreateHandle is making; attaching it here
        // lets the control handle its very first message with the base procedure already recorded.
        TWinControl*& creating = CreatingControl();
        if (creating) {
            control = creating;
            creating = nullptr;
            control->AttachWindow(window, windowClass.BaseProc());
        }
    }
    if (!control)
        return ::CallWindowProcW(windowClass.BaseProc(), window, msg, wParam, lParam);

    // Result starts at 0, which is what the system sees if the handler sets nothing or throws
    // before setting it.
    TMessage message{msg, wParam, lParam, 0};
    try {
        control->WndProc(message);
    } catch (...) {
        // No exception may cross back into the system's window procedure; the application's
        // handler reports it instead.
        ReportException(control);
    }
    // The window's last message: detaching after WndProc lets the control handle WM_NCDESTROY
    // first, then drops the property and calls HandleDestroyed.
    if (msg == WM_NCDESTROY)
        control->DetachWindow();
    return message.Result;
}

// --- TControl --------------------------------------------------------------------------------

const TMessageMap& TControl::ClassMessageMap() {
    // The root of every map chain; its handlers copy an inherited font or colour from the parent.
    static const TMessageMap map(
        nullptr, {
                     QVX_MESSAGE(CM_PARENTFONTCHANGED, TControl, CMParentFontChanged),
                     QVX_MESSAGE(CM_PARENTCOLORCHANGED, TControl, CMParentColorChanged),
                 });
    return map;
}

TControl::TControl(TComponent* owner) : TComponent(owner), m_font(std::make_unique<TFont>()) {
    // Every change of the font reaches FontChanged, which decides whether it still counts as the
    // parent's font.
    m_font->OnChange = MakeMethod<TNotifyEvent>(this, &TControl::FontChanged);
}

TControl::~TControl() {
    // A TWinControl has already left its parent and cleared m_parent in its own destructor, so
    // this runs for the other controls.
    if (m_parent)
        m_parent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == m_parent)
        return;
    // Walks up from the new parent; meeting this control means the new parent is the control
    // itself or one of its descendants, e.g. a panel made the child of a button inside it.
    for (TControl* p = parent; p; p = p->m_parent)
        if (p == this)
            throw EInvalidOperation(u"A control cannot have itself or a child as its parent");
    // Removal comes first, so the control is never in two parents' lists at once.
    if (m_parent)
        m_parent->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // TWinControl::SetBounds calls this and then moves the window; bounds the window reports go
    // through UpdateBoundsFields alone, so they are not sent back to the window.
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    UpdateBoundsFields(left, top, width, height);
}

void TControl::UpdateBoundsFields(int left, int top, int width, int height) {
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // Runs only when one of the four values changed.
    BoundsChanged();
}

void TControl::SetText(const String& text) {
    // GetText reads a live window's own text, so what the user typed counts when comparing.
    if (text == GetText())
        return;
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
    // The new value travels in WParam.
    Perform(CM_VISIBLECHANGED, visible);
}

bool TControl::Showing() const {
    // True only when this control and every ancestor have the visible flag; the windows' own state
    // is not consulted.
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
    // Turning inheritance on copies the parent's font at once; turning it off keeps the font as it
    // stands.
    if (parentFont)
        Perform(CM_PARENTFONTCHANGED);
}

void TControl::FontChanged(TObject*) {
    // Any font change not made by CMParentFontChanged is the control's own and ends inheritance;
    // CM_FONTCHANGED then reaches TWinControl's handler, which passes the font on to the children.
    if (!m_takingParentFont)
        m_parentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::CMParentFontChanged(TMessage&) {
    // Does nothing for a control that keeps its own font or has no parent.
    if (!m_parentFont || !m_parent)
        return;
    struct TGuard {
        bool& flag;
        // Clears the flag even when Assign throws, so later changes count as the control's own
        // again.
        ~TGuard() { flag = false; }
    } guard{m_takingParentFont};
    m_takingParentFont = true;
    m_font->Assign(m_parent->GetFont());
}

void TControl::SetColor(TColor color) {
    // Cleared before the equality test, so setting the same colour explicitly still ends
    // inheritance from the parent.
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
    if (!m_parentColor || !m_parent || m_parent->GetColor() == m_color)
        return;
    // Writes m_color directly, since SetColor would clear m_parentColor and end the inheritance
    // this handler serves.
    m_color = m_parent->GetColor();
    Perform(CM_COLORCHANGED);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handles the message synchronously through WndProc, without the window or its queue; Result
    // starts at 0.
    TMessage message{msg, wParam, lParam, 0};
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& message) {
    // Handlers from the map GetMessageMap returns come first; a message none of them names goes to
    // DefaultHandler.
    if (TMessageMap::Handler handler = GetMessageMap().Find(message.Msg))
        handler(*this, message);
    else
        DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage& message) {
    // A control without a window answers every unhandled message with 0.
    message.Result = 0;
}

void TControl::Click() {
    OnClick.Fire(this);
}

// --- TWinControl -----------------------------------------------------------------------------

const TMessageMap& TWinControl::ClassMessageMap() {
    // Extends TControl's map with the parent-side handlers that pass child notifications back to
    // the child as CN_ messages, and CM_ handlers that push property changes into the window.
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

// The identifier is fixed for the object's life: it becomes the child window's control ID, which
// WM_COMMAND and DM_GETDEFID use to name the control.
TWinControl::TWinControl(TComponent* owner) : TControl(owner), m_controlID(NextControlID()) {}

TWinControl::~TWinControl() {
    // The window goes first, without this half-destroyed object behind it: its messages go to
    // the class's own procedure, and the children's windows go with it.
    if (HWND window = m_handle.Get()) {
        ::RemovePropW(window, ControlProperty);
        (void)m_handle.Detach();
        ::DestroyWindow(window);
    }
    // Each child's destructor takes it out of m_controls, so this loop empties the list; their
    // windows already went with this one.
    while (!m_controls.empty())
        delete m_controls.back();
    // Leave the parent now, while the parent can still tell a windowed child.
    if (m_parent) {
        m_parent->RemoveControl(this);
        m_parent = nullptr;
    }
}

TWinControl* FindControl(HWND window) {
    // A null handle, or one of another process, whose property could not point at an object here,
    // gives nullptr.
    if (!window)
        return nullptr;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId())
        return nullptr;
    // Only windows that AttachWindow marked carry the property; any other window of this process
    // gives nullptr.
    return static_cast<TWinControl*>(::GetPropW(window, ControlProperty));
}

TCustomForm* GetParentForm(const TControl* control) {
    // Climbs to the root of the tree; the result is nullptr unless that root is a form, and a form
    // passed in is its own parent form.
    while (control && control->GetParent())
        control = control->GetParent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

void TWinControl::AttachWindow(HWND window, WNDPROC defaultProc) {
    m_handle.Attach(window);
    // DefaultHandler forwards to this procedure: DefWindowProcW for the library's own classes, the
    // system class's procedure for superclasses.
    m_defWndProc = defaultProc;
    ::SetPropW(window, ControlProperty, this);
}

void TWinControl::DetachWindow() {
    // Does nothing a second time, so DestroyHandle can call it after WM_NCDESTROY already did.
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
        // Checked again: the parent's new window may have made this one already.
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
    params.WndParent = m_parent->m_handle.Get();
    params.WindowClass = &ControlClass();
}

void TWinControl::CreateHandle() {
    TCreateParams params;
    CreateParams(params);
    params.WindowClass->Register();
    // From here until CreateWindowExW returns, Dispatch attaches the first message of an unknown
    // window to this control.
    CreatingControl() = this;
    // A child window's menu-handle argument carries its control ID; a top-level window would take
    // it as a menu.
    HMENU id = (params.Style & WS_CHILD)
                   ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(m_controlID))
                   : nullptr;
    HWND window =
        ::CreateWindowExW(params.ExStyle, params.WindowClass->Name(), AsWide(params.Caption),
                          params.Style, params.X, params.Y, params.Width, params.Height,
                          params.WndParent, id, ::GetModuleHandleW(nullptr), nullptr);
    // Cleared whether or not a message claimed it, so a failed creation leaves no control waiting
    // for another window.
    CreatingControl() = nullptr;
    if (!window)
        RaiseLastOSError();
    // Usually Dispatch attached the window on its first message; this covers a window that sent
    // none.
    if (!m_handle.Valid())
        AttachWindow(window, params.WindowClass->BaseProc());
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->Handle()), FALSE);
    // The window may have been given other bounds than asked for.
    RECT r;
    ::GetWindowRect(window, &r);
    if (params.Style & WS_CHILD)
        ::MapWindowPoints(HWND_DESKTOP, params.WndParent, reinterpret_cast<POINT*>(&r), 2);
    UpdateBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Children come after this window exists, since their CreateParams names it as their parent
    // window; those already made are skipped.
    for (TWinControl* child : m_tabList)
        if (!child->HandleAllocated())
            child->CreateHandle();
    // The z-order follows the tab order now that all the children exist.
    UpdateZOrder();
    HandleCreated();
}

void TWinControl::UpdateZOrder() {
    // Stacks the children's windows in tab order, the first at the top and each next one just
    // below the one before; children still without a window are skipped.
    if (!HandleAllocated())
        return;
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
    // Every control goes into m_controls, and windowed ones also at the end of the tab order.
    m_controls.push_back(control);
    control->m_parent = this;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (windowed)
        m_tabList.push_back(windowed);
    // The new child takes the parent's font and colour now if it inherits them; otherwise each
    // handler returns at once.
    control->Perform(CM_PARENTFONTCHANGED);
    control->Perform(CM_PARENTCOLORCHANGED);
    // While the parent has no window, the child's window waits for the parent's CreateHandle.
    if (windowed && HandleAllocated()) {
        windowed->CreateHandle();
        UpdateZOrder();
    }
}

void TWinControl::RemoveControl(TControl* control) {
    // The form's active control is forgotten when it is the removed control or lies inside it,
    // found by climbing from the active control.
    if (TCustomForm* form = GetParentForm(this)) {
        for (TControl* c = form->m_activeControl; c; c = c->GetParent())
            if (c == control) {
                form->m_activeControl = nullptr;
                break;
            }
    }
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        m_tabList.erase(std::remove(m_tabList.begin(), m_tabList.end(), windowed), m_tabList.end());
        // The child leaves the tab order before its window goes, and it lives on without a window.
        windowed->DestroyHandle();
    }
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
    control->m_parent = nullptr;
}

int TWinControl::GetTabOrder() const {
    // -1 for a control with no parent, otherwise its index in the parent's tab list.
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
    // An out-of-range order moves the control to the end: with three windowed siblings,
    // SetTabOrder(7) gives order 2.
    if (order < 0 || order >= count)
        order = count - 1;
    if (order == current)
        return;
    // After the erase the list is one shorter, so inserting at count - 1 for the last place
    // appends.
    list.erase(list.begin() + current);
    list.insert(list.begin() + order, this);
    // The parent's z-order follows the new tab order.
    m_parent->UpdateZOrder();
}

void TWinControl::SetTabStop(bool tabStop) {
    if (tabStop == m_tabStop)
        return;
    m_tabStop = tabStop;
    // A live window has its style changed in place; a window yet to be made takes it from
    // CreateParams.
    if (HandleAllocated()) {
        LONG_PTR style = ::GetWindowLongPtrW(m_handle, GWL_STYLE);
        style = tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        ::SetWindowLongPtrW(m_handle, GWL_STYLE, style);
    }
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    // Depth first: each child, then its own descendants, before the next child. The list is
    // appended to, not cleared.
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
    // A current control not in the list starts the search at the first control going forward and
    // at the last going back: the first step from count - 1 wraps to 0, and from 0 to count - 1.
    int start = it != list.end() ? static_cast<int>(it - list.begin()) : (forward ? count - 1 : 0);
    int i = start;
    // Visits every position once, ending at start; e.g. with [a, b, c] and current b going forward
    // it tries c, then a, then b, which is skipped as the current one, and gives nullptr if
    // neither fits.
    do {
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* candidate = list[static_cast<std::size_t>(i)];
        if (candidate != current && candidate->CanFocus() &&
            (!checkTabStop || candidate->m_tabStop))
            return candidate;
    } while (i != start);
    return nullptr;
}

bool TWinControl::Focused() const {
    // True only when this control's own window, not a child of it, has the keyboard focus.
    return HandleAllocated() && ::GetFocus() == m_handle.Get();
}

bool TWinControl::CanFocus() const {
    // Uses the visible and enabled flags of this control and every ancestor, so controls on a
    // hidden form cannot take the focus.
    for (const TControl* c = this; c; c = c->GetParent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus())
        throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    // The form remembers the control first, so FocusFirst can give it the focus again when the
    // form is next focused.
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
    // TWinControl::CreateParams throws without a parent, so a parentless control that is not a
    // form measures its border from default parameters.
    if (dynamic_cast<const TCustomForm*>(this) || m_parent)
        CreateParams(params);
    RECT frame{0, 0, 0, 0};
    ::AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
    // Example: with a frame 16 wide and 39 high, a 320 by 240 form reports a client area of 304 by
    // 201.
    return {0, 0, GetWidth() - (frame.right - frame.left),
            GetHeight() - (frame.bottom - frame.top)};
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // Fields first, then the window; the WM_WINDOWPOSCHANGED that follows records whatever bounds
    // the window really took.
    TControl::SetBounds(left, top, width, height);
    if (HandleAllocated())
        ::SetWindowPos(m_handle, nullptr, left, top, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

String TWinControl::GetText() const {
    // A windowless control returns m_text; a live one reads the window, which may hold what the
    // user typed.
    if (!HandleAllocated())
        return m_text;
    int length = ::GetWindowTextLengthW(m_handle);
    if (length <= 0)
        return String();
    // One more unit for the terminating null that GetWindowTextW writes.
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(m_handle, buffer.data(), length + 1);
    // The text copied may be shorter than the length reported, or 0 on failure; only what was
    // copied is kept.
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
    // clNone gives the stock null brush and clDefault stands for clWindow; a negative colour
    // selects the system colour brush numbered by its low byte, and any other colour is a solid
    // brush the control keeps and remakes only when the colour changes.
    TColor color = GetColor();
    if (color == clNone)
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    if (color == clDefault)
        color = clWindow;
    if (color < 0)
        return ::GetSysColorBrush(color & 0xFF);
    if (!m_ownBrush.Valid() || m_brushColor != color) {
        // Cached in m_ownBrush together with its colour, so repeated colour messages reuse one
        // brush.
        m_ownBrush.Reset(::CreateSolidBrush(static_cast<COLORREF>(color)));
        m_brushColor = color;
    }
    return m_ownBrush.Get();
}

void TWinControl::DefaultHandler(TMessage& message) {
    // Library messages stop here with 0 instead of reaching a system procedure that might give the
    // number another meaning; a windowless control has no procedure to call.
    if (IsLibraryMessage(message.Msg) || !HandleAllocated()) {
        message.Result = 0;
        return;
    }
    message.Result =
        ::CallWindowProcW(m_defWndProc, m_handle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::WMCommand(TMessage& message) {
    // Menu and accelerator commands carry no control handle and go to the default handling.
    TWMCommand command(message);
    TWinControl* child = FindControl(command.Ctl);
    // A command from a child of this process goes back to that child as CN_COMMAND, so the sending
    // control handles its own notification and supplies the Result.
    if (child && child != this) {
        message.Result = child->Perform(CN_COMMAND, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

void TWinControl::WMNotify(TMessage& message) {
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    // A null header is not dereferenced; the sender's handle is in the header.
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
        // The child gets the colour message offset by CN_BASE; a zero Result, meaning no brush,
        // falls back to the default colours.
        message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
        if (message.Result)
            return;
    }
    DefaultHandler(message);
}

void TWinControl::WMScroll(TMessage& message) {
    // Scroll-bar controls name themselves in LParam; a window's own scroll bars send 0 and get the
    // default handling.
    TWinControl* child = FindControl(reinterpret_cast<HWND>(message.LParam));
    if (child && child != this) {
        message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

void TWinControl::CNCtlColor(TMessage& message) {
    // The child paints its text and background in its own font and background colours and hands
    // the system its brush.
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    ::SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(GetFont()->GetColor())));
    ::SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(GetColor())));
    message.Result = reinterpret_cast<LRESULT>(GetBrush());
}

void TWinControl::WMWindowPosChanged(TMessage& message) {
    // Handled by default first; a minimised window's position is not its normal one and is not
    // recorded.
    DefaultHandler(message);
    if (::IsIconic(m_handle))
        return;
    RECT r;
    ::GetWindowRect(m_handle, &r);
    if (::GetWindowLongPtrW(m_handle, GWL_STYLE) & WS_CHILD)
        ::MapWindowPoints(HWND_DESKTOP, ::GetParent(m_handle), reinterpret_cast<POINT*>(&r), 2);
    // Records moves and resizes from any source, the user's dragging among them, without sending
    // them back to the window.
    UpdateBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TWinControl::WMSetFocus(TMessage& message) {
    DefaultHandler(message);
    // The form learns which control took the focus, making it the active control and updating
    // every button's default frame.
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
    // Property changes reach a live window here; a window made later takes them from CreateParams.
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
    // Iterates over a copy, so changes a child's handler makes to m_controls do not disturb the
    // loop.
    for (TControl* child : std::vector<TControl*>(m_controls))
        child->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage&) {
    Invalidate();
    // The same copy of the list as in CMFontChanged.
    for (TControl* child : std::vector<TControl*>(m_controls))
        child->Perform(CM_PARENTCOLORCHANGED);
}

// --- TCustomForm -----------------------------------------------------------------------------

const TMessageMap& TCustomForm::ClassMessageMap() {
    // Extends TWinControl's map; its WM_SETFOCUS, WM_COMMAND and CM_VISIBLECHANGED entries are
    // found first and replace TWinControl's for forms.
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(WM_CLOSE, TCustomForm, WMClose),
                                     QVX_MESSAGE(WM_ERASEBKGND, TCustomForm, WMEraseBkgnd),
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
                                 });
    return map;
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    // A form starts hidden, with its own font, the button-face colour and 320 by 240 pixels;
    // showing it goes through CMVisibleChanged.
    SetVisible(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
    // The window must not reach this object once it is no longer a form.
    m_activeControl = nullptr;
}

void TCustomForm::AfterConstruction() {
    // Fires OnCreate once; ShowModal and showing call this too, so OnCreate runs before the first
    // show even if nothing else called it.
    if (m_created)
        return;
    m_created = true;
    DoCreate();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    // A live window takes the new styles at once; otherwise they apply at creation.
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
    // Only a control on this form may be active; nullptr clears the choice.
    if (control && GetParentForm(control) != this)
        throw EInvalidOperation(u"Invalid active control");
    m_activeControl = control;
    // The focus moves only while this form is the active window; otherwise the choice waits for
    // FocusFirst. HandleAllocated is tested first, so Handle does not create the window here.
    if (control && HandleAllocated() && ::GetActiveWindow() == Handle() && control->CanFocus())
        ::SetFocus(control->Handle());
}

void TCustomForm::CreateParams(TCreateParams& params) const {
    params.Caption = m_text;
    params.X = GetLeft();
    params.Y = GetTop();
    params.Width = GetWidth();
    params.Height = GetHeight();
    // No WS_VISIBLE: CMVisibleChanged shows the window after positioning it. WS_EX_CONTROLPARENT
    // lets the dialog keys move the focus into controls nested in containers.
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
    // When the owner is not a form or has no window, the main form owns the window, but never
    // itself.
    if (!ownerForm || !ownerForm->HandleAllocated()) {
        TCustomForm* mainForm = Application()->GetMainForm();
        ownerForm = mainForm != this ? mainForm : nullptr;
    }
    if (ownerForm && ownerForm != this && ownerForm->HandleAllocated())
        params.WndParent = ownerForm->Handle();
    params.WindowClass = &FormClass();
}

void TCustomForm::CreateHandle() {
    // The client size asked for is what counts: measure it against the system's frame.
    TRect wanted = GetClientRect();
    TWinControl::CreateHandle();
    TRect actual = GetClientRect();
    // Example: asked for 304 by 201 and given 300 by 195, the window grows by 4 and 6 pixels.
    if (actual.Width() != wanted.Width() || actual.Height() != wanted.Height())
        SetBounds(GetLeft(), GetTop(), GetWidth() + wanted.Width() - actual.Width(),
                  GetHeight() + wanted.Height() - actual.Height());
}

void TCustomForm::HandleCreated() {}

void TCustomForm::UpdateStyles() {
    if (!HandleAllocated())
        return;
    // Rebuilds the style words from CreateParams, which never sets WS_VISIBLE, so the live
    // window's visible, disabled, minimised and maximised bits are kept.
    TCreateParams params;
    CreateParams(params);
    // Topmost is stripped from the extended style and set through SetWindowPos instead;
    // SWP_FRAMECHANGED makes the system recompute the frame for the new styles.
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
    // poDesigned keeps the bounds; the centring modes centre on the chosen form when it is another
    // form with a window, else on the primary screen. Example: a 320 by 240 form on a 1920 by 1080
    // screen lands at (800, 420), and a form larger than the screen is clamped to 0.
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
        left = center->GetLeft() + (center->GetWidth() - width) / 2;
        top = center->GetTop() + (center->GetHeight() - height) / 2;
    } else {
        left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    SetBounds(std::max(left, 0), std::max(top, 0), width, height);
}

void TCustomForm::Show() {
    // When the form was hidden, SetVisible creates, positions and shows the window through
    // CMVisibleChanged.
    SetVisible(true);
    BringToFront();
    if (HandleAllocated())
        ::SetForegroundWindow(Handle());
}

namespace {

// Disables the visible, enabled top-level windows of this thread but one, and enables them
// again when done: what makes a form modal.
class TDisabledWindows {
public:
    explicit TDisabledWindows(HWND except) : m_except(except) {
        ::EnumThreadWindows(::GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(this));
        for (HWND window : m_windows)
            ::EnableWindow(window, FALSE);
    }
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;
    ~TDisabledWindows() { Restore(); }

    void Restore() noexcept {
        // IsWindow skips windows destroyed while the form was modal; clearing makes the
        // destructor's call do nothing after an explicit Restore.
        for (HWND window : m_windows)
            if (::IsWindow(window))
                ::EnableWindow(window, TRUE);
        m_windows.clear();
    }

private:
    static BOOL CALLBACK Collect(HWND window, LPARAM data) {
        auto* self = reinterpret_cast<TDisabledWindows*>(data);
        try {
            // Windows already disabled or hidden are left out, so they stay as they were when the
            // modal form ends; the excepted window stays enabled.
            if (window != self->m_except && ::IsWindowVisible(window) && ::IsWindowEnabled(window))
                self->m_windows.push_back(window);
            return TRUE;
        } catch (...) {
            // Out of memory: those collected so far are disabled, the rest stay usable.
            return FALSE;
        }
    }

    HWND m_except;
    std::vector<HWND> m_windows;
};

} // namespace

TModalResult TCustomForm::ShowModal() {
    // A form already shown, or already in a modal loop, cannot become modal.
    if (GetVisible() || m_modal)
        throw EInvalidOperation(u"Cannot make a visible window modal");
    // Makes sure OnCreate has fired before the window appears.
    AfterConstruction();
    // A window holding the mouse capture is told to cancel and loses it, so no drag elsewhere
    // continues behind the modal form.
    if (HWND capture = ::GetCapture()) {
        ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
        ::ReleaseCapture();
    }
    // The window is made now, so that its real handle is the one left enabled.
    HWND window = Handle();
    HWND activeBefore = ::GetActiveWindow();
    // Clears m_modal however the function ends, an exception from the loop included.
    struct TModalState {
        TCustomForm& form;
        ~TModalState() { form.m_modal = false; }
    } modalState{*this};
    m_modal = true;
    m_modalResult = mrNone;
    TDisabledWindows disabled(window);
    Show();

    TApplication* application = Application();
    // A change of the application's quit counter while the loop runs, or the window's
    // disappearance, ends the loop with mrCancel.
    unsigned quitCount = application->m_quitCount;
    for (;;) {
        application->HandleMessage();
        if (application->m_quitCount != quitCount || !HandleAllocated()) {
            m_modalResult = mrCancel;
            break;
        }
        // Close on a modal form and a button click set the result; the close query and OnClose
        // then decide whether the form really closes.
        if (m_modalResult != mrNone) {
            TCloseAction action = caNone;
            if (CloseQuery()) {
                // caHide is offered to OnClose as the default action; a refused query leaves
                // caNone.
                action = caHide;
                DoClose(action);
            }
            // A refused close resets the result, and the loop runs on.
            if (action == caNone) {
                m_modalResult = mrNone;
                continue;
            }
            // caFree posts CM_RELEASE, so the form is deleted only when a later message loop
            // dispatches it, after ShowModal has returned; caHide and caMinimize both end here
            // with the form hidden.
            if (action == caFree)
                Release();
            break;
        }
    }
    // Enabled again before hiding, so that activation returns to one of them.
    disabled.Restore();
    Hide();
    // Activation goes back to the window active before, if it still exists.
    if (activeBefore && ::IsWindow(activeBefore))
        ::SetActiveWindow(activeBefore);
    return m_modalResult;
}

bool TCustomForm::CloseQuery() {
    // True unless an OnCloseQuery handler sets canClose to false.
    bool canClose = true;
    OnCloseQuery.Fire(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    // A modal form only records mrCancel; ShowModal's loop runs the close query.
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
    // Closing the main form terminates the application whatever action OnClose chose, caNone
    // aside.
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

// Posted rather than deleted at once, so the handler that called Release and those below it on the
// stack return before CMRelease deletes the form; Handle makes the window if there was none.
void TCustomForm::Release() {
    ::PostMessageW(Handle(), CM_RELEASE, 0, 0);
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
    // Lets the form see a key message before the control it is meant for; a handler that sets the
    // key to 0 makes this return true, and a changed key is written back into msg.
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

void TCustomForm::WMKeyDown(TMessage& message) {
    // A handler may change the key or set it to 0, which keeps the default handling from seeing
    // it.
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

void TCustomForm::WMEraseBkgnd(TMessage& message) {
    // Fills the whole client area with the form's brush; Result 1 tells the system the background
    // is erased.
    RECT r;
    ::GetClientRect(Handle(), &r);
    ::FillRect(reinterpret_cast<HDC>(message.WParam), &r, GetBrush());
    message.Result = 1;
}

void TCustomForm::WMActivate(TMessage& message) {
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
    // The form passes the focus it receives on to its active control, else to the first tab stop
    // that can take it.
    DefaultHandler(message);
    FocusFirst();
}

void TCustomForm::FocusFirst() {
    TWinControl* target = m_activeControl;
    // An active control that can no longer take the focus is passed over for the first tab stop
    // that can.
    if (!target || !target->CanFocus())
        target = FindNextControl(nullptr, true, true);
    // FindNextControl only checks the flags, so a control still without a window gets no focus
    // here.
    if (target && target->HandleAllocated())
        ::SetFocus(target->Handle());
}

void TCustomForm::WMNextDlgCtl(TMessage& message) {
    TWinControl* target = nullptr;
    // A non-zero LOWORD(lParam) means WParam is the window to focus; otherwise WParam 0 moves to
    // the next tab stop and non-zero to the previous, counted from the focused control.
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

TButton* TCustomForm::FindButton(bool (*test)(const TButton&)) const {
    // The first button in tab order, nested ones included, that passes the test and can take the
    // focus.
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
    // Low word the button's control ID, high word DC_HASDEFID; 0 tells the dialog keys there is no
    // default button.
    message.Result = button ? MAKELONG(button->GetControlID(), DC_HASDEFID) : 0;
}

void TCustomForm::WMCommand(TMessage& message) {
    TWMCommand command(message);
    // Commands from a control of this process go through the child reflection in
    // TWinControl::WMCommand.
    if (command.Ctl && FindControl(command.Ctl)) {
        TWinControl::WMCommand(message);
        return;
    }
    // Escape, as the dialog keys report it.
    if (command.ItemID == IDCANCEL && command.NotifyCode == BN_CLICKED) {
        // The first focusable cancel button in tab order is clicked, which also gives the form
        // that button's modal result.
        if (TButton* button = FindButton([](const TButton& b) { return b.GetCancel(); })) {
            button->Click();
            return;
        }
    }
    DefaultHandler(message);
}

void TCustomForm::CMVisibleChanged(TMessage&) {
    // OnCreate if still due, then the window, its position and OnShow, and only then the system
    // showing, so the window appears where it belongs; hiding fires OnHide only for a form that
    // has a window.
    if (GetVisible()) {
        AfterConstruction();
        HWND window = Handle();
        ApplyPosition();
        DoShow();
        ::ShowWindow(window, SW_SHOW);
    } else if (HandleAllocated()) {
        DoHide();
        ::ShowWindow(Handle(), SW_HIDE);
    }
}

void TCustomForm::CMRelease(TMessage&) {
    // Deleted from inside WndProc: the destructor destroys the window, and Dispatch reads the
    // control after WndProc only for WM_NCDESTROY, which this message is not.
    delete this;
}

void TCustomForm::FocusChanged(TWinControl* control) {
    // Every control of the form hears of the new focus, and each button decides from it whether it
    // gets the default frame.
    m_activeControl = control;
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    for (TWinControl* c : list)
        c->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
}

// --- TButton ---------------------------------------------------------------------------------

const TMessageMap& TButton::ClassMessageMap() {
    // Buttons handle their own reflected click and the form's news of a focus change.
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(CN_COMMAND, TButton, CNCommand),
                                     QVX_MESSAGE(CM_FOCUSCHANGED, TButton, CMFocusChanged),
                                 });
    return map;
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::CreateParams(TCreateParams& params) const {
    TWinControl::CreateParams(params);
    // The style the window starts with follows whether this button is the one Enter presses now.
    params.Style |= m_active ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    params.WindowClass = &ButtonClass();
}

void TButton::SetDefault(bool isDefault) {
    if (isDefault == m_default)
        return;
    m_default = isDefault;
    // With a control active on the form, every button is recomputed as after a focus change;
    // otherwise this button's frame follows its own default flag.
    TCustomForm* form = GetParentForm(this);
    if (form && form->GetActiveControl())
        form->FocusChanged(form->GetActiveControl());
    else
        SetActive(isDefault);
}

void TButton::Click() {
    // The form's modal result is set before OnClick fires; ShowModal's loop checks it after each
    // message.
    if (TCustomForm* form = GetParentForm(this))
        form->SetModalResult(m_modalResult);
    TWinControl::Click();
}

void TButton::CNCommand(TMessage& message) {
    // Only clicks count; other button notifications are ignored.
    if (TWMCommand(message).NotifyCode == BN_CLICKED)
        Click();
}

void TButton::CMFocusChanged(TMessage& message) {
    // The focused button is the one Enter presses; with the focus elsewhere, the default one.
    auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
    if (dynamic_cast<TButton*>(focused))
        SetActive(focused == this);
    else
        SetActive(m_default);
}

void TButton::SetActive(bool active) {
    // BM_SETSTYLE with TRUE redraws the button with or without the default frame; a windowless
    // button takes the style from CreateParams when it is made.
    if (active == m_active)
        return;
    m_active = active;
    if (HandleAllocated())
        ::SendMessageW(Handle(), BM_SETSTYLE, active ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

} // namespace qvx
