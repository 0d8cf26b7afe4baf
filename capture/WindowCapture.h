// CaptureWindow: the pixels a window shows now, frame included, for screenshots and for
// pictures that tests compare (Windows only).
#pragma once

#include <platform/base/Strings.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace qvx {

struct TCapturedWindow {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // rows top first, 0x00RRGGBB
};

// Repaints the window and copies it from the screen; raises EOSError when it cannot.
TCapturedWindow CaptureWindow(HWND window);
// The same, saved as a PNG file.
void SaveWindowPng(HWND window, const String& fileName);

} // namespace qvx
