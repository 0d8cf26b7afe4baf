/*
 * Exercises the BMP reader and writer from two sides. Some cases start from a Pattern image, write
 * it with WriteBmp and read it back with ReadBmp. Others build a file byte by byte with the
 * little-endian Put16/Put32 helpers and Header, which emits a 14-byte file header and a 40-byte
 * info header. The remaining cases check that malformed, oversized or truncated data is refused
 * with EInvalidGraphic (EBmpNotValid carries a reason text) or EReadError. Pixel rows are compared
 * through BmpStride, so every offset into Pixels counts whole padded rows.
 */
#include <platform/io/BmpFormat.h>

#include <platform/base/Exceptions.h>
#include <platform/io/ByteReader.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qvx;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian: 0x1234 is written as 0x34, then 0x12.
void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The defaults describe a 2 x 2 picture at 24 bits with no compression and no colour count.
struct TInfo {
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
};

// File header (offset computed unless given) + 40-byte info header.
Bytes Header(const TInfo& info, std::size_t extra, std::uint32_t offset = 0) {
    Bytes out{'B', 'M'};
    // The file size is left 0; the reads under test do not depend on it.
    Put32(out, 0);
    Put32(out, 0);
    // Without an explicit offset, the pixels follow the 14-byte file header, the 40-byte info
    // header and extra bytes of colour table: 8 bits with two colours gives extra 8 and offset 62.
    Put32(out, offset ? offset : static_cast<std::uint32_t>(14 + 40 + extra));
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(info.width));
    Put32(out, static_cast<std::uint32_t>(info.height));
    // One plane, then the bit count.
    Put16(out, 1);
    Put16(out, info.bitCount);
    Put32(out, info.compression);
    // Image size and the two resolutions are all 0.
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // Colour count; 0 leaves the table size to the bit count.
    Put32(out, info.colorsUsed);
    Put32(out, 0);
    return out;
}

// A 3 x 2 picture at each depth, with a pattern every depth can hold.
TBmpImage Pattern(std::uint16_t bitCount) {
    TBmpImage image;
    image.Width = 3;
    image.Height = 2;
    image.BitCount = bitCount;
    // Only 16-bit pictures mark the 5-6-5 layout.
    image.Rgb565 = bitCount == 16;
    if (bitCount <= 8) {
        // The palette has all 2^bits entries, 256 at 8 bits, so its full size takes part in the
        // round-trip comparison.
        image.Palette.assign(std::size_t{1} << bitCount, 0);
        image.Palette[0] = 0x000000;
        image.Palette[1] = 0xFF0000;
    }
    const std::size_t stride = BmpStride(3, bitCount);
    image.Pixels.assign(stride * 2, 0);
    // A pattern of i * 37 + 1 cut to a byte, so neighbouring bytes differ.
    for (std::size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = static_cast<std::uint8_t>(i * 37 + 1);
    // Padding bytes are not part of the picture: keep them zero so that round trips compare.
    const std::size_t used = (3 * bitCount + 7) / 8;
    // Each row's bytes after the used ones, up to the stride, are cleared.
    for (int y = 0; y < 2; ++y)
        for (std::size_t i = used; i < stride; ++i)
            image.Pixels[y * stride + i] = 0;
    if (bitCount < 8) {
        // Bits beyond the last pixel of a row are padding too.
        const int bits = 3 * bitCount;
        // Keeps only the bits of the last used byte that hold pixels: at 1 bit three pixels use 3
        // bits, so keep is 0xE0; at 4 bits they use 12, so the last byte keeps 0xF0.
        const std::uint8_t keep = static_cast<std::uint8_t>(0xFF << (8 - bits % 8));
        // When the row ends on a byte edge there is nothing to clear.
        if (bits % 8)
            for (int y = 0; y < 2; ++y)
                image.Pixels[y * stride + used - 1] &= keep;
    }
    return image;
}

} // namespace

TEST(BmpFormat, StrideIsPaddedToFourBytes) {
    struct {
        int width;
        std::uint16_t bits;
        std::size_t stride;
    } cases[] = {{1, 1, 4}, {32, 1, 4}, {33, 1, 8}, {1, 4, 4},  {9, 4, 8},  {3, 8, 4},
                 {5, 8, 8}, {1, 16, 4}, {3, 16, 8}, {1, 24, 4}, {2, 24, 8}, {3, 32, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(BmpStride(c.width, c.bits), c.stride) << c.width << " x " << c.bits;
}

TEST(BmpFormat, EveryDepthRoundTripsThroughTheFileImage) {
    for (std::uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        const TBmpImage image = Pattern(bits);
        const Bytes file = WriteBmp(image);
        // true reads the 14-byte file header in front of the info header.
        const TBmpImage back = ReadBmp(file, true);
        EXPECT_EQ(back.Width, 3) << bits;
        EXPECT_EQ(back.Height, 2) << bits;
        EXPECT_EQ(back.BitCount, bits);
        EXPECT_EQ(back.Rgb565, image.Rgb565) << bits;
        EXPECT_EQ(back.Palette, image.Palette) << bits;
        EXPECT_EQ(back.Pixels, image.Pixels) << bits;
    }
}

TEST(BmpFormat, WrittenHeaderNamesSizesAndRowsBottomFirst) {
    TBmpImage image = Pattern(24);
    const Bytes file = WriteBmp(image);
    TByteReader reader(file);
    EXPECT_EQ(reader.U8(), 'B');
    EXPECT_EQ(reader.U8(), 'M');
    // The size field holds the whole file's length.
    EXPECT_EQ(reader.U32(), file.size());
    reader.U32();
    // 54 is 14 + 40.
    EXPECT_EQ(reader.U32(), 54u); // no colour table at 24 bits
    EXPECT_EQ(reader.U32(), 40u);
    EXPECT_EQ(reader.I32(), 3);
    EXPECT_EQ(reader.I32(), 2); // positive: bottom row first
    reader.Seek(54);
    // The file's first row is the picture's last.
    EXPECT_EQ(reader.U8(), image.Pixels[BmpStride(3, 24)]);
}

TEST(BmpFormat, PackedDibWithoutFileHeaderAsResourcesHoldIt) {
    const Bytes file = WriteBmp(Pattern(8));
    // Drops the 14-byte file header, and false tells the reader it is absent.
    const Bytes dib(file.begin() + 14, file.end());
    const TBmpImage image = ReadBmp(dib, false);
    EXPECT_EQ(image.Pixels, Pattern(8).Pixels);
    EXPECT_EQ(image.Palette[1], 0xFF0000u);
}

TEST(BmpFormat, TopDownRowsAreReadInOrder) {
    TInfo info;
    info.height = -2;
    // A negative height is a top-down picture; two pixels at 24 bits are 6 bytes, padded to a
    // stride of 8.
    Bytes file = Header(info, 0);
    // Row 0 (top) red, row 1 blue, two pixels each, padded to 8 bytes.
    for (std::uint8_t b : {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0})
        file.push_back(b);
    const TBmpImage image = ReadBmp(file, true);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(image.Pixels[2], 255); // top row: red (blue, green, red order)
    EXPECT_EQ(image.Pixels[8], 255); // second row: blue
}

TEST(BmpFormat, CoreHeaderWithThreeByteColourTable) {
    Bytes file{'B', 'M'};
    Put32(file, 0);
    Put32(file, 0);
    // The 12-byte core header plus two 3-byte table entries.
    Put32(file, 14 + 12 + 6);
    // A header size of 12 selects the core header, whose width and height are 16-bit.
    Put32(file, 12);
    Put16(file, 2); // width
    Put16(file, 1); // height
    Put16(file, 1);
    Put16(file, 1);                             // one bit
    for (std::uint8_t b : {0, 0, 0, 0, 255, 0}) // black, green
        file.push_back(b);
    // Rows are packed high bit first, so 0x40 sets the second of the two pixels.
    for (std::uint8_t b : {0x40, 0, 0, 0}) // the second pixel set
        file.push_back(b);
    const TBmpImage image = ReadBmp(file, true);
    EXPECT_EQ(image.BitCount, 1);
    EXPECT_EQ(image.Palette[1], 0x00FF00u);
    // One-bit pixels stay packed as read.
    EXPECT_EQ(image.Pixels[0], 0x40);
}

TEST(BmpFormat, RunLengthEightAndFourBits) {
    {
        TInfo info;
        info.width = 4;
        info.height = 2;
        info.bitCount = 8;
        info.compression = 1;
        info.colorsUsed = 2;
        // Two colours of 4 bytes give 8 bytes of table.
        Bytes file = Header(info, 8);
        Put32(file, 0);
        Put32(file, 0xFFFFFF);
        // Bottom row: 3 of index 1, then a literal run "0"; end of line; top row: delta right
        // 2, then 2 of index 1; end of picture.
        for (std::uint8_t b : {3, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 2, 1, 0, 1})
            file.push_back(b);
        // Run-length escapes: 0 0 ends a line, 0 1 ends the picture, 0 2 dx dy moves, 0 n starts n
        // literal pixels padded to an even byte count; any other first byte n repeats the next
        // byte n times.
        const TBmpImage image = ReadBmp(file, true);
        const std::size_t stride = BmpStride(4, 8);
        const std::vector<std::uint8_t> top(image.Pixels.begin(), image.Pixels.begin() + 4);
        const std::vector<std::uint8_t> bottom(image.Pixels.begin() + stride,
                                               image.Pixels.begin() + stride + 4);
        EXPECT_EQ(bottom, (std::vector<std::uint8_t>{1, 1, 1, 0}));
        EXPECT_EQ(top, (std::vector<std::uint8_t>{0, 0, 1, 1}));
    }
    {
        TInfo info;
        info.width = 5;
        info.height = 1;
        info.bitCount = 4;
        info.compression = 2;
        // Compression 2 with 4 bits and colour count 0 means a full 16-entry table of 64 bytes.
        Bytes file = Header(info, 64);
        for (int i = 0; i < 16; ++i)
            Put32(file, static_cast<std::uint32_t>(i * 0x111111));
        // 5 pixels alternating 0xA and 0xB, end of picture.
        for (std::uint8_t b : {5, 0xAB, 0, 1})
            file.push_back(b);
        const TBmpImage image = ReadBmp(file, true);
        // Five alternating pixels A B A B A pack into the bytes AB AB A0.
        EXPECT_EQ(image.Pixels[0], 0xAB);
        EXPECT_EQ(image.Pixels[1], 0xAB);
        EXPECT_EQ(image.Pixels[2], 0xA0);
    }
}

TEST(BmpFormat, RunLengthWithoutEndMarkEndsWithTheData) {
    TInfo info;
    info.width = 2;
    info.height = 2;
    info.bitCount = 8;
    info.compression = 1;
    info.colorsUsed = 1;
    Bytes file = Header(info, 4);
    Put32(file, 0);
    for (std::uint8_t b : {2, 7})
        file.push_back(b);
    // Only the bottom row is coded; the data then ends with no end mark, and the top row stays 0.
    const TBmpImage image = ReadBmp(file, true);
    EXPECT_EQ(image.Pixels[BmpStride(2, 8)], 7); // the bottom row came first
    EXPECT_EQ(image.Pixels[0], 0);
}

// A run may end past its row, but a run or a move that starts past it is refused: the column
// would otherwise grow with the data. Data that ends inside a move or before a literal run's
// padding ends the picture like data without an end mark.
TEST(BmpFormat, RunLengthRunsAreHeldToTheirRow) {
    struct TCase {
        const char* what;
        Bytes data;
        const char* refusal; // nullptr: accepted
    };
    // Rows are 4 wide: a run of 6 from column 0 is accepted; a second run at column 6, or a
    // literal after a run has filled the row to column 4, is refused; a move of 5 from 0 is
    // refused while a move of 4 is not.
    const TCase cases[] = {
        {"a run ending past the row", {6, 1, 0, 1}, nullptr},
        {"a second run starting past the row", {6, 1, 1, 2, 0, 1}, "runs on past the end"},
        {"a literal run starting past the row", {4, 1, 0, 3, 1, 2, 3, 0}, "runs on past the end"},
        {"a move past the row", {0, 2, 5, 0, 1, 1}, "move passes the end"},
        {"a move to the row's end", {0, 2, 4, 0, 0, 1}, nullptr},
        {"data ending inside a move", {1, 1, 0, 2, 1}, nullptr},
        {"data ending before a literal run's padding", {0, 3, 1, 2, 3}, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TInfo info;
        info.width = 4;
        info.height = 2;
        info.bitCount = 8;
        info.compression = 1;
        info.colorsUsed = 4;
        // Four colours give 16 bytes of table, which the next line fills with zero.
        Bytes file = Header(info, 16);
        file.resize(file.size() + 16, 0);
        file.insert(file.end(), c.data.begin(), c.data.end());
        // Accepted data must still read back as a 4-wide picture.
        if (!c.refusal) {
            EXPECT_EQ(ReadBmp(file, true).Width, 4);
            continue;
        }
        try {
            ReadBmp(file, true);
            ADD_FAILURE() << "accepted";
        } catch (const EBmpNotValid& e) {
            EXPECT_EQ(e.Message(), u"Bitmap image is not valid");
            EXPECT_NE(e.Reason().find(c.refusal), std::string::npos) << e.Reason();
        }
    }
}

// Where the data ends, so that a reader of several pictures in a row can go on behind one.
TEST(BmpFormat, DataEndIsBehindThePixelsOrTheRunLengthEndMark) {
    TInfo info;
    info.width = 3;
    info.height = 2;
    info.bitCount = 8;
    // Colour count 0 at 8 bits means a full 256-entry table of 1024 bytes.
    Bytes plain = Header(info, 1024);
    // Two rows of 3 pixels: the first is padded to a stride of 4, the last ends after its 3 bytes.
    plain.resize(plain.size() + 1024 + 4 + 3, 0); // the last row without its padding
    const std::size_t plainEnd = plain.size();
    // Bytes after the data must not move DataEnd.
    plain.resize(plain.size() + 10, 0xEE);
    EXPECT_EQ(ReadBmp(plain, true).DataEnd, plainEnd);

    info.compression = 1;
    Bytes rle = Header(info, 1024);
    rle.resize(rle.size() + 1024, 0);
    // Bottom row: 3 of index 1, then end of line; top row: 3 of index 2, then end of picture.
    for (std::uint8_t b : {3, 1, 0, 0, 3, 2, 0, 1})
        rle.push_back(b);
    const std::size_t rleEnd = rle.size();
    rle.resize(rle.size() + 6, 0);
    EXPECT_EQ(ReadBmp(rle, true).DataEnd, rleEnd);
}

// keepBitFields leaves 16- and 32-bit pixels as the data holds them, with their masks (the
// alpha mask of a V5 header too); without it a layout other than the usual is widened.
TEST(BmpFormat, BitFieldPixelsCanBeKeptWithTheirMasks) {
    struct TCase {
        const char* what;
        std::uint16_t bitCount;
        std::uint32_t compression;
        bool v5;
        std::uint32_t masks[4];
        std::uint32_t expectedMasks[4];
    };
    const TCase cases[] = {
        {"16 bits without masks", 16, 0, false, {}, {0x7C00, 0x03E0, 0x001F, 0}},
        {"16 bits 4-4-4-4 in a V5 header",
         16,
         3,
         true,
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"32 bits without masks", 32, 0, false, {}, {0, 0, 0, 0}},
        {"32 bits, red low, in an info header",
         32,
         3,
         false,
         {0xFF, 0xFF00, 0xFF0000, 0},
         {0xFF, 0xFF00, 0xFF0000, 0}},
        {"32 bits with alpha in a V5 header",
         32,
         3,
         true,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t headerSize = c.v5 ? 124 : 40;
        // With compression 3 in a 40-byte header the three masks follow the header as 12 bytes; a
        // V5 header holds its four masks inside itself.
        const bool masksBehind = c.compression == 3 && !c.v5;
        Bytes file{'B', 'M'};
        Put32(file, 0);
        Put32(file, 0);
        Put32(file, 14 + headerSize + (masksBehind ? 12 : 0));
        Put32(file, headerSize);
        Put32(file, 1);
        Put32(file, 1);
        Put16(file, 1);
        Put16(file, c.bitCount);
        Put32(file, c.compression);
        // Image size, both resolutions, colour count and important colours, all 0.
        for (int i = 0; i < 5; ++i)
            Put32(file, 0);
        for (int i = 0; i < (c.v5 ? 4 : masksBehind ? 3 : 0); ++i)
            Put32(file, c.masks[i]);
        // Fills the rest of the header (and any masks area) with zero up to the pixel offset.
        file.resize(14 + headerSize + (masksBehind ? 12 : 0), 0);
        // One pixel stored as the bytes 21 43 65 87.
        Put32(file, 0x87654321);
        const TBmpImage kept = ReadBmp(file, true, true);
        EXPECT_EQ(kept.BitCount, c.bitCount);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(kept.Masks[i], c.expectedMasks[i]) << i;
        EXPECT_EQ(kept.Pixels[0], 0x21);
        EXPECT_EQ(kept.Pixels[1], 0x43);
        // Without compression, or with red in the usual high mask of 0xFF0000, the depth is kept;
        // any other layout, such as 4-4-4-4 or red in the low byte, is read as 32 bits.
        const bool usual = c.compression == 0 || c.masks[0] == 0xFF0000;
        EXPECT_EQ(ReadBmp(file, true).BitCount, usual ? c.bitCount : 32);
    }
}

TEST(BmpFormat, BitFieldsKeepTheUsualLayoutsAndConvertOthers) {
    {
        TInfo info;
        info.width = 1;
        info.height = 1;
        info.bitCount = 16;
        info.compression = 3;
        Bytes file = Header(info, 12);
        Put32(file, 0xF800);
        Put32(file, 0x07E0);
        Put32(file, 0x001F);
        // A 16-bit pixel of 0xF800 sets only the red bits of 5-6-5.
        Put32(file, 0xF800); // red
        const TBmpImage image = ReadBmp(file, true);
        EXPECT_EQ(image.BitCount, 16);
        EXPECT_TRUE(image.Rgb565);
    }
    {
        // Red in the low byte, blue in the third: converted to blue, green, red order.
        TInfo info;
        info.width = 1;
        info.height = 1;
        info.bitCount = 32;
        info.compression = 3;
        Bytes file = Header(info, 12);
        Put32(file, 0x000000FF);
        Put32(file, 0x0000FF00);
        Put32(file, 0x00FF0000);
        // With these masks 0x11 is red, 0x22 green and 0x33 blue.
        Put32(file, 0x00332211);
        const TBmpImage image = ReadBmp(file, true);
        EXPECT_EQ(image.BitCount, 32);
        EXPECT_EQ(image.Pixels[0], 0x33); // blue
        EXPECT_EQ(image.Pixels[1], 0x22); // green
        EXPECT_EQ(image.Pixels[2], 0x11); // red
    }
}

TEST(BmpFormat, DataThatIsNoPictureIsRefused) {
    struct TCase {
        const char* what;
        Bytes data;
    };
    auto make = [](TInfo info, std::size_t pixelBytes) {
        // Depths up to 8 get their full colour table of 4 << bits bytes, which the next line fills
        // along with the pixel bytes.
        Bytes file = Header(info, info.bitCount <= 8 ? 4u << info.bitCount : 0);
        file.resize(file.size() + (info.bitCount <= 8 ? 4u << info.bitCount : 0) + pixelBytes, 0);
        return file;
    };
    TInfo zeroWidth;
    zeroWidth.width = 0;
    TInfo badDepth;
    badDepth.bitCount = 7;
    TInfo rleAtWrongDepth;
    rleAtWrongDepth.compression = 1;
    TInfo jpeg;
    jpeg.compression = 4;
    TInfo huge;
    // 2^20 x 2^20 is 2^40 pixels.
    huge.width = 1 << 20;
    huge.height = 1 << 20;
    TInfo fieldsAt24;
    fieldsAt24.compression = 3;
    TInfo tooManyColours;
    tooManyColours.bitCount = 8;
    // 100000 entries is past the 256 an 8-bit table can hold.
    tooManyColours.colorsUsed = 100000;
    TInfo topDownRle;
    topDownRle.bitCount = 8;
    topDownRle.compression = 1;
    topDownRle.height = -2;
    Bytes notBm = make(TInfo{}, 16);
    notBm[0] = 'X';
    Bytes offsetBeyond = Header(TInfo{}, 0, 100000);
    offsetBeyond.resize(offsetBeyond.size() + 16, 0);
    Bytes smallHeader = Header(TInfo{}, 0);
    // Byte 14 is the low byte of the header size, which becomes 20.
    smallHeader[14] = 20;
    const TCase cases[] = {
        {"signature", notBm},
        {"zero width", make(zeroWidth, 16)},
        {"seven bits", make(badDepth, 16)},
        {"run length at 24 bits", make(rleAtWrongDepth, 16)},
        {"jpeg", make(jpeg, 16)},
        {"a terapixel", make(huge, 16)},
        {"bit fields at 24 bits", make(fieldsAt24, 16)},
        {"a colour table beyond 256", make(tooManyColours, 16)},
        {"run length top down", make(topDownRle, 16)},
        {"pixel offset beyond the data", offsetBeyond},
        {"header of 20 bytes", smallHeader},
    };
    for (const TCase& c : cases)
        EXPECT_THROW(ReadBmp(c.data, true), EInvalidGraphic) << c.what;
}

// Headers at the limits of the size check. A size past the limit is no picture; a size at it
// passes the check, so the header without its pixels then ends early instead.
TEST(BmpFormat, HeadersAtTheLimitsAreRefusedOrAcceptedForTheirOwnReason) {
    constexpr std::int32_t kMax = INT32_MAX;
    constexpr std::int32_t kMin = INT32_MIN;
    enum TOutcome { Accepted, NotValid, EndsEarly };
    struct TCase {
        const char* what;
        std::int32_t width;
        std::int32_t height;
        std::uint16_t bitCount;
        TOutcome outcome;
    };
    const TCase cases[] = {
        {"1 x 1 at 1 bit", 1, 1, 1, Accepted},
        {"1 x 1 at 4 bits", 1, 1, 4, Accepted},
        {"1 x 1 at 8 bits", 1, 1, 8, Accepted},
        {"1 x 1 at 16 bits", 1, 1, 16, Accepted},
        {"1 x 1 at 24 bits", 1, 1, 24, Accepted},
        {"1 x 1 at 32 bits", 1, 1, 32, Accepted},
        {"1 x 1 top-down", 1, -1, 24, Accepted},
        {"0 bits", 1, 1, 0, NotValid},
        {"33 bits", 1, 1, 33, NotValid},
        {"width 0", 0, 1, 24, NotValid},
        {"height 0", 1, 0, 24, NotValid},
        {"width -2^31", kMin, 1, 24, NotValid},
        {"height -2^31", 1, kMin, 24, NotValid},
        {"2^31 - 1 square at 32 bits", kMax, kMax, 32, NotValid},
        {"2^31 - 1 square top-down", kMax, -kMax, 32, NotValid},
        {"2029977608 x 1616904193 at 24 bits", 2029977608, 1616904193, 24, NotValid},
        {"one row of 2^31 - 1 bits", kMax, 1, 1, NotValid},
        {"2^31 - 1 rows of one pixel", 1, kMax, 1, NotValid},
        {"8192 x 16384 at 8 bits: at the limit", 8192, 16384, 8, EndsEarly},
        {"one row more", 8192, 16385, 8, NotValid},
        {"one stride step wider", 8196, 16384, 8, NotValid},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Depths 1 to 8 get a full table; 0 and 33 get none.
        const std::size_t table = c.bitCount >= 1 && c.bitCount <= 8 ? 4u << c.bitCount : 0;
        Bytes file = Header({c.width, c.height, c.bitCount, 0, 0}, table);
        // 4 bytes are one padded row for any 1-pixel-wide picture up to 32 bits.
        file.resize(file.size() + table + 4, 0);
        // Each outcome expects its own kind of error, so a refusal for the wrong reason fails.
        switch (c.outcome) {
        case Accepted: {
            const TBmpImage image = ReadBmp(file, true);
            EXPECT_EQ(image.Width, c.width);
            EXPECT_EQ(image.Height, c.height < 0 ? -c.height : c.height);
            break;
        }
        case NotValid:
            EXPECT_THROW(ReadBmp(file, true), EInvalidGraphic);
            break;
        // 8192 x 16384 at 8 bits is 134217728 bytes of pixels, at the size limit; the header
        // passes, and only 4 bytes of pixels remain.
        case EndsEarly:
            EXPECT_THROW(ReadBmp(file, true), EReadError);
            break;
        }
    }
}

// A run-length header is held to what its data can code: each row takes at least one
// two-byte unit per 255 pixels. A 54-byte header must not claim 128 MiB; up to 64 KiB of
// pixels are made whatever the data.
TEST(BmpFormat, RunLengthHeadersAskingMoreThanTheirDataCodesAreRefused) {
    struct TCase {
        const char* what;
        std::int32_t width;
        std::int32_t height;
        Bytes data;
        bool accepted;
    };
    // Each row needs at least ceil(width / 255) two-byte units: 300 pixels need 2 per row, so 300
    // rows need 600 units of 1200 bytes.
    const TCase cases[] = {
        {"8192 x 16384 without data", 8192, 16384, {}, false},
        {"8192 x 16384 with an end mark", 8192, 16384, {0, 1}, false},
        // 300 x 300 is 90 000 bytes of pixels, past the 64 KiB any data may have; its 300
        // rows of 300 pixels need 600 units.
        {"300 rows of 300 in 600 units", 300, 300, Bytes(1200, 0), true},
        {"300 rows of 300 in 599 units", 300, 300, Bytes(1198, 0), false},
        {"70 000 rows of 1 in 70 000 units", 1, 70000, Bytes(140000, 0), true},
        {"70 000 rows of 1 in 69 999 units", 1, 70000, Bytes(139998, 0), false},
        {"a small picture whose data ends early", 200, 200, Bytes(2, 0), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TInfo info;
        info.width = c.width;
        info.height = c.height;
        info.bitCount = 8;
        info.compression = 1;
        // The full 256-entry table of 1024 bytes, zero-filled on the next line.
        Bytes file = Header(info, 1024);
        file.resize(file.size() + 1024, 0);
        file.insert(file.end(), c.data.begin(), c.data.end());
        if (c.accepted)
            EXPECT_EQ(ReadBmp(file, true).Height, c.height);
        else
            EXPECT_THROW(ReadBmp(file, true), EInvalidGraphic);
    }
}

TEST(BmpFormat, DataThatEndsEarlyRaisesReadError) {
    const Bytes file = WriteBmp(Pattern(24));
    // 60 bytes is the 54-byte header and 6 bytes of the first row; the whole file is 54 + 2 x 12 =
    // 78.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{30}, std::size_t{60}}) {
        const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_ANY_THROW(ReadBmp(part, true)) << cut;
    }
    // Only the last row's padding may be missing.
    const Bytes unpadded(file.begin(), file.end() - 3);
    EXPECT_EQ(ReadBmp(unpadded, true).Pixels, Pattern(24).Pixels);
    // Dropping 4 bytes removes a pixel byte as well.
    const Bytes short1(file.begin(), file.end() - 4);
    EXPECT_THROW(ReadBmp(short1, true), EReadError);
}

TEST(BmpFormat, WritingAnInconsistentImageIsRefused) {
    TBmpImage noPixels = Pattern(24);
    // One byte short of two padded rows.
    noPixels.Pixels.pop_back();
    TBmpImage noPalette = Pattern(8);
    noPalette.Palette.clear();
    TBmpImage paletteTooLong = Pattern(1);
    // Three entries are more than the two a 1-bit picture can index.
    paletteTooLong.Palette.resize(3);
    // A default image with no size, pixels or palette.
    TBmpImage empty;
    for (const TBmpImage* image : {&noPixels, &noPalette, &paletteTooLong, &empty})
        EXPECT_THROW(WriteBmp(*image), EInvalidGraphic);
}
