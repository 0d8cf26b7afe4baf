// Theme services of the library (Windows only; the rules that need no window are in
// QVXThemeRules.h).
//
//   TQVXFormThemeProviderOption(s)   options of a renderer's form theme providers
//   TQVXThemeRenderer                the abstract renderer that ttmNative draws with: the
//                                    extension point for a theme engine of the library's own
//   TQVXThemesControllerBase         base of the components that own and switch a renderer
//   TQVXThemeServices                the process-wide theme services: the theme-mode rule,
//                                    renderer registration and selection, every themed query and
//                                    drawing call in the three modes, and a hidden window that
//                                    passes the platform's theme changes on to the forms
//   QVXThemeServices()               the instance, made on first use, freed at exit
//   QVX_THEMED_DETAIL_ENUMERATIONS   the detail enumerations DrawElement takes, as an X-macro
// The graphics helpers (QVXGraphics.h) come with this header: the unit is the theme services
// and the helpers together.
#pragma once

#include <core/QVXClass.h>
#include <core/QVXCustomComponent.h>
#include <platform/base/Classes.h>
#include <platform/base/Colors.h>
#include <platform/base/Geometry.h>
#include <platform/base/Sets.h>
#include <platform/graphics/ThemedElements.h>
#include <platform/system/Handles.h>
#include <platform/text/StringList.h>
#include <themes/QVXGraphics.h>
#include <themes/QVXThemeRules.h>

#include <windows.h>

#include <cstdint>

namespace qvx {

template <typename Owner> struct THiddenWindowOf;

enum TQVXFormThemeProviderOption : std::uint8_t { ftpShowSysButton, ftpThemedNCArea };
using TQVXFormThemeProviderOptions = TSet<TQVXFormThemeProviderOption, std::uint8_t>;

// The enumerations with a DrawElement overload each, in the order of the renderer's slots.
#define QVX_THEMED_DETAIL_ENUMERATIONS(X)                                                          \
    X(TThemedButton)                                                                               \
    X(TThemedComboBox)                                                                             \
    X(TThemedEdit)                                                                                 \
    X(TThemedExplorerBar)                                                                          \
    X(TThemedProgress)                                                                             \
    X(TThemedScrollBar)                                                                            \
    X(TThemedSpin)                                                                                 \
    X(TThemedStatus)                                                                               \
    X(TThemedTab)                                                                                  \
    X(TThemedToolBar)                                                                              \
    X(TThemedToolTip)                                                                              \
    X(TThemedTrackBar)                                                                             \
    X(TThemedWindow)                                                                               \
    X(TThemedListview)                                                                             \
    X(TThemedHeader)                                                                               \
    X(TThemedTreeview)

class TQVXThemesControllerBase;

// The library itself has no concrete renderer. The operations mirror those of the theme
// services, without the mode.
class TQVXThemeRenderer : public TObject {
public:
    QVX_CLASS_NAME(TQVXThemeRenderer)

    virtual bool GetEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual String GetActiveThemeName() const = 0;
    virtual String GetActiveColorSchemeName() const = 0;
    virtual TQVXFormThemeProviderOptions GetFormThemeProviderOptions() const { return {}; }
    virtual bool GetFormThemeProvidersEnabled() const { return false; }
    virtual void SetFormThemeProviderOptions(TQVXFormThemeProviderOptions) {}
    virtual void SetFormThemeProvidersEnabled(bool) {}
    // Raises "TQVXThemesRenderer.Controller method is not implemented!".
    virtual TQVXThemesControllerBase* Controller() const;
    // Raises "TQVXThemesRenderer.Init method is not implemented!".
    virtual void Init();
    // The name the renderer is registered and selected by; empty in the base class.
    virtual String GetThemeRendererName() const { return {}; }

    virtual bool ActivateColorScheme(const String& colorScheme, bool apply) = 0;
    virtual bool ActivateTheme(const String& fileName, const String& colorScheme) = 0;
    virtual bool ActivateDefaultTheme(const String& colorScheme, bool apply) = 0;
    virtual void DeactivateTheme() = 0;

    virtual TRect ContentRect(HDC dc, const TThemedElementDetails& details,
                              const TRect& boundingRect) = 0;
    virtual bool GetThemeBackgroundExtent(HDC dc, TThemedElement detail, int partId, int stateId,
                                          const TRect& contentRect, TRect& extentRect) = 0;
    virtual TColor GetThemeColor(TThemedElement detail, int partId, int stateId, int propId) = 0;
    virtual bool GetThemeFont(HDC dc, TThemedElement detail, int partId, int stateId, int propId,
                              LOGFONTW& font) = 0;
    virtual bool GetThemePartSize(HDC dc, TThemedElement detail, int partId, int stateId,
                                  TSize& size) = 0;
    virtual TColor GetThemeSysColor(TThemedElement detail, int colorId) = 0;
    virtual int GetThemeSysSize(TThemedElement detail, int sizeId) = 0;
    virtual bool GetThemeTextExtent(HDC dc, TThemedElement detail, int partId, int stateId,
                                    StringView text, int charCount, DWORD textFlags,
                                    const TRect* boundingRect, TRect& extentRect) = 0;
    // 1 while Enabled, else 0.
    virtual std::uintptr_t GetCurrentThemeHandle() const { return GetEnabled() ? 1 : 0; }
    virtual void RegisterFormThemeProvider(TObject*) {}
    virtual void UnregisterFormThemeProvider(TObject*) {}

#define QVX_DECLARE_RENDERER_DRAW_ELEMENT(Enumeration)                                             \
    virtual void DrawElement(HDC dc, Enumeration detail, TRect& r) = 0;                            \
    virtual void DrawElement(HDC dc, Enumeration detail, TRect& r, const TRect* clipRect) = 0;
    QVX_THEMED_DETAIL_ENUMERATIONS(QVX_DECLARE_RENDERER_DRAW_ELEMENT)
#undef QVX_DECLARE_RENDERER_DRAW_ELEMENT
    virtual void DrawElement(HDC dc, const TThemedElementDetails& details, TRect& r,
                             const TRect* clipRect) = 0;
    virtual void DrawThemeParentBackground(HWND window, HDC dc, const TRect* r) = 0;
    virtual bool DrawThemeEdge(HDC dc, TThemedElement detail, int partId, int stateId,
                               TRect& destRect, UINT edge, UINT flags, TRect* contentRect) = 0;
    virtual bool DrawThemeText(HDC dc, TThemedElement detail, int partId, int stateId,
                               StringView text, int charCount, DWORD textFlags, DWORD textFlags2,
                               TRect& r) = 0;
};

class TQVXThemesControllerBase : public TQVXCustomComponent {
public:
    QVX_CLASS_NAME(TQVXThemesControllerBase)
    // Enabled by default.
    explicit TQVXThemesControllerBase(TComponent* owner);

    bool GetEnabled() const noexcept { return m_enabled; }
    // Stores the value; then the renderer (ThemeRenderer) is switched on or off, and when on it
    // becomes the theme services' current renderer.
    void SetEnabled(bool enabled);
    TQVXThemeRenderer* ThemeRenderer() { return GetThemeRenderer(); }

    // Raise "<class name>.RegisterController method undefined!" (and Unregister...).
    virtual void RegisterController();
    virtual void UnregisterController();
    // Raises "TQVXThemesControllerBase.GetThemeRenderer method is not implemented!".
    virtual TQVXThemeRenderer* GetThemeRenderer();
    virtual TQVXFormThemeProviderOptions GetFormThemeProviderOptions() const { return m_options; }
    virtual bool GetFormThemeProvidersEnabled() const { return m_providersEnabled; }
    virtual void SetFormThemeProviderOptions(TQVXFormThemeProviderOptions options) {
        m_options = options;
    }
    virtual void SetFormThemeProvidersEnabled(bool enabled) { m_providersEnabled = enabled; }

protected:
    // Every insertion reported to the controller registers it; its own removal unregisters it.
    // (The platform's components report to their owner: the controller hears of the
    // components it owns.)
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool m_enabled = true;
    bool m_providersEnabled = false;
    TQVXFormThemeProviderOptions m_options;
};

class TQVXThemeServices : public TObject {
public:
    QVX_CLASS_NAME(TQVXThemeServices)
    // Takes the snapshot of whether themes are in use, and makes the hidden window on this
    // thread (which must be the user-interface thread).
    TQVXThemeServices();
    ~TQVXThemeServices() override;

    // --- mode rule -------------------------------------------------------------------------
    TQVXThemeMode UseTheme(TQVXThemeMode value);
    bool ThemesEnabled(TQVXThemeMode value);

    // --- renderers -------------------------------------------------------------------------
    // Lists the renderer under its name (a name listed already is listed again) and selects it
    // when none is current. Null is ignored. The services do not own renderers.
    void RegisterThemeRenderer(TQVXThemeRenderer* renderer);
    // Removes every entry of the renderer; when it was current, none is current afterwards and
    // the change is applied.
    void UnregisterThemeRenderer(TQVXThemeRenderer* renderer);
    // Case-insensitive; makes the renderer current, activates its default theme and applies the
    // change. Unknown names, indexes outside the list and entries without renderer are ignored.
    void SelectThemeRenderer(const String& rendererName);
    void SelectThemeRenderer(int rendererIndex);
    // Through the current renderer; false (or nothing) without one.
    bool ActivateColorScheme(const String& colorScheme);
    bool ActivateTheme(const String& fileName, const String& colorScheme);
    void DeactivateTheme();
    // The application's DoThemeChange.
    void ApplyThemeChange();

    bool GetSystemThemeIsChanging() const noexcept { return m_systemThemeIsChanging; }
    TQVXThemeRenderer* GetCurrentRenderer() const noexcept { return m_currentRenderer; }
    const TStringList& GetAvailableRenderers() const noexcept { return m_availableRenderers; }
    bool GetSubstToolBarToButton() const noexcept { return m_substToolBarToButton; }
    void SetSubstToolBarToButton(bool value);
    // The hidden window that receives the platform's theme changes.
    HWND GetHandle() const noexcept { return m_window.Get(); }

    // Raised after every theme change the application passes on to the forms.
    TNotifyEvent OnThemeChange;

    // --- queries and drawing ---------------------------------------------------------------
    // Each starts with UseTheme(theme): ttmPlatform asks the style services or the theme API,
    // ttmNative the current renderer, ttmNone gives the unthemed answer and draws nothing.
    TColor GetThemeColor(TQVXThemeMode theme, TThemedElement detail, int partId, int stateId,
                         int propId);
    TColor GetThemeColor(TQVXThemeMode theme, const TThemedElementDetails& details, int propId);
    TColor GetThemeSysColor(TQVXThemeMode theme, TThemedElement detail, int colorId);
    bool GetThemeFont(TQVXThemeMode theme, HDC dc, TThemedElement detail, int partId, int stateId,
                      int propId, LOGFONTW& font);
    // charCount below 0 or beyond the text means the whole text.
    bool GetThemeTextExtent(TQVXThemeMode theme, HDC dc, TThemedElement detail, int partId,
                            int stateId, StringView text, int charCount, DWORD textFlags,
                            const TRect* boundingRect, TRect& extentRect);
    bool GetThemeTextExtent(TQVXThemeMode theme, HDC dc, const TThemedElementDetails& details,
                            StringView text, int charCount, DWORD textFlags,
                            const TRect* boundingRect, TRect& extentRect);
    bool GetThemeBackgroundExtent(TQVXThemeMode theme, HDC dc, TThemedElement detail, int partId,
                                  int stateId, const TRect& contentRect, TRect& extentRect);
    bool GetThemeBackgroundExtent(TQVXThemeMode theme, HDC dc, const TThemedElementDetails& details,
                                  const TRect& contentRect, TRect& extentRect);
    bool GetThemePartSize(TQVXThemeMode theme, HDC dc, TThemedElement detail, int partId,
                          int stateId, TSize& size);
    bool GetThemePartSize(TQVXThemeMode theme, HDC dc, const TThemedElementDetails& details,
                          TSize& size);
    bool GetThemePartSizeNew(TQVXThemeMode theme, HDC dc, TThemedElement detail, int partId,
                             int stateId, TSize& size);
    bool GetThemePartSizeNew(TQVXThemeMode theme, HDC dc, const TThemedElementDetails& details,
                             TSize& size);
    int GetThemeSysSize(TQVXThemeMode theme, TThemedElement detail, int sizeId);
    TRect ContentRect(TQVXThemeMode theme, HDC dc, const TThemedElementDetails& details,
                      const TRect& boundingRect);
    void DrawThemeParentBackground(TQVXThemeMode theme, HWND window, HDC dc, const TRect* r);
#define QVX_DECLARE_SERVICES_DRAW_ELEMENT(Enumeration)                                             \
    void DrawElement(TQVXThemeMode theme, HDC dc, Enumeration detail, const TRect& r,              \
                     const TRect* clipRect = nullptr);
    QVX_THEMED_DETAIL_ENUMERATIONS(QVX_DECLARE_SERVICES_DRAW_ELEMENT)
#undef QVX_DECLARE_SERVICES_DRAW_ELEMENT
    void DrawElement(TQVXThemeMode theme, HDC dc, const TThemedElementDetails& details,
                     const TRect& r, const TRect* clipRect = nullptr);
    bool DrawThemeEdge(TQVXThemeMode theme, HDC dc, TThemedElement detail, int partId, int stateId,
                       const TRect& destRect, UINT edge, UINT flags, TRect* contentRect);
    // A disabled tool-bar button's text (tool bar, part 1, state 4) is drawn with the button
    // element while SubstToolBarToButton is set.
    void DrawThemeText(TQVXThemeMode theme, HDC dc, const TThemedElementDetails& details,
                       StringView text, int charCount, DWORD textFlags, DWORD textFlags2,
                       const TRect& r);

    // Independent of the mode. aElement and aDetail are ordinals of TThemedElement and of the
    // element's detail enumeration; a kind without an enumeration gives part 0, state 0.
    static TThemedElementDetails GetDetails(int element, int detail);
    static int GetDetailOrd(const TThemedElementDetails& details) {
        return QVXDetailOrd(details);
    }

private:
    friend struct THiddenWindowOf<TQVXThemeServices>;
    bool HiddenWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void WMThemeChanged();
    void ThemeChanged();
    TQVXThemeFacts Facts();
    template <typename Enumeration>
    void DrawDetail(TQVXThemeMode theme, HDC dc, Enumeration detail, const TRect& r,
                    const TRect* clipRect);

    TWindowHandle m_window;
    bool m_systemThemeIsChanging = false;
    bool m_useThemes = false;
    TQVXThemeRenderer* m_currentRenderer = nullptr;
    TStringList m_availableRenderers;
    bool m_substToolBarToButton = true;
    TQVXThemeChangeHandler m_themeChangeHandler;
};

TQVXThemeServices& QVXThemeServices();

} // namespace qvx
