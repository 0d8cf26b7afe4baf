// Loading and freeing large item lists: a string list of n items without data, read from a
// container stream and then destroyed, for n doubling from 10 000 to 160 000. Both steps must
// grow linearly: the time per item stays about the same while n grows sixteenfold.
//
//   qvx_container_bench
#include <containers/QVXStreamUtils.h>
#include <containers/QVXStringList.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#ifndef QVX_BENCH_BUILD_TYPE
#define QVX_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

} // namespace

int main() {
    using namespace qvx;
    std::printf("item lists, %s build: load and free n items (best of 3)\n", QVX_BENCH_BUILD_TYPE);
    std::printf("%8s %12s %12s %14s %14s\n", "n", "load s", "free s", "load ns/item",
                "free ns/item");
    for (int n = 10000; n <= 160000; n *= 2) {
        // The container stream: the count, then n records of a flags byte 0.
        TMemoryStream stream;
        WriteInt32(stream, n);
        const std::vector<std::uint8_t> records(static_cast<std::size_t>(n), 0);
        stream.WriteBuffer(records.data(), n);
        double load = 1e9;
        double release = 1e9;
        for (int run = 0; run < 3; ++run) {
            auto list = std::make_unique<TQVXStringList>(nullptr);
            stream.SetPosition(0);
            Clock::time_point start = Clock::now();
            list->LoadFromStream(stream);
            load = std::min(load, Seconds(start));
            if (list->GetCount() != n) {
                std::fprintf(stderr, "loaded %d items of %d\n", list->GetCount(), n);
                return 1;
            }
            start = Clock::now();
            list.reset();
            release = std::min(release, Seconds(start));
        }
        std::printf("%8d %12.4f %12.4f %14.1f %14.1f\n", n, load, release, load * 1e9 / n,
                    release * 1e9 / n);
    }
    return 0;
}
