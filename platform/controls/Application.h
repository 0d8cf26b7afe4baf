// The application object of the platform layer (Windows only).
//
//   TApplication       one per process: start-up, the forms it owns and the main form, the
//                      message loop, termination, the title, and the handling of exceptions
//                      that reach a window procedure or the loop
//   Application()      the process's TApplication (Forms.h brings this header in too)
//   TExceptionEvent    OnException: (Sender, the exception)
//   TMessageBoxHandler a replacement for the system's message box (tests)
//   ReportCallbackException   the exception barrier's report (platform/controls/Barrier.h)
#pragma once

#include <platform/base/Classes.h>

#include <windows.h>

#include <exception>
#include <utility>

namespace qvx {

class TCustomForm;

using TExceptionEvent = TMethod<void(TObject* sender, const std::exception& e)>;
using TMessageBoxHandler = TMethod<int(const String& text, const String& caption, unsigned flags)>;

class TApplication : public TComponent {
public:
    QVX_CLASS_NAME(TApplication)
    TApplication();
    ~TApplication() override;

    // Registers the common controls the library's windows use.
    void Initialize();

    // Makes a form owned by the application (T's constructor takes the owner first), fires its
    // OnCreate, and makes the first form so created the main form.
    template <typename T, typename... Args> T* CreateForm(Args&&... args) {
        T* form = new T(this, std::forward<Args>(args)...);
        try {
            form->AfterConstruction();
        } catch (...) {
            delete form;
            throw;
        }
        if (!m_mainForm)
            SetMainForm(form);
        return form;
    }

    // Shows the main form and handles messages until the application is terminated (the main
    // form closed, or Terminate). Each call starts afresh, so a process may run it more than
    // once.
    void Run();
    // Handles one message, waiting for one when the queue is empty.
    void HandleMessage();
    // Handles the messages waiting now and returns.
    void ProcessMessages();
    // Handles one waiting message; false when there was none.
    bool ProcessMessage();
    // Ends Run (and any modal loop) once the messages already queued are handled.
    void Terminate();
    bool GetTerminated() const noexcept { return m_terminated; }

    // Caption of the application's message boxes; the program's file name by default.
    const String& GetTitle() const noexcept { return m_title; }
    void SetTitle(const String& title) { m_title = title; }

    TCustomForm* GetMainForm() const noexcept { return m_mainForm; }
    // The form of the active window, or null.
    TCustomForm* GetActiveForm() const;

    // Gives the exception (by default the one being handled, inside a catch block) to
    // OnException or, when that is empty, to ShowException. Never raises.
    void HandleException(TObject* sender,
                         std::exception_ptr exception = std::current_exception()) noexcept;
    // Shows the message in an error message box with the title as caption. As the platform
    // does, a full stop is added when the last character sorts after '.' (a letter, a digit,
    // '?'), not after '.', '!' or ')'.
    void ShowException(const std::exception& e);
    // MessageBoxW owned by the active window, or MessageBoxHandler when that is assigned.
    int MessageBox(const String& text, const String& caption, unsigned flags);

    TExceptionEvent OnException;
    TMessageBoxHandler MessageBoxHandler;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TCustomForm;
    void SetMainForm(TCustomForm* form);
    bool PreProcessMessage(MSG& msg);

    TCustomForm* m_mainForm = nullptr;
    bool m_terminated = false;
    // Counts the quit messages received: a modal loop ends on one that arrives while it runs,
    // and posts it again with its exit code.
    unsigned m_quitCount = 0;
    int m_quitExitCode = 0;
    String m_title;
};

TApplication* Application();

} // namespace qvx
