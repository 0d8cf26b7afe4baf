/*
 * Lets tests start copies of this test program in a child role: it builds a command line whose
 * arguments are parsed back unchanged, finds the program's own path and reads result files.
 * ChildProcess owns the child's handle, waits with a bound while dispatching this thread's
 * messages, and kills a still-running child when destroyed.
 */
#include "AppInstanceChild.h"

#include <fstream>
#include <iterator>

namespace qvxtest {

namespace {

// One argument as the command-line parser reads it back: quoted, with backslashes before a
// quote doubled.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Held backslashes before a quote become 2n+1 so the quote stays literal; before other
        // characters they stay as they are. Example: a\"b gives a\\\"b.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled so the closing quote is not escaped.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

} // namespace

std::wstring ProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A result equal to the buffer size means the path was cut short, so the buffer doubles
        // and the call repeats.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                           bool inheritHandles) {
    // The role switch comes first because main checks only the first argument for it.
    std::wstring commandLine = Quoted(program) + L" " + kChildRoleSwitch;
    for (const std::wstring& argument : arguments)
        commandLine += L" " + Quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                         inheritHandles ? TRUE : FALSE, 0, nullptr, nullptr, &startup, &info)) {
        // If CreateProcessW fails, m_process stays invalid and Started returns false.
        m_process.Reset(info.hProcess);
        ::CloseHandle(info.hThread);
    }
}

ChildProcess::~ChildProcess() {
    Kill();
}

void ChildProcess::Kill() {
    // Only a child that is still running is ended, with exit code 99, then awaited for up to 10 s.
    if (m_process.Valid() && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(m_process, 99);
        ::WaitForSingleObject(m_process, 10000);
    }
}

bool ChildProcess::WaitForExit(DWORD milliseconds) {
    return WaitFor(nullptr, milliseconds);
}

bool ChildProcess::WaitFor(HANDLE other, DWORD milliseconds) {
    if (!m_process.Valid())
        return false;
    const HANDLE handles[] = {m_process.Get(), other};
    const DWORD count = other != nullptr ? 2 : 1;
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return false;
        const DWORD result = ::MsgWaitForMultipleObjects(
            count, handles, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        // Results below WAIT_OBJECT_0 + count mean a handle was signalled; exactly that value
        // means messages arrived, which are dispatched before waiting again for the time left.
        if (result < WAIT_OBJECT_0 + count)
            return true;
        if (result != WAIT_OBJECT_0 + count)
            return false; // failed, or the deadline passed
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

DWORD ChildProcess::ExitCode() const {
    DWORD code = 0;
    // 0xFFFFFFFF is returned when there is no process or the query fails.
    if (!m_process.Valid() || !::GetExitCodeProcess(m_process, &code))
        return 0xFFFFFFFF;
    return code;
}

} // namespace qvxtest
