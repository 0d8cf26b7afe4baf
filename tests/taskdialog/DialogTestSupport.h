// What the suites that run dialogs on both providers share:
//   TProviderKind   which provider a table row runs on
//   k...            the record's bits, the platform's values
//   QuitWatchdog    ends the modal loop of a test that failed to close its dialog, so that no
//                   test waits without a bound (a quit message ends either provider's loop)
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qvx {

enum class TProviderKind { Platform, Emulated };

constexpr DWORD kOk = 1;
constexpr DWORD kYes = 2;
constexpr DWORD kNo = 4;
constexpr DWORD kCancel = 8;
constexpr DWORD kRetry = 16;
constexpr DWORD kClose = 32;
constexpr DWORD kHyperlinks = 0x0001;
constexpr DWORD kCommandLinks = 0x0010;
constexpr DWORD kExpandedByDefault = 0x0080;
constexpr DWORD kNoDefaultRadio = 0x4000;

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
