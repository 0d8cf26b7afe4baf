// Application-wide services of the library.
//
//   TQVXThemeMode          how a component draws: ttmNone, ttmPlatform, ttmNative
//   CM_QVXTHEMECHANGED     the library's theme-change message (1513), sent to forms and
//                          controls when the theme or the library's theme settings change
//   TQVXApplicationOption  the application's option set (core/QVXAppRules.h)
//   TQVXLogAction, TQVXExitCode, TQVXEditMode   the log's size action, the system exit
//                          requests, the keyboard edit modes
//   TQVXExceptionEvent, TQVXMaxLogSizeEvent, TQVXOnHeaderWrite, TQVXOnReceiveData
//                          the application object's events
//   IQVXThemeEnvironment   what the theme settings ask of the platform, and how a theme change
//                          reaches the open forms; the Windows build answers from the
//                          visual-styles library, the portable build has no visual styles
//   IQVXAppEnvironment     what the other services ask of the platform: the program's path,
//                          the title, folders, the clock, the message pump, showing an
//                          exception and the system exit request
//   TQVXApplication        the process-wide application object: options, theme settings, the
//                          log file, exception handling, the previous-instance detector and
//                          its data channel, application timers, stopwatch, shared bitmaps
//                          and check-box metrics, the default registry path, the settings
//                          component and the system exit call
//   QVXApplication()       the single instance, created on first use and freed at exit
//
// The Windows build holds everything; the portable build holds what needs no window (options,
// theme settings, log, exceptions, stopwatch, registry path, receivers without a channel).
#pragma once

#include <core/QVXAppRules.h>
#include <core/QVXProcs.h>
#include <platform/base/Classes.h>
#include <platform/base/Method.h>
#include <platform/base/Sets.h>
#include <platform/text/Formats.h>
#include <platform/text/StringList.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <core/QVXTimerPool.h>
#include <platform/graphics/Bitmaps.h>
#include <platform/system/Handles.h>

#include <windows.h>
#endif

namespace qvx {

template <typename Owner> struct THiddenWindowOf;

enum TQVXThemeMode : std::uint8_t { ttmNone = 0, ttmPlatform = 1, ttmNative = 2 };

constexpr unsigned CM_QVXTHEMECHANGED = 1513;

enum TQVXLogAction : std::uint8_t { laNone, laClearLog, laBackupLog };
enum TQVXExitCode : std::uint8_t { ecQuit, ecReboot, ecRestart };
enum TQVXEditMode : std::uint8_t { emInsert, emShift, emCtrl, emAlt, emCaps, emNum, emScroll };
using TQVXEditModes = TSet<TQVXEditMode, std::uint8_t>;

using TQVXExceptionEvent = TMethod<void(TObject* sender, const std::exception& e, bool& cancel)>;
using TQVXMaxLogSizeEvent = TMethod<void(TObject* sender, const String& logName, bool& cancel)>;
using TQVXOnHeaderWrite = TMethod<void(TObject* sender, TStringList& target)>;
// data holds exactly size bytes (null when size is 0), valid only during the call.
using TQVXOnReceiveData = TMethod<void(TObject* sender, const void* data, std::int32_t size)>;

// SetAppProperties flags that allow theming of the non-client area and of the controls.
constexpr unsigned QVXThemeAppPropertiesAll = 3;

class IQVXThemeEnvironment {
public:
    virtual ~IQVXThemeEnvironment() = default;
    // The platform's style services can theme at all.
    virtual bool StylesAvailable() = 0;
    // A visual style is active in the system.
    virtual bool ThemeActive() = 0;
    // Themes are in use for this program: available, the program themed, a style active.
    virtual bool ThemesInUse() = 0;
    // The program-wide theme properties (0, or QVXThemeAppPropertiesAll).
    virtual void SetAppProperties(unsigned flags) = 0;
    // The platform's own reaction to a switch of the theme settings: it reads the theme anew.
    virtual void ApplicationThemeChanged() = 0;
    // Passes the change to the open forms: each gets CM_QVXTHEMECHANGED; a visible one then
    // gives CM_QVXTHEMECHANGED to its direct controls, WM_THEMECHANGED to every windowed
    // control below it whose window exists (depth first), and, unless qvxOnly, WM_THEMECHANGED
    // to itself.
    virtual void NotifyForms(bool qvxOnly) = 0;
};

// The environment of this build (see above).
IQVXThemeEnvironment& PlatformThemeEnvironment();

// The system exit requests QuitWindows makes (the values of ExitWindowsEx).
constexpr unsigned QVXExitLogOff = 0x0000;
constexpr unsigned QVXExitShutdown = 0x0001;
constexpr unsigned QVXExitReboot = 0x0002;
constexpr unsigned QVXExitForce = 0x0004;
constexpr unsigned QVXExitForceIfHung = 0x0010;

class IQVXAppEnvironment {
public:
    virtual ~IQVXAppEnvironment() = default;
    // The running program's full path.
    virtual String ProgramPath() = 0;
    // The platform application's title.
    virtual String Title() = 0;
    virtual void SetTitle(const String& title) = 0;
    // The folder of a path prefix with its trailing separator; empty for ppFixed and for
    // folders the system cannot name.
    virtual String PrefixDirectory(TQVXPathPrefix prefix) = 0;
    // The local date and time.
    virtual TDateTime Now() = 0;
    // Handles the messages waiting now.
    virtual void ProcessMessages() = 0;
    // Shows the exception to the user as the platform application does.
    virtual void ShowException(const std::exception& e) = 0;
    // Enables the shutdown privilege in the process's token; false when it cannot.
    virtual bool EnableShutdownPrivilege() = 0;
    // The system's exit request with QVXExit... flags; true when the system accepted it.
    virtual bool RequestSystemExit(unsigned flags) = 0;
    // Tells the platform application to end its message loop.
    virtual void TerminateApplication() = 0;
};

// The environment of this build: the platform application and the system on Windows; the
// process's path, a stored title and no exit request elsewhere.
IQVXAppEnvironment& PlatformAppEnvironment();

using TQVXThemeChangeHandler = TMethod<void()>;

#ifdef _WIN32
class TQVXIniCtrl;
#endif

class TQVXApplication : public TComponent {
public:
    QVX_CLASS_NAME(TQVXApplication)
    // environment null: PlatformAppEnvironment(). On Windows the constructor detects a previous
    // instance of the program (see IsPrevRunning) unless the library sits in a DLL.
    explicit TQVXApplication(TComponent* owner = nullptr,
                             IQVXAppEnvironment* environment = nullptr);
    ~TQVXApplication() override;

    // [aoMouseCtrlActive, aoLogAlwaysClear, aoLogHeader, aoLogNr] by default.
    TQVXApplicationOptions GetOptions() const noexcept { return m_options; }
    void SetOptions(TQVXApplicationOptions options) noexcept { m_options = options; }

    // --- theme settings ---
    // The mode that components with ThemeGlobalMode set follow instead of their own. A change
    // runs DoThemeChange.
    TQVXThemeMode GetThemeGlobalMode() const noexcept { return m_globalThemeMode; }
    void SetThemeGlobalMode(TQVXThemeMode mode);

    // The stored switch, true by default, as far as the platform themes this program now.
    bool GetUseXPThemes();
    // Turning it on where no visual style is active changes nothing. A change tells the
    // platform (theme properties on, or off unless UseXPThemesQVXOnly) and runs DoThemeChange.
    void SetUseXPThemes(bool use);
    // Only the library's own controls follow the theme: forms get no WM_THEMECHANGED.
    bool GetUseXPThemesQVXOnly() const noexcept { return m_qvxOnly; }
    void SetUseXPThemesQVXOnly(bool qvxOnly);
    // The platform can theme and a visual style is active.
    bool GetXPThemesSupported();
    // ttmNone always, ttmPlatform where the platform can theme, ttmNative never (no renderer
    // comes with the library).
    bool GetThemeModeSupported(TQVXThemeMode mode);
    // Only stored.
    bool GetXPManifestAvailable() const noexcept { return m_manifest; }
    void SetXPManifestAvailable(bool available) noexcept { m_manifest = available; }
    bool GetThemeUseColorProperty() const noexcept { return m_themeUseColorProperty; }
    void SetThemeUseColorProperty(bool use) noexcept { m_themeUseColorProperty = use; }

    // Passes a theme change to the open forms (IQVXThemeEnvironment::NotifyForms), then runs
    // the theme-change handlers in the order they were added.
    void DoThemeChange();
    // A handler already added is not added twice.
    void AddThemeChangeHandler(const TQVXThemeChangeHandler& handler);
    void RemoveThemeChangeHandler(const TQVXThemeChangeHandler& handler);

    IQVXThemeEnvironment& GetThemeEnvironment() const noexcept { return *m_themeEnvironment; }
    // Tests put their own in; null goes back to PlatformThemeEnvironment().
    void SetThemeEnvironment(IQVXThemeEnvironment* environment) noexcept;

    IQVXAppEnvironment& GetAppEnvironment() const noexcept { return *m_environment; }

    // --- log file ---
    // The resolved name. Setting a blank name chooses the program's path with ".LOG"; a name
    // without extension gets ".LOG"; unless LogPrefix is ppFixed, the prefix's folder replaces
    // the name's own (default: the program's folder).
    const String& GetLogName() const noexcept { return m_logName; }
    void SetLogName(const String& name);
    TQVXPathPrefix GetLogPrefix() const noexcept { return m_logPrefix; }
    // A change resolves the current name again.
    void SetLogPrefix(TQVXPathPrefix prefix);
    // "#tdl" by default (see FormatLogLine).
    const String& GetLogMask() const noexcept { return m_mask; }
    void SetLogMask(const String& mask) { m_mask = mask; }
    // The size above which a write runs OnMaxLogSize and LogMaxAction; 100 or less (the
    // default -1) never checks.
    std::int32_t GetLogMaxsize() const noexcept { return m_logMaxSize; }
    void SetLogMaxsize(std::int32_t size) noexcept { m_logMaxSize = size; }
    TQVXLogAction GetLogMaxAction() const noexcept { return m_logAction; }
    void SetLogMaxAction(TQVXLogAction action) noexcept { m_logAction = action; }
    // The normal lines written since start-up (the number the next line's counter follows).
    std::int32_t GetLogCounter() const noexcept { return m_counter; }

    // Writes one value to the log file (UTF-8, lines ended by CR LF): "#CR" an empty line,
    // "#Header" the header, "#Line" 80 asterisks, anything else a counted line by LogMask.
    // The first write since start-up starts the file afresh with aoLogAlwaysClear and puts the
    // header on top with aoLogHeader. A file that cannot be opened or written is left alone
    // without an error.
    void LogWrite(const String& value);
    // Logs the exception being handled (nothing outside a handler) with its sender.
    void LogException(TObject* sender);
    // OnException first; unless it cancels, the exception is logged (aoLogException) and shown
    // by the platform application. Fits the platform application's OnException.
    void HandleException(TObject* sender, const std::exception& e);

    TQVXMaxLogSizeEvent OnMaxLogSize;
    TQVXOnHeaderWrite OnHeaderWrite;
    TQVXExceptionEvent OnException;

    // --- stopwatch ---
    void STWStart() noexcept;
    // Milliseconds since STWStart, truncated.
    std::int32_t STWStop() const noexcept;
    // Seconds since STWStart; 0 when the counter has no frequency.
    double STWStopExt() const noexcept;
    // Counts per second of the high-resolution counter.
    double GetTimerFrequency() const noexcept { return static_cast<double>(m_timerFrequency); }

    // --- previous instance ---
    // Another process of this program file (same full path) ran first and is still running:
    // the block names a live monitor window of a process of this program file. A block that
    // names anything else (another program created it, or its first instance ended while a
    // later one kept it open) is taken over, and this instance becomes the first.
    bool GetIsPrevRunning() const noexcept { return m_isPrevRunning; }
    // The largest payload SendDataToPrevApp sends, in bytes (1 MiB).
    static constexpr std::int32_t kMaxSendDataSize = 1 << 20;
    // Sends size bytes to the first instance and returns after its receivers ran. Raises
    // EInvalidOperation "No previous app instance running." without one, and EInvalidOperation
    // before sending for a negative size, null data of a positive size or more than
    // kMaxSendDataSize bytes; and for a window that no longer belongs to a process of this
    // program file, or a first instance that does not take the data within SendDataTimeout.
    void SendDataToPrevApp(const void* data, std::int32_t size);
    // How long SendDataToPrevApp waits for the first instance, in milliseconds: 5000 by
    // default; 0 is taken as 1.
    std::uint32_t GetSendDataTimeout() const noexcept { return m_sendDataTimeout; }
    void SetSendDataTimeout(std::uint32_t milliseconds) noexcept {
        m_sendDataTimeout = milliseconds == 0 ? 1 : milliseconds;
    }
    // Receivers of the data later instances send, called from the last registered to the
    // first. The same method (object and member) is registered once.
    void RegisterDataReceiver(const TQVXOnReceiveData& receiver);
    void UnregisterDataReceiver(const TQVXOnReceiveData& receiver);
    int DataReceiverCount() const noexcept { return static_cast<int>(m_dataReceivers.size()); }

    // --- others ---
    const String& GetCompany() const noexcept { return m_company; }
    void SetCompany(const String& company) { m_company = company; }
    const String& GetVersion() const noexcept { return m_version; }
    void SetVersion(const String& version) { m_version = version; }
    // "Software\Company\Title\Version\" (see DefaultRegPath).
    String GetDefaultRegPath();
    // The platform application's title.
    String GetUnicodeTitle();
    void SetUnicodeTitle(const String& title);
    // Logs off (ecRestart), or with the shutdown privilege shuts down (ecQuit) or reboots
    // (ecReboot), forcing only the programs that do not respond; true when the system accepted
    // the request, and then the platform application is told to terminate.
    bool QuitWindows(TQVXExitCode code);

    TQVXEditModes GetEditMode() const noexcept { return m_editMode; }
    // A change raises OnEditModeChange.
    void SetEditMode(TQVXEditModes mode);
    TNotifyEvent OnEditModeChange;
    // Only stored, for the controls that use them.
    std::uint8_t GetDlgEffectDelay() const noexcept { return m_effectDelay; }
    void SetDlgEffectDelay(std::uint8_t delay) noexcept { m_effectDelay = delay; }
    TObject* GetMsgBox() const noexcept { return m_msgBoxStyle; }
    void SetMsgBox(TObject* style) noexcept { m_msgBoxStyle = style; }

#ifdef _WIN32
    // The application window of the first instance (its monitor window: the platform layer has
    // no application window of its own); null when no previous instance runs.
    HWND GetPreviouseAppWin() const noexcept {
        return m_previousAppWin;
    }
    // This instance's monitor window; null unless it is the first instance.
    HWND GetMonitorWindow() const noexcept {
        return m_monWnd.Get();
    }

    // --- application timers ---
    // A timer on the owned pool (minimum interval 50 ms: the interval must be a multiple of 50
    // and at least 50, else the pool raises) with the identifier of the lowest free slot,
    // $FD01..$FDFA; 0 when all 250 are taken.
    std::uint16_t AddTimer(std::uint16_t interval, TNotifyEvent callProc);
    std::uint16_t AddTimerExt(std::uint16_t interval, std::int32_t callCount, bool enabled,
                              TNotifyEvent callProc);
    // Only identifiers AddTimer handed out; any other is ignored.
    void RemoveTimer(std::uint16_t ident);
    TQVXTimerItem* GetTimer(std::uint16_t ident) const noexcept;
    TQVXTimerPool* GetTimers() const noexcept {
        return m_timerPool.get();
    }

    // --- bitmaps and metrics ---
    // The owned 8 x 8 checkerboard of white and color (see BrushPatternPixel).
    TBitmap* GetBrushBitmap(TColor color);
    // A copy of the black brush bitmap, made on first read.
    TBitmap* GetPatternBitmap();
    // Null until assigned; assigning copies the bitmap (null empties the copy).
    TBitmap* GetCheckBitmap() const noexcept {
        return m_checkBitmap.get();
    }
    void SetCheckBitmap(const TBitmap* bitmap);
    // One glyph of CheckBitmap (six across); 0 while none is assigned.
    int GetCheckCustomWidth() const noexcept;
    int GetCheckCustomHeight() const noexcept;
    // One glyph of the system's check-box bitmap (four across, three down).
    int GetCheckDefWidth() const noexcept {
        return m_checkWidth;
    }
    int GetCheckDefHeight() const noexcept {
        return m_checkHeight;
    }

    // The owned settings component, made on first use (defined with the settings component).
    TQVXIniCtrl* GetIni();
#endif

private:
    // Calls the receivers with what a later instance sent.
    void ReceiveData(const void* data, std::int32_t size);
    // The header block; none when a handler freed this object.
    std::optional<String> HeaderText(const TAliveToken& alive);
#ifdef _WIN32
    void SendToPreviousInstance(const void* data, std::int32_t size);
    void DetectPreviousInstance();
    // The first instance's windows from the block (a later instance only).
    void ReadPreviousInstanceBlock();
    void CreateMonitorWindow();
    // Empties the block when it still names this instance, so that a later start need not
    // find out that it is stale.
    void ReleasePreviousInstanceBlock() noexcept;
    friend struct THiddenWindowOf<TQVXApplication>;
    bool HiddenWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void ReadCheckMetrics();
#endif

    IQVXAppEnvironment* m_environment;
    String m_mask = u"#tdl";
    String m_company;
    String m_version;
    TQVXApplicationOptions m_options{aoMouseCtrlActive, aoLogAlwaysClear, aoLogHeader, aoLogNr};
    // The settings component, held as a component: its class lives in a layer above this one.
    std::unique_ptr<TComponent> m_iniCtrl;
    TQVXEditModes m_editMode{emInsert};
    std::uint8_t m_effectDelay = 3;
    TQVXPathPrefix m_logPrefix = ppProgram;
    String m_logName;
    std::int32_t m_logMaxSize = -1;
    bool m_logWritten = false; // a write succeeded since start-up
    std::int32_t m_counter = 0;
    TQVXLogAction m_logAction = laNone;
    std::int64_t m_timerFrequency = 0;
    std::int64_t m_startTime = 0;
    TObject* m_msgBoxStyle = nullptr;
    bool m_isPrevRunning = false;
    std::uint32_t m_sendDataTimeout = 5000;
    std::vector<TQVXOnReceiveData> m_dataReceivers;
    bool m_qvxOnly = false;
    bool m_useXPThemes = true;
    bool m_manifest = false;
    bool m_themeUseColorProperty = true;
    TQVXThemeMode m_globalThemeMode = ttmPlatform;
    IQVXThemeEnvironment* m_themeEnvironment = &PlatformThemeEnvironment();
    std::vector<TQVXThemeChangeHandler> m_themeChangeHandlers;
#ifdef _WIN32
    TKernelHandle m_mHandle;
    HWND m_prevMonWnd = nullptr;
    HWND m_previousAppWin = nullptr;
    std::unique_ptr<TQVXTimerPool> m_timerPool;
    TQVXTimerSlots m_timerSlots;
    std::unique_ptr<TBitmap> m_monoPattern;
    std::unique_ptr<TBitmap> m_patternBitmap;
    TColor m_lastColor = clNone;
    std::unique_ptr<TBitmap> m_checkBitmap;
    int m_checkWidth = 0;
    int m_checkHeight = 0;
    // Last: destroyed first, so that no message reaches a half-destroyed object.
    TWindowHandle m_monWnd;
#endif
};

TQVXApplication& QVXApplication();

} // namespace qvx
