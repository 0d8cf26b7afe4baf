// The platform's own sound device behind TQVXWave (Windows only). Under Wine there is no
// wave-out device, so waves must say they cannot play, without raising.
#include <containers/QVXWave.h>

#include "ContainerFixtures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>

using namespace qvx;
using namespace qvx::testing;

namespace {

TEST(QVXWaveSoundWin32, ThePlatformDeviceCountsTheSystemsDevices) {
    EXPECT_EQ(QVXSoundDevice().WaveOutDeviceCount(), static_cast<int>(::waveOutGetNumDevs()));
}

TEST(QVXWaveSoundWin32, PlaysWhereADeviceExistsAndSaysNoWhereNone) {
    TQVXWave wave;
    TMemoryStream data;
    const Bytes bytes = PcmWave(1, 8000, 8, 800);
    data.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    data.SetPosition(0);
    wave.LoadFromStream(data);

    if (QVXSoundDevice().WaveOutDeviceCount() == 0) {
        EXPECT_FALSE(wave.Play());
        for (TQVXSndPlayMode mode : {sdSync, sdAsync, sdLoop})
            EXPECT_FALSE(wave.PlaySoundExt(mode));
    } else {
        EXPECT_TRUE(wave.PlaySoundExt(sdAsync));
        EXPECT_TRUE(wave.Play());
    }
    wave.Stop();
    wave.FreeWave();
    EXPECT_FALSE(wave.PlaySoundExt(sdSync)) << "an empty wave never reaches the device";
}

} // namespace
