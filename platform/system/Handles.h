// Owners and views of the Win32 handles the library creates (Windows only).
//
//   TOwnedHandle<Traits>      move-only owner: releases its handle when destroyed or reset;
//                             Attach / Detach / Get / Reset, converts to the raw handle
//   THandleView<Traits>       copyable non-owning view of the same kind of handle
//   handle kinds              TWindowHandle, TMemoryDCHandle, TFontHandle, TBitmapHandle,
//                             TBrushHandle, TPenHandle, TRegionHandle, TPaletteHandle,
//                             TIconHandle, TCursorHandle, TModuleHandle, TRegKeyHandle,
//                             TKernelHandle, TFileHandle, TMappedView, TLocalMemory, TThemeHandle,
//                             TImageListHandle (and ...View aliases)
//   TWindowDC                 a window's DC from GetDC / GetWindowDC, given back by ReleaseDC
//   TPaintDC                  BeginPaint / EndPaint around a WM_PAINT handler
//   TSelectObject             selects a GDI object into a DC and puts the old one back
//   TSelectPalette            the same for a palette (which SelectObject does not take)
//   TSavedDC                  SaveDC / RestoreDC around a change of a DC's state
#pragma once

#include <windows.h>

#include <utility>

// The common controls' image list, as commctrl.h declares it (see TImageListTraits).
struct _IMAGELIST;

namespace qvx {

template <typename Traits> class TOwnedHandle {
public:
    using HandleType = typename Traits::HandleType;

    TOwnedHandle() noexcept = default;
    explicit TOwnedHandle(HandleType handle) noexcept : m_handle(handle) {}
    TOwnedHandle(const TOwnedHandle&) = delete;
    TOwnedHandle& operator=(const TOwnedHandle&) = delete;
    TOwnedHandle(TOwnedHandle&& other) noexcept : m_handle(other.Detach()) {}
    TOwnedHandle& operator=(TOwnedHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }
    ~TOwnedHandle() { Reset(); }

    HandleType Get() const noexcept { return m_handle; }
    // Where an API wants the raw handle; the owner keeps it.
    operator HandleType() const noexcept { return m_handle; }
    bool Valid() const noexcept { return m_handle != Traits::Invalid(); }

    // Takes over handle, releasing the one held before (unless it is the same).
    void Attach(HandleType handle) noexcept { Reset(handle); }
    // Gives up ownership: the caller releases the returned handle.
    [[nodiscard]] HandleType Detach() noexcept {
        HandleType handle = m_handle;
        m_handle = Traits::Invalid();
        return handle;
    }
    void Reset(HandleType handle = Traits::Invalid()) noexcept {
        if (m_handle == handle)
            return;
        HandleType old = m_handle;
        m_handle = handle;
        if (old != Traits::Invalid())
            Traits::Release(old);
    }
    // Releases what is held and lends the slot to an API that returns a handle through a pointer
    // (RegOpenKeyExW and the like).
    HandleType* Receive() noexcept {
        Reset();
        return &m_handle;
    }

private:
    HandleType m_handle = Traits::Invalid();
};

template <typename Traits> class THandleView {
public:
    using HandleType = typename Traits::HandleType;

    THandleView() noexcept = default;
    THandleView(HandleType handle) noexcept : m_handle(handle) {}
    THandleView(const TOwnedHandle<Traits>& owner) noexcept : m_handle(owner.Get()) {}

    HandleType Get() const noexcept { return m_handle; }
    operator HandleType() const noexcept { return m_handle; }
    bool Valid() const noexcept { return m_handle != Traits::Invalid(); }

private:
    HandleType m_handle = Traits::Invalid();
};

// --- traits ----------------------------------------------------------------------------------

template <typename H> struct TNullInvalid {
    using HandleType = H;
    static constexpr HandleType Invalid() noexcept { return nullptr; }
};

struct TWindowTraits : TNullInvalid<HWND> {
    // Only the thread that created the window may destroy it.
    static void Release(HWND handle) noexcept { ::DestroyWindow(handle); }
};
struct TMemoryDCTraits : TNullInvalid<HDC> {
    static void Release(HDC handle) noexcept { ::DeleteDC(handle); }
};
template <typename H> struct TGdiObjectTraits : TNullInvalid<H> {
    static void Release(H handle) noexcept { ::DeleteObject(handle); }
};
struct TIconTraits : TNullInvalid<HICON> {
    static void Release(HICON handle) noexcept { ::DestroyIcon(handle); }
};
struct TCursorTraits : TNullInvalid<HCURSOR> {
    static void Release(HCURSOR handle) noexcept { ::DestroyCursor(handle); }
};
struct TModuleTraits : TNullInvalid<HMODULE> {
    static void Release(HMODULE handle) noexcept { ::FreeLibrary(handle); }
};
struct TRegKeyTraits : TNullInvalid<HKEY> {
    static void Release(HKEY handle) noexcept { ::RegCloseKey(handle); }
};
struct TKernelTraits : TNullInvalid<HANDLE> {
    static void Release(HANDLE handle) noexcept { ::CloseHandle(handle); }
};
// CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null.
struct TFileTraits {
    using HandleType = HANDLE;
    static HandleType Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Release(HANDLE handle) noexcept { ::CloseHandle(handle); }
};
struct TMappedViewTraits : TNullInvalid<void*> {
    static void Release(void* view) noexcept { ::UnmapViewOfFile(view); }
};
// Memory the system allocated for the caller with LocalAlloc (FormatMessage's buffer).
struct TLocalMemoryTraits : TNullInvalid<HLOCAL> {
    static void Release(HLOCAL memory) noexcept { ::LocalFree(memory); }
};
// Movable global memory (clipboard data until the clipboard takes it).
struct TGlobalMemoryTraits : TNullInvalid<HGLOBAL> {
    static void Release(HGLOBAL memory) noexcept { ::GlobalFree(memory); }
};

// The visual-styles library's handle, as uxtheme.h declares it. That header brings the common
// controls' header with it, whose task-dialog names clash with the library's own, so it is
// not included here: CloseThemeHandle (StyleServices.cpp) closes one.
typedef HANDLE HTHEME;
void CloseThemeHandle(HTHEME handle) noexcept;
struct TThemeTraits : TNullInvalid<HTHEME> {
    static void Release(HTHEME handle) noexcept { CloseThemeHandle(handle); }
};

// The common controls' image list, as commctrl.h declares it; that header is kept out of here
// for the same reason. DestroyImageListHandle (ImageList.cpp) destroys one.
using HIMAGELIST = ::_IMAGELIST*;
void DestroyImageListHandle(HIMAGELIST handle) noexcept;
struct TImageListTraits : TNullInvalid<HIMAGELIST> {
    static void Release(HIMAGELIST handle) noexcept { DestroyImageListHandle(handle); }
};

using TWindowHandle = TOwnedHandle<TWindowTraits>;
using TMemoryDCHandle = TOwnedHandle<TMemoryDCTraits>;
using TFontHandle = TOwnedHandle<TGdiObjectTraits<HFONT>>;
using TBitmapHandle = TOwnedHandle<TGdiObjectTraits<HBITMAP>>;
using TBrushHandle = TOwnedHandle<TGdiObjectTraits<HBRUSH>>;
using TPenHandle = TOwnedHandle<TGdiObjectTraits<HPEN>>;
using TRegionHandle = TOwnedHandle<TGdiObjectTraits<HRGN>>;
using TPaletteHandle = TOwnedHandle<TGdiObjectTraits<HPALETTE>>;
using TIconHandle = TOwnedHandle<TIconTraits>;
using TCursorHandle = TOwnedHandle<TCursorTraits>;
using TModuleHandle = TOwnedHandle<TModuleTraits>;
using TRegKeyHandle = TOwnedHandle<TRegKeyTraits>;
using TKernelHandle = TOwnedHandle<TKernelTraits>;
using TFileHandle = TOwnedHandle<TFileTraits>;
using TMappedView = TOwnedHandle<TMappedViewTraits>;
using TLocalMemory = TOwnedHandle<TLocalMemoryTraits>;
using TGlobalMemory = TOwnedHandle<TGlobalMemoryTraits>;
using TThemeHandle = TOwnedHandle<TThemeTraits>;
using TImageListHandle = TOwnedHandle<TImageListTraits>;

using TWindowView = THandleView<TWindowTraits>;
using TFontView = THandleView<TGdiObjectTraits<HFONT>>;
using TBitmapView = THandleView<TGdiObjectTraits<HBITMAP>>;
using TBrushView = THandleView<TGdiObjectTraits<HBRUSH>>;
using TIconView = THandleView<TIconTraits>;
using TModuleView = THandleView<TModuleTraits>;
using TRegKeyView = THandleView<TRegKeyTraits>;
using TThemeView = THandleView<TThemeTraits>;
using TImageListView = THandleView<TImageListTraits>;

// --- device contexts tied to a window --------------------------------------------------------

// A window's common DC. ReleaseDC needs the window as well as the DC, so this is its own
// owner rather than a TOwnedHandle.
class TWindowDC {
public:
    enum class TArea { Client, Window };

    // window may be null for the screen. Get() is null when the system refused.
    explicit TWindowDC(HWND window, TArea area = TArea::Client) noexcept
        : m_window(window), m_dc(area == TArea::Client ? ::GetDC(window) : ::GetWindowDC(window)) {}
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    TWindowDC(TWindowDC&& other) noexcept
        : m_window(other.m_window), m_dc(std::exchange(other.m_dc, nullptr)) {}
    TWindowDC& operator=(TWindowDC&&) = delete;
    ~TWindowDC() {
        if (m_dc)
            ::ReleaseDC(m_window, m_dc);
    }

    HDC Get() const noexcept { return m_dc; }
    operator HDC() const noexcept { return m_dc; }
    bool Valid() const noexcept { return m_dc != nullptr; }

private:
    HWND m_window;
    HDC m_dc;
};

class TPaintDC {
public:
    explicit TPaintDC(HWND window) noexcept : m_window(window) {
        m_dc = ::BeginPaint(window, &m_paint);
    }
    TPaintDC(const TPaintDC&) = delete;
    TPaintDC& operator=(const TPaintDC&) = delete;
    ~TPaintDC() { ::EndPaint(m_window, &m_paint); }

    HDC Get() const noexcept { return m_dc; }
    operator HDC() const noexcept { return m_dc; }
    const PAINTSTRUCT& Paint() const noexcept { return m_paint; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc = nullptr;
};

// A DC must not be deleted with a foreign object selected into it, nor an object deleted while
// selected: this puts the previous object back before either can happen.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object) noexcept : m_dc(dc), m_old(::SelectObject(dc, object)) {}
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;
    ~TSelectObject() {
        if (m_old && m_old != HGDI_ERROR)
            ::SelectObject(m_dc, m_old);
    }
    HGDIOBJ Previous() const noexcept { return m_old; }

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

class TSelectPalette {
public:
    TSelectPalette(HDC dc, HPALETTE palette, bool background) noexcept
        : m_dc(dc), m_old(palette ? ::SelectPalette(dc, palette, background) : nullptr) {}
    TSelectPalette(const TSelectPalette&) = delete;
    TSelectPalette& operator=(const TSelectPalette&) = delete;
    ~TSelectPalette() {
        if (m_old)
            ::SelectPalette(m_dc, m_old, TRUE);
    }

private:
    HDC m_dc;
    HPALETTE m_old;
};

// Colours, modes, origins and clipping changed inside the scope are undone when it ends.
class TSavedDC {
public:
    explicit TSavedDC(HDC dc) noexcept : m_dc(dc), m_saved(::SaveDC(dc)) {}
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;
    ~TSavedDC() {
        if (m_saved)
            ::RestoreDC(m_dc, m_saved);
    }

private:
    HDC m_dc;
    int m_saved;
};

} // namespace qvx
