// The timer component (Windows only).
//
//   TTimer   fires OnTimer every Interval milliseconds while Enabled, through a platform timer
//            on a hidden window of its own (made when first needed, on the thread that starts
//            the timer). A handler may change or free the timer.
#pragma once

#include <platform/base/Classes.h>
#include <platform/base/Method.h>
#include <platform/system/Handles.h>

#include <windows.h>

namespace qvx {

template <typename Owner> struct THiddenWindowOf;

class TTimer : public TComponent {
public:
    QVX_CLASS_NAME(TTimer)
    // Enabled, 1000 milliseconds.
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool GetEnabled() const noexcept { return m_enabled; }
    void SetEnabled(bool enabled);
    // Milliseconds; 0 stops the timer. The platform does not tick faster than about every
    // 10 milliseconds, whatever is asked. A change restarts the count.
    unsigned GetInterval() const noexcept { return m_interval; }
    void SetInterval(unsigned interval);
    // Whether the platform timer runs now.
    bool Running() const noexcept { return m_running; }

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    friend struct THiddenWindowOf<TTimer>;
    bool HiddenWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void UpdateTimer();

    bool m_enabled = true;
    unsigned m_interval = 1000;
    bool m_running = false;
    TWindowHandle m_window;
};

} // namespace qvx
