/*
 * Turns 32-bit pixels into the bytes of an 8-bit RGB PNG. Rows get a zero filter byte and are cut
 * to RGB triples, then the whole buffer is deflated with zlib at level 9. The result is wrapped in
 * the signature and the IHDR, IDAT and IEND chunks, each of which PutChunk frames with a length
 * and a CRC. WritePng encodes before it creates the file, so a bad size raises before anything is
 * written.
 */
#include <capture/PngWriter.h>

#include <platform/io/Streams.h>

#include <zlib.h>

namespace qvx {

namespace {
// Most significant byte first, as PNG stores every integer; 0x00000102 becomes 00 01 02 in the
// last three bytes.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4],
              const std::vector<std::uint8_t>& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and data but not the length, so where the type starts is kept.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(data.size() + 4));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}
} // namespace

std::vector<std::uint8_t> EncodePng(int width, int height,
                                    const std::vector<std::uint32_t>& pixels) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw EConvertError(u"Invalid picture size");
    // Filter byte 0 (none) before each row of RGB triples.
    std::vector<std::uint8_t> raw;
    // Each row is one filter byte plus three per pixel; width 2, height 3 gives 3 * 7 = 21 bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            // The top byte, alpha or unused, is dropped here.
            raw.push_back(static_cast<std::uint8_t>(p >> 16));
            raw.push_back(static_cast<std::uint8_t>(p >> 8));
            raw.push_back(static_cast<std::uint8_t>(p));
        }
    }
    // compressBound is the worst-case size; compress2 replaces packedSize with the real length,
    // which the resize below keeps.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK)
        throw EConvertError(u"Picture compression failed");
    packed.resize(packedSize);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

void WritePng(const String& fileName, int width, int height,
              const std::vector<std::uint32_t>& pixels) {
    const std::vector<std::uint8_t> png = EncodePng(width, height, pixels);
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(png.data(), static_cast<std::int64_t>(png.size()));
}

} // namespace qvx
