// The resolution a window is shown at, and the system's message font at a resolution
// (Windows only).
//
//   SystemDpi          the system's resolution now (not the one read once at start-up)
//   WindowDpi          a window's resolution: per monitor where the system has it
//   ScaleForWindow     a 96-dpi pixel value at a window's resolution
//   MessageFontDesc    the system's message font (the default dialog font) at a resolution
//
// The per-monitor functions exist from Windows 8.1 and 10 on; they are looked up when first
// needed, and older systems get the system resolution instead.
#pragma once

#include <platform/graphics/FontDesc.h>

#include <windows.h>

namespace qvx {

int SystemDpi();
// The window's resolution; the system's for a null window or where the system knows no other.
int WindowDpi(HWND window);
int ScaleForWindow(int value, HWND window);

// The message font of the non-client metrics, its height for dpi (colour clWindowText).
LOGFONTW MessageLogFont(int dpi);
TFontDesc MessageFontDesc(int dpi);

} // namespace qvx
