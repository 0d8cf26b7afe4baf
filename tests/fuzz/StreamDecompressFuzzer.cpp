// DecompressStream and LZRWDecompress on arbitrary bytes: they may raise stream errors, never
// read or write outside their buffers, and never restore more than their blocks can hold.
// First byte: bit 0 the method; bit 1 wraps the rest as one well-framed block, so that the
// block decoders are reached without the fuzzer first finding the framing; bits 2-3 choose the
// capacity of a direct LZRWDecompress call on the rest.
#include <containers/QVXStreamUtils.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace qvx;

namespace {

void PutLE32(TMemoryStream& s, std::uint32_t value) {
    const std::uint8_t b[4] = {std::uint8_t(value), std::uint8_t(value >> 8),
                               std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    s.WriteBuffer(b, 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const int method = data[0] & 1;
    const bool wrap = (data[0] & 2) != 0;
    const std::uint8_t* rest = data + 1;
    const std::size_t n = size - 1;

    TMemoryStream source;
    if (wrap) {
        PutLE32(source, static_cast<std::uint32_t>(n + 4));
        PutLE32(source, static_cast<std::uint32_t>(n));
    }
    source.WriteBuffer(rest, static_cast<std::int64_t>(n));
    source.SetPosition(0);
    TMemoryStream dest;
    try {
        DecompressStream(source, dest, method);
    } catch (const EStreamError&) {
    }
    // Every block takes at least 5 bytes of the source and restores at most a block.
    const std::int64_t blocks = static_cast<std::int64_t>(source.GetSize()) / 5 + 1;
    if (dest.GetSize() > blocks * LZRWBlockSize)
        std::abort();

    // An exactly sized heap buffer: the sanitizer sees any write past the capacity.
    static const int capacities[] = {1, 18, 4111, LZRWBlockSize};
    const int capacity = capacities[(data[0] >> 2) & 3];
    std::vector<std::uint8_t> block(rest, rest + n);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(capacity));
    try {
        const int restored =
            LZRWDecompress(block.data(), out.data(), static_cast<int>(n), capacity);
        if (restored < 0 || restored > capacity)
            std::abort();
    } catch (const EQVXCorruptStream&) {
    }
    return 0;
}
