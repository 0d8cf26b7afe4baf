#include <taskdialog/QVXTaskDialogTemplate.h>

#include <platform/controls/Application.h>
#include <platform/controls/Forms.h>
#include <platform/system/Handles.h>
#include <taskdialog/QVXCustomTaskDialog.h>

#include <memory>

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

HRESULT WINAPI EmulatedTaskDialogIndirect(const TASKDIALOGCONFIG* config, int* button,
                                          int* radioButton, BOOL* verificationChecked) {
    constexpr HRESULT kFailed = static_cast<HRESULT>(0x8007000EL); // E_OUTOFMEMORY
    // The size first: a record of another size (another architecture's, a version of its own)
    // is refused before any other field of it is read.
    if (!config || config->cbSize != sizeof(TASKDIALOGCONFIG) || !button || !radioButton ||
        !verificationChecked)
        return E_INVALIDARG;
    // Nothing may leave this function as an exception: it stands where the platform's
    // function stands, called by code that expects a result code.
    try {
        TCustomForm* owner = nullptr;
        if (config->hwndParent)
            owner = dynamic_cast<TCustomForm*>(FindControl(config->hwndParent));
        auto dialog = std::make_unique<TQVXCustomTaskDialog>(owner);
        dialog->SetConfig(*config);
        dialog->BuildDialog();
        dialog->SetTimerCount(::GetTickCount());
        if (TCustomForm* active = Application()->GetActiveForm();
            active && active->GetFormStyle() == fsStayOnTop)
            dialog->SetFormStyle(fsStayOnTop);
        if (TaskDialogCustomizeHandler)
            TaskDialogCustomizeHandler(dialog.get(), dialog.get());
        dialog->ShowModal();
        *verificationChecked = dialog->VerificationChecked() ? TRUE : FALSE;
        *button = dialog->GetResultButton();
        *radioButton = dialog->CheckedRadioButton();
    } catch (...) {
        return kFailed;
    }
    return S_OK;
}

HRESULT WINAPI EmulatedTaskDialog(HWND owner, HINSTANCE instance, PCWSTR windowTitle,
                                  PCWSTR mainInstruction, PCWSTR content, DWORD commonButtons,
                                  PCWSTR icon, int* button) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(TASKDIALOGCONFIG);
    config.hwndParent = owner;
    config.hInstance = instance;
    config.pszWindowTitle = windowTitle;
    config.pszMainInstruction = mainInstruction;
    config.pszContent = content;
    config.dwCommonButtons = commonButtons;
    config.pszMainIcon = icon;
    int radioButton = 0;
    BOOL verification = FALSE;
    return EmulatedTaskDialogIndirect(&config, button, &radioButton, &verification);
}

} // namespace qvx
