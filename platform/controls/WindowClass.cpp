/*
 * Registers the library's window classes and routes their messages to controls. Register
 * superclasses a system class or makes a plain one, adds a window slot for the control pointer and
 * records the class's atom. Dispatch finds a window's control through that slot; for a window
 * still being made, it takes the control that TCreationScope left for this thread.
 * MakeHiddenWindow makes helper windows that keep their owner in GWLP_USERDATA, and TMessageMap
 * resolves handlers along a chain of per-class tables.
 */
#include <platform/controls/WindowClass.h>

#include <platform/controls/Barrier.h>
#include <platform/controls/Controls.h>
#include <platform/system/WinError.h>

#include <mutex>
#include <utility>
#include <vector>

namespace qvx {

namespace {

// The control whose window this thread's CreateWindowExW is making. Per thread: two threads
// making windows at once must not take each other's control.
thread_local TWinControl* t_creatingControl = nullptr;

// The classes registered with a control slot, by atom: a few dozen at most, registered once
// each and never removed.
struct TRegisteredClasses {
    std::mutex Lock;
    std::vector<std::pair<ATOM, const TWindowClass*>> Classes;
};
TRegisteredClasses& RegisteredClasses() {
    static auto* classes = new TRegisteredClasses; // windows may outlive static destruction
    return *classes;
}

} // namespace

HINSTANCE CodeModule() noexcept {
    HMODULE module = nullptr;
    // This is the module holding this code, found from this function's address, so classes
    // register under a DLL's handle when the library lives in one. On failure it falls back to the
    // process's executable.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&CodeModule), &module))
        return ::GetModuleHandleW(nullptr);
    return module;
}

HWND MakeHiddenWindow(const wchar_t* className, WNDPROC procedure, void* owner,
                      bool topLevel) noexcept {
    const HINSTANCE module = CodeModule();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The class is registered on first use; another thread registering the same name in between is
    // not an error.
    if (!::GetClassInfoExW(module, className, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = procedure;
        wc.hInstance = module;
        wc.lpszClassName = className;
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
    }
    // When asked, this is a top-level tool window popup with no size; otherwise it is a
    // message-only window under HWND_MESSAGE.
    HWND window = topLevel ? ::CreateWindowExW(WS_EX_TOOLWINDOW, className, L"", WS_POPUP, 0, 0, 0,
                                               0, nullptr, nullptr, module, nullptr)
                           : ::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                               nullptr, module, nullptr);
    if (window)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return window;
}

// --- TMessageMap -----------------------------------------------------------------------------

TMessageMap::TMessageMap(const TMessageMap* base, std::initializer_list<Entry> entries)
    : m_base(base) {
    // A message listed twice keeps the later handler.
    for (const Entry& entry : entries)
        m_entries[entry.Msg] = entry.Call;
}

TMessageMap::Handler TMessageMap::Find(UINT msg) const {
    // The most derived table comes first, so a class's handler hides those of its bases.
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
    if (m_registered)
        return;
    HINSTANCE instance = CodeModule();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (m_baseName) {
        // A superclass: everything of the system's class but the procedure and the name.
        if (!::GetClassInfoExW(nullptr, m_baseName, &wc))
            RaiseLastOSError();
        m_baseProc = wc.lpfnWndProc;
        // Cleared so the superclass stays local to this module.
        wc.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
    } else {
        m_baseProc = &::DefWindowProcW;
        wc.style = m_style;
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    }
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Thunk();
    wc.hInstance = instance;
    wc.lpszClassName = m_name;
    // The control slot goes after the base class's own extra bytes, which its procedure may use; a
    // base with 8 extra bytes gives slot 8 and 16 bytes in all.
    const int slot = wc.cbWndExtra;
    wc.cbWndExtra += static_cast<int>(sizeof(LONG_PTR));
    if (const ATOM atom = ::RegisterClassExW(&wc)) {
        TRegisteredClasses& registered = RegisteredClasses();
        const std::lock_guard<std::mutex> guard(registered.Lock);
        registered.Classes.emplace_back(atom, this);
        // A slot is recorded only for a class registered here. A name that already existed leaves
        // m_controlSlot as it was, and ControlOf uses FindControl while that value is negative.
        m_controlSlot = slot;
    } else if (::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        RaiseLastOSError();
    }
    m_registered = true;
}

const TWindowClass* TWindowClass::OfWindow(HWND window) noexcept {
    // This is 0 when the call fails.
    const auto atom = static_cast<ATOM>(::GetClassLongPtrW(window, GCW_ATOM));
    if (atom == 0)
        return nullptr;
    TRegisteredClasses& registered = RegisteredClasses();
    const std::lock_guard<std::mutex> guard(registered.Lock);
    for (const auto& [known, windowClass] : registered.Classes)
        if (known == atom)
            return windowClass;
    return nullptr;
}

TWinControl* TWindowClass::ControlOf(HWND window) const noexcept {
    if (m_controlSlot < 0)
        return FindControl(window);
    return reinterpret_cast<TWinControl*>(::GetWindowLongPtrW(window, m_controlSlot));
}

void TWindowClass::SetControlOf(HWND window, TWinControl* control) const noexcept {
    if (m_controlSlot >= 0)
        ::SetWindowLongPtrW(window, m_controlSlot, reinterpret_cast<LONG_PTR>(control));
}

LRESULT TWindowClass::Dispatch(const TWindowClass& windowClass, HWND window, UINT msg,
                               WPARAM wParam, LPARAM lParam) noexcept {
    return ExceptionBarrier(nullptr, LRESULT{0}, [&]() -> LRESULT {
        TWinControl* control = windowClass.ControlOf(window);
        // The first message a new window gets arrives inside CreateWindowExW, before it returns.
        // So the control waiting in this thread's scope is bound to the window here, and the scope
        // is emptied so that no second window takes it.
        if (!control && t_creatingControl) {
            control = std::exchange(t_creatingControl, nullptr);
            control->AttachWindow(window, windowClass);
        }
        if (!control)
            return ::CallWindowProcW(windowClass.BaseProc(), window, msg, wParam, lParam);
        // The library's own messages come through Perform; through the window only a release
        // does, and the form checks its token.
        if (IsLibraryMessage(msg) && msg != CM_RELEASE)
            return 0;

        TMessage message{msg, wParam, lParam, 0};
        // The token is taken before the handler runs because a handler may free the control; it
        // then keeps DetachWindow from running on a freed control.
        const TAliveToken alive = control->AliveToken();
        ExceptionBarrier(control, [&] { control->WndProc(message); });
        // The window is gone even when a handler failed: the control must let it go. A handler
        // may also have freed the control.
        if (msg == WM_NCDESTROY && alive)
            ExceptionBarrier(control, [&] { control->DetachWindow(); });
        return message.Result;
    });
}

// The previous value is saved so that nested creation on one thread gets the outer control back
// when the inner scope ends.
TWindowClass::TCreationScope::TCreationScope(TWinControl* control) noexcept
    : m_previous(std::exchange(t_creatingControl, control)) {}

TWindowClass::TCreationScope::~TCreationScope() {
    t_creatingControl = m_previous;
}

} // namespace qvx
