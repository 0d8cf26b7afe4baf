#include <capture/WindowCapture.h>

#include <capture/PngWriter.h>
#include <platform/system/Handles.h>
#include <platform/system/WinError.h>

namespace qvx {

TCapturedWindow CaptureWindow(HWND window) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Under Wine what was painted reaches the screen when the thread next waits for messages:
    // a wait that times out at once hands it over.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    RECT bounds{};
    Win32Check(GetWindowRect(window, &bounds) != FALSE);
    TCapturedWindow shot;
    shot.width = bounds.right - bounds.left;
    shot.height = bounds.bottom - bounds.top;
    if (shot.width <= 0 || shot.height <= 0)
        RaiseOSError(ERROR_INVALID_WINDOW_HANDLE);

    // Copied from the screen: windows under Xvfb have no redirected surface of their own.
    TWindowDC screen(nullptr);
    TMemoryDCHandle memory(CreateCompatibleDC(screen));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TBitmapHandle bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!memory.Valid() || !bitmap.Valid())
        RaiseLastOSError();
    {
        TSelectObject select(memory, bitmap);
        Win32Check(BitBlt(memory, 0, 0, shot.width, shot.height, screen, bounds.left, bounds.top,
                          SRCCOPY) != FALSE);
    }
    GdiFlush();
    const auto* source = static_cast<const std::uint32_t*>(bits);
    shot.pixels.assign(source, source + static_cast<std::size_t>(shot.width) * shot.height);
    for (std::uint32_t& p : shot.pixels)
        p &= 0x00FFFFFF;
    return shot;
}

void SaveWindowPng(HWND window, const String& fileName) {
    const TCapturedWindow shot = CaptureWindow(window);
    WritePng(fileName, shot.width, shot.height, shot.pixels);
}

} // namespace qvx
