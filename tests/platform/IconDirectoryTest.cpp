/*
 * Checks the icon directory reader against byte images built in place: a little-endian six-byte
 * header, 16-byte entries, then filler bytes that the entries' offsets point into.
 * ReadIconDirectory must return every entry with a width of 0 read as 256 and a bit count of 0
 * read as 32. It must throw EInvalidGraphic on any cut-off, wrongly typed or out-of-range
 * directory. ChooseIconEntry picks one entry for a requested size: nearest first, then larger,
 * then deeper.
 */
#include <platform/io/IconDirectory.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace qvx;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of value, low byte first; any higher bits are dropped.
void Put16(Bytes& b, unsigned value) {
    b.push_back(static_cast<std::uint8_t>(value));
    b.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& b, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct Entry {
    int width, height, bits;
    std::uint32_t bytes, offset;
};

// An .ico file's directory with the given entries, followed by filler bytes.
Bytes Icon(const std::vector<Entry>& entries, std::size_t filler, unsigned type = 1,
           int count = -1) {
    Bytes b;
    Put16(b, 0);
    Put16(b, type);
    // A negative count writes the real number of entries; any other count lets a case claim more
    // entries than actually follow.
    Put16(b, count < 0 ? static_cast<unsigned>(entries.size()) : static_cast<unsigned>(count));
    for (const Entry& e : entries) {
        b.push_back(static_cast<std::uint8_t>(e.width));
        b.push_back(static_cast<std::uint8_t>(e.height));
        // Colour count 0, reserved 0, then a 16-bit plane count of 1, so each entry takes 16
        // bytes.
        b.insert(b.end(), {0, 0, 1, 0});
        Put16(b, static_cast<unsigned>(e.bits));
        Put32(b, e.bytes);
        Put32(b, e.offset);
    }
    b.resize(b.size() + filler, 0xAB);
    return b;
}

} // namespace

TEST(IconDirectory, ReadsEveryEntry) {
    // Directory of two entries: 6 + 32 bytes, then the images.
    const Bytes data = Icon({{16, 16, 32, 40, 38}, {0, 0, 0, 8, 78}}, 48);
    // The first image runs from 38 to 78 and the second from 78 to 86, which is 38 + 48, exactly
    // the end of the data.
    const std::vector<TIconEntry> entries = ReadIconDirectory(data);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Width, 16);
    EXPECT_EQ(entries[0].BitCount, 32);
    EXPECT_EQ(entries[0].Offset, 38u);
    EXPECT_EQ(entries[0].Bytes, 40u);
    EXPECT_EQ(entries[1].Width, 256) << "0 means 256";
    EXPECT_EQ(entries[1].Height, 256);
    EXPECT_EQ(entries[1].BitCount, 32) << "a PNG image's 0 bits count as 32";
}

TEST(IconDirectory, RefusesDamagedDirectories) {
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"header cut off", {0, 0, 1}},
        {"not an icon (type 2, a cursor)", Icon({{16, 16, 32, 8, 22}}, 8, 2)},
        {"no entries", Icon({}, 8)},
        {"entries cut off", Icon({{16, 16, 32, 8, 22}}, 0, 1, 2)},
        {"image past the end", Icon({{16, 16, 32, 9, 22}}, 8)},
        {"image starts past the end", Icon({{16, 16, 32, 8, 1000}}, 8)},
        {"image shorter than a signature", Icon({{16, 16, 32, 7, 22}}, 8)},
        {"offset and size wrap around", Icon({{16, 16, 32, 0x20, 0xFFFFFFF0u}}, 8)},
    };
    // With one entry the image starts at 22 (6 + 16) and 8 filler bytes end the data at 30, so 9
    // bytes overrun by one. 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits and must still be refused.
    for (const auto& c : cases)
        EXPECT_THROW(ReadIconDirectory(c.data), EInvalidGraphic) << c.what;
}

TEST(IconDirectory, ChoosesTheNearestSizeThenTheLargerThenTheDeeper) {
    const std::vector<TIconEntry> entries = {
        {16, 16, 8, 8, 0}, {32, 32, 8, 8, 0}, {32, 32, 32, 8, 0}, {48, 48, 32, 8, 0}};
    const struct {
        int size;
        int width;
        int bits;
    } cases[] = {{16, 16, 8}, {32, 32, 32}, {40, 48, 32}, {24, 32, 32}, {100, 48, 32}, {1, 16, 8}};
    // Sizes 24 and 40 lie equally far from two widths (8 each way), and the larger wins. At 32 the
    // two 32-pixel entries differ only in depth, and 32 bits wins.
    for (const auto& c : cases) {
        const TIconEntry& chosen = ChooseIconEntry(entries, c.size);
        EXPECT_EQ(chosen.Width, c.width) << c.size;
        EXPECT_EQ(chosen.BitCount, c.bits) << c.size;
    }
}
