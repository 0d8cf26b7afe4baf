/*
 * Holds a wave file's bytes in memory, checks them as RIFF WAVE data, moves them through the
 * container payload framings and plays them through a replaceable sound device. Replacing or
 * freeing the bytes in SetWaveData, Assign, TakeData and FreeWave goes through DropData, which
 * stops playback before the old bytes go, and then calls Change. GetWaveData reads the header
 * fields, and WaveChunksFit walks the chunk sizes before any bytes reach the device. The
 * reader-based loaders put the reader back at their start on failure. Without _WIN32 the default
 * device has no outputs, so playing reports false.
 */
#include <containers/QVXWave.h>

namespace qvx {

namespace {

constexpr std::uint32_t kRiff = 1179011410; // "RIFF"
constexpr std::uint32_t kWave = 1163280727; // "WAVE"
constexpr std::uint32_t kFmt = 544501094;   // "fmt "

#ifndef _WIN32
// Without the platform's sound call there is no device: waves report that they cannot play.
class TNoSoundDevice final : public TQVXSoundDevice {
public:
    // Zero outputs make Play and PlaySoundExt return false before they reach PlayMemory.
    int WaveOutDeviceCount() override { return 0; }
    bool PlayMemory(std::span<const std::uint8_t>, TQVXSndPlayMode) override { return false; }
    void StopMemory() override {}
    [[noreturn]] void RaiseLastError() override {
        throw EOSError(0, u"This system has no sound device");
    }
};
#endif

// A function-local static holds the device set by SetQVXSoundDevice, and null selects the platform
// device. The pointer is not owned, so the caller must keep a replacement alive while it is set.
TQVXSoundDevice*& ReplacedDevice() {
    static TQVXSoundDevice* device = nullptr;
    return device;
}

[[noreturn]] void InvalidWave(const char* className) {
    throw EQVXInvalidWave(FromUtf8(className) + u": Cannot open file %s");
}

// Views the stream's whole memory whatever its position. The view stays valid only until that
// stream's memory is changed or freed.
std::span<const std::uint8_t> Bytes(const TMemoryStream& stream) {
    return {stream.Memory(),
            static_cast<std::size_t>(const_cast<TMemoryStream&>(stream).GetSize())};
}

} // namespace

#ifdef _WIN32
TQVXSoundDevice& PlatformSoundDevice(); // QVXWaveSoundWin32.cpp
#else
static TQVXSoundDevice& PlatformSoundDevice() {
    // Never destroyed, as the Windows device: static waves may still ask for it at exit.
    static TNoSoundDevice* const device = new TNoSoundDevice;
    return *device;
}
#endif

// A set replacement wins over the platform device on every call, including calls from destructors.
TQVXSoundDevice& QVXSoundDevice() {
    TQVXSoundDevice* replaced = ReplacedDevice();
    return replaced ? *replaced : PlatformSoundDevice();
}

void SetQVXSoundDevice(TQVXSoundDevice* device) {
    ReplacedDevice() = device;
}

// --- GetWaveData -----------------------------------------------------------------------------

bool GetWaveData(std::span<const std::uint8_t> data, TQVXWaveInfo& info) {
    // Info is reset first, so every false return or exception leaves default fields.
    info = TQVXWaveInfo();
    if (data.empty())
        return false;
    // Fields are read at fixed offsets: the format chunk must start at byte 12, with its tag at
    // 20, channels at 22, rate at 24 and bits at 34. Data shorter than 36 bytes runs out and is
    // reported as EQVXErrorCheckingWave rather than false.
    try {
        TByteReader reader(data);
        if (reader.U32() != kRiff)
            return false;
        info.Size = reader.I32();
        if (reader.U32() != kWave || reader.U32() != kFmt)
            return false;
        reader.Skip(4); // the format chunk's length
        const std::uint16_t tag = reader.U16();
        const std::uint16_t channels = reader.U16();
        const std::uint32_t samplesPerSecond = reader.U32();
        reader.Skip(4 + 2); // average bytes per second, block alignment
        const std::uint16_t bitsPerSample = reader.U16();
        // Only tag 1 counts as PCM. Channel counts other than 1 or 2 give cmUnknown, yet the call
        // still returns true.
        info.Format = tag == 1 ? wfPCM : wfUnknown;
        info.Channels = channels == 1 ? cmMono : channels == 2 ? cmStereo : cmUnknown;
        info.SampleRate = static_cast<std::int32_t>(samplesPerSecond);
        info.BitsCount = bitsPerSample;
        return true;
    } catch (const EReadError&) {
        throw EQVXErrorCheckingWave(u"GetWaveData: Cannot open file %s");
    }
}

bool WaveChunksFit(std::span<const std::uint8_t> data) {
    constexpr std::uint32_t kData = 0x61746164; // "data"
    // Sizes are added in 64 bits: a chunk size near 2^32 must not wrap to a small position.
    TByteReader reader(data);
    // 12 bytes hold the RIFF identifier, the RIFF size and the WAVE identifier.
    if (!reader.CanRead(12) || reader.U32() != kRiff)
        return false;
    // The RIFF size counts the bytes after its first 8, so riffEnd is an absolute end: a size of
    // 36 ends at 44, which a 44-byte buffer holds. Bytes beyond riffEnd are allowed.
    const std::uint64_t riffEnd = 8 + std::uint64_t(reader.U32());
    if (riffEnd > data.size() || reader.U32() != kWave)
        return false;
    bool format = false;
    bool samples = false;
    std::uint64_t at = 12;
    // Each chunk head takes 8 bytes; fewer than 8 bytes left before riffEnd end the walk without
    // failing.
    while (at + 8 <= riffEnd) {
        reader.Seek(static_cast<std::size_t>(at));
        const std::uint32_t id = reader.U32();
        const std::uint64_t size = reader.U32();
        // For example, a size of 0xFFFFFFF8 at offset 12 sums to 0x100000010 here, beyond any
        // riffEnd, instead of wrapping to 8.
        if (at + 8 + size > riffEnd)
            return false;
        if (id == kFmt) {
            // 16 bytes is the smallest format body that holds every field GetWaveData reads, from
            // the tag through the bits per sample.
            if (size < 16)
                return false;
            format = true;
        } else if (id == kData) {
            samples = true;
        }
        // A data chunk of size 5 at offset 36 puts the next head at 36 + 8 + 5 + 1 = 50.
        at += 8 + size + (size & 1); // chunks are padded to even sizes
    }
    // A format chunk and a data chunk must both be seen; repeated chunks are accepted.
    return format && samples;
}

bool GetWaveData(TStream* stream, TQVXWaveInfo& info) {
    info = TQVXWaveInfo();
    if (!stream || stream->GetSize() == 0)
        return false;
    // The guard rewinds to 0 on every exit, exceptions included, so GetInfo and SetWaveData find
    // the stream at its start afterwards.
    struct TRewind {
        TStream* Stream;
        ~TRewind() { Stream->SetPosition(0); }
    } rewind{stream};
    // Parsing always starts at byte 0, because ReadFromStream reads from the stream's current
    // position.
    stream->SetPosition(0);
    bool valid = false;
    ReadFromStream(*stream, [&](TByteReader& reader) {
        valid = GetWaveData(reader.View(reader.Remaining()), info);
    });
    return valid;
}

// --- TQVXWave --------------------------------------------------------------------------------

TQVXWave::TQVXWave(TPersistent*) : TQVXCustomWave(nullptr) {}

TQVXWave::~TQVXWave() {
    // An asynchronous sound may still be reading these bytes, so the device is stopped before the
    // stream is freed.
    if (!GetEmpty())
        QVXSoundDevice().StopMemory();
}

std::unique_ptr<TQVXWave> TQVXWave::CreateFromFile(const String& fileName) {
    auto wave = std::make_unique<TQVXWave>();
    wave->LoadFromFile(fileName);
    return wave;
}

bool TQVXWave::GetEmpty() const noexcept {
    // Both a missing stream and a zero-length stream count as empty.
    return !m_data || m_data->GetSize() == 0;
}

std::int64_t TQVXWave::GetSize() const noexcept {
    return m_data ? m_data->GetSize() : 0;
}

TQVXWaveInfo TQVXWave::GetInfo() const {
    TQVXWaveInfo info;
    // Bytes that do not parse as a wave give default info; read errors inside GetWaveData still
    // propagate.
    if (GetEmpty() || !GetWaveData(m_data.get(), info))
        return TQVXWaveInfo();
    return info;
}

void TQVXWave::DropData() {
    // The system may still read the bytes of an asynchronous sound: stop it before they go.
    if (!GetEmpty())
        Stop();
    m_data.reset();
}

void TQVXWave::SetWaveData(std::span<const std::uint8_t> data) {
    // The copy is made and checked before DropData, so invalid bytes raise EQVXInvalidWave and
    // leave the current data and playback as they were.
    auto fresh = std::make_unique<TMemoryStream>();
    fresh->WriteBuffer(data.data(), std::int64_t(data.size()));
    fresh->SetPosition(0);
    TQVXWaveInfo info;
    if (!GetWaveData(fresh.get(), info))
        InvalidWave(ClassName());
    DropData();
    m_data = std::move(fresh);
    Change();
}

void TQVXWave::LoadFromFile(const String& fileName) {
    TMemoryStream file;
    file.LoadFromFile(fileName);
    LoadFromStream(file);
}

void TQVXWave::LoadFromStream(TStream& stream) {
    // An empty source frees the wave instead of failing validation in SetWaveData.
    if (stream.GetSize() == 0) {
        FreeWave();
        return;
    }
    ReadFromStream(stream,
                   [&](TByteReader& reader) { SetWaveData(reader.View(reader.Remaining())); });
}

void TQVXWave::LoadFromStreamEx(TByteReader& reader) {
    const std::size_t start = reader.Position();
    const std::int32_t length = reader.I32();
    // The framing is a 32-bit length followed by the bytes. A negative length, or one past the
    // remaining bytes, raises EReadError with the reader back at its start.
    if (length < 0 || static_cast<std::size_t>(length) > reader.Remaining()) {
        const std::size_t remaining = reader.Remaining();
        reader.Seek(start);
        throw EReadError(u"A wave of " + IntToStr(length) + u" bytes does not fit the " +
                         IntToStr(std::int64_t(remaining)) + u" bytes that follow its length");
    }
    try {
        // SetWaveData copies the viewed bytes, so the reader's memory is not kept.
        SetWaveData(reader.View(static_cast<std::size_t>(length)));
    } catch (...) {
        reader.Seek(start);
        throw;
    }
}

void TQVXWave::LoadFromStreamEx(TStream& stream) {
    ReadFromStream(stream, [&](TByteReader& reader) { LoadFromStreamEx(reader); });
}

void TQVXWave::LoadCompressedFromStream(TByteReader& reader) {
    const std::size_t start = reader.Position();
    // ReadPayload restores the reader itself on failure. An empty payload frees the wave and
    // leaves the reader behind the payload.
    const std::vector<std::uint8_t> data = ReadPayload(reader, true);
    if (data.empty()) {
        FreeWave();
        return;
    }
    try {
        SetWaveData(data);
    } catch (...) {
        reader.Seek(start);
        throw;
    }
}

void TQVXWave::LoadCompressedFromStream(TStream& stream) {
    ReadFromStream(stream, [&](TByteReader& reader) { LoadCompressedFromStream(reader); });
}

void TQVXWave::SaveToFile(const String& fileName) {
    // A missing stream is created empty, so saving a wave without data writes zero bytes.
    // Afterwards the Data property counts as stored.
    if (!m_data)
        m_data = std::make_unique<TMemoryStream>();
    m_data->SaveToFile(fileName);
}

void TQVXWave::SaveToStream(TStream& stream) {
    if (!m_data)
        m_data = std::make_unique<TMemoryStream>();
    m_data->SaveToStream(stream);
}

void TQVXWave::SaveToStreamEx(TStream& stream) {
    if (!m_data)
        m_data = std::make_unique<TMemoryStream>();
    const std::int64_t size = m_data->GetSize();
    // Lengths above 0x7FFFFFFF cannot be written as a non-negative 32-bit value, and
    // LoadFromStreamEx rejects negative lengths.
    if (size > 0x7FFFFFFF)
        throw EWriteError(u"A wave of " + IntToStr(size) + u" bytes does not fit a 32-bit length");
    WriteInt32(stream, static_cast<std::int32_t>(size));
    m_data->SaveToStream(stream);
}

void TQVXWave::SaveCompressedToStream(TStream& stream) {
    if (!m_data)
        m_data = std::make_unique<TMemoryStream>();
    // The compressed framing is always the method 0 block stream from WritePayload.
    WritePayload(stream, Bytes(*m_data), true);
}

void TQVXWave::ReadWaveData(TStream& stream) {
    LoadFromStreamEx(stream);
}

void TQVXWave::WriteWaveData(TStream& stream) {
    SaveToStreamEx(stream);
}

void TQVXWave::DefineBinaryProperties(TQVXBinaryProperties& properties) {
    // Stored is false while no stream exists, which holds for a wave that was never loaded or
    // saved and for one freed by DropData.
    properties.push_back({u"Data", [this](TStream& stream) { ReadWaveData(stream); },
                          [this](TStream& stream) { WriteWaveData(stream); }, m_data != nullptr});
}

void TQVXWave::Assign(const TPersistent* source) {
    if (!source) {
        FreeWave();
        return;
    }
    const auto* other = dynamic_cast<const TQVXWave*>(source);
    if (!other) {
        TQVXCustomWave::Assign(source);
        return;
    }
    if (other == this)
        return;
    // The copy is taken from the other wave's memory, not from its position, before DropData, so
    // the source stays intact even when playback stops.
    auto copy = std::make_unique<TMemoryStream>();
    // A source without data leaves this wave with an empty but allocated stream.
    if (other->m_data) {
        copy->WriteBuffer(other->m_data->Memory(), other->m_data->GetSize());
        other->m_data->SetPosition(0);
    }
    copy->SetPosition(0);
    DropData();
    m_data = std::move(copy);
    Change();
}

void TQVXWave::TakeData(TQVXWave& other) {
    if (&other == this)
        return;
    // The pointer is moved out first; the other wave ends without data and gets no Change call.
    std::unique_ptr<TMemoryStream> taken = std::move(other.m_data);
    DropData();
    m_data = std::move(taken);
    if (m_data)
        m_data->SetPosition(0);
    Change();
}

void TQVXWave::FreeWave() {
    DropData();
    Change();
}

bool TQVXWave::Play() {
    TQVXSoundDevice& device = QVXSoundDevice();
    // Without bytes or an output device this returns false. Bad chunk sizes raise an error here,
    // unlike in PlaySoundExt.
    if (GetEmpty() || device.WaveOutDeviceCount() <= 0)
        return false;
    // The system reads as far as the chunk sizes say: data whose sizes pass its end is
    // refused here instead of being read past.
    if (!WaveChunksFit(Bytes(*m_data)))
        throw EQVXInvalidWave(FromUtf8(ClassName()) +
                              u": the RIFF chunk sizes do not fit the wave's data");
    // The sound plays asynchronously, so the device may go on reading m_data after this returns;
    // that is why DropData stops it first.
    if (!device.PlayMemory(Bytes(*m_data), sdAsync))
        device.RaiseLastError();
    return true;
}

bool TQVXWave::PlaySoundExt(TQVXSndPlayMode mode) {
    TQVXSoundDevice& device = QVXSoundDevice();
    // Every refusal, bad chunk sizes included, comes back as false; a device failure is returned
    // and not raised.
    if (GetEmpty() || device.WaveOutDeviceCount() <= 0 || !WaveChunksFit(Bytes(*m_data)))
        return false;
    return device.PlayMemory(Bytes(*m_data), mode);
}

void TQVXWave::Stop() {
    QVXSoundDevice().StopMemory();
}

// --- Payloads --------------------------------------------------------------------------------

void WriteWavePayload(TStream& stream, TQVXWave& wave, bool compressed) {
    // The flag picks between the compressed block stream and the 32-bit length framing, matching
    // ReadWavePayload.
    if (compressed)
        wave.SaveCompressedToStream(stream);
    else
        wave.SaveToStreamEx(stream);
}

void ReadWavePayload(TByteReader& reader, TQVXWave& wave, bool compressed) {
    if (compressed)
        wave.LoadCompressedFromStream(reader);
    else
        wave.LoadFromStreamEx(reader);
}

void ReadWavePayload(TStream& stream, TQVXWave& wave, bool compressed) {
    // The stream form reads through ReadFromStream, so a failed read leaves the stream where it
    // was.
    ReadFromStream(stream, [&](TByteReader& reader) { ReadWavePayload(reader, wave, compressed); });
}

} // namespace qvx
