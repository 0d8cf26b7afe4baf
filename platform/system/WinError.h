// Operating-system errors as exceptions (Windows only).
//
//   SystemErrorMessage   the system's text for an error code, without the trailing line break
//   RaiseOSError         throws EOSError for a code
//   RaiseLastOSError     throws EOSError for GetLastError()
//   Win32Check           passes a successful result through, raises the last error otherwise
#pragma once

#include <platform/base/Exceptions.h>

#include <cstdint>

namespace qvx {

// Empty when the system has no text for the code.
String SystemErrorMessage(std::uint32_t code);

[[noreturn]] void RaiseOSError(std::uint32_t code);

// A failure that left no error code still raises, with code 0 and a text that says so.
[[noreturn]] void RaiseLastOSError();

inline bool Win32Check(bool succeeded) {
    if (!succeeded)
        RaiseLastOSError();
    return true;
}

} // namespace qvx
