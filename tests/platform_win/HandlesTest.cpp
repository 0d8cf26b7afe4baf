/*
 * Checks the owning handle wrappers: each owner releases its Windows resource with the matching
 * system call when it is destroyed, reset, attached over or assigned over, while Detach, moves and
 * views pass the handle on without releasing it. Release is seen from outside through system
 * queries that fail or give zero once a handle is gone, such as GetObjectType for GDI objects,
 * IsWindow, GetHandleInformation, GetModuleHandleW and VirtualQuery. The last tests cover the
 * error helpers: system message text, the EOSError raised from a given code or from the thread's
 * last error, and Win32Check.
 */
#include <platform/system/Handles.h>
#include <platform/system/WinError.h>

#include "PumpMessages.h"

#include <gtest/gtest.h>

#include <utility>

using namespace qvx;
using qvx::test::IconAlive;

namespace {

HBRUSH NewBrush() {
    return ::CreateSolidBrush(RGB(1, 2, 3));
}

HICON NewIcon() {
    // A 32 by 32 one-bit mask needs 32 rows of 4 bytes, so 128 bytes each; an AND mask of all ones
    // with an XOR mask of all zeros gives a fully transparent icon.
    BYTE andMask[32 * 4];
    BYTE xorMask[32 * 4];
    std::fill(std::begin(andMask), std::end(andMask), 0xFF);
    std::fill(std::begin(xorMask), std::end(xorMask), 0x00);
    return ::CreateIcon(::GetModuleHandleW(nullptr), 32, 32, 1, 1, andMask, xorMask);
}

} // namespace

TEST(Handles, OwnerReleasesItsGdiObjectWhenDestroyed) {
    HBRUSH raw = NewBrush();
    ASSERT_EQ(::GetObjectType(raw), static_cast<DWORD>(OBJ_BRUSH));
    {
        TBrushHandle brush(raw);
        EXPECT_TRUE(brush.Valid());
        EXPECT_EQ(brush.Get(), raw);
        HBRUSH converted = brush; // where an API wants the raw handle
        EXPECT_EQ(converted, raw);
    }
    // GetObjectType gives 0 for a handle that no longer names a GDI object, so 0 here shows the
    // owner deleted the brush.
    EXPECT_EQ(::GetObjectType(raw), 0u);
}

TEST(Handles, ResetAndAttachReleaseTheOldHandleOnly) {
    HBRUSH first = NewBrush(), second = NewBrush(), third = NewBrush();
    TBrushHandle brush(first);
    // Reset with a new handle deletes the old one and keeps the new one alive.
    brush.Reset(second);
    EXPECT_EQ(::GetObjectType(first), 0u);
    EXPECT_EQ(::GetObjectType(second), static_cast<DWORD>(OBJ_BRUSH));
    brush.Attach(third);
    EXPECT_EQ(::GetObjectType(second), 0u);
    // The same handle again is no change: it must not be released under the owner.
    brush.Attach(third);
    EXPECT_EQ(::GetObjectType(third), static_cast<DWORD>(OBJ_BRUSH));
    // Reset with no argument empties the owner and deletes the handle it held.
    brush.Reset();
    EXPECT_FALSE(brush.Valid());
    EXPECT_EQ(::GetObjectType(third), 0u);
}

TEST(Handles, DetachGivesUpOwnership) {
    HBRUSH raw = NewBrush();
    {
        TBrushHandle brush(raw);
        // After Detach the owner is empty, so the end of the scope releases nothing and the test
        // must delete the brush itself.
        HBRUSH taken = brush.Detach();
        EXPECT_EQ(taken, raw);
        EXPECT_FALSE(brush.Valid());
    }
    EXPECT_EQ(::GetObjectType(raw), static_cast<DWORD>(OBJ_BRUSH));
    ::DeleteObject(raw);
}

TEST(Handles, MoveTransfersOwnership) {
    HBRUSH raw = NewBrush();
    TBrushHandle target;
    {
        TBrushHandle source(raw);
        TBrushHandle middle(std::move(source));
        // A moved-from owner is left empty, so only one owner ever releases the brush.
        EXPECT_FALSE(source.Valid());
        target = std::move(middle);
        EXPECT_FALSE(middle.Valid());
    }
    EXPECT_EQ(::GetObjectType(raw), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(target.Get(), raw);
    // Assigning an empty owner releases the handle the target held.
    target = TBrushHandle();
    EXPECT_EQ(::GetObjectType(raw), 0u);
}

TEST(Handles, ViewNeverReleases) {
    TBrushHandle owner(NewBrush());
    {
        // A view copies the handle without owning it, and copies of the view own nothing either.
        TBrushView view(owner);
        TBrushView copy = view;
        EXPECT_EQ(copy.Get(), owner.Get());
        EXPECT_TRUE(copy.Valid());
    }
    // The owner converts to the raw handle here.
    EXPECT_EQ(::GetObjectType(owner), static_cast<DWORD>(OBJ_BRUSH));
}

TEST(Handles, EveryGdiKindIsDeleted) {
    HFONT font =
        ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HBITMAP bitmap = ::CreateBitmap(4, 4, 1, 32, nullptr);
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HRGN region = ::CreateRectRgn(0, 0, 4, 4);
    HDC dc = ::CreateCompatibleDC(nullptr);
    struct {
        HGDIOBJ object;
        DWORD type;
    } cases[] = {{font, OBJ_FONT},
                 {bitmap, OBJ_BITMAP},
                 {pen, OBJ_PEN},
                 {region, OBJ_REGION},
                 {dc, OBJ_MEMDC}};
    // ASSERT stops the test if any creation failed, before the wrappers could be handed a null
    // handle.
    for (const auto& c : cases)
        ASSERT_EQ(::GetObjectType(c.object), c.type);
    {
        TFontHandle f(font);
        TBitmapHandle b(bitmap);
        TPenHandle p(pen);
        TRegionHandle r(region);
        // Each wrapper is paired with its own kind of resource, including a memory DC, which is
        // deleted rather than released.
        TMemoryDCHandle d(dc);
    }
    for (const auto& c : cases)
        EXPECT_EQ(::GetObjectType(c.object), 0u) << "type " << c.type;
}

TEST(Handles, IconOwnerDestroysTheIcon) {
    HICON raw = NewIcon();
    ASSERT_NE(raw, nullptr);
    ASSERT_TRUE(IconAlive(raw));
    { TIconHandle icon(raw); }
    EXPECT_FALSE(IconAlive(raw));
}

TEST(Handles, KernelAndFileHandlesAreClosed) {
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    DWORD flags = 0;
    // GetHandleInformation succeeds only while the handle is open.
    ASSERT_TRUE(::GetHandleInformation(event, &flags));
    { TKernelHandle owner(event); }
    EXPECT_FALSE(::GetHandleInformation(event, &flags));

    // A file owner starts out (and fails) with INVALID_HANDLE_VALUE, which it never closes.
    TFileHandle none;
    EXPECT_FALSE(none.Valid());
    EXPECT_EQ(none.Get(), INVALID_HANDLE_VALUE);
    // The path does not exist, so CreateFileW returns INVALID_HANDLE_VALUE, which the owner treats
    // as empty.
    TFileHandle file(::CreateFileW(L"Z:\\no\\such\\folder\\file.txt", GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(file.Valid());
}

TEST(Handles, MappedViewIsUnmapped) {
    TKernelHandle mapping(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    ASSERT_TRUE(mapping.Valid());
    void* address = nullptr;
    {
        // The view owns the address MapViewOfFile returned; after the scope, VirtualQuery reports
        // the range as MEM_FREE, showing it was unmapped.
        TMappedView view(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4096));
        ASSERT_TRUE(view.Valid());
        address = view.Get();
        static_cast<char*>(address)[0] = 'x';
        MEMORY_BASIC_INFORMATION info{};
        ASSERT_NE(::VirtualQuery(address, &info, sizeof info), 0u);
        EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
    }
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_NE(::VirtualQuery(address, &info, sizeof info), 0u);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
}

TEST(Handles, RegistryKeyThroughReceive) {
    TRegKeyHandle key;
    // Receive hands the API the address of the owner's slot, so the opened key is owned at once.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.Receive()),
              ERROR_SUCCESS);
    EXPECT_TRUE(key.Valid());
    DWORD subKeys = 0;
    EXPECT_EQ(::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    HKEY raw = key.Get();
    // After Reset the raw key is closed, so the same query on it must fail.
    key.Reset();
    EXPECT_NE(::RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
}

TEST(Handles, ModuleOwnerFreesTheLibrary) {
    // A library nothing else here loads, so that its count drops to zero.
    const wchar_t* name = L"cabinet.dll";
    // The library must not be loaded yet, so this load is its only reference and freeing it
    // unloads it.
    ASSERT_EQ(::GetModuleHandleW(name), nullptr);
    {
        TModuleHandle module(::LoadLibraryW(name));
        ASSERT_TRUE(module.Valid());
        EXPECT_EQ(::GetModuleHandleW(name), module.Get());
    }
    EXPECT_EQ(::GetModuleHandleW(name), nullptr);
}

TEST(Handles, WindowOwnerDestroysTheWindow) {
    HWND raw = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(::IsWindow(raw));
    { TWindowHandle window(raw); }
    EXPECT_FALSE(::IsWindow(raw));
}

TEST(Handles, SelectObjectPutsThePreviousObjectBack) {
    TMemoryDCHandle dc(::CreateCompatibleDC(nullptr));
    TFontHandle font(
        ::CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
    HGDIOBJ before = ::GetCurrentObject(dc, OBJ_FONT);
    {
        // The inner scope ends before dc and font are destroyed, so the old font is selected back
        // before the new one is deleted.
        TSelectObject select(dc, font);
        EXPECT_EQ(select.Previous(), before);
        EXPECT_EQ(::GetCurrentObject(dc, OBJ_FONT), font.Get());
    }
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_FONT), before);
}

TEST(Handles, WindowDCIsUsable) {
    // With no window the test expects a usable DC for the whole screen.
    TWindowDC screen(nullptr);
    ASSERT_TRUE(screen.Valid());
    EXPECT_GT(::GetDeviceCaps(screen, LOGPIXELSY), 0);
}

// --- errors ----------------------------------------------------------------------------------

TEST(WinError, SystemMessageHasNoTrailingPunctuation) {
    String text = SystemErrorMessage(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    // Trailing periods and line breaks from the system text are stripped.
    EXPECT_NE(text.back(), u'.');
    EXPECT_NE(text.back(), u'\n');
    EXPECT_NE(text.back(), u'\r');
    // A code with no system text gives an empty message.
    EXPECT_TRUE(SystemErrorMessage(0x7FFFFFF0u).empty());
}

TEST(WinError, RaiseOSErrorCarriesCodeAndSystemText) {
    try {
        RaiseOSError(ERROR_ACCESS_DENIED);
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(e.SystemMessage(), SystemErrorMessage(ERROR_ACCESS_DENIED));
        EXPECT_NE(e.Message().find(e.SystemMessage()), String::npos);
        // ERROR_ACCESS_DENIED is 5, so the message must contain "Code: 5."; on failure the message
        // is printed as UTF-8.
        EXPECT_NE(e.Message().find(u"Code: 5."), String::npos) << ToUtf8(e.Message());
    }
}

TEST(WinError, RaiseLastOSErrorTakesTheThreadsLastError) {
    struct {
        DWORD lastError;
        std::uint32_t expected;
    } cases[] = {{ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE}, {ERROR_SUCCESS, 0}};
    for (const auto& c : cases) {
        ::SetLastError(c.lastError);
        try {
            RaiseLastOSError();
            FAIL() << "no exception";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), c.expected);
            EXPECT_FALSE(e.SystemMessage().empty());
        }
    }
}

TEST(WinError, Win32CheckPassesSuccessAndRaisesFailure) {
    EXPECT_TRUE(Win32Check(true));
    // CloseHandle(nullptr) fails, so Win32Check receives false and throws EOSError.
    EXPECT_THROW(Win32Check(::CloseHandle(nullptr) != FALSE), EOSError);
}
