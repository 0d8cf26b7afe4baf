/*
 * Checks TQVXWave and GetWaveData: reading the RIFF/WAVE header, loading from streams and files,
 * the length-prefixed and compressed forms, Assign, the Data binary property, and playback. The
 * QVXWaveSound fixture installs a RecordingSoundDevice through SetQVXSoundDevice for each test and
 * clears it afterwards. Play requests therefore land in its Plays list, and device count,
 * acceptance and stop calls can be set and counted. Inputs come from the fixture helpers: PcmWave
 * builds a 44-byte PCM header plus samples, and ByteBuilder patches fields.
 */
#include <containers/QVXWave.h>

#include "ContainerFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qvx;
using namespace qvx::testing;

namespace {

// This copies the whole buffer whatever the current position is.
Bytes StreamBytes(TMemoryStream& stream) {
    return Bytes(stream.Memory(), stream.Memory() + stream.GetSize());
}

// The bytes go in at the current position and the stream is then rewound. Every caller passes a
// fresh stream.
void Put(TMemoryStream& stream, const Bytes& bytes) {
    stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    stream.SetPosition(0);
}

Bytes WaveBytes(const TQVXWave& wave) {
    // A wave that has no data stream compares equal to an empty Bytes.
    return wave.GetMemoryWave() ? StreamBytes(*wave.GetMemoryWave()) : Bytes();
}

// A sound device that records what it is asked; it has as many devices, and answers plays,
// as the test says.
class RecordingSoundDevice : public TQVXSoundDevice {
public:
    struct Play {
        // The bytes are copied because the span only views the wave's data, which later loads or
        // frees replace.
        Bytes Data;
        TQVXSndPlayMode Mode;
    };
    // Devices, Accept, Plays and Stops are set or read directly by each test.
    int Devices = 1;
    bool Accept = true;
    std::vector<Play> Plays;
    int Stops = 0;

    int WaveOutDeviceCount() override { return Devices; }
    bool PlayMemory(std::span<const std::uint8_t> data, TQVXSndPlayMode mode) override {
        Plays.push_back({Bytes(data.begin(), data.end()), mode});
        return Accept;
    }
    void StopMemory() override { ++Stops; }
    [[noreturn]] void RaiseLastError() override {
        // Code 263 is what ARefusalIsFalseForPlaySoundExtAndAnErrorForPlay expects from Play.
        throw EOSError(263, u"The sound could not be played");
    }
};

class QVXWaveSound : public ::testing::Test {
protected:
    void SetUp() override { SetQVXSoundDevice(&device); }
    // The device is a fixture member that is destroyed after TearDown, so the global must stop
    // pointing at it first.
    void TearDown() override { SetQVXSoundDevice(nullptr); }
    RecordingSoundDevice device;
};

TEST(GetWaveData, ReadsThePcmHeader) {
    const Bytes wave = PcmWave(2, 44100, 16, 0);
    ASSERT_EQ(wave.size(), 44u);
    TQVXWaveInfo info;
    ASSERT_TRUE(GetWaveData(wave, info));
    EXPECT_EQ(info.Format, wfPCM);
    EXPECT_EQ(info.Channels, cmStereo);
    EXPECT_EQ(info.SampleRate, 44100);
    EXPECT_EQ(info.BitsCount, 16);
    // Size is the RIFF chunk size, which is the 44-byte file minus the 8-byte RIFF header.
    EXPECT_EQ(info.Size, 36);

    // The fifth argument sets format tag 3. The header still parses, but the format is not PCM.
    ASSERT_TRUE(GetWaveData(PcmWave(1, 8000, 8, 4, 3), info));
    EXPECT_EQ(info.Format, wfUnknown) << "only format tag 1 is PCM";
    EXPECT_EQ(info.Channels, cmMono);
    ASSERT_TRUE(GetWaveData(PcmWave(6, 48000, 24, 0), info));
    EXPECT_EQ(info.Channels, cmUnknown);
}

TEST(GetWaveData, MismatchesAreFalseAndCutOffDataRaises) {
    Bytes rifx = PcmWave(1, 8000, 8, 4);
    // Byte 3 turns "RIFF" into "RIFX", byte 8 breaks "WAVE" and byte 12 breaks "fmt ". Like empty
    // input, each one gives false and leaves info reset.
    rifx[3] = 'X';
    Bytes noWave = PcmWave(1, 8000, 8, 4);
    noWave[8] = 'w';
    Bytes noFmt = PcmWave(1, 8000, 8, 4);
    noFmt[12] = 'F';
    TQVXWaveInfo info;
    for (const Bytes& bytes : {rifx, noWave, noFmt, Bytes()}) {
        EXPECT_FALSE(GetWaveData(bytes, info));
        EXPECT_EQ(info.Format, wfUnknown);
        EXPECT_EQ(info.SampleRate, 0);
    }
    // The check reads the first 36 bytes (up to the bits per sample): ending before raises.
    const Bytes whole = PcmWave(1, 8000, 8, 0);
    for (std::size_t cut : {2u, 6u, 20u, 35u}) {
        try {
            GetWaveData(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)), info);
            ADD_FAILURE() << cut << " bytes were checked without an error";
        } catch (const EQVXErrorCheckingWave& e) {
            // The message keeps its %s unformatted.
            EXPECT_EQ(e.Message(), u"GetWaveData: Cannot open file %s");
        }
    }
}

TEST(GetWaveData, TheStreamEndsRewound) {
    TMemoryStream stream;
    Put(stream, PcmWave(1, 8000, 8, 10));
    stream.SetPosition(30);
    TQVXWaveInfo info;
    EXPECT_TRUE(GetWaveData(&stream, info));
    // Whatever the starting position, the pointer form leaves the stream at 0 after the check.
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_FALSE(GetWaveData(nullptr, info));
}

TEST(QVXWave, LoadsAndReportsItsFormat) {
    TQVXWave wave;
    EXPECT_TRUE(wave.GetEmpty());
    EXPECT_EQ(wave.GetSize(), 0);
    EXPECT_EQ(wave.GetInfo(), TQVXWaveInfo());
    int changes = 0;
    // OnChange must fire exactly once for a load.
    wave.OnChange = [&](TObject*) { ++changes; };

    const Bytes bytes = PcmWave(2, 44100, 16, 100);
    TMemoryStream stream;
    Put(stream, bytes);
    wave.LoadFromStream(stream);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(wave.GetEmpty());
    // The size is the 44 header bytes plus 100 data bytes.
    EXPECT_EQ(wave.GetSize(), 144);
    EXPECT_EQ(wave.GetFormat(), wfPCM);
    EXPECT_EQ(wave.GetChannelMode(), cmStereo);
    EXPECT_EQ(wave.GetSampleRate(), 44100);
    EXPECT_EQ(wave.GetBits(), 16);
    EXPECT_EQ(WaveBytes(wave), bytes);
    EXPECT_EQ(wave.GetMemoryWave()->GetPosition(), 0);
}

TEST(QVXWave, LoadFromStreamTakesTheRestOfTheStream) {
    const Bytes bytes = PcmWave(1, 11025, 8, 20);
    TMemoryStream stream;
    // Loading starts at the current position, after "junk", and reads to the stream's end.
    Put(stream, ByteBuilder().Text("junk").Append(bytes));
    stream.SetPosition(4);
    TQVXWave wave;
    wave.LoadFromStream(stream);
    EXPECT_EQ(WaveBytes(wave), bytes);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST(QVXWave, InvalidDataIsRefusedAndTheOldDataStays) {
    TQVXWave wave;
    TMemoryStream good;
    Put(good, PcmWave(1, 8000, 8, 8));
    wave.LoadFromStream(good);
    const Bytes before = WaveBytes(wave);

    Bytes rifx = PcmWave(1, 8000, 8, 8);
    rifx[3] = 'X';
    TMemoryStream bad;
    Put(bad, rifx);
    try {
        wave.LoadFromStream(bad);
        ADD_FAILURE() << "a RIFX file was taken";
    } catch (const EQVXInvalidWave& e) {
        EXPECT_EQ(e.Message(), u"TQVXWave: Cannot open file %s");
    }
    EXPECT_EQ(WaveBytes(wave), before);

    TMemoryStream cut;
    Put(cut, Bytes{'R', 'I', 'F', 'F', 1});
    // Five bytes end before the 36 the check reads, so they raise a checking error rather than an
    // invalid-wave error. The old data is kept in both cases.
    EXPECT_THROW(wave.LoadFromStream(cut), EQVXErrorCheckingWave);
    EXPECT_EQ(WaveBytes(wave), before);
}

TEST(QVXWave, AnEmptyStreamEmptiesTheWave) {
    TQVXWave wave;
    TMemoryStream good;
    Put(good, PcmWave(1, 8000, 8, 8));
    wave.LoadFromStream(good);
    TMemoryStream empty;
    wave.LoadFromStream(empty);
    EXPECT_TRUE(wave.GetEmpty());
    EXPECT_EQ(wave.GetInfo(), TQVXWaveInfo());
}

TEST(QVXWave, TheLengthPrefixedFormRoundTripsAndItsLengthIsChecked) {
    const Bytes bytes = PcmWave(2, 22050, 16, 12);
    TQVXWave wave;
    TMemoryStream in;
    Put(in, bytes);
    wave.LoadFromStream(in);
    TMemoryStream ex;
    wave.SaveToStreamEx(ex);
    EXPECT_EQ(StreamBytes(ex), Framed(bytes));

    TQVXWave read;
    ex.SetPosition(0);
    read.LoadFromStreamEx(ex);
    EXPECT_EQ(WaveBytes(read), bytes);

    // Lengths outside 0 to the bytes remaining: a read error, nothing taken, nothing moved.
    for (std::int64_t length :
         {std::int64_t(-1), std::int64_t(bytes.size()) + 1, std::int64_t(0x7FFFFFFF)}) {
        TMemoryStream bad;
        Put(bad, ByteBuilder().I32(length).Append(bytes));
        EXPECT_THROW(read.LoadFromStreamEx(bad), EReadError) << length;
        EXPECT_EQ(bad.GetPosition(), 0);
        EXPECT_EQ(WaveBytes(read), bytes);
    }
}

TEST(QVXWave, CompressedFormRoundTrips) {
    const Bytes bytes = PcmWave(1, 8000, 8, 5000);
    TQVXWave wave;
    TMemoryStream in;
    Put(in, bytes);
    wave.LoadFromStream(in);
    TMemoryStream packed;
    wave.SaveCompressedToStream(packed);
    EXPECT_LT(packed.GetSize(), std::int64_t(bytes.size())) << "a sawtooth compresses";

    TQVXWave read;
    packed.SetPosition(0);
    read.LoadCompressedFromStream(packed);
    EXPECT_EQ(WaveBytes(read), bytes);
    EXPECT_EQ(packed.GetPosition(), packed.GetSize());

    // A hand-built stored block reads the same.
    TMemoryStream stored;
    // A stream holding one stored block, with no compression applied, must load the same way.
    Put(stored, StoredBlockStream(bytes));
    TQVXWave fromStored;
    fromStored.LoadCompressedFromStream(stored);
    EXPECT_EQ(WaveBytes(fromStored), bytes);
}

TEST(QVXWave, SavingAnEmptyWaveWritesNoBytes) {
    TQVXWave wave;
    TMemoryStream plain, ex, packed;
    wave.SaveToStream(plain);
    EXPECT_EQ(plain.GetSize(), 0);
    // Saving creates an empty data stream, yet the wave still reports itself empty.
    ASSERT_NE(wave.GetMemoryWave(), nullptr) << "saving gives it an empty data stream";
    EXPECT_TRUE(wave.GetEmpty());
    wave.SaveToStreamEx(ex);
    EXPECT_EQ(StreamBytes(ex), Framed(Bytes()));
    wave.SaveCompressedToStream(packed);
    EXPECT_EQ(StreamBytes(packed), StoredBlockStream(Bytes()));
    packed.SetPosition(0);
    TQVXWave read;
    read.LoadCompressedFromStream(packed);
    EXPECT_TRUE(read.GetEmpty());
}

TEST(QVXWave, FilesRoundTrip) {
    const std::string name = ::testing::TempDir() + "qvx_wave_test.wav";
    const Bytes bytes = PcmWave(1, 8000, 16, 64);
    TQVXWave wave;
    TMemoryStream in;
    Put(in, bytes);
    wave.LoadFromStream(in);
    wave.SaveToFile(FromUtf8(name));
    auto read = TQVXWave::CreateFromFile(FromUtf8(name));
    EXPECT_EQ(WaveBytes(*read), bytes);
    RemoveFile(FromUtf8(name));
    EXPECT_THROW(TQVXWave::CreateFromFile(FromUtf8(name)), EFOpenError);
}

TEST(QVXWave, AssignCopiesFreesOrRefuses) {
    TQVXWave source;
    TMemoryStream in;
    Put(in, PcmWave(2, 44100, 16, 30));
    source.LoadFromStream(in);
    // Assign rewinds the source's data stream as well as the copy's.
    source.GetMemoryWave()->SetPosition(10);

    TQVXWave copy;
    int changes = 0;
    copy.OnChange = [&](TObject*) { ++changes; };
    copy.Assign(&source);
    EXPECT_EQ(WaveBytes(copy), WaveBytes(source));
    // The copy gets its own data stream, not a shared one.
    EXPECT_NE(copy.GetMemoryWave(), source.GetMemoryWave());
    EXPECT_EQ(copy.GetMemoryWave()->GetPosition(), 0);
    EXPECT_EQ(source.GetMemoryWave()->GetPosition(), 0);
    EXPECT_EQ(changes, 1);

    // Assigning nullptr empties the wave and counts as a second change.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.GetEmpty());
    EXPECT_EQ(changes, 2);

    TStringList notAWave;
    EXPECT_THROW(copy.Assign(&notAWave), EConvertError);
}

TEST(QVXWave, TheDataPropertyIsLengthAndBytesStoredWhenThereIsData) {
    TQVXWave wave;
    TQVXBinaryProperties properties;
    wave.DefineBinaryProperties(properties);
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(properties[0].Name, u"Data");
    // Nothing is stored while the wave is empty.
    EXPECT_FALSE(properties[0].Stored);

    const Bytes bytes = PcmWave(1, 8000, 8, 3);
    TMemoryStream in;
    Put(in, bytes);
    wave.LoadFromStream(in);
    properties.clear();
    wave.DefineBinaryProperties(properties);
    EXPECT_TRUE(properties[0].Stored);
    TMemoryStream written;
    properties[0].Write(written);
    EXPECT_EQ(StreamBytes(written), Framed(bytes));

    TQVXWave read;
    TQVXBinaryProperties readProperties;
    read.DefineBinaryProperties(readProperties);
    written.SetPosition(0);
    readProperties[0].Read(written);
    EXPECT_EQ(WaveBytes(read), bytes);
}

// --- Playing ---------------------------------------------------------------------------------

TEST_F(QVXWaveSound, AnEmptyWavePlaysNothingAndAsksNothing) {
    TQVXWave wave;
    // No play request reaches the device for an empty wave in any form.
    EXPECT_FALSE(wave.PlaySoundExt(sdAsync));
    EXPECT_FALSE(wave.PlaySound(sdSync));
    EXPECT_FALSE(wave.Play());
    EXPECT_TRUE(device.Plays.empty());
}

TEST_F(QVXWaveSound, WithoutADeviceNothingPlays) {
    device.Devices = 0;
    TQVXWave wave;
    TMemoryStream in;
    Put(in, PcmWave(1, 8000, 8, 8));
    wave.LoadFromStream(in);
    EXPECT_FALSE(wave.Play());
    for (TQVXSndPlayMode mode : {sdSync, sdAsync, sdLoop})
        EXPECT_FALSE(wave.PlaySoundExt(mode));
    // With no device counted, no request is made in any mode.
    EXPECT_TRUE(device.Plays.empty());
}

TEST_F(QVXWaveSound, PlaysItsBytesInTheModeAsked) {
    const Bytes bytes = PcmWave(1, 8000, 8, 8);
    TQVXWave wave;
    TMemoryStream in;
    Put(in, bytes);
    wave.LoadFromStream(in);
    EXPECT_TRUE(wave.Play());
    for (TQVXSndPlayMode mode : {sdSync, sdAsync, sdLoop})
        EXPECT_TRUE(wave.PlaySoundExt(mode));
    // Play plus the three modes give four requests. Plays[2] is the sdAsync one from the loop.
    ASSERT_EQ(device.Plays.size(), 4u);
    EXPECT_EQ(device.Plays[0].Mode, sdAsync) << "Play is asynchronous";
    EXPECT_EQ(device.Plays[1].Mode, sdSync);
    EXPECT_EQ(device.Plays[3].Mode, sdLoop);
    for (const auto& play : device.Plays)
        EXPECT_EQ(play.Data, bytes);
}

// Waves that load (the header check reads only the first 36 bytes) but whose chunk sizes
// claim more than the data holds: the system reads as far as the sizes say, so such data is
// never handed to it.
TEST_F(QVXWaveSound, ChunkSizesPastTheDataAreNeverHandedToTheSystem) {
    const Bytes good = PcmWave(1, 8000, 8, 8); // RIFF size 44 at 4, fmt size at 16, data at 40
    // This overwrites a 4-byte little-endian field at the given offset in a copy of good.
    auto patched = [&](std::size_t at, std::int64_t value) {
        Bytes b = good;
        const Bytes v = ByteBuilder().I32(value);
        std::copy(v.begin(), v.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    Bytes oddData = PcmWave(1, 8000, 8, 7);
    oddData.push_back(0); // the pad byte of an odd-sized chunk, outside the RIFF size
    // The first 36 bytes with the RIFF size set to 36 - 8 = 28, so the header is consistent but
    // there is no data chunk.
    const Bytes noData = [&] {
        Bytes b(good.begin(), good.begin() + 36);
        const Bytes v = ByteBuilder().I32(28);
        std::copy(v.begin(), v.end(), b.begin() + 4);
        return b;
    }();
    Bytes trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});
    struct Case {
        const char* what;
        Bytes data;
        bool plays;
    };
    const Case cases[] = {
        {"as written", good, true},
        {"an odd data chunk", oddData, true},
        {"bytes behind the RIFF chunk", trailing, true},
        {"RIFF size one past the data", patched(4, 45), false},
        {"RIFF size near 2^32", patched(4, 0xFFFFFFF8), false},
        {"data chunk one past the RIFF chunk", patched(40, 9), false},
        {"data chunk size near 2^32", patched(40, 0xFFFFFFFF), false},
        {"format chunk past the data", patched(16, 1000), false},
        {"format chunk shorter than its fields", patched(16, 8), false},
        {"no data chunk", noData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.Plays.clear();
        TQVXWave wave;
        TMemoryStream in;
        Put(in, c.data);
        wave.LoadFromStream(in);
        ASSERT_FALSE(wave.GetEmpty());
        EXPECT_EQ(WaveChunksFit(c.data), c.plays);
        EXPECT_EQ(wave.PlaySoundExt(sdSync), c.plays);
        if (c.plays) {
            EXPECT_TRUE(wave.Play());
            // One request from PlaySoundExt and one from Play.
            EXPECT_EQ(device.Plays.size(), 2u);
        } else {
            // PlaySoundExt reports unfit chunks as false, but Play raises.
            EXPECT_THROW(wave.Play(), EQVXInvalidWave);
            EXPECT_TRUE(device.Plays.empty());
        }
    }
}

TEST_F(QVXWaveSound, ARefusalIsFalseForPlaySoundExtAndAnErrorForPlay) {
    // The device refuses every play. Play then raises through RaiseLastError, which gives code
    // 263.
    device.Accept = false;
    TQVXWave wave;
    TMemoryStream in;
    Put(in, PcmWave(1, 8000, 8, 8));
    wave.LoadFromStream(in);
    EXPECT_FALSE(wave.PlaySoundExt(sdAsync));
    try {
        wave.Play();
        ADD_FAILURE() << "a refused sound was reported as started";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), 263u);
    }
}

TEST_F(QVXWaveSound, SoundStopsBeforeItsDataGoes) {
    auto wave = std::make_unique<TQVXWave>();
    TMemoryStream in;
    Put(in, PcmWave(1, 8000, 8, 8));
    wave->LoadFromStream(in);
    // The first load has no earlier data, so nothing is stopped.
    EXPECT_EQ(device.Stops, 0) << "no data was replaced";
    in.SetPosition(0);
    wave->LoadFromStream(in);
    EXPECT_EQ(device.Stops, 1) << "replacing the data";
    wave->FreeWave();
    EXPECT_EQ(device.Stops, 2) << "dropping it";
    wave->FreeWave();
    // FreeWave on an empty wave does not stop the device.
    EXPECT_EQ(device.Stops, 2) << "an empty wave has nothing playing";
    in.SetPosition(0);
    wave->LoadFromStream(in);
    wave.reset();
    EXPECT_EQ(device.Stops, 3) << "destroying it";
    TQVXWave other;
    // Stop on a wave that never held data still reaches the device.
    other.Stop();
    EXPECT_EQ(device.Stops, 4);
}

} // namespace
