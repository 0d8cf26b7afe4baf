// A plain, byte-at-a-time LZRW1 compressor and block-stream writer, written step by step
// from the format's description and kept free of every speed trick. Tests and fuzzers compare
// the library's output with it byte for byte.
//
//   ReferenceLZRWCompress(data)          one block
//   ReferenceCompressStream(data, m)     a whole stream; method 1 through compress2 level 9
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qvx::testing {

// Returns a flag byte 64, then groups of up to 16 items, each led by a two-byte big-endian control
// word whose bits, highest first, are 1 for a run or match and 0 for a literal. A block that would
// be longer than the input is replaced by 128 and the raw input; empty input gives just {128},
// since out starts at 3.
inline std::vector<std::uint8_t> ReferenceLZRWCompress(const std::vector<std::uint8_t>& data) {
    const int n = static_cast<int>(data.size());
    // The searches may look two bytes past the end; their values never change the result.
    std::vector<std::uint8_t> src(data);
    src.resize(data.size() + 2, 0xA5);
    // One pass adds at most 2 control bytes and a 4-byte run to an out of at most n, so n + 8
    // bytes always suffice.
    std::vector<std::uint8_t> dst(data.size() + 8, 0);
    std::vector<std::int16_t> table(4096, -1);

    dst[0] = 64;
    int commandPlace = 1;
    int out = 3;
    std::uint16_t bits = 0;
    int items = 0;
    int x = 0;
    // Once out passes n the block will be stored raw, so compressing further would be wasted.
    while (x < n && out <= n) {
        if (items == 16) {
            dst[commandPlace] = static_cast<std::uint8_t>(bits >> 8);
            dst[commandPlace + 1] = static_cast<std::uint8_t>(bits & 0xFF);
            commandPlace = out;
            out += 2;
            items = 0;
        }
        int r = 1;
        while (src[x + r] == src[x] && r < 4095 && x + r < n)
            ++r;
        // Runs of 16 or more take four bytes: 0, the length minus 16 in two big-endian bytes, then
        // the byte. Forty 'A's give 0, 0, 24, 'A'.
        if (r >= 16) {
            dst[out++] = 0;
            dst[out++] = static_cast<std::uint8_t>((r - 16) >> 8);
            dst[out++] = static_cast<std::uint8_t>((r - 16) & 0xFF);
            dst[out++] = src[x];
            x += r;
            bits = static_cast<std::uint16_t>(bits * 2 + 1);
        } else {
            const std::uint32_t v = ((std::uint32_t(src[x]) * 16) ^ src[x + 1]) * 16 ^ src[x + 2];
            const std::uint32_t slot = ((v * 40543u) >> 4) & 4095u;
            const int q = table[slot];
            int length = 0;
            // The distance must fit the token's 12 bits, so only the last 4095 positions can
            // match.
            if (q != -1 && x - q < 4096) {
                // At most 18 bytes, because the 4 length bits hold the length minus 3.
                while (length < 18 && src[x + length] == src[q + length] && x + length < n)
                    ++length;
            }
            table[slot] = static_cast<std::int16_t>(x);
            if (length >= 3) {
                // Distance 5 with length 7 gives 5 * 16 + 4 = 84, written as 0, 84.
                const int token = (x - q) * 16 + length - 3;
                dst[out++] = static_cast<std::uint8_t>(token >> 8);
                dst[out++] = static_cast<std::uint8_t>(token & 0xFF);
                x += length;
                bits = static_cast<std::uint16_t>(bits * 2 + 1);
            } else {
                dst[out++] = src[x];
                x += 1;
                bits = static_cast<std::uint16_t>(bits * 2);
            }
        }
        ++items;
    }
    // Left-aligns the last group so its first item takes the top bit: one run alone gives 1 << 15,
    // written as 128, 0.
    bits = static_cast<std::uint16_t>(bits << (16 - items));
    dst[commandPlace] = static_cast<std::uint8_t>(bits >> 8);
    dst[commandPlace + 1] = static_cast<std::uint8_t>(bits & 0xFF);
    if (out > n) {
        std::vector<std::uint8_t> stored{128};
        stored.insert(stored.end(), data.begin(), data.end());
        return stored;
    }
    dst.resize(static_cast<std::size_t>(out));
    return dst;
}

inline void ReferencePut32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Each block of 32767 bytes (method 1) or 32781 bytes (any other method) is compressed with zlib
// at level 9 or with ReferenceLZRWCompress. It is then written as a four-byte little-endian length
// followed by its bytes. The leading four bytes hold the total length of what follows; empty data
// gives four zeros.
inline std::vector<std::uint8_t> ReferenceCompressStream(const std::vector<std::uint8_t>& data,
                                                         int method) {
    const std::size_t blockSize = method == 1 ? 32767 : 32781;
    std::vector<std::uint8_t> out(4, 0);
    for (std::size_t at = 0; at < data.size(); at += blockSize) {
        const std::size_t n = std::min(blockSize, data.size() - at);
        std::vector<std::uint8_t> block(data.begin() + static_cast<std::ptrdiff_t>(at),
                                        data.begin() + static_cast<std::ptrdiff_t>(at + n));
        std::vector<std::uint8_t> packed;
        if (method == 1) {
            uLongf length = compressBound(static_cast<uLong>(n));
            packed.resize(length);
            if (compress2(packed.data(), &length, block.data(), static_cast<uLong>(n), 9) != Z_OK)
                throw std::runtime_error("compress2 failed");
            packed.resize(length);
        } else {
            packed = ReferenceLZRWCompress(block);
        }
        ReferencePut32(out, static_cast<std::uint32_t>(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    }
    // Leaves out the four total bytes themselves.
    const std::uint32_t total = static_cast<std::uint32_t>(out.size() - 4);
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));
    return out;
}

} // namespace qvx::testing
