/*
 * Drives a TTimer's OnTimer event from WM_TIMER messages sent to a message-only window, which the
 * timer creates the first time it starts and keeps after that. The window's user data points back
 * at the TTimer, and that is how the shared window procedure finds it. The constructor and both
 * setters all go through UpdateTimer, which stops the system timer and then restarts it.
 */
#include <platform/Timer.h>

#include <platform/Barrier.h>
#include <platform/WinError.h>
#include <platform/WindowClass.h>

namespace qvx {

namespace {

// Each TTimer has its own window, so one fixed timer id per window suffices.
constexpr UINT_PTR TimerId = 1;
constexpr wchar_t TimerWindowClass[] = L"QVXTimerWindow";

} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    UpdateTimer();
}

TTimer::~TTimer() {
    // A tick being handled for this timer must no longer find it.
    if (m_window.Valid()) {
        ::KillTimer(m_window, TimerId);
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    }
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned interval) {
    if (interval == m_interval)
        return;
    m_interval = interval;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    // Any running system timer is stopped first, so a new interval restarts the count from zero;
    // disabling the timer leaves the window in place for later.
    if (m_running) {
        ::KillTimer(m_window, TimerId);
        m_running = false;
    }
    if (!m_enabled || m_interval == 0)
        return;
    if (!m_window.Valid()) {
        HINSTANCE module = CodeModule();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // The window class is registered once per module and shared by all timers; the
        // already-exists error is tolerated in case another registration got in between the check
        // and the call.
        if (!::GetClassInfoExW(module, TimerWindowClass, &wc)) {
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &TTimer::WindowProc;
            wc.hInstance = module;
            wc.lpszClassName = TimerWindowClass;
            if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
                RaiseLastOSError();
        }
        m_window.Reset(::CreateWindowExW(0, TimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, module, nullptr));
        if (!m_window.Valid())
            RaiseLastOSError();
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    if (!::SetTimer(m_window, TimerId, m_interval, nullptr))
        RaiseLastOSError();
    // Set only after SetTimer succeeds, so a failed start leaves nothing for the next UpdateTimer
    // to kill.
    m_running = true;
}

void TTimer::Timer() {
    OnTimer.Fire(this);
}

LRESULT CALLBACK TTimer::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ExceptionBarrier(nullptr, LRESULT{0}, [&]() -> LRESULT {
        // Only this timer id's WM_TIMER is handled here; every other message goes to
        // DefWindowProcW.
        if (msg == WM_TIMER && wParam == TimerId) {
            auto* timer = reinterpret_cast<TTimer*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
            // The handler may free the timer, and its window with it: nothing of either is
            // touched after it.
            if (timer)
                ExceptionBarrier(timer, [&] { timer->Timer(); });
            return 0;
        }
        return ::DefWindowProcW(window, msg, wParam, lParam);
    });
}

} // namespace qvx
