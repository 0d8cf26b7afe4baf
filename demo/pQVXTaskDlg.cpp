// pQVXTaskDlg: the task dialog demo. It shows its main form and runs until that form is
// closed. One switch: --emulated shows every dialog on the library's own task dialog instead
// of the platform's.
#include "d_QVXTaskDlg.h"

#include <platform/controls/Application.h>
#include <taskdialog/QVXTaskDialogTemplate.h>

#include <cwchar>
#include <shellapi.h>

namespace {

bool EmulatedRequested() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return false;
    bool emulated = false;
    for (int i = 1; i < count; ++i)
        emulated = emulated || std::wcscmp(arguments[i], L"--emulated") == 0;
    ::LocalFree(arguments);
    return emulated;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace qvx;
    try {
        Application()->Initialize();
        const bool emulated = EmulatedRequested();
        Application()->CreateForm<TForm1>();
        // After the form: its components start the provider state, which picks the platform's
        // dialog where it exists.
        if (emulated)
            SelectEmulatedProvider();
        Application()->Run();
    } catch (...) {
        Application()->HandleException(nullptr);
        return 1;
    }
    return 0;
}
