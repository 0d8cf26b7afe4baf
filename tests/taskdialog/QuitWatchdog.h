// QuitWatchdog: ends the modal loop of a test that failed to close its dialog, so that no
// test waits without a bound. A quit message ends the modal loop of either provider.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qvx {

class QuitWatchdog {
public:
    explicit QuitWatchdog(std::chrono::seconds limit)
        : m_uiThread(GetCurrentThreadId()), m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                  m_fired = true;
                  PostThreadMessageW(m_uiThread, WM_QUIT, 0, 0);
              }
          }) {}
    ~QuitWatchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
        // Only the watchdog's own quit message is taken back: a test may check one of its own.
        if (m_fired) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
            }
        }
    }
    QuitWatchdog(const QuitWatchdog&) = delete;
    QuitWatchdog& operator=(const QuitWatchdog&) = delete;

    bool Fired() const {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    const DWORD m_uiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace qvx
