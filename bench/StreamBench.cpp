// Speed and ratio of the compressed block streams (method 0) beside memcpy, LZ4 and zlib, on
// one or two corpora, in one table that is printed and written to a dated file.
//
//   qvx_stream_bench [--text FILE] [--mixed FILE] [--results DIR]
//
// Our codec runs through CompressStream / DecompressStream between memory streams; LZ4
// (LZ4_compress_default / LZ4_decompress_safe) and zlib (compress2 / uncompress) each take the
// whole corpus in one call, their fastest use. Every figure is the best of several runs, and
// every decompression is checked against the input.
#include <containers/QVXStreamUtils.h>

#include <lz4.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#ifndef QVX_BENCH_BUILD_TYPE
// Used when the build passes no build type; OptimisedBuild checks only whether its first character
// is 'D', so "unknown" still counts as optimised unless assertions or AddressSanitizer are on.
#define QVX_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// These three bound BestSeconds: at least 3 runs, then more until the runs together reach a
// second, but never past 50. An operation of 0.5 s stops after 3 runs (1.5 s); one of 0.01 s stops
// at the 50-run cap (0.5 s).
constexpr double kMinSeconds = 1.0;
constexpr int kMinRuns = 3;
constexpr int kMaxRuns = 50;

// Best time of one operation over runs that last at least kMinSeconds together.
double BestSeconds(const std::function<void()>& op) {
    double best = 1e30;
    double total = 0;
    for (int run = 0; run < kMaxRuns && (run < kMinRuns || total < kMinSeconds); ++run) {
        const auto start = Clock::now();
        op();
        // Elapsed time by steady_clock, so time the process spends waiting also counts; only the
        // best run is kept, which keeps such stalls out of the figure.
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, s);
        total += s;
    }
    return best;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "qvx_stream_bench: %s\n", what.c_str());
    std::exit(1);
}

// Failing a check ends the program with status 1. The zlib runs call it inside their timed
// lambdas, so its cost is part of those timings.
void Check(bool ok, const std::string& what) {
    if (!ok)
        Fail(what);
}

// One codec on one corpus. Both speeds are taken against the uncompressed size in bytes, and each
// time is the best of BestSeconds.
struct Row {
    std::string corpus;
    std::size_t bytes = 0;
    std::string codec;
    std::size_t packed = 0;
    double compressSeconds = 0;
    double decompressSeconds = 0;

    // A packed size of 0 gives ratio 0 instead of a division by zero; 1 000 000 bytes packed to
    // 400 000 gives 2.5.
    double Ratio() const { return packed ? double(bytes) / double(packed) : 0; }
    // MB means 10^6 bytes: 50 000 000 bytes in 0.1 s is 500 MB/s.
    double CompressMBs() const { return double(bytes) / 1e6 / compressSeconds; }
    double DecompressMBs() const { return double(bytes) / 1e6 / decompressSeconds; }
};

// memcpy is the ceiling for both directions: its packed size is the input's, so its ratio is 1,
// and the one copy time stands for compression and decompression alike.
Row Memcpy(const std::string& corpus, const Bytes& data) {
    Bytes copy(data.size());
    Row row{corpus, data.size(), "memcpy", data.size()};
    row.compressSeconds = BestSeconds([&] { std::memcpy(copy.data(), data.data(), data.size()); });
    Check(copy == data, "memcpy");
    row.decompressSeconds = row.compressSeconds;
    return row;
}

Row QvxMethod0(const std::string& corpus, const Bytes& data) {
    qvx::TMemoryStream source;
    source.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    qvx::TMemoryStream packed;
    qvx::TMemoryStream restored;
    Row row{corpus, data.size(), "qvx method 0"};
    // Streams are reused: after the first run they hold their size, as a caller's would.
    row.compressSeconds = BestSeconds([&] {
        source.SetPosition(0);
        packed.SetPosition(0);
        qvx::CompressStream(source, packed, static_cast<std::int64_t>(data.size()), 0);
    });
    // Each run starts at position 0 and writes the same output, so the position after the last run
    // is the compressed length.
    row.packed = static_cast<std::size_t>(packed.GetPosition());
    // Cuts the packed stream to the bytes the last run wrote, so decompression, reading from
    // position 0, finds nothing after them.
    packed.SetSize(packed.GetPosition());
    row.decompressSeconds = BestSeconds([&] {
        packed.SetPosition(0);
        restored.SetPosition(0);
        qvx::DecompressStream(packed, restored, 0);
    });
    // Compared once, after all runs: this checks what the last decompression left in the stream,
    // its size as well as its bytes.
    Check(restored.GetSize() == static_cast<std::int64_t>(data.size()) &&
              std::memcmp(restored.Memory(), data.data(), data.size()) == 0,
          "qvx method 0 did not restore the corpus");
    return row;
}

Row Lz4(const std::string& corpus, const Bytes& data) {
    // The LZ4 calls take int sizes, so a larger corpus is refused before the cast below.
    Check(data.size() <= LZ4_MAX_INPUT_SIZE, "corpus too large for LZ4");
    const int n = static_cast<int>(data.size());
    // LZ4_compressBound is the worst-case output size, so compression never runs out of room; a
    // result of 0 still means failure and is checked after the runs.
    Bytes packed(static_cast<std::size_t>(LZ4_compressBound(n)));
    Bytes restored(data.size());
    Row row{corpus, data.size(), "lz4 default"};
    int length = 0;
    row.compressSeconds = BestSeconds([&] {
        length = LZ4_compress_default(reinterpret_cast<const char*>(data.data()),
                                      reinterpret_cast<char*>(packed.data()), n,
                                      static_cast<int>(packed.size()));
    });
    Check(length > 0, "LZ4 compression failed");
    row.packed = static_cast<std::size_t>(length);
    int restoredLength = 0;
    row.decompressSeconds = BestSeconds([&] {
        // The capacity passed is the corpus size n; a negative or shorter result fails the check
        // below.
        restoredLength = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()),
                                             reinterpret_cast<char*>(restored.data()), length, n);
    });
    Check(restoredLength == n && restored == data, "LZ4 did not restore the corpus");
    return row;
}

Row ZLib(const std::string& corpus, const Bytes& data, int level) {
    Bytes packed(compressBound(static_cast<uLong>(data.size())));
    Bytes restored(data.size());
    Row row{corpus, data.size(), "zlib level " + std::to_string(level)};
    uLongf length = 0;
    row.compressSeconds = BestSeconds([&] {
        // compress2 uses length both ways: the capacity on entry, the compressed size on return.
        // Without this reset each later run would get the previous compressed size as its
        // capacity.
        length = static_cast<uLongf>(packed.size());
        Check(compress2(packed.data(), &length, data.data(), static_cast<uLong>(data.size()),
                        level) == Z_OK,
              "zlib compression failed");
    });
    row.packed = length;
    row.decompressSeconds = BestSeconds([&] {
        // The same in-and-out use for uncompress: reset to the full capacity on every run.
        uLongf restoredLength = static_cast<uLongf>(restored.size());
        Check(uncompress(restored.data(), &restoredLength, packed.data(), length) == Z_OK &&
                  restoredLength == data.size(),
              "zlib decompression failed");
    });
    Check(restored == data, "zlib did not restore the corpus");
    return row;
}

Bytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    Check(bool(in), "cannot read " + name);
    // Reads the whole file as bytes; binary mode keeps line ends unchanged on every platform.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string CpuName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a starts-with test; the line's value begins two characters after
        // the colon, past ": ".
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos)
                return line.substr(colon + 2);
        }
    }
    return "unknown processor";
}

// False under AddressSanitizer (found by clang's __has_feature or gcc's __SANITIZE_ADDRESS__),
// when NDEBUG is not defined, or when the build type starts with 'D'; the heading then warns that
// the figures are not comparable.
bool OptimisedBuild() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
    return false;
#endif
    return !(QVX_BENCH_BUILD_TYPE[0] == 'D');
}

// The format attribute lets gcc and clang check each call's arguments against its format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 characters is cut off.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Returns the first row with both names, or nullptr. The names main looks up must equal the labels
// the row functions write.
const Row* Find(const std::vector<Row>& rows, const std::string& corpus, const std::string& codec) {
    for (const Row& r : rows)
        if (r.corpus == corpus && r.codec == codec)
            return &r;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> corpora;
    std::string resultsDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes the next argument as its value; an unknown argument or an option
        // without a value prints the usage and returns 2.
        if ((arg == "--text" || arg == "--mixed" || arg == "--results") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--results")
                resultsDir = value;
            else
                corpora.emplace_back(arg.substr(2), value);
        } else {
            std::fprintf(stderr,
                         "usage: qvx_stream_bench [--text FILE] [--mixed FILE] [--results DIR]\n");
            return 2;
        }
    }
    if (corpora.empty()) {
        std::fprintf(stderr, "qvx_stream_bench: no corpus given\n");
        return 2;
    }

    std::vector<Row> rows;
    // Each corpus gets five rows in this order: memcpy, ours, LZ4, and zlib at levels 1 and 9.
    for (const auto& [corpus, file] : corpora) {
        const Bytes data = ReadFile(file);
        std::fprintf(stderr, "%s: %s, %zu bytes\n", corpus.c_str(), file.c_str(), data.size());
        rows.push_back(Memcpy(corpus, data));
        rows.push_back(QvxMethod0(corpus, data));
        rows.push_back(Lz4(corpus, data));
        rows.push_back(ZLib(corpus, data, 1));
        rows.push_back(ZLib(corpus, data, 9));
    }

    // Taken once, so the date in the heading and the file name's stamp come from the same moment.
    const std::time_t now = std::time(nullptr);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::ostringstream out;
    out << "Compressed block streams: speed and ratio\n";
    out << Format("%s; %s; %s; build %s%s; LZ4 %s, zlib %s\n", date, CpuName().c_str(),
#if defined(__clang__)
                  "clang " __clang_version__,
#else
                  "gcc " __VERSION__,
#endif
                  QVX_BENCH_BUILD_TYPE, OptimisedBuild() ? "" : " (NOT OPTIMISED: do not compare)",
                  LZ4_versionString(), zlibVersion());
    out << "MB = 10^6 bytes of uncompressed data per second, best of at least 3 runs;\n"
           "ratio = input / output. LZ4 and zlib compress each corpus in one call.\n\n";
    out << Format("%-6s %11s  %-13s %6s %14s %16s\n", "corpus", "bytes", "codec", "ratio",
                  "compress MB/s", "decompress MB/s");
    for (const Row& r : rows)
        out << Format("%-6s %11zu  %-13s %6.3f %14.1f %16.1f\n", r.corpus.c_str(), r.bytes,
                      r.codec.c_str(), r.Ratio(), r.CompressMBs(), r.DecompressMBs());

    out << "\nqvx method 0 as a fraction of LZ4 (and multiple of zlib level 1):\n";
    out << Format("%-6s %10s %12s %14s %16s\n", "corpus", "compress", "decompress",
                  "compress/zlib1", "decompress/zlib1");
    std::vector<std::string> verdicts;
    for (const auto& entry : corpora) {
        const std::string& corpus = entry.first;
        const Row* ours = Find(rows, corpus, "qvx method 0");
        const Row* lz4 = Find(rows, corpus, "lz4 default");
        const Row* z1 = Find(rows, corpus, "zlib level 1");
        // Speed ratios of ours to LZ4 and to zlib level 1: ours at 400 MB/s against LZ4's 800
        // gives 0.50, which just meets the compression target.
        const double c = ours->CompressMBs() / lz4->CompressMBs();
        const double d = ours->DecompressMBs() / lz4->DecompressMBs();
        const double cz = ours->CompressMBs() / z1->CompressMBs();
        const double dz = ours->DecompressMBs() / z1->DecompressMBs();
        out << Format("%-6s %10.2f %12.2f %13.1fx %15.1fx\n", corpus.c_str(), c, d, cz, dz);
        verdicts.push_back(Format("  %s: compression >= 0.50 of LZ4: %s (%.2f)", corpus.c_str(),
                                  c >= 0.5 ? "met" : "MISSED", c));
        // Only the corpus named "mixed" has a decompression target against LZ4, and only "text"
        // one in absolute MB/s.
        if (corpus == "mixed")
            verdicts.push_back(Format("  mixed: decompression >= 0.40 of LZ4: %s (%.2f)",
                                      d >= 0.4 ? "met" : "MISSED", d));
        if (corpus == "text")
            verdicts.push_back(Format("  text: decompression >= 1000 MB/s: %s (%.0f MB/s)",
                                      ours->DecompressMBs() >= 1000 ? "met" : "MISSED",
                                      ours->DecompressMBs()));
        // Met only when both the compression and decompression ratios reach 2.
        verdicts.push_back(Format("  %s: far ahead of zlib level 1 (>= 2x both ways): %s",
                                  corpus.c_str(), cz >= 2 && dz >= 2 ? "met" : "MISSED"));
    }
    out << "\ntargets:\n";
    for (const std::string& v : verdicts)
        out << v << "\n";

    const std::string table = out.str();
    std::fputs(table.c_str(), stdout);
    if (!resultsDir.empty()) {
        char stamp[32];
        // The name has minute resolution, so a second run in the same minute writes over the first
        // file.
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M", std::gmtime(&now));
        const std::string name = resultsDir + "/" + stamp + ".txt";
        std::ofstream file(name, std::ios::binary);
        file << table;
        // Checked after writing, so a failure to open or write the file ends the program with
        // status 1.
        Check(bool(file), "cannot write " + name);
        std::fprintf(stderr, "written to %s\n", name.c_str());
    }
    // The exit status is 0 even when a target is missed; the verdicts appear only in the table.
    return 0;
}
