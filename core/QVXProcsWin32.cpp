// The Windows part of QVXProcs: directories named by the system.
#include <core/QVXProcs.h>

#include <windows.h>

#include <shlobj.h>

#include <vector>

namespace qvx {

namespace {

// Gives the running module's path up to and including its last "\", "/" or ":", e.g.
// "C:\App\run.exe" gives "C:\App\"; empty on failure or when no separator is found.
String ProgramDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return String();
        // GetModuleFileNameW returns the full buffer size when it truncates, so only a shorter
        // length means the whole path fit.
        if (length < buffer.size()) {
            String path = FromWide(buffer.data(), length);
            const std::size_t slash = path.find_last_of(u"\\/:");
            return slash == String::npos ? String() : path.substr(0, slash + 1);
        }
        buffer.resize(buffer.size() * 2); // truncated: the path is longer than the buffer
    }
}

// Takes the folder's current path; an error from the shell gives an empty string.
String ShellFolder(int folder) {
    wchar_t buffer[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return String();
    return FromWide(buffer);
}

} // namespace

String PathOfPrefix(TQVXPathPrefix prefix, bool withBackslash) {
    String directory;
    wchar_t buffer[MAX_PATH];
    switch (prefix) {
    case ppWindows: {
        const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
        // A result of MAX_PATH or more is the size the buffer would need, so the directory stays
        // empty.
        if (length > 0 && length < MAX_PATH)
            directory = FromWide(buffer, length);
        break;
    }
    case ppSystem: {
        const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            directory = FromWide(buffer, length);
        break;
    }
    case ppProgram:
        directory = ProgramDirectory();
        break;
    case ppAppData:
        directory = ShellFolder(CSIDL_APPDATA);
        break;
    case ppAppDataLocal:
        directory = ShellFolder(CSIDL_LOCAL_APPDATA);
        break;
    // Covers ppFixed and every value outside the enumeration.
    default:
        return String();
    }
    // Checked before the backslash step, since IncludeBackslash would turn empty into "\".
    if (directory.empty())
        return String();
    return withBackslash ? IncludeBackslash(directory) : ExcludeBackslash(directory);
}

} // namespace qvx
