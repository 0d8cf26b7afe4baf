#include <taskdialog/QVXTaskDialogTemplate.h>

namespace qvx {

TQVXTaskDialogIndirectFunc TaskDialogIndirectProc = EmulatedTaskDialogIndirect;
TQVXTaskDialogFunc TaskDialogProc = EmulatedTaskDialog;
bool PlatformTaskDialogInUse = false;
TQVXTaskDlgCustomizationEvent TaskDialogCustomizeHandler;

namespace {

// Start-up and shut-down of the provider state: the common-controls library is loaded once
// and released when the program ends.
class CommonControlsLibrary {
public:
    CommonControlsLibrary() : m_module(LoadLibraryW(L"comctl32.dll")) {
        PlatformTaskDialogInUse = false;
        if (m_module) {
            m_entryPoints.indirect = reinterpret_cast<TQVXTaskDialogIndirectFunc>(
                reinterpret_cast<void*>(GetProcAddress(m_module, "TaskDialogIndirect")));
            m_entryPoints.simple = reinterpret_cast<TQVXTaskDialogFunc>(
                reinterpret_cast<void*>(GetProcAddress(m_module, "TaskDialog")));
            SelectPlatformProvider();
        } else {
            SelectEmulatedProvider();
        }
    }
    ~CommonControlsLibrary() {
        if (m_module) {
            TaskDialogIndirectProc = nullptr;
            TaskDialogProc = nullptr;
            FreeLibrary(m_module);
        }
    }
    CommonControlsLibrary(const CommonControlsLibrary&) = delete;
    CommonControlsLibrary& operator=(const CommonControlsLibrary&) = delete;

    TQVXPlatformTaskDialog m_entryPoints;

private:
    HMODULE m_module;
};

// Defined after the variables above, so that it starts after them and ends before them.
CommonControlsLibrary g_commonControls;

} // namespace

TQVXPlatformTaskDialog PlatformTaskDialogEntryPoints() {
    return g_commonControls.m_entryPoints;
}

void SetPlatformTaskDialogEntryPoints(const TQVXPlatformTaskDialog& entryPoints) {
    g_commonControls.m_entryPoints = entryPoints;
}

void SelectPlatformProvider() {
    const TQVXPlatformTaskDialog& platform = g_commonControls.m_entryPoints;
    PlatformTaskDialogInUse = true;
    if (platform.indirect) {
        TaskDialogIndirectProc = platform.indirect;
    } else {
        TaskDialogIndirectProc = EmulatedTaskDialogIndirect;
        PlatformTaskDialogInUse = false;
    }
    if (platform.simple) {
        TaskDialogProc = platform.simple;
    } else {
        TaskDialogProc = EmulatedTaskDialog;
        PlatformTaskDialogInUse = false;
    }
}

void SelectEmulatedProvider() {
    TaskDialogIndirectProc = EmulatedTaskDialogIndirect;
    TaskDialogProc = EmulatedTaskDialog;
    PlatformTaskDialogInUse = false;
}

HRESULT WINAPI EmulatedTaskDialogIndirect(const TASKDIALOGCONFIG*, int*, int*, BOOL*) {
    return kEmulationUnavailable;
}

HRESULT WINAPI EmulatedTaskDialog(HWND, HINSTANCE, PCWSTR, PCWSTR, PCWSTR, DWORD, PCWSTR, int*) {
    return kEmulationUnavailable;
}

} // namespace qvx
