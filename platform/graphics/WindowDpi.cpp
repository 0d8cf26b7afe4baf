/*
 * Answers resolution questions by trying the newest system function first and falling back step by
 * step. For a window, that is GetDpiForWindow, then GetDpiForMonitor from shcore, then the system
 * resolution. The system resolution itself comes from GetDpiForSystem, then the screen's
 * LOGPIXELSY, then DefaultPixelsPerInch. The functions are looked up once, on the first call to
 * Functions(). MessageLogFont uses the same order for the non-client metrics.
 */
#include <platform/graphics/WindowDpi.h>

#include <platform/graphics/Dpi.h>
#include <platform/graphics/Graphics.h>
#include <platform/system/Handles.h>

namespace qvx {

namespace {

// The functions newer systems add, found at run time so that the program starts on older ones.
struct TDpiFunctions {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using GetDpiForSystemFn = UINT(WINAPI*)();
    using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

    GetDpiForWindowFn GetDpiForWindow = nullptr;
    GetDpiForSystemFn GetDpiForSystem = nullptr;
    SystemParametersInfoForDpiFn SystemParametersInfoForDpi = nullptr;
    GetDpiForMonitorFn GetDpiForMonitor = nullptr;
    // Holds the shcore module that GetDpiForMonitor was found in, for as long as the table lives.
    TModuleHandle Shcore;

    TDpiFunctions() {
        // user32 is loaded in every program that has windows.
        if (HMODULE user32 = ::GetModuleHandleW(L"user32.dll")) {
            GetDpiForWindow = Find<GetDpiForWindowFn>(user32, "GetDpiForWindow");
            GetDpiForSystem = Find<GetDpiForSystemFn>(user32, "GetDpiForSystem");
            SystemParametersInfoForDpi =
                Find<SystemParametersInfoForDpiFn>(user32, "SystemParametersInfoForDpi");
        }
        // shcore is loaded only when user32 lacks GetDpiForWindow, so on systems that have it
        // GetDpiForMonitor stays null.
        if (!GetDpiForWindow) {
            Shcore.Reset(::LoadLibraryW(L"shcore.dll"));
            if (Shcore.Valid())
                GetDpiForMonitor = Find<GetDpiForMonitorFn>(Shcore, "GetDpiForMonitor");
        }
    }

    template <typename F> static F Find(HMODULE module, const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    }
};

const TDpiFunctions& Functions() {
    // A function-local static: built on the first call, once, even if several threads make that
    // call.
    static const TDpiFunctions functions;
    return functions;
}

// The effective-dpi kind of GetDpiForMonitor's type argument.
constexpr int MDT_EFFECTIVE_DPI_ = 0;

} // namespace

int SystemDpi() {
    if (Functions().GetDpiForSystem) {
        const UINT dpi = Functions().GetDpiForSystem();
        // A zero answer falls through to the screen's device context.
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    TWindowDC screen(nullptr);
    const int dpi = screen.Valid() ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : DefaultPixelsPerInch;
}

int WindowDpi(HWND window) {
    if (window && ::IsWindow(window)) {
        if (Functions().GetDpiForWindow) {
            const UINT dpi = Functions().GetDpiForWindow(window);
            if (dpi > 0)
                return static_cast<int>(dpi);
        } else if (Functions().GetDpiForMonitor) {
            UINT x = 0, y = 0;
            HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
            // Only the vertical resolution is used, matching LOGPIXELSY in SystemDpi.
            if (SUCCEEDED(Functions().GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI_, &x, &y)) &&
                y > 0)
                return static_cast<int>(y);
        }
    }
    // Reached for a null or destroyed window, and whenever the newer calls are missing or fail.
    return SystemDpi();
}

int ScaleForWindow(int value, HWND window) {
    return Scale(value, WindowDpi(window));
}

LOGFONTW MessageLogFont(int dpi) {
    if (dpi <= 0)
        dpi = SystemDpi();
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (Functions().SystemParametersInfoForDpi &&
        Functions().SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                               static_cast<UINT>(dpi)))
        return metrics.lfMessageFont;
    // Without the per-resolution call, the height is rescaled from the system resolution: lfHeight
    // -12 at 96 dpi becomes -18 at 144 dpi.
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // The metrics come at the system's resolution.
        metrics.lfMessageFont.lfHeight =
            MulDivRound(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
        return metrics.lfMessageFont;
    }
    // No metrics at all: the platform's default dialog font.
    return LogFontOf(TFontDesc{u"Tahoma", -Scale(11, dpi)});
}

TFontDesc MessageFontDesc(int dpi) {
    return FontDescOf(MessageLogFont(dpi));
}

} // namespace qvx
