// Waves: one sound held as the complete bytes of a RIFF WAVE file, its format, and playing it
// through the platform's simple sound call.
//
//   TQVXWaveFormat, TQVXChannelMode, TQVXSndPlayMode, TQVXWaveInfo   format facts and modes
//   EQVXInvalidWave, EQVXErrorCheckingWave   data that is no RIFF WAVE file, data unreadable
//                                            while checking it
//   GetWaveData                 checks RIFF WAVE data and reads its format
//   TQVXSoundDevice             the platform's simple sound call and wave-out device count;
//                               QVXSoundDevice / SetQVXSoundDevice reach and replace it
//   TQVXCustomWave, TQVXWave    the wave object
//   WriteWavePayload, ReadWavePayload   a wave as an item payload
#pragma once

#include <containers/QVXStreamUtils.h>
#include <core/QVXObject.h>

#include <cstdint>
#include <memory>
#include <span>

namespace qvx {

enum TQVXWaveFormat : std::uint8_t { wfUnknown = 0, wfPCM = 1 };
enum TQVXChannelMode : std::uint8_t { cmUnknown = 0, cmMono = 1, cmStereo = 2 };
enum TQVXSndPlayMode : std::uint8_t { sdSync = 0, sdAsync = 1, sdLoop = 2 };

struct TQVXWaveInfo {
    std::int32_t Size = 0; // the RIFF chunk's size field
    std::int32_t SampleRate = 0;
    TQVXChannelMode Channels = cmUnknown;
    TQVXWaveFormat Format = wfUnknown;
    std::uint16_t BitsCount = 0;
    friend bool operator==(const TQVXWaveInfo&, const TQVXWaveInfo&) = default;
};

QVX_DECLARE_EXCEPTION(EQVXInvalidWave, Exception);
QVX_DECLARE_EXCEPTION(EQVXErrorCheckingWave, Exception);

// Checks that data starts "RIFF", size, "WAVE", "fmt ", and reads the format chunk's fields
// into info (all zero first). False for no data and for a mismatch; data that ends inside
// these fields raises EQVXErrorCheckingWave "GetWaveData: Cannot open file %s". The stream
// form reads from the start and leaves the stream rewound, whatever the result.
bool GetWaveData(std::span<const std::uint8_t> data, TQVXWaveInfo& info);
bool GetWaveData(TStream* stream, TQVXWaveInfo& info);
// Whether data is RIFF WAVE data whose chunks all lie inside it: the RIFF size within the data,
// every chunk's size within the RIFF chunk, a format chunk of at least 16 bytes and a data
// chunk. The system's sound call reads as far as these sizes say, so nothing is handed to it
// unless they fit.
bool WaveChunksFit(std::span<const std::uint8_t> data);

// The platform's simple sound call. Windows plays a wave image from memory; elsewhere there is
// no device. Tests put their own in with SetQVXSoundDevice.
class TQVXSoundDevice {
public:
    virtual ~TQVXSoundDevice() = default;
    // The number of wave-out devices; 0 on a machine that has none.
    virtual int WaveOutDeviceCount() = 0;
    // Plays a wave image from memory without the system's default sound: sdSync returns when
    // it ends, sdAsync at once, sdLoop at once and repeats. The data must stay alive while an
    // asynchronous sound plays. False when the system refuses.
    virtual bool PlayMemory(std::span<const std::uint8_t> data, TQVXSndPlayMode mode) = 0;
    // Stops any sound played from memory.
    virtual void StopMemory() = 0;
    // Raises the platform's operating-system error for the last refusal.
    [[noreturn]] virtual void RaiseLastError() = 0;
};

TQVXSoundDevice& QVXSoundDevice();
// Replaces the sound device of the process; null brings back the platform's own.
void SetQVXSoundDevice(TQVXSoundDevice* device);

class TQVXCustomWave : public TQVXObject {
public:
    QVX_CLASS_NAME(TQVXCustomWave)
    explicit TQVXCustomWave(TPersistent* owner) : TQVXObject(owner) {}
    virtual bool PlaySoundExt(TQVXSndPlayMode mode) = 0;
    bool PlaySound(TQVXSndPlayMode mode) { return PlaySoundExt(mode); }
};

class TQVXWave : public TQVXCustomWave {
public:
    QVX_CLASS_NAME(TQVXWave)
    // An empty wave; the owner is not kept.
    explicit TQVXWave(TPersistent* owner = nullptr);
    // Stops a sound played from this wave's data before the data goes.
    ~TQVXWave() override;
    static std::unique_ptr<TQVXWave> CreateFromFile(const String& fileName);

    // The data stream, or null.
    TMemoryStream* GetMemoryWave() const noexcept { return m_data.get(); }
    // No data stream, or one of size 0.
    bool GetEmpty() const noexcept;
    std::int64_t GetSize() const noexcept;
    // The format, checked each time; zeros for data that fails the check.
    TQVXWaveInfo GetInfo() const;
    TQVXWaveFormat GetFormat() const { return GetInfo().Format; }
    TQVXChannelMode GetChannelMode() const { return GetInfo().Channels; }
    std::int32_t GetSampleRate() const { return GetInfo().SampleRate; }
    std::uint16_t GetBits() const { return GetInfo().BitsCount; }

    // Every load replaces the data only when the new data passes GetWaveData; otherwise it
    // raises EQVXInvalidWave "TQVXWave: Cannot open file %s" and keeps the old data.
    // The whole file; an empty file empties the wave.
    virtual void LoadFromFile(const String& fileName);
    // The rest of the stream; a stream of size 0 empties the wave.
    virtual void LoadFromStream(TStream& stream);
    // A 4-byte length L, then L bytes. L outside 0 to the bytes remaining raises EReadError.
    void LoadFromStreamEx(TStream& stream);
    void LoadFromStreamEx(TByteReader& reader);
    // A compressed block stream (method 0); restored to nothing, it empties the wave.
    void LoadCompressedFromStream(TStream& stream);
    void LoadCompressedFromStream(TByteReader& reader);

    // Saving a wave without data gives it an empty data stream first and writes no bytes.
    virtual void SaveToFile(const String& fileName);
    virtual void SaveToStream(TStream& stream);
    void SaveToStreamEx(TStream& stream);
    void SaveCompressedToStream(TStream& stream);

    // The binary property "Data": a 4-byte length and the bytes.
    virtual void ReadWaveData(TStream& stream);
    virtual void WriteWaveData(TStream& stream);
    // "Data", stored when a data stream exists.
    void DefineBinaryProperties(TQVXBinaryProperties& properties);

    // Null empties the wave; another wave's bytes are copied; anything else raises the
    // platform's assignment error.
    void Assign(const TPersistent* source) override;
    // Takes the other wave's data (the other is left empty), with one change notification.
    void TakeData(TQVXWave& other);
    // Stops playback and drops the data.
    void FreeWave();

    // Plays asynchronously when there is data and a wave-out device; true when started. Data
    // whose chunk sizes do not fit it (WaveChunksFit) raises EQVXInvalidWave; a refusal by the
    // system raises the platform's operating-system error.
    bool Play();
    // False when empty, when no wave-out device exists, or when the chunk sizes do not fit
    // the data (WaveChunksFit); otherwise the system's answer.
    bool PlaySoundExt(TQVXSndPlayMode mode) override;
    // Stops any sound played from memory (a system-wide stop of the simple sound call).
    void Stop();

private:
    // Checks data and makes it the wave's; the old data stays when the check fails.
    void SetWaveData(std::span<const std::uint8_t> data);
    void DropData();

    std::unique_ptr<TMemoryStream> m_data;
};

// The wave as an item payload: compressed, a block stream of its bytes; otherwise a 4-byte
// length and the bytes.
void WriteWavePayload(TStream& stream, TQVXWave& wave, bool compressed);
void ReadWavePayload(TByteReader& reader, TQVXWave& wave, bool compressed);
void ReadWavePayload(TStream& stream, TQVXWave& wave, bool compressed);

} // namespace qvx
