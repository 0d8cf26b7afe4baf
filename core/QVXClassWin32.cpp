// The Windows part of the application object: its platform environment, the previous-instance
// detector and its data channel, the application timers, the shared bitmaps and the check-box
// metrics.
#include <core/QVXClass.h>

#include <platform/controls/Application.h>
#include <platform/controls/Barrier.h>
#include <platform/controls/Forms.h>
#include <platform/controls/WindowClass.h>

#include <windows.h>

#include <reason.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace qvx {

static_assert(QVXExitLogOff == EWX_LOGOFF && QVXExitShutdown == EWX_SHUTDOWN &&
              QVXExitReboot == EWX_REBOOT && QVXExitForce == EWX_FORCE &&
              QVXExitForceIfHung == EWX_FORCEIFHUNG);

namespace {

constexpr wchar_t kMonitorClass[] = L"QVXApplicationMonitor";
constexpr WORD kCheckBoxesBitmap = 32759; // OBM_CHECKBOXES
// Starts of one program take turns at the block; a lock held longer (another program may hold
// it on purpose) is waited for no longer than this.
constexpr DWORD kStartLockWait = 5000;

String ModulePath(HMODULE module) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return String();
        if (length < buffer.size())
            return FromWide(buffer.data(), length);
        buffer.resize(buffer.size() * 2); // truncated: the path is longer than the buffer
    }
}

// Window handles are 32-bit values on 64-bit Windows too, sign-extended into the pointer.
std::uint32_t HandleWord(const void* handle) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

HWND WindowOfWord(std::uint32_t word) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(word)));
}

// Volume and file index: the same file under any of its names.
struct TFileIdentity {
    DWORD Volume = 0;
    DWORD IndexHigh = 0;
    DWORD IndexLow = 0;
};

bool IdentityOf(const String& path, TFileIdentity& identity) {
    TFileHandle file(::CreateFileW(AsWide(path), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.Valid() || !::GetFileInformationByHandle(file, &info))
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool SameFile(const String& a, const String& b) {
    TFileIdentity first;
    TFileIdentity second;
    if (IdentityOf(a, first) && IdentityOf(b, second))
        return first.Volume == second.Volume && first.IndexHigh == second.IndexHigh &&
               first.IndexLow == second.IndexLow;
    return SameText(a, b);
}

String ProcessImagePath(DWORD processId) {
    TKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.Valid())
        return String();
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        if (::QueryFullProcessImageNameW(process, 0, buffer.data(), &size))
            return FromWide(buffer.data(), size);
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= 32768)
            return String();
        buffer.resize(buffer.size() * 2);
    }
}

// Whether the window belongs to a process that runs the program file at programPath.
bool WindowRunsProgram(HWND window, const String& programPath) {
    DWORD processId = 0;
    if (!::GetWindowThreadProcessId(window, &processId) || processId == 0)
        return false;
    if (processId == ::GetCurrentProcessId())
        return true;
    const String image = ProcessImagePath(processId);
    return !image.empty() && SameFile(image, programPath);
}

// A window that can receive the data of later starts of the program at programPath: a live
// monitor window of a process that runs that program file.
bool IsReceivingWindow(HWND window, const String& programPath) {
    if (window == nullptr || !::IsWindow(window))
        return false;
    wchar_t className[64] = {};
    const int length = ::GetClassNameW(window, className, 64);
    if (length <= 0 || std::wstring(className, static_cast<std::size_t>(length)) != kMonitorClass)
        return false;
    return WindowRunsProgram(window, programPath);
}

// Holds a mutex for a scope; the mutex may be missing or not taken, and then nothing is held.
class TMutexHold {
public:
    TMutexHold(HANDLE mutex, DWORD milliseconds) noexcept {
        if (mutex == nullptr)
            return;
        const DWORD waited = ::WaitForSingleObject(mutex, milliseconds);
        // An abandoned lock is held all the same: its owner died, maybe half-way.
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
            m_mutex = mutex;
    }
    TMutexHold(const TMutexHold&) = delete;
    TMutexHold& operator=(const TMutexHold&) = delete;
    ~TMutexHold() {
        if (m_mutex != nullptr)
            ::ReleaseMutex(m_mutex);
    }

private:
    HANDLE m_mutex = nullptr;
};

class TWindowsAppEnvironment final : public IQVXAppEnvironment {
public:
    String ProgramPath() override { return ModulePath(nullptr); }
    String Title() override { return Application()->GetTitle(); }
    void SetTitle(const String& title) override { Application()->SetTitle(title); }
    String PrefixDirectory(TQVXPathPrefix prefix) override { return PathOfPrefix(prefix, true); }
    TDateTime Now() override {
        SYSTEMTIME time{};
        ::GetLocalTime(&time);
        return EncodeDate(time.wYear, time.wMonth, time.wDay) +
               EncodeTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    }
    void ProcessMessages() override { Application()->ProcessMessages(); }
    void ShowException(const std::exception& e) override { Application()->ShowException(e); }
    bool EnableShutdownPrivilege() override {
        TKernelHandle token;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                                token.Receive()))
            return false;
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (!::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege",
                                     &privileges.Privileges[0].Luid))
            return false;
        ::SetLastError(ERROR_SUCCESS);
        if (!::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr))
            return false;
        // ERROR_NOT_ALL_ASSIGNED: the account does not hold the privilege.
        return ::GetLastError() == ERROR_SUCCESS;
    }
    bool RequestSystemExit(unsigned flags) override {
        return ::ExitWindowsEx(flags, SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER |
                                          SHTDN_REASON_FLAG_PLANNED) != FALSE;
    }
    void TerminateApplication() override { Application()->Terminate(); }
};

} // namespace

IQVXAppEnvironment& PlatformAppEnvironment() {
    static TWindowsAppEnvironment environment;
    return environment;
}

// --- previous instance -----------------------------------------------------------------------

void TQVXApplication::DetectPreviousInstance() {
    // Inside a DLL the block would speak for the host program.
    if (CodeModule() != ::GetModuleHandleW(nullptr))
        return;
    // The real program file names the block, whatever environment a test put in.
    const String programPath = ModulePath(nullptr);
    const String name = PrevInstanceBlockName(programPath);
    // A start never reads a block another start of the program is writing.
    const TKernelHandle lock(::CreateMutexW(nullptr, FALSE, AsWide(name + u".Start")));
    const TMutexHold hold(lock.Get(), kStartLockWait);
    TKernelHandle block(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                             TQVXPrevInstanceBlock::kSize, AsWide(name)));
    if (!block.Valid())
        return;
    {
        TMappedView view(::MapViewOfFile(block, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0,
                                         TQVXPrevInstanceBlock::kSize));
        auto* bytes = static_cast<std::uint8_t*>(view.Get());
        // The block's name is no secret: another program may have made it first, or written
        // into it, and a first instance that ended may have left it to a later one. Only a live
        // receiving window of this program makes this start a later one.
        if (bytes != nullptr) {
            const auto written = TQVXPrevInstanceBlock::Decode(bytes);
            const HWND monitor = WindowOfWord(written.MonitorWindow);
            if (IsReceivingWindow(monitor, programPath)) {
                m_isPrevRunning = true;
                m_prevMonWnd = monitor;
                m_previousAppWin = WindowOfWord(written.AppWindow);
            }
        }
        if (!m_isPrevRunning) {
            CreateMonitorWindow();
            if (bytes != nullptr) {
                TQVXPrevInstanceBlock written;
                written.Instance = HandleWord(::GetModuleHandleW(nullptr));
                // The platform layer has no application window: the monitor window stands for it.
                written.AppWindow = HandleWord(m_monWnd.Get());
                TCustomForm* mainForm = Application()->GetMainForm();
                if (mainForm && mainForm->HandleAllocated())
                    written.MainForm = HandleWord(mainForm->Handle());
                written.MonitorWindow = HandleWord(m_monWnd.Get());
                const auto encoded = written.Encode();
                std::copy(encoded.begin(), encoded.end(), bytes);
            }
        }
    }
    // Held open until the end: while it is, later starts find this instance.
    m_mHandle = std::move(block);
}

void TQVXApplication::ReleasePreviousInstanceBlock() noexcept {
    if (!m_mHandle.Valid() || !m_monWnd.Valid())
        return;
    const TMappedView view(::MapViewOfFile(m_mHandle, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0,
                                           TQVXPrevInstanceBlock::kSize));
    if (!view.Valid())
        return;
    auto* bytes = static_cast<std::uint8_t*>(view.Get());
    if (WindowOfWord(TQVXPrevInstanceBlock::Decode(bytes).MonitorWindow) == m_monWnd.Get())
        std::fill(bytes, bytes + TQVXPrevInstanceBlock::kSize, std::uint8_t{0});
}

void TQVXApplication::ReadPreviousInstanceBlock() {
    if (!m_mHandle.Valid())
        return;
    const TMappedView view(
        ::MapViewOfFile(m_mHandle, FILE_MAP_READ, 0, 0, TQVXPrevInstanceBlock::kSize));
    if (!view.Valid())
        return;
    const auto written =
        TQVXPrevInstanceBlock::Decode(static_cast<const std::uint8_t*>(view.Get()));
    m_previousAppWin = WindowOfWord(written.AppWindow);
    m_prevMonWnd = WindowOfWord(written.MonitorWindow);
}

void TQVXApplication::CreateMonitorWindow() {
    // Without it the program only has no channel: nothing is raised.
    m_monWnd.Reset(THiddenWindowOf<TQVXApplication>::Make(kMonitorClass, this));
}

bool TQVXApplication::HiddenWindowMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    // The window is the program's channel for as long as it runs: a close request from outside
    // (any program may send one) would leave the first instance deaf. The object destroys the
    // window itself.
    if (msg == WM_CLOSE) {
        result = 0;
        return true;
    }
    if (msg == WM_COPYDATA) {
        // Anyone may send here: only the byte count the message carries is trusted.
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (copy != nullptr && copy->cbData <= static_cast<DWORD>(INT32_MAX) &&
            (copy->cbData == 0 || copy->lpData != nullptr))
            ReceiveData(copy->lpData, static_cast<std::int32_t>(copy->cbData));
    }
    return false;
}

void TQVXApplication::SendToPreviousInstance(const void* data, std::int32_t size) {
    // A start close on the heels of the first may have found the block before the first
    // wrote its windows into it: it is read again.
    if (m_prevMonWnd == nullptr || !::IsWindow(m_prevMonWnd))
        ReadPreviousInstanceBlock();
    if (m_prevMonWnd == nullptr || !::IsWindow(m_prevMonWnd))
        throw EInvalidOperation(u"The previous app instance has no window to receive data.");
    // The block's name is no secret: any program may have created or rewritten it.
    if (!WindowRunsProgram(m_prevMonWnd, ModulePath(nullptr)))
        throw EInvalidOperation(u"The window named as the previous app instance belongs to "
                                u"another program: the data is not sent.");
    COPYDATASTRUCT copy{};
    copy.dwData = 0;
    copy.cbData = static_cast<DWORD>(size);
    copy.lpData = const_cast<void*>(data);
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(m_prevMonWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                               SMTO_ABORTIFHUNG, m_sendDataTimeout, &result))
        throw EInvalidOperation(u"The previous app instance did not take the data within " +
                                IntToStr(static_cast<std::int64_t>(m_sendDataTimeout)) + u" ms.");
}

// --- application timers ----------------------------------------------------------------------

std::uint16_t TQVXApplication::AddTimer(std::uint16_t interval, TNotifyEvent callProc) {
    return AddTimerExt(interval, -1, true, std::move(callProc));
}

std::uint16_t TQVXApplication::AddTimerExt(std::uint16_t interval, std::int32_t callCount,
                                           bool enabled, TNotifyEvent callProc) {
    // A slot whose identifier someone put into the pool directly is passed over.
    int slot = m_timerSlots.LowestFree();
    while (slot != 0 && m_timerPool->IndexOf(TQVXTimerSlots::IdentOf(slot)) >= 0)
        slot = m_timerSlots.LowestFree(slot + 1);
    if (slot == 0)
        return 0;
    const std::uint16_t ident = TQVXTimerSlots::IdentOf(slot);
    // The pool refuses an interval that is no multiple of its 50 ms with its own error.
    if (m_timerPool->AddTimerExt(ident, interval, callCount, enabled, std::move(callProc)) < 0)
        return 0;
    m_timerSlots.Take(slot);
    return ident;
}

void TQVXApplication::RemoveTimer(std::uint16_t ident) {
    const int slot = TQVXTimerSlots::SlotOf(ident);
    if (slot == 0 || !m_timerSlots.Used(slot))
        return;
    m_timerPool->RemoveTimer(ident);
    m_timerSlots.Release(slot);
}

TQVXTimerItem* TQVXApplication::GetTimer(std::uint16_t ident) const noexcept {
    return m_timerPool->GetTimer(ident);
}

// --- bitmaps and metrics ---------------------------------------------------------------------

void TQVXApplication::ReadCheckMetrics() {
    TBitmapHandle checkBoxes(::LoadBitmapW(nullptr, MAKEINTRESOURCEW(kCheckBoxesBitmap)));
    BITMAP info{};
    if (checkBoxes.Valid() && ::GetObjectW(checkBoxes, sizeof info, &info) != 0) {
        m_checkWidth = info.bmWidth / 4;
        m_checkHeight = info.bmHeight / 3;
    }
}

TBitmap* TQVXApplication::GetBrushBitmap(TColor color) {
    if (!m_patternBitmap) {
        auto bitmap = std::make_unique<TBitmap>(8, 8, pf24bit);
        TCanvas& canvas = bitmap->GetCanvas();
        canvas.GetBrush()->SetColor(clWhite);
        canvas.FillRect(TRect{0, 0, 8, 8});
        m_patternBitmap = std::move(bitmap);
        m_lastColor = clNone;
    }
    if (color != m_lastColor) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (BrushPatternPixel(x, y))
                    m_patternBitmap->SetPixel(x, y, color);
            }
        }
        m_lastColor = color;
    }
    return m_patternBitmap.get();
}

TBitmap* TQVXApplication::GetPatternBitmap() {
    if (!m_monoPattern) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(GetBrushBitmap(clBlack));
        m_monoPattern = std::move(copy);
    }
    return m_monoPattern.get();
}

void TQVXApplication::SetCheckBitmap(const TBitmap* bitmap) {
    // Copied aside first: a copy that fails leaves the old bitmap as it was.
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    m_checkBitmap = std::move(copy);
}

int TQVXApplication::GetCheckCustomWidth() const noexcept {
    return m_checkBitmap ? m_checkBitmap->GetWidth() / 6 : 0;
}

int TQVXApplication::GetCheckCustomHeight() const noexcept {
    return m_checkBitmap ? m_checkBitmap->GetHeight() : 0;
}

} // namespace qvx
