// CompressStream then DecompressStream on arbitrary bytes: the stream must equal the plain
// step-by-step reference writer byte for byte, and must restore the input exactly.
// First byte: bit 0 the method; the rest is the payload.
#include <containers/QVXStreamUtils.h>

#include "../containers/LZRWReference.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const int method = data[0] & 1;
    const std::vector<std::uint8_t> payload(data + 1, data + size);

    TMemoryStream source;
    source.WriteBuffer(payload.data(), static_cast<std::int64_t>(payload.size()));
    source.SetPosition(0);
    TMemoryStream packed;
    CompressStream(source, packed, static_cast<std::int64_t>(payload.size()), method);

    const std::vector<std::uint8_t> expected = testing::ReferenceCompressStream(payload, method);
    if (packed.GetSize() != static_cast<std::int64_t>(expected.size()) ||
        std::memcmp(packed.Memory(), expected.data(), expected.size()) != 0)
        std::abort();

    packed.SetPosition(0);
    TMemoryStream restored;
    DecompressStream(packed, restored, method);
    if (restored.GetSize() != static_cast<std::int64_t>(payload.size()) ||
        (!payload.empty() && std::memcmp(restored.Memory(), payload.data(), payload.size()) != 0))
        std::abort();
    return 0;
}
