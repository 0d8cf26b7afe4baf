/*
 * Encodes a 2 x 2 image of 0xRRGGBB pixels and checks the PNG at fixed offsets. After the 8-byte
 * signature and a 4-byte length, IHDR's type sits at 12 and its big-endian width and height at 16
 * and 20. IDAT's length follows at 33, after IHDR's 13 data bytes and its CRC, with its type at
 * 37.
 */
#include <capture/PngWriter.h>

#include <platform/base/Exceptions.h>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace qvx;

namespace {
std::uint32_t BigEndianAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
} // namespace

TEST(PngWriter, EncodesRowsOfRgbThatInflateBack) {
    const std::vector<std::uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
    const std::vector<std::uint8_t> png = EncodePng(2, 2, pixels);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndianAt(png, 16), 2u);
    EXPECT_EQ(BigEndianAt(png, 20), 2u);
    const std::uint32_t idatLength = BigEndianAt(png, 33);
    EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT");
    // Each inflated row is a 0 filter byte plus 2 x 3 colour bytes, 7 in all.
    std::vector<std::uint8_t> raw(2 * 7);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &rawSize, png.data() + 41, idatLength), Z_OK);
    EXPECT_EQ(raw,
              (std::vector<std::uint8_t>{0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0x12, 0x34, 0x56}));
    // Three by two needs six pixels, but only four are given.
    EXPECT_THROW(EncodePng(3, 2, pixels), EConvertError);
}
