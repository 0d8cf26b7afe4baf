/*
 * Reads BMP data, with or without the 14-byte file header, into a TBmpImage whose rows are stored
 * top first, and writes such an image back as a bottom-up file. ReadHeader parses core and
 * info-style headers. ReadBmp then checks the format and size against MaxBmpPixelBytes, reads the
 * palette and seeks to the pixels. From there it expands run-length data (DecodeRle), converts
 * uncommon bit-field layouts to 32 bits (ConvertToRgb32), or copies rows, flipping bottom-up ones.
 * Malformed headers raise EBmpNotValid through NotValid; short data is left to TByteReader.
 */
#include <platform/io/BmpFormat.h>

#include <platform/base/Exceptions.h>
#include <platform/io/ByteReader.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace qvx {

namespace {

constexpr std::uint32_t BI_RGB_ = 0;
constexpr std::uint32_t BI_RLE8_ = 1;
constexpr std::uint32_t BI_RLE4_ = 2;
constexpr std::uint32_t BI_BITFIELDS_ = 3;

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t CoreHeaderSize = 12;
constexpr std::size_t InfoHeaderSize = 40;

[[noreturn]] void NotValid(const char* reason = "the data is no picture") {
    throw EBmpNotValid(reason);
}

// Size is the header's own length, counting its 4-byte size field; Core marks the 12-byte header.
struct THeader {
    std::int32_t Width = 0;
    std::int32_t Height = 0; // negative: rows top first
    std::uint16_t BitCount = 0;
    std::uint32_t Compression = BI_RGB_;
    std::uint32_t ColorsUsed = 0;
    std::uint32_t Masks[3] = {0, 0, 0};
    std::uint32_t AlphaMask = 0;
    bool Core = false;
    std::size_t Size = 0;
};

THeader ReadHeader(TByteReader& reader) {
    THeader h;
    h.Size = reader.U32();
    // The core header has 16-bit unsigned sizes, so it is never top-down, and it has no
    // compression or colour count, so those keep their defaults.
    if (h.Size == CoreHeaderSize) {
        h.Core = true;
        h.Width = reader.U16();
        h.Height = reader.U16();
        reader.U16(); // planes
        h.BitCount = reader.U16();
        return h;
    }
    // The size field has already been read, hence the 4: the whole header must lie inside the
    // data.
    if (h.Size < InfoHeaderSize || h.Size > reader.Remaining() + 4)
        NotValid();
    const std::size_t start = reader.Position() - 4;
    h.Width = reader.I32();
    h.Height = reader.I32();
    reader.U16(); // planes
    h.BitCount = reader.U16();
    h.Compression = reader.U32();
    reader.Skip(12); // image size, resolution
    h.ColorsUsed = reader.U32();
    reader.U32(); // colours important
    // A 52-byte header carries the three masks, and 56 bytes or more also carry the alpha mask.
    if (h.Size >= InfoHeaderSize + 12) {
        // V2 and later headers carry the bit-field masks themselves.
        for (std::uint32_t& mask : h.Masks)
            mask = reader.U32();
        if (h.Size >= InfoHeaderSize + 16)
            h.AlphaMask = reader.U32();
    }
    // Skips any later header fields, leaving the reader at the colour table or the masks.
    reader.Seek(start + h.Size);
    return h;
}

bool Is(const std::uint32_t (&masks)[3], std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return masks[0] == r && masks[1] == g && masks[2] == b;
}

// A channel's value scaled to 8 bits.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    // Scales the channel's field against the mask's full value. For mask 0x07E0: shift 5, bits 63,
    // and a field of 32 gives 32 * 255 / 63 = 129. A zero mask gives 0. The 64-bit product keeps a
    // full 32-bit mask from overflowing.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const std::uint32_t bits = mask >> shift;
    const std::uint64_t value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>(value * 255 / bits);
}

// Zero masks are allowed and give a zero channel. After the shift, m & (m + 1) is zero only for
// values of the form 2^k - 1. So 0x07E0 gives 0x3F and passes, while 0x0500 gives 5 and is
// refused.
void CheckMasks(const std::uint32_t (&masks)[3], std::uint16_t bitCount) {
    for (std::uint32_t mask : masks) {
        if (mask == 0)
            continue;
        if (bitCount == 16 && (mask >> 16) != 0)
            NotValid("a bit-field mask past 16 bits");
        // A channel is one run of bits.
        std::uint32_t m = mask;
        while ((m & 1) == 0)
            m >>= 1;
        if ((m & (m + 1)) != 0)
            NotValid("a bit-field mask that is not one run of bits");
    }
}

// Writes palette indices into image.Pixels, which the caller has zeroed at the stride of
// image.BitCount. Pixels beyond the width or height advance x but are not stored. In 4-bit data an
// even column takes the high nibble.
void DecodeRle(TByteReader& reader, TBmpImage& image, bool fourBits) {
    const std::size_t stride = BmpStride(image.Width, image.BitCount);
    std::int64_t x = 0;
    std::int64_t row = 0; // counted from the bottom, as the data runs
    auto put = [&](std::uint8_t index) {
        if (x < image.Width && row < image.Height) {
            std::uint8_t* line =
                image.Pixels.data() + static_cast<std::size_t>(image.Height - 1 - row) * stride;
            if (fourBits) {
                std::uint8_t& byte = line[x / 2];
                byte = (x % 2 == 0) ? static_cast<std::uint8_t>((byte & 0x0F) | (index << 4))
                                    : static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F));
            } else {
                line[x] = index;
            }
        }
        ++x;
    };
    // A run may end past its row (those pixels are dropped) but not start there: rows end with
    // an end-of-line mark, so the column stays below width + 255 however long the data is.
    auto startRun = [&] {
        if (x >= image.Width)
            NotValid("the run-length data runs on past the end of a row");
    };
    // Stops when the data runs out or every row is done; pixels never reached stay index 0.
    while (reader.Remaining() >= 2 && row < image.Height) {
        const std::uint8_t count = reader.U8();
        const std::uint8_t value = reader.U8();
        if (count > 0) {
            startRun();
            for (int i = 0; i < count; ++i)
                put(fourBits ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F)
                             : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            return;
        } else if (value == 2) { // move right and up
            if (reader.Remaining() < 2)
                return;
            // A move goes right by the first byte and up by the second, in rows counted from the
            // bottom. x may land exactly on the width; the next run is then refused by startRun.
            x += reader.U8();
            row += reader.U8();
            if (x > image.Width)
                NotValid("a run-length move passes the end of a row");
        } else { // a literal run of value pixels, padded to a 16-bit boundary
            startRun();
            // Four-bit literals pack two pixels per byte, so 5 pixels take 3 bytes and then one
            // pad byte; 8-bit literals of 5 pixels take 5 bytes and one pad byte.
            const std::size_t bytes = fourBits ? (value + 1u) / 2 : value;
            std::span<const std::uint8_t> run = reader.View(bytes);
            for (int i = 0; i < value; ++i)
                put(fourBits ? static_cast<std::uint8_t>(i % 2 == 0 ? run[i / 2] >> 4
                                                                    : run[i / 2] & 0x0F)
                             : run[i]);
            if (bytes % 2 != 0 && reader.Remaining() > 0)
                reader.Skip(1);
        }
    }
}

// Rows of any bit-field layout as blue, green, red, unused.
void ConvertToRgb32(std::span<const std::uint8_t> source, std::size_t sourceStride, bool topDown,
                    const THeader& h, TBmpImage& image) {
    // Each source pixel is read little-endian from BitCount / 8 bytes. The red mask (Masks[0])
    // lands in byte 2 and the blue mask in byte 0. The alpha mask is not used, and output rows are
    // top first.
    const std::size_t stride = BmpStride(image.Width, 32);
    const int bytes = h.BitCount / 8;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        const std::size_t from = static_cast<std::size_t>(topDown ? y : image.Height - 1 - y);
        const std::uint8_t* in = source.data() + from * sourceStride;
        std::uint8_t* out = image.Pixels.data() + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < image.Width; ++x) {
            std::uint32_t pixel = 0;
            for (int i = 0; i < bytes; ++i)
                pixel |= static_cast<std::uint32_t>(in[x * bytes + i]) << (8 * i);
            out[4 * x + 0] = Channel(pixel, h.Masks[2]);
            out[4 * x + 1] = Channel(pixel, h.Masks[1]);
            out[4 * x + 2] = Channel(pixel, h.Masks[0]);
            out[4 * x + 3] = 0;
        }
    }
}

// Little-endian, as every BMP field is.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

} // namespace

EBmpNotValid::EBmpNotValid(std::string reason)
    : EInvalidGraphic(u"Bitmap image is not valid"), m_reason(std::move(reason)) {}

// Rows are padded to whole 4-byte words: width 3 at 24 bits is 72 bits, giving (72 + 31) / 32 * 4
// = 12 bytes. A negative width gives 0, and the product is formed in 64 bits.
std::size_t BmpStride(std::int32_t width, std::uint16_t bitCount) {
    const std::uint64_t bits = static_cast<std::uint64_t>(width < 0 ? 0 : width) * bitCount;
    return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

TBmpImage ReadBmp(std::span<const std::uint8_t> data, bool fileHeader, bool keepBitFields) {
    TByteReader reader(data);
    std::size_t infoStart = 0;
    std::uint32_t pixelOffset = 0;
    if (fileHeader) {
        if (reader.U8() != 'B' || reader.U8() != 'M')
            NotValid();
        reader.Skip(8); // file size and two reserved words: often wrong, never needed
        // An offset of 0 is treated as absent; the pixels then follow the colour table.
        pixelOffset = reader.U32();
        infoStart = FileHeaderSize;
    }
    THeader h = ReadHeader(reader);

    // Negating in 64 bits keeps INT32_MIN from overflowing; its result, 2^31, is refused as above
    // INT32_MAX.
    const bool topDown = h.Height < 0;
    const std::int64_t height = topDown ? -static_cast<std::int64_t>(h.Height) : h.Height;
    if (h.Width <= 0 || height <= 0 || height > INT32_MAX)
        NotValid();
    switch (h.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        NotValid();
    }
    switch (h.Compression) {
    case BI_RGB_:
        break;
    case BI_RLE8_:
        // Run-length data is only accepted bottom-up.
        if (h.BitCount != 8 || topDown)
            NotValid();
        break;
    case BI_RLE4_:
        if (h.BitCount != 4 || topDown)
            NotValid();
        break;
    case BI_BITFIELDS_:
        if (h.BitCount != 16 && h.BitCount != 32)
            NotValid();
        // After a plain 40-byte header the three masks follow it as separate 32-bit values.
        if (h.Size == InfoHeaderSize) {
            for (std::uint32_t& mask : h.Masks)
                mask = reader.U32();
        }
        CheckMasks(h.Masks, h.BitCount);
        break;
    default:
        NotValid();
    }
    const std::size_t sourceStride = BmpStride(h.Width, h.BitCount);
    // Bit fields may be widened to 32 bits, so that size counts too.
    const std::size_t widest = std::max(sourceStride, BmpStride(h.Width, 32));
    // The row size the image may take in memory, used for the size limit.
    const std::size_t largest = h.Compression == BI_BITFIELDS_ ? widest : sourceStride;
    // The limit is divided rather than the product formed: a header's width and height make a
    // product near 2^64.
    if (sourceStride == 0 || largest > MaxBmpPixelBytes / static_cast<std::uint64_t>(height))
        NotValid();

    TBmpImage image;
    image.Width = h.Width;
    image.Height = static_cast<std::int32_t>(height);
    image.BitCount = h.BitCount;
    // Non-bit-field 16-bit pixels are 5-5-5, which these default masks describe.
    if (h.Compression == BI_BITFIELDS_) {
        std::copy(std::begin(h.Masks), std::end(h.Masks), image.Masks);
        image.Masks[3] = h.AlphaMask;
    } else if (h.BitCount == 16) {
        image.Masks[0] = 0x7C00;
        image.Masks[1] = 0x03E0;
        image.Masks[2] = 0x001F;
    }

    if (h.BitCount <= 8) {
        // The palette always has 2^BitCount entries, zero-filled. A count of 0 means a full table,
        // and listed entries beyond the full count are read and dropped. Core entries are 3 bytes
        // long. Entries are stored as 0x00RRGGBB.
        const std::uint32_t full = 1u << h.BitCount;
        const std::uint32_t listed = h.ColorsUsed == 0 ? full : h.ColorsUsed;
        if (listed > 256 && !h.Core)
            NotValid();
        const std::size_t entrySize = h.Core ? 3 : 4;
        image.Palette.assign(full, 0);
        for (std::uint32_t i = 0; i < listed; ++i) {
            const std::uint8_t blue = reader.U8();
            const std::uint8_t green = reader.U8();
            const std::uint8_t red = reader.U8();
            if (entrySize == 4)
                reader.U8();
            if (i < full)
                image.Palette[i] = (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
        }
    } else if (h.ColorsUsed != 0 && h.ColorsUsed <= 256 && !h.Core) {
        // A colour table beside true-colour pixels is only a hint for palette devices.
        reader.Skip(std::size_t{h.ColorsUsed} * 4);
    }
    // Writers disagree about where the pixels start; the file header's offset wins when it
    // points inside the data.
    if (pixelOffset != 0) {
        // The offset must lie past the headers and no further than the end of the data.
        if (pixelOffset < infoStart + h.Size || pixelOffset > data.size())
            NotValid();
        reader.Seek(pixelOffset);
    }

    if (h.Compression == BI_RLE8_ || h.Compression == BI_RLE4_) {
        // Every two bytes of run-length data give at most 255 pixels of one row: a header that
        // asks for more rows than its data can code is refused before the pixels take memory.
        // Up to 64 KiB of pixels are made whatever the data holds (data that ends early ends
        // the picture there).
        const std::uint64_t unitsPerRow = (static_cast<std::uint64_t>(h.Width) + 254) / 255;
        if (sourceStride * static_cast<std::uint64_t>(image.Height) > 64 * 1024 &&
            static_cast<std::uint64_t>(image.Height) * unitsPerRow > reader.Remaining() / 2)
            NotValid();
        image.Pixels.assign(sourceStride * image.Height, 0);
        DecodeRle(reader, image, h.Compression == BI_RLE4_);
        // DataEnd is where decoding stopped, which may be before the end of the data.
        image.DataEnd = reader.Position();
        return image;
    }

    // The last row need not carry its padding.
    const std::size_t lastRow = (static_cast<std::size_t>(h.Width) * h.BitCount + 7) / 8;
    const std::size_t needed = sourceStride * (image.Height - 1) + lastRow;
    if (reader.Remaining() < needed)
        reader.View(needed); // raises: the data ends early
    // A view into the caller's data; nothing is copied yet.
    std::span<const std::uint8_t> source(data.data() + reader.Position(), needed);
    image.DataEnd = reader.Position() + needed;

    bool convert = false;
    // Unless keepBitFields is set, the 5-6-5 and 5-5-5 16-bit layouts stay 16-bit with Rgb565
    // telling them apart, and the standard 8-8-8 32-bit layout stays as it is. Any other layout is
    // converted. With keepBitFields set, the pixels are copied as they are and the layout is given
    // by image.Masks.
    if (h.Compression == BI_BITFIELDS_ && !keepBitFields) {
        if (h.BitCount == 16 && Is(h.Masks, 0xF800, 0x07E0, 0x001F))
            image.Rgb565 = true;
        else if (h.BitCount == 16 && Is(h.Masks, 0x7C00, 0x03E0, 0x001F))
            image.Rgb565 = false;
        else if (h.BitCount == 32 && Is(h.Masks, 0x00FF0000, 0x0000FF00, 0x000000FF))
            convert = false;
        else
            convert = true;
    }
    if (convert) {
        image.BitCount = 32;
        image.Pixels.assign(BmpStride(image.Width, 32) * image.Height, 0);
        // The source may end without the last row's padding: read it through a padded copy.
        std::vector<std::uint8_t> padded(source.begin(), source.end());
        // Padding to the full stride times height lets ConvertToRgb32 read the last row whole.
        padded.resize(sourceStride * image.Height, 0);
        ConvertToRgb32(padded, sourceStride, topDown, h, image);
        return image;
    }
    image.Pixels.assign(sourceStride * image.Height, 0);
    for (std::int32_t y = 0; y < image.Height; ++y) {
        const std::size_t from = static_cast<std::size_t>(topDown ? y : image.Height - 1 - y);
        // Only the last source row can be shorter than the stride; needed - from * stride then
        // equals lastRow.
        const std::size_t count = std::min(sourceStride, needed - from * sourceStride);
        std::memcpy(image.Pixels.data() + static_cast<std::size_t>(y) * sourceStride,
                    source.data() + from * sourceStride, count);
    }
    return image;
}

// Refuses an image whose pixel buffer is not exactly stride times height, or an indexed image
// whose palette is empty or larger than 2^BitCount. Only 16-bit images with Rgb565 are written as
// bit fields. Every other layout, 32-bit included, is written as BI_RGB.
std::vector<std::uint8_t> WriteBmp(const TBmpImage& image) {
    const std::size_t stride = BmpStride(image.Width, image.BitCount);
    const bool indexed = image.BitCount <= 8;
    const bool valid = image.Width > 0 && image.Height > 0 &&
                       (image.BitCount == 1 || image.BitCount == 4 || image.BitCount == 8 ||
                        image.BitCount == 16 || image.BitCount == 24 || image.BitCount == 32) &&
                       image.Pixels.size() == stride * static_cast<std::size_t>(image.Height) &&
                       (!indexed || (!image.Palette.empty() &&
                                     image.Palette.size() <= (std::size_t{1} << image.BitCount)));
    if (!valid)
        NotValid();
    const bool fields = image.BitCount == 16 && image.Rgb565;
    const std::size_t colors = indexed ? image.Palette.size() : 0;
    // For an 8-bit image with a full palette: 14 + 40 + 1024 = 1078 bytes before the pixels.
    const std::size_t headers = FileHeaderSize + InfoHeaderSize + (fields ? 12 : 0) + 4 * colors;
    const std::size_t total = headers + image.Pixels.size();

    std::vector<std::uint8_t> out;
    out.reserve(total);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, static_cast<std::uint32_t>(total));
    PutU32(out, 0);
    // The pixels start right after the headers and colour table.
    PutU32(out, static_cast<std::uint32_t>(headers));
    PutU32(out, InfoHeaderSize);
    PutU32(out, static_cast<std::uint32_t>(image.Width));
    PutU32(out, static_cast<std::uint32_t>(image.Height)); // rows bottom first
    PutU16(out, 1);
    PutU16(out, image.BitCount);
    PutU32(out, fields ? BI_BITFIELDS_ : BI_RGB_);
    // The image size, then two zero resolution fields.
    PutU32(out, static_cast<std::uint32_t>(image.Pixels.size()));
    PutU32(out, 0);
    PutU32(out, 0);
    // 0 says "all 2^BitCount entries", which readers expect when the table is full.
    const bool fullTable = indexed && colors == (std::size_t{1} << image.BitCount);
    PutU32(out, fullTable ? 0 : static_cast<std::uint32_t>(colors));
    PutU32(out, 0);
    if (fields) {
        PutU32(out, 0xF800);
        PutU32(out, 0x07E0);
        PutU32(out, 0x001F);
    }
    for (std::size_t i = 0; i < colors; ++i)
        PutU32(out, image.Palette[i] & 0xFFFFFF);
    // The stored rows are top first and the file is bottom-up, so the rows are written last one
    // first.
    for (std::int32_t y = image.Height - 1; y >= 0; --y) {
        const std::uint8_t* row = image.Pixels.data() + static_cast<std::size_t>(y) * stride;
        out.insert(out.end(), row, row + stride);
    }
    return out;
}

} // namespace qvx
