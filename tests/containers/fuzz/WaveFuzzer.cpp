// The wave parser on arbitrary bytes. The first byte picks the form read: 0 the plain bytes,
// 1 the length-prefixed form, 2 the compressed form. A refused wave keeps its old data; an
// accepted one survives its length-prefixed and compressed forms. The chunk walk that guards
// playing runs on every input.
#include <containers/QVXWave.h>

#include <cstdint>
#include <cstdlib>

using namespace qvx;

namespace {

bool SameData(const TQVXWave& a, const TQVXWave& b) {
    TMemoryStream* x = a.GetMemoryWave();
    TMemoryStream* y = b.GetMemoryWave();
    const std::int64_t xs = x ? x->GetSize() : 0;
    const std::int64_t ys = y ? y->GetSize() : 0;
    return xs == ys && (xs == 0 || std::equal(x->Memory(), x->Memory() + xs, y->Memory()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    TQVXWaveInfo info;
    try {
        GetWaveData(std::span<const std::uint8_t>(data + 1, size - 1), info);
    } catch (const EQVXErrorCheckingWave&) {
    }
    // The chunk walk before playing: any sizes, no read past the data.
    (void)WaveChunksFit(std::span<const std::uint8_t>(data + 1, size - 1));

    TMemoryStream input;
    input.WriteBuffer(data + 1, std::int64_t(size - 1));
    input.SetPosition(0);
    TQVXWave wave;
    TQVXWave before;
    try {
        switch (data[0] % 3) {
        case 0:
            wave.LoadFromStream(input);
            break;
        case 1:
            wave.LoadFromStreamEx(input);
            break;
        default:
            wave.LoadCompressedFromStream(input);
            break;
        }
    } catch (const Exception&) {
        if (!SameData(wave, before) || input.GetPosition() != 0)
            std::abort();
        return 0;
    }
    (void)wave.GetInfo();

    TMemoryStream ex, packed;
    wave.SaveToStreamEx(ex);
    wave.SaveCompressedToStream(packed);
    ex.SetPosition(0);
    packed.SetPosition(0);
    TQVXWave fromEx, fromPacked;
    if (!wave.GetEmpty()) {
        fromEx.LoadFromStreamEx(ex);
        if (!SameData(fromEx, wave))
            std::abort();
    }
    fromPacked.LoadCompressedFromStream(packed);
    if (!SameData(fromPacked, wave) && !(wave.GetEmpty() && fromPacked.GetEmpty()))
        std::abort();
    return 0;
}
