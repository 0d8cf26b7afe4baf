// The application object under Wine: the previous-instance detector and its data channel (in
// this process and between real processes of this program and of copies of it), application
// timers on the owned pool, the shared bitmaps and metrics, the platform environment, and the
// owned settings component.
#include <core/QVXClass.h>

#include <gtest/gtest.h>

#include "AppInstanceChild.h"
#include "QVXWin32TestSupport.h"
#include "settings/ScratchFolder.h"

#include <platform/base/Exceptions.h>
#include <platform/controls/Application.h>
#include <settings/QVXIniCtrl.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace qvx;
using qvxtest::ChildProcess;

namespace {

// Upper bound in milliseconds for waiting on any child process, so a hung child fails the test
// instead of stopping it.
constexpr DWORD kChildBound = 30000;

// What one receiver got: its name, the sender, the bytes, and whether the data pointer was null.
struct TDelivery {
    std::string Receiver;
    TObject* Sender;
    std::string Bytes;
    bool NullData;
};

// Receivers on the first instance (this process's QVXApplication()) that write down what
// reaches them, taken off again when the test ends.
class RecordingReceivers {
public:
    // Each receiver captures this object and its name and appends to Deliveries. Copying is
    // deleted because the receivers point at this object.
    explicit RecordingReceivers(std::vector<std::string> names) {
        for (const std::string& name : names) {
            m_receivers.push_back(
                [this, name](TObject* sender, const void* data, std::int32_t size) {
                    // The size is used only when the data pointer is non-null; a null pointer is
                    // recorded as empty bytes with the flag set.
                    Deliveries.push_back({name, sender,
                                          std::string(static_cast<const char*>(data),
                                                      data ? static_cast<std::size_t>(size) : 0),
                                          data == nullptr});
                });
            QVXApplication().RegisterDataReceiver(m_receivers.back());
        }
    }
    RecordingReceivers(const RecordingReceivers&) = delete;
    RecordingReceivers& operator=(const RecordingReceivers&) = delete;
    // Removes each receiver again so that later tests see the first instance as it was.
    ~RecordingReceivers() {
        for (const TQVXOnReceiveData& receiver : m_receivers)
            QVXApplication().UnregisterDataReceiver(receiver);
    }

    const TQVXOnReceiveData& Receiver(std::size_t index) const { return m_receivers.at(index); }
    std::vector<TDelivery> Deliveries;

private:
    std::vector<TQVXOnReceiveData> m_receivers;
};

// Bytes from (i * 37 + 11) mod 256, for example 11, 48, 85 for i = 0, 1, 2. Since 37 is odd, any
// 256 consecutive bytes are all different, zero included, so a lost, moved or cut-off byte is
// seen.
std::string Payload(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return bytes;
}

std::vector<std::string> Order(const std::vector<TDelivery>& deliveries) {
    std::vector<std::string> names;
    for (const TDelivery& delivery : deliveries)
        names.push_back(delivery.Receiver);
    return names;
}

std::wstring Wide(const std::filesystem::path& path) {
    return path.wstring();
}

// A copy of this program under the same file name in a folder of its own.
std::filesystem::path CopyOfProgram(const qvxtest::ScratchFolder& folder, const char* subfolder) {
    const std::filesystem::path program(qvxtest::ProgramPath());
    const std::filesystem::path copy = folder.Path() / subfolder / program.filename();
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(program, copy);
    return copy;
}

} // namespace

// --- previous instance in this process -------------------------------------------------------

TEST(PrevInstance, TheProgramStartedAsFirstInstance) {
    // The process-wide object was made before any test, so it is the first instance and owns a
    // monitor window.
    TQVXApplication& first = QVXApplication();
    EXPECT_FALSE(first.GetIsPrevRunning());
    EXPECT_EQ(first.GetPreviouseAppWin(), nullptr);
    ASSERT_NE(first.GetMonitorWindow(), nullptr);
    EXPECT_TRUE(::IsWindow(first.GetMonitorWindow()));
}

TEST(PrevInstance, ALaterObjectOfTheSameProgramFindsTheFirst) {
    // A second object in the same process finds the block of the global object.
    TQVXApplication second;
    EXPECT_TRUE(second.GetIsPrevRunning());
    EXPECT_EQ(second.GetPreviouseAppWin(), QVXApplication().GetMonitorWindow());
    EXPECT_EQ(second.GetMonitorWindow(), nullptr) << "only the first instance listens";
}

TEST(PrevInstance, DataReachesTheReceiversLastRegisteredFirst) {
    // Receivers are called in the reverse of registration order.
    RecordingReceivers receivers({"first", "second", "third"});
    // Registering the same receiver again changes nothing.
    QVXApplication().RegisterDataReceiver(receivers.Receiver(1));
    TQVXApplication later;
    // A size of 0 sends a null pointer and must arrive as null data. 4099 is above a 4096-byte
    // page.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4099}}) {
        receivers.Deliveries.clear();
        const std::string payload = Payload(size);
        later.SendDataToPrevApp(size ? payload.data() : nullptr, static_cast<std::int32_t>(size));
        ASSERT_EQ(Order(receivers.Deliveries),
                  (std::vector<std::string>{"third", "second", "first"}))
            << size;
        for (const TDelivery& delivery : receivers.Deliveries) {
            // The sender delivered is the receiving object, not the sending one.
            EXPECT_EQ(delivery.Sender, &QVXApplication());
            EXPECT_EQ(delivery.Bytes, payload);
            EXPECT_EQ(delivery.NullData, size == 0);
        }
    }
}

// The block of this program, mapped for a test that looks at it or changes it; what it held
// goes back when the test ends.
class ProgramBlock {
public:
    // Opens the existing block of this program by its name and maps its kSize bytes for reading
    // and writing. The saved copy is written back by the destructor.
    ProgramBlock() {
        const std::wstring program = qvxtest::ProgramPath();
        const String name = PrevInstanceBlockName(FromWide(program.c_str(), program.size()));
        m_block.Reset(::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, AsWide(name)));
        if (m_block.Valid())
            m_view.Reset(::MapViewOfFile(m_block, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0,
                                         TQVXPrevInstanceBlock::kSize));
        if (m_view.Valid())
            m_saved.assign(Bytes(), Bytes() + TQVXPrevInstanceBlock::kSize);
    }
    ProgramBlock(const ProgramBlock&) = delete;
    ProgramBlock& operator=(const ProgramBlock&) = delete;
    ~ProgramBlock() {
        if (m_view.Valid())
            std::copy(m_saved.begin(), m_saved.end(), Bytes());
    }
    bool Valid() const { return m_view.Valid(); }
    std::uint8_t* Bytes() const { return static_cast<std::uint8_t*>(m_view.Get()); }
    // The monitor window is stored as a 32-bit word; it is sign-extended to the width of a window
    // handle.
    HWND Monitor() const {
        return reinterpret_cast<HWND>(static_cast<std::intptr_t>(
            static_cast<std::int32_t>(TQVXPrevInstanceBlock::Decode(Bytes()).MonitorWindow)));
    }
    // All zeros, the state a writer that died half-way leaves.
    void Zero() const { std::fill(Bytes(), Bytes() + TQVXPrevInstanceBlock::kSize, 0); }

private:
    TKernelHandle m_block;
    TMappedView m_view;
    std::vector<std::uint8_t> m_saved;
};

// A block that names no live receiving window of this program (zeroed, as a writer that died
// half-way leaves it; or naming a window of another kind) is taken over: the start becomes the
// first instance, and gives the block back when it ends.
TEST(PrevInstance, ABlockNamingNoReceiverIsTakenOver) {
    // Before the change, the block names the global object's monitor window.
    ProgramBlock block;
    ASSERT_TRUE(block.Valid());
    ASSERT_EQ(block.Monitor(), QVXApplication().GetMonitorWindow());
    // A message-only static window is a live window, but not a receiving window of this program.
    TWindowHandle other(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          nullptr, nullptr));
    ASSERT_TRUE(other.Valid());
    const struct {
        const char* what;
        HWND named;
    } rows[] = {{"zeroed", nullptr}, {"a window of another kind", other.Get()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row zeroes the block and then writes a record naming the row's window as both the
        // application and the monitor window.
        block.Zero();
        TQVXPrevInstanceBlock written;
        written.MonitorWindow =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(row.named));
        written.AppWindow = written.MonitorWindow;
        const auto bytes = written.Encode();
        std::copy(bytes.begin(), bytes.end(), block.Bytes());
        {
            TQVXApplication later;
            EXPECT_FALSE(later.GetIsPrevRunning());
            ASSERT_NE(later.GetMonitorWindow(), nullptr);
            // Taking the block over writes the new object's own monitor window into it.
            EXPECT_EQ(block.Monitor(), later.GetMonitorWindow());
            // Yet a later object finds it as the first.
            TQVXApplication third;
            EXPECT_TRUE(third.GetIsPrevRunning());
            EXPECT_EQ(third.GetPreviouseAppWin(), later.GetMonitorWindow());
        }
        // When the object that took it over ends, its monitor entry is cleared. ProgramBlock's
        // destructor then restores the global object's entry for the tests that follow.
        EXPECT_EQ(block.Monitor(), nullptr) << "the block was not given back";
    }
}

// A close request from the outside does not destroy the window, so the data channel still works
// afterwards.
TEST(PrevInstance, ACloseRequestFromOutsideIsIgnored) {
    RecordingReceivers receivers({"only"});
    const HWND monitor = QVXApplication().GetMonitorWindow();
    ::SendMessageW(monitor, WM_CLOSE, 0, 0);
    ASSERT_TRUE(::IsWindow(monitor));
    TQVXApplication later;
    later.SendDataToPrevApp("still here", 10);
    ASSERT_EQ(receivers.Deliveries.size(), 1u);
    EXPECT_EQ(receivers.Deliveries[0].Bytes, "still here");
}

// kMaxSendDataSize bytes are accepted exactly, and one byte more is refused before anything is
// sent.
TEST(PrevInstance, TheLargestPayloadIsSentALargerOneRefused) {
    RecordingReceivers receivers({"only"});
    TQVXApplication later;
    const std::string largest = Payload(TQVXApplication::kMaxSendDataSize);
    later.SendDataToPrevApp(largest.data(), TQVXApplication::kMaxSendDataSize);
    ASSERT_EQ(receivers.Deliveries.size(), 1u);
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print the whole payload.
    EXPECT_TRUE(receivers.Deliveries[0].Bytes == largest);
    receivers.Deliveries.clear();
    const std::string larger = Payload(TQVXApplication::kMaxSendDataSize + 1);
    try {
        later.SendDataToPrevApp(larger.data(), TQVXApplication::kMaxSendDataSize + 1);
        ADD_FAILURE() << "a payload above the maximum was sent";
    } catch (const EInvalidOperation& e) {
        EXPECT_NE(ToUtf8(e.Message()).find("too large"), std::string::npos);
    }
    EXPECT_TRUE(receivers.Deliveries.empty());
}

// The default wait is 5000 ms, and a value of 0 becomes 1.
TEST(PrevInstance, TheSendWaitIsASetting) {
    TQVXApplication later;
    EXPECT_EQ(later.GetSendDataTimeout(), 5000u);
    later.SetSendDataTimeout(250);
    EXPECT_EQ(later.GetSendDataTimeout(), 250u);
    later.SetSendDataTimeout(0); // no wait at all would fail every send
    EXPECT_EQ(later.GetSendDataTimeout(), 1u);
}

// A negative size, or a null pointer with a non-zero size, throws before any message is sent.
TEST(PrevInstance, BadDataIsRefusedBeforeSending) {
    RecordingReceivers receivers({"only"});
    TQVXApplication later;
    const char data[] = "abc";
    EXPECT_THROW(later.SendDataToPrevApp(data, -1), EInvalidOperation);
    EXPECT_THROW(later.SendDataToPrevApp(nullptr, 3), EInvalidOperation);
    EXPECT_TRUE(receivers.Deliveries.empty());
}

// Removing a receiver while delivery is running is allowed; the receiver removed is no longer
// called.
TEST(PrevInstance, ReceiversMayUnregisterDuringDelivery) {
    RecordingReceivers receivers({"first", "second"});
    // The last registered runs first and takes "first" off: it is not called any more.
    TQVXOnReceiveData remover = [&](TObject*, const void*, std::int32_t) {
        QVXApplication().UnregisterDataReceiver(receivers.Receiver(0));
    };
    // Registered last, so it runs first.
    QVXApplication().RegisterDataReceiver(remover);
    TQVXApplication later;
    later.SendDataToPrevApp("x", 1);
    QVXApplication().UnregisterDataReceiver(remover);
    EXPECT_EQ(Order(receivers.Deliveries), std::vector<std::string>{"second"});
}

// The receiver's exception is reported with the receiving application object as sender, and it is
// not passed back to the sending call.
TEST(PrevInstance, AReceiversExceptionStaysInTheBarrier) {
    qvxtest::TReportedExceptions reported;
    RecordingReceivers receivers({"first"});
    TQVXOnReceiveData failing = [](TObject*, const void*, std::int32_t) {
        throw EInvalidOperation(u"receiver failed");
    };
    QVXApplication().RegisterDataReceiver(failing);
    TQVXApplication later;
    EXPECT_NO_THROW(later.SendDataToPrevApp("x", 1));
    QVXApplication().UnregisterDataReceiver(failing);
    ASSERT_EQ(reported.Reports.size(), 1u);
    EXPECT_EQ(reported.Reports[0].Sender, &QVXApplication());
    EXPECT_EQ(reported.Reports[0].Text, "receiver failed");
}

// Copy-data messages are sent straight to the monitor window. The byte count decides delivery: a
// non-zero count needs data, and a count above the largest 32-bit signed value is dropped.
TEST(PrevInstance, TheMonitorWindowTrustsOnlyTheByteCount) {
    RecordingReceivers receivers({"only"});
    const HWND monitor = QVXApplication().GetMonitorWindow();
    char bytes[8] = "abcdefg";
    struct {
        DWORD count;
        void* data;
        bool delivered;
    } rows[] = {
        {3, bytes, true},
        {0, nullptr, true},
        {5, nullptr, false},         // a count without data
        {0x80000000u, bytes, false}, // more than a receiver's size can say
    };
    for (const auto& row : rows) {
        receivers.Deliveries.clear();
        // Zero-initialised, so the dwData field is 0 in every row.
        COPYDATASTRUCT copy{};
        copy.cbData = row.count;
        copy.lpData = row.data;
        ::SendMessageW(monitor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
        ASSERT_EQ(receivers.Deliveries.size(), row.delivered ? 1u : 0u) << row.count;
        if (row.delivered) {
            EXPECT_EQ(receivers.Deliveries[0].Bytes, std::string(bytes, row.count));
        }
    }
    // A copy-data message without its record is ignored too.
    ::SendMessageW(monitor, WM_COPYDATA, 0, 0);
    EXPECT_TRUE(receivers.Deliveries.empty());
}

// --- previous instance between processes -----------------------------------------------------

TEST(PrevInstanceProcesses, ASecondStartSendsItsBytesToTheFirst) {
    // A child started from this same program finds this process as its first instance. It reports
    // "sent" and ends with kSent.
    qvxtest::ScratchFolder folder;
    RecordingReceivers receivers({"first", "second", "third"});
    // 70001 bytes span many pages, and the transfer crosses a process boundary.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70001}}) {
        receivers.Deliveries.clear();
        const std::string payload = Payload(size);
        folder.WriteBytes("payload.bin", payload);
        ChildProcess child(qvxtest::ProgramPath(), {L"send", Wide(folder.Path() / "result.txt"),
                                                    Wide(folder.Path() / "payload.bin")});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.WaitForExit(kChildBound)) << "the second instance did not end";
        EXPECT_EQ(folder.ReadBytes("result.txt"), "sent");
        EXPECT_EQ(child.ExitCode(), qvxtest::kSent);
        ASSERT_EQ(Order(receivers.Deliveries),
                  (std::vector<std::string>{"third", "second", "first"}))
            << size;
        for (const TDelivery& delivery : receivers.Deliveries) {
            EXPECT_EQ(delivery.Sender, &QVXApplication());
            EXPECT_EQ(delivery.Bytes.size(), size);
            EXPECT_TRUE(delivery.Bytes == payload) << "the bytes differ, size " << size;
        }
    }
}

// The copy finds no previous instance, while this program's own child finds this process.
TEST(PrevInstanceProcesses, TheSameFileNameElsewhereIsAnotherProgram) {
    qvxtest::ScratchFolder folder;
    const std::filesystem::path copy = CopyOfProgram(folder, "elsewhere");
    ASSERT_EQ(copy.filename(), std::filesystem::path(qvxtest::ProgramPath()).filename());
    {
        // The block writes its answer to the file, and each scope waits for its child before the
        // next starts.
        ChildProcess child(Wide(copy), {L"report", Wide(folder.Path() / "copy.txt")});
        ASSERT_TRUE(child.WaitForExit(kChildBound));
    }
    {
        ChildProcess child(qvxtest::ProgramPath(), {L"report", Wide(folder.Path() / "same.txt")});
        ASSERT_TRUE(child.WaitForExit(kChildBound));
    }
    EXPECT_EQ(folder.ReadBytes("copy.txt"), "prev=0");
    EXPECT_EQ(folder.ReadBytes("same.txt"), "prev=1");
}

TEST(PrevInstanceProcesses, AWindowOfAnotherProgramGetsNoData) {
    // Program A and a squatter B share A's file name in other folders. B rewrites A's block
    // to name B's window; A's start must not take it for a previous instance of A: it takes
    // the block over and sends nothing anywhere.
    qvxtest::ScratchFolder folder;
    const std::filesystem::path programA = CopyOfProgram(folder, "a");
    const std::filesystem::path programB = CopyOfProgram(folder, "b");
    folder.WriteBytes("payload.bin", "secret");
    // Inheritable, so the child can signal the event through the handle value passed on its
    // command line.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const TKernelHandle ready(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(ready.Valid());
    ChildProcess squatter(Wide(programB),
                          {L"squat", Wide(folder.Path() / "squatter.txt"), Wide(programA),
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(ready.Get()))},
                          true);
    ASSERT_TRUE(squatter.Started());
    // WaitFor returns once the event is set or the child has ended; the zero-time check then tells
    // the two apart.
    ASSERT_TRUE(squatter.WaitFor(ready, kChildBound));
    ASSERT_EQ(::WaitForSingleObject(ready, 0), WAIT_OBJECT_0)
        << "the squatter ended: " << folder.ReadBytes("squatter.txt");

    ChildProcess sender(Wide(programA), {L"send", Wide(folder.Path() / "sender.txt"),
                                         Wide(folder.Path() / "payload.bin")});
    ASSERT_TRUE(sender.WaitForExit(kChildBound));
    // The sender took the block over, found no first instance, and sent nothing.
    EXPECT_EQ(sender.ExitCode(), qvxtest::kNoPrevious);
    EXPECT_EQ(folder.ReadBytes("sender.txt"), "noprev");
    squatter.Kill();
    // The squatter received nothing after its start line.
    EXPECT_EQ(folder.ReadBytes("squatter.txt"), "squatting\n");
}

namespace {

// A copy of the program started with a role that reports and then stays ("listen" or "hang"),
// waited for until it has set its event.
class StayingChild {
public:
    // m_inheritable is declared before m_ready and m_ready before m_child, so the attributes exist
    // before the event is made, and the event exists before its handle value is put on the child's
    // command line.
    StayingChild(const std::filesystem::path& program, const wchar_t* role,
                 const std::filesystem::path& result)
        : m_ready(::CreateEventW(&m_inheritable, TRUE, FALSE, nullptr)),
          m_child(Wide(program),
                  {role, Wide(result),
                   std::to_wstring(reinterpret_cast<std::uintptr_t>(m_ready.Get()))},
                  true) {}
    // Whether the child reported and stays.
    bool Ready() {
        // True only if the child started, and it set the event rather than ending before it did.
        return m_child.Started() && m_child.WaitFor(m_ready, kChildBound) &&
               ::WaitForSingleObject(m_ready, 0) == WAIT_OBJECT_0;
    }
    ChildProcess& Process() { return m_child; }

private:
    SECURITY_ATTRIBUTES m_inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    TKernelHandle m_ready;
    ChildProcess m_child;
};

// Starts program with the send role and waits for it; what it wrote.
std::string SendFrom(const std::filesystem::path& program, const qvxtest::ScratchFolder& folder,
                     const std::string& payload, const wchar_t* timeout = nullptr) {
    folder.WriteBytes("payload.bin", payload);
    std::vector<std::wstring> arguments{L"send", Wide(folder.Path() / "sender.txt"),
                                        Wide(folder.Path() / "payload.bin")};
    if (timeout)
        arguments.push_back(timeout);
    ChildProcess sender(Wide(program), arguments);
    if (!sender.WaitForExit(kChildBound))
        return "the sender did not end";
    return folder.ReadBytes("sender.txt");
}

// The monitor window the block of program names, read as any other program can.
HWND BlockMonitor(const std::filesystem::path& program) {
    const std::wstring path = Wide(program);
    const String name = PrevInstanceBlockName(FromWide(path.c_str(), path.size()));
    const TKernelHandle block(::OpenFileMappingW(FILE_MAP_READ, FALSE, AsWide(name)));
    const TMappedView view(
        block.Valid() ? ::MapViewOfFile(block, FILE_MAP_READ, 0, 0, TQVXPrevInstanceBlock::kSize)
                      : nullptr);
    if (!view.Valid())
        return nullptr;
    const auto written =
        TQVXPrevInstanceBlock::Decode(static_cast<const std::uint8_t*>(view.Get()));
    return reinterpret_cast<HWND>(
        static_cast<std::intptr_t>(static_cast<std::int32_t>(written.MonitorWindow)));
}

} // namespace

// Another program made the block first, naming its own window: the program's first start still
// becomes the first instance, and a second start's data reaches it, not the squatter.
TEST(PrevInstanceProcesses, ASquattedBlockIsTakenOver) {
    // The squatter from program B writes A's block before any A has started.
    qvxtest::ScratchFolder folder;
    const std::filesystem::path programA = CopyOfProgram(folder, "a");
    const std::filesystem::path programB = CopyOfProgram(folder, "b");
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const TKernelHandle squatted(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ChildProcess squatter(Wide(programB),
                          {L"squat", Wide(folder.Path() / "squatter.txt"), Wide(programA),
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(squatted.Get()))},
                          true);
    ASSERT_TRUE(squatter.WaitFor(squatted, kChildBound));
    ASSERT_EQ(::WaitForSingleObject(squatted, 0), WAIT_OBJECT_0);

    // A's first start takes the squatted block over.
    StayingChild first(programA, L"listen", folder.Path() / "first.txt");
    ASSERT_TRUE(first.Ready());
    EXPECT_EQ(folder.ReadBytes("first.txt"), "prev=0\n");
    // A second start of A reaches the first instance of A, and the squatter's file shows it got
    // nothing.
    EXPECT_EQ(SendFrom(programA, folder, "for the first"), "sent");
    EXPECT_EQ(folder.ReadBytes("first.txt"), "prev=0\nreceived:for the first\n");
    EXPECT_EQ(folder.ReadBytes("squatter.txt"), "squatting\n");
}

// The first instance dies while a later one keeps the block open: the next start takes the
// stale block over and receives the data after it.
TEST(PrevInstanceProcesses, AStaleBlockIsTakenOver) {
    qvxtest::ScratchFolder folder;
    const std::filesystem::path program = CopyOfProgram(folder, "a");
    StayingChild first(program, L"listen", folder.Path() / "first.txt");
    ASSERT_TRUE(first.Ready());
    StayingChild second(program, L"listen", folder.Path() / "second.txt");
    ASSERT_TRUE(second.Ready());
    EXPECT_EQ(folder.ReadBytes("second.txt"), "prev=1\n");
    first.Process().Kill(); // no clean-up: the block still names its dead window
    // The block still names a window, so the next start has to see that the window is gone.
    ASSERT_NE(BlockMonitor(program), nullptr);

    StayingChild third(program, L"listen", folder.Path() / "third.txt");
    ASSERT_TRUE(third.Ready());
    EXPECT_EQ(folder.ReadBytes("third.txt"), "prev=0\n");
    EXPECT_EQ(SendFrom(program, folder, "after the first died"), "sent");
    EXPECT_EQ(folder.ReadBytes("third.txt"), "prev=0\nreceived:after the first died\n");
    // The second instance was never the first instance, so it receives nothing.
    EXPECT_EQ(folder.ReadBytes("second.txt"), "prev=1\n");
}

// This test program is another program to the copy: its close request changes nothing.
TEST(PrevInstanceProcesses, ACloseRequestFromAnotherProgramLeavesTheChannel) {
    qvxtest::ScratchFolder folder;
    const std::filesystem::path program = CopyOfProgram(folder, "a");
    StayingChild first(program, L"listen", folder.Path() / "first.txt");
    ASSERT_TRUE(first.Ready());
    const HWND monitor = BlockMonitor(program);
    ASSERT_NE(monitor, nullptr);
    // SMTO_ABORTIFHUNG with the bound keeps a hung child from blocking the test.
    DWORD_PTR answer = 0;
    ASSERT_TRUE(
        ::SendMessageTimeoutW(monitor, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kChildBound, &answer));
    EXPECT_TRUE(::IsWindow(monitor));
    EXPECT_EQ(SendFrom(program, folder, "after the close request"), "sent");
    EXPECT_EQ(folder.ReadBytes("first.txt"), "prev=0\nreceived:after the close request\n");
}

// A first instance that handles no messages: the sender gives up after its wait with the
// error, instead of waiting without end.
TEST(PrevInstanceProcesses, AnUnresponsiveFirstInstanceEndsTheWait) {
    qvxtest::ScratchFolder folder;
    const std::filesystem::path program = CopyOfProgram(folder, "a");
    StayingChild first(program, L"hang", folder.Path() / "first.txt");
    ASSERT_TRUE(first.Ready());
    EXPECT_EQ(folder.ReadBytes("first.txt"), "prev=0\n");
    // The extra argument sets the sender's wait to 300 ms, and the wait is named in the error
    // text.
    const std::string said = SendFrom(program, folder, "nobody listens", L"300");
    EXPECT_EQ(said, "refused:The previous app instance did not take the data within 300 ms.");
}

// Between real processes the largest payload arrives whole; a larger one is refused before
// anything is sent.
TEST(PrevInstanceProcesses, TheLargestPayloadArrivesALargerOneIsRefused) {
    qvxtest::ScratchFolder folder;
    RecordingReceivers receivers({"only"});
    const std::string largest = Payload(TQVXApplication::kMaxSendDataSize);
    EXPECT_EQ(SendFrom(qvxtest::ProgramPath(), folder, largest), "sent");
    ASSERT_EQ(receivers.Deliveries.size(), 1u);
    EXPECT_TRUE(receivers.Deliveries[0].Bytes == largest);
    receivers.Deliveries.clear();
    const std::string said =
        SendFrom(qvxtest::ProgramPath(), folder, Payload(TQVXApplication::kMaxSendDataSize + 1));
    EXPECT_TRUE(said.rfind("refused:The data for the previous app instance is too large", 0) == 0)
        << said;
    EXPECT_TRUE(receivers.Deliveries.empty());
}

// --- application timers ----------------------------------------------------------------------

TEST(ApplicationTimers, SlotsGiveIdentifiersAndAreReused) {
    TQVXApplication app;
    ASSERT_NE(app.GetTimers(), nullptr);
    EXPECT_EQ(app.GetTimers()->GetMinInterval(), 50);
    EXPECT_EQ(app.AddTimer(100, nullptr), 0xFD01);
    EXPECT_EQ(app.AddTimer(50, nullptr), 0xFD02);
    // The arguments read back as interval 1000, call count 3 and enabled false.
    EXPECT_EQ(app.AddTimerExt(1000, 3, false, nullptr), 0xFD03);
    ASSERT_NE(app.GetTimer(0xFD03), nullptr);
    EXPECT_FALSE(app.GetTimer(0xFD03)->GetEnabled());
    EXPECT_EQ(app.GetTimer(0xFD03)->GetCallCount(), 3);
    EXPECT_EQ(app.GetTimer(0xFD01)->GetInterval(), 100);
    app.RemoveTimer(0xFD02);
    EXPECT_EQ(app.GetTimer(0xFD02), nullptr);
    EXPECT_EQ(app.AddTimer(200, nullptr), 0xFD02);
    EXPECT_EQ(app.GetTimers()->GetCount(), 3);
}

// Removal acts only on identifiers the application handed out; other identifiers in the pool stay.
TEST(ApplicationTimers, ForeignIdentifiersAreLeftAlone) {
    TQVXApplication app;
    EXPECT_EQ(app.AddTimer(50, nullptr), 0xFD01);
    app.GetTimers()->AddTimer(0x1234, 100, nullptr);
    // Someone put $FD02 into the pool directly: it is not the application's to hand out.
    app.GetTimers()->AddTimer(0xFD02, 100, nullptr);
    for (const std::uint16_t foreign : {0x1234, 0xFD00, 0xFD02, 0xFDFB, 0xFFFF, 0x0000})
        app.RemoveTimer(foreign);
    EXPECT_EQ(app.GetTimers()->GetCount(), 3);
    EXPECT_NE(app.GetTimer(0x1234), nullptr);
    EXPECT_NE(app.GetTimer(0xFD02), nullptr);
    EXPECT_EQ(app.AddTimer(50, nullptr), 0xFD03);
}

// The pool accepts only non-zero multiples of its 50 ms minimum interval: 25, 75 and 120 are
// refused, 65535 is not a multiple, and 65500 is.
TEST(ApplicationTimers, TheIntervalFollowsThePoolsRules) {
    TQVXApplication app;
    for (const std::uint16_t bad : {0, 25, 75, 120, 65535}) {
        try {
            app.AddTimer(bad, nullptr);
            ADD_FAILURE() << "interval " << bad << " was taken";
        } catch (const Exception& e) {
            EXPECT_EQ(ToUtf8(e.Message()), "Interval not compatible with MinInterval property!");
        }
    }
    EXPECT_EQ(app.GetTimers()->GetCount(), 0);
    // The refused intervals took no slot.
    EXPECT_EQ(app.AddTimer(65500, nullptr), 0xFD01);
}

// All 250 slots give 0xFD01 to 0xFDFA, after which AddTimer returns 0.
TEST(ApplicationTimers, AllTwoHundredFiftySlotsThenZero) {
    TQVXApplication app;
    for (int slot = 1; slot <= 250; ++slot)
        ASSERT_EQ(app.AddTimerExt(50, -1, false, nullptr), 0xFD00 + slot);
    EXPECT_EQ(app.AddTimer(50, nullptr), 0);
    EXPECT_EQ(app.GetTimers()->GetCount(), 250);
    // 0xFD80 is slot 128; once removed it is the only free slot, and it is handed out next.
    app.RemoveTimer(0xFD80);
    EXPECT_EQ(app.AddTimer(50, nullptr), 0xFD80);
    EXPECT_EQ(app.AddTimer(50, nullptr), 0);
}

// Created enabled with a call count of 2: it fires twice and then stops. The pool is the sender.
TEST(ApplicationTimers, ATimerFiresItsCallCountOnThePool) {
    TQVXApplication app;
    std::vector<TObject*> senders;
    const std::uint16_t ident =
        app.AddTimerExt(50, 2, true, [&](TObject* sender) { senders.push_back(sender); });
    ASSERT_EQ(ident, 0xFD01);
    // Messages are pumped until two calls arrive, or until 10 seconds pass.
    ASSERT_TRUE(qvxtest::PumpUntil([&] { return senders.size() >= 2; }, 10000));
    EXPECT_EQ(senders, (std::vector<TObject*>{app.GetTimers(), app.GetTimers()}));
    EXPECT_FALSE(app.GetTimer(ident)->GetEnabled());
    EXPECT_EQ(app.GetTimer(ident)->GetCounter(), 2);
}

// --- bitmaps and metrics ---------------------------------------------------------------------

TEST(ApplicationBitmaps, BrushBitmapIsAWhiteAndColourCheckerboard) {
    // One 8 by 8 bitmap is recoloured on each call: white where the pattern is clear and the asked
    // colour where it is set.
    TQVXApplication app;
    TBitmap* brush = app.GetBrushBitmap(clRed);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetWidth(), 8);
    EXPECT_EQ(brush->GetHeight(), 8);
    EXPECT_EQ(brush->GetPixel(0, 0), clWhite);
    EXPECT_EQ(brush->GetPixel(1, 0), clRed);
    for (const TColor colour : {clRed, clBlue}) {
        // The same pointer each time, so a pointer kept from an earlier call also shows the new
        // colour.
        ASSERT_EQ(app.GetBrushBitmap(colour), brush) << "always the same object";
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(brush->GetPixel(x, y), BrushPatternPixel(x, y) ? colour : clWhite)
                    << x << "," << y;
        }
    }
}

// The pattern bitmap is a separate object, kept and returned again on each call. It holds the
// checkerboard in black on white, and asking for other brush colours does not change it.
TEST(ApplicationBitmaps, PatternBitmapIsAKeptCopyOfTheBlackBrush) {
    TQVXApplication app;
    TBitmap* pattern = app.GetPatternBitmap();
    ASSERT_NE(pattern, nullptr);
    EXPECT_NE(pattern, app.GetBrushBitmap(clGreen));
    EXPECT_EQ(app.GetPatternBitmap(), pattern);
    EXPECT_EQ(pattern->GetPixel(0, 0), clWhite);
    EXPECT_EQ(pattern->GetPixel(0, 1), clBlack);
    EXPECT_EQ(pattern->GetPixel(3, 6), clBlack);
}

// Without a custom bitmap, the custom sizes are 0.
TEST(ApplicationBitmaps, CheckBoxMetrics) {
    TQVXApplication app;
    // One glyph of the system's check-box bitmap, four across and three down.
    EXPECT_GT(app.GetCheckDefWidth(), 0);
    EXPECT_GT(app.GetCheckDefHeight(), 0);
    EXPECT_EQ(app.GetCheckBitmap(), nullptr);
    EXPECT_EQ(app.GetCheckCustomWidth(), 0);
    EXPECT_EQ(app.GetCheckCustomHeight(), 0);
    {
        // A 78 by 13 custom bitmap gives a glyph of 13 by 13.
        TBitmap glyphs(78, 13, pf24bit);
        app.SetCheckBitmap(&glyphs);
        // Resizing the original afterwards does not change what the application holds.
        glyphs.SetSize(10, 10); // the application keeps its own copy
    }
    ASSERT_NE(app.GetCheckBitmap(), nullptr);
    EXPECT_EQ(app.GetCheckCustomWidth(), 13);
    EXPECT_EQ(app.GetCheckCustomHeight(), 13);
    app.SetCheckBitmap(nullptr);
    EXPECT_EQ(app.GetCheckCustomWidth(), 0);
    EXPECT_EQ(app.GetCheckCustomHeight(), 0);
}

// --- the platform environment and the settings component -------------------------------------

TEST(ApplicationPlatform, LogNameDefaultsToTheProgramsFolderAndName) {
    // The real environment: the program's folder with its trailing separator, then the program's
    // name without extension, then ".LOG".
    TQVXApplication app;
    const std::filesystem::path program(qvxtest::ProgramPath());
    EXPECT_EQ(ToUtf8(app.GetLogName()),
              ToUtf8(PathOfPrefix(ppProgram, true)) + program.stem().string() + ".LOG");
}

// Only the shape of the stamps is checked, plus the presence of today's date from the real clock.
TEST(ApplicationPlatform, LogLineWithTheRealClock) {
    qvxtest::ScratchFolder folder;
    TQVXApplication app;
    app.SetLogPrefix(ppFixed);
    app.SetLogName(folder.File("real.log"));
    app.SetOptions({aoLogNr, aoLogTime, aoLogDate});
    app.LogWrite(u"value");
    const std::string text = folder.ReadBytes("real.log");
    EXPECT_TRUE(std::regex_match(text, std::regex("00001:  \\[[^\\]]+\\] \\[[^\\]]+\\]value\r\n")))
        << text;
    EXPECT_NE(text.find(ToUtf8(DateToStr(DateOf(QVXApplication().GetAppEnvironment().Now())))),
              std::string::npos)
        << text;
}

// The title is passed to the platform's Application object, and the registry path is built from
// the company and that title.
TEST(ApplicationPlatform, TitleAndRegistryPathFollowThePlatformApplication) {
    const String saved = Application()->GetTitle();
    TQVXApplication& app = QVXApplication();
    app.SetUnicodeTitle(u"Title Under Test");
    EXPECT_EQ(ToUtf8(Application()->GetTitle()), "Title Under Test");
    app.SetCompany(u"Company");
    EXPECT_EQ(ToUtf8(app.GetDefaultRegPath()), "Software\\Company\\Title Under Test\\");
    // The settings component takes its default path from the application object.
    TQVXIniCtrl ini(nullptr);
    EXPECT_EQ(ToUtf8(ini.GetRegPath()), "Software\\Company\\Title Under Test\\");
    app.SetCompany(u"");
    // Restores the title that was saved at the start for the following tests.
    app.SetUnicodeTitle(saved);
    EXPECT_EQ(ToUtf8(ini.GetRegPath()), "Software\\" + ToUtf8(saved) + "\\");
}

// The settings component is made on the first call and returned again afterwards. It has no owner
// and the auto target.
TEST(ApplicationPlatform, TheOwnedSettingsComponentIsMadeOnce) {
    TQVXApplication app;
    TQVXIniCtrl* ini = app.GetIni();
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(app.GetIni(), ini);
    EXPECT_EQ(ini->Owner(), nullptr);
    EXPECT_EQ(ini->GetTarget(), itAuto);
}

// The result of EnableShutdownPrivilege must match what the process token reports for the shutdown
// privilege.
TEST(ApplicationPlatform, ShutdownPrivilegeIsAskedOfTheProcessToken) {
    // Enabling the privilege changes only this process's token; nothing is shut down.
    const bool granted = PlatformAppEnvironment().EnableShutdownPrivilege();
    HANDLE raw = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw));
    const TKernelHandle token(raw);
    LUID shutdown{};
    ASSERT_TRUE(::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &shutdown));
    PRIVILEGE_SET query{};
    query.PrivilegeCount = 1;
    query.Privilege[0].Luid = shutdown;
    BOOL enabled = FALSE;
    ASSERT_TRUE(::PrivilegeCheck(token, &query, &enabled));
    EXPECT_EQ(enabled != FALSE, granted);
}
