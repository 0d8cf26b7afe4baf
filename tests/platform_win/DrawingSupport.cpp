/*
 * Test helpers for Windows drawing code: a count of the process's GDI objects, a filled 32-bit
 * bitmap and its pixels, a registry value under HKEY_CURRENT_USER that lasts for one scope, and a
 * run of this test program in a child process. When the system reports no GDI objects, the count
 * falls back to walking the handle table that is reached through the thread's environment block.
 * Each TUserRegistryValue constructor calls Save before Write, so the old value is read before it
 * is overwritten. The destructor then writes the saved bytes back with their type, or deletes the
 * value when none could be read.
 */
#include "DrawingSupport.h"

#include <platform/system/Handles.h>

#include <cstdint>
#include <cstring>

namespace qvx::test {

namespace {

// One entry of the GDI handle table the system maps into every process (24 bytes on 32- and
// 64-bit systems alike).
struct TGdiTableEntry {
    std::uint64_t Object;
    std::uint16_t ProcessId;
    std::uint16_t Count;
    std::uint8_t ExtendedType; // bit 7: a stock object
    std::uint8_t Generation;
    std::uint8_t Type;
    std::uint8_t Flags;
    std::uint64_t UserPointer;
};
// Indexing table[i] steps by sizeof(TGdiTableEntry). If the struct were not exactly 24 bytes,
// every entry after the first would be read at the wrong place.
static_assert(sizeof(TGdiTableEntry) == 24);
// The fallback scans this many entries, 65536, with no other end marker.
constexpr int GdiTableEntries = 0x10000;

// Follows two pointers: from the TEB at offset PebInTeb to the PEB, and from there at offset
// TableInPeb to the table. Both offsets are chosen by pointer size, and whatever pointer is stored
// there is returned, which may be null.
const TGdiTableEntry* GdiTable() {
// GCC takes the segment read inside NtCurrentTeb for an access to an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    auto* teb = reinterpret_cast<const std::uint8_t*>(NtCurrentTeb());
#pragma GCC diagnostic pop
    constexpr std::size_t PebInTeb = sizeof(void*) == 8 ? 0x60 : 0x30;
    constexpr std::size_t TableInPeb = sizeof(void*) == 8 ? 0xF8 : 0x94;
    const std::uint8_t* peb = *reinterpret_cast<const std::uint8_t* const*>(teb + PebInTeb);
    return *reinterpret_cast<const TGdiTableEntry* const*>(peb + TableInPeb);
}

} // namespace

int GdiObjectCount() {
    // Any nonzero count from the system is returned as it is. Only 0 falls through to the table
    // walk.
    const DWORD counted = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted > 0)
        return static_cast<int>(counted);
    const TGdiTableEntry* table = GdiTable();
    if (!table)
        return -1;
    // An entry counts only when Type and Object are both nonzero and bit 7 of ExtendedType is
    // clear. For example, three used entries, one of them marked stock, give 2.
    int live = 0;
    for (int i = 0; i < GdiTableEntries; ++i)
        if (table[i].Type != 0 && table[i].Object != 0 && !(table[i].ExtendedType & 0x80))
            ++live;
    return live;
}

std::unique_ptr<TBitmap> MakeBitmap(int width, int height, TColor color) {
    auto bitmap = std::make_unique<TBitmap>(width, height, pf32bit);
    TCanvas& canvas = bitmap->GetCanvas();
    canvas.GetBrush()->SetColor(color);
    canvas.FillRect({0, 0, width, height});
    return bitmap;
}

std::vector<TColor> PixelsOf(const TBitmap& bitmap) {
    return bitmap.Pixels();
}

// m_key and m_name keep the caller's pointers rather than copies, so those strings must outlive
// the object, because the destructor uses them again.
TUserRegistryValue::TUserRegistryValue(const wchar_t* key, const wchar_t* name, const String& text)
    : m_key(key), m_name(name) {
    Save();
    // The size includes the terminator, so "ab" is written as (2 + 1) * 2 = 6 bytes.
    Write(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

TUserRegistryValue::TUserRegistryValue(const wchar_t* key, const wchar_t* name, DWORD number)
    : m_key(key), m_name(name) {
    Save();
    Write(REG_DWORD, &number, sizeof number);
}

void TUserRegistryValue::Save() {
    // The first call passes a null buffer and only asks for the size. If it fails, m_existed stays
    // false and the destructor deletes the value instead of restoring it.
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, m_key, m_name, RRF_RT_ANY | RRF_NOEXPAND, &m_type,
                       nullptr, &size) != ERROR_SUCCESS)
        return;
    m_old.resize(size);
    m_existed = ::RegGetValueW(HKEY_CURRENT_USER, m_key, m_name, RRF_RT_ANY | RRF_NOEXPAND, &m_type,
                               m_old.data(), &size) == ERROR_SUCCESS;
    // Trims m_old to the size the second read actually returned.
    m_old.resize(size);
}

void TUserRegistryValue::Write(DWORD type, const void* data, DWORD size) {
    TRegKeyHandle key;
    // Creates the key when it is missing. A failure of either call is ignored, and nothing is
    // reported.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          key.Receive(), nullptr) == ERROR_SUCCESS)
        ::RegSetValueExW(key, m_name, 0, type, static_cast<const BYTE*>(data), size);
}

TUserRegistryValue::~TUserRegistryValue() {
    if (m_existed) {
        Write(m_type, m_old.data(), static_cast<DWORD>(m_old.size()));
        return;
    }
    TRegKeyHandle key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, m_key, 0, KEY_SET_VALUE, key.Receive()) == ERROR_SUCCESS)
        ::RegDeleteValueW(key, m_name);
}

int RunDisabledTestsInChild(const String& filter, unsigned timeoutMs) {
    // The extra zeroed slot keeps the buffer terminated even when the path fills MAX_PATH
    // characters.
    wchar_t path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // Builds, for example, "<program path>" --gtest_also_run_disabled_tests
    // --gtest_filter=Forms.DISABLED_*, with the path quoted so that spaces in it survive.
    String command = u"\"";
    command += FromWide(path);
    command += u"\" --gtest_also_run_disabled_tests --gtest_filter=";
    command += filter;
    // The child writes where this program writes, so its results show in the same log.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // STARTF_USESTDHANDLES, together with bInheritHandles TRUE in CreateProcessW, gives the child
    // this process's three standard handles.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, const_cast<wchar_t*>(AsWide(command)), nullptr, nullptr, TRUE, 0,
                          nullptr, nullptr, &startup, &process))
        return -2;
    TKernelHandle processHandle(process.hProcess), thread(process.hThread);
    // On timeout the child is killed with exit code 1. The code then waits up to 5 s more for it
    // to end before reporting -1.
    if (::WaitForSingleObject(processHandle, timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(processHandle, 1);
        ::WaitForSingleObject(processHandle, 5000);
        return -1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(processHandle, &code);
    return static_cast<int>(code);
}

} // namespace qvx::test
