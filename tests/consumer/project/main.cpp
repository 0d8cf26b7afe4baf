// Links the installed library and uses a unit of it; on Windows it also checks that the
// package's manifest gave it common controls version 6.
#include <core/QVXObject.h>
#include <themes/QVXThemeRules.h>
#ifdef _WIN32
#include <taskdialog/QVXTaskDlg.h>
#endif

#include <cstdio>
#include <cwchar>

int main() {
    qvx::TQVXObject object(nullptr);
    object.BeginUpdate();
    if (!object.IsUpdating()) {
        std::puts("consumer: BeginUpdate had no effect");
        return 1;
    }
    if (qvx::QVXDetailOrd(qvx::GetElementDetails(qvx::tbCheckBoxUncheckedNormal)) != 16) {
        std::puts("consumer: theme details do not round-trip");
        return 1;
    }
#ifdef _WIN32
    qvx::TQVXTaskDialog dialog(nullptr);
    dialog.SetContent(u"linked");
    if (dialog.Config().cbSize != 0) {
        std::puts("consumer: the record is filled before Execute");
        return 1;
    }
    // Version 6 is the side-by-side assembly the manifest asks for (Wine's copy of it still
    // reports 5.81 from DllGetVersion, so the path tells).
    HMODULE comctl = ::LoadLibraryW(L"comctl32.dll");
    wchar_t path[MAX_PATH] = {};
    if (comctl) {
        ::GetModuleFileNameW(comctl, path, MAX_PATH);
    }
    ::CharLowerW(path);
    if (!std::wcsstr(path, L"common-controls")) {
        std::printf("consumer: common controls from %ls, not version 6: the manifest is missing\n",
                    path);
        return 1;
    }
#endif
    std::puts("consumer: ok");
    return 0;
}
