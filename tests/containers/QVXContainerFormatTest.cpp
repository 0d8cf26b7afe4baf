/*
 * Checks the low-level container-format helpers against bytes written by hand. These cover the
 * signature table and the lookup of a kind from nine signature bytes, file extensions,
 * pixel-format flag bits, the item header, both payload framings, 8-bit string payloads, and the
 * reading of a container's count and offset table. Written runs a writer over a memory stream and
 * returns everything it produced, so each encoder's output is compared whole with a ByteBuilder or
 * fixture value. TempFile gives ReadContainerIndex a real path, so each index case runs both from
 * memory and from disk. Readers that refuse input are expected to stay at position 0.
 */
#include <containers/QVXStreamUtils.h>

#include "ContainerFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace qvx;
using namespace qvx::testing;

namespace {

// Returns every byte in the stream, not just those after its final position.
Bytes Written(const std::function<void(TStream&)>& write) {
    TMemoryStream stream;
    write(stream);
    return Bytes(stream.Memory(), stream.Memory() + stream.GetSize());
}

// A file in the test's temporary folder, removed at the end.
class TempFile {
public:
    // The qvx_format_ prefix keeps these names apart from other tests' files in the same temporary
    // folder.
    explicit TempFile(const std::string& name)
        : m_name(FromUtf8(::testing::TempDir() + "qvx_format_" + name)) {}
    // The file is removed in the destructor, so it goes even when an ASSERT leaves the test early.
    ~TempFile() { RemoveFile(m_name); }
    const String& Name() const { return m_name; }
    // Each call rewrites the file from the given bytes, so one TempFile serves every case of a
    // loop.
    void Write(const Bytes& bytes) const {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
        stream.SaveToFile(m_name);
    }

private:
    String m_name;
};

// --- Signatures, extensions, flags -----------------------------------------------------------

TEST(ContainerSignature, EveryKindHasItsNineByteEntry) {
    // Kinds 0 to 5 in order; kind 5 shares the image-list text with kind 0.
    const char* const texts[] = {"QVXIML30", "QVXBML30", "QVXWVL30",
                                 "QVXSLL30", "QVXGLL50", "QVXIML30"};
    for (int kind = 0; kind < 6; ++kind) {
        const auto& entry = ContainerSignature(kind);
        EXPECT_EQ(Bytes(entry.begin(), entry.end()), Signature(texts[kind])) << kind;
    }
    // Kinds outside the table, icInvalid and -1, raise the list bounds error.
    EXPECT_THROW(ContainerSignature(icInvalid), EListError);
    EXPECT_THROW(ContainerSignature(-1), EListError);
}

TEST(ContainerSignature, KindIsTheFirstWholeEntryThatMatches) {
    struct Case {
        Bytes bytes;
        TQVXListItemClassType kind;
    };
    // A signature is the length byte 8 followed by eight characters, nine bytes in all.
    const Case cases[] = {
        {Signature("QVXIML30"), icImageList}, // never icImageListItem, the same text later
        {Signature("QVXBML30"), icBitmap},
        {Signature("QVXWVL30"), icWave},
        {Signature("QVXSLL30"), icStringList},
        {Signature("QVXGLL50"), icGeneric},
        // A length byte of the file's choosing decides nothing: all nine bytes must match.
        {ByteBuilder().U8(7).Text("QVXWVL3X"), icInvalid},
        {ByteBuilder().U8(0).Text("QVXWVL30"), icInvalid},
        {ByteBuilder().U8(255).Text("QVXWVL30"), icInvalid},
        {Signature("QVXWVL31"), icInvalid},
        {Signature("qvxwvl30"), icInvalid},
        {ByteBuilder().U8(8).Text("QVXWVL3"), icInvalid}, // eight bytes only
        {Bytes(), icInvalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContainerKindOfSignature(c.bytes), c.kind)
            << std::string(c.bytes.begin(), c.bytes.end());
}

TEST(ContainerFileExt, ExtensionsByKind) {
    // Kind 4 has the wildcard; kinds 6 and 7 have no extension.
    const char16_t* const expected[] = {u"iml", u"bmp", u"wav", u"txt", u"*", u"bmp", u"", u""};
    for (int kind = 0; kind < 8; ++kind) {
        EXPECT_EQ(ContainerFileExt(kind, false), expected[kind]) << kind;
        const String dotted = ContainerFileExt(kind, true);
        // Only kinds 0 to 5 take the dot, so an empty extension stays empty instead of becoming
        // ".".
        EXPECT_EQ(dotted, kind < 6 ? u"." + String(expected[kind]) : String()) << kind;
    }
    EXPECT_EQ(ContainerFileExt(-1, true), u"");
}

TEST(ItemFlags, PixelFormatBitsAndColourCodes) {
    const TQVXSavePixelFormat formats[] = {spfDefault, spfMono, spf4bit, spf8bit, spf16bit};
    // Default has no bit. Mono, 4, 8 and 16 bits use 16, 32, 64 and 128, above the four low header
    // flags.
    const unsigned bits[] = {0, 16, 32, 64, 128};
    // The codes are colour counts, 2, 16, 256 and 65536, with -1 for the default.
    const int codes[] = {-1, 2, 16, 256, 65536};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(PixelFormatFlag(formats[i]), bits[i]);
        // Or-ing in 15 shows that the four low flag bits are ignored when the format is read back.
        EXPECT_EQ(PixelFormatOfFlags(std::uint8_t(bits[i] | 15)), formats[i]);
        EXPECT_EQ(PixelFormatColorCode(formats[i]), codes[i]);
    }
    // More than one bit: the first in the order mono, 4, 8, 16 bits wins.
    EXPECT_EQ(PixelFormatOfFlags(16 | 128), spfMono);
    EXPECT_EQ(PixelFormatOfFlags(32 | 64), spf4bit);
    EXPECT_EQ(PixelFormatOfFlags(64 | 128), spf8bit);
}

// --- Item header -----------------------------------------------------------------------------

TEST(ItemHeader, WrittenBytesFollowTheFlags) {
    struct Case {
        bool compressed;
        String description;
        std::uint16_t ident;
        Bytes expected;
    };
    // Flag 1 marks compression, 2 a non-empty description and 4 a non-zero ident, so a header
    // without any of them is just the flag byte. The description is kept one byte per character,
    // so ä becomes 0xE4, and 65535 is the largest ident the uint16_t field holds.
    const Case cases[] = {
        {false, u"", 0, {0}},
        {true, u"", 0, {1}},
        {false, u"Ding", 0, Header(2, "Ding")},
        {false, u"", 7, Header(4, "", 7)},
        {true, u"\u00e4rger", 65535, Header(7, "\xE4rger", 65535)},
    };
    for (const Case& c : cases) {
        const std::uint8_t flags = ItemHeaderFlags(c.compressed, c.description, c.ident);
        const Bytes bytes =
            Written([&](TStream& s) { WriteItemHeader(s, flags, c.description, c.ident); });
        EXPECT_EQ(bytes, c.expected) << ToUtf8(c.description);

        TByteReader reader(bytes);
        const TQVXItemHeader header = ReadItemHeader(reader);
        EXPECT_EQ(header.Flags, flags);
        EXPECT_EQ(header.Description, c.description);
        EXPECT_EQ(header.Ident, c.ident);
        // The reader ends exactly at the end, so the header takes just the bytes that were
        // written.
        EXPECT_EQ(reader.Remaining(), 0u);
    }
}

TEST(ItemHeader, DescriptionsUpTo255CharactersRoundTripAndLongerOnesAreRefused) {
    const String longest(255, u'x');
    const Bytes bytes = Written([&](TStream& s) { WriteItemHeader(s, 2, longest, 0); });
    // 257 bytes: one flag byte, one length byte holding 255, and the 255 characters.
    ASSERT_EQ(bytes.size(), 257u);
    EXPECT_EQ(bytes[1], 255);
    TByteReader reader(bytes);
    EXPECT_EQ(ReadItemHeader(reader).Description, longest);

    // Refused before anything is written: a stream is not left with half a header.
    for (const String& bad : {String(256, u'x'), String(u"smile \u263A")}) {
        TMemoryStream stream;
        EXPECT_THROW(WriteItemHeader(stream, 2, bad, 0), EWriteError);
        EXPECT_EQ(stream.GetSize(), 0);
    }
}

TEST(ItemHeader, ReadingKeepsTheIdentifiersLow16BitsAndRefusesCutOffHeaders) {
    // The fixture writes the ident in four bytes; reading keeps 0x5678, the low 16 bits of
    // 0x12345678.
    const Bytes wide = Header(4, "", 0x12345678);
    TByteReader reader(wide);
    EXPECT_EQ(ReadItemHeader(reader).Ident, 0x5678);

    // The cut inputs are: empty input, flag 2 with no length, length 5 with two characters, and
    // flag 4 with three of the four ident bytes.
    for (const Bytes& cut : {Bytes{}, Bytes{2}, Bytes{2, 5, 'a', 'b'}, Bytes{4, 1, 2, 3}}) {
        TByteReader r(cut);
        EXPECT_THROW(ReadItemHeader(r), EQVXContainerError);
        EXPECT_EQ(r.Position(), 0u);
    }
}

// --- Payloads --------------------------------------------------------------------------------

TEST(Payload, UncompressedIsLengthThenData) {
    const Bytes data = {1, 2, 3, 4, 5};
    // A plain payload is a 4-byte length followed by the data, so an empty one is the length 0
    // alone.
    EXPECT_EQ(Written([&](TStream& s) { WritePayload(s, data, false); }), Framed(data));
    EXPECT_EQ(Written([&](TStream& s) { WritePayload(s, Bytes(), false); }), Framed(Bytes()));
}

TEST(Payload, CompressedIsABlockStreamOfMethod0) {
    // Forty equal bytes: one run token, the seven-byte block 64 128 0 0 0 24 'A'.
    const Bytes data(40, 'A');
    // The outer length 11 is the 4-byte inner length 7 plus the seven block bytes.
    const Bytes expected =
        ByteBuilder().I32(11).I32(7).U8(64).U8(128).U8(0).U8(0).U8(0).U8(24).U8('A');
    EXPECT_EQ(Written([&](TStream& s) { WritePayload(s, data, true); }), expected);
    TByteReader reader(expected);
    EXPECT_EQ(ReadPayload(reader, true), data);
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(Payload, ReadsBothFramingsBuiltByHand) {
    const Bytes data = {'d', 'a', 't', 'a', 0, 255};
    for (bool compressed : {false, true}) {
        // The trailing 0x99 belongs to whatever follows and must stay unread.
        const Bytes framed =
            ByteBuilder().Append(compressed ? StoredBlockStream(data) : Framed(data)).U8(0x99);
        TByteReader reader(framed);
        EXPECT_EQ(ReadPayload(reader, compressed), data);
        EXPECT_EQ(reader.Remaining(), 1u) << "the payload's end is where the next field starts";
    }
}

TEST(Payload, LengthsOutsideTheDataAreRefusedAndTheReaderStays) {
    // The refused lengths are: a negative length, 5 with only two bytes after it, 0x7FFFFFFF with
    // one byte, and a length cut off after two of its four bytes. Each is refused in both
    // framings.
    const Bytes cases[] = {
        ByteBuilder().I32(-1), ByteBuilder().I32(5).U8(1).U8(2),
        ByteBuilder().I32(0x7FFFFFFF).U8(1),
        ByteBuilder().U8(1).U8(0), // the length itself cut off
    };
    for (bool compressed : {false, true}) {
        for (const Bytes& bytes : cases) {
            TByteReader reader(bytes);
            EXPECT_THROW(ReadPayload(reader, compressed), EQVXContainerError);
            EXPECT_EQ(reader.Position(), 0u);
        }
    }
    // A block stream whose blocks are damaged: the compressed stream's own error.
    const Bytes damaged = ByteBuilder().I32(6).I32(2).U8(64).U8(0);
    TByteReader reader(damaged);
    EXPECT_THROW(ReadPayload(reader, true), EQVXCorruptStream);
    EXPECT_EQ(reader.Position(), 0u);
}

TEST(Payload, StringsAreCrLfLinesIn8BitText) {
    TStringList strings;
    strings.Add(u"line one");
    strings.Add(u"zwei \u00e4pfel");
    for (bool compressed : {false, true}) {
        const Bytes bytes = Written([&](TStream& s) { WriteStringsData(s, strings, compressed); });
        if (!compressed) {
            // Only the plain form is compared with the fixture's text; the compressed form is
            // checked by reading it back.
            EXPECT_EQ(bytes, Framed(TwoLines()));
        }
        TByteReader reader(bytes);
        TStringList read;
        ReadStringsData(reader, read, compressed);
        EXPECT_TRUE(read.Equals(strings));
    }
    // U+263A has no 8-bit form, so writing the list now fails.
    strings.Add(u"\u263A");
    TMemoryStream stream;
    EXPECT_THROW(WriteStringsData(stream, strings, false), EWriteError);
}

// --- Container index -------------------------------------------------------------------------

TEST(ReadContainerIndex, ReadsKindCountAndOffsets) {
    // The records are 1, 4 and 5 bytes long: a bare flag byte; flag, length and "ab"; and flag
    // plus a 4-byte ident.
    const Bytes file = ContainerFile("QVXSLL30", {Header(0), Header(2, "ab"), Header(4, "", 9)});
    // Count and offsets start with values the call must overwrite.
    std::int32_t count = -1;
    std::vector<std::int32_t> offsets = {99};
    EXPECT_EQ(ReadContainerIndex(file, count, &offsets), icStringList);
    EXPECT_EQ(count, 3);
    // 25 is the 9 signature bytes, the 4 count bytes and three 4-byte offsets; 26 and 30 add the
    // first two record sizes.
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{25, 26, 30}));

    TempFile temp("index.qvx");
    temp.Write(file);
    offsets.clear();
    EXPECT_EQ(ReadContainerIndex(temp.Name(), count, &offsets), icStringList);
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{25, 26, 30}));
    // With nullptr for the offsets, only the kind and count are asked for.
    EXPECT_EQ(ReadContainerIndex(temp.Name(), count, nullptr), icStringList);
}

TEST(ReadContainerIndex, AnEmptyContainerIsSignatureAndCountZero) {
    const Bytes file = ContainerFile("QVXWVL30", {});
    // 13 bytes: the nine-byte signature and the 4-byte count.
    ASSERT_EQ(file.size(), 13u);
    std::int32_t count = -1;
    std::vector<std::int32_t> offsets = {1};
    EXPECT_EQ(ReadContainerIndex(file, count, &offsets), icWave);
    EXPECT_EQ(count, 0);
    // The offsets vector is replaced, not appended to.
    EXPECT_TRUE(offsets.empty());
}

TEST(ReadContainerIndex, AnUnknownSignatureGivesInvalidWithTheCountRead) {
    Bytes file = ContainerFile("QVXXXX30", {});
    // Byte 9 is the first byte of the count, and the count read back is 5, although no table
    // follows.
    file[9] = 5;
    std::int32_t count = 0;
    std::vector<std::int32_t> offsets = {7};
    EXPECT_EQ(ReadContainerIndex(file, count, &offsets), icInvalid);
    EXPECT_EQ(count, 5);
    // For an unknown kind the table is never read, so its absence raises nothing.
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{7})) << "left alone for an unknown kind";
}

// Files that break the index: each must be refused, from memory and from a file.
TEST(ReadContainerIndex, DamagedIndexesAreRefused) {
    // 23 bytes: the signature, count 2, offsets at bytes 13 and 17, and two one-byte records at 21
    // and 22.
    const Bytes good = ContainerFile("QVXWVL30", {Header(0), Header(0)});
    struct Case {
        const char* what;
        Bytes file;
    };
    // Overwrites the 4-byte count at byte 9.
    auto withCount = [&](std::int64_t count) {
        Bytes b = good;
        const Bytes c = ByteBuilder().I32(count);
        std::copy(c.begin(), c.end(), b.begin() + 9);
        return b;
    };
    // Overwrites offset number index, which starts at byte 13 + 4 * index.
    auto withOffset = [&](int index, std::int64_t offset) {
        Bytes b = good;
        const Bytes o = ByteBuilder().I32(offset);
        std::copy(o.begin(), o.end(), b.begin() + 13 + 4 * index);
        return b;
    };
    // Count 3 needs a table up to byte 25 in a 23-byte file. 0x40000001 times 4 wraps to 4 in 32
    // bits, so a 32-bit size check would see a one-entry table. Offset 13 points into the table
    // itself, and offset 23 is the file size, with no byte left to read.
    const Case cases[] = {
        {"shorter than signature and count", Bytes(good.begin(), good.begin() + 12)},
        {"negative count", withCount(-1)},
        {"table past the end", withCount(3)},
        {"4N wraps to 4 in 32 bits", withCount(0x40000001)},
        {"count near the top", withCount(0x7FFFFFFF)},
        {"offset into the table", withOffset(0, 13)},
        {"offset before the file", withOffset(1, -5)},
        {"offset at the end", withOffset(1, std::int64_t(good.size()))},
        {"offset past the end", withOffset(0, 100000)},
    };
    TempFile temp("damaged.qvx");
    for (const Case& c : cases) {
        std::int32_t count = 0;
        std::vector<std::int32_t> offsets;
        // Each case is tried on the bytes in memory, then on the same bytes written to the file.
        EXPECT_THROW(ReadContainerIndex(c.file, count, &offsets), EQVXContainerError) << c.what;
        temp.Write(c.file);
        try {
            ReadContainerIndex(temp.Name(), count, &offsets);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const EQVXContainerError& e) {
            // Read from a file, the error message must contain the file's name.
            EXPECT_NE(e.Message().find(temp.Name()), String::npos) << "names the file";
        }
    }
    std::int32_t count = 0;
    // A missing file raises the open error, not the container error.
    EXPECT_THROW(
        ReadContainerIndex(FromUtf8(::testing::TempDir() + "qvx_no_such_file"), count, nullptr),
        EFOpenError);
}

} // namespace
