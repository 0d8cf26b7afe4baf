// The BMP picture format, portable: what TBitmap reads from files, streams and resources and
// what it writes.
//
//   TBmpImage     a decoded picture: size, depth, colour table and rows top first
//   BmpStride     bytes of one row at a depth (rows are padded to 4 bytes)
//   ReadBmp       a BMP file image, or a packed DIB as resources hold it, into a TBmpImage
//   WriteBmp      a TBmpImage as a BMP file image
#pragma once

#include <platform/base/Exceptions.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qvx {

struct TBmpImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // 1, 4, 8, 16, 24 or 32.
    std::uint16_t BitCount = 0;
    // 0x00RRGGBB; depths up to 8 bits always carry 2^BitCount entries.
    std::vector<std::uint32_t> Palette;
    // 16 bits: 5-6-5 when set, else 5-5-5. 32 bits are always blue, green, red, unused.
    bool Rgb565 = false;
    // Height rows of BmpStride(Width, BitCount) bytes, the top row first.
    std::vector<std::uint8_t> Pixels;
    // 16 and 32 bits: the red, green, blue and alpha masks the data gave (5-5-5 for 16 bits
    // without masks; all 0 for 32 bits without masks).
    std::uint32_t Masks[4] = {0, 0, 0, 0};
    // Where the picture's data ends: behind its pixels or behind its run-length end mark.
    std::size_t DataEnd = 0;
};

// What ReadBmp raises for data that is not a picture; Reason() says which check refused it,
// for readers with messages of their own.
class EBmpNotValid : public EInvalidGraphic {
public:
    explicit EBmpNotValid(std::string reason);
    const std::string& Reason() const noexcept { return m_reason; }
    const char* ClassName() const noexcept override { return "EInvalidGraphic"; }

private:
    std::string m_reason;
};

std::size_t BmpStride(std::int32_t width, std::uint16_t bitCount);

// Pictures larger than this many bytes of pixels are refused as not valid.
constexpr std::size_t MaxBmpPixelBytes = std::size_t{128} << 20;

// fileHeader: the data starts with the 14-byte "BM" header; without it the data is a packed
// DIB (info header, colour table, pixels). Accepts the core, info and V4/V5 headers,
// uncompressed, run-length (4 and 8 bits) and bit-field pixels; bit fields other than the
// usual 16- and 32-bit layouts are converted to 32 bits. Data that is not such a picture raises
// EInvalidGraphic "Bitmap image is not valid" (an EBmpNotValid); data that ends early raises
// EReadError. A run-length stream that ends without its end mark ends the picture there; a run
// that starts past the end of its row, or a move past it, is not valid. keepBitFields: 16- and
// 32-bit pixels stay as the data holds them, to be read through Masks.
TBmpImage ReadBmp(std::span<const std::uint8_t> data, bool fileHeader, bool keepBitFields = false);

// File header, 40-byte info header, bit-field masks for 5-6-5, colour table, rows bottom
// first. Raises EInvalidGraphic for an image whose fields do not fit together.
std::vector<std::uint8_t> WriteBmp(const TBmpImage& image);

} // namespace qvx
