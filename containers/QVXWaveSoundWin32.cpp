// The platform's simple sound call behind TQVXSoundDevice (Windows only).
#include <containers/QVXWave.h>
#include <platform/system/WinError.h>

#include <windows.h>

#include <mmsystem.h>

namespace qvx {

namespace {

class TWinMMSoundDevice final : public TQVXSoundDevice {
public:
    int WaveOutDeviceCount() override { return static_cast<int>(::waveOutGetNumDevs()); }

    bool PlayMemory(std::span<const std::uint8_t> data, TQVXSndPlayMode mode) override {
        DWORD flags = SND_MEMORY | SND_NODEFAULT;
        flags |= mode == sdSync ? SND_SYNC : mode == sdLoop ? (SND_ASYNC | SND_LOOP) : SND_ASYNC;
        return ::PlaySoundW(reinterpret_cast<LPCWSTR>(data.data()), nullptr, flags) != FALSE;
    }

    void StopMemory() override { ::PlaySoundW(nullptr, nullptr, 0); }

    [[noreturn]] void RaiseLastError() override { RaiseLastOSError(); }
};

} // namespace

TQVXSoundDevice& PlatformSoundDevice() {
    // Never destroyed: waves that live in static objects stop their sound while the program
    // ends, after function-local statics made later than them are gone.
    static TWinMMSoundDevice* const device = new TWinMMSoundDevice;
    return *device;
}

} // namespace qvx
