// The record-level container file the tools use: parsing files built by hand, the records'
// bytes kept as they were, adding and removing records, and damaged files.
#include <containers/QVXContainerFile.h>
#include <containers/QVXImageRecords.h>
#include <containers/QVXWave.h>

#include "ContainerFixtures.h"

#include <gtest/gtest.h>

using namespace qvx;
using namespace qvx::testing;

namespace {

// Copies a span over a record's bytes into an owned Bytes, so EXPECT_EQ can compare it whole with
// the record that was built.
Bytes ToBytes(std::span<const std::uint8_t> span) {
    return Bytes(span.begin(), span.end());
}

// Builds one wave-list record by hand. Flag 8 is always added because a payload follows, and flag
// 1 picks the block-stream framing over the plain length-prefixed one, so the same wave is tested
// in both framings.
Bytes WaveRecord(unsigned flags, const std::string& description, std::int64_t ident,
                 const Bytes& wave) {
    return ByteBuilder()
        .Append(Header(flags | 8, description, ident))
        .Append(flags & 1 ? StoredBlockStream(wave) : Framed(wave));
}

TEST(TQVXContainerFile, ParsesEveryKindAndDescribesItsRecords) {
    const Bytes wave = PcmWave(2, 22050, 16, 32);
    const Bytes text = TwoLines();
    const Bytes bmp = Rgb24Strip(2, 4);
    struct Case {
        const char* signature;
        TQVXListItemClassType kind;
        Bytes record;
        Bytes data;
    };
    // Each kind has a plain payload and a stored block stream, except image lists. The image-list
    // record carries flag 0, and between its header and its framed bitmap it holds 17 bytes of
    // fields: three I32, one U8 and one I32.
    const Case cases[] = {
        {"QVXWVL30", icWave, WaveRecord(2 | 4, "ding", 9, wave), wave},
        {"QVXWVL30", icWave, WaveRecord(1, "", 0, wave), wave},
        {"QVXSLL30", icStringList, ByteBuilder().Append(Header(8)).Append(Framed(text)), text},
        {"QVXSLL30", icStringList, ByteBuilder().Append(Header(9)).Append(StoredBlockStream(text)),
         text},
        {"QVXBML30", icBitmap, ByteBuilder().Append(Header(8 | 4, "", 1)).Append(Framed(bmp)), bmp},
        {"QVXBML30", icBitmap, ByteBuilder().Append(Header(9 | 64)).Append(StoredBlockStream(bmp)),
         bmp},
        {"QVXIML30", icImageList,
         ByteBuilder().Append(Header(0)).I32(4).I32(4).I32(4).U8(0).I32(2).Append(Framed(bmp)),
         bmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        // A second record without data: the header, and for image lists their fields.
        const Bytes empty =
            c.kind == icImageList
                ? ByteBuilder().Append(Header(4, "", 65535)).I32(16).I32(16).I32(4).U8(1).I32(0)
                : Header(4, "", 65535);
        const Bytes file = ContainerFile(c.signature, {c.record, empty});
        const TQVXContainerFile parsed = TQVXContainerFile::Parse(file);
        EXPECT_EQ(parsed.Kind(), c.kind);
        ASSERT_EQ(parsed.Count(), 2);
        const TQVXRecordInfo& info = parsed.Info(0);
        // Flags are compared with the record's first byte, so pixel-format bits such as the 64 in
        // the compressed bitmap case must come through unchanged.
        EXPECT_EQ(info.Header.Flags, c.record[0]);
        EXPECT_TRUE(info.HasData);
        EXPECT_EQ(info.Data, c.data);
        EXPECT_EQ(ToBytes(parsed.RecordBytes(0)), c.record);
        // StoredSize is the framed payload with its length prefix: the record less its header and,
        // for image lists, the 17 field bytes. The header is rebuilt with flags & 7 only to
        // measure it. For WaveRecord(2 | 4, "ding", 9, ...) that is 1 flag byte, 1 length byte, 4
        // text bytes and 4 ident bytes, so 10 bytes come off.
        EXPECT_EQ(info.StoredSize,
                  std::int64_t(c.record.size()) - std::int64_t(c.kind == icImageList ? 17 : 0) -
                      std::int64_t(Header(c.record[0] & 7, ToUtf8(info.Header.Description),
                                          info.Header.Ident)
                                       .size()));
        // Rgb24Strip(2, 4) is a strip of two images of 4, which the parser reports as one 8 by 4
        // picture of 24 bits.
        if (c.kind == icBitmap || c.kind == icImageList) {
            EXPECT_EQ(info.PictureWidth, 8);
            EXPECT_EQ(info.PictureHeight, 4);
            EXPECT_EQ(info.PictureBits, 24);
        }
        // The second record was written without a payload, so it is reported with no data.
        EXPECT_FALSE(parsed.Info(1).HasData);
        EXPECT_EQ(parsed.Save(), file) << "a file written as the layout says is rebuilt unchanged";
    }
}

TEST(TQVXContainerFile, ImageListsGiveTheirFieldsAndMask) {
    TQVXImageListItemRecord record =
        ImageStripFromBitmap(qvx::ReadBMP(Rgb24Strip(3, 4)), 3, true, u"s.bmp");
    // AllocBy is set to 7 so the parsed value can only come from the record that was written.
    record.AllocBy = 7;
    TMemoryStream bytes;
    WriteImageListItemRecord(bytes, record);
    const Bytes file =
        ContainerFile("QVXIML30", {Bytes(bytes.Memory(), bytes.Memory() + bytes.GetSize())});
    const TQVXContainerFile parsed = TQVXContainerFile::Parse(file);
    const TQVXRecordInfo& info = parsed.Info(0);
    EXPECT_EQ(info.Width, 4);
    EXPECT_EQ(info.Height, 4);
    EXPECT_EQ(info.AllocBy, 7);
    EXPECT_EQ(info.ImageCount, 3);
    EXPECT_TRUE(info.Masked);
    // Mask and image are compared after decoding as BMP, not as raw bytes.
    EXPECT_EQ(qvx::ReadBMP(info.MaskData), record.Mask);
    EXPECT_EQ(qvx::ReadBMP(info.Data), record.Image);
}

TEST(TQVXContainerFile, AddAndRemoveKeepTheOtherRecordsByteForByte) {
    const Bytes a = WaveRecord(2, "a", 0, PcmWave(1, 8000, 8, 10));
    const Bytes b = WaveRecord(1 | 4, "", 2, PcmWave(1, 8000, 8, 20));
    // Record c is a header alone, a wave item without data.
    const Bytes c = Header(2, "c");
    TQVXContainerFile file = TQVXContainerFile::Parse(ContainerFile("QVXWVL30", {a, b}));
    // Add takes one complete record. The saved file must equal one built from the same records, so
    // a and b keep their exact bytes while the table's offsets move.
    file.Add(c);
    EXPECT_EQ(file.Save(), ContainerFile("QVXWVL30", {a, b, c}));
    file.Remove(0);
    EXPECT_EQ(file.Save(), ContainerFile("QVXWVL30", {b, c}));
    // Removing index 1 and then index 0 empties the list, and a further Remove raises EListError.
    file.Remove(1);
    file.Remove(0);
    EXPECT_EQ(file.Save(), ContainerFile("QVXWVL30", {}));
    EXPECT_THROW(file.Remove(0), EListError);

    // A container made from a kind alone saves as that kind's signature followed by a count of 0.
    TQVXContainerFile fresh(icStringList);
    EXPECT_EQ(fresh.Save(), ContainerFile("QVXSLL30", {}));
    // A record must be exactly one record of the kind.
    EXPECT_THROW(fresh.Add(ByteBuilder().Append(Header(0)).U8(0)), EQVXContainerError);
    // Flag 8 announces a payload whose length of 10 has no bytes behind it.
    EXPECT_THROW(fresh.Add(ByteBuilder().Append(Header(8)).I32(10)), EQVXContainerError);
    // Neither refused Add leaves anything behind.
    EXPECT_EQ(fresh.Count(), 0);
}

TEST(TQVXContainerFile, RefusesRecordsOutOfTheirTableOrder) {
    // The records follow one another in list order: a table that names them in another order
    // would give this reader other items than a list reading the records in turn.
    const Bytes first = Header(2, "first");
    const Bytes second = Header(2, "second");
    // The records start at 21, after the 9-byte signature, the 4-byte count and two 4-byte
    // offsets. The table gives item 0 the later position and item 1 position 21, so the bytes hold
    // the two records the other way round from the table.
    const Bytes file = ByteBuilder()
                           .Append(Signature("QVXSLL30"))
                           .I32(2)
                           .I32(21 + std::int64_t(second.size()))
                           .I32(21)
                           .Append(second)
                           .Append(first);
    EXPECT_THROW(TQVXContainerFile::Parse(file), EQVXContainerError);
    // The same two records with a table in their own order parse, with item 0 being "first".
    const TQVXContainerFile inOrder =
        TQVXContainerFile::Parse(ContainerFile("QVXSLL30", {first, second}));
    EXPECT_EQ(inOrder.Info(0).Header.Description, u"first");
    EXPECT_EQ(inOrder.Info(1).Header.Description, u"second");
}

TEST(TQVXContainerFile, RefusesDamagedFilesAndKindsWithoutRecords) {
    const Bytes wave = PcmWave(1, 8000, 8, 8);
    Bytes notAWave = wave;
    // Overwriting the first byte breaks the RIFF signature and keeps the wave's length.
    notAWave[0] = 'X';
    struct Case {
        const char* what;
        Bytes file;
    };
    // "too short" is two bytes, and "offset outside" names 99 in an 18-byte file. "wave length
    // past the end" claims a 5000-byte payload. The image-list cases hold a zero field, or fields
    // cut off after one I32.
    const Case cases[] = {
        {"unknown signature", ContainerFile("QVXABC30", {})},
        {"too short", Bytes{8, 'Q'}},
        {"negative count", ByteBuilder().Append(Signature("QVXWVL30")).I32(-3)},
        {"offset outside", ByteBuilder().Append(Signature("QVXWVL30")).I32(1).I32(99).U8(0)},
        {"wave length past the end",
         ContainerFile("QVXWVL30", {ByteBuilder().Append(Header(8)).I32(5000).Append(wave)})},
        {"image list with width 0",
         ContainerFile("QVXIML30", {ByteBuilder().U8(0).I32(4).I32(0).I32(4).U8(0).I32(0)})},
        {"image list fields cut off", ContainerFile("QVXIML30", {ByteBuilder().U8(0).I32(4)})},
        {"generic records", ContainerFile("QVXGLL50", {Header(0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(TQVXContainerFile::Parse(c.file), EQVXContainerError);
    }
    // Content the items refuse: a wave that is no RIFF WAVE data, a bitmap that is no BMP.
    EXPECT_THROW(TQVXContainerFile::Parse(ContainerFile(
                     "QVXWVL30", {ByteBuilder().Append(Header(8)).Append(Framed(notAWave))})),
                 EQVXInvalidWave);
    // A valid wave stored in a bitmap list is refused by the bitmap check, with the bitmap's own
    // exception.
    EXPECT_THROW(TQVXContainerFile::Parse(ContainerFile(
                     "QVXBML30", {ByteBuilder().Append(Header(8)).Append(Framed(wave))})),
                 EQVXInvalidBitmap);
    // An empty generic container is accepted; only records in it are refused.
    EXPECT_NO_THROW(TQVXContainerFile::Parse(ContainerFile("QVXGLL50", {})));
}

} // namespace
