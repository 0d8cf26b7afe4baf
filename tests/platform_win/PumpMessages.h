// Helpers of the Windows tests: waiting on a condition while messages run, and files beside
// the test program.
#pragma once

#include <platform/Strings.h>

#include <functional>

namespace qvx::test {

// Handles messages until condition() holds or timeoutMs have passed; returns condition().
bool PumpUntil(const std::function<bool()>& condition, unsigned timeoutMs = 5000);

// The folder of the running test program, with a trailing backslash.
String ProgramFolder();

} // namespace qvx::test
