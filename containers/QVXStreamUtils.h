// The stream utilities of the resource containers: compressed block streams, and the container
// format's signatures, item headers and payloads.
//
//   CompressStream / DecompressStream   the framed stream; method 0 LZRW1, method 1 zlib
//   LZRWCompress / LZRWDecompress       one LZRW1 block
//   EQVXCorruptStream                   a damaged or hostile compressed stream
//   LZRWBlockSize, ZLibBlockSize ...    the block sizes and buffer slack callers rely on
//   TQVXListItemClassType, TQVXContainerSource, TQVXSavePixelFormat   kinds, sources, formats
//   EQVXContainerError                  a container file or stream that breaks its layout
//   ContainerSignature, ContainerKindOfSignature, ContainerFileExt     signatures, extensions
//   ItemFlag..., PixelFormatFlag, PixelFormatOfFlags, PixelFormatColorCode   the flags byte
//   TQVXItemHeader, WriteItemHeader, ReadItemHeader   the common head of every item record
//   WriteInt32                          a little-endian 32-bit integer
//   WritePayload / ReadPayload          the two payload framings (length-prefixed, compressed)
//   WriteStringsData / ReadStringsData  string-list payloads
//   WriteBitmapData / ReadBitmapData    bitmap payloads over portable pictures
//   ReadContainerIndex                  a container file's kind, count and offset table
//   ReadFromStream                      outside data in a stream read through a TByteReader
//   TQVXBinaryProperty                  a binary property as component streams store it
//
// Stream layout, little-endian: T (4 bytes, the byte count of everything after it), then
// T bytes of (B (4 bytes), B bytes of block) pairs. An LZRW1 block starts with a flag byte:
// 128 stored, otherwise compressed as groups of a 16-bit command word (most significant bit
// first: 0 literal, 1 token) and up to 16 items. A token is a copy (2 bytes: 12-bit distance
// 1..4095, 4-bit length-3) or, when its first 12 bits are zero, a run (4 bytes: 0, length-16
// as 16 bits, the byte). The compressed form is part of the file format: the compressor's
// output is fixed byte for byte, not only its decodability.
#pragma once

#include <containers/QVXPicture.h>
#include <platform/io/ByteReader.h>
#include <platform/io/Streams.h>
#include <platform/text/StringList.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qvx {

// Source bytes per block: method 0 (LZRW1) and method 1 (zlib).
inline constexpr int LZRWBlockSize = 32781;
inline constexpr int ZLibBlockSize = 32767;
// The longest LZRW1 block a writer produces: a stored block of LZRWBlockSize bytes.
inline constexpr int LZRWMaxBlockLength = LZRWBlockSize + 1;
// The most source bytes one LZRW1 block may hold.
inline constexpr int LZRWMaxCount = 65535;
// LZRWCompress may write up to Count + LZRWCompressSlack bytes before it falls back to the
// stored form: its destination must be that large.
inline constexpr int LZRWCompressSlack = 6;

// Raised for a compressed stream that cannot be restored; a read error, as a truncated stream
// would give, but one that callers can tell from a failing device.
QVX_DECLARE_EXCEPTION(EQVXCorruptStream, EReadError);

// Compresses count bytes of source, from its position, into a block stream written at dest's
// position (dest must be seekable: the total is written last). Method 1 is zlib, every other
// method LZRW1. Raises EReadError when source holds fewer than count bytes (before writing
// anything), EStreamError "Compression error N" when zlib fails. Source's position ends
// behind the bytes read.
void CompressStream(TMemoryStream& source, TStream& dest, std::int64_t count, int method = 0);

// Reads one block stream from source's position and appends the restored bytes to dest.
// Method 1 is zlib, every other method LZRW1, as the writer chose. Damaged or hostile data
// raises EQVXCorruptStream (zlib's own failures carry "Compression error N"); the blocks
// restored before the damaged one stay written to dest, nothing of the damaged one does, and
// source's position is left at the damaged block. On success source's position ends behind
// the stream.
void DecompressStream(TMemoryStream& source, TStream& dest, int method = 0);

// Compresses count (0 to LZRWMaxCount) bytes of src into one block at dst and returns its
// length (at most count + 1). Reads only src[0, count); dst must hold
// count + LZRWCompressSlack bytes.
int LZRWCompress(const std::uint8_t* src, std::uint8_t* dst, int count);

// Restores the size-byte block at src into dst and returns the restored length. Never reads
// outside src[0, size) nor writes outside dst[0, dstCapacity); a block that would (a copy
// reaching before the block's start, more output than dstCapacity, a token or command word
// cut off) raises EQVXCorruptStream, and dst's contents are then unspecified.
int LZRWDecompress(const std::uint8_t* src, std::uint8_t* dst, int size,
                   int dstCapacity = LZRWBlockSize);

// --- Container format ------------------------------------------------------------------------
//
// Container file, integers 32-bit little-endian, offsets absolute:
//   0        9    signature entry of the kind (length byte 8, eight characters)
//   9        4    item count N
//   13       4N   offset of each item record, in list order
//   13 + 4N  ...  the N item records, one after another
// A container stream is the count followed directly by the records.
//
// Item record: flags byte (bit 0 compressed, bit 1 a description follows, bit 2 an identifier
// follows, bit 3 a payload follows, bits 4 to 7 the pixel format), then a length byte and the
// description's 8-bit text when bit 1, the identifier as 4 bytes when bit 2, then the kind's
// own fields. A payload is a 4-byte length and the data, or, compressed, a block stream of
// the data (method 0).

enum TQVXListItemClassType : std::uint8_t {
    icImageList = 0,
    icBitmap = 1,
    icWave = 2,
    icStringList = 3,
    icGeneric = 4,
    icImageListItem = 5,
    icInvalid = 6,
};

enum TQVXContainerSource : std::uint8_t {
    sdComponent = 0,
    sdFile = 1,
    sdAppResource = 2,
    sdLibResource = 3,
    sdPath = 4,
};

enum TQVXSavePixelFormat : std::uint8_t {
    spfDefault = 0,
    spfMono = 1,
    spf4bit = 2,
    spf8bit = 3,
    spf16bit = 4,
};

// Raised for container data that breaks its layout: a count, offset, length or index outside
// the data, an image-list record with impossible sizes, a record cut off. A read error, so
// that callers catching stream read errors see it.
QVX_DECLARE_EXCEPTION(EQVXContainerError, EReadError);

inline constexpr int ContainerSignatureSize = 9;
// Signature and count: the smallest container file.
inline constexpr int ContainerHeaderSize = 13;

// The signature entry of kind 0 to 5: the length byte 8 and eight ASCII characters
// ("QVXIML30", "QVXBML30", "QVXWVL30", "QVXSLL30", "QVXGLL50", "QVXIML30"). EListError for
// any other kind.
const std::array<std::uint8_t, ContainerSignatureSize>& ContainerSignature(int kind);
// The first kind whose whole nine-byte entry equals the nine bytes given, else icInvalid; so
// "QVXIML30" is icImageList, never icImageListItem. Fewer than nine bytes never match.
TQVXListItemClassType ContainerKindOfSignature(std::span<const std::uint8_t> bytes);
// "iml", "bmp", "wav", "txt", "*", "bmp" for kinds 0 to 5, else empty; withDot puts "." in
// front of a non-empty result.
String ContainerFileExt(int kind, bool withDot);

inline constexpr std::uint8_t ItemFlagCompressed = 1;
inline constexpr std::uint8_t ItemFlagDescription = 2;
inline constexpr std::uint8_t ItemFlagIdent = 4;
inline constexpr std::uint8_t ItemFlagData = 8;
inline constexpr std::uint8_t ItemFlagPixelFormats = 0xF0;

// The flag bit of a pixel format: 16 mono, 32 4-bit, 64 8-bit, 128 16-bit, 0 default.
std::uint8_t PixelFormatFlag(TQVXSavePixelFormat format);
// The format of a flags byte: the first of the bits 16, 32, 64, 128 that is set.
TQVXSavePixelFormat PixelFormatOfFlags(std::uint8_t flags);
// -1 default (the picture's own stream form), 2 mono, 16 4-bit, 256 8-bit, 65536 16-bit.
int PixelFormatColorCode(TQVXSavePixelFormat format);

struct TQVXItemHeader {
    std::uint8_t Flags = 0;
    String Description;
    std::uint16_t Ident = 0;

    bool Compressed() const noexcept { return (Flags & ItemFlagCompressed) != 0; }
    bool HasData() const noexcept { return (Flags & ItemFlagData) != 0; }
    TQVXSavePixelFormat PixelFormat() const noexcept { return PixelFormatOfFlags(Flags); }
};

// Writes a 32-bit integer little-endian, as the container format stores every integer.
void WriteInt32(TStream& stream, std::int32_t value);

// The common flags of an item: compressed, description present (not empty), identifier
// present (not 0).
std::uint8_t ItemHeaderFlags(bool compressed, const String& description, std::uint16_t ident);
// Writes the flags byte and, as its bits 1 and 2 say, the description and the identifier. A
// description that is longer than 255 bytes in the 8-bit form, or holds characters the 8-bit
// form cannot store, raises EWriteError before anything is written: the record has no room
// for more, and cutting or replacing text would lose it.
void WriteItemHeader(TStream& stream, std::uint8_t flags, const String& description,
                     std::uint16_t ident);
// Reads the common head; the identifier keeps its low 16 bits. EQVXContainerError when cut off.
TQVXItemHeader ReadItemHeader(TByteReader& reader);

// Writes data in the length-prefixed framing or, compressed, as a method 0 block stream.
void WritePayload(TStream& stream, std::span<const std::uint8_t> data, bool compressed);
// Reads one payload and returns its data. A length outside 0 to the bytes remaining raises
// EQVXContainerError; a damaged block stream EQVXCorruptStream. On failure the reader stays
// where it was.
std::vector<std::uint8_t> ReadPayload(TByteReader& reader, bool compressed);

// String-list payload: the lines, each followed by CR LF, in the 8-bit form (Windows-1252),
// no byte-order mark. Lines with characters outside that code page raise EWriteError.
void WriteStringsData(TStream& stream, const TStringList& strings, bool compressed);
// Replaces the lines with those of the payload (the string list's own loader reads it).
void ReadStringsData(TByteReader& reader, TStringList& strings, bool compressed);
void ReadStringsData(TStream& stream, TStringList& strings, bool compressed);

// Bitmap payload. Color code -1 writes the picture's own stream form (WriteBMP); any other
// code a BMP file image from WriteDIB, which in the compressed framing is always 1 bit for a
// monochrome picture. The picture must not be empty (EQVXInvalidBitmap).
void WriteBitmapData(TStream& stream, const TQVXPicture& picture, bool compressed, int colorCode);
// Reads a payload and the BMP file image it holds (ReadBMP).
TQVXPicture ReadBitmapData(TByteReader& reader, bool compressed);
void ReadBitmapData(TStream& stream, TQVXPicture& picture, bool compressed);

// Reads a container file's signature, count and (when offsets is given) offset table, and
// returns its kind; icInvalid, with the count read, for an unknown signature. A known kind is
// checked: 0 <= count with the offset table inside the file, and the offsets against the
// layout (CheckContainerOffsets); a violation, or a file shorter than 13 bytes, raises
// EQVXContainerError naming the file. Files that cannot be opened raise the stream's error.
TQVXListItemClassType ReadContainerIndex(const String& fileName, std::int32_t& count,
                                         std::vector<std::int32_t>* offsets);
// The same over a whole file's bytes held in memory.
TQVXListItemClassType ReadContainerIndex(std::span<const std::uint8_t> file, std::int32_t& count,
                                         std::vector<std::int32_t>* offsets);

// Checks an offset table against the container layout: the first record starts at
// firstRecord, right behind the table, and every further one behind the one before it (the
// records follow one another in list order), all before fileEnd. Otherwise raises
// EQVXContainerError. Positions are those of the file.
void CheckContainerOffsets(std::span<const std::int32_t> offsets, std::int64_t firstRecord,
                           std::int64_t fileEnd);
// Checks that record index, read from its offset, ended at end: where the table starts the
// next record. The last record may be followed by other bytes. EQVXContainerError otherwise.
void CheckContainerRecordEnd(std::span<const std::int32_t> offsets, std::size_t index,
                             std::int64_t end);

// Runs read over the bytes from the stream's position to its end and leaves the stream
// behind the bytes it consumed; when read raises, the stream stays where it was. A memory
// stream is read in place, any other stream is read into memory first.
void ReadFromStream(TStream& stream, const std::function<void(TByteReader&)>& read);

// A binary property of the platform's component streams: what a form streamer calls to read
// and write it, and whether it is written at all. Components that have them list them in
// DefineBinaryProperties.
struct TQVXBinaryProperty {
    String Name;
    std::function<void(TStream&)> Read;
    std::function<void(TStream&)> Write;
    bool Stored = true;
};
using TQVXBinaryProperties = std::vector<TQVXBinaryProperty>;

} // namespace qvx
