// The application test program: with the child switch it plays a role for a test in another
// process of itself; otherwise it is the first instance of its program file and runs the
// tests.
//
// Roles (each writes what it saw to the result file named after the role):
//   report RESULT                   "prev=1" or "prev=0": whether a previous instance runs
//   send RESULT PAYLOAD [TIMEOUT]   sends the payload file's bytes to the previous instance,
//                                   waiting at most TIMEOUT ms when given: "sent", or
//                                   "refused:<message>", or "noprev"
//   listen RESULT EVENT             writes "prev=1" or "prev=0" and a line break, sets the event
//                                   (an inherited handle), then handles messages, appending
//                                   "received:<bytes>" and a line break for any data that
//                                   reaches it, until killed (or 60 s pass)
//   hang RESULT EVENT               writes "prev=..." as listen does, sets the event, then
//                                   handles no message until killed (or 60 s pass)
//   squat RESULT TARGET EVENT       rewrites the block of the program file TARGET to name its
//                                   own monitor window, writes "squatting", sets the event
//                                   (an inherited handle), then handles messages, appending
//                                   "received" for any data that reaches it, until killed (or
//                                   60 s pass)
#include <core/QVXClass.h>

#include <gtest/gtest.h>

#include "AppInstanceChild.h"

#include <platform/base/Exceptions.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <fstream>

using namespace qvx;

namespace qvxtest {

namespace {

void WriteResult(const std::wstring& path, const std::string& text, bool append = false) {
    std::ofstream out(path.c_str(), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << text;
}

String Wide(const std::wstring& text) {
    return FromWide(text.c_str(), text.size());
}

int Report(const std::wstring& result) {
    WriteResult(result, QVXApplication().GetIsPrevRunning() ? "prev=1" : "prev=0");
    return 0;
}

int Send(const std::wstring& result, const std::wstring& payloadFile, const std::wstring& timeout) {
    TQVXApplication& application = QVXApplication();
    if (!timeout.empty())
        application.SetSendDataTimeout(static_cast<std::uint32_t>(std::stoul(timeout)));
    if (!application.GetIsPrevRunning()) {
        WriteResult(result, "noprev");
        return static_cast<int>(kNoPrevious);
    }
    const std::string payload = ReadFileBytes(payloadFile);
    try {
        application.SendDataToPrevApp(payload.empty() ? nullptr : payload.data(),
                                      static_cast<std::int32_t>(payload.size()));
    } catch (const Exception& e) {
        WriteResult(result, "refused:" + ToUtf8(e.Message()));
        return static_cast<int>(kRefused);
    }
    WriteResult(result, "sent");
    return static_cast<int>(kSent);
}

void SetInheritedEvent(const std::wstring& event) {
    ::SetEvent(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(event))));
}

// Handles this thread's messages until killed, or until 60 s pass.
void PumpMessages() {
    const ULONGLONG deadline = ::GetTickCount64() + 60000;
    while (::GetTickCount64() < deadline) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
    }
}

int Listen(const std::wstring& result, const std::wstring& event, bool handleMessages) {
    TQVXApplication& application = QVXApplication();
    application.RegisterDataReceiver([&](TObject*, const void* data, std::int32_t size) {
        WriteResult(result,
                    "received:" +
                        std::string(static_cast<const char*>(data),
                                    data ? static_cast<std::size_t>(size) : 0) +
                        "\n",
                    true);
    });
    WriteResult(result, application.GetIsPrevRunning() ? "prev=1\n" : "prev=0\n");
    SetInheritedEvent(event);
    if (handleMessages)
        PumpMessages();
    else
        ::Sleep(60000);
    return 0;
}

int Squat(const std::wstring& result, const std::wstring& target, const std::wstring& event) {
    TQVXApplication& application = QVXApplication();
    application.RegisterDataReceiver(
        [&](TObject*, const void*, std::int32_t) { WriteResult(result, "received\n", true); });
    const HWND own = application.GetMonitorWindow();
    if (own == nullptr) {
        WriteResult(result, "no monitor window");
        return 1;
    }
    const String name = PrevInstanceBlockName(Wide(target));
    TKernelHandle block(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                             TQVXPrevInstanceBlock::kSize, AsWide(name)));
    TMappedView view(
        block.Valid() ? ::MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, TQVXPrevInstanceBlock::kSize)
                      : nullptr);
    if (!view.Valid()) {
        WriteResult(result, "no block");
        return 1;
    }
    TQVXPrevInstanceBlock squatted;
    squatted.AppWindow = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(own));
    squatted.MonitorWindow = squatted.AppWindow;
    const auto bytes = squatted.Encode();
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(view.Get()));
    WriteResult(result, "squatting\n");
    SetInheritedEvent(event);
    PumpMessages();
    return 0;
}

} // namespace

int RunChildRole(const std::vector<std::wstring>& arguments) {
    const std::wstring role = arguments.size() > 0 ? arguments[0] : L"";
    if (role == L"report" && arguments.size() == 2)
        return Report(arguments[1]);
    if (role == L"send" && (arguments.size() == 3 || arguments.size() == 4))
        return Send(arguments[1], arguments[2], arguments.size() == 4 ? arguments[3] : L"");
    if (role == L"listen" && arguments.size() == 3)
        return Listen(arguments[1], arguments[2], true);
    if (role == L"hang" && arguments.size() == 3)
        return Listen(arguments[1], arguments[2], false);
    if (role == L"squat" && arguments.size() == 4)
        return Squat(arguments[1], arguments[2], arguments[3]);
    return 100;
}

} // namespace qvxtest

int main(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const TLocalMemory wideMemory(reinterpret_cast<HLOCAL>(wide));
    if (wide != nullptr && count >= 2 && std::wstring(wide[1]) == qvxtest::kChildRoleSwitch)
        return qvxtest::RunChildRole(std::vector<std::wstring>(wide + 2, wide + count));
    // This process is the first instance of its program file before any test runs.
    QVXApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
