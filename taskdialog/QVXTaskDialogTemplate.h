// The dialog providers: the process-wide choice between the platform's task dialog and the
// library's emulated one, and the emulated entry points.
//
//   TaskDialogIndirectProc, TaskDialogProc    the current entry points
//   PlatformTaskDialogInUse                  both current entry points are the platform's
//   EnsureTaskDialogProviders                 the provider state's start-up, on first use
//   SelectPlatformProvider / SelectEmulatedProvider
//   EmulatedTaskDialogIndirect / EmulatedTaskDialog
//   TaskDialogCustomizeHandler               the customisation handler shared by all components
#pragma once

#include <taskdialog/QVXTaskDlg.h>

namespace qvx {

extern TQVXTaskDialogIndirectFunc TaskDialogIndirectProc;
extern TQVXTaskDialogFunc TaskDialogProc;
extern bool PlatformTaskDialogInUse;
extern TQVXTaskDlgCustomizationEvent TaskDialogCustomizeHandler;

// The provider state starts on first use rather than at program start-up: the first component,
// or the first call of a function below, loads the common-controls library (or takes the one
// already mapped, version 6 under the program's manifest) and selects the platform's functions
// where it exports them. Until then the emulated pair is in the variables above. Program end
// clears both entry points and releases the library.
void EnsureTaskDialogProviders();

// Prefers the platform's functions; a missing one is replaced by its emulated counterpart.
void SelectPlatformProvider();
// Always uses the emulation.
void SelectEmulatedProvider();

// The platform's functions as found in the common-controls library at start-up (null where
// absent); asking for them starts the provider state. A host may replace them, for instance with
// another implementation of the same functions; the next SelectPlatformProvider takes the
// replacement.
struct TQVXPlatformTaskDialog {
    TQVXTaskDialogIndirectFunc indirect = nullptr;
    TQVXTaskDialogFunc simple = nullptr;
};
TQVXPlatformTaskDialog PlatformTaskDialogEntryPoints();
void SetPlatformTaskDialogEntryPoints(const TQVXPlatformTaskDialog& entryPoints);

// The result the component gives when no provider is selected at all.
constexpr HRESULT kEmulationUnavailable = static_cast<HRESULT>(0x80004001L); // E_NOTIMPL

HRESULT WINAPI EmulatedTaskDialogIndirect(const TASKDIALOGCONFIG* config, int* button,
                                          int* radioButton, BOOL* verificationChecked);
HRESULT WINAPI EmulatedTaskDialog(HWND owner, HINSTANCE instance, PCWSTR windowTitle,
                                  PCWSTR mainInstruction, PCWSTR content, DWORD commonButtons,
                                  PCWSTR icon, int* button);

} // namespace qvx
