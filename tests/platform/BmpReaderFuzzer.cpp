// Any bytes, read as a BMP file image and as a packed DIB, and behind a plausible header made
// from the first bytes (random data seldom gets past the header checks): either a picture whose
// rows fill its pixel buffer exactly, or one of the reader's errors, never anything else.
#include <platform/base/Exceptions.h>
#include <platform/io/BmpFormat.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace qvx;

namespace {

void Check(std::span<const std::uint8_t> data, bool fileHeader) {
    try {
        const TBmpImage image = ReadBmp(data, fileHeader);
        const std::size_t stride = BmpStride(image.Width, image.BitCount);
        if (image.Width <= 0 || image.Height <= 0 ||
            image.Pixels.size() != stride * static_cast<std::size_t>(image.Height))
            std::abort();
        if (image.BitCount <= 8 && image.Palette.size() != (std::size_t{1} << image.BitCount))
            std::abort();
        // What was read can be written again.
        (void)WriteBmp(image);
    } catch (const EInvalidGraphic&) {
    } catch (const EReadError&) {
    }
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An info header whose fields come from the first eight bytes, the rest of the data after it.
std::vector<std::uint8_t> Plausible(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint16_t Depths[] = {1, 4, 8, 16, 24, 32};
    std::vector<std::uint8_t> out;
    if (size < 8)
        return out;
    const std::int32_t width = 1 + data[0] % 40;
    const std::int32_t height = (data[1] & 0x80 ? -1 : 1) * (1 + (data[1] & 0x7F) % 40);
    const std::uint16_t depth = Depths[data[2] % 6];
    const std::uint32_t headerSize = data[5] & 1 ? 40 : 108;
    Put32(out, headerSize);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    out.push_back(1);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(depth));
    out.push_back(0);
    Put32(out, data[3] % 4); // compression
    Put32(out, 0);           // image size
    Put32(out, 0);           // resolution
    Put32(out, 0);
    Put32(out, data[4] % 20); // colours used
    Put32(out, 0);
    out.resize(headerSize, data[6]); // the V4 fields: masks from the data
    out.insert(out.end(), data + 8, data + size);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Check({data, size}, true);
    Check({data, size}, false);
    const std::vector<std::uint8_t> plausible = Plausible(data, size);
    if (!plausible.empty())
        Check(plausible, false);
    return 0;
}
