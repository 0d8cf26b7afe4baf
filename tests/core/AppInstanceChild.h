// The roles a copy of the application test program plays as a child process, and how the
// tests start and end one.
//
//   RunChildRole        the child's side: "report", "send", "squat" (see AppTestMain.cpp)
//   ChildProcess        starts the test program (or a copy) with a role, waits for it with a
//                       bound while this thread handles its messages, and kills it at the end
#pragma once

#include <platform/base/Strings.h>
#include <platform/system/Handles.h>

#include <windows.h>

#include <string>
#include <vector>

namespace qvxtest {

// The first argument that marks a child process.
constexpr wchar_t kChildRoleSwitch[] = L"--qvx-app-child";

// Runs the role named on the command line; returns the process's exit code.
int RunChildRole(const std::vector<std::wstring>& arguments);

// Exit codes of the "send" role.
constexpr DWORD kSent = 0;
constexpr DWORD kRefused = 2;
constexpr DWORD kNoPrevious = 3;

class ChildProcess {
public:
    // Starts program with kChildRoleSwitch and the arguments; inheritHandles passes this
    // process's inheritable handles on (an event the child sets).
    ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                 bool inheritHandles = false);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills the child when it still runs.
    ~ChildProcess();

    bool Started() const { return m_process.Valid(); }
    HANDLE Handle() const { return m_process.Get(); }
    // Waits for the child to end or for another handle to be signalled, handling this
    // thread's messages meanwhile (the child may send to this process's windows); false when
    // milliseconds passed first.
    bool WaitForExit(DWORD milliseconds);
    bool WaitFor(HANDLE other, DWORD milliseconds);
    DWORD ExitCode() const;
    void Kill();

private:
    qvx::TKernelHandle m_process;
};

std::wstring ProgramPath();
// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

} // namespace qvxtest
