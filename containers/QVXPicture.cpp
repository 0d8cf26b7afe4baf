/*
 * Reads, writes and converts BMP pictures held as TQVXPicture rows of 1, 4, 8, 24 or 32 bits.
 * ReadBMP first checks the headers, colour table and pixel extent itself, then hands the platform
 * decoder ReadBmp only the bytes found to be the file, and ToPicture turns the decoded image into
 * a picture, widening 16-bit and bit-field pixels to 24 or 32-bit blue-green-red. WriteBMP and
 * WriteDIB build a whole uncompressed, bottom-up file with a 40-byte info header in memory and
 * write it in one call; WriteDIB first converts to the depth its colour code picks.
 * ConvertPicture, CropPicture and SplitMaskedPicture are built on the per-pixel index and colour
 * accessors and on the shared standard palettes.
 */
#include <containers/QVXPicture.h>

#include <platform/io/BmpFormat.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

namespace qvx {

namespace {

constexpr std::uint16_t kBmpSignature = 0x4D42; // "BM"
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kCoreHeaderSize = 12;
// Compression codes of the info header; ReadBMP accepts only these four, and WriteFileImage always
// writes kBiRgb.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
// Run-length pictures up to this many bytes of pixels are made whatever their data holds.
constexpr std::int64_t kRunLengthAlwaysAllowed = 64 * 1024;

// The refusals of a picture's data or size go through here, so they share one prefix and one
// exception type.
[[noreturn]] void Invalid(const std::string& why) {
    throw EQVXInvalidBitmap(FromUtf8("Bitmap image is not valid: " + why));
}

// The depths a TQVXPicture can hold; 16 bits is accepted only in files and is widened to 24 on
// reading.
bool ValidDepth(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

// Widths are at most 2^31 and depths at most 32 bits, so the row's bits fit 64 bits.
std::int64_t Stride64(std::int64_t width, int bitCount) {
    // Rows pad to whole 32-bit words: 3 pixels at 24 bits take 72 bits, rounded up to 96 bits,
    // which is 12 bytes.
    return ((width * bitCount + 31) / 32) * 4;
}

// Whether height rows of width pixels stay within QVXMaxPictureBytes. The limit is divided
// instead of the product formed: a header's width and height (each up to 2^31) make a
// product past 64 bits.
bool WithinPictureLimit(std::int64_t width, int bitCount, std::int64_t height) {
    // Non-positive sizes pass here; the callers refuse negative or zero sizes themselves.
    if (width <= 0 || height <= 0)
        return true;
    // For positive integers, stride <= floor(limit / height) holds exactly when stride * height <=
    // limit, so the division loses nothing.
    return Stride64(width, bitCount) <= QVXMaxPictureBytes / height;
}

// Little-endian stores, the byte order of every BMP header field.
void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Squared RGB distance, at most 3 * 255^2 = 195075, well within int; the entries' fourth byte
// plays no part.
int ColorDistance(TQVXPaletteEntry a, TQVXPaletteEntry b) {
    const int r = int(a.Red) - b.Red;
    const int g = int(a.Green) - b.Green;
    const int bl = int(a.Blue) - b.Blue;
    return r * r + g * g + bl * bl;
}

// Linear search for the closest entry: a tie keeps the earlier entry, an exact match stops the
// scan, and an empty palette answers 0.
unsigned NearestEntry(const std::vector<TQVXPaletteEntry>& palette, TQVXPaletteEntry colour) {
    unsigned best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int d = ColorDistance(palette[i], colour);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<unsigned>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

// Builds the standard tables: 2 entries at 1 bit, the sixteen below at 4 bits, and at 8 bits those
// sixteen, a 6 x 6 x 6 cube and 24 greys, 16 + 216 + 24 = 256 entries.
std::vector<TQVXPaletteEntry> MakeStandard(int bitCount) {
    // The sixteen colours in the order the platform lists its 4-bit palette.
    static const std::uint8_t vga[16][3] = {
        {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    std::vector<TQVXPaletteEntry> palette;
    const auto add = [&](int r, int g, int b) {
        // Entries are stored blue, green, red and a zero fourth byte, the order of a BMP colour
        // table.
        palette.push_back({std::uint8_t(b), std::uint8_t(g), std::uint8_t(r), 0});
    };
    if (bitCount == 1) {
        add(0, 0, 0);
        add(255, 255, 255);
        return palette;
    }
    for (const auto& c : vga)
        add(c[0], c[1], c[2]);
    if (bitCount == 4)
        return palette;
    // Cube levels step by 51, so the counters 0..5 become 0, 51, ..., 255.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                add(r * 51, g * 51, b * 51);
    // Greys between the cube's levels: 8, 18, ... 238.
    for (int i = 0; i < 24; ++i)
        add(8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
    return palette;
}

// Bit-field masks turned into shifts and widths.
struct TChannel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    // Shift counts the mask's trailing zero bits and Bits the run of ones above them: mask 0x7C00
    // gives Shift 10 and Bits 5. A zero mask leaves both at 0, so Value answers 0.
    explicit TChannel(std::uint32_t mask) : Mask(mask) {
        if (mask == 0)
            return;
        while (((mask >> Shift) & 1) == 0)
            ++Shift;
        // The Shift + Bits < 32 test keeps the shift in range for a mask whose top bit is set.
        while (Shift + Bits < 32 && ((mask >> (Shift + Bits)) & 1) != 0)
            ++Bits;
    }
    std::uint8_t Value(std::uint32_t pixel) const {
        if (Bits == 0)
            return 0;
        const std::uint32_t v = (pixel & Mask) >> Shift;
        // Channels of 8 bits or more keep their top eight bits.
        if (Bits >= 8)
            return static_cast<std::uint8_t>(v >> (Bits - 8));
        const std::uint32_t max = (1u << Bits) - 1;
        // Narrower channels scale to 0..255 with rounding: a 5-bit value 16 gives (16 * 255 + 15)
        // / 31 = 132, and 31 gives 255.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

// The header fields the checks below need.
struct TBmpHeader {
    std::int64_t Width = 0;
    std::int64_t Height = 0; // negative: top-down
    int BitCount = 0;
    std::uint32_t Compression = kBiRgb;
    std::uint32_t SizeImage = 0;
    std::uint32_t ColorsUsed = 0;
    // Set for the 12-byte core header, whose colour entries take 3 bytes and which has no
    // compression, image size or colours-used fields.
    bool Core = false;
};

// The picture of a decoded image; colors: the colour-table entries the file listed.
TQVXPicture ToPicture(const TBmpImage& image, std::size_t colors) {
    // Bit-field pixels are all 16-bit ones and 32-bit ones with any mask set; they are unpacked
    // channel by channel, while every other depth is copied byte for byte.
    const int bits = image.BitCount;
    const bool fields =
        bits == 16 ||
        (bits == 32 && (image.Masks[0] | image.Masks[1] | image.Masks[2] | image.Masks[3]) != 0);
    // 16-bit pixels widen to 24 bits, as TQVXPicture has no 16-bit depth.
    const int outBits = bits == 16 ? 24 : bits;
    TQVXPicture picture(image.Width, image.Height, outBits);
    if (bits <= 8) {
        // The table keeps only the entries the header counted (colors) that the decoder also
        // returned, whichever is fewer.
        std::vector<TQVXPaletteEntry> palette(std::min(colors, image.Palette.size()));
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::uint32_t c = image.Palette[i];
            // The decoder's entries hold blue in the low byte, then green, then red.
            palette[i] = {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0};
        }
        picture.SetPalette(std::move(palette));
    }
    const std::size_t stride = BmpStride(image.Width, image.BitCount);
    const std::int64_t width = image.Width;
    const TChannel red(image.Masks[0]), green(image.Masks[1]), blue(image.Masks[2]),
        alpha(image.Masks[3]);
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* from = image.Pixels.data() + std::size_t(y) * stride;
        std::uint8_t* to = picture.Row(y);
        if (!fields) {
            // Only the row's used bytes are copied; the picture's padding bytes stay zero from its
            // constructor.
            std::copy(from, from + (width * bits + 7) / 8, to);
            continue;
        }
        for (std::int64_t x = 0; x < width; ++x) {
            // Pixels are little-endian words, read at 2 bytes each for 16 bits and 4 bytes for 32
            // bits.
            const std::uint32_t value =
                bits == 16 ? std::uint32_t(from[2 * x]) | (std::uint32_t(from[2 * x + 1]) << 8)
                           : std::uint32_t(from[4 * x]) | (std::uint32_t(from[4 * x + 1]) << 8) |
                                 (std::uint32_t(from[4 * x + 2]) << 16) |
                                 (std::uint32_t(from[4 * x + 3]) << 24);
            std::uint8_t* p = to + x * (outBits / 8);
            p[0] = blue.Value(value);
            p[1] = green.Value(value);
            p[2] = red.Value(value);
            // Alpha is kept only for 32-bit output; 16-bit pixels go to 24 bits and drop it.
            if (outBits == 32)
                p[3] = alpha.Value(value);
        }
    }
    // Clear the padding bits of each row behind the last pixel, so that equal pictures compare
    // equal whatever the file held there.
    const std::int64_t usedBits = width * outBits;
    if (usedBits % 8 != 0) {
        // For width 3 at 1 bit, usedBits is 3 and keep is 0xE0, so the last five bits of byte 0
        // are cleared; the whole padding bytes behind it are already zero.
        const std::uint8_t keep = static_cast<std::uint8_t>(0xFF << (8 - usedBits % 8));
        for (int y = 0; y < picture.Height(); ++y)
            picture.Row(y)[usedBits / 8] &= keep;
    }
    return picture;
}

// The containers' own checks, each refusal with its reason, before the platform's reader
// decodes the pixels; it is handed only the bytes these checks found to be the file.
TQVXPicture ReadBMPChecked(TByteReader& r) {
    // Every offset below is counted from start, so the BMP may sit inside a larger stream.
    const std::size_t start = r.Position();
    // The 14-byte file header plus the 4-byte size field of the info header.
    if (!r.CanRead(kFileHeaderSize + 4))
        Invalid("shorter than its headers");
    if (r.U16() != kBmpSignature)
        Invalid("no \"BM\" signature");
    r.Skip(4 + 4); // file size (not relied on: writers disagree) and the reserved words
    // The pixel data's offset from the file's start; it is checked only once the headers' length
    // is known.
    const std::uint32_t bitsOffset = r.U32();
    const std::uint32_t headerSize = r.U32();

    TBmpHeader h;
    // The 12-byte core header holds 16-bit width and height and ends right behind the depth.
    if (headerSize == kCoreHeaderSize) {
        h.Core = true;
        h.Width = r.U16();
        h.Height = r.U16();
        r.Skip(2); // planes
        h.BitCount = r.U16();
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
        // headerSize - 4, because the size field itself has already been read.
        if (!r.CanRead(headerSize - 4))
            Invalid("the info header is cut off");
        h.Width = r.I32();
        h.Height = r.I32();
        r.Skip(2); // planes
        h.BitCount = r.U16();
        h.Compression = r.U32();
        h.SizeImage = r.U32();
        r.Skip(8); // resolution
        h.ColorsUsed = r.U32();
        // Skips the rest of the longer headers, whose fields these checks do not need.
        r.Seek(start + kFileHeaderSize + headerSize);
        // A 40-byte header with bit fields is followed by three 4-byte masks, which come before
        // any colour table.
        if (h.Compression == kBiBitFields && headerSize == kInfoHeaderSize) {
            if (!r.CanRead(12))
                Invalid("the bit-field masks are cut off");
            r.Skip(12);
        }
    } else {
        Invalid("unknown header size " + std::to_string(headerSize));
    }

    // A height of INT32_MIN is refused, so the magnitude of a top-down height stays at most 2^31 -
    // 1.
    if (h.Width <= 0 || h.Height == 0 || h.Height == std::numeric_limits<std::int32_t>::min())
        Invalid("size " + std::to_string(h.Width) + " x " + std::to_string(h.Height));
    const int bits = h.BitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Invalid(std::to_string(bits) + " bits per pixel");
    // Each compression is checked against the depths it allows: RLE8 only at 8 bits, RLE4 only at
    // 4, bit fields only at 16 or 32.
    const bool rle = h.Compression == kBiRle8 || h.Compression == kBiRle4;
    if (h.Compression == kBiRle8 && bits != 8)
        Invalid("RLE8 compression with " + std::to_string(bits) + " bits per pixel");
    if (h.Compression == kBiRle4 && bits != 4)
        Invalid("RLE4 compression with " + std::to_string(bits) + " bits per pixel");
    if (h.Compression == kBiBitFields && bits != 16 && bits != 32)
        Invalid("bit fields with " + std::to_string(bits) + " bits per pixel");
    if (h.Compression != kBiRgb && !rle && h.Compression != kBiBitFields)
        Invalid("compression " + std::to_string(h.Compression) + " is not supported");
    const bool topDown = h.Height < 0;
    if (topDown && rle)
        Invalid("a top-down picture cannot be run-length compressed");
    const std::int64_t width = h.Width;
    const std::int64_t height = topDown ? -h.Height : h.Height;
    const auto tooLarge = [&] {
        Invalid("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is too large");
    };

    const int outBits = bits == 16 ? 24 : bits;
    // Both the stored and the widened row size must keep within the limit, as 16-bit rows grow by
    // half when widened to 24 bits.
    if (!WithinPictureLimit(width, outBits, height) || !WithinPictureLimit(width, bits, height))
        tooLarge();

    std::size_t colors = 0;
    if (bits <= 8) {
        // For paletted depths, colors is what the picture may use and listed is what the file
        // stores: a 4-bit header listing 20 entries gives colors 16 and skips 20 * 4 = 80 bytes.
        const std::uint32_t full = 1u << bits;
        if (!h.Core && h.ColorsUsed > 256)
            Invalid("a colour table of " + std::to_string(h.ColorsUsed) + " entries");
        colors = h.ColorsUsed == 0 ? full : std::min<std::uint32_t>(h.ColorsUsed, full);
        const std::size_t listed = h.ColorsUsed == 0 ? full : h.ColorsUsed;
        // Core headers never set ColorsUsed, so their table is always 2^depth entries of 3 bytes.
        if (!r.CanRead(listed * (h.Core ? 3 : 4)))
            Invalid("the colour table is cut off");
        r.Skip(listed * (h.Core ? 3 : 4));
    } else if (!h.Core && h.ColorsUsed != 0 && h.ColorsUsed <= 256) {
        // A colour table beside true-colour pixels is only a hint for palette devices.
        if (!r.CanRead(std::size_t(h.ColorsUsed) * 4))
            Invalid("the colour table is cut off");
        r.Skip(std::size_t(h.ColorsUsed) * 4);
    }

    // The pixels start where the file header says; an offset of 0 means right behind the
    // headers, as some writers leave it.
    std::size_t dataStart = r.Position();
    if (bitsOffset != 0) {
        // The offset may neither point into the headers nor lie past the end of the data.
        if (bitsOffset < kFileHeaderSize + headerSize || bitsOffset > r.Size() - start)
            Invalid("pixel data offset " + std::to_string(bitsOffset) + " lies outside the file");
        dataStart = start + bitsOffset;
    }
    r.Seek(dataStart);

    std::size_t available = r.Remaining();
    if (rle) {
        // SizeImage, when set and smaller, bounds the run-length data; for uncompressed data it is
        // ignored and the size is derived from the header.
        if (h.SizeImage != 0 && h.SizeImage < available)
            available = h.SizeImage;
        // Every two bytes of run-length data give at most 255 pixels of one row, so coding
        // each row takes at least ceil(width / 255) of them. A picture its data cannot fill is
        // refused before its memory is taken: a header alone must not claim 256 MiB. Small
        // pictures are let through whatever their data: data that ends early leaves the rest
        // blank, as the platform draws it.
        const std::int64_t unitsPerRow = (width + 254) / 255;
        // Example: 1000 x 1000 at 8 bits is 1,000,000 bytes, past the small-picture allowance;
        // each row needs ceil(1000 / 255) = 4 two-byte units, so at least 8000 bytes of data must
        // be present.
        if (Stride64(width, bits) * height > kRunLengthAlwaysAllowed &&
            height * unitsPerRow > std::int64_t(available / 2))
            Invalid(std::to_string(available) + " bytes of run-length data cannot fill " +
                    std::to_string(width) + " x " + std::to_string(height) + " pixels");
    } else {
        // The last row's padding may be missing: some writers stop at its last pixel. Checked
        // before the picture is made, so a header alone cannot claim its memory.
        const std::int64_t needed = Stride64(width, bits) * (height - 1) + (width * bits + 7) / 8;
        // Example: 3 pixels at 8 bits in 2 rows need one 4-byte stride plus 3 bytes, 7 bytes in
        // all.
        if (needed > static_cast<std::int64_t>(available))
            Invalid("the pixel data is cut off");
        // Bytes past the last pixel are left out of the span handed to the decoder.
        available = static_cast<std::size_t>(needed);
    }
    // The decoder's own limit is the stricter one; bit-field rows count at 32 bits as it may
    // widen them.
    const std::int64_t decoded =
        std::max(Stride64(width, bits), h.Compression == kBiBitFields ? Stride64(width, 32) : 0);
    if (decoded > static_cast<std::int64_t>(MaxBmpPixelBytes) / height)
        tooLarge();

    // The reader is set to start around View, and the span runs from the BMP's start to the end of
    // its pixel data, so the decoder sees none of the bytes that follow.
    r.Seek(start);
    const std::span<const std::uint8_t> file = r.View(dataStart + available - start);
    r.Seek(start);
    TBmpImage image;
    try {
        image = ReadBmp(file, true, true);
    } catch (const EBmpNotValid& e) {
        // The decoder's refusals keep its reason but take this file's error type and prefix.
        Invalid(e.Reason());
    }
    // On success the reader is left behind the bytes the decoder reports as used.
    r.Seek(start + image.DataEnd);
    return ToPicture(image, colors);
}

// Writes a picture already at its final depth; table is the colour table to store (none at
// 24 and 32 bits).
void WriteFileImage(TStream& stream, const TQVXPicture& picture,
                    const std::vector<TQVXPaletteEntry>& table, std::uint32_t colorsUsed,
                    bool withLength) {
    const int stride = picture.Stride();
    const std::int64_t imageSize = std::int64_t(stride) * picture.Height();
    const std::int64_t headerSize = kInfoHeaderSize + 4 * std::int64_t(table.size());
    const std::int64_t total = kFileHeaderSize + headerSize + imageSize;
    // BMP size fields are 32 bits, so a file past INT32_MAX bytes is refused before any buffer is
    // taken.
    if (total > std::numeric_limits<std::int32_t>::max())
        Invalid("a picture of " + std::to_string(total) + " bytes is too large to write");

    // The buffer starts zeroed, which leaves the reserved words, the resolution, the
    // important-colours count and each table entry's fourth byte at 0.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
    std::uint8_t* p = out.data();
    PutU16(p, kBmpSignature);
    PutU32(p + 2, static_cast<std::uint32_t>(total));
    // The pixel offset covers file header, info header and colour table: 14 + 40 + 4 * entries.
    PutU32(p + 10, static_cast<std::uint32_t>(kFileHeaderSize + headerSize));
    p += kFileHeaderSize;
    PutU32(p, kInfoHeaderSize);
    PutU32(p + 4, static_cast<std::uint32_t>(picture.Width()));
    // A positive height marks the rows as stored bottom-up.
    PutU32(p + 8, static_cast<std::uint32_t>(picture.Height()));
    PutU16(p + 12, 1);
    PutU16(p + 14, static_cast<std::uint16_t>(picture.BitCount()));
    PutU32(p + 16, kBiRgb);
    PutU32(p + 20, static_cast<std::uint32_t>(imageSize));
    // Readers take 0 as a full table of 2^depth entries; WriteBMP passes a count only for a
    // shorter table.
    PutU32(p + 32, colorsUsed);
    p += kInfoHeaderSize;
    for (const TQVXPaletteEntry& e : table) {
        p[0] = e.Blue;
        p[1] = e.Green;
        p[2] = e.Red;
        p += 4;
    }
    // The rows go bottom-up, as a BMP with a positive height stores them.
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.Row(picture.Height() - 1 - y);
        std::copy(row, row + stride, p + std::size_t(y) * stride);
    }
    // withLength puts a 4-byte little-endian file length in front of the file; the length does not
    // count those 4 bytes.
    if (withLength) {
        std::uint8_t length[4];
        PutU32(length, static_cast<std::uint32_t>(total));
        stream.WriteBuffer(length, 4);
    }
    // The whole file goes out in one call, after every field is in place.
    stream.WriteBuffer(out.data(), total);
}

} // namespace

// --- TQVXPicture -----------------------------------------------------------------------------

TQVXPicture::TQVXPicture(int width, int height, int bitCount) {
    // Depth and size are checked before any memory is taken, and WithinPictureLimit caps the pixel
    // bytes.
    if (!ValidDepth(bitCount))
        Invalid(std::to_string(bitCount) + " bits per pixel");
    if (width < 0 || height < 0 || !WithinPictureLimit(width, bitCount, height))
        Invalid("size " + std::to_string(width) + " x " + std::to_string(height));
    if (width == 0 || height == 0)
        return; // an empty picture, whatever depth was asked for
    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    // A paletted picture starts with the standard table of its depth and every pixel at index 0.
    if (Paletted())
        m_palette = StandardPalette(bitCount);
    // Pixels start zeroed, row padding included, which ToPicture relies on when it copies only the
    // used bytes.
    m_pixels.assign(std::size_t(Stride()) * height, 0);
}

void TQVXPicture::SetPalette(std::vector<TQVXPaletteEntry> palette) {
    // Only paletted pictures hold a table, of at most 2^depth entries; a shorter one is allowed,
    // and GetPixel shows indexes past its end as black.
    if (!Paletted() ? !palette.empty() : palette.size() > (std::size_t(1) << m_bitCount))
        throw EInvalidOperation(u"A colour table of " + IntToStr(std::int64_t(palette.size())) +
                                u" entries does not fit a picture of " + IntToStr(m_bitCount) +
                                u" bits per pixel");
    m_palette = std::move(palette);
}

void TQVXPicture::CheckPoint(int x, int y) const {
    // A point outside the picture raises EListError, the error type of list indexes.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw EListError(u"Point (" + IntToStr(x) + u", " + IntToStr(y) +
                         u") lies outside the picture");
}

unsigned TQVXPicture::GetIndex(int x, int y) const {
    CheckPoint(x, y);
    const std::uint8_t* row = Row(y);
    switch (m_bitCount) {
    case 1:
        // 1-bit pixels pack most significant bit first: x = 10 reads bit 5 of byte 1.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        // At 4 bits an even x is the high nibble of its byte and an odd x the low one.
        return (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
    case 8:
        return row[x];
    default:
        throw EInvalidOperation(u"A picture of " + IntToStr(m_bitCount) +
                                u" bits per pixel has no colour indexes");
    }
}

void TQVXPicture::SetIndex(int x, int y, unsigned index) {
    CheckPoint(x, y);
    if (!Paletted())
        throw EInvalidOperation(u"A picture of " + IntToStr(m_bitCount) +
                                u" bits per pixel has no colour indexes");
    std::uint8_t* row = Row(y);
    // The index is cut to the depth: 17 at 4 bits stores 1.
    index &= (1u << m_bitCount) - 1;
    switch (m_bitCount) {
    case 1: {
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<std::uint8_t>(index ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        break;
    }
    case 4:
        row[x >> 1] = static_cast<std::uint8_t>((x & 1) ? ((row[x >> 1] & 0xF0) | index)
                                                        : ((row[x >> 1] & 0x0F) | (index << 4)));
        break;
    default:
        row[x] = static_cast<std::uint8_t>(index);
        break;
    }
}

TColor TQVXPicture::GetPixel(int x, int y) const {
    CheckPoint(x, y);
    if (Paletted()) {
        const unsigned index = GetIndex(x, y);
        // An index past the table's end reads as black.
        return index < m_palette.size() ? m_palette[index].ToColor() : clBlack;
    }
    const std::uint8_t* p = Row(y) + std::size_t(x) * (m_bitCount / 8);
    // True-colour bytes are blue, green, red while TColor carries red in its low byte; a 32-bit
    // pixel's fourth byte is ignored.
    return TColor(p[2]) | (TColor(p[1]) << 8) | (TColor(p[0]) << 16);
}

void TQVXPicture::SetPixel(int x, int y, TColor color) {
    CheckPoint(x, y);
    const TQVXPaletteEntry entry = TQVXPaletteEntry::FromColor(color);
    if (Paletted()) {
        // A paletted picture stores the nearest table entry, so the colour read back may differ
        // from the one set.
        SetIndex(x, y, NearestEntry(m_palette, entry));
        return;
    }
    // The fourth byte of a 32-bit pixel is left as it was.
    std::uint8_t* p = Row(y) + std::size_t(x) * (m_bitCount / 8);
    p[0] = entry.Blue;
    p[1] = entry.Green;
    p[2] = entry.Red;
}

// --- Reading and writing ---------------------------------------------------------------------

TQVXPicture ReadBMP(TByteReader& reader) {
    const std::size_t start = reader.Position();
    try {
        return ReadBMPChecked(reader);
    } catch (const EReadError&) {
        reader.Seek(start);
        Invalid("the data is cut off");
    } catch (...) {
        reader.Seek(start);
        throw;
    }
}

TQVXPicture ReadBMP(std::span<const std::uint8_t> bytes) {
    TByteReader reader(bytes);
    return ReadBMP(reader);
}

void WriteBMP(TStream& stream, const TQVXPicture& picture) {
    if (picture.Empty())
        throw EQVXInvalidBitmap(u"Bitmap image is not valid");
    std::vector<TQVXPaletteEntry> table = picture.Palette();
    std::uint32_t colorsUsed = 0;
    if (picture.Paletted()) {
        if (table.empty()) {
            // Readers take a missing table's size as 2^depth: store one of that size.
            table = StandardPalette(picture.BitCount());
        } else if (table.size() < (std::size_t(1) << picture.BitCount())) {
            colorsUsed = static_cast<std::uint32_t>(table.size());
        }
    }
    WriteFileImage(stream, picture, table, colorsUsed, false);
}

int DIBBitCount(int colorCode, const TQVXPicture& picture) {
    // Colour codes 2, 16 and 256 pick 1, 4 and 8 bits; 0 keeps the picture's depth except that 16
    // and 32 bits become 24; any other code gives 24.
    switch (colorCode) {
    case 2:
        return 1;
    case 16:
        return 4;
    case 256:
        return 8;
    case 0:
        return picture.BitCount() == 16 || picture.BitCount() == 32 ? 24 : picture.BitCount();
    default:
        return 24;
    }
}

void WriteDIB(TStream& stream, const TQVXPicture& picture, int colorCode, bool withLength) {
    if (picture.Empty())
        throw EQVXInvalidBitmap(u"Bitmap image is not valid");
    const int bitCount = DIBBitCount(colorCode, picture);
    // Only a true-colour picture already at the target depth is written as it is; a paletted one
    // always goes through ConvertPicture, which keeps its indexes and table when the depth does
    // not shrink.
    const TQVXPicture converted = picture.BitCount() == bitCount && !picture.Paletted()
                                      ? TQVXPicture()
                                      : ConvertPicture(picture, bitCount);
    // An empty converted picture means no conversion took place, as the input here is never empty.
    const TQVXPicture& source = converted.Empty() ? picture : converted;
    // Below 24 bits the table always has 2^depth entries (unused ones black).
    std::vector<TQVXPaletteEntry> table = source.Palette();
    if (source.Paletted())
        table.resize(std::size_t(1) << bitCount);
    WriteFileImage(stream, source, table, 0, withLength);
}

// --- Conversions -----------------------------------------------------------------------------

const std::vector<TQVXPaletteEntry>& StandardPalette(int bitCount) {
    // Each table is built once, on first use, and shared by every caller; other depths get an
    // empty table.
    static const std::vector<TQVXPaletteEntry> mono = MakeStandard(1);
    static const std::vector<TQVXPaletteEntry> sixteen = MakeStandard(4);
    static const std::vector<TQVXPaletteEntry> full = MakeStandard(8);
    static const std::vector<TQVXPaletteEntry> none;
    switch (bitCount) {
    case 1:
        return mono;
    case 4:
        return sixteen;
    case 8:
        return full;
    default:
        return none;
    }
}

TQVXPicture ConvertPicture(const TQVXPicture& picture, int bitCount) {
    if (!ValidDepth(bitCount))
        Invalid(std::to_string(bitCount) + " bits per pixel");
    if (picture.Empty())
        return TQVXPicture();
    TQVXPicture out(picture.Width(), picture.Height(), bitCount);
    const int width = picture.Width();
    const int height = picture.Height();
    // Example: 1 bit to 8 bits keeps every index and the two-entry table unchanged.
    if (out.Paletted() && picture.Paletted() && picture.BitCount() <= bitCount) {
        // The indexes fit: keep them and the colour table, so nothing is lost.
        out.SetPalette(picture.Palette());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.SetIndex(x, y, picture.GetIndex(x, y));
        return out;
    }
    if (out.Paletted()) {
        const std::vector<TQVXPaletteEntry>& palette = out.Palette();
        // Each distinct colour is matched against the target's standard table once; later pixels
        // of that colour reuse the cached index.
        std::unordered_map<TColor, unsigned> nearest;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const TColor color = picture.GetPixel(x, y);
                auto found = nearest.find(color);
                if (found == nearest.end())
                    found = nearest
                                .emplace(color,
                                         NearestEntry(palette, TQVXPaletteEntry::FromColor(color)))
                                .first;
                out.SetIndex(x, y, found->second);
            }
        }
        return out;
    }
    // 32 bits to 32 bits returns a copy, keeping the fourth bytes that the per-pixel path below
    // would not carry over.
    if (picture.BitCount() == 32 && bitCount == 32)
        return picture;
    // Every other case goes through colours: a paletted source gives its table colours, and 24 to
    // 32 bits leaves the fourth bytes at 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.SetPixel(x, y, picture.GetPixel(x, y));
    return out;
}

TQVXPicture CropPicture(const TQVXPicture& picture, int x, int y, int width, int height) {
    // The sums are widened to 64 bits so that x + width cannot overflow int.
    if (x < 0 || y < 0 || width < 0 || height < 0 || std::int64_t(x) + width > picture.Width() ||
        std::int64_t(y) + height > picture.Height())
        throw EListError(u"Rectangle (" + IntToStr(x) + u", " + IntToStr(y) + u", " +
                         IntToStr(width) + u" x " + IntToStr(height) +
                         u") lies outside the picture");
    // A zero-sized rectangle inside the picture gives an empty picture.
    if (width == 0 || height == 0)
        return TQVXPicture();
    TQVXPicture out(width, height, picture.BitCount());
    // Packed indexes are copied one by one, since a crop whose x is not byte-aligned would shift
    // bits within bytes; the table goes along unchanged.
    if (picture.Paletted()) {
        out.SetPalette(picture.Palette());
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                out.SetIndex(col, row, picture.GetIndex(x + col, y + row));
        return out;
    }
    const int bytes = picture.BitCount() / 8;
    // True-colour rows are copied as byte runs of width * 3 or width * 4 bytes.
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = picture.Row(y + row) + std::size_t(x) * bytes;
        std::copy(from, from + std::size_t(width) * bytes, out.Row(row));
    }
    return out;
}

void SplitMaskedPicture(const TQVXPicture& picture, TColor transparentColor, TQVXPicture& image,
                        TQVXPicture& mask) {
    if (picture.Empty()) {
        image = TQVXPicture();
        mask = TQVXPicture();
        return;
    }
    const int width = picture.Width();
    const int height = picture.Height();
    // The mask is a 1-bit picture with the standard mono table and every pixel 0; transparent
    // places become index 1.
    TQVXPicture newMask(width, height, 1);
    TQVXPicture newImage = picture;
    // A colour table without black cannot show the transparent places black: go to 24 bits.
    if (picture.Paletted()) {
        const auto& palette = picture.Palette();
        if (std::find(palette.begin(), palette.end(), TQVXPaletteEntry{}) == palette.end())
            newImage = ConvertPicture(picture, 24);
    }
    // Only the low 24 bits are compared, as GetPixel answers red, green and blue only.
    const TColor wanted = transparentColor & 0xFFFFFF;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Colours are read from the unchanged input, so pixels already set black cannot cause
            // later matches.
            if (picture.GetPixel(x, y) == wanted) {
                newMask.SetIndex(x, y, 1);
                newImage.SetPixel(x, y, clBlack);
            }
        }
    }
    // The outputs change only here, so a failure above leaves image and mask as they were.
    image = std::move(newImage);
    mask = std::move(newMask);
}

} // namespace qvx
