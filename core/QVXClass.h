// Application-wide services of the library.
//
//   TQVXThemeMode          how a component draws: ttmNone, ttmPlatform, ttmNative
//   CM_QVXTHEMECHANGED     the library's theme-change message (1513), sent to forms and
//                          controls when the theme or the library's theme settings change
//   TQVXApplicationOption  the application's option set (aoAutoRealizePalette ... aoLogDate)
//   IQVXThemeEnvironment   what the theme settings ask of the platform, and how a theme change
//                          reaches the open forms; the Windows build answers from the
//                          visual-styles library, the portable build has no visual styles
//   TQVXApplication        the process-wide application object: options and theme settings
//   QVXApplication()       the single instance, created on first use and freed at exit
#pragma once

#include <platform/Method.h>
#include <platform/Sets.h>

#include <cstdint>
#include <vector>

namespace qvx {

enum TQVXThemeMode : std::uint8_t { ttmNone = 0, ttmPlatform = 1, ttmNative = 2 };

constexpr unsigned CM_QVXTHEMECHANGED = 1513;

enum TQVXApplicationOption : std::uint8_t {
    aoAutoRealizePalette,
    aoMouseCtrlActive,
    aoLogAlwaysClear,
    aoLogException,
    aoLogHeader,
    aoLogNr,
    aoLogTime,
    aoLogDate
};
using TQVXApplicationOptions = TSet<TQVXApplicationOption, std::uint8_t>;

// SetAppProperties flags that allow theming of the non-client area and of the controls.
constexpr unsigned QVXThemeAppPropertiesAll = 3;

class IQVXThemeEnvironment {
public:
    virtual ~IQVXThemeEnvironment() = default;
    // The platform's style services can theme at all.
    virtual bool StylesAvailable() = 0;
    // A visual style is active in the system.
    virtual bool ThemeActive() = 0;
    // Themes are in use for this program: available, the program themed, a style active.
    virtual bool ThemesInUse() = 0;
    // The program-wide theme properties (0, or QVXThemeAppPropertiesAll).
    virtual void SetAppProperties(unsigned flags) = 0;
    // The platform's own reaction to a switch of the theme settings: it reads the theme anew.
    virtual void ApplicationThemeChanged() = 0;
    // Passes the change to the open forms: each gets CM_QVXTHEMECHANGED; a visible one then
    // gives CM_QVXTHEMECHANGED to its direct controls, WM_THEMECHANGED to every windowed
    // control below it whose window exists (depth first), and, unless qvxOnly, WM_THEMECHANGED
    // to itself.
    virtual void NotifyForms(bool qvxOnly) = 0;
};

// The environment of this build (see above).
IQVXThemeEnvironment& PlatformThemeEnvironment();

using TQVXThemeChangeHandler = TMethod<void()>;

class TQVXApplication {
public:
    TQVXApplication() = default;
    TQVXApplication(const TQVXApplication&) = delete;
    TQVXApplication& operator=(const TQVXApplication&) = delete;

    // [aoMouseCtrlActive, aoLogAlwaysClear, aoLogHeader, aoLogNr] by default.
    TQVXApplicationOptions GetOptions() const noexcept { return m_options; }
    void SetOptions(TQVXApplicationOptions options) noexcept { m_options = options; }

    // The mode that components with ThemeGlobalMode set follow instead of their own. A change
    // runs DoThemeChange.
    TQVXThemeMode GetThemeGlobalMode() const noexcept { return m_globalThemeMode; }
    void SetThemeGlobalMode(TQVXThemeMode mode);

    // The stored switch, true by default, as far as the platform themes this program now.
    bool GetUseXPThemes();
    // Turning it on where no visual style is active changes nothing. A change tells the
    // platform (theme properties on, or off unless UseXPThemesQVXOnly) and runs DoThemeChange.
    void SetUseXPThemes(bool use);
    // Only the library's own controls follow the theme: forms get no WM_THEMECHANGED.
    bool GetUseXPThemesQVXOnly() const noexcept { return m_qvxOnly; }
    void SetUseXPThemesQVXOnly(bool qvxOnly);
    // The platform can theme and a visual style is active.
    bool GetXPThemesSupported();
    // ttmNone always, ttmPlatform where the platform can theme, ttmNative never (no renderer
    // comes with the library).
    bool GetThemeModeSupported(TQVXThemeMode mode);
    // Only stored.
    bool GetXPManifestAvailable() const noexcept { return m_manifest; }
    void SetXPManifestAvailable(bool available) noexcept { m_manifest = available; }
    bool GetThemeUseColorProperty() const noexcept { return m_themeUseColorProperty; }
    void SetThemeUseColorProperty(bool use) noexcept { m_themeUseColorProperty = use; }

    // Passes a theme change to the open forms (IQVXThemeEnvironment::NotifyForms), then runs
    // the theme-change handlers in the order they were added.
    void DoThemeChange();
    // A handler already added is not added twice.
    void AddThemeChangeHandler(const TQVXThemeChangeHandler& handler);
    void RemoveThemeChangeHandler(const TQVXThemeChangeHandler& handler);

    IQVXThemeEnvironment& GetThemeEnvironment() const noexcept { return *m_environment; }
    // Tests put their own in; null goes back to PlatformThemeEnvironment().
    void SetThemeEnvironment(IQVXThemeEnvironment* environment) noexcept;

private:
    TQVXApplicationOptions m_options{aoMouseCtrlActive, aoLogAlwaysClear, aoLogHeader, aoLogNr};
    TQVXThemeMode m_globalThemeMode = ttmPlatform;
    bool m_useXPThemes = true;
    bool m_qvxOnly = false;
    bool m_manifest = false;
    bool m_themeUseColorProperty = true;
    IQVXThemeEnvironment* m_environment = &PlatformThemeEnvironment();
    std::vector<TQVXThemeChangeHandler> m_themeChangeHandlers;
};

TQVXApplication& QVXApplication();

} // namespace qvx
