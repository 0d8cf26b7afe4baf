#include <platform/io/ByteReader.h>

#include <gtest/gtest.h>

#include <limits>

using namespace qvx;

TEST(ByteReader, ReadsLittleEndianAndRefusesToPassTheEnd) {
    const std::uint8_t data[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF};
    TByteReader reader(data, sizeof data);
    EXPECT_EQ(reader.U8(), 0x01);
    EXPECT_EQ(reader.U16(), 0x1234);
    EXPECT_EQ(reader.U32(), 0x12345678u);
    EXPECT_EQ(reader.Remaining(), 4u);
    EXPECT_THROW(reader.U64(), EReadError);
    EXPECT_EQ(reader.Position(), 7u); // a failed read moves nothing
    EXPECT_EQ(reader.I32(), -2);
    EXPECT_THROW(reader.U8(), EReadError);

    reader.Seek(sizeof data); // the end itself is a valid position
    EXPECT_THROW(reader.Seek(sizeof data + 1), EReadError);
    reader.Seek(1);
    EXPECT_THROW(reader.Skip(std::numeric_limits<std::size_t>::max()), EReadError);
    EXPECT_EQ(reader.View(2).size(), 2u);

    TByteReader empty(nullptr, 5); // no data: nothing to read whatever the size says
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_THROW(empty.U8(), EReadError);
}
