// Window classes of the library's controls and the window procedure they share (Windows only).
//
//   TWindowClass        one registered class: the library's own (DefWindowProc does the rest)
//                       or a superclass of a system class (its procedure does)
//   TWindowClassOf<K>   the class of control kind K, with a static window procedure of its own;
//                       Instance() makes it on first use, beside the control that uses it
//   CodeModule          the module that holds the library's code, which owns its classes
//   THiddenWindowOf<O>  a hidden window of the library's own (a timer's, the channel between
//                       instances, theme notices) whose messages go to an O object
//
// The window procedure finds the control of the window and hands it the message, all of it
// inside the exception barrier (platform/controls/Barrier.h): no C++ exception reaches the system.
#pragma once

#include <platform/controls/Barrier.h>
#include <platform/controls/Messages.h>

#include <windows.h>

#include <type_traits>

namespace qvx {

class TWinControl;

// The module (program or DLL) the library is linked into: its classes are registered for it,
// so that a library inside a DLL does not register in the program's name.
HINSTANCE CodeModule() noexcept;

class TWindowClass {
public:
    TWindowClass(const wchar_t* name, const wchar_t* baseName, UINT style);
    TWindowClass(const TWindowClass&) = delete;
    TWindowClass& operator=(const TWindowClass&) = delete;
    virtual ~TWindowClass() = default;

    const wchar_t* Name() const noexcept { return m_name; }
    // Registers the class on first use; raises EOSError when the system refuses.
    void Register();
    WNDPROC BaseProc() const noexcept { return m_baseProc; }
    // The control a window of this class belongs to, kept in the window's own extra bytes:
    // read on every message, and a window property would cost a trip to the window server
    // under Wine each time. Null before it is attached and after it is detached.
    TWinControl* ControlOf(HWND window) const noexcept;
    void SetControlOf(HWND window, TWinControl* control) const noexcept;
    // Whether its windows have that slot (a class registered by someone else has not).
    bool HasControlSlot() const noexcept { return m_controlSlot >= 0; }
    // The class of the library's a window of this process belongs to, when it has the slot;
    // null for any other window.
    static const TWindowClass* OfWindow(HWND window) noexcept;

    // While one lives, the next window this thread makes belongs to control: its first
    // messages (a top-level window gets WM_GETMINMAXINFO even before WM_NCCREATE) attach it.
    class TCreationScope {
    public:
        explicit TCreationScope(TWinControl* control) noexcept;
        TCreationScope(const TCreationScope&) = delete;
        TCreationScope& operator=(const TCreationScope&) = delete;
        ~TCreationScope();

    private:
        TWinControl* m_previous;
    };

protected:
    virtual WNDPROC Thunk() const noexcept = 0;
    static LRESULT Dispatch(const TWindowClass& windowClass, HWND window, UINT msg, WPARAM wParam,
                            LPARAM lParam) noexcept;

private:
    const wchar_t* m_name;
    const wchar_t* m_baseName;
    UINT m_style;
    WNDPROC m_baseProc = nullptr;
    bool m_registered = false;
    // Offset of the control's slot among the window's extra bytes: after the system class's
    // own. -1 when the class existed already (registered with a layout not ours).
    int m_controlSlot = -1;
};

// Kind is only a tag that gives every window class its own static procedure. A control
// declares its class where it uses it, in its own source file:
//   params.WindowClass = &TWindowClassOf<TButton>::Instance(L"QVXButton", L"BUTTON", 0);
// The object is made once and never freed: windows may outlive static destruction.
template <typename Kind> class TWindowClassOf final : public TWindowClass {
public:
    static TWindowClassOf& Instance(const wchar_t* name, const wchar_t* baseName, UINT style) {
        static auto* instance = new TWindowClassOf(name, baseName, style);
        return *instance;
    }

protected:
    WNDPROC Thunk() const noexcept override { return &WindowProc; }

private:
    TWindowClassOf(const wchar_t* name, const wchar_t* baseName, UINT style)
        : TWindowClass(name, baseName, style) {
        s_instance = this;
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        return Dispatch(*s_instance, window, msg, wParam, lParam);
    }
    static inline TWindowClassOf* s_instance = nullptr;
};

// Registers the class once for CodeModule() with the procedure, and makes a message-only
// window of it, or a hidden top-level tool window where broadcasts must reach it (they skip
// message-only windows); owner goes into its GWLP_USERDATA. Null, with the system's error
// code, when the system refuses.
HWND MakeHiddenWindow(const wchar_t* className, WNDPROC procedure, void* owner,
                      bool topLevel = false) noexcept;

// Owner's hidden windows: each message goes to owner->HiddenWindowMessage(msg, wParam, lParam,
// result), which returns false to leave it to the system, inside the exception barrier with the
// owner as sender. An owner that is no component must not be freed by its own handler. An owner
// that goes before its window sets the window's GWLP_USERDATA to 0; its window then only
// answers as the system does.
template <typename Owner> struct THiddenWindowOf {
    static HWND Make(const wchar_t* className, Owner* owner, bool topLevel = false) noexcept {
        return MakeHiddenWindow(className, &Procedure, owner, topLevel);
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* owner = reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        auto body = [&]() -> LRESULT {
            // A component may be freed while it handles the message: nothing of it is touched
            // after.
            LRESULT result = 0;
            if (owner && owner->HiddenWindowMessage(msg, wParam, lParam, result))
                return result;
            return ::DefWindowProcW(window, msg, wParam, lParam);
        };
        if constexpr (std::is_base_of_v<TComponent, Owner>)
            return ExceptionBarrier(owner, LRESULT{0}, body);
        else
            return ObjectExceptionBarrier(owner, LRESULT{0}, body);
    }
};

} // namespace qvx
