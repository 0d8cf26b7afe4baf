// The application object's log file as it is written on disk, its exception handling and its
// other services that need no window, on a scripted platform (a fixed clock, program and title).
#include <core/QVXClass.h>

#include <gtest/gtest.h>

#include "FakeAppEnvironment.h"
#include "settings/FormatSettingsScope.h"
#include "settings/ScratchFolder.h"

#include <platform/base/Exceptions.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qvx;
using qvxtest::FakeAppEnvironment;

namespace {

// The 80-star rule that closes each header and that the "#Line" command writes.
const std::string kStars(80, '*');

// Fixed formats, so that the fake clock prints as 05.03.2024 14:07:09 on any machine. The '/' in
// the short date format is written as the '.' date separator.
TFormatSettings FixedFormats() {
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DateSeparator = u'.';
    settings.ShortDateFormat = u"dd/mm/yyyy";
    settings.LongTimeFormat = u"hh:nn:ss";
    settings.ShortTimeFormat = u"hh:nn";
    return settings;
}

// The header the fake environment gives (program in the scratch folder, title "Tool").
std::string Header(const std::string& programPath, const std::string& extra = "",
                   const std::string& version = "") {
    // Builds the header expected on disk for the fake environment. The version line appears only
    // when a version is given. The extra text is the handler's lines, and the caller includes
    // their closing blank line.
    std::string text = "\r\nLogFile started: 05.03.2024 14:07:09\r\n"
                       "Application    : Tool\r\n"
                       "Path/ExeName   : " +
                       programPath + "\r\n";
    if (!version.empty())
        text += "Version        : " + version + "\r\n";
    text += extra;
    return text + kStars + "\r\n\r\nEntries:\r\n";
}

// Members are built in declaration order: the scratch folder, the fixed formats, then the fake
// environment. They are destroyed in reverse, so the application object is gone before the formats
// are restored and the folder is removed.
class ApplicationLog : public ::testing::Test {
protected:
    // The path and the program folder are set before the application object is made, so it sees
    // them from its start.
    ApplicationLog() : formats(FixedFormats()) {
        environment.Path = folder.File("tool.exe");
        // Appending an empty element gives the folder a trailing separator, in the same form as
        // the prefix folders that log names are resolved against.
        environment.Folders[ppProgram] = (folder.Path() / "").u16string();
        app = std::make_unique<TQVXApplication>(nullptr, &environment);
    }

    // Reads the file by its bare name from the scratch folder, so it only works while the log lies
    // there.
    std::string LogText() const {
        return folder.ReadBytes(ToUtf8(ExtractFileNamePart(app->GetLogName())));
    }
    std::string ProgramPath() const { return ToUtf8(environment.Path); }

    qvxtest::ScratchFolder folder;
    qvxtest::FormatSettingsScope formats;
    FakeAppEnvironment environment;
    std::unique_ptr<TQVXApplication> app;
};

} // namespace

// With the program in the scratch folder, the default log is tool.LOG next to it.
TEST_F(ApplicationLog, DefaultNameIsTheProgramsWithLOGInItsFolder) {
    EXPECT_EQ(ToUtf8(app->GetLogName()), ToUtf8(folder.File("tool.LOG")));
    EXPECT_EQ(app->GetLogPrefix(), ppProgram);
    EXPECT_EQ(ToUtf8(app->GetLogMask()), "#tdl");
    // -1 means no size limit; any limit of 100 or less is never checked.
    EXPECT_EQ(app->GetLogMaxsize(), -1);
    EXPECT_EQ(app->GetLogMaxAction(), laNone);
    EXPECT_EQ(app->GetOptions().Mask(), 0x36);
    // The file is created by the first write.
    app->LogWrite(u"hello");
    EXPECT_TRUE(folder.Exists("tool.LOG"));
}

TEST_F(ApplicationLog, PrefixesPlaceTheName) {
    // The fake environment reports this folder for the AppData prefix.
    environment.Folders[ppAppData] = u"D:\\Roaming\\";
    // The prefix is still ppProgram, so the name goes into the program's folder with ".LOG" added.
    app->SetLogName(u"run");
    EXPECT_EQ(ToUtf8(app->GetLogName()), ToUtf8(folder.File("run.LOG")));
    // A new prefix places the current name again.
    app->SetLogPrefix(ppAppData);
    EXPECT_EQ(ToUtf8(app->GetLogName()), "D:\\Roaming\\run.LOG");
    // A fixed prefix keeps the name as it is and takes the next one as given.
    app->SetLogPrefix(ppFixed);
    EXPECT_EQ(ToUtf8(app->GetLogName()), "D:\\Roaming\\run.LOG");
    app->SetLogName(u"E:\\x\\y.txt");
    EXPECT_EQ(ToUtf8(app->GetLogName()), "E:\\x\\y.txt");
    // An empty name with a fixed prefix falls back to the program path with ".LOG".
    app->SetLogName(u"");
    EXPECT_EQ(ToUtf8(app->GetLogName()), ToUtf8(folder.File("tool.LOG")));
}

// The default options include the header and the always-clear option, so the file starts with a
// header. Commands advance no counter: "second" is number 2, and "#Header" writes a whole header
// in the middle of the file.
TEST_F(ApplicationLog, ScriptedSequenceAsWrittenOnDisk) {
    app->LogWrite(u"first");
    app->LogWrite(u"#Line");
    app->LogWrite(u"#CR");
    app->LogWrite(u"second");
    app->LogWrite(u"#Header");
    app->LogWrite(u"third");
    // "#Line" writes the rule followed by CRLF, and "#CR" writes just CRLF.
    EXPECT_EQ(LogText(), Header(ProgramPath()) + "00001: first\r\n" + kStars + "\r\n\r\n" +
                             "00002: second\r\n" + Header(ProgramPath()) + "00003: third\r\n");
    EXPECT_EQ(app->GetLogCounter(), 3);
}

// The stamps come from the environment's clock, so changing it between writes changes the next
// line.
TEST_F(ApplicationLog, TimeAndDateStamps) {
    app->SetOptions({aoLogNr, aoLogTime, aoLogDate});
    app->LogWrite(u"a");
    environment.Clock = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 0, 0);
    app->LogWrite(u"b");
    // Without "#" in the mask no counter is printed, even with aoLogNr on.
    app->SetLogMask(u"dtl");
    app->LogWrite(u"c");
    EXPECT_EQ(LogText(), "00001:  [14:07] [05.03.2024]a\r\n"
                         "00002:  [23:59] [31.12.2024]b\r\n"
                         " [31.12.2024] [23:59]c\r\n");
}

// The counter counts writes, not printed numbers. "bare" had no "#" and still used number 2, so
// the next write is 3, and "#l#" prints that same 3 twice.
TEST_F(ApplicationLog, MaskCharactersOnDisk) {
    app->SetOptions({aoLogNr});
    app->SetLogMask(u"x#");
    app->LogWrite(u"ignored");
    app->SetLogMask(u"l");
    app->LogWrite(u"bare");
    app->SetLogMask(u"#l#");
    app->LogWrite(u"twice");
    // "x#" has no "l", so "ignored" never reaches the file.
    EXPECT_EQ(LogText(), "00001: \r\nbare\r\n00003: twice00003: \r\n");
}

// The options replace the defaults, so there is no header here; the old content is dropped once,
// at the first write.
TEST_F(ApplicationLog, AlwaysClearActsOnTheFirstWriteOnly) {
    folder.WriteBytes("tool.LOG", "old\r\n");
    app->SetOptions({aoLogAlwaysClear, aoLogNr});
    app->LogWrite(u"one");
    app->LogWrite(u"two");
    EXPECT_EQ(LogText(), "00001: one\r\n00002: two\r\n");
}

// Without aoLogAlwaysClear the old content stays, and the header goes after it at the first write.
TEST_F(ApplicationLog, WithoutAlwaysClearTheFirstWriteAppendsAfterItsHeader) {
    folder.WriteBytes("tool.LOG", "old\r\n");
    app->SetOptions({aoLogHeader, aoLogNr});
    app->LogWrite(u"one");
    app->LogWrite(u"two");
    EXPECT_EQ(LogText(), "old\r\n" + Header(ProgramPath()) + "00001: one\r\n00002: two\r\n");
}

// The handler receives an empty list and the application object as sender. Its lines follow the
// version line and are closed by a blank line.
TEST_F(ApplicationLog, HeaderCarriesVersionAndTheHandlersLines) {
    app->SetVersion(u"3.1");
    std::vector<TObject*> senders;
    app->OnHeaderWrite = [&](TObject* sender, TStringList& target) {
        senders.push_back(sender);
        EXPECT_TRUE(target.Empty());
        target.Add(u"Build: 77");
        target.Add(u"Mode: test");
    };
    app->LogWrite(u"x");
    EXPECT_EQ(LogText(),
              Header(ProgramPath(), "Build: 77\r\nMode: test\r\n\r\n", "3.1") + "00001: x\r\n");
    EXPECT_EQ(senders, std::vector<TObject*>{app.get()});
}

// Each limit gets a new application object and a freshly written 500-byte file, so the first write
// of each object finds the oversized file.
TEST_F(ApplicationLog, SizeLimitOf100OrLessIsNeverChecked) {
    for (const std::int32_t limit : {-1, 0, 100}) {
        folder.WriteBytes("tool.LOG", std::string(500, 'o'));
        // Replacing the object destroys the previous one before this one is built, so the two
        // never share the log.
        app = std::make_unique<TQVXApplication>(nullptr, &environment);
        app->SetOptions({aoLogNr});
        app->SetLogMaxsize(limit);
        app->SetLogMaxAction(laClearLog);
        int events = 0;
        app->OnMaxLogSize = [&](TObject*, const String&, bool&) { ++events; };
        app->LogWrite(u"v");
        EXPECT_EQ(events, 0) << limit;
        EXPECT_EQ(LogText(), std::string(500, 'o') + "00001: v\r\n") << limit;
    }
}

// The limit is 300 bytes in every row; only the size of the existing file and the action differ.
TEST_F(ApplicationLog, SizeLimitActions) {
    struct {
        TQVXLogAction action;
        std::size_t size;
        bool fires;
        bool cleared;
    } rows[] = {
        // Only a file larger than the limit counts.
        {laClearLog, 300, false, false},
        {laNone, 301, true, false},
        {laClearLog, 301, true, true},
    };
    // A new object per row, for the same reason as in the test above.
    for (const auto& row : rows) {
        const std::string old(row.size, 'o');
        folder.WriteBytes("tool.LOG", old);
        app = std::make_unique<TQVXApplication>(nullptr, &environment);
        app->SetOptions({aoLogNr});
        app->SetLogMaxsize(300);
        app->SetLogMaxAction(row.action);
        std::vector<std::string> events;
        // The handler sees cancel start false and receives the full log name.
        app->OnMaxLogSize = [&](TObject* sender, const String& name, bool& cancel) {
            EXPECT_EQ(sender, app.get());
            EXPECT_FALSE(cancel);
            events.push_back(ToUtf8(name));
        };
        app->LogWrite(u"v");
        ASSERT_EQ(events.size(), row.fires ? 1u : 0u) << row.action << " " << row.size;
        if (row.fires) {
            EXPECT_EQ(events[0], ToUtf8(app->GetLogName()));
        }
        // A file started afresh by the action gets the header even with the option off.
        EXPECT_EQ(LogText(), (row.cleared ? Header(ProgramPath()) : old) + "00001: v\r\n")
            << row.action << " " << row.size;
    }
}

// l0 and l1 exist already, so the backup takes l2, and the older backups keep their contents.
TEST_F(ApplicationLog, BackupTakesTheFirstFreeNumber) {
    folder.WriteBytes("tool.l0", "zero");
    folder.WriteBytes("tool.l1", "one");
    // The limit leaves room for the header the new file starts with.
    folder.WriteBytes("tool.LOG", std::string(700, 'o'));
    app->SetOptions({aoLogNr});
    app->SetLogMaxsize(600);
    app->SetLogMaxAction(laBackupLog);
    app->LogWrite(u"v");
    EXPECT_EQ(folder.ReadBytes("tool.l0"), "zero");
    EXPECT_EQ(folder.ReadBytes("tool.l1"), "one");
    EXPECT_EQ(folder.ReadBytes("tool.l2"), std::string(700, 'o'));
    // Making the backup lets pending messages run exactly once.
    EXPECT_EQ(environment.MessagePumps, 1);
    // The new file starts with the header although the option is off.
    EXPECT_EQ(LogText(), Header(ProgramPath()) + "00001: v\r\n");
    // The next write finds a small file again.
    app->LogWrite(u"w");
    EXPECT_EQ(LogText(), Header(ProgramPath()) + "00001: v\r\n00002: w\r\n");
    EXPECT_FALSE(folder.Exists("tool.l3"));
}

// The hook runs while the backup lets messages run, and writes again from inside the first write.
// It clears itself first so that it runs only once.
TEST_F(ApplicationLog, AWriteDuringTheBackupsMessagesIsKept) {
    folder.WriteBytes("tool.LOG", std::string(200, 'o'));
    app->SetOptions({aoLogNr});
    app->SetLogMaxsize(150);
    app->SetLogMaxAction(laBackupLog);
    environment.DuringMessages = [&] {
        environment.DuringMessages = nullptr;
        app->LogWrite(u"inner");
    };
    app->LogWrite(u"outer");
    EXPECT_EQ(folder.ReadBytes("tool.l0"), std::string(200, 'o'));
    // Only presence is checked, since the order of the two lines is not fixed.
    const std::string text = LogText();
    EXPECT_NE(text.find("inner\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("outer\r\n"), std::string::npos) << text;
}

// With cancel set, no later step of that write happens, and commands such as "#Line" are held back
// the same way.
TEST_F(ApplicationLog, CancelledBySizeEventWritesNothing) {
    folder.WriteBytes("tool.LOG", std::string(200, 'o'));
    app->SetLogMaxsize(150);
    app->SetLogMaxAction(laClearLog);
    app->OnMaxLogSize = [](TObject*, const String&, bool& cancel) { cancel = true; };
    app->LogWrite(u"v");
    app->LogWrite(u"#Line");
    EXPECT_EQ(LogText(), std::string(200, 'o'));
    // Cancelled writes do not advance the counter.
    EXPECT_EQ(app->GetLogCounter(), 0);
}

// A folder where the log file should be: the write neither throws nor raises the size event, and
// the folder stays.
TEST_F(ApplicationLog, AFileThatCannotBeOpenedIsLeftSilently) {
    std::filesystem::create_directory(folder.Path() / "tool.LOG");
    app->SetLogMaxsize(150);
    int events = 0;
    app->OnMaxLogSize = [&](TObject*, const String&, bool&) { ++events; };
    EXPECT_NO_THROW(app->LogWrite(u"v"));
    EXPECT_EQ(events, 0) << "a directory has no size";
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "tool.LOG"));
    // A fixed prefix with a name in a folder that does not exist must not throw either.
    app->SetLogPrefix(ppFixed);
    app->SetLogName((folder.Path() / "missing-folder" / "y.LOG").u16string());
    EXPECT_NO_THROW(app->LogWrite(u"v"));
}

// Each handler destroys the application object while it is inside LogWrite. The call still
// returns, and the file stays as it was.
TEST_F(ApplicationLog, HandlersMayFreeTheApplicationObject) {
    folder.WriteBytes("tool.LOG", std::string(200, 'o'));
    app->SetLogMaxsize(150);
    app->OnMaxLogSize = [&](TObject*, const String&, bool&) { app.reset(); };
    app->LogWrite(u"v");
    EXPECT_EQ(app, nullptr);
    EXPECT_EQ(folder.ReadBytes("tool.LOG"), std::string(200, 'o'));

    app = std::make_unique<TQVXApplication>(nullptr, &environment);
    app->OnHeaderWrite = [&](TObject*, TStringList&) { app.reset(); };
    app->LogWrite(u"v");
    EXPECT_EQ(app, nullptr);
}

// Three cases in turn: the handler cancels, the handler is removed, and exception logging is
// switched off.
TEST_F(ApplicationLog, HandleExceptionCancelLogAndShow) {
    TComponent named(nullptr);
    named.SetName(u"worker");
    const EInvalidOperation error(u"boom");
    // The address is upper-case hex over the full pointer width.
    const std::regex address("[0-9A-F]{" + std::to_string(2 * sizeof(void*)) + "}");

    // Cancelled: neither logged nor shown.
    app->SetOptions({aoLogException, aoLogNr, aoLogAlwaysClear});
    std::vector<TObject*> senders;
    app->OnException = [&](TObject* sender, const std::exception& e, bool& cancel) {
        senders.push_back(sender);
        EXPECT_STREQ(e.what(), "boom");
        cancel = true;
    };
    app->HandleException(&named, error);
    EXPECT_EQ(senders, std::vector<TObject*>{&named});
    EXPECT_TRUE(environment.Shown.empty());
    EXPECT_FALSE(folder.Exists("tool.LOG"));

    // Not cancelled: logged with the sender, then shown.
    app->OnException = nullptr;
    // With no handler the exception is logged with its sender's class and name, then shown.
    app->HandleException(&named, error);
    // An exception that is not one of the library's own is handled too; a null sender leaves out
    // the sender part.
    app->HandleException(nullptr, std::runtime_error("plain"));
    EXPECT_EQ(environment.Shown, (std::vector<std::string>{"boom", "plain"}));
    const std::string text = LogText();
    EXPECT_TRUE(std::regex_match(text, std::regex("00001: TComponent \\(Name: worker\\): boom, "
                                                  "Address: [0-9A-F]+\r\n"
                                                  "00002: plain, Address: [0-9A-F]+\r\n")))
        << text;

    // Without aoLogException: only shown.
    app->SetOptions({aoLogNr});
    app->HandleException(&named, error);
    EXPECT_EQ(environment.Shown.size(), 3u);
    EXPECT_EQ(LogText(), text);
}

// LogException logs whatever exception is currently being handled, and nothing when there is none.
TEST_F(ApplicationLog, LogExceptionLogsTheOneBeingHandled) {
    app->SetOptions({aoLogNr, aoLogAlwaysClear});
    app->LogException(nullptr); // no exception is being handled
    EXPECT_FALSE(folder.Exists("tool.LOG"));
    TComponent unnamed(nullptr);
    try {
        // An unnamed component gives only its class name, with no "(Name: ...)".
        throw EConvertError(u"bad number");
    } catch (...) {
        app->LogException(&unnamed);
    }
    try {
        // A thrown value that is not an exception object gives "Unknown exception" and an address
        // of all zeros.
        throw 42;
    } catch (...) {
        app->LogException(nullptr);
    }
    const std::string zeros(2 * sizeof(void*), '0');
    const std::string text = LogText();
    EXPECT_TRUE(
        std::regex_match(text, std::regex("00001: TComponent: bad number, Address: [0-9A-F]+\r\n"
                                          "00002: Unknown exception, Address: " +
                                          zeros + "\r\n")))
        << text;
}

// The title comes from the fake environment until SetUnicodeTitle replaces it.
TEST(ApplicationServices, DefaultRegPathFromCompanyTitleAndVersion) {
    FakeAppEnvironment environment;
    TQVXApplication app(nullptr, &environment);
    environment.TitleText = u"T";
    app.SetCompany(u"C");
    EXPECT_EQ(ToUtf8(app.GetDefaultRegPath()), "Software\\C\\T\\");
    app.SetVersion(u"1.0");
    // A blank title gives way to the program path, here the fake environment's default path.
    app.SetUnicodeTitle(u"");
    EXPECT_EQ(ToUtf8(app.GetDefaultRegPath()), "Software\\C\\C:\\Programs\\Tool\\tool.exe\\1.0\\");
    app.SetUnicodeTitle(u"Other");
    EXPECT_EQ(ToUtf8(app.GetUnicodeTitle()), "Other");
    // Setting the title also passes it to the environment.
    EXPECT_EQ(ToUtf8(environment.TitleText), "Other");
}

// Columns: the exit code, whether the privilege is granted, whether the system accepts, the
// expected result, how many times the privilege is asked for, and the exit flags requested. A
// log-off asks for no privilege. Shutdown and reboot ask once, and add only "force if hung".
TEST(ApplicationServices, QuitWindowsRequestsWithoutForcingAnswers) {
    struct {
        TQVXExitCode code;
        bool privilege;
        bool accepted;
        bool result;
        int privilegeRequests;
        std::vector<unsigned> requests;
    } rows[] = {
        {ecRestart, false, true, true, 0, {QVXExitLogOff}},
        {ecQuit, true, true, true, 1, {QVXExitShutdown | QVXExitForceIfHung}},
        {ecReboot, true, true, true, 1, {QVXExitReboot | QVXExitForceIfHung}},
        // No privilege: no request at all.
        {ecQuit, false, true, false, 1, {}},
        {ecReboot, false, true, false, 1, {}},
        // Refused by the system: no termination.
        {ecQuit, true, false, false, 1, {QVXExitShutdown | QVXExitForceIfHung}},
        {ecRestart, true, false, false, 0, {QVXExitLogOff}},
    };
    // A new fake environment per row keeps the counts of one row out of the next.
    for (const auto& row : rows) {
        FakeAppEnvironment environment;
        environment.PrivilegeGranted = row.privilege;
        environment.ExitAccepted = row.accepted;
        TQVXApplication app(nullptr, &environment);
        EXPECT_EQ(app.QuitWindows(row.code), row.result) << row.code;
        EXPECT_EQ(environment.PrivilegeRequests, row.privilegeRequests) << row.code;
        EXPECT_EQ(environment.ExitRequests, row.requests) << row.code;
        // The application terminates only when the request succeeds.
        EXPECT_EQ(environment.Terminations, row.result ? 1 : 0) << row.code;
        for (const unsigned flags : environment.ExitRequests)
            EXPECT_EQ(flags & QVXExitForce, 0u) << "nothing is forced to close unasked";
    }
}

// The handler runs only when the modes actually change, with the application object as sender.
TEST(ApplicationServices, EditModeChangesAreAnnounced) {
    FakeAppEnvironment environment;
    TQVXApplication app(nullptr, &environment);
    EXPECT_EQ(app.GetEditMode(), TQVXEditModes{emInsert});
    std::vector<TObject*> senders;
    app.OnEditModeChange = [&](TObject* sender) { senders.push_back(sender); };
    // Setting the current mode again raises no event.
    app.SetEditMode({emInsert});
    EXPECT_TRUE(senders.empty());
    app.SetEditMode({emCaps, emNum});
    EXPECT_EQ(app.GetEditMode(), (TQVXEditModes{emCaps, emNum}));
    EXPECT_EQ(senders, std::vector<TObject*>{&app});
}

TEST(ApplicationServices, StoredSettingsKeepTheirDefaults) {
    FakeAppEnvironment environment;
    TQVXApplication app(nullptr, &environment);
    EXPECT_EQ(app.GetDlgEffectDelay(), 3);
    EXPECT_EQ(app.GetMsgBox(), nullptr);
    EXPECT_TRUE(app.GetCompany().empty());
    EXPECT_TRUE(app.GetVersion().empty());
    EXPECT_EQ(app.Owner(), nullptr);
}

// The stopwatch is read twice: STWStopExt in seconds, then STWStop in whole milliseconds.
TEST(ApplicationServices, StopwatchMeasuresElapsedTime) {
    FakeAppEnvironment environment;
    TQVXApplication app(nullptr, &environment);
    ASSERT_GT(app.GetTimerFrequency(), 0);
    app.STWStart();
    // Taken after STWStart, so the wait measured by the stopwatch is at least as long as this
    // loop.
    const auto start = std::chrono::steady_clock::now();
    // Waits for the clock, with a bound, rather than for a guessed time.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(30)) {
    }
    const double seconds = app.STWStopExt();
    const std::int32_t milliseconds = app.STWStop();
    EXPECT_GE(seconds, 0.029);
    EXPECT_LT(seconds, 30.0);
    EXPECT_GE(milliseconds, 29);
    // STWStop is read after STWStopExt, so its milliseconds are never below the seconds reading.
    EXPECT_GE(milliseconds, static_cast<std::int32_t>(seconds * 1000));
}

// The count may not start at zero, so every check is taken against the starting count.
TEST(ApplicationServices, ReceiversAreRegisteredOnceAndSendingNeedsAFirstInstance) {
    FakeAppEnvironment environment;
    TQVXApplication app(nullptr, &environment);
    struct Receiver {
        void Take(TObject*, const void*, std::int32_t) {}
        void Other(TObject*, const void*, std::int32_t) {}
    } receiver;
    // Two methods of one object; a new method made from the same object and member counts as the
    // same receiver.
    const auto take = MakeMethod<TQVXOnReceiveData>(&receiver, &Receiver::Take);
    const auto other = MakeMethod<TQVXOnReceiveData>(&receiver, &Receiver::Other);
    const int before = app.DataReceiverCount();
    app.RegisterDataReceiver(take);
    app.RegisterDataReceiver(MakeMethod<TQVXOnReceiveData>(&receiver, &Receiver::Take));
    app.RegisterDataReceiver(other);
    // A null receiver is not added.
    app.RegisterDataReceiver(nullptr);
    EXPECT_EQ(app.DataReceiverCount(), before + 2);
    app.UnregisterDataReceiver(take);
    // Unregistering a receiver that is no longer registered changes nothing.
    app.UnregisterDataReceiver(take);
    EXPECT_EQ(app.DataReceiverCount(), before + 1);
    app.UnregisterDataReceiver(other);

    // When an earlier object of this program already listens, this object is not a first instance,
    // and the sending check below cannot fail as it should.
    if (app.GetIsPrevRunning())
        GTEST_SKIP() << "another object of this program is the first instance here";
    const char data[] = "x";
    // Sending with no first instance throws EInvalidOperation with this exact message.
    try {
        app.SendDataToPrevApp(data, 1);
        FAIL() << "sent without a first instance";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(ToUtf8(e.Message()), "No previous app instance running.");
    }
}
