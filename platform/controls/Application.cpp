/*
 * Runs the process's single TApplication: it registers the common controls, keeps the main form
 * pointer valid through free notification, and drives the message loop. Run shows the main form,
 * then pulls messages through ProcessMessage until a WM_QUIT sets m_terminated. Each message first
 * goes to PreProcessMessage, which lets the target's form and IsDialogMessageW take keys before
 * translation and dispatch. Exceptions from the loop and from the barriers reach HandleException,
 * which passes them to OnException, or else to ShowException and MessageBox.
 */
#include <platform/controls/Application.h>

#include <platform/controls/Barrier.h>
#include <platform/controls/Forms.h>

#include <windows.h>

#include <commctrl.h>

namespace qvx {

namespace {

// Returns the module's file name without its folder and extension: "C:\Apps\Edit.exe" gives
// "Edit". The buffer is zeroed and has one spare unit, and length counts only the units written.
String ProgramTitle() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    String name = FromWide(path, length);
    std::size_t slash = name.find_last_of(u"\\/");
    if (slash != String::npos)
        name.erase(0, slash + 1);
    std::size_t dot = name.rfind(u'.');
    // The dot > 0 test keeps whole a name whose last dot is its first character.
    if (dot != String::npos && dot > 0)
        name.erase(dot);
    return name;
}

// The library's Exception carries UTF-16 text; any other what() is read as UTF-8, with broken
// bytes becoming U+FFFD.
String ExceptionText(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return FromUtf8(e.what());
}

} // namespace

void ReportCallbackException(TObject* sender) noexcept {
    Application()->HandleException(sender, std::current_exception());
}

TApplication* Application() {
    // The function-local static is built on the first call and lives until the process exits.
    static TApplication application;
    return &application;
}

TApplication::TApplication() : TComponent(nullptr), m_title(ProgramTitle()) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_LINK_CLASS;
    ::InitCommonControlsEx(&controls);
}

void TApplication::SetMainForm(TCustomForm* form) {
    m_mainForm = form;
    // The main form may be owned elsewhere: its going must still clear the pointer.
    if (form && form->Owner() != this)
        form->FreeNotification(this);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_mainForm)
        m_mainForm = nullptr;
}

TCustomForm* TApplication::GetActiveForm() const {
    return dynamic_cast<TCustomForm*>(FindControl(::GetActiveWindow()));
}

void TApplication::Run() {
    // The flag is reset so that a later Run starts again after an earlier quit.
    m_terminated = false;
    // An exception from Show is reported, and the loop still runs.
    if (m_mainForm)
        ExceptionBarrier(this, [&] { m_mainForm->Show(); });
    while (!m_terminated)
        HandleMessage();
}

void TApplication::HandleMessage() {
    // WaitMessage blocks until a new message is queued, so the loop does not spin on an empty
    // queue.
    if (!ProcessMessage())
        ::WaitMessage();
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {
    }
}

bool TApplication::ProcessMessage() {
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    // WM_QUIT is never dispatched: it only ends the loop and records its wParam as the exit code.
    if (msg.message == WM_QUIT) {
        m_terminated = true;
        ++m_quitCount;
        m_quitExitCode = static_cast<int>(msg.wParam);
        return true;
    }
    // Window procedures have their own barrier; this one covers the key events that the loop
    // calls itself.
    ExceptionBarrier(this, [&] {
        if (!PreProcessMessage(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    });
    return true;
}

bool TApplication::PreProcessMessage(MSG& msg) {
    // Thread messages have no window and go straight to dispatch.
    if (!msg.hwnd)
        return false;
    HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    // Only windows under a library form get the form's key handling.
    auto* form = dynamic_cast<TCustomForm*>(FindControl(root));
    if (!form)
        return false;
    // Keys for a control reach the form first when it asks for them; the form's own keys reach
    // it through its window procedure.
    if (msg.hwnd != root && form->PreviewKey(msg))
        return true;
    // Accelerators of the library's own controls, before the system's for its buttons.
    if ((msg.message == WM_CHAR || msg.message == WM_SYSCHAR) && form->DialogChar(msg))
        return true;
    // Tab, Enter, Escape and mnemonics, as in a dialog.
    return ::IsDialogMessageW(root, &msg) != FALSE;
}

void TApplication::Terminate() {
    ::PostQuitMessage(0);
}

void TApplication::HandleException(TObject* sender, std::exception_ptr exception) noexcept {
    try {
        if (!exception)
            return;
        // A window holding the mouse capture is told to release it before an error box takes the
        // input.
        if (HWND capture = ::GetCapture())
            ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& e) {
            if (OnException.Assigned())
                OnException(sender, e);
            else
                ShowException(e);
        } catch (...) {
            // Anything not derived from std::exception is reported under this fixed text.
            Exception unknown(u"Unknown exception");
            if (OnException.Assigned())
                OnException(sender, unknown);
            else
                ShowException(unknown);
        }
    } catch (...) {
        // The handler failed in turn; reporting that could fail the same way.
    }
}

void TApplication::ShowException(const std::exception& e) {
    String text = ExceptionText(e);
    // 'd' sorts after '.', so "Not found" gets a full stop, while '!' and ')' sort before it and
    // are left as they are. Empty text stays empty.
    if (!text.empty() && text.back() > u'.')
        text += u'.';
    MessageBox(text, m_title, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const String& text, const String& caption, unsigned flags) {
    if (MessageBoxHandler.Assigned())
        return MessageBoxHandler(text, caption, flags);
    HWND owner = ::GetActiveWindow();
    // With no active window, the main form owns the box once it has a window.
    if (!owner && m_mainForm && m_mainForm->HandleAllocated())
        owner = m_mainForm->Handle();
    return ::MessageBoxW(owner, AsWide(text), AsWide(caption), flags);
}

} // namespace qvx
