// Helpers of the drawing tests (Windows only): counting the process's GDI objects, pictures
// read back as colours, and running this test program again under other system settings.
#pragma once

#include <platform/base/Strings.h>
#include <platform/graphics/Bitmaps.h>

#include <windows.h>

#include <memory>
#include <vector>

namespace qvx::test {

// The GDI objects the process holds now. Where GetGuiResources answers 0 (Wine keeps it a
// stub), the live, non-stock entries of the process's own GDI handle table are counted.
int GdiObjectCount();

// A 32-bit bitmap of the size, filled with color.
std::unique_ptr<TBitmap> MakeBitmap(int width, int height, TColor color);
// The pixels of the bitmap as RGB colours, rows top first.
std::vector<TColor> PixelsOf(const TBitmap& bitmap);

// A value under HKEY_CURRENT_USER for the scope of the object: set when made, put back as it
// was (or removed, when it was not there) when destroyed.
class TUserRegistryValue {
public:
    TUserRegistryValue(const wchar_t* key, const wchar_t* name, const String& text);
    TUserRegistryValue(const wchar_t* key, const wchar_t* name, DWORD number);
    TUserRegistryValue(const TUserRegistryValue&) = delete;
    TUserRegistryValue& operator=(const TUserRegistryValue&) = delete;
    ~TUserRegistryValue();

private:
    void Save();
    void Write(DWORD type, const void* data, DWORD size);
    const wchar_t* m_key;
    const wchar_t* m_name;
    bool m_existed = false;
    DWORD m_type = 0;
    std::vector<BYTE> m_old;
};

// Runs the DISABLED_ tests of the suites that filter names in a new process of this program
// and returns its exit code, or -1 when it did not end within timeoutMs (it is ended then).
int RunDisabledTestsInChild(const String& filter, unsigned timeoutMs = 60000);

} // namespace qvx::test
