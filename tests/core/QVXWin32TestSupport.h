// Helpers for the tests that need real windows and timers: a message pump that waits on a
// condition with a deadline, an owner for a test window of a recording class, and a recorder
// of the exceptions that reach the application object.
#pragma once

#include <platform/controls/Application.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qvxtest {

// Pumps the thread's messages until condition holds or milliseconds have passed; returns
// whether the condition held.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (condition())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                  static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20)),
                                  QS_ALLINPUT);
    }
}

// A message-only window that owns its handle.
class TestWindow {
public:
    TestWindow(const wchar_t* className, WNDPROC proc) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        if (proc != nullptr && !GetClassInfoExW(instance, className, &wc)) {
            wc = WNDCLASSEXW{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = proc;
            wc.hInstance = instance;
            wc.lpszClassName = className;
            RegisterClassExW(&wc);
        }
        m_handle = CreateWindowExW(0, className, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                   instance, nullptr);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    ~TestWindow() { Destroy(); }
    HWND Handle() const { return m_handle; }
    void Destroy() {
        if (m_handle != nullptr && IsWindow(m_handle))
            DestroyWindow(m_handle);
        m_handle = nullptr;
    }

private:
    HWND m_handle = nullptr;
};

// While it lives, the exceptions the callbacks' barrier reports are recorded here instead of
// being shown.
class TReportedExceptions {
public:
    struct TReport {
        qvx::TObject* Sender;
        std::string Text;
    };
    TReportedExceptions() {
        qvx::Application()->OnException = [this](qvx::TObject* sender, const std::exception& e) {
            Reports.push_back({sender, e.what()});
        };
    }
    TReportedExceptions(const TReportedExceptions&) = delete;
    TReportedExceptions& operator=(const TReportedExceptions&) = delete;
    ~TReportedExceptions() { qvx::Application()->OnException = nullptr; }

    std::vector<TReport> Reports;
};

} // namespace qvxtest
