#include <platform/controls/Timer.h>

#include <platform/controls/WindowClass.h>
#include <platform/system/WinError.h>

namespace qvx {

namespace {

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
    if (m_running) {
        ::KillTimer(m_window, TimerId);
        m_running = false;
    }
    if (!m_enabled || m_interval == 0)
        return;
    if (!m_window.Valid()) {
        m_window.Reset(THiddenWindowOf<TTimer>::Make(TimerWindowClass, this));
        if (!m_window.Valid())
            RaiseLastOSError();
    }
    if (!::SetTimer(m_window, TimerId, m_interval, nullptr))
        RaiseLastOSError();
    m_running = true;
}

void TTimer::Timer() {
    OnTimer.Fire(this);
}

bool TTimer::HiddenWindowMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    if (msg != WM_TIMER || wParam != TimerId)
        return false;
    // The handler may free the timer, and its window with it: nothing of either is touched
    // after it.
    Timer();
    result = 0;
    return true;
}

} // namespace qvx
