/*
 * Implements the application object's services: theme settings passed to the platform and to
 * registered handlers, the log file writer with its size check, backup and header, exception
 * logging and display, a stopwatch, the data receivers for later instances and the system exit
 * request. Every platform question goes through IQVXAppEnvironment or IQVXThemeEnvironment;
 * outside Windows the portable environments defined here answer them. Wherever a handler or
 * receiver might free the object, an alive token taken before the call is checked afterwards, and
 * the method returns at once if the object is gone. LogException and HandleException only build a
 * line and hand it to LogWrite.
 */
#include <core/QVXClass.h>

#include <core/QVXStrings.h>
#include <platform/base/Exceptions.h>
#include <platform/io/FileNames.h>
#include <platform/io/Streams.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>
#endif

namespace qvx {

namespace {

// The log counter wraps instead of overflowing: after 2147483647 the next value is 0.
std::int32_t NextCounter(std::int32_t value) {
    return value == INT_MAX ? 0 : value + 1;
}

// The library's own exceptions carry a String message; any other std::exception has its what()
// text read as UTF-8.
String MessageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return FromUtf8(e.what());
}

// A null sender leaves both class and name empty, and a sender that is no component leaves only
// the name empty; the exception's address goes to LogExceptionText as an integer.
String ExceptionLogLine(TObject* sender, const String& message, const void* address) {
    String senderClass;
    String senderName;
    if (sender) {
        senderClass = FromUtf8(sender->ClassName());
        if (const auto* component = dynamic_cast<const TComponent*>(sender))
            senderName = component->GetName();
    }
    return LogExceptionText(senderClass, senderName, message,
                            reinterpret_cast<std::uintptr_t>(address));
}

// --- files of the log ------------------------------------------------------------------------

#ifdef _WIN32
// The size of a regular file; -1 for a missing file, a directory or one the system cannot see.
std::int64_t RegularFileSize(const String& name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(AsWide(name), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return -1;
    // The two 32-bit halves are joined: high 1 and low 16 give 4294967312.
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool PathExists(const String& name) {
    return ::GetFileAttributesW(AsWide(name)) != INVALID_FILE_ATTRIBUTES;
}

// Never replaces an existing file.
bool MoveFileTo(const String& from, const String& to) {
    return ::MoveFileW(AsWide(from), AsWide(to)) != FALSE;
}

std::int64_t CounterNow() {
    LARGE_INTEGER count{};
    ::QueryPerformanceCounter(&count);
    return count.QuadPart;
}

std::int64_t CounterFrequency() {
    LARGE_INTEGER frequency{};
    ::QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}
#else
// A name that cannot be converted to bytes cannot name a file, so it counts as a failed stat.
bool StatOf(const String& name, struct stat& info) {
    try {
        return ::stat(FileNameToBytes(name).c_str(), &info) == 0;
    } catch (const EConvertError&) {
        return false; // no byte string names it, so no such file exists
    }
}

std::int64_t RegularFileSize(const String& name) {
    struct stat info {};
    // Directories, devices and other non-regular entries give -1, as directories do on Windows.
    if (!StatOf(name, info) || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool PathExists(const String& name) {
    struct stat info {};
    return StatOf(name, info);
}

bool MoveFileTo(const String& from, const String& to) {
    // std::rename may replace an existing target on POSIX, so the check first keeps the Windows
    // rule of never replacing one.
    if (PathExists(to))
        return false;
    try {
        return std::rename(FileNameToBytes(from).c_str(), FileNameToBytes(to).c_str()) == 0;
    } catch (const EConvertError&) {
        return false;
    }
}

std::int64_t CounterNow() {
    // Counts are nanoseconds of the steady clock, which is why CounterFrequency is exactly 10^9.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t CounterFrequency() {
    return 1000000000;
}

// Without the platform layer: the process's own path, a title kept here, no message loop and
// no system exit.
class TPortableAppEnvironment final : public IQVXAppEnvironment {
public:
    String ProgramPath() override {
        std::vector<char> buffer(256);
        for (;;) {
            // readlink neither adds a terminator nor reports truncation, so a length equal to the
            // buffer size may be cut off; the buffer doubles (256, 512, ...) until the result fits
            // with room to spare.
            const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (length < 0)
                return String();
            if (static_cast<std::size_t>(length) < buffer.size())
                return FileNameFromBytes(std::string_view(buffer.data(), length));
            buffer.resize(buffer.size() * 2);
        }
    }
    String Title() override {
        // Until SetTitle runs, the title is the program's file name without its last extension:
        // "tool.bin" gives "tool", while ".tool" keeps its leading dot because dot must be above
        // 0.
        if (!m_titleSet) {
            const String path = ProgramPath();
            const String name = ExtractFileNamePart(path);
            const std::size_t dot = name.rfind(u'.');
            return dot != String::npos && dot > 0 ? name.substr(0, dot) : name;
        }
        return m_title;
    }
    void SetTitle(const String& title) override {
        m_title = title;
        m_titleSet = true;
    }
    String PrefixDirectory(TQVXPathPrefix prefix) override {
        // Only ppProgram has a folder here: the program path with its file-name part cut off;
        // every other prefix yields an empty string.
        if (prefix != ppProgram)
            return String();
        const String path = ProgramPath();
        return path.substr(0, path.size() - ExtractFileNamePart(path).size());
    }
    TDateTime Now() override {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const std::time_t seconds = system_clock::to_time_t(now);
        std::tm local{};
        ::localtime_r(&seconds, &local);
        // Milliseconds come from the epoch count modulo 1000, and a leap second of 60 is held at
        // 59 so that EncodeTime gets a value in its range.
        const int milliseconds = static_cast<int>(
            duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
               EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), milliseconds);
    }
    // No message loop, no privilege and no exit request exist here, so QuitWindows returns false
    // for every code on this build.
    void ProcessMessages() override {}
    void ShowException(const std::exception& e) override {
        std::fprintf(stderr, "%s\n", ToUtf8(MessageOf(e)).c_str());
    }
    bool EnableShutdownPrivilege() override { return false; }
    bool RequestSystemExit(unsigned) override { return false; }
    void TerminateApplication() override {}

private:
    String m_title;
    bool m_titleSet = false;
};

// Without the visual-styles library nothing can be themed and no form exists.
class TNoThemeEnvironment final : public IQVXThemeEnvironment {
public:
    // With every answer false, GetXPThemesSupported is false, SetUseXPThemes(true) changes nothing
    // and only ttmNone is a supported mode.
    bool StylesAvailable() override { return false; }
    bool ThemeActive() override { return false; }
    bool ThemesInUse() override { return false; }
    void SetAppProperties(unsigned) override {}
    void ApplicationThemeChanged() override {}
    void NotifyForms(bool) override {}
};

#endif

} // namespace

#ifndef _WIN32
IQVXThemeEnvironment& PlatformThemeEnvironment() {
    // Created on the first call and kept until exit; each default-constructed application and
    // SetThemeEnvironment(nullptr) share it.
    static TNoThemeEnvironment environment;
    return environment;
}

IQVXAppEnvironment& PlatformAppEnvironment() {
    static TPortableAppEnvironment environment;
    return environment;
}
#endif

void TQVXApplication::SetThemeGlobalMode(TQVXThemeMode mode) {
    // Setting the mode already in force runs no theme change.
    if (mode == m_globalThemeMode)
        return;
    m_globalThemeMode = mode;
    DoThemeChange();
}

bool TQVXApplication::GetUseXPThemes() {
    // The stored switch alone is not enough: the platform must also be theming this program now.
    return m_useXPThemes && m_themeEnvironment->StylesAvailable() &&
           m_themeEnvironment->ThemesInUse();
}

void TQVXApplication::SetUseXPThemes(bool use) {
    // Switching on where the platform cannot theme is ignored; switching off always reaches the
    // stored value.
    if (use == m_useXPThemes || (use && !GetXPThemesSupported()))
        return;
    m_useXPThemes = use;
    // Without style services the new value is only stored, and no forms or handlers hear of it.
    if (!m_themeEnvironment->StylesAvailable())
        return;
    m_themeEnvironment->ApplicationThemeChanged();
    // Switching off clears the program's theme properties only when every form follows the theme;
    // with UseXPThemesQVXOnly the properties stay as they are.
    if (use)
        m_themeEnvironment->SetAppProperties(QVXThemeAppPropertiesAll);
    else if (!m_qvxOnly)
        m_themeEnvironment->SetAppProperties(0);
    DoThemeChange();
}

void TQVXApplication::SetUseXPThemesQVXOnly(bool qvxOnly) {
    if (qvxOnly == m_qvxOnly)
        return;
    m_qvxOnly = qvxOnly;
    // Turning the option on while the global mode is not ttmPlatform switches the theme properties
    // on and notifies; turning it off, or turning it on under ttmPlatform, only stores it.
    if (qvxOnly && m_globalThemeMode != ttmPlatform) {
        m_themeEnvironment->SetAppProperties(QVXThemeAppPropertiesAll);
        DoThemeChange();
    }
}

bool TQVXApplication::GetXPThemesSupported() {
    return m_themeEnvironment->StylesAvailable() && m_themeEnvironment->ThemeActive();
}

bool TQVXApplication::GetThemeModeSupported(TQVXThemeMode mode) {
    switch (mode) {
    case ttmNone:
        return true;
    case ttmPlatform:
        return m_themeEnvironment->StylesAvailable();
    default:
        return false;
    }
}

void TQVXApplication::DoThemeChange() {
    // Forms are told first, then the handlers.
    m_themeEnvironment->NotifyForms(m_qvxOnly);
    // A handler may add or remove handlers: run a copy, skipping those removed meanwhile.
    const std::vector<TQVXThemeChangeHandler> handlers = m_themeChangeHandlers;
    for (const TQVXThemeChangeHandler& handler : handlers) {
        // A handler removed by an earlier one in this walk is skipped; one added during the walk
        // runs from the next change on.
        if (std::find(m_themeChangeHandlers.begin(), m_themeChangeHandlers.end(), handler) !=
            m_themeChangeHandlers.end())
            handler.Fire();
    }
}

void TQVXApplication::AddThemeChangeHandler(const TQVXThemeChangeHandler& handler) {
    // Unassigned methods are never stored; equality of TMethod decides what counts as a duplicate.
    if (!handler.Assigned())
        return;
    if (std::find(m_themeChangeHandlers.begin(), m_themeChangeHandlers.end(), handler) ==
        m_themeChangeHandlers.end())
        m_themeChangeHandlers.push_back(handler);
}

void TQVXApplication::RemoveThemeChangeHandler(const TQVXThemeChangeHandler& handler) {
    auto it = std::find(m_themeChangeHandlers.begin(), m_themeChangeHandlers.end(), handler);
    if (it != m_themeChangeHandlers.end())
        m_themeChangeHandlers.erase(it);
}

void TQVXApplication::SetThemeEnvironment(IQVXThemeEnvironment* environment) noexcept {
    // Null restores the build's own environment, so m_themeEnvironment is never null.
    m_themeEnvironment = environment ? environment : &PlatformThemeEnvironment();
}

} // namespace qvx

namespace qvx {

// --- construction ----------------------------------------------------------------------------

TQVXApplication::TQVXApplication(TComponent* owner, IQVXAppEnvironment* environment)
    : TComponent(owner), m_environment(environment ? environment : &PlatformAppEnvironment()) {
    // Read once; STWStopExt divides by this value and returns 0 while it is 0.
    m_timerFrequency = CounterFrequency();
    // Resolves the default log name at once; this needs m_environment, which the initializer list
    // has already set.
    SetLogName(String());
#ifdef _WIN32
    // The pool ticks every 50 ms, the base that AddTimer intervals must be multiples of.
    m_timerPool = std::make_unique<TQVXTimerPool>(nullptr, TQVXTimerInterval{50});
    ReadCheckMetrics();
    DetectPreviousInstance();
#endif
}

TQVXApplication::~TQVXApplication() {
#ifdef _WIN32
    // The monitor window may be delivering data to this object right now (a receiver freed
    // it): from here on it finds no object.
    if (m_monWnd.Valid())
        ::SetWindowLongPtrW(m_monWnd, GWLP_USERDATA, 0);
    // Runs after the monitor window is cut off from this object, so no data is delivered while the
    // block is emptied.
    ReleasePreviousInstanceBlock();
#endif
}

TQVXApplication& QVXApplication() {
    // Created on first use and destroyed at program exit like any function-local static.
    static TQVXApplication application;
    return application;
}

// --- log file --------------------------------------------------------------------------------

void TQVXApplication::SetLogName(const String& name) {
    // With ppFixed no folder is passed, so the name keeps the folder it was given.
    const bool fixed = m_logPrefix == ppFixed;
    m_logName = ResolveLogName(name, m_environment->ProgramPath(), fixed,
                               fixed ? String() : m_environment->PrefixDirectory(m_logPrefix));
}

void TQVXApplication::SetLogPrefix(TQVXPathPrefix prefix) {
    if (prefix == m_logPrefix)
        return;
    m_logPrefix = prefix;
    // The name already resolved is resolved again under the new prefix.
    SetLogName(m_logName);
}

std::optional<String> TQVXApplication::HeaderText(const TAliveToken& alive) {
    const TDateTime now = m_environment->Now();
    TQVXLogHeader header;
    header.Date = DateToStr(now);
    header.Time = TimeToStr(now);
    header.Title = m_environment->Title();
    header.ProgramPath = m_environment->ProgramPath();
    header.Version = m_version;
    // The handler is copied, so one that reassigns OnHeaderWrite still finishes this call; after
    // it, a freed object means no header at all.
    if (const TQVXOnHeaderWrite handler = OnHeaderWrite) {
        TStringList lines;
        handler(this, lines);
        if (!alive)
            return std::nullopt;
        header.HandlerText = lines.GetText();
    }
    return LogHeaderText(header);
}

void TQVXApplication::LogWrite(const String& value) {
    const TAliveToken alive = AliveToken();
    // The name may change while handlers run; this write stays with the file it started on.
    const String logName = m_logName;
    bool startAfresh = false;
    bool backedUp = false;
    // A missing file reports -1 and so never exceeds the limit; with a limit of 1000, a 1500-byte
    // file triggers the event and then the action.
    if (m_logMaxSize > 100 && RegularFileSize(logName) > m_logMaxSize) {
        bool cancel = false;
        if (const TQVXMaxLogSizeEvent handler = OnMaxLogSize) {
            handler(this, logName, cancel);
            if (!alive)
                return;
        }
        if (cancel)
            return;
        // With laNone the oversized file simply keeps growing.
        if (m_logAction == laClearLog) {
            startAfresh = true;
        } else if (m_logAction == laBackupLog) {
            String backup;
            // The first unused backup index wins: with index 0 and 1 taken, index 2 is used.
            for (int index = 0; index < INT_MAX; ++index) {
                backup = LogBackupName(logName, index);
                if (!PathExists(backup))
                    break;
            }
            // A file that cannot be moved keeps growing rather than being lost.
            if (MoveFileTo(logName, backup)) {
                backedUp = true;
                startAfresh = true;
                // Messages handled here may write to the log themselves, which starts the new
                // file; the alive check follows because they may also free this object.
                m_environment->ProcessMessages();
                if (!alive)
                    return;
            }
        }
    }

    // Looked up again because a backup or a write during ProcessMessages may have removed or
    // recreated the file.
    const bool exists = RegularFileSize(logName) >= 0;
    // A write made while the messages were processed after a backup already began the new
    // file: it is kept.
    const bool truncate = !exists || (m_options.Contains(aoLogAlwaysClear) && !m_logWritten) ||
                          (startAfresh && !backedUp);
    std::unique_ptr<TFileStream> file;
    try {
        if (truncate) {
            file = std::make_unique<TFileStream>(logName, fmCreate);
        } else {
            file = std::make_unique<TFileStream>(logName, fmOpenWrite);
            file->Seek(0, TSeekOrigin::soEnd);
        }
    } catch (const EStreamError&) {
        // An unopenable file ends the write silently; m_logWritten stays false, so the next write
        // still gets the first-write truncation and header.
        return;
    }

    String text;
    // A fresh file and the first successful write with aoLogHeader both start with the header.
    if (startAfresh || (!m_logWritten && m_options.Contains(aoLogHeader))) {
        const std::optional<String> header = HeaderText(alive);
        // No header means a header handler freed this object, so nothing more is touched.
        if (!header)
            return;
        text += *header;
    }
    switch (LogCommandOf(value)) {
    case TQVXLogCommand::EmptyLine:
        text += kQVXLogLineBreak;
        break;
    case TQVXLogCommand::Header: {
        const std::optional<String> header = HeaderText(alive);
        if (!header)
            return;
        text += *header;
        break;
    }
    case TQVXLogCommand::Line:
        text += RepeatChar(80, u'*') + kQVXLogLineBreak;
        break;
    case TQVXLogCommand::None: {
        // Only normal lines advance the counter, and it advances before formatting: the first
        // counted line carries 1.
        m_counter = NextCounter(m_counter);
        const TDateTime now = m_environment->Now();
        text += FormatLogLine(m_mask, m_options, m_counter,
                              FormatDateTime(FormatSettings().ShortTimeFormat, now), DateToStr(now),
                              value) +
                kQVXLogLineBreak;
        break;
    }
    }
    const std::string bytes = ToUtf8(text);
    try {
        file->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        // Closing the stream here keeps close errors inside the same catch, before the write
        // counts as done.
        file.reset();
    } catch (const EStreamError&) {
        return;
    }
    // Set only after the bytes were written, so aoLogAlwaysClear and aoLogHeader apply until one
    // write succeeds.
    m_logWritten = true;
}

// --- exceptions ------------------------------------------------------------------------------

void TQVXApplication::LogException(TObject* sender) {
    const std::exception_ptr current = std::current_exception();
    // Outside a handler there is no current exception, and nothing is logged.
    if (!current)
        return;
    String line;
    try {
        // Rethrowing the saved exception is the only way to learn its type; an exception not
        // derived from std::exception is logged as unknown with no address.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        line = ExceptionLogLine(sender, MessageOf(e), &e);
    } catch (...) {
        line = ExceptionLogLine(sender, u"Unknown exception", nullptr);
    }
    LogWrite(line);
}

void TQVXApplication::HandleException(TObject* sender, const std::exception& e) {
    const TAliveToken alive = AliveToken();
    bool cancel = false;
    // A handler that frees this object ends the call before logging or showing.
    if (const TQVXExceptionEvent handler = OnException) {
        handler(sender, e, cancel);
        if (!alive)
            return;
    }
    if (cancel)
        return;
    // The exception given is the one being handled; logging it directly also serves a caller
    // outside a handler.
    if (m_options.Contains(aoLogException)) {
        LogWrite(ExceptionLogLine(sender, MessageOf(e), &e));
        if (!alive)
            return;
    }
    // Shown after logging, so the line is in the file even if showing never returns.
    m_environment->ShowException(e);
}

// --- stopwatch -------------------------------------------------------------------------------

void TQVXApplication::STWStart() noexcept {
    m_startTime = CounterNow();
}

double TQVXApplication::STWStopExt() const noexcept {
    // A zero frequency would divide by zero; 0 seconds is returned instead.
    if (m_timerFrequency == 0)
        return 0;
    // 2500000000 counts at 10^9 per second give 2.5 seconds.
    return static_cast<double>(CounterNow() - m_startTime) / static_cast<double>(m_timerFrequency);
}

std::int32_t TQVXApplication::STWStop() const noexcept {
    // Truncated toward zero: 0.0019 seconds give 1 ms.
    return static_cast<std::int32_t>(STWStopExt() * 1000);
}

// --- previous instance -----------------------------------------------------------------------

void TQVXApplication::SendDataToPrevApp(const void* data, std::int32_t size) {
    if (!m_isPrevRunning)
        throw EInvalidOperation(u"No previous app instance running.");
    // A size of 0 may come with null data; only a positive size needs an address.
    if (size < 0 || (size > 0 && data == nullptr))
        throw EInvalidOperation(u"No data to send to the previous app instance (" + IntToStr(size) +
                                u" bytes" +
                                (data == nullptr ? String(u" at no address") : String()) + u").");
    // Exactly kMaxSendDataSize bytes still pass; one byte more raises.
    if (size > kMaxSendDataSize)
        throw EInvalidOperation(u"The data for the previous app instance is too large (" +
                                IntToStr(size) + u" bytes; at most " + IntToStr(kMaxSendDataSize) +
                                u" bytes are sent).");
#ifdef _WIN32
    // Only the Windows build has a channel; elsewhere the call ends after these checks.
    SendToPreviousInstance(data, size);
#endif
}

void TQVXApplication::RegisterDataReceiver(const TQVXOnReceiveData& receiver) {
    // Unassigned receivers are never stored, and a method already registered is not added again.
    if (!receiver.Assigned())
        return;
    if (std::find(m_dataReceivers.begin(), m_dataReceivers.end(), receiver) ==
        m_dataReceivers.end())
        m_dataReceivers.push_back(receiver);
}

void TQVXApplication::UnregisterDataReceiver(const TQVXOnReceiveData& receiver) {
    const auto it = std::find(m_dataReceivers.begin(), m_dataReceivers.end(), receiver);
    if (it != m_dataReceivers.end())
        m_dataReceivers.erase(it);
}

void TQVXApplication::ReceiveData(const void* data, std::int32_t size) {
    const TAliveToken alive = AliveToken();
    // Receivers may register or unregister receivers, or free this object: the walk goes over
    // the list as it was, skipping those taken out meanwhile.
    const std::vector<TQVXOnReceiveData> receivers = m_dataReceivers;
    // The walk runs backwards, from the last registered receiver to the first, over the copy.
    for (auto it = receivers.rbegin(); it != receivers.rend(); ++it) {
        if (std::find(m_dataReceivers.begin(), m_dataReceivers.end(), *it) == m_dataReceivers.end())
            continue;
        (*it)(this, size > 0 ? data : nullptr, size);
        if (!alive)
            return;
    }
}

// --- others ----------------------------------------------------------------------------------

String TQVXApplication::GetDefaultRegPath() {
    // Title and program path come from the environment at each call, so a later SetUnicodeTitle
    // changes the path.
    return DefaultRegPath(m_company, m_environment->Title(), m_environment->ProgramPath(),
                          m_version);
}

String TQVXApplication::GetUnicodeTitle() {
    return m_environment->Title();
}

void TQVXApplication::SetUnicodeTitle(const String& title) {
    m_environment->SetTitle(title);
}

bool TQVXApplication::QuitWindows(TQVXExitCode code) {
    unsigned flags = 0;
    switch (code) {
    case ecRestart:
        flags = QVXExitLogOff;
        break;
    case ecQuit:
        // Programs that still answer get the chance to save; only hung ones are forced.
        flags = QVXExitShutdown | QVXExitForceIfHung;
        break;
    case ecReboot:
        flags = QVXExitReboot | QVXExitForceIfHung;
        break;
    default:
        return false;
    }
    // Logging off needs no shutdown privilege; shutdown and reboot fail when it cannot be enabled.
    if (code != ecRestart && !m_environment->EnableShutdownPrivilege())
        return false;
    if (!m_environment->RequestSystemExit(flags))
        return false;
    // The platform application is told to end only after the system accepted the request.
    m_environment->TerminateApplication();
    return true;
}

void TQVXApplication::SetEditMode(TQVXEditModes mode) {
    if (mode == m_editMode)
        return;
    m_editMode = mode;
    // OnEditModeChange is raised only when the set really changes.
    OnEditModeChange.Fire(this);
}

} // namespace qvx
