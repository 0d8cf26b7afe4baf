// The emulated task dialog against the platform's: the time from Execute to the created
// notification and to the first painted frame for the "Complex demo" page, and the time to
// change the content (set element text) and repaint.
//
// The platform's dialog is fast in some processes and several times slower in others, so one
// process says little: each provider runs in several processes of its own (taking turns), each
// process keeps its best of several runs, and the table gives the median of those bests with
// their spread (min-max), and the ratios emulated / platform of the medians. The table is also
// written to a dated file.
//
// --profile samples the emulated dialog's creation instead (Execute to created, many dialogs in
// one process): another thread stops the dialog's thread every half millisecond and walks
// its stack; the return addresses go to a file, one sample a line, relative to the program's
// image base (other modules' by name), for scripts/bench-taskdialog-profile.sh to name with
// addr2line and sum up.
//
//   qvx_taskdialog_bench [--results DIR] [--processes N] [--runs N]
//   qvx_taskdialog_bench --profile FILE [--dialogs N]
//   qvx_taskdialog_bench --child platform|emulated --runs N      (one process of the above)
#include <taskdialog/QVXTaskDialogTemplate.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#if defined(__x86_64__) || defined(_M_X64)
#include <tlhelp32.h>
#endif

using namespace qvx;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTextChanges = 50;

struct Figures {
    double toCreated = 1e9;      // ms
    double toFirstPaint = 1e9;   // ms
    double textAndRepaint = 1e9; // ms per change
};

Clock::time_point g_start;
HWND g_dialog = nullptr;
bool g_paintSeen = false;
double g_firstPaint = 0;
// Set between Execute and the created notification while profiling.
std::atomic<bool> g_sampling{false};

// Notes the dialog's first WM_PAINT as it is taken from the queue; the empty message posted
// behind it comes back once that paint has run.
LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp) {
    auto* msg = reinterpret_cast<MSG*>(lp);
    if (code == HC_ACTION && wp == PM_REMOVE && g_dialog) {
        if (!g_paintSeen && msg->message == WM_PAINT &&
            (msg->hwnd == g_dialog || IsChild(g_dialog, msg->hwnd))) {
            g_paintSeen = true;
            PostThreadMessageW(GetCurrentThreadId(), WM_APP + 77, 0, 0);
        } else if (g_paintSeen && g_firstPaint == 0 && msg->message == WM_APP + 77) {
            g_firstPaint =
                std::chrono::duration<double, std::milli>(Clock::now() - g_start).count();
            PostMessageW(g_dialog, WM_APP + 78, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

void ComplexDemo(TQVXTaskDialog& d) {
    d.SetTitle(u"TaskDialog demo");
    d.SetMainInstruction(u"Complex demo");
    d.SetContent(u"Timer: 0 s (0 ms)");
    d.SetCommonButtons({tdcbOk, tdcbCancel});
    d.GetButtons()->Add()->SetCaption(u"&First");
    d.GetButtons()->Add()->SetCaption(u"Second");
    for (const char16_t* caption : {u"Radio 1", u"Radio 2", u"Radio 3"})
        d.GetRadioButtons()->Add()->SetCaption(caption);
    d.SetVerificationText(u"Verification");
    d.SetExpandedInformation(u"Expanded information");
    d.SetFooterText(u"Footer text");
    d.SetMainIcon(tdiShield);
    d.SetFooterIcon(tdiError);
    d.SetFlags({tdfUseCommandLinks, tdfNoDefaultRadioButton, tdfVerificationFlagChecked,
                tdfShowProgressBar, tdfExpandFooterArea});
}

// One run of the page on one provider, its figures kept where they beat best's. Without text
// changes the dialog closes as soon as it is created (profiling).
void MeasureOnce(bool emulated, Figures& best, bool textChanges = true) {
    if (emulated)
        SelectEmulatedProvider();
    else
        SelectPlatformProvider();
    TQVXTaskDialog dialog(nullptr);
    ComplexDemo(dialog);
    double created = 0;
    double perChange = 0;
    dialog.OnCreated = [&](TObject*) {
        g_sampling = false;
        created = std::chrono::duration<double, std::milli>(Clock::now() - g_start).count();
        g_dialog = dialog.GetHandle();
        if (!textChanges)
            PostMessageW(g_dialog, TDM_CLICK_BUTTON, IDOK, 0);
    };
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
    g_paintSeen = false;
    g_firstPaint = 0;
    g_dialog = nullptr;
    bool done = false;
    auto step = [&] {
        if (done || g_firstPaint == 0 || !textChanges)
            return;
        done = true;
        const auto t0 = Clock::now();
        for (int i = 0; i < kTextChanges; ++i) {
            const std::wstring text = L"Timer: " + std::to_wstring(i) + L" s";
            SendMessageW(g_dialog, TDM_SET_ELEMENT_TEXT, TDE_CONTENT,
                         reinterpret_cast<LPARAM>(text.c_str()));
            RedrawWindow(g_dialog, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        perChange =
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kTextChanges;
        PostMessageW(g_dialog, TDM_CLICK_BUTTON, IDOK, 0);
    };
    // The changes run from the timer notification after the first paint (both providers
    // send it from their message loop), then the dialog closes.
    dialog.SetFlags(dialog.GetFlags() + tdfCallbackTimer);
    dialog.OnTimer = [&](TObject*, std::uint32_t) { step(); };
    g_start = Clock::now();
    g_sampling = !textChanges;
    dialog.Execute(nullptr);
    g_sampling = false;
    UnhookWindowsHookEx(hook);
    best.toCreated = std::min(best.toCreated, created);
    if (g_firstPaint > 0)
        best.toFirstPaint = std::min(best.toFirstPaint, g_firstPaint);
    if (perChange > 0)
        best.textAndRepaint = std::min(best.textAndRepaint, perChange);
}

// --- several processes ------------------------------------------------------------------------

// Runs this program with the arguments and returns what it wrote to its standard output.
std::string RunChild(const std::wstring& arguments) {
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return {};
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = L"\"" + std::wstring(self) + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            output.append(buffer, got);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return output;
}

struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

int RunChildMode(const std::string& provider, int runs) {
    Figures best;
    for (int run = 0; run < runs; ++run)
        MeasureOnce(provider == "emulated", best);
    std::printf("%.4f %.4f %.4f\n", best.toCreated, best.toFirstPaint, best.textAndRepaint);
    return 0;
}

// --- profile ----------------------------------------------------------------------------------

#if defined(__x86_64__) || defined(_M_X64)

// A loaded module's address range and its function table (the unwind data of x64 code).
struct Module {
    DWORD64 base = 0;
    DWORD64 end = 0;
    const RUNTIME_FUNCTION* functions = nullptr;
    std::size_t count = 0;
    std::string name;
};

std::vector<Module> LoadedModules() {
    std::vector<Module> modules;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE)
        return modules;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more;
         more = Module32NextW(snapshot, &entry)) {
        Module m;
        m.base = reinterpret_cast<DWORD64>(entry.modBaseAddr);
        m.end = m.base + entry.modBaseSize;
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(m.base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(m.base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& table =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXCEPTION];
        m.functions = reinterpret_cast<const RUNTIME_FUNCTION*>(m.base + table.VirtualAddress);
        m.count = table.VirtualAddress ? table.Size / sizeof(RUNTIME_FUNCTION) : 0;
        for (const wchar_t* c = entry.szModule; *c; ++c)
            m.name += static_cast<char>(*c < 128 ? *c : '?');
        modules.push_back(std::move(m));
    }
    CloseHandle(snapshot);
    return modules;
}

// Stops the thread every half millisecond while g_sampling is set and walks its stack. While
// the thread is stopped nothing here takes a lock or allocates (the stopped thread may hold
// the heap's or the loader's): the modules and their function tables are read beforehand, the
// function entries are looked up here, and the frames go into a fixed array.
class StackSampler {
public:
    static constexpr int kDepth = 128;
    struct Frame {
        int module = -1; // index in modules(), -1: none known
        DWORD64 offset = 0;
    };

    explicit StackSampler(DWORD thread)
        : m_modules(LoadedModules()), m_thread(OpenThread(THREAD_ALL_ACCESS, FALSE, thread)) {
        m_worker = std::thread([this] { Loop(); });
    }
    ~StackSampler() {
        m_stop = true;
        m_worker.join();
        CloseHandle(m_thread);
    }
    const std::vector<Module>& modules() const { return m_modules; }
    const std::vector<std::vector<Frame>>& Samples() const { return m_samples; }

private:
    const Module* Find(DWORD64 pc, int& index) const {
        for (std::size_t i = 0; i < m_modules.size(); ++i)
            if (pc >= m_modules[i].base && pc < m_modules[i].end) {
                index = static_cast<int>(i);
                return &m_modules[i];
            }
        index = -1;
        return nullptr;
    }
    static const RUNTIME_FUNCTION* Lookup(const Module& m, DWORD64 pc) {
        const auto rva = static_cast<DWORD>(pc - m.base);
        std::size_t lo = 0, hi = m.count;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (rva < m.functions[mid].BeginAddress)
                hi = mid;
            else if (rva >= m.functions[mid].EndAddress)
                lo = mid + 1;
            else
                return &m.functions[mid];
        }
        return nullptr;
    }

    void Loop() {
        Frame frames[kDepth];
        while (!m_stop) {
            const auto next = Clock::now() + std::chrono::microseconds(500);
            while (Clock::now() < next)
                std::this_thread::yield();
            if (!g_sampling)
                continue;
            if (SuspendThread(m_thread) == static_cast<DWORD>(-1))
                continue;
            int depth = 0;
            CONTEXT context{};
            context.ContextFlags = CONTEXT_FULL;
            if (g_sampling && GetThreadContext(m_thread, &context)) {
                const DWORD64 stackTop = context.Rsp + (1u << 20);
                while (depth < kDepth && context.Rip && context.Rsp < stackTop) {
                    const DWORD64 pc = context.Rip;
                    int index = -1;
                    const Module* m = Find(depth ? pc - 1 : pc, index);
                    frames[depth++] = {index, m ? pc - m->base : pc};
                    const RUNTIME_FUNCTION* function =
                        m ? Lookup(*m, depth > 1 ? pc - 1 : pc) : nullptr;
                    if (!m)
                        break; // code without unwind data: the walk ends here
                    if (!function) {
                        // A leaf function: the return address is on the top of the stack.
                        context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
                        context.Rsp += 8;
                        continue;
                    }
                    PVOID handlerData = nullptr;
                    DWORD64 establisher = 0;
                    RtlVirtualUnwind(UNW_FLAG_NHANDLER, m->base, pc,
                                     const_cast<RUNTIME_FUNCTION*>(function), &context,
                                     &handlerData, &establisher, nullptr);
                }
            }
            ResumeThread(m_thread);
            if (depth > 0)
                m_samples.emplace_back(frames, frames + depth);
        }
    }

    std::vector<Module> m_modules;
    HANDLE m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<std::vector<Frame>> m_samples;
    std::thread m_worker;
};

int RunProfile(const std::string& file, int dialogs) {
    Figures warm;
    MeasureOnce(true, warm, false); // classes registered, resources cached, as in a program
    Figures best;
    std::vector<std::vector<StackSampler::Frame>> samples;
    std::vector<Module> modules;
    double total = 0;
    {
        StackSampler sampler(GetCurrentThreadId());
        modules = sampler.modules();
        for (int i = 0; i < dialogs; ++i) {
            Figures one;
            MeasureOnce(true, one, false);
            total += one.toCreated;
            best.toCreated = std::min(best.toCreated, one.toCreated);
        }
        samples = sampler.Samples();
    }
    std::ofstream out(file);
    char head[256];
    std::snprintf(head, sizeof head,
                  "# %d dialogs, Execute to created: mean %.2f ms, best %.2f ms\n", dialogs,
                  total / dialogs, best.toCreated);
    out << head;
    // One sample a line, innermost frame first: MODULE+OFFSET, the program's own as
    // +OFFSET from its image base (MODULE is ? where no module holds the address).
    const auto self = reinterpret_cast<DWORD64>(GetModuleHandleW(nullptr));
    for (const auto& stack : samples) {
        for (std::size_t i = 0; i < stack.size(); ++i) {
            const StackSampler::Frame& f = stack[i];
            const std::string name = f.module < 0 ? "?"
                                     : modules[static_cast<std::size_t>(f.module)].base == self
                                         ? ""
                                         : modules[static_cast<std::size_t>(f.module)].name;
            char address[24];
            std::snprintf(address, sizeof address, "+%llx",
                          static_cast<unsigned long long>(f.offset));
            out << (i ? " " : "") << name << address;
        }
        out << "\n";
    }
    std::printf("%s%zu samples written to %s\n", head, samples.size(), file.c_str());
    return 0;
}

#else

int RunProfile(const std::string&, int) {
    std::fprintf(stderr,
                 "qvx_taskdialog_bench: --profile walks x64 stacks; use the 64-bit build\n");
    return 1;
}

#endif

} // namespace

int main(int argc, char** argv) {
    std::string resultsDir = ".";
    std::string child;
    std::string profile;
    int processes = 5;
    int runs = 9;
    int dialogs = 300;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--results")
            resultsDir = argv[++i];
        else if (option == "--child")
            child = argv[++i];
        else if (option == "--profile")
            profile = argv[++i];
        else if (option == "--processes")
            processes = std::max(1, std::atoi(argv[++i]));
        else if (option == "--runs")
            runs = std::max(1, std::atoi(argv[++i]));
        else if (option == "--dialogs")
            dialogs = std::max(1, std::atoi(argv[++i]));
    }
    EnsureTaskDialogProviders();
    if (!PlatformTaskDialogEntryPoints().indirect) {
        std::fprintf(stderr, "qvx_taskdialog_bench: the platform's task dialog is missing\n");
        return 1;
    }
    if (!child.empty())
        return RunChildMode(child, runs);
    if (!profile.empty())
        return RunProfile(profile, dialogs);

    // The providers take turns, process by process, so that a slower spell of the machine
    // falls on both.
    std::vector<double> figures[2][3];
    const std::wstring runsArgument = L" --runs " + std::to_wstring(runs);
    for (int p = 0; p < processes; ++p) {
        for (int provider = 0; provider < 2; ++provider) {
            const std::string out =
                RunChild((provider ? L"--child emulated" : L"--child platform") + runsArgument);
            double created = 0, paint = 0, text = 0;
            if (std::sscanf(out.c_str(), "%lf %lf %lf", &created, &paint, &text) != 3) {
                std::fprintf(stderr, "qvx_taskdialog_bench: a child process gave no figures\n");
                return 1;
            }
            figures[provider][0].push_back(created);
            figures[provider][1].push_back(paint);
            figures[provider][2].push_back(text);
        }
    }
    static const char* const kNames[3] = {"Execute to created", "Execute to first paint",
                                          "set text and repaint"};
    std::string table;
    char line[256];
    std::snprintf(line, sizeof line,
                  "Complex demo, %s build, %d processes per provider, each the best of %d runs "
                  "(ms):\n"
                  "median of the processes' bests [min-max]; ratio = emulated / platform "
                  "medians\n",
                  sizeof(void*) == 8 ? "64-bit" : "32-bit", processes, runs);
    table += line;
    std::snprintf(line, sizeof line, "%-24s %22s %22s %7s\n", "", "platform", "emulated", "ratio");
    table += line;
    for (int m = 0; m < 3; ++m) {
        const Spread platform = SpreadOf(figures[0][m]);
        const Spread emulated = SpreadOf(figures[1][m]);
        char platformText[64], emulatedText[64];
        std::snprintf(platformText, sizeof platformText, "%7.2f [%6.2f-%6.2f]", platform.median,
                      platform.min, platform.max);
        std::snprintf(emulatedText, sizeof emulatedText, "%7.2f [%6.2f-%6.2f]", emulated.median,
                      emulated.min, emulated.max);
        std::snprintf(line, sizeof line, "%-24s %22s %22s %7.2f\n", kNames[m], platformText,
                      emulatedText, emulated.median / platform.median);
        table += line;
    }
    table += "per process (platform | emulated), created / first paint / text:\n";
    for (int p = 0; p < processes; ++p) {
        const auto i = static_cast<std::size_t>(p);
        std::snprintf(line, sizeof line, "  %d: %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f\n", p + 1,
                      figures[0][0][i], figures[0][1][i], figures[0][2][i], figures[1][0][i],
                      figures[1][1][i], figures[1][2][i]);
        table += line;
    }
    std::fputs(table.c_str(), stdout);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M", std::gmtime(&now));
    std::ofstream(resultsDir + "/taskdialog-" + stamp + ".txt") << table;
    return 0;
}
