/*
 * Helpers for the Windows tests: PumpUntil runs the application's message loop until a condition
 * holds or a timeout passes, ProgramFolder gives the running program's folder, and IconAlive tells
 * whether an icon handle still exists.
 */
#include "PumpMessages.h"

#include <platform/controls/Application.h>

#include <windows.h>

namespace qvx::test {

bool PumpUntil(const std::function<bool()>& condition, unsigned timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        Application()->ProcessMessages();
        if (condition())
            return true;
        // Unsigned subtraction keeps elapsed right even when GetTickCount wraps.
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return condition();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
    }
}

String ProgramFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    String folder = FromWide(path, length);
    // With no backslash, find_last_of gives npos, npos + 1 is 0, and the whole string is erased.
    folder.erase(folder.find_last_of(u'\\') + 1);
    return folder;
}

bool IconAlive(HICON icon) {
    ICONINFO info{};
    // GetIconInfo fails for an icon that was destroyed; on success it makes bitmap copies the
    // caller must delete.
    if (!::GetIconInfo(icon, &info))
        return false;
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return true;
}

} // namespace qvx::test
