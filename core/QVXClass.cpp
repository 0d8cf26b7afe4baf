#include <core/QVXClass.h>

#include <algorithm>

namespace qvx {

#ifndef _WIN32
namespace {

// Without the visual-styles library nothing can be themed and no form exists.
class TNoThemeEnvironment final : public IQVXThemeEnvironment {
public:
    bool StylesAvailable() override { return false; }
    bool ThemeActive() override { return false; }
    bool ThemesInUse() override { return false; }
    void SetAppProperties(unsigned) override {}
    void ApplicationThemeChanged() override {}
    void NotifyForms(bool) override {}
};

} // namespace

IQVXThemeEnvironment& PlatformThemeEnvironment() {
    static TNoThemeEnvironment environment;
    return environment;
}
#endif

void TQVXApplication::SetThemeGlobalMode(TQVXThemeMode mode) {
    if (mode == m_globalThemeMode)
        return;
    m_globalThemeMode = mode;
    DoThemeChange();
}

bool TQVXApplication::GetUseXPThemes() {
    return m_useXPThemes && m_environment->StylesAvailable() && m_environment->ThemesInUse();
}

void TQVXApplication::SetUseXPThemes(bool use) {
    if (use == m_useXPThemes || (use && !GetXPThemesSupported()))
        return;
    m_useXPThemes = use;
    if (!m_environment->StylesAvailable())
        return;
    m_environment->ApplicationThemeChanged();
    if (use)
        m_environment->SetAppProperties(QVXThemeAppPropertiesAll);
    else if (!m_qvxOnly)
        m_environment->SetAppProperties(0);
    DoThemeChange();
}

void TQVXApplication::SetUseXPThemesQVXOnly(bool qvxOnly) {
    if (qvxOnly == m_qvxOnly)
        return;
    m_qvxOnly = qvxOnly;
    if (qvxOnly && m_globalThemeMode != ttmPlatform) {
        m_environment->SetAppProperties(QVXThemeAppPropertiesAll);
        DoThemeChange();
    }
}

bool TQVXApplication::GetXPThemesSupported() {
    return m_environment->StylesAvailable() && m_environment->ThemeActive();
}

bool TQVXApplication::GetThemeModeSupported(TQVXThemeMode mode) {
    switch (mode) {
    case ttmNone:
        return true;
    case ttmPlatform:
        return m_environment->StylesAvailable();
    default:
        return false;
    }
}

void TQVXApplication::DoThemeChange() {
    m_environment->NotifyForms(m_qvxOnly);
    // A handler may add or remove handlers: run a copy, skipping those removed meanwhile.
    const std::vector<TQVXThemeChangeHandler> handlers = m_themeChangeHandlers;
    for (const TQVXThemeChangeHandler& handler : handlers) {
        if (std::find(m_themeChangeHandlers.begin(), m_themeChangeHandlers.end(), handler) !=
            m_themeChangeHandlers.end())
            handler.Fire();
    }
}

void TQVXApplication::AddThemeChangeHandler(const TQVXThemeChangeHandler& handler) {
    if (!handler.Assigned())
        return;
    if (std::find(m_themeChangeHandlers.begin(), m_themeChangeHandlers.end(), handler) ==
        m_themeChangeHandlers.end())
        m_themeChangeHandlers.push_back(handler);
}

void TQVXApplication::RemoveThemeChangeHandler(const TQVXThemeChangeHandler& handler) {
    auto it = std::find(m_themeChangeHandlers.begin(), m_themeChangeHandlers.end(), handler);
    if (it != m_themeChangeHandlers.end())
        m_themeChangeHandlers.erase(it);
}

void TQVXApplication::SetThemeEnvironment(IQVXThemeEnvironment* environment) noexcept {
    m_environment = environment ? environment : &PlatformThemeEnvironment();
}

TQVXApplication& QVXApplication() {
    static TQVXApplication application;
    return application;
}

} // namespace qvx
