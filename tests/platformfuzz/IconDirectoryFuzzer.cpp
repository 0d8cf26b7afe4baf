// Reads arbitrary bytes as an .ico file's directory: it either raises EInvalidGraphic or gives
// entries whose images lie inside the data, one of which is chosen for any size.
#include <platform/io/IconDirectory.h>

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<TIconEntry> entries;
    try {
        entries = ReadIconDirectory(std::span<const std::uint8_t>(data, size));
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (entries.empty())
        std::abort();
    for (const TIconEntry& e : entries) {
        if (e.Offset > size || e.Bytes > size - e.Offset || e.Bytes < 8 || e.Width < 1 ||
            e.Width > 256 || e.Height < 1 || e.Height > 256)
            std::abort();
    }
    for (int wanted : {0, 16, 32, 48, 256, 10000}) {
        const TIconEntry& chosen = ChooseIconEntry(entries, wanted);
        if (&chosen < entries.data() || &chosen >= entries.data() + entries.size())
            std::abort();
    }
    return 0;
}
