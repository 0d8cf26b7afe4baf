// Container files, records, waves and BMP images built byte by byte from their layouts, with
// no help from the library's writers: what the tests, the qvxres end-to-end test and the fuzz
// seeds read.
//
//   Bytes, ByteBuilder         a byte vector and an appender of little-endian fields
//   Signature, Header          a signature entry, an item record's common header
//   Framed, StoredBlockStream  the two payload framings (a compressed block stream whose one
//                              block is stored, and so needs no compressor)
//   ContainerFile              signature, count, offsets and records
//   PcmWave                    a RIFF WAVE image of PCM samples
//   BmpFile                    a BMP file image with a 40-byte info header
//   Rgb24Strip, Mono1Mask      small pictures drawn for the tests
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace qvx::testing {

using Bytes = std::vector<std::uint8_t>;

class ByteBuilder {
public:
    ByteBuilder& U8(unsigned v) {
        m_bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    ByteBuilder& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    ByteBuilder& I32(std::int64_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        return U8(u & 0xFF).U8((u >> 8) & 0xFF).U8((u >> 16) & 0xFF).U8(u >> 24);
    }
    ByteBuilder& Text(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteBuilder& Append(const Bytes& b) {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    const Bytes& Get() const { return m_bytes; }
    operator Bytes() const { return m_bytes; }
    friend bool operator==(const ByteBuilder& a, const Bytes& b) { return a.m_bytes == b; }
    // GoogleTest shows a builder as the bytes it holds.
    friend void PrintTo(const ByteBuilder& b, std::ostream* out) {
        *out << ::testing::PrintToString(b.m_bytes);
    }

private:
    Bytes m_bytes;
};

// A signature entry: a length byte, then the text.
inline Bytes Signature(const std::string& text, unsigned lengthByte = 8) {
    return ByteBuilder().U8(lengthByte).Text(text);
}

// Flags byte; a length byte and the description (8-bit, as given) when flags bit 1; the
// identifier as 4 bytes when flags bit 2.
inline Bytes Header(unsigned flags, const std::string& description = "", std::int64_t ident = 0) {
    ByteBuilder b;
    b.U8(flags);
    if (flags & 2)
        b.U8(unsigned(description.size())).Text(description);
    if (flags & 4)
        b.I32(ident);
    return b;
}

// The uncompressed framing: a 4-byte length, then the data.
inline Bytes Framed(const Bytes& data) {
    return ByteBuilder().I32(std::int64_t(data.size())).Append(data);
}

// A compressed block stream of one stored LZRW1 block (flag 128 and the bytes), or of no block
// for no data: total length, block length, block.
inline Bytes StoredBlockStream(const Bytes& data) {
    if (data.empty())
        return ByteBuilder().I32(0);
    return ByteBuilder()
        .I32(4 + 1 + std::int64_t(data.size()))
        .I32(1 + std::int64_t(data.size()))
        .U8(128)
        .Append(data);
}

// Signature entry, count, the offset of each record, the records.
inline Bytes ContainerFile(const std::string& signature, const std::vector<Bytes>& records) {
    ByteBuilder b;
    b.Append(Signature(signature)).I32(std::int64_t(records.size()));
    std::int64_t offset = 13 + 4 * std::int64_t(records.size());
    for (const Bytes& r : records) {
        b.I32(offset);
        offset += std::int64_t(r.size());
    }
    for (const Bytes& r : records)
        b.Append(r);
    return b;
}

// A RIFF WAVE image: the 44-byte PCM header and count bytes of a sawtooth.
inline Bytes PcmWave(unsigned channels, unsigned rate, unsigned bits, std::size_t count,
                     unsigned formatTag = 1) {
    Bytes samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::uint8_t>(i * 7);
    const unsigned align = channels * bits / 8;
    return ByteBuilder()
        .Text("RIFF")
        .I32(36 + std::int64_t(count))
        .Text("WAVE")
        .Text("fmt ")
        .I32(16)
        .U16(formatTag)
        .U16(channels)
        .I32(rate)
        .I32(std::int64_t(rate) * align)
        .U16(align)
        .U16(bits)
        .Text("data")
        .I32(std::int64_t(count))
        .Append(samples);
}

struct Rgb {
    std::uint8_t R, G, B;
};

// A BMP file image with a 40-byte info header, no compression: palette entries (blue, green,
// red, 0 each) for depths up to 8, rows given top-down as the raw row bytes without padding
// (stored bottom-up with padding, or top-down with a negative height when topDown).
inline Bytes BmpFile(int width, int height, int bits, const std::vector<Rgb>& palette,
                     const std::vector<Bytes>& rowsTopDown, bool topDown = false,
                     unsigned colorsUsed = 0) {
    const int stride = ((width * bits + 31) / 32) * 4;
    const std::int64_t tableSize = 4 * std::int64_t(palette.size());
    const std::int64_t imageSize = std::int64_t(stride) * height;
    ByteBuilder b;
    b.Text("BM").I32(14 + 40 + tableSize + imageSize).U16(0).U16(0).I32(14 + 40 + tableSize);
    b.I32(40).I32(width).I32(topDown ? -height : height).U16(1).U16(bits).I32(0).I32(imageSize);
    b.I32(0).I32(0).I32(colorsUsed).I32(0);
    for (const Rgb& c : palette)
        b.U8(c.B).U8(c.G).U8(c.R).U8(0);
    for (int i = 0; i < height; ++i) {
        const Bytes& row = rowsTopDown[std::size_t(topDown ? i : height - 1 - i)];
        Bytes padded = row;
        padded.resize(std::size_t(stride), 0);
        b.Append(padded);
    }
    return b;
}

// A 24-bit strip of count cells of size × size pixels: cell k is filled with a colour of its
// own, and its bottom-left pixel is magenta (255, 0, 255), the colour a masked strip drops.
inline Rgb CellColour(int k) {
    return Rgb{std::uint8_t(40 + 50 * k), std::uint8_t(200 - 30 * k), std::uint8_t(10 * k)};
}
inline Bytes Rgb24Strip(int count, int size) {
    std::vector<Bytes> rows;
    for (int y = 0; y < size; ++y) {
        Bytes row;
        for (int x = 0; x < count * size; ++x) {
            const int cell = x / size;
            const bool corner = (x % size) == 0 && y == size - 1;
            const Rgb c = corner ? Rgb{255, 0, 255} : CellColour(cell);
            row.push_back(c.B);
            row.push_back(c.G);
            row.push_back(c.R);
        }
        rows.push_back(row);
    }
    return BmpFile(count * size, size, 24, {}, rows);
}

// A 1-bit picture of width × height: black (index 0) and white (index 1) in a checkerboard.
inline Bytes Mono1Checker(int width, int height) {
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row(std::size_t((width + 7) / 8), 0);
        for (int x = 0; x < width; ++x)
            if ((x + y) % 2)
                row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        rows.push_back(row);
    }
    return BmpFile(width, height, 1, {{0, 0, 0}, {255, 255, 255}}, rows);
}

// Two lines in the 8-bit text of a string-list payload, one with a letter beyond ASCII.
inline Bytes TwoLines() {
    const std::string text = "line one\r\nzwei \xE4pfel\r\n";
    return Bytes(text.begin(), text.end());
}

} // namespace qvx::testing
