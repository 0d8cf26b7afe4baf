#include <platform/system/WinError.h>

#include <platform/system/Handles.h>

#include <windows.h>

namespace qvx {

String SystemErrorMessage(std::uint32_t code) {
    TLocalMemory buffer;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the "buffer" argument receives the text's address.
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.Receive()), 0, nullptr);
    if (length == 0 || !buffer.Valid())
        return String();
    String text = FromWide(static_cast<const wchar_t*>(buffer.Get()), length);
    // The system ends its texts with a full stop and a line break; the exception text adds its
    // own punctuation around them.
    while (!text.empty() && (text.back() <= u' ' || text.back() == u'.'))
        text.pop_back();
    return text;
}

void RaiseOSError(std::uint32_t code) {
    throw EOSError(code, SystemErrorMessage(code));
}

void RaiseLastOSError() {
    DWORD code = ::GetLastError();
    if (code == ERROR_SUCCESS)
        throw EOSError(0, u"A call to an OS function failed");
    RaiseOSError(code);
}

} // namespace qvx
