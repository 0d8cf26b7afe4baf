// Portable pictures: the DIB reader, the own stream form, WriteDIB at each depth, conversions,
// and the bitmap and image-list item records built on them.
#include <containers/QVXCustomContainer.h>
#include <containers/QVXImageRecords.h>
#include <containers/QVXPicture.h>

#include "ContainerFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace qvx;
using namespace qvx::testing;

namespace {

// Runs the writer against a fresh memory stream and returns every byte from the start of the
// memory up to GetSize, so the result is the whole stream whatever position the writer leaves.
Bytes Written(const std::function<void(TStream&)>& write) {
    TMemoryStream stream;
    write(stream);
    return Bytes(stream.Memory(), stream.Memory() + stream.GetSize());
}

// Reads four bytes little-endian, low byte first; the caller must keep at + 3 inside the buffer.
// For example 0x36 0x00 0x00 0x00 gives 54.
std::uint32_t U32At(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) |
           (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
}
// Little-endian 16-bit read: the bytes 0x42 0x4D come out as 0x4D42, which is the 19778 checked
// against the signature below.
std::uint16_t U16At(const Bytes& b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

// Puts red in the low byte, green in the next and blue in bits 16 to 23, the same order the
// expected TColor constants use. For example {200, 100, 50} becomes 0x3264C8.
TColor ColorOf(Rgb c) {
    return TColor(c.R) | (TColor(c.G) << 8) | (TColor(c.B) << 16);
}

// A 5 × 3 picture at 24 bits with a colour per pixel from a small set.
TQVXPicture Colourful() {
    // Pixel (x, y) takes colour (x + 2y) % 7, so each row starts two colours later. 0x00C0C0,
    // index 6, lands at (4, 1) and (2, 2); the depth tests treat those two pixels apart.
    static const TColor colours[] = {clBlack, clWhite, clRed, clLime, clBlue, 0x808080, 0x00C0C0};
    // At 24 bits every colour is stored exactly, so the picture is a lossless source for the
    // conversions.
    TQVXPicture picture(5, 3, 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.SetPixel(x, y, colours[(x + 2 * y) % 7]);
    return picture;
}

// --- Reading ---------------------------------------------------------------------------------

TEST(ReadBMP, ReadsA24BitPictureBottomUpOrTopDown) {
    // Both row orders are read, and row0 must come out as picture row 0 either way.
    for (bool topDown : {false, true}) {
        // Pixel bytes are in blue, green, red order, so {0, 0, 255} is red and {255, 0, 0} is
        // blue.
        const Bytes row0 = {0, 0, 255, 0, 255, 0, 255, 0, 0};       // red, green, blue
        const Bytes row1 = {255, 255, 255, 0, 0, 0, 128, 128, 128}; // white, black, grey
        const TQVXPicture p = ReadBMP(BmpFile(3, 2, 24, {}, {row0, row1}, topDown));
        ASSERT_EQ(p.Width(), 3);
        ASSERT_EQ(p.Height(), 2);
        EXPECT_EQ(p.BitCount(), 24);
        EXPECT_EQ(p.GetPixel(0, 0), clRed);
        EXPECT_EQ(p.GetPixel(1, 0), clLime);
        EXPECT_EQ(p.GetPixel(2, 0), clBlue);
        EXPECT_EQ(p.GetPixel(0, 1), clWhite);
        EXPECT_EQ(p.GetPixel(2, 1), 0x808080);
    }
}

// The same five palette indexes, 1 0 3 2 1, are coded at each depth, so every case can check the
// same pixels.
TEST(ReadBMP, ReadsPalettedDepths) {
    const std::vector<Rgb> palette = {{10, 20, 30}, {200, 100, 50}, {0, 0, 0}, {1, 2, 3}};
    struct Case {
        int bits;
        Bytes row; // indexes 1, 0, 3, 2, 1
    };
    const Case cases[] = {
        {1, {0b10111000}}, // 1 bit: indexes 1 0 1 1 1 (two colours only)
        {4, {0x10, 0x32, 0x10}},
        {8, {1, 0, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // A 1-bit picture can hold only two colours, so its table is cut to the first two entries.
        const std::vector<Rgb> table(palette.begin(), palette.begin() + (c.bits == 1 ? 2 : 4));
        // The last argument is 0 when the table is full for the depth (two entries at 1 bit) and 4
        // when it is shorter (4 and 8 bits, whose full tables would be 16 and 256 entries).
        const TQVXPicture p = ReadBMP(BmpFile(5, 1, c.bits, table, {c.row}, false,
                                              unsigned(table.size()) == (1u << c.bits) ? 0 : 4));
        EXPECT_EQ(p.BitCount(), c.bits);
        // The reader keeps a short table at its own length rather than padding it to the depth.
        EXPECT_EQ(p.Palette().size(), table.size());
        EXPECT_EQ(p.GetPixel(0, 0), ColorOf(palette[1]));
        EXPECT_EQ(p.GetPixel(1, 0), ColorOf(palette[0]));
        if (c.bits > 1) {
            EXPECT_EQ(p.GetPixel(2, 0), ColorOf(palette[3]));
            // GetIndex returns the raw palette index, not a colour.
            EXPECT_EQ(p.GetIndex(3, 0), 2u);
        }
    }
}

// 16-bit and 32-bit bit-field pixels come back at 24 and 32 bits, and each channel lands where
// ColorOf would put it.
TEST(ReadBMP, Reads16BitAndBitFieldPicturesAs24And32Bits) {
    // 5-5-5: red 0x7C00, green 0x03E0, blue 0x001F.
    const Bytes row16 = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00};
    // Read little-endian, the three pixels are 0x7C00, 0x03E0 and 0x001F: full red, full green and
    // full blue under the 5-5-5 masks.
    const TQVXPicture p16 = ReadBMP(BmpFile(3, 1, 16, {}, {row16}));
    EXPECT_EQ(p16.BitCount(), 24);
    EXPECT_EQ(p16.GetPixel(0, 0), clRed);
    EXPECT_EQ(p16.GetPixel(1, 0), clLime);
    EXPECT_EQ(p16.GetPixel(2, 0), clBlue);

    // 32 bits with masks behind a 40-byte header (compression 3): red in the low byte.
    ByteBuilder b;
    // File header: a total of 14 + 40 + 12 + 8 = 74 bytes, with the pixels at 66, right after the
    // three masks.
    b.Text("BM").I32(14 + 40 + 12 + 8).U16(0).U16(0).I32(14 + 40 + 12);
    // Info header: 2 × 1 pixels, one plane, 32 bits, compression 3 and 8 bytes of pixels.
    b.I32(40).I32(2).I32(1).U16(1).U16(32).I32(3).I32(8).I32(0).I32(0).I32(0).I32(0);
    // The masks: red 0x000000FF, green 0x0000FF00 and blue 0x00FF0000.
    b.I32(0x000000FF).I32(0x0000FF00).I32(0x00FF0000);
    // Pixel 0 reads as 0x000000FF, which is pure red under these masks; pixel 1 reads as
    // 0x00FF0000, which is pure blue.
    b.U8(255).U8(0).U8(0).U8(0).U8(0).U8(0).U8(255).U8(0);
    const TQVXPicture p32 = ReadBMP(b.Get());
    EXPECT_EQ(p32.BitCount(), 32);
    EXPECT_EQ(p32.GetPixel(0, 0), clRed);
    EXPECT_EQ(p32.GetPixel(1, 0), clBlue);
}

// A 12-byte core header has 16-bit width and height fields and 3-byte colour entries, and the
// reader must accept it alongside the 40-byte form.
TEST(ReadBMP, ReadsTheCoreHeader) {
    // 12-byte header, 3-byte colour table entries.
    ByteBuilder b;
    // 14 + 12 + 6 + 4 = 36 bytes in all, with the pixels at 32, right behind the two 3-byte
    // colours.
    b.Text("BM").I32(14 + 12 + 6 + 4).U16(0).U16(0).I32(14 + 12 + 6);
    // Header size 12, width 2, height 1, one plane, 1 bit per pixel, each written as 16 bits.
    b.I32(12).U16(2).U16(1).U16(1).U16(1);
    b.U8(0).U8(0).U8(255).U8(0).U8(255).U8(0); // red, green (blue, green, red order)
    // High bit first, pixel 0 takes index 0 (red) and pixel 1 takes index 1 (green); the other
    // three bytes pad the row to four.
    b.U8(0b01000000).U8(0).U8(0).U8(0);
    const TQVXPicture p = ReadBMP(b.Get());
    EXPECT_EQ(p.GetPixel(0, 0), clRed);
    EXPECT_EQ(p.GetPixel(1, 0), clLime);
}

// Files whose pixels are run-length coded, at 8 bits (compression 1) and 4 bits (compression 2),
// built with a full colour table.
TEST(ReadBMP, ReadsRunLengthPictures) {
    const std::vector<Rgb> palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    auto file = [&](int bits, unsigned compression, const Bytes& data, int width, int height) {
        ByteBuilder b;
        // Four bytes per colour entry for 2^bits entries: 1024 bytes at 8 bits and 64 at 4 bits.
        const int tableSize = 4 << bits;
        b.Text("BM")
            .I32(14 + 40 + tableSize + std::int64_t(data.size()))
            .U16(0)
            .U16(0)
            .I32(14 + 40 + tableSize);
        b.I32(40)
            .I32(width)
            .I32(height)
            .U16(1)
            .U16(bits)
            .I32(compression)
            .I32(std::int64_t(data.size()));
        b.I32(0).I32(0).I32(0).I32(0);
        // The table is always full; the entries past the four test colours are filled with one
        // grey.
        for (int i = 0; i < (1 << bits); ++i) {
            const Rgb c = i < 4 ? palette[std::size_t(i)] : Rgb{9, 9, 9};
            // Colour entries are stored as blue, green, red and a reserved byte.
            b.U8(c.B).U8(c.G).U8(c.R).U8(0);
        }
        b.Append(data);
        return b.Get();
    };
    // RLE8, 4 × 2, bottom row first: three 1s and an absolute run; end of line; a delta of one
    // pixel to the right, two 3s; end of bitmap.
    const Bytes rle8 = {3, 1, 0, 0, 0, 2, 1, 0, 2, 3, 0, 1};
    // Decoding {3,1}: three 1s at columns 0 to 2; {0,0}: end of line; {0,2,1,0}: move one right
    // and none down; {2,3}: two 3s at columns 1 and 2; {0,1}: end of bitmap. With height 2
    // bottom-up, the first data lands in picture row 1.
    const TQVXPicture p8 = ReadBMP(file(8, 1, rle8, 4, 2));
    EXPECT_EQ(p8.GetIndex(0, 1), 1u);
    EXPECT_EQ(p8.GetIndex(2, 1), 1u);
    EXPECT_EQ(p8.GetIndex(3, 1), 0u) << "pixels no run reaches stay 0";
    EXPECT_EQ(p8.GetIndex(0, 0), 0u);
    EXPECT_EQ(p8.GetIndex(1, 0), 3u);
    EXPECT_EQ(p8.GetIndex(2, 0), 3u);

    // RLE8 absolute mode: three indexes padded to an even count; RLE4 alternating nibbles.
    const Bytes absolute = {0, 3, 2, 1, 3, 0, 0, 1};
    const TQVXPicture pa = ReadBMP(file(8, 1, absolute, 3, 1));
    EXPECT_EQ(pa.GetIndex(0, 0), 2u);
    EXPECT_EQ(pa.GetIndex(2, 0), 3u);
    // {5, 0x12} codes five pixels that take the two nibbles in turn, 1 2 1 2 1, high nibble first;
    // {0,1} ends it.
    const Bytes rle4 = {5, 0x12, 0, 1};
    const TQVXPicture p4 = ReadBMP(file(4, 2, rle4, 5, 1));
    EXPECT_EQ(p4.BitCount(), 4);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(p4.GetIndex(x, 0), x % 2 ? 2u : 1u);
}

// Run-length pictures whose data cannot be what the header says: a column counter driven past
// any row (17 MB of runs once overflowed it), and headers that ask for more pixels than their
// data can code. Each is refused with its reason before the picture takes its memory.

// The reader refuses the picture with a message holding the refusal and reads nothing.
static void ExpectRefused(TByteReader& reader, const char* refusal) {
    // The refusal must be an EQVXInvalidBitmap whose message contains the given text. The check
    // after the try also requires the reader to be back at position 0 even though the picture was
    // refused.
    try {
        ReadBMP(reader);
        ADD_FAILURE() << "accepted";
    } catch (const EQVXInvalidBitmap& e) {
        EXPECT_NE(ToUtf8(e.Message()).find(refusal), std::string::npos) << ToUtf8(e.Message());
    }
    EXPECT_EQ(reader.Position(), 0u);
}

TEST(ReadBMP, RunLengthDataIsBoundedByTheRowAndTheHeaderByTheData) {
    // An 8-bit run-length file with a full 1024-byte table of zeros and the given data; the
    // header's image-size field is left at 0.
    auto rle8 = [](std::int64_t width, std::int64_t height, const Bytes& data) {
        ByteBuilder b;
        b.Text("BM").I32(14 + 40 + 1024 + std::int64_t(data.size())).U16(0).U16(0);
        b.I32(14 + 40 + 1024);
        b.I32(40).I32(width).I32(height).U16(1).U16(8).I32(1).I32(0);
        b.I32(0).I32(0).I32(0).I32(0);
        b.Append(Bytes(1024, 0));
        b.Append(data);
        return b.Get();
    };
    // Copies unit back to back the given number of times, reserving the full length first since
    // some cases run to millions of bytes.
    auto repeated = [](const Bytes& unit, std::size_t times) {
        Bytes out;
        out.reserve(unit.size() * times);
        for (std::size_t i = 0; i < times; ++i)
            out.insert(out.end(), unit.begin(), unit.end());
        return out;
    };
    // 8.5 million runs of 255 pixels on one row: 2^31 columns and more.
    const Bytes endless = repeated({255, 1}, (std::size_t(1) << 31) / 255 + 2);
    struct Case {
        const char* what;
        Bytes file;
        const char* refusal; // nullptr: accepted
    };
    // A run that begins inside the row may end past it. A run or move that begins at or past the
    // width is refused: after {4,1} fills a 4-wide row, the absolute run starting at column 4 is
    // already past it.
    const Case cases[] = {
        {"a run ending past the row (its last pixels dropped)", rle8(4, 1, {6, 1, 0, 1}), nullptr},
        {"a second run starting past the row", rle8(4, 1, {6, 1, 1, 2, 0, 1}),
         "past the end of a row"},
        {"an absolute run starting past the row", rle8(4, 1, {4, 1, 0, 3, 1, 2, 3, 0}),
         "past the end of a row"},
        {"a move past the row", rle8(4, 2, {0, 2, 5, 0, 1, 1}), "move passes the end of a row"},
        {"17 MB of runs on one row", rle8(16, 1, endless), "past the end of a row"},
        {"a 16384 x 16384 header with no data", rle8(16384, 16384, {}), "cannot fill"},
        {"a 16384 x 16384 header with an end mark", rle8(16384, 16384, {0, 1}), "cannot fill"},
        // Past 64 KiB of pixels a picture must be codable by its data: 300 pixels take two
        // runs a row, so 300 rows need 600 two-byte units.
        {"300 rows of 300 with 600 units", rle8(300, 300, repeated({0, 0}, 600)), nullptr},
        {"300 rows of 300 with 599 units", rle8(300, 300, repeated({0, 0}, 599)), "cannot fill"},
        {"70 000 rows of 1 with 70 000 units", rle8(1, 70000, repeated({1, 1, 0, 0}, 35000)),
         nullptr},
        {"70 000 rows of 1 with 69 999 units", rle8(1, 70000, repeated({0, 0}, 69999)),
         "cannot fill"},
        // Up to 64 KiB any data will do: what is missing stays blank.
        {"a small picture whose data ends early", rle8(200, 200, {0, 0}), nullptr},
    };
    // Accepted cases must give a non-empty picture; refused ones must give the expected reason and
    // leave the reader unmoved.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TByteReader reader(c.file);
        if (!c.refusal) {
            EXPECT_FALSE(ReadBMP(reader).Empty());
            continue;
        }
        ExpectRefused(reader, c.refusal);
    }
}

// Checks the decoder adds to the containers' own: the decoder's smaller size limit, colour
// tables longer than 256 entries and masks that are no single run of bits; each refused with
// its reason, and the reader left where it was.
TEST(ReadBMP, TheDecodersChecksAreKeptWithTheirReasons) {
    // Builds only the headers: the file-size field is 0 and the pixels are placed right behind a
    // table of tableBytes bytes.
    auto header = [](std::int64_t width, std::int64_t height, int bits, unsigned compression,
                     unsigned colorsUsed, std::size_t tableBytes) {
        ByteBuilder b;
        // "BM" byte by byte: GCC 12 at -O2 takes the two-character insert for an overflow.
        b.U8('B').U8('M').I32(0).U16(0).U16(0).I32(14 + 40 + std::int64_t(tableBytes));
        b.I32(40).I32(width).I32(height).U16(1).U16(unsigned(bits)).I32(compression).I32(0);
        b.I32(0).I32(0).I32(colorsUsed).I32(0);
        return b;
    };
    // 16384 x 9000 at 8 bits is past the decoder's 128 MiB yet within the pictures' 256 MiB;
    // run-length data enough to code every row, so only the size refuses it.
    ByteBuilder large = header(16384, 9000, 8, 1, 0, 1024);
    large.Append(Bytes(1024, 0));
    // Each row of 16384 pixels needs ceil(16384 / 255) = 65 runs, so 9000 × 65 two-byte units are
    // enough to code every row.
    large.Append(Bytes(std::size_t(9000) * 65 * 2, 0));
    // 257 colours used: one more entry than 8 bits can index, with 4 bytes of pixels after the
    // table.
    ByteBuilder longTable = header(1, 1, 8, 0, 257, 257 * 4);
    longTable.Append(Bytes(257 * 4 + 4, 0));
    // The red mask 0x00FF00FF has two separate runs of set bits, which the decoder refuses.
    ByteBuilder brokenMask = header(1, 1, 32, 3, 0, 12);
    brokenMask.I32(0x00FF00FF).I32(0x0000FF00).I32(0x000000FF).I32(0);
    struct Case {
        const char* what;
        Bytes file;
        const char* refusal;
    };
    const Case cases[] = {
        {"past the decoder's limit", large.Get(), "16384 x 9000 pixels is too large"},
        {"257 colour-table entries", longTable.Get(), "a colour table of 257 entries"},
        {"a mask in two runs", brokenMask.Get(), "not one run of bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TByteReader reader(c.file);
        ExpectRefused(reader, c.refusal);
    }
}

// Bit-field pixels are read through their masks at full precision: a 5-bit channel is scaled
// to 8 bits with rounding, and a V5 header's alpha mask gives the fourth byte.
TEST(ReadBMP, BitFieldChannelsKeepTheirPrecisionAndAlpha) {
    // Builds a file with a 124-byte header. The red, green, blue and alpha masks follow the first
    // 40 bytes, and zeros fill from byte 56 up to 124. The pixel is one little-endian 32-bit
    // value; at 16 bits its upper two bytes are the row's padding.
    auto v5 = [](int bits, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a,
                 std::uint32_t pixel) {
        ByteBuilder f;
        f.Text("BM").I32(14 + 124 + 4).U16(0).U16(0).I32(14 + 124);
        f.I32(124).I32(1).I32(1).U16(1).U16(unsigned(bits)).I32(3).I32(4);
        f.I32(0).I32(0).I32(0).I32(0);
        f.I32(r).I32(g).I32(b).I32(a);
        f.Append(Bytes(124 - 56, 0));
        f.I32(pixel);
        return f.Get();
    };
    // 5-5-5 levels 3, 16 and 31: 24.7, 131.6 and 255 rounded.
    const TQVXPicture p16 = ReadBMP(v5(16, 0x7C00, 0x03E0, 0x001F, 0, (3 << 10) | (16 << 5) | 31));
    EXPECT_EQ(p16.BitCount(), 24);
    EXPECT_EQ(p16.GetPixel(0, 0), TColor(25) | (TColor(132) << 8) | (TColor(255) << 16));
    // 10-bit channels keep their top 8 bits.
    const TQVXPicture p10 =
        ReadBMP(v5(32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0, (0x3FCu << 20) | (0x201u << 10) | 7));
    EXPECT_EQ(p10.GetPixel(0, 0), TColor(0xFF) | (TColor(0x80) << 8) | (TColor(1) << 16));
    const TQVXPicture alpha =
        ReadBMP(v5(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x80112233));
    EXPECT_EQ(alpha.BitCount(), 32);
    // The alpha is kept as the fourth byte of the stored pixel, since GetPixel returns only the
    // three colours.
    EXPECT_EQ(alpha.Row(0)[3], 0x80);
    EXPECT_EQ(alpha.GetPixel(0, 0), TColor(0x11) | (TColor(0x22) << 8) | (TColor(0x33) << 16));
}

// Pictures one behind another: the reader goes on behind the pixels or the run-length end mark.
TEST(ReadBMP, TheReaderEndsBehindThePictureItUsed) {
    // 4 pixels × 3 bytes = 12, already a multiple of four, so each row has no padding.
    const Bytes first = BmpFile(4, 1, 24, {}, {Bytes(12, 9)}); // rows without padding
    ByteBuilder rle;
    // The file-size field is 0, so the reader must find where the picture ends from the run-length
    // data itself.
    rle.Text("BM").I32(0).U16(0).U16(0).I32(14 + 40 + 8);
    rle.I32(40).I32(2).I32(1).U16(1).U16(8).I32(1).I32(0);
    // Two colours are used, which matches the two entries written below.
    rle.I32(0).I32(0).I32(2).I32(0);
    // Entry 0 is black and entry 1 is 0x00FFFFFF white; {2,1} codes two white pixels and {0,1} is
    // the end mark.
    rle.I32(0).I32(0x00FFFFFF).U8(2).U8(1).U8(0).U8(1);
    Bytes both = first;
    const Bytes second = rle.Get();
    both.insert(both.end(), second.begin(), second.end());
    // Three trailing bytes after the second picture: the reader has to stop at the end mark, not
    // at the end of the data.
    both.insert(both.end(), {7, 7, 7});
    TByteReader reader(both);
    EXPECT_EQ(ReadBMP(reader).GetPixel(1, 0), TColor(0x090909));
    // The first picture's length comes from its header, and the reader must stop exactly behind
    // its pixels.
    EXPECT_EQ(reader.Position(), first.size());
    EXPECT_EQ(ReadBMP(reader).GetPixel(1, 0), clWhite);
    EXPECT_EQ(reader.Position(), both.size() - 3);
}

// Each damaged file has to be refused with a message beginning "Bitmap image is not valid", and
// the reader must stay at position 0.
TEST(ReadBMP, RefusesWhatIsNoBmpFileImage) {
    const Bytes good = BmpFile(2, 2, 24, {}, {Bytes(6, 1), Bytes(6, 2)});
    // Overwrites the low size bytes of value, little-endian, at offset at. The offsets used are: 0
    // signature, 10 pixel offset, 14 header size, 18 width, 22 height, 28 bit count, 30
    // compression.
    auto patched = [&](std::size_t at, std::int64_t value, int size = 4) {
        Bytes b = good;
        const Bytes v = ByteBuilder().I32(value);
        std::copy(v.begin(), v.begin() + size, b.begin() + std::ptrdiff_t(at));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no data", Bytes()},
        {"no BM", patched(0, 0x4D43, 2)},
        {"header size 20", patched(14, 20)},
        {"width 0", patched(18, 0)},
        {"negative width", patched(18, -2)},
        {"height 0", patched(22, 0)},
        {"3 bits per pixel", patched(28, 3, 2)},
        {"RLE8 on 24 bits", patched(30, 1)},
        {"compression 9", patched(30, 9)},
        {"pixel offset past the end", patched(10, 5000)},
        {"pixel offset inside the header", patched(10, 20)},
        {"pixels cut off", Bytes(good.begin(), good.end() - 9)},
        {"headers cut off", Bytes(good.begin(), good.begin() + 30)},
        {"2^31 pixels wide", patched(18, 0x7FFFFFFF)},
        {"a gigapixel of run-length data",
         [&] {
             // Width and height are both set to 40000, 1.6 billion pixels. Setting byte 28 to 8
             // and byte 30 to 1 turns the header into 8-bit run-length data.
             Bytes b = patched(18, 40000);
             const Bytes h = ByteBuilder().I32(40000);
             std::copy(h.begin(), h.end(), b.begin() + 22);
             b[28] = 8;
             b[30] = 1;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TByteReader reader(c.bytes);
        try {
            ReadBMP(reader);
            ADD_FAILURE() << "accepted";
        } catch (const EQVXInvalidBitmap& e) {
            // Comparing rfind at position 0 with 0 checks that the message starts with the text.
            EXPECT_EQ(e.Message().rfind(u"Bitmap image is not valid", 0), 0u);
        }
        EXPECT_EQ(reader.Position(), 0u);
    }
}

// An info-header BMP with the given fields, a full colour table below 16 bits and pixelBytes
// zero bytes of pixels.
Bytes HeaderOnly(std::int64_t width, std::int64_t height, int bits, std::size_t pixelBytes,
                 unsigned compression = 0) {
    // The table is 4 << bits bytes for 1 to 8 bits (8, 64 or 1024 bytes) and empty at other
    // depths.
    const std::int64_t table = bits >= 1 && bits <= 8 ? 4 << bits : 0;
    ByteBuilder b;
    b.Text("BM").I32(14 + 40 + table + std::int64_t(pixelBytes)).U16(0).U16(0).I32(14 + 40 + table);
    b.I32(40).I32(width).I32(height).U16(1).U16(unsigned(bits)).I32(compression).I32(0);
    b.I32(0).I32(0).I32(0).I32(0);
    b.Append(Bytes(std::size_t(table), 0));
    b.Append(Bytes(pixelBytes, 0));
    return b.Get();
}

// Headers at the limits of the size check: every product it forms would pass 64 bits for some
// of them, so each must be refused or accepted for its own reason, never by a wrapped number.
TEST(ReadBMP, HeadersAtTheLimitsAreRefusedOrAcceptedForTheirOwnReason) {
    // The largest and smallest 32-bit values, written as 64-bit numbers so the header builder can
    // take them as they are.
    constexpr std::int64_t kMaxInt = 0x7FFFFFFF;
    constexpr std::int64_t kMinInt = -kMaxInt - 1;
    struct Case {
        const char* what;
        std::int64_t width;
        std::int64_t height;
        int bits;
        std::size_t pixelBytes;
        const char* refusal; // nullptr: accepted
    };
    const Case cases[] = {
        {"1 x 1 at 1 bit", 1, 1, 1, 4, nullptr},
        {"1 x 1 at 4 bits", 1, 1, 4, 4, nullptr},
        {"1 x 1 at 8 bits", 1, 1, 8, 4, nullptr},
        {"1 x 1 at 16 bits", 1, 1, 16, 4, nullptr},
        {"1 x 1 at 24 bits", 1, 1, 24, 4, nullptr},
        {"1 x 1 at 32 bits", 1, 1, 32, 4, nullptr},
        {"1 x 1 top-down", 1, -1, 24, 4, nullptr},
        {"2 x 2 at 24 bits", 2, 2, 24, 16, nullptr},
        {"0 bits", 1, 1, 0, 4, "0 bits per pixel"},
        {"33 bits", 1, 1, 33, 8, "33 bits per pixel"},
        {"width 0", 0, 1, 24, 4, "size 0 x 1"},
        {"height 0", 1, 0, 24, 4, "size 1 x 0"},
        {"width -2^31", kMinInt, 1, 24, 4, "size"},
        {"height -2^31", 1, kMinInt, 24, 4, "size"},
        {"width and height 2^31 - 1 at 32 bits", kMaxInt, kMaxInt, 32, 4, "too large"},
        {"width 2^31 - 1, top-down height 2^31 - 1", kMaxInt, -kMaxInt, 32, 4, "too large"},
        {"the fuzzer's 2029977608 x 1616904193 at 24 bits", 2029977608, 1616904193, 24, 4,
         "too large"},
        {"height 2^31 - 1 of 1 pixel", 1, kMaxInt, 1, 4, "too large"},
        // 2^31 - 1 pixels of 1 bit are 2^28 bytes a row: exactly the limit for one row.
        {"one row of 2^31 - 1 bits: at the limit", kMaxInt, 1, 1, 4, "cut off"},
        {"two rows of 2^31 - 1 bits: past it", kMaxInt, 2, 1, 4, "too large"},
        // 16384 rows of 16384 bytes are 2^28 bytes: accepted by the size check, so refused
        // only because the header comes without its pixels.
        {"16384 x 16384 at 8 bits: at the limit", 16384, 16384, 8, 4, "cut off"},
        {"one row more", 16384, 16385, 8, 4, "too large"},
        {"one stride step wider", 16388, 16384, 8, 4, "too large"},
        {"one stride step narrower", 16380, 16384, 8, 4, "cut off"},
        {"16-bit rows widened to 24 bits pass the limit", 8192, 16384, 16, 4, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = HeaderOnly(c.width, c.height, c.bits, c.pixelBytes);
        TByteReader reader(file);
        if (!c.refusal) {
            const TQVXPicture picture = ReadBMP(reader);
            EXPECT_EQ(picture.Width(), c.width);
            // A top-down picture reports its height as a positive number.
            EXPECT_EQ(picture.Height(), c.height < 0 ? -c.height : c.height);
            continue;
        }
        ExpectRefused(reader, c.refusal);
    }
}

// A picture made in memory checks its size the same way.
TEST(TQVXPicture, SizesAtTheLimitsAreRefusedWithoutOverflow) {
    // Pictures built in memory use the reader's size limit, so each of these products must be
    // refused without wrapping.
    EXPECT_THROW(TQVXPicture(0x7FFFFFFF, 0x7FFFFFFF, 32), EQVXInvalidBitmap);
    EXPECT_THROW(TQVXPicture(0x7FFFFFFF, 2, 1), EQVXInvalidBitmap);
    EXPECT_THROW(TQVXPicture(16384, 16385, 8), EQVXInvalidBitmap);
    EXPECT_THROW(TQVXPicture(-1, 1, 8), EQVXInvalidBitmap);
    // A zero width gives an empty picture rather than a refusal, while the width −1 above is
    // refused.
    EXPECT_TRUE(TQVXPicture(0, 0x7FFFFFFF, 32).Empty());
    // 3 pixels × 3 bytes = 9, which rounds up to a stride of 12.
    EXPECT_EQ(TQVXPicture(3, 1, 24).Stride(), 12);
}

// What fuzzing found: a 24-bit header of 2029977608 x 1616904193 pixels whose size check
// overflowed (and, wrapped, passed the limit). Also kept as a regression input of the BMP fuzz
// target.
TEST(ReadBMP, FuzzFindingOfAnOverflowingSizeCheckIsRefused) {
    const Bytes finding = {
        0x42, 0x4d, 0x96, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
        0x28, 0x00, 0x00, 0x00, 0x08, 0x00, 0xff, 0x78, 0x01, 0x00, 0x60, 0x60, 0x00, 0x00,
        0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x0a, 0xaa, 0x5a, 0x00, 0xc8, 0x28, 0x00, 0xc8, 0x28, 0x00,
        0xc8, 0x28, 0x00, 0xc8, 0x28, 0x0a, 0xaa, 0x5a, 0x0a, 0xaa, 0x01, 0x00, 0x00, 0x18,
        0x0a, 0xaa, 0x5a, 0x00, 0xc8, 0x28, 0x00, 0xc8, 0x28, 0x00, 0xc8, 0x28, 0x00, 0xc8,
        0x28, 0xc8, 0x28, 0x00, 0xc8, 0x28, 0x0a, 0xaa, 0x5a, 0x0a, 0xaa, 0x5a, 0x0a, 0xaa,
        0x5a, 0x0a, 0xaa, 0x5a, 0x00, 0xc8, 0x28, 0x00, 0xc8, 0x28, 0x00, 0xc8, 0x28, 0x00,
        0xc8, 0x28, 0x0a, 0xaa, 0x5a, 0x0a, 0xaa, 0x5a, 0x0a, 0xaa, 0x5a, 0x0a, 0xaa, 0x5a};
    // The message has to quote both header dimensions as they were read, which shows the size was
    // judged on the full numbers.
    try {
        ReadBMP(finding);
        ADD_FAILURE() << "accepted";
    } catch (const EQVXInvalidBitmap& e) {
        EXPECT_NE(ToUtf8(e.Message()).find("2029977608 x 1616904193 pixels is too large"),
                  std::string::npos)
            << ToUtf8(e.Message());
    }
}

// --- Writing ---------------------------------------------------------------------------------

TEST(WriteBMP, TheOwnStreamFormRoundTripsAtEveryDepth) {
    // Each depth is made with ConvertPicture and then written. The bit count must be at offset 28,
    // and the whole picture must read back equal. An empty picture must be refused.
    const TQVXPicture colourful = Colourful();
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        const TQVXPicture picture = ConvertPicture(colourful, bits);
        const Bytes bytes = Written([&](TStream& s) { WriteBMP(s, picture); });
        EXPECT_EQ(U16At(bytes, 28), bits);
        EXPECT_EQ(ReadBMP(bytes), picture);
    }
    TMemoryStream stream;
    EXPECT_THROW(WriteBMP(stream, TQVXPicture()), EQVXInvalidBitmap);
}

// Strides for 5 pixels: 1 bit needs 1 byte, 4 bits 3 bytes and 8 bits 5 bytes, rounded up to 4, 4
// and 8; at 24 bits, 15 bytes round up to 16. Codes 0 and 65536 both give 24 bits.
TEST(WriteDIB, HeadersAndStridesAtEachColourCode) {
    const TQVXPicture picture = Colourful(); // 5 × 3
    struct Case {
        int code;
        int bits;
        int stride;
    };
    const Case cases[] = {
        {2, 1, 4}, {16, 4, 4}, {256, 8, 8}, {0, 24, 16}, {65536, 24, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Bytes bytes = Written([&](TStream& s) { WriteDIB(s, picture, c.code, false); });
        // The colour table is 4 << bits bytes: 8, 64 or 1024; there is none at 24 bits.
        const std::uint32_t table = c.bits < 24 ? 4u << c.bits : 0u;
        const std::uint32_t image = 3u * std::uint32_t(c.stride);
        ASSERT_EQ(bytes.size(), 14 + 40 + table + image);
        EXPECT_EQ(U16At(bytes, 0), 19778) << "\"BM\"";
        EXPECT_EQ(U32At(bytes, 2), bytes.size());
        EXPECT_EQ(U32At(bytes, 6), 0u) << "the reserved words";
        EXPECT_EQ(U32At(bytes, 10), 14 + 40 + table);
        EXPECT_EQ(U32At(bytes, 14), 40u);
        EXPECT_EQ(U32At(bytes, 18), 5u);
        EXPECT_EQ(U32At(bytes, 22), 3u);
        EXPECT_EQ(U16At(bytes, 26), 1);
        EXPECT_EQ(U16At(bytes, 28), c.bits);
        EXPECT_EQ(U32At(bytes, 30), 0u);
        EXPECT_EQ(U32At(bytes, 34), image);
        // Offsets 38 to 50 hold the two resolutions and the two colour counts, all written as 0.
        for (std::size_t at = 38; at < 54; at += 4)
            EXPECT_EQ(U32At(bytes, at), 0u) << "resolution and colour counts";

        // When the last argument is true, the output is the same BMP preceded by its byte count as
        // a 32-bit integer.
        const Bytes withLength = Written([&](TStream& s) { WriteDIB(s, picture, c.code, true); });
        EXPECT_EQ(withLength, ByteBuilder().I32(std::int64_t(bytes.size())).Append(bytes));
        EXPECT_EQ(ReadBMP(bytes).BitCount(), c.bits);
    }
}

TEST(WriteDIB, ColoursSurviveWhereTheDepthHoldsThem) {
    const TQVXPicture picture = Colourful();
    // 24 bits keep every pixel; 4 and 8 bits every colour of their fixed palettes (black,
    // white, red, lime, blue and grey are in both), and 0x00C0C0 goes to a neighbour.
    for (int code : {0, 16, 256}) {
        // Code 0 must keep every pixel. At 16 and 256 colours every pixel except 0x00C0C0 must
        // come back unchanged, and 0x00C0C0 must at least not turn black.
        const TQVXPicture read =
            ReadBMP(Written([&](TStream& s) { WriteDIB(s, picture, code, false); }));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                if (code == 0 || picture.GetPixel(x, y) != 0x00C0C0) {
                    EXPECT_EQ(read.GetPixel(x, y), picture.GetPixel(x, y)) << code << " " << x;
                } else {
                    EXPECT_NE(read.GetPixel(x, y), clBlack) << code << " " << x;
                }
            }
        }
    }
    // One bit: the nearer of black and white.
    const TQVXPicture mono = ReadBMP(Written([&](TStream& s) { WriteDIB(s, picture, 2, false); }));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const TColor c = picture.GetPixel(x, y);
            int toBlack = 0, toWhite = 0;
            // Sums the squared distances of the three channels to black and to white. For
            // 0x808080, toBlack is 3 × 128² = 49152 and toWhite is 3 × 127² = 48387, so grey
            // becomes white; a tie would go to black.
            for (int shift : {0, 8, 16}) {
                const int v = (c >> shift) & 255;
                toBlack += v * v;
                toWhite += (255 - v) * (255 - v);
            }
            EXPECT_EQ(mono.GetPixel(x, y), toWhite < toBlack ? clWhite : clBlack) << x << "," << y;
        }
    }
    // A 1-bit picture keeps its own two colours at every paletted depth.
    const TQVXPicture checker = ReadBMP(Mono1Checker(9, 2));
    for (int code : {2, 16, 256})
        EXPECT_EQ(
            ReadBMP(Written([&](TStream& s) { WriteDIB(s, checker, code, false); })).GetPixel(1, 0),
            clWhite);
    // The empty picture must be refused before anything is written, the length prefix included, so
    // the stream stays at size 0.
    TMemoryStream stream;
    try {
        WriteDIB(stream, TQVXPicture(), 2, true);
        ADD_FAILURE() << "an empty picture was written";
    } catch (const EQVXInvalidBitmap& e) {
        EXPECT_EQ(e.Message(), u"Bitmap image is not valid");
    }
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST(TQVXPicture, CropAndSplitAtATransparentColour) {
    // The fixture gives three 4 × 4 cells side by side, 12 pixels wide, each with 0xFF00FF at its
    // bottom-left corner.
    const TQVXPicture strip = ReadBMP(Rgb24Strip(3, 4));
    // Takes the 4 × 4 block that starts at x = 4, which is cell 1.
    const TQVXPicture cell = CropPicture(strip, 4, 0, 4, 4);
    EXPECT_EQ(cell.Width(), 4);
    EXPECT_EQ(cell.GetPixel(1, 1), ColorOf(CellColour(1)));
    EXPECT_EQ(cell.GetPixel(0, 3), 0xFF00FF);
    // x = 10 with width 4 reaches column 14, past the strip's 12, and is refused with EListError.
    EXPECT_THROW(CropPicture(strip, 10, 0, 4, 4), EListError);

    TQVXPicture image, mask;
    // Every pixel of the given colour becomes white in the 1-bit mask and black in the image;
    // every other pixel keeps its colour and is black in the mask.
    SplitMaskedPicture(strip, 0xFF00FF, image, mask);
    EXPECT_EQ(mask.BitCount(), 1);
    for (int x = 0; x < 12; ++x) {
        const bool corner = x % 4 == 0;
        EXPECT_EQ(mask.GetPixel(x, 3), corner ? clWhite : clBlack) << x;
        EXPECT_EQ(image.GetPixel(x, 3), corner ? clBlack : ColorOf(CellColour(x / 4))) << x;
        EXPECT_EQ(mask.GetPixel(x, 0), clBlack);
    }
}

// --- Bitmap item records ---------------------------------------------------------------------

TEST(BitmapItemRecord, RoundTripsAtEveryPixelFormatCompressedOrNot) {
    // Two cells, an 8 × 4 picture, are written once per format, compressed and uncompressed.
    const TQVXPicture picture = ReadBMP(Rgb24Strip(2, 4));
    for (bool compressed : {false, true}) {
        for (TQVXSavePixelFormat format : {spfDefault, spfMono, spf4bit, spf8bit, spf16bit}) {
            SCOPED_TRACE(std::to_string(compressed) + " " + std::to_string(format));
            TQVXBitmapItemRecord record;
            record.Compressed = compressed;
            record.Description = u"arrows";
            record.Ident = 300;
            record.PixelFormat = format;
            record.Bitmap = picture;
            const Bytes bytes = Written([&](TStream& s) { WriteBitmapItemRecord(s, record); });
            // The first byte holds the flags: bit 0 for compression, bits 2, 4 and 8 for this
            // record's set fields, and the format's own flag.
            EXPECT_EQ(bytes[0], (compressed ? 1 : 0) | 2 | 4 | 8 | PixelFormatFlag(format));

            TByteReader reader(bytes);
            const TQVXBitmapItemRecord read = ReadBitmapItemRecord(reader);
            EXPECT_EQ(reader.Remaining(), 0u);
            EXPECT_TRUE(read.HasData);
            EXPECT_EQ(read.Description, u"arrows");
            EXPECT_EQ(read.Ident, 300);
            EXPECT_EQ(read.PixelFormat, format);
            EXPECT_EQ(read.Bitmap.Width(), 8);
            // The stored depth must be what DIBBitCount gives for the format's colour code, with
            // −1 read as code 0.
            EXPECT_EQ(
                read.Bitmap.BitCount(),
                DIBBitCount(PixelFormatColorCode(format) == -1 ? 0 : PixelFormatColorCode(format),
                            picture));
            // Only these two formats keep the colours, so only they are compared after converting
            // back to 24 bits.
            if (format == spfDefault || format == spf16bit) {
                EXPECT_EQ(ConvertPicture(read.Bitmap, 24), picture);
            }
        }
    }
}

TEST(BitmapItemRecord, LayoutsBuiltByHandRead) {
    const Bytes bmp = Mono1Checker(8, 2);
    // Uncompressed with the length, compressed as a stored block.
    const Bytes plain = ByteBuilder().Append(Header(2 | 8 | 16, "m")).Append(Framed(bmp));
    const Bytes packed = ByteBuilder().Append(Header(1 | 8)).Append(StoredBlockStream(bmp));
    for (const Bytes& bytes : {plain, packed}) {
        TByteReader reader(bytes);
        const TQVXBitmapItemRecord record = ReadBitmapItemRecord(reader);
        EXPECT_EQ(record.Bitmap, ReadBMP(bmp));
        EXPECT_EQ(reader.Remaining(), 0u);
    }
    // A mono picture compressed is written at 1 bit whatever the format asks.
    TQVXBitmapItemRecord record;
    // Compressed with spf8bit asked for, a mono picture must still come back at 1 bit.
    record.Compressed = true;
    record.PixelFormat = spf8bit;
    record.Bitmap = ReadBMP(bmp);
    const Bytes bytes = Written([&](TStream& s) { WriteBitmapItemRecord(s, record); });
    TByteReader reader(bytes);
    EXPECT_EQ(ReadBitmapItemRecord(reader).Bitmap.BitCount(), 1);

    // No bit 3: no bitmap, and the header only.
    const Bytes headerOnly = Header(4 | 64, "", 5);
    TByteReader empty(headerOnly);
    const TQVXBitmapItemRecord none = ReadBitmapItemRecord(empty);
    EXPECT_FALSE(none.HasData);
    EXPECT_TRUE(none.Bitmap.Empty());
    EXPECT_EQ(none.PixelFormat, spf8bit);
    TQVXBitmapItemRecord noBitmap;
    noBitmap.Ident = 5;
    noBitmap.PixelFormat = spf8bit;
    EXPECT_EQ(Written([&](TStream& s) { WriteBitmapItemRecord(s, noBitmap); }), headerOnly);
}

// --- Image-list item records -----------------------------------------------------------------

TQVXImageListItemRecord StripRecord(int cells, bool masked, bool compressed) {
    // Builds a strip one cell wider than asked and then sets Count to cells; with 4-pixel cells,
    // the writer must cut the spare cell off.
    TQVXImageListItemRecord record =
        ImageStripFromBitmap(ReadBMP(Rgb24Strip(cells + 1, 4)), cells + 1, masked, u"s.bmp");
    record.Count = cells; // the strip holds one spare cell, which the record cuts off
    record.Compressed = compressed;
    record.AllocBy = 3;
    return record;
}

// The record is written as its header and fields, then the strip cut to Count cells; here 2 cells,
// 8 pixels wide.
TEST(ImageListItemRecord, FieldsThenTheStripCutToItsCells) {
    const TQVXImageListItemRecord record = StripRecord(2, false, false);
    const Bytes bytes = Written([&](TStream& s) { WriteImageListItemRecord(s, record); });
    const Bytes cut = Written(
        [&](TStream& s) { WriteBitmapData(s, CropPicture(record.Image, 0, 0, 8, 4), false, -1); });
    EXPECT_EQ(bytes, ByteBuilder()
                         .Append(Header(2, "s.bmp"))
                         .I32(4) // height
                         .I32(4) // width
                         .I32(3) // allocation step
                         .U8(0)  // not masked
                         .I32(2) // images
                         .Append(cut));
    // The stored strip starts with a 4-byte length; the BMP width field is 18 bytes into the BMP
    // after it.
    EXPECT_EQ(U32At(cut, 4 + 18), 8u) << "the stored strip is exactly two cells wide";
}

TEST(ImageListItemRecord, RoundTripsMaskedOrNotCompressedOrNot) {
    for (bool masked : {false, true}) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(std::to_string(masked) + std::to_string(compressed));
            TQVXImageListItemRecord record = StripRecord(3, masked, compressed);
            // The own stream form keeps the colours; 8 bits takes the nearest of its palette.
            record.PixelFormat = compressed ? spf8bit : spfDefault;
            const Bytes bytes = Written([&](TStream& s) { WriteImageListItemRecord(s, record); });
            // Bit 3 stays clear even though every record here carries a strip.
            EXPECT_EQ(bytes[0] & 8, 0) << "bit 3 is never set for image lists";
            TByteReader reader(bytes);
            const TQVXImageListItemRecord read = ReadImageListItemRecord(reader);
            EXPECT_EQ(reader.Remaining(), 0u);
            EXPECT_EQ(read.Count, 3);
            EXPECT_EQ(read.Width, 4);
            EXPECT_EQ(read.Height, 4);
            EXPECT_EQ(read.AllocBy, 3);
            EXPECT_EQ(read.Masked, masked);
            EXPECT_EQ(read.Image.Width(), 12);
            EXPECT_EQ(read.Image.BitCount(), compressed ? 8 : 24);
            if (!compressed) {
                EXPECT_EQ(read.Image, CropPicture(record.Image, 0, 0, 12, 4));
            }
            if (masked) {
                EXPECT_EQ(read.Mask.BitCount(), 1);
                // (4, 3) is the bottom-left corner of cell 1, the colour split into the mask, so
                // it must be white in the mask and black in the image.
                EXPECT_EQ(read.Mask.GetPixel(4, 3), clWhite);
                EXPECT_EQ(read.Image.GetPixel(4, 3), clBlack);
                EXPECT_EQ(read.Mask, CropPicture(record.Mask, 0, 0, 12, 4));
            } else {
                EXPECT_TRUE(read.Mask.Empty());
            }
        }
    }
}

// Image-list records with sizes the layout cannot hold: refused on reading (the container's
// read error, reader unmoved) and on writing (nothing written).
TEST(ImageListItemRecord, ImpossibleSizesAreRefused) {
    // A two-cell strip, 8 × 4, stands in for every record's pixels.
    const Bytes strip =
        Written([&](TStream& s) { WriteBitmapData(s, ReadBMP(Rgb24Strip(2, 4)), false, -1); });
    // Lays the fields out in the order the writer uses, with a zero flags byte and no mask; the
    // strip is appended only when count > 0.
    auto record = [&](std::int64_t height, std::int64_t width, std::int64_t allocBy,
                      std::int64_t count) {
        return ByteBuilder()
            .U8(0)
            .I32(height)
            .I32(width)
            .I32(allocBy)
            .U8(0)
            .I32(count)
            .Append(count > 0 ? strip : Bytes())
            .Get();
    };
    struct Case {
        const char* what;
        std::int32_t height, width, allocBy, count;
    };
    // 16 × 2049 = 32784 is past the 32768 limit; 0x10000 × 0x10000 = 2^32 wraps to 0 in 32 bits,
    // and must be refused rather than pass as 0. The last two cases ask for 3 × 4 = 12 pixels of
    // an 8-pixel strip and 5 rows of a 4-row one.
    const Case cases[] = {
        {"width 0", 4, 0, 4, 0},
        {"negative height", -4, 4, 4, 1},
        {"allocation step 0", 4, 4, 0, 1},
        {"negative count", 4, 4, 4, -1},
        {"count x width past 32768", 4, 16, 4, 2049},
        {"count x width overflowing 32 bits", 4, 0x10000, 4, 0x10000},
        {"cells wider than the strip", 4, 4, 4, 3},
        {"cells taller than the strip", 5, 4, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = record(c.height, c.width, c.allocBy, c.count);
        TByteReader reader(bytes);
        EXPECT_THROW(ReadImageListItemRecord(reader), EQVXContainerError);
        EXPECT_EQ(reader.Position(), 0u);

        // The same bad sizes set directly on a record must stop the writer with EWriteError before
        // it writes any byte.
        TQVXImageListItemRecord bad;
        bad.Height = c.height;
        bad.Width = c.width;
        bad.AllocBy = c.allocBy;
        bad.Count = c.count;
        bad.Image = ReadBMP(Rgb24Strip(2, 4));
        TMemoryStream out;
        EXPECT_THROW(WriteImageListItemRecord(out, bad), EWriteError);
        EXPECT_EQ(out.GetSize(), 0);
    }
    // The widest strip allowed: 2048 cells of 16 pixels.
    const Bytes widest = record(4, 16, 4, 2048);
    TByteReader reader(widest);
    EXPECT_THROW(ReadImageListItemRecord(reader), EQVXContainerError)
        << "allowed by the limit, but the strip is narrower than 2048 cells";
    const Bytes wideStrip =
        Written([&](TStream& s) { WriteBitmapData(s, TQVXPicture(32768, 1, 1), false, -1); });
    const Bytes limit = ByteBuilder().U8(0).I32(1).I32(16).I32(4).U8(0).I32(2048).Append(wideStrip);
    TByteReader limitReader(limit);
    EXPECT_EQ(ReadImageListItemRecord(limitReader).Count, 2048);
}

TEST(ImageItemFile, OneEntryWithItsRecordAtOffset17) {
    const TQVXImageListItemRecord record = StripRecord(2, true, true);
    const Bytes file = Written([&](TStream& s) { WriteImageItemFile(s, record); });
    const Bytes body = Written([&](TStream& s) { WriteImageListItemRecord(s, record); });
    // The file is the signature, an entry count of 1 and the offset 17, with the body starting
    // right after them.
    EXPECT_EQ(file, ByteBuilder().Append(Signature("QVXIML30")).I32(1).I32(17).Append(body));
    EXPECT_EQ(ReadImageItemFile(file).Count, 2);

    Bytes wrong = file;
    // Changing a byte of the signature must be refused with an Exception carrying this exact
    // message.
    wrong[4] = 'B';
    try {
        ReadImageItemFile(wrong);
        ADD_FAILURE() << "another signature was read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Cannot open file %s: TQVXImageListItem");
    }
}

// An item reads the entry an image list reading the same file takes first, through the
// checked table: not the bytes at 17, which in a file of several entries are the table.
TEST(ImageItemFile, TheFirstEntryOfAListFileOrARefusal) {
    const TQVXImageListItemRecord one = StripRecord(2, true, false);
    const TQVXImageListItemRecord three = StripRecord(3, false, false);
    const Bytes a = Written([&](TStream& s) { WriteImageListItemRecord(s, one); });
    const Bytes b = Written([&](TStream& s) { WriteImageListItemRecord(s, three); });
    // Of two entries, the item must read whichever one the table lists first.
    EXPECT_EQ(ReadImageItemFile(ContainerFile("QVXIML30", {a, b})).Count, 2);
    EXPECT_EQ(ReadImageItemFile(ContainerFile("QVXIML30", {b, a})).Count, 3);

    // Overwrites the two table offsets, which follow the signature and the count from byte 13; 21
    // is where the first entry starts in a file with two entries.
    const auto offsetsAt = [](Bytes file, std::int64_t first, std::int64_t second) {
        const Bytes v = ByteBuilder().I32(first).I32(second);
        std::copy(v.begin(), v.end(), file.begin() + 13);
        return file;
    };
    const Bytes good = ContainerFile("QVXIML30", {a, b});
    // The second entry starts right after the first, 21 + a.size() bytes in.
    const std::int64_t at1 = 21 + std::int64_t(a.size());
    const Bytes refused[] = {
        ContainerFile("QVXIML30", {}),                      // no entry
        offsetsAt(good, at1, 21),                           // entries out of order
        offsetsAt(good, 21, 21),                            // both naming the first
        offsetsAt(good, 21, at1 - 1),                       // the first cut short
        ByteBuilder().Append(Signature("QVXIML30")).I32(1), // no table
    };
    // Each damaged table must be refused with the container error, never read from the fixed
    // offset.
    for (const Bytes& file : refused)
        EXPECT_THROW(ReadImageItemFile(file), EQVXContainerError) << ::testing::PrintToString(file);
}

TEST(ImageStripFromBitmap, CutsIntoCellsAndRefusesWhatCannotBeCut) {
    const TQVXPicture bitmap = ReadBMP(Rgb24Strip(3, 4));
    const TQVXImageListItemRecord record =
        ImageStripFromBitmap(bitmap, 3, true, u"folder/arrows.bmp");
    // Three cells of a 12 × 4 bitmap give 4 × 4 cells, and the description keeps only the file
    // name after the folder.
    EXPECT_EQ(record.Width, 4);
    EXPECT_EQ(record.Height, 4);
    EXPECT_EQ(record.Count, 3);
    EXPECT_EQ(record.Description, u"arrows.bmp");
    EXPECT_EQ(record.Mask.GetPixel(0, 3), clWhite) << "split at the bottom-left colour";

    // A count of 0 must not divide by zero: it is refused as a strip that cannot be cut.
    for (int count : {0, -1, 5}) {
        try {
            ImageStripFromBitmap(bitmap, count, false, u"arrows.bmp");
            ADD_FAILURE() << count << " cells were cut";
        } catch (const EQVXInvalidBitmap& e) {
            EXPECT_EQ(e.Message(), u"Cannot open file %s: arrows.bmp");
        }
    }
    // An empty bitmap cannot be cut for any count.
    EXPECT_THROW(ImageStripFromBitmap(TQVXPicture(), 1, false, u"x"), EQVXInvalidBitmap);
}

} // namespace

// --- Picture items in containers -------------------------------------------------------------
//
// Items over the portable records, as the bitmap and image lists hold theirs: the records go
// through container streams, container files and single-item loading like any other kind.

namespace {

// A list item whose reading and writing go through the bitmap record functions, so the container
// tests exercise those records.
class BitmapRecordItem : public TQVXListItem {
public:
    using TQVXListItem::TQVXListItem;
    TQVXBitmapItemRecord Record;
    void ReadItem(TByteReader& reader) override { Record = ReadBitmapItemRecord(reader); }
    void WriteItem(TStream& stream) override { WriteBitmapItemRecord(stream, Record); }
};

// The same for image-list records, read and written with ReadImageListItemRecord and
// WriteImageListItemRecord.
class ImageRecordItem : public TQVXListItem {
public:
    using TQVXListItem::TQVXListItem;
    TQVXImageListItemRecord Record;
    void ReadItem(TByteReader& reader) override { Record = ReadImageListItemRecord(reader); }
    void WriteItem(TStream& stream) override { WriteImageListItemRecord(stream, Record); }
};

} // namespace

TEST(PictureItems, RoundTripThroughStreamsFilesAndSingleItems) {
    // The same base name is used in both passes; each file is saved afresh before it is read.
    const std::string base = ::testing::TempDir() + "qvx_picture_items";
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        // Each container is given the item class it creates and the list type it writes into its
        // files.
        TQVXCustomContainer bitmaps(nullptr, ListItemClass<BitmapRecordItem>(), icBitmap);
        TQVXCustomContainer images(nullptr, ListItemClass<ImageRecordItem>(), icImageList);
        const TQVXSavePixelFormat formats[] = {spfDefault, spfMono, spf8bit};
        for (int i = 0; i < 3; ++i) {
            auto* bitmap = static_cast<BitmapRecordItem*>(bitmaps.GetItem(bitmaps.Add()));
            bitmap->Record.Compressed = compressed;
            bitmap->Record.Ident = std::uint16_t(i + 1);
            bitmap->Record.PixelFormat = formats[i];
            bitmap->Record.Bitmap = ReadBMP(Rgb24Strip(i + 1, 4));
            auto* image = static_cast<ImageRecordItem*>(images.GetItem(images.Add()));
            // Item 0 has Count 0, an image list with no cells; only item 1 has a mask.
            image->Record = StripRecord(i, i == 1, compressed);
        }

        for (TQVXCustomContainer* list : {&bitmaps, &images}) {
            const bool isBitmaps = list == &bitmaps;
            const String file = FromUtf8(base + (isBitmaps ? ".bml" : ".iml"));
            // The same list goes to a file and to a stream, and each copy is read into a fresh
            // container of the same kind.
            list->SaveToFile(file);
            TMemoryStream stream;
            list->SaveToStream(stream);

            TQVXCustomContainer fromFile(nullptr,
                                         isBitmaps ? ListItemClass<BitmapRecordItem>()
                                                   : ListItemClass<ImageRecordItem>(),
                                         list->GetListType());
            fromFile.LoadFromFile(file);
            TQVXCustomContainer fromStream(nullptr,
                                           isBitmaps ? ListItemClass<BitmapRecordItem>()
                                                     : ListItemClass<ImageRecordItem>(),
                                           list->GetListType());
            // The stream is rewound, since the load starts reading at the current position.
            stream.SetPosition(0);
            fromStream.LoadFromStream(stream);
            ASSERT_EQ(fromFile.GetCount(), 3);
            ASSERT_EQ(fromStream.GetCount(), 3);

            std::int32_t count = 0;
            std::vector<std::int32_t> offsets;
            // Reads the file's table, returning the list type and filling the count and each
            // entry's offset.
            EXPECT_EQ(ReadContainerIndex(file, count, &offsets), list->GetListType());
            for (int i = 0; i < 3; ++i) {
                if (isBitmaps) {
                    const auto& expected = static_cast<BitmapRecordItem*>(list->GetItem(i))->Record;
                    BitmapRecordItem single(nullptr);
                    // Loads entry i alone, using the offsets the table gave.
                    LoadItemFromContainerFile(file, icBitmap, &offsets, single, i);
                    for (const TQVXBitmapItemRecord* read :
                         {&single.Record,
                          &static_cast<BitmapRecordItem*>(fromFile.GetItem(i))->Record,
                          &static_cast<BitmapRecordItem*>(fromStream.GetItem(i))->Record}) {
                        EXPECT_EQ(read->Ident, expected.Ident);
                        EXPECT_EQ(read->PixelFormat, expected.PixelFormat);
                        EXPECT_EQ(read->Bitmap.Width(), expected.Bitmap.Width());
                        // Only spfDefault keeps every colour, so the other formats are checked on
                        // ident, format and width alone.
                        if (expected.PixelFormat == spfDefault) {
                            EXPECT_EQ(read->Bitmap, expected.Bitmap);
                        }
                    }
                } else {
                    const auto& expected = static_cast<ImageRecordItem*>(list->GetItem(i))->Record;
                    ImageRecordItem single(nullptr);
                    // The image-list entries are loaded with no offsets passed in.
                    LoadItemFromContainerFile(file, icImageList, nullptr, single, i);
                    for (const TQVXImageListItemRecord* read :
                         {&single.Record,
                          &static_cast<ImageRecordItem*>(fromFile.GetItem(i))->Record,
                          &static_cast<ImageRecordItem*>(fromStream.GetItem(i))->Record}) {
                        EXPECT_EQ(read->Count, expected.Count);
                        EXPECT_EQ(read->Masked, expected.Masked);
                        // The stored strip is cut to Count cells of 4 pixels, so it is compared
                        // with the source cropped to Count × 4; an item with no cells has no image
                        // to compare.
                        if (expected.Count > 0) {
                            EXPECT_EQ(read->Image,
                                      CropPicture(expected.Image, 0, 0, expected.Count * 4, 4));
                        }
                    }
                }
            }
            // Removes the file once all three ways of reading it have been checked.
            RemoveFile(file);
        }
    }
}
