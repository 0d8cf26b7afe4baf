// Portable pictures: device-independent bitmaps held in memory, with no window system behind
// them, and their BMP file form. The containers' bitmap payloads are read and written through
// them; the platform's bitmap class converts from and to them where it draws.
//
//   EQVXInvalidBitmap      "Bitmap image is not valid": data that is no BMP file image, or an
//                          empty picture where one is needed
//   TQVXPaletteEntry       one colour-table entry (blue, green, red, reserved: the BMP order)
//   TQVXPicture            width, height, bit depth (1, 4, 8, 24 or 32), colour table and pixel
//                          rows (top-down, each row padded to four bytes as a DIB stores it)
//   ReadBMP                the DIB reader: any BMP file image (core, info and v2 to v5 headers;
//                          1, 4, 8, 16, 24 and 32 bits; RLE4, RLE8 and bit fields; bottom-up or
//                          top-down)
//   WriteBMP               the picture's own stream form: a BMP file image at its own depth
//   DIBBitCount, WriteDIB  a BMP file image at the depth a colour code asks for
//   ConvertPicture         the picture at another depth (nearest colours of a fixed palette)
//   CropPicture            a rectangle of a picture at the same depth
//   SplitMaskedPicture     image and monochrome mask for a transparent colour
//   StandardPalette        the fixed palettes of the conversions
#pragma once

#include <platform/base/Colors.h>
#include <platform/io/ByteReader.h>
#include <platform/io/Streams.h>

#include <cstdint>
#include <span>
#include <vector>

namespace qvx {

QVX_DECLARE_EXCEPTION(EQVXInvalidBitmap, Exception);

struct TQVXPaletteEntry {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    std::uint8_t Reserved = 0;

    TColor ToColor() const noexcept {
        return TColor(Red) | (TColor(Green) << 8) | (TColor(Blue) << 16);
    }
    static TQVXPaletteEntry FromColor(TColor color) noexcept {
        return {std::uint8_t(color >> 16), std::uint8_t(color >> 8), std::uint8_t(color), 0};
    }
    friend bool operator==(const TQVXPaletteEntry&, const TQVXPaletteEntry&) = default;
};

// The largest pixel block a picture holds (256 MiB): a run-length BMP of a few bytes may
// declare any size, and the reader must not let it claim the machine's memory.
inline constexpr std::int64_t QVXMaxPictureBytes = std::int64_t(1) << 28;

class TQVXPicture {
public:
    // An empty picture (no pixels).
    TQVXPicture() = default;
    // A black picture: bitCount 1, 4, 8, 24 or 32; paletted depths get StandardPalette.
    TQVXPicture(int width, int height, int bitCount);

    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    int BitCount() const noexcept { return m_bitCount; }
    bool Empty() const noexcept { return m_width == 0 || m_height == 0; }
    bool Monochrome() const noexcept { return m_bitCount == 1; }
    bool Paletted() const noexcept { return m_bitCount <= 8 && m_bitCount > 0; }
    // Bytes per row: the row's bits rounded up to whole 32-bit words.
    int Stride() const noexcept { return RowStride(m_width, m_bitCount); }
    static int RowStride(int width, int bitCount) noexcept {
        return static_cast<int>(((std::int64_t(width) * bitCount + 31) / 32) * 4);
    }

    const std::vector<TQVXPaletteEntry>& Palette() const noexcept { return m_palette; }
    // At most 2^BitCount entries for paletted depths; none for 24 and 32 bits.
    void SetPalette(std::vector<TQVXPaletteEntry> palette);

    // Row y, counted from the top.
    std::uint8_t* Row(int y) noexcept { return m_pixels.data() + std::size_t(y) * Stride(); }
    const std::uint8_t* Row(int y) const noexcept {
        return m_pixels.data() + std::size_t(y) * Stride();
    }
    const std::vector<std::uint8_t>& Pixels() const noexcept { return m_pixels; }

    // The colour-table index at (x, y) of a paletted picture.
    unsigned GetIndex(int x, int y) const;
    void SetIndex(int x, int y, unsigned index);
    // The colour at (x, y); a paletted index beyond the colour table reads as black. Outside
    // the picture raises EListError.
    TColor GetPixel(int x, int y) const;
    // Sets the colour at (x, y); a paletted picture takes the nearest entry of its table.
    void SetPixel(int x, int y, TColor color);

    friend bool operator==(const TQVXPicture&, const TQVXPicture&) = default;

private:
    void CheckPoint(int x, int y) const;

    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 0;
    std::vector<TQVXPaletteEntry> m_palette;
    std::vector<std::uint8_t> m_pixels;
};

// Reads one BMP file image from the reader's position, which ends behind the bytes used (its
// pixel data or the end of the run-length data). Raises EQVXInvalidBitmap for anything that
// is not a readable BMP file image; 16-bit and bit-field pictures come back at 24 or 32 bits.
TQVXPicture ReadBMP(TByteReader& reader);
TQVXPicture ReadBMP(std::span<const std::uint8_t> bytes);

// The own stream form: file header, 40-byte info header, the colour table of a paletted
// picture, the rows bottom-up. Raises EQVXInvalidBitmap for an empty picture.
void WriteBMP(TStream& stream, const TQVXPicture& picture);

// The depth WriteDIB writes for a colour code: 2 → 1, 16 → 4, 256 → 8, 0 → the picture's own
// depth with 16 and 32 bits written as 24; any other code (65536 among them) → 24.
int DIBBitCount(int colorCode, const TQVXPicture& picture);

// A BMP file image of the picture at DIBBitCount(colorCode): file header ("BM", total size,
// two reserved zeros, bits offset 14 + header size), info header (40, width, height, 1 plane,
// the depth, no compression, height × stride as image size, resolution and colour counts 0),
// a colour table of 2^depth entries below 24 bits, the rows bottom-up. With withLength the
// total size goes first as a 4-byte integer. Raises EQVXInvalidBitmap "Bitmap image is not
// valid" for an empty picture.
void WriteDIB(TStream& stream, const TQVXPicture& picture, int colorCode, bool withLength);

// The fixed palettes: 1 bit black and white; 4 bits the sixteen standard colours in the
// platform's order; 8 bits those sixteen, a 6 × 6 × 6 colour cube and 24 greys.
const std::vector<TQVXPaletteEntry>& StandardPalette(int bitCount);

// The picture at bitCount (1, 4, 8, 24 or 32). A paletted picture going to a depth that holds
// its indexes keeps indexes and colour table; any other conversion to a paletted depth maps
// each colour to the nearest entry of StandardPalette(bitCount).
TQVXPicture ConvertPicture(const TQVXPicture& picture, int bitCount);

// The width × height rectangle at (x, y), which must lie inside the picture (EListError).
TQVXPicture CropPicture(const TQVXPicture& picture, int x, int y, int width, int height);

// Splits a picture at a transparent colour: mask is 1-bit, white where the picture has that
// colour and black elsewhere; image is the picture with those pixels black.
void SplitMaskedPicture(const TQVXPicture& picture, TColor transparentColor, TQVXPicture& image,
                        TQVXPicture& mask);

} // namespace qvx
