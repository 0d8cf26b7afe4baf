// Application-wide services of the library.
//
//   TQVXThemeMode      how a component draws: ttmNone, ttmPlatform, ttmNative
//   TQVXApplication    the process-wide application object (theme settings so far)
//   QVXApplication()   the single instance, created on first use and freed at exit
#pragma once

#include <cstdint>

namespace qvx {

enum TQVXThemeMode : std::uint8_t { ttmNone = 0, ttmPlatform = 1, ttmNative = 2 };

class TQVXApplication {
public:
    TQVXApplication() = default;
    TQVXApplication(const TQVXApplication&) = delete;
    TQVXApplication& operator=(const TQVXApplication&) = delete;

    // The mode that components with ThemeGlobalMode set follow instead of their own.
    TQVXThemeMode GetThemeGlobalMode() const noexcept { return m_globalThemeMode; }
    void SetThemeGlobalMode(TQVXThemeMode mode) noexcept { m_globalThemeMode = mode; }

private:
    TQVXThemeMode m_globalThemeMode = ttmPlatform;
};

TQVXApplication& QVXApplication();

} // namespace qvx
