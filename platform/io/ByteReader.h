// Bounds-checked reading of little-endian binary data held in memory: the one reader for
// picture, stream and container formats that come from outside.
//
//   TByteReader   a cursor over a byte range; every read past its end raises EReadError and
//                 moves nothing
#pragma once

#include <platform/base/Exceptions.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace qvx {

class TByteReader {
public:
    TByteReader(const void* data, std::size_t size)
        : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {}
    explicit TByteReader(std::span<const std::uint8_t> bytes)
        : TByteReader(bytes.data(), bytes.size()) {}

    std::size_t Size() const noexcept { return m_size; }
    std::size_t Position() const noexcept { return m_position; }
    std::size_t Remaining() const noexcept { return m_size - m_position; }
    bool CanRead(std::size_t count) const noexcept { return count <= Remaining(); }

    // Positions up to Size() are valid; beyond it raises.
    void Seek(std::size_t position) {
        if (position > m_size)
            Fail();
        m_position = position;
    }
    void Skip(std::size_t count) { Take(count); }

    std::uint8_t U8() { return *Take(1); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
    std::uint64_t U64() { return Unsigned(8); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }

    void Bytes(void* out, std::size_t count) {
        const std::uint8_t* from = Take(count);
        if (count > 0)
            std::memcpy(out, from, count);
    }
    // A view of the next count bytes, valid as long as the underlying data.
    std::span<const std::uint8_t> View(std::size_t count) {
        const std::uint8_t* from = Take(count);
        return {from, count};
    }

private:
    [[noreturn]] static void Fail() { throw EReadError(u"Unexpected end of data"); }

    const std::uint8_t* Take(std::size_t count) {
        if (!CanRead(count))
            Fail();
        const std::uint8_t* at = m_data + m_position;
        m_position += count;
        return at;
    }
    std::uint64_t Unsigned(std::size_t bytes) {
        const std::uint8_t* p = Take(bytes);
        std::uint64_t value = 0;
        for (std::size_t i = bytes; i-- > 0;)
            value = (value << 8) | p[i];
        return value;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

} // namespace qvx
