// Helpers of the Windows tests: waiting on a condition while messages run, files beside the
// test program, and whether an icon handle still exists.
#pragma once

#include <platform/base/Strings.h>

#include <windows.h>

#include <functional>

namespace qvx::test {

// Handles messages until condition() holds or timeoutMs have passed; returns condition().
bool PumpUntil(const std::function<bool()>& condition, unsigned timeoutMs = 5000);

// The folder of the running test program, with a trailing backslash.
String ProgramFolder();

// True while the icon exists (the system still answers for it).
bool IconAlive(HICON icon);

} // namespace qvx::test
