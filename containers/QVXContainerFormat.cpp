// The container format half of the stream utilities unit: signatures, item headers, payloads
// and the container file's index.
#include <containers/QVXStreamUtils.h>

#include <algorithm>
#include <limits>
#include <string>

namespace qvx {

namespace {

// Builds a 9-byte signature: a length byte of 8, then the eight characters of text. The literal's
// terminating zero is not copied.
constexpr std::array<std::uint8_t, ContainerSignatureSize> MakeSignature(const char (&text)[9]) {
    std::array<std::uint8_t, ContainerSignatureSize> entry{};
    entry[0] = 8;
    for (int i = 0; i < 8; ++i)
        entry[std::size_t(i) + 1] = static_cast<std::uint8_t>(text[i]);
    return entry;
}

// The table is indexed by kind. Kinds 0 and 5 share one signature, and ContainerKindOfSignature
// stops at the first match, so a file with that signature reads as kind 0.
constexpr std::array<std::array<std::uint8_t, ContainerSignatureSize>, 6> kSignatures = {
    MakeSignature("QVXIML30"), MakeSignature("QVXBML30"), MakeSignature("QVXWVL30"),
    MakeSignature("QVXSLL30"), MakeSignature("QVXGLL50"), MakeSignature("QVXIML30")};

// Every layout error comes through here as an EQVXContainerError, with its message converted from
// UTF-8.
[[noreturn]] void Damaged(const std::string& what) {
    throw EQVXContainerError(FromUtf8(what));
}

// The offset table: count offsets, checked against the layout.
void ReadOffsets(TByteReader& reader, std::int32_t count, std::int64_t fileSize,
                 std::vector<std::int32_t>& offsets) {
    // The offsets are read into a local table and swapped into offsets only after the check
    // passes, so the caller's vector is untouched on failure.
    std::vector<std::int32_t> table;
    table.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        table.push_back(reader.I32());
    // The first record must start right behind the table.
    CheckContainerOffsets(table, ContainerHeaderSize + 4 * std::int64_t(count), fileSize);
    offsets.swap(table);
}

void CheckCount(std::int32_t count, std::int64_t fileSize) {
    // The count is stored signed, so a negative count is refused before it sizes anything.
    if (count < 0)
        Damaged("negative item count " + std::to_string(count));
    // Computed in 64 bits so a large count cannot overflow; 1000 items need 13 + 4000 = 4013
    // bytes.
    const std::int64_t tableEnd = ContainerHeaderSize + 4 * std::int64_t(count);
    if (tableEnd > fileSize)
        Damaged("the offset table of " + std::to_string(count) + " items needs " +
                std::to_string(tableEnd) + " bytes, the file holds " + std::to_string(fileSize));
}

} // namespace

// --- Signatures, kinds, flags ----------------------------------------------------------------

const std::array<std::uint8_t, ContainerSignatureSize>& ContainerSignature(int kind) {
    // Accepts 0 to 5, the table's six entries. Any other value raises EListError as an
    // out-of-range list index.
    if (kind < 0 || kind >= static_cast<int>(kSignatures.size()))
        throw EListError(u"List index out of bounds (" + IntToStr(kind) + u")");
    return kSignatures[static_cast<std::size_t>(kind)];
}

TQVXListItemClassType ContainerKindOfSignature(std::span<const std::uint8_t> bytes) {
    // All nine bytes, length byte included: a length byte of the file's own choosing must not
    // decide how much is compared.
    if (bytes.size() < ContainerSignatureSize)
        return icInvalid;
    // Compares all nine bytes of each entry in table order and returns the first kind that
    // matches.
    for (std::size_t kind = 0; kind < kSignatures.size(); ++kind)
        if (std::equal(kSignatures[kind].begin(), kSignatures[kind].end(), bytes.begin()))
            return static_cast<TQVXListItemClassType>(kind);
    return icInvalid;
}

String ContainerFileExt(int kind, bool withDot) {
    // Indexed by kind like the signatures: kinds 1 and 5 both give "bmp", and kind 4 gives "*".
    static const char16_t* const extensions[] = {u"iml", u"bmp", u"wav", u"txt", u"*", u"bmp"};
    if (kind < 0 || kind > 5)
        return String();
    const String ext = extensions[kind];
    return withDot ? u"." + ext : ext;
}

std::uint8_t PixelFormatFlag(TQVXSavePixelFormat format) {
    // Each format maps to one of the four high flag bits; spfDefault and any other value set none.
    switch (format) {
    case spfMono:
        return 16;
    case spf4bit:
        return 32;
    case spf8bit:
        return 64;
    case spf16bit:
        return 128;
    default:
        return 0;
    }
}

TQVXSavePixelFormat PixelFormatOfFlags(std::uint8_t flags) {
    // The bits are tested from low to high, so when several are set the lowest wins: flags 48 read
    // as spfMono.
    if (flags & 16)
        return spfMono;
    if (flags & 32)
        return spf4bit;
    if (flags & 64)
        return spf8bit;
    if (flags & 128)
        return spf16bit;
    return spfDefault;
}

int PixelFormatColorCode(TQVXSavePixelFormat format) {
    // Returns the number of colours of the format. spfDefault gives -1, which WriteBitmapData
    // takes as writing a whole BMP file image.
    switch (format) {
    case spfMono:
        return 2;
    case spf4bit:
        return 16;
    case spf8bit:
        return 256;
    case spf16bit:
        return 65536;
    default:
        return -1;
    }
}

// --- Item header -----------------------------------------------------------------------------

void WriteInt32(TStream& stream, std::int32_t value) {
    // Writes little-endian, byte by byte, whatever the host's byte order; a negative value goes
    // out in two's complement through the unsigned cast.
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                   std::uint8_t(v >> 24)};
    stream.WriteBuffer(bytes, 4);
}

// Sets a bit only for what is present, so an empty description or an ident of 0 is not written at
// all.
std::uint8_t ItemHeaderFlags(bool compressed, const String& description, std::uint16_t ident) {
    std::uint8_t flags = 0;
    if (compressed)
        flags |= ItemFlagCompressed;
    if (!description.empty())
        flags |= ItemFlagDescription;
    if (ident != 0)
        flags |= ItemFlagIdent;
    return flags;
}

void WriteItemHeader(TStream& stream, std::uint8_t flags, const String& description,
                     std::uint16_t ident) {
    AnsiString text;
    // Both checks run before any byte is written, so a refused description leaves the stream
    // unchanged.
    if (flags & ItemFlagDescription) {
        text = ToAnsi(description);
        // Converts the text to the 8-bit code page and back, and refuses text that does not come
        // back the same.
        if (FromAnsi(text) != description)
            throw EWriteError(u"The description \"" + description +
                              u"\" holds characters the 8-bit code page cannot store");
        // The length is stored in one byte, so the encoded text may hold at most 255 bytes.
        if (text.size() > 255)
            throw EWriteError(u"A description holds at most 255 characters, \"" +
                              description.substr(0, 40) + u"...\" has " +
                              IntToStr(std::int64_t(text.size())));
    }
    stream.WriteBuffer(&flags, 1);
    if (flags & ItemFlagDescription) {
        const std::uint8_t length = static_cast<std::uint8_t>(text.size());
        stream.WriteBuffer(&length, 1);
        stream.WriteBuffer(text.data(), std::int64_t(text.size()));
    }
    // The 16-bit ident is written as a 32-bit field.
    if (flags & ItemFlagIdent)
        WriteInt32(stream, ident);
}

TQVXItemHeader ReadItemHeader(TByteReader& reader) {
    const std::size_t start = reader.Position();
    try {
        TQVXItemHeader header;
        header.Flags = reader.U8();
        // The fields follow the flags in order: the description (a length byte, then that many
        // 8-bit characters), then a 4-byte ident.
        if (header.Flags & ItemFlagDescription) {
            const std::uint8_t length = reader.U8();
            const auto text = reader.View(length);
            header.Description =
                FromAnsi(std::string_view(reinterpret_cast<const char*>(text.data()), length));
        }
        if (header.Flags & ItemFlagIdent)
            header.Ident = static_cast<std::uint16_t>(reader.U32());
        return header;
    } catch (const EReadError&) {
        reader.Seek(start);
        Damaged("an item record's header is cut off at byte " + std::to_string(start));
    }
}

// --- Payloads --------------------------------------------------------------------------------

void WritePayload(TStream& stream, std::span<const std::uint8_t> data, bool compressed) {
    // Refused up front because the length field is a signed 32-bit value.
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw EWriteError(u"A payload of " + IntToStr(std::int64_t(data.size())) +
                          u" bytes does not fit the 32-bit length of the record");
    if (!compressed) {
        WriteInt32(stream, static_cast<std::int32_t>(data.size()));
        stream.WriteBuffer(data.data(), std::int64_t(data.size()));
        return;
    }
    TMemoryStream source;
    source.WriteBuffer(data.data(), std::int64_t(data.size()));
    source.SetPosition(0);
    // ReadPayload reads a compressed payload back as a 4-byte length followed by that many bytes.
    CompressStream(source, stream, source.GetSize(), 0);
}

std::vector<std::uint8_t> ReadPayload(TByteReader& reader, bool compressed) {
    const std::size_t start = reader.Position();
    if (!reader.CanRead(4))
        Damaged("a payload's length is cut off at byte " + std::to_string(start));
    const std::int32_t length = reader.I32();
    // A negative length, or one that runs past the end of the input, is refused after the reader
    // goes back to the payload's start.
    if (length < 0 || static_cast<std::size_t>(length) > reader.Remaining()) {
        reader.Seek(start);
        Damaged("a payload at byte " + std::to_string(start) + " claims " + std::to_string(length) +
                " bytes, " + std::to_string(reader.Remaining() - 4) + " remain");
    }
    const auto stored = reader.View(static_cast<std::size_t>(length));
    if (!compressed)
        return std::vector<std::uint8_t>(stored.begin(), stored.end());

    // The block stream with its total length, as DecompressStream reads it.
    TMemoryStream packed;
    const std::uint8_t total[4] = {std::uint8_t(length), std::uint8_t(length >> 8),
                                   std::uint8_t(length >> 16), std::uint8_t(length >> 24)};
    packed.WriteBuffer(total, 4);
    packed.WriteBuffer(stored.data(), length);
    packed.SetPosition(0);
    TMemoryStream restored;
    try {
        // A failure in decompression also sends the reader back to the payload's start.
        DecompressStream(packed, restored, 0);
    } catch (...) {
        reader.Seek(start);
        throw;
    }
    return std::vector<std::uint8_t>(restored.Memory(), restored.Memory() + restored.GetSize());
}

void WriteStringsData(TStream& stream, const TStringList& strings, bool compressed) {
    const String text = strings.GetText();
    // Checked before anything is written, as WriteItemHeader does for descriptions.
    if (FromAnsi(ToAnsi(text)) != text)
        throw EWriteError(u"The strings hold characters the 8-bit code page cannot store");
    TMemoryStream data;
    // The strings' saved form becomes the payload, and ReadStringsData loads it back with
    // LoadFromStream.
    strings.SaveToStream(data);
    WritePayload(stream, std::span<const std::uint8_t>(data.Memory(), std::size_t(data.GetSize())),
                 compressed);
}

void ReadStringsData(TByteReader& reader, TStringList& strings, bool compressed) {
    const std::vector<std::uint8_t> data = ReadPayload(reader, compressed);
    TMemoryStream text;
    text.WriteBuffer(data.data(), std::int64_t(data.size()));
    text.SetPosition(0);
    strings.LoadFromStream(text);
}

void ReadStringsData(TStream& stream, TStringList& strings, bool compressed) {
    // ReadFromStream hands the bytes from the current position to the reader and moves the stream
    // on by what the reader used.
    ReadFromStream(stream,
                   [&](TByteReader& reader) { ReadStringsData(reader, strings, compressed); });
}

void WriteBitmapData(TStream& stream, const TQVXPicture& picture, bool compressed, int colorCode) {
    // When uncompressed and given a colour count, the DIB is written by WriteDIB directly, without
    // WritePayload.
    if (!compressed && colorCode != -1) {
        WriteDIB(stream, picture, colorCode, true);
        return;
    }
    TMemoryStream data;
    // The default format (-1) stores a whole BMP file image. Otherwise a DIB is stored at the
    // given colour count, or at 2 colours for a monochrome picture.
    if (colorCode == -1)
        WriteBMP(data, picture);
    else
        WriteDIB(data, picture, picture.Monochrome() ? 2 : colorCode, false);
    WritePayload(stream, std::span<const std::uint8_t>(data.Memory(), std::size_t(data.GetSize())),
                 compressed);
}

TQVXPicture ReadBitmapData(TByteReader& reader, bool compressed) {
    const std::vector<std::uint8_t> data = ReadPayload(reader, compressed);
    // ReadBMP decodes the payload in both the compressed and the uncompressed case.
    return ReadBMP(data);
}

void ReadBitmapData(TStream& stream, TQVXPicture& picture, bool compressed) {
    ReadFromStream(stream,
                   [&](TByteReader& reader) { picture = ReadBitmapData(reader, compressed); });
}

// --- Container index -------------------------------------------------------------------------

void CheckContainerOffsets(std::span<const std::int32_t> offsets, std::int64_t firstRecord,
                           std::int64_t fileEnd) {
    // Records follow one another in list order right behind the table, and each takes at
    // least its flags byte. Held to that, an offset can only name the record every reader
    // finds there, and no byte of the file is read for two items.
    std::int64_t expected = firstRecord;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::int64_t offset = offsets[i];
        // The first offset must equal firstRecord, and each later one must lie at least one byte
        // past the one before. With firstRecord 21, offsets 21, 22, 30 pass, while 21, 21 fails.
        if (i == 0 ? offset != firstRecord : offset < expected)
            Damaged("offset " + std::to_string(i) + " (" + std::to_string(offset) +
                    (i == 0
                         ? ") is not where the records start, byte " + std::to_string(firstRecord)
                         : ") does not lie behind the record before it, which starts at byte " +
                               std::to_string(offsets[i - 1])));
        // An offset at or past the file's end is refused, so every record has at least one byte to
        // read.
        if (offset >= fileEnd)
            Damaged("offset " + std::to_string(i) + " (" + std::to_string(offset) +
                    ") lies outside the file of " + std::to_string(fileEnd) + " bytes");
        expected = offset + 1;
    }
}

void CheckContainerRecordEnd(std::span<const std::int32_t> offsets, std::size_t index,
                             std::int64_t end) {
    // The last record, which has no following offset, passes, as does a record that ends exactly
    // at the next offset.
    if (index + 1 >= offsets.size() || end == offsets[index + 1])
        return;
    Damaged("item " + std::to_string(index) + " ends at byte " + std::to_string(end) +
            ", but the offset table starts item " + std::to_string(index + 1) + " at byte " +
            std::to_string(offsets[index + 1]));
}

TQVXListItemClassType ReadContainerIndex(std::span<const std::uint8_t> file, std::int32_t& count,
                                         std::vector<std::int32_t>* offsets) {
    if (file.size() < ContainerHeaderSize)
        Damaged("a container file holds at least 13 bytes, this one " +
                std::to_string(file.size()));
    TByteReader reader(file);
    const TQVXListItemClassType kind =
        ContainerKindOfSignature(reader.View(ContainerSignatureSize));
    // The count is read even for an unknown signature and is returned unchecked with icInvalid.
    const std::int32_t n = reader.I32();
    if (kind != icInvalid) {
        CheckCount(n, std::int64_t(file.size()));
        // offsets may be null when only the kind and count are wanted; then the table is neither
        // read nor checked.
        if (offsets)
            ReadOffsets(reader, n, std::int64_t(file.size()), *offsets);
    }
    count = n;
    return kind;
}

TQVXListItemClassType ReadContainerIndex(const String& fileName, std::int32_t& count,
                                         std::vector<std::int32_t>* offsets) {
    // Only the head and the table are read: the index exists so that one item can be loaded
    // without reading the others.
    TFileStream file(fileName, fmOpenRead);
    const std::int64_t size = file.GetSize();
    try {
        if (size < ContainerHeaderSize)
            Damaged("a container file holds at least 13 bytes, this one " + std::to_string(size));
        std::uint8_t head[ContainerHeaderSize];
        file.ReadBuffer(head, ContainerHeaderSize);
        TByteReader reader(head, ContainerHeaderSize);
        const TQVXListItemClassType kind =
            ContainerKindOfSignature(reader.View(ContainerSignatureSize));
        const std::int32_t n = reader.I32();
        if (kind != icInvalid) {
            CheckCount(n, size);
            if (offsets) {
                // CheckCount has already bounded n by the file size, so the table buffer is never
                // larger than the file.
                std::vector<std::uint8_t> table(std::size_t(n) * 4);
                file.ReadBuffer(table.data(), std::int64_t(table.size()));
                TByteReader tableReader(table.data(), table.size());
                ReadOffsets(tableReader, n, size, *offsets);
            }
        }
        count = n;
        return kind;
    } catch (const EQVXContainerError& e) {
        // Container errors get the file name in front; other errors pass on as they are.
        throw EQVXContainerError(fileName + u": " + e.Message());
    }
}

// --- Streams ---------------------------------------------------------------------------------

void ReadFromStream(TStream& stream, const std::function<void(TByteReader&)>& read) {
    const std::int64_t position = stream.GetPosition();
    const std::int64_t size = stream.GetSize();
    // A position outside 0 to size is reported as a read error before any bytes are taken.
    if (position < 0 || position > size)
        throw EReadError(u"Stream read error");
    // A memory stream is read in place without a copy. If read raises, the position stays where it
    // was, since it is set only after read returns.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        TByteReader reader(memory->Memory() + position, static_cast<std::size_t>(size - position));
        read(reader);
        stream.SetPosition(position + std::int64_t(reader.Position()));
        return;
    }
    // For any other stream, the rest is copied into a buffer, and the position is reset to where
    // it was if read raises.
    std::vector<std::uint8_t> rest(static_cast<std::size_t>(size - position));
    stream.ReadBuffer(rest.data(), std::int64_t(rest.size()));
    TByteReader reader(rest.data(), rest.size());
    try {
        read(reader);
    } catch (...) {
        stream.SetPosition(position);
        throw;
    }
    // In both paths the stream moves on by exactly the bytes the reader used, not by everything
    // that was loaded.
    stream.SetPosition(position + std::int64_t(reader.Position()));
}

} // namespace qvx
