// Parsing and wrapping marked-up text costs time in proportion to its length: the time per KB
// of texts of 1 KB, 64 KB and 1 MB, each as a ratio of the 1 KB figure measured in the same
// run, for several kinds of text. The table is printed and written to a dated file.
//
//   qvx_html_bench [--measurer fixed|gdi] [--width PIXELS] [--results DIR]
//
// Kinds: one long word (broken at every line), many short words, many tags (styles, fonts,
// links, lists, breaks, inputs, entities), and texts shaped after the backward searches and
// lookups of the parser (many "&" without ";", many link ends after a long link, many checked
// radio buttons of one group, runs of breaks after long lines). Every figure is the best of
// several runs; the target is a ratio of at most 1.5.
//
// Memory: the peak of the heap bytes a parse of 1 MB of "a\t" holds (the text itself not
// counted), counted by the replaced global allocation functions of this program: the bytes
// asked for, without the allocator's own overhead. It is printed also against the size of the
// text and per item, the figures that tell what an item costs whatever the text's size.
#include <html/QVXHTMLUnit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <time.h>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef QVX_BENCH_BUILD_TYPE
#define QVX_BENCH_BUILD_TYPE "unknown"
#endif

using namespace qvx;

namespace {

// --- the heap bytes in use, and their peak ---------------------------------------------------

std::atomic<std::size_t> g_heapNow{0};
std::atomic<std::size_t> g_heapPeak{0};

// Each block starts with its size, so that a release knows what it gives back.
struct alignas(std::max_align_t) THeapHeader {
    std::size_t Size;
};

void* CountedNew(std::size_t size) {
    void* block = std::malloc(size + sizeof(THeapHeader));
    if (block == nullptr)
        throw std::bad_alloc();
    static_cast<THeapHeader*>(block)->Size = size;
    const std::size_t now = g_heapNow.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return static_cast<THeapHeader*>(block) + 1;
}

void CountedDelete(void* pointer) noexcept {
    if (pointer == nullptr)
        return;
    THeapHeader* header = static_cast<THeapHeader*>(pointer) - 1;
    g_heapNow.fetch_sub(header->Size, std::memory_order_relaxed);
    std::free(header);
}

} // namespace

void* operator new(std::size_t size) {
    return CountedNew(size);
}
void* operator new[](std::size_t size) {
    return CountedNew(size);
}
void operator delete(void* pointer) noexcept {
    CountedDelete(pointer);
}
void operator delete[](void* pointer) noexcept {
    CountedDelete(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    CountedDelete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    CountedDelete(pointer);
}

namespace {

constexpr double kTargetPeakMB = 80;

struct TPeak {
    double MB;        // the peak heap
    double TextBytes; // the size of the text parsed
    std::int32_t Items;
};

// The peak heap of a parse of 1 MB of "a\t" (every character its own item).
TPeak ParsePeak(std::unique_ptr<IQVXHTMLMeasurer> measurer, std::int32_t width) {
    String text;
    while (text.size() < 512 * 1024)
        text += u"a\t";
    TQVXHTMLRender render(std::move(measurer));
    render.PrepareText(u"", width, true);
    const std::size_t before = g_heapNow.load();
    g_heapPeak.store(before);
    render.PrepareText(text, width, true);
    return {static_cast<double>(g_heapPeak.load() - before) / (1024.0 * 1024.0),
            static_cast<double>(text.size() * sizeof(char16_t)), render.GetData()->GetItemCount()};
}

using Clock = std::chrono::steady_clock;

constexpr int kMinRuns = 7;
constexpr double kMinSeconds = 3.0;
constexpr double kTargetRatio = 1.5;
// Every timing covers this much text: the 1 KB text is parsed 1024 times in a row, the 64 KB
// one 16 times, so that each figure is exposed alike to the other work of a shared machine.
// Windows counts a thread's time in ticks of 10 milliseconds or more: four times as much text
// there keeps a tick below a few per cent of a timing.
#ifdef _WIN32
constexpr std::size_t kBatchBytes = 4 * 1024 * 1024;
#else
constexpr std::size_t kBatchBytes = 1024 * 1024;
#endif

// The calling thread's processor time (so that time the thread waits for a processor on a
// shared machine does not count): to the nanosecond where the system keeps it so, in the
// system's ticks on Windows (each timing lasts many ticks).
double Seconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) {
        const auto ticks = [](const FILETIME& t) {
            return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                       t.dwLowDateTime);
        };
        return (ticks(kernel) + ticks(user)) * 1e-7;
    }
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

const char* ClockName() {
    return "thread processor time";
}

// One timing of a batch.
double Time(const std::function<void()>& batch) {
    const double start = Seconds();
    batch();
    return Seconds() - start;
}

// A piece repeated (with a running number where it has "#") up to the size in UTF-16 units.
String Repeat(const std::function<String(int)>& piece, std::size_t size) {
    String text;
    for (int i = 0; text.size() < size; ++i)
        text += piece(i);
    text.resize(size);
    return text;
}

const char16_t* const kWords[] = {u"lorem",       u"ipsum",      u"dolor", u"sit", u"amet", u"a",
                                  u"consectetur", u"adipiscing", u"elit",  u"sed", u"do",   u"it"};

struct TKind {
    const char* name;
    std::function<String(std::size_t)> make;
};

std::vector<TKind> Kinds() {
    return {
        {"long word",
         [](std::size_t size) { return Repeat([](int) { return String(u"abcdefghij"); }, size); }},
        {"short words",
         [](std::size_t size) {
             return Repeat([](int i) { return String(kWords[(i * 7) % 12]) + u" "; }, size);
         }},
        {"many tags",
         [](std::size_t size) {
             return Repeat(
                 [](int i) -> String {
                     const String n = IntToStr(i);
                     switch (i % 8) {
                     case 0:
                         return u"<b>bold</b> <i>italic " + n + u"</i> ";
                     case 1:
                         return u"<font color=#FF0000 size=+1>red</font> &amp; &lt;tag&gt; ";
                     case 2:
                         return u"<a href='page" + n + u"'>a link " + n + u"</a> ";
                     case 3:
                         return String(u"<ul><li>one<li>two</ul>");
                     case 4:
                         return u"<p align=center>centred " + n + u"<br>";
                     case 5:
                         return u"<input type=radio name=g" + n + u" checked=1> choice ";
                     case 6:
                         return String(u"<sub>sub</sub><sup>sup</sup>\tx<!-- c --> ");
                     default:
                         return u"<~~ name=v" + n + u"> <ind width=8>end ";
                     }
                 },
                 size);
         }},
        {"searches",
         [](std::size_t size) {
             // Each piece is cheap alone and quadratic if a search ran back to the start.
             String text =
                 u"<a href=x>" + Repeat([](int) { return String(u"l<b>k</b>"); }, size / 4);
             text += Repeat([](int) { return String(u"</a>z"); }, size / 8);
             text += Repeat([](int) { return String(u"a &b "); }, size / 8);
             text += Repeat([](int) { return String(u"<input type=radio name=r checked=1>"); },
                            size / 4);
             text += Repeat([](int) { return String(u"w"); }, size / 16) +
                     Repeat([](int) { return String(u"<br>"); }, size / 16);
             text += Repeat([](int) { return String(u"x</ul>"); }, size / 8);
             text.resize(size);
             return text;
         }},
    };
}

struct TRow {
    std::string kind;
    std::size_t units;
    double usPerKB;
    double ratio;
    std::int32_t lines;
};

std::string Now() {
    const std::time_t t = std::time(nullptr);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
    return buffer;
}

std::string FileStamp() {
    const std::time_t t = std::time(nullptr);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d-%H%M", std::gmtime(&t));
    return buffer;
}

} // namespace

int main(int argc, char** argv) {
    std::string measurerName = "fixed";
    std::int32_t width = 400;
    std::string results;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--measurer")
            measurerName = argv[i + 1];
        else if (option == "--width")
            width = std::atoi(argv[i + 1]);
        else if (option == "--results")
            results = argv[i + 1];
    }

    auto makeMeasurer = [&]() -> std::unique_ptr<IQVXHTMLMeasurer> {
#ifdef _WIN32
        if (measurerName == "gdi")
            return std::make_unique<TQVXGdiMeasurer>();
#endif
        if (measurerName != "fixed") {
            std::fprintf(stderr, "qvx_html_bench: no measurer \"%s\" in this build\n",
                         measurerName.c_str());
            std::exit(2);
        }
        return std::make_unique<TQVXFixedMeasurer>();
    };

    // Sizes in bytes of UTF-16 text: 1 KB is 512 units.
    const std::size_t sizes[] = {1024, 64 * 1024, 1024 * 1024};
    constexpr std::size_t kSizes = std::size(sizes);
    std::vector<TRow> rows;
    bool met = true;
    for (const TKind& kind : Kinds()) {
        std::vector<String> texts;
        std::vector<std::unique_ptr<TQVXHTMLRender>> renders;
        for (const std::size_t bytes : sizes) {
            texts.push_back(kind.make(bytes / 2));
            renders.push_back(std::make_unique<TQVXHTMLRender>(makeMeasurer()));
        }
        // The sizes take turns, so that a busy spell of a shared machine falls on all of them
        // alike; each keeps its best timing.
        double best[kSizes];
        std::fill(std::begin(best), std::end(best), 1e30);
        double total = 0;
        for (int round = 0; round < kMinRuns || total < kMinSeconds; ++round) {
            for (std::size_t s = 0; s < kSizes; ++s) {
                const std::size_t repeats = std::max<std::size_t>(1, kBatchBytes / sizes[s]);
                const double seconds = Time([&] {
                    for (std::size_t i = 0; i < repeats; ++i)
                        renders[s]->PrepareText(texts[s], width, true);
                });
                best[s] = std::min(best[s], seconds / static_cast<double>(repeats));
                total += seconds;
            }
        }
        double reference = 0;
        for (std::size_t s = 0; s < kSizes; ++s) {
            const double usPerKB = best[s] * 1e6 / (static_cast<double>(sizes[s]) / 1024.0);
            if (s == 0)
                reference = usPerKB;
            const double ratio = usPerKB / reference;
            met = met && ratio <= kTargetRatio;
            rows.push_back(
                {kind.name, texts[s].size(), usPerKB, ratio, renders[s]->GetData()->LineCount()});
        }
    }

    const TPeak peak = ParsePeak(makeMeasurer(), width);

    std::ostringstream out;
    out << "HTML parse and wrap: time per KB against the 1 KB text\n";
    out << Now() << "; measurer " << measurerName << "; wrap width " << width << " px; build "
        << QVX_BENCH_BUILD_TYPE << "\n";
    out << "KB = 1024 bytes of UTF-16 text; each timing parses " << kBatchBytes / (1024 * 1024)
        << " MB (the shorter texts repeated); the sizes take turns; best of at least " << kMinRuns
        << " timings by " << ClockName() << "\n\n";
    char line[160];
    std::snprintf(line, sizeof line, "%-12s %9s %8s %12s %8s\n", "kind", "units", "lines",
                  "us per KB", "ratio");
    out << line;
    for (const TRow& row : rows) {
        std::snprintf(line, sizeof line, "%-12s %9zu %8d %12.2f %8.2f\n", row.kind.c_str(),
                      row.units, static_cast<int>(row.lines), row.usPerKB, row.ratio);
        out << line;
    }
    out << "\ntarget: every ratio <= " << kTargetRatio << ": " << (met ? "met" : "NOT met") << "\n";
    std::snprintf(line, sizeof line,
                  "\nmemory: 1 MB of \"a\\t\" parsed holds at most %.1f MB of heap (target < %.0f "
                  "MB: %s)\n",
                  peak.MB, kTargetPeakMB, peak.MB < kTargetPeakMB ? "met" : "NOT met");
    out << line;
    std::snprintf(line, sizeof line,
                  "        %.1f times the text's size; %d items, %.0f bytes each\n",
                  peak.MB * 1024 * 1024 / peak.TextBytes, static_cast<int>(peak.Items),
                  peak.MB * 1024 * 1024 / std::max(1, peak.Items));
    out << line;
    std::fputs(out.str().c_str(), stdout);
    if (!results.empty()) {
        const std::string path = results + "/html-" + measurerName + "-" + FileStamp() + ".txt";
        std::ofstream(path) << out.str();
    }
    return met ? 0 : 1;
}
