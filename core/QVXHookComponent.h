// Control hooks: components that see a window's messages before and after its own window
// procedure, without the window's class knowing (Windows only).
//
//   TQVXHookMessage            the message as the handlers see it (they may change it)
//   TQVXHookEvent              (Sender, Message, Handled)
//   TQVXCustomHookComponent    hooks the window Control while Active; DoBeforeProcess and
//                              DoAfterProcess around the window's own procedure
//   TQVXHookComponent          adds OnMessage, fired after OnBeforeProcess
//
// The watched "control" is any window handle. Every hooked window has one shared record in a
// process-wide list, found by handle: it keeps the window procedure it replaced and the
// components attached, and hands each message to them from the last attached to the first.
// When the window is destroyed (WM_NCDESTROY) its components lose their Control, as by a free
// notification, and its record is freed; so is a record whose last component left. Unhooking
// never takes out a procedure that other code installed after the hook: the hook then stays
// in the chain and only passes messages on, and its record stays until the window goes.
// An exception from a handler goes to the application object (platform/controls/Barrier.h), and the
// message goes on as if the handler had returned.
#pragma once

#include <core/QVXCustomComponent.h>

#include <windows.h>

#include <cstdint>

namespace qvx {

struct TQVXHookMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

using TQVXHookEvent = TMethod<void(TObject* sender, TQVXHookMessage& message, bool& handled)>;

class TQVXCustomHookComponent : public TQVXCustomComponent {
public:
    QVX_CLASS_NAME(TQVXCustomHookComponent)
    explicit TQVXCustomHookComponent(TComponent* owner);
    ~TQVXCustomHookComponent() override;

    bool GetActive() const noexcept { return m_active; }
    // True hooks the control (when there is one), false unhooks it; the value is kept either
    // way, so a component activated before it has a control hooks it once it gets one.
    void SetActive(bool value);
    bool GetDesignActive() const noexcept { return m_designActive; }
    void SetDesignActive(bool value) noexcept { m_designActive = value; }
    bool GetEnabled() const noexcept { return m_enabled; }
    void SetEnabled(bool value) noexcept { m_enabled = value; }
    HWND GetControl() const noexcept { return m_control; }
    // Unhooks the old window, then hooks the new one if the component was active. Null leaves
    // the component inactive.
    void SetControl(HWND value);

    TQVXHookEvent OnBeforeProcess;
    TQVXHookEvent OnAfterProcess;

protected:
    virtual void DoBeforeProcess(TQVXHookMessage& message, bool& handled);
    virtual void DoAfterProcess(TQVXHookMessage& message, bool& handled);
    // Called after the component was attached to and removed from its window's record.
    virtual void HookControl() {}
    virtual void UnhookControl() {}

private:
    friend class TCtlHook;
    // The watched window is gone: forget it without touching it.
    void ControlDestroyed();

    bool m_active = true;
    bool m_designActive = false;
    bool m_enabled = true;
    HWND m_control = nullptr;
    bool m_destroying = false;
};

class TQVXHookComponent : public TQVXCustomHookComponent {
public:
    QVX_CLASS_NAME(TQVXHookComponent)
    explicit TQVXHookComponent(TComponent* owner);

    TQVXHookEvent OnMessage;

protected:
    void DoBeforeProcess(TQVXHookMessage& message, bool& handled) override;
};

// The number of window records in the process-wide hook list (0 before the first hook): one
// per window hooked since it was made and not destroyed yet.
int QVXHookRecordCount();

} // namespace qvx
