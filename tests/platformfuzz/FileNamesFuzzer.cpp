// POSIX file names: any bytes become a String and come back unchanged, and the String holds
// no unit that no byte string gives (an escape below U+DC80).
#include <platform/io/FileNames.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const String name = FileNameFromBytes(bytes);
    if (FileNameToBytes(name) != bytes)
        std::abort();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate comes only as the first half of a pair.
            if (i + 1 == name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF)
                std::abort();
            ++i;
        } else if (unit >= 0xDC00 && unit < 0xDC80) {
            std::abort();
        }
    }
    if (name.size() > size)
        std::abort();
    return 0;
}
