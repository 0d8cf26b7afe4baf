// Compressed block streams: a payload cut into blocks that are compressed one by one and
// framed with their lengths behind one total length.
//
//   CompressStream / DecompressStream   the framed stream; method 0 LZRW1, method 1 zlib
//   LZRWCompress / LZRWDecompress       one LZRW1 block
//   EQVXCorruptStream                   a damaged or hostile compressed stream
//   LZRWBlockSize, ZLibBlockSize ...    the block sizes and buffer slack callers rely on
//
// Stream layout, little-endian: T (4 bytes, the byte count of everything after it), then
// T bytes of (B (4 bytes), B bytes of block) pairs. An LZRW1 block starts with a flag byte:
// 128 stored, otherwise compressed as groups of a 16-bit command word (most significant bit
// first: 0 literal, 1 token) and up to 16 items. A token is a copy (2 bytes: 12-bit distance
// 1..4095, 4-bit length-3) or, when its first 12 bits are zero, a run (4 bytes: 0, length-16
// as 16 bits, the byte). The compressed form is part of the file format: the compressor's
// output is fixed byte for byte, not only its decodability.
#pragma once

#include <platform/Streams.h>

#include <cstdint>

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

} // namespace qvx
