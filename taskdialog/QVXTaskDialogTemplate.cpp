#include <taskdialog/QVXTaskDialogTemplate.h>

#include <platform/Handles.h>

namespace qvx {

TQVXTaskDialogIndirectFunc TaskDialogIndirectProc = EmulatedTaskDialogIndirect;
TQVXTaskDialogFunc TaskDialogProc = EmulatedTaskDialog;
bool PlatformTaskDialogInUse = false;
TQVXTaskDlgCustomizationEvent TaskDialogCustomizeHandler;

namespace {

void SelectPlatform(const TQVXPlatformTaskDialog& platform) {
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

// The common-controls library held for the provider selection, and the platform's functions
// found in it. Made on first use: a static constructor would load the library into every
// program that links the library, before its own start-up had a say.
class TCommonControlsLibrary {
public:
    TCommonControlsLibrary() {
        // The module already mapped (version 6 under the program's manifest) is taken with a
        // reference of its own; otherwise it is loaded.
        HMODULE mapped = nullptr;
        if (GetModuleHandleExW(0, L"comctl32.dll", &mapped))
            m_module.Reset(mapped);
        else
            m_module.Reset(LoadLibraryW(L"comctl32.dll"));
        PlatformTaskDialogInUse = false;
        if (m_module.Valid()) {
            EntryPoints.indirect = reinterpret_cast<TQVXTaskDialogIndirectFunc>(
                reinterpret_cast<void*>(GetProcAddress(m_module, "TaskDialogIndirect")));
            EntryPoints.simple = reinterpret_cast<TQVXTaskDialogFunc>(
                reinterpret_cast<void*>(GetProcAddress(m_module, "TaskDialog")));
            SelectPlatform(EntryPoints);
        } else {
            SelectEmulatedProvider();
        }
    }
    ~TCommonControlsLibrary() {
        if (m_module.Valid()) {
            TaskDialogIndirectProc = nullptr;
            TaskDialogProc = nullptr;
        }
    }
    TCommonControlsLibrary(const TCommonControlsLibrary&) = delete;
    TCommonControlsLibrary& operator=(const TCommonControlsLibrary&) = delete;

    TQVXPlatformTaskDialog EntryPoints;

private:
    TModuleHandle m_module;
};

TCommonControlsLibrary& CommonControls() {
    static TCommonControlsLibrary library;
    return library;
}

} // namespace

void EnsureTaskDialogProviders() {
    (void)CommonControls();
}

TQVXPlatformTaskDialog PlatformTaskDialogEntryPoints() {
    return CommonControls().EntryPoints;
}

void SetPlatformTaskDialogEntryPoints(const TQVXPlatformTaskDialog& entryPoints) {
    CommonControls().EntryPoints = entryPoints;
}

void SelectPlatformProvider() {
    SelectPlatform(CommonControls().EntryPoints);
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
