// The HTML engine against the platform's DrawText on the same plain text, at the same width and
// in the same font (Windows only, run under Wine by scripts/bench-html-draw.sh):
//
//   layout    TQVXHTMLRender::PrepareText (parse, wrap, line metrics) against
//             DrawText(DT_CALCRECT | DT_WORDBREAK)
//   paint     TQVXHTMLRender::DrawText of the whole laid-out text (double-buffered) against
//             DrawText(DT_WORDBREAK), both into a memory bitmap of the text's size
//   re-layout one PrepareText of a dialog's content after a change of its text (the live-update
//             path of the dialog: a timer text), against DT_CALCRECT of the same text
//
// for 200 bytes (a dialog's content), 4 KB and 64 KB of text. Each figure is our time as a
// multiple of DrawText's, measured in the same run; the two take turns, each keeping its best
// of several timings by thread processor time. Target: at most 2 for layout and painting.
//
//   qvx_html_draw_bench [--width PIXELS] [--results DIR]
#include <html/QVXHTMLUnit.h>
#include <platform/graphics/Canvas.h>
#include <platform/graphics/Graphics.h>
#include <platform/system/Handles.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#ifndef QVX_BENCH_BUILD_TYPE
#define QVX_BENCH_BUILD_TYPE "unknown"
#endif

using namespace qvx;

namespace {

constexpr int kRuns = 7;
// Windows counts a thread's time in ticks of 10 ms or more: a timing lasts many of them.
constexpr double kMinTimingSeconds = 0.3;
constexpr double kTargetRatio = 2.0;

double Seconds() {
    FILETIME created, exited, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) * 1e-7;
}

// Seconds per call of work, the best of kRuns timings, each of repeats calls.
class TTimer {
public:
    TTimer(std::function<void()> work, std::size_t repeats)
        : m_work(std::move(work)), m_repeats(repeats) {}
    void Run() {
        const double start = Seconds();
        for (std::size_t i = 0; i < m_repeats; ++i)
            m_work();
        m_best = std::min(m_best, (Seconds() - start) / static_cast<double>(m_repeats));
    }
    double Best() const { return m_best; }

private:
    std::function<void()> m_work;
    std::size_t m_repeats;
    double m_best = 1e30;
};

// How many calls of work last kMinTimingSeconds (measured on work itself).
std::size_t RepeatsFor(const std::function<void()>& work) {
    std::size_t repeats = 1;
    for (;;) {
        const double start = Seconds();
        for (std::size_t i = 0; i < repeats; ++i)
            work();
        const double seconds = Seconds() - start;
        if (seconds >= kMinTimingSeconds / 4 || repeats >= (1u << 24))
            return std::max<std::size_t>(
                1, static_cast<std::size_t>(static_cast<double>(repeats) * kMinTimingSeconds /
                                            std::max(seconds, 1e-3)));
        repeats *= 4;
    }
}

// Two pieces of work that take turns; the ratio of their best times.
struct TPair {
    double Ours = 0;
    double Theirs = 0;
    double Ratio() const { return Ours / Theirs; }
};

TPair Compare(const std::function<void()>& ours, const std::function<void()>& theirs) {
    TTimer a(ours, RepeatsFor(ours));
    TTimer b(theirs, RepeatsFor(theirs));
    for (int run = 0; run < kRuns; ++run) {
        a.Run();
        b.Run();
    }
    return {a.Best(), b.Best()};
}

const char16_t* const kWords[] = {u"lorem",       u"ipsum",      u"dolor", u"sit", u"amet", u"a",
                                  u"consectetur", u"adipiscing", u"elit",  u"sed", u"do",   u"it"};

// Plain words and sentences, no markup: what both can show alike.
String PlainText(std::size_t bytes) {
    String text;
    for (int i = 0; text.size() * 2 < bytes; ++i) {
        text += kWords[(i * 7) % 12];
        text += (i % 13 == 12) ? u". " : u" ";
    }
    text.resize(bytes / 2);
    return text;
}

String DialogText(int tick) {
    return u"The files are being copied to the backup folder. Copying can take a few minutes; "
           u"you can go on working meanwhile. Timer: " +
           IntToStr(tick / 1000) + u" s (" + IntToStr(tick) + u" ms)";
}

struct TRow {
    std::string what;
    std::size_t bytes;
    TPair pair;
};

std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return text;
}

std::string FileStamp() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M", std::gmtime(&now));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::int32_t width = 400;
    std::string results;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--width")
            width = std::atoi(argv[i + 1]);
        else if (option == "--results")
            results = argv[i + 1];
    }

    const TWindowDC screenDC(nullptr);
    HDC screen = screenDC.Get();
    std::vector<TRow> rows;
    bool met = true;
    std::string fontName;
    for (const std::size_t bytes : {std::size_t{200}, std::size_t{4096}, std::size_t{65536}}) {
        const String text = PlainText(bytes);
        TQVXHTMLRender render;
        render.GetData()->SetDefaultFont(u"Tahoma");
        render.PrepareText(text, width, true);
        // The font the engine draws the text in, for DrawText.
        const TQVXHTMLItem* run = nullptr;
        for (const TQVXHTMLItem* item : render.GetData()->Items())
            if (item->GetItemType() == hitChar) {
                run = item;
                break;
            }
        if (run == nullptr) {
            std::fprintf(stderr, "qvx_html_draw_bench: the text has no run\n");
            return 2;
        }
        const TFontDesc font = run->MeasuringFont();
        fontName = ToUtf8(font.Name) + " " + std::to_string(font.Height);
        const TFontHandle fontHandle = CreateFontHandle(font);
        const int height = std::max(1, render.GetData()->GetTextSize().cy + 4);
        TMemoryCanvas target(width, height, screen);
        HDC dc = target.GetHandle();
        const TSelectObject selectFont(dc, fontHandle.Get());
        const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
        const int length = static_cast<int>(text.size());

        const TPair layout =
            Compare([&] { render.PrepareText(text, width, true); },
                    [&] {
                        RECT r{0, 0, width, 0};
                        ::DrawTextW(dc, wide, length, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                    });
        const TPair paint = Compare(
            [&] {
                render.DrawText(target, {0, 0}, {0, 0, width - 1, height - 1}, clNone);
            },
            [&] {
                RECT r{0, 0, width, height};
                ::DrawTextW(dc, wide, length, &r, DT_WORDBREAK | DT_NOPREFIX);
            });
        rows.push_back({"layout", bytes, layout});
        rows.push_back({"paint", bytes, paint});
        met = met && layout.Ratio() <= kTargetRatio && paint.Ratio() <= kTargetRatio;
    }

    // The dialog's live update: its content text changes (a timer) and is laid out again.
    TRow relayout{"re-layout", 0, {}};
    {
        TQVXHTMLRender render;
        render.GetData()->SetDefaultFont(u"Tahoma");
        int tick = 0;
        const String sample = DialogText(0);
        relayout.bytes = sample.size() * 2;
        TMemoryCanvas target(width, 64, screen);
        render.PrepareText(sample, width, true);
        const TFontHandle fontHandle =
            CreateFontHandle(render.GetData()->GetItem(2)->MeasuringFont());
        const TSelectObject selectFont(target.GetHandle(), fontHandle.Get());
        std::vector<String> texts;
        for (int i = 0; i < 1000; ++i)
            texts.push_back(DialogText(i * 1037));
        relayout.pair = Compare([&] { render.PrepareText(texts[++tick % 1000], width, true); },
                                [&] {
                                    const String& text = texts[++tick % 1000];
                                    RECT r{0, 0, width, 0};
                                    ::DrawTextW(target.GetHandle(),
                                                reinterpret_cast<const wchar_t*>(text.c_str()),
                                                static_cast<int>(text.size()), &r,
                                                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                                });
    }

    std::ostringstream out;
    out << "HTML engine against DrawText: layout and painting of the same plain text\n";
    out << Now() << "; width " << width << " px; font " << fontName << "; build "
        << QVX_BENCH_BUILD_TYPE << "\n";
    out << "best of " << kRuns << " timings by thread processor time, ours and DrawText's taking "
        << "turns; ratio = our time / DrawText's\n\n";
    char line[160];
    std::snprintf(line, sizeof line, "%-10s %8s %12s %14s %8s\n", "what", "bytes", "ours us",
                  "DrawText us", "ratio");
    out << line;
    for (const TRow& row : rows) {
        std::snprintf(line, sizeof line, "%-10s %8zu %12.2f %14.2f %8.2f\n", row.what.c_str(),
                      row.bytes, row.pair.Ours * 1e6, row.pair.Theirs * 1e6, row.pair.Ratio());
        out << line;
    }
    std::snprintf(line, sizeof line, "%-10s %8zu %12.2f %14.2f %8.2f\n", relayout.what.c_str(),
                  relayout.bytes, relayout.pair.Ours * 1e6, relayout.pair.Theirs * 1e6,
                  relayout.pair.Ratio());
    out << "\n" << line;
    out << "\ntarget: layout and paint ratios <= " << kTargetRatio << ": "
        << (met ? "met" : "NOT met") << "\n";
    const std::string report = out.str();
    std::fputs(report.c_str(), stdout);
    if (!results.empty()) {
        std::ofstream file(results + "/html-draw-" + FileStamp() + ".txt");
        file << report;
    }
    return 0;
}
