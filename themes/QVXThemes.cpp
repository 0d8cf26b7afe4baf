/*
 * Implements the theme services, the renderer and the controller base on Windows. Every query and
 * drawing call first passes the requested mode through UseTheme, which reads fresh facts.
 * ttmPlatform then goes to the style services or the uxtheme API, ttmNative goes to the current
 * renderer, and ttmNone gives a fixed unthemed answer. Renderers are listed by name; selecting,
 * unregistering or deactivating one triggers the application's DoThemeChange. A hidden window
 * hears WM_THEMECHANGED, refreshes the style services and passes the change on, and the
 * application's theme-change handler in turn fires OnThemeChange.
 */
#include <themes/QVXThemes.h>

#include <platform/controls/Application.h>
#include <platform/controls/WindowClass.h>
#include <platform/graphics/StyleServices.h>
#include <platform/system/WinError.h>

#include <uxtheme.h>

#include <algorithm>

namespace qvx {

namespace {

// The class name the hidden theme window is made with.
constexpr wchar_t WindowClassName[] = L"QVXThemeServicesWindow";

RECT ToRECT(const TRect& r) {
    return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

TRect FromRECT(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Reinterprets the text's code units as wide characters. Callers pass a count along with it rather
// than relying on a terminator.
const wchar_t* Wide(StringView text) {
    return reinterpret_cast<const wchar_t*>(text.data());
}

// The part of text a character count asks for: all of it for a count below 0 or beyond it.
int CountOf(StringView text, int charCount) {
    // A text longer than the int range is treated as INT32_MAX characters long.
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX));
    return (charCount < 0 || charCount > length) ? length : charCount;
}

// The handle can be null, and every caller that hands it to a theme function other than
// GetThemeSysSize checks it first.
HTHEME ThemeOf(TThemedElement element) {
    return StyleServices().Theme(element);
}

} // namespace

// --- TQVXThemeRenderer -----------------------------------------------------------------------

TQVXThemesControllerBase* TQVXThemeRenderer::Controller() const {
    throw Exception(u"TQVXThemesRenderer.Controller method is not implemented!");
}

void TQVXThemeRenderer::Init() {
    throw Exception(u"TQVXThemesRenderer.Init method is not implemented!");
}

// --- TQVXThemesControllerBase ----------------------------------------------------------------

TQVXThemesControllerBase::TQVXThemesControllerBase(TComponent* owner)
    : TQVXCustomComponent(owner) {}

void TQVXThemesControllerBase::SetEnabled(bool enabled) {
    // The flag is stored before the renderer is looked up, so it holds even when there is no
    // renderer.
    m_enabled = enabled;
    TQVXThemeRenderer* renderer = GetThemeRenderer();
    if (!renderer)
        return;
    renderer->SetEnabled(enabled);
    if (enabled)
        QVXThemeServices().SelectThemeRenderer(renderer->GetThemeRendererName());
}

void TQVXThemesControllerBase::RegisterController() {
    throw Exception(FromUtf8(ClassName()) + u".RegisterController method undefined!");
}

void TQVXThemesControllerBase::UnregisterController() {
    throw Exception(FromUtf8(ClassName()) + u".UnregisterController method undefined!");
}

TQVXThemeRenderer* TQVXThemesControllerBase::GetThemeRenderer() {
    throw Exception(u"TQVXThemesControllerBase.GetThemeRenderer method is not implemented!");
}

void TQVXThemesControllerBase::Notification(TComponent* component, TOperation operation) {
    // The base class is notified first. Then an insertion of any component registers the
    // controller, and any other operation on the controller itself unregisters it.
    TQVXCustomComponent::Notification(component, operation);
    if (operation == TOperation::opInsert)
        RegisterController();
    else if (component == this)
        UnregisterController();
}

// --- TQVXThemeServices -----------------------------------------------------------------------

TQVXThemeServices::TQVXThemeServices() : m_useThemes(StyleServices().Enabled()) {
    // A hidden top-level window: the platform announces theme changes to top-level windows
    // only, so a message-only window would not hear them.
    m_window.Reset(THiddenWindowOf<TQVXThemeServices>::Make(WindowClassName, this, true));
    // Construction fails with the last OS error if the window could not be made.
    if (!m_window.Valid())
        RaiseLastOSError();
    // The handler is kept in a member so the destructor can remove the very same handler.
    m_themeChangeHandler = [this] { ThemeChanged(); };
    QVXApplication().AddThemeChangeHandler(m_themeChangeHandler);
}

TQVXThemeServices::~TQVXThemeServices() {
    // The handler is removed first, so no later theme change fires OnThemeChange on an object
    // being destroyed.
    QVXApplication().RemoveThemeChangeHandler(m_themeChangeHandler);
    if (m_window.Valid())
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
}

bool TQVXThemeServices::HiddenWindowMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    // Every other message returns false and is left unhandled here.
    if (msg != WM_THEMECHANGED)
        return false;
    WMThemeChanged();
    result = 0;
    return true;
}

void TQVXThemeServices::WMThemeChanged() {
    // When the application does not use XP themes, the platform's change is ignored entirely.
    if (!QVXApplication().GetUseXPThemes())
        return;
    // GetSystemThemeIsChanging reads true while UpdateThemes and DoThemeChange run within this
    // call.
    TScopedValue<bool> changing(m_systemThemeIsChanging, true);
    StyleServices().UpdateThemes();
    QVXApplication().DoThemeChange();
}

void TQVXThemeServices::ThemeChanged() {
    // Reached through the handler registered with the application in the constructor.
    OnThemeChange.Fire(this);
}

TQVXThemeFacts TQVXThemeServices::Facts() {
    TQVXThemeFacts facts;
    // These facts are read anew on every call, so the mode follows the current renderer and
    // application state. With no renderer, RendererEnabled is false.
    facts.RendererEnabled = m_currentRenderer && m_currentRenderer->GetEnabled();
    facts.UseXPThemes = QVXApplication().GetUseXPThemes();
    facts.CustomStyleActive = StyleServices().CustomStyleActive();
    facts.UseThemesSnapshot = m_useThemes;
    return facts;
}

TQVXThemeMode TQVXThemeServices::UseTheme(TQVXThemeMode value) {
    // Because ttmNative only comes back with an enabled current renderer, every ttmNative branch
    // below can call m_currentRenderer without a null check.
    return QVXEffectiveThemeMode(value, Facts());
}

bool TQVXThemeServices::ThemesEnabled(TQVXThemeMode value) {
    return QVXThemeModeEnabled(value, Facts());
}

void TQVXThemeServices::RegisterThemeRenderer(TQVXThemeRenderer* renderer) {
    if (!renderer)
        return;
    const String name = renderer->GetThemeRendererName();
    // A duplicate name adds a second entry. Selection below then finds the first entry with that
    // name, which may belong to an earlier renderer.
    m_availableRenderers.AddObject(name, renderer);
    if (!m_currentRenderer)
        SelectThemeRenderer(name);
}

void TQVXThemeServices::UnregisterThemeRenderer(TQVXThemeRenderer* renderer) {
    if (!renderer)
        return;
    // The loop runs backwards so a Delete does not shift the entries still to be visited.
    for (int i = m_availableRenderers.Count() - 1; i >= 0; --i)
        if (m_availableRenderers.GetObject(i) == renderer)
            m_availableRenderers.Delete(i);
    if (m_currentRenderer == renderer) {
        m_currentRenderer = nullptr;
        // With no current renderer, ttmNative requests now resolve through the platform rule, and
        // forms are told to redraw.
        ApplyThemeChange();
    }
}

void TQVXThemeServices::SelectThemeRenderer(const String& rendererName) {
    const int index = m_availableRenderers.IndexOf(rendererName);
    if (index >= 0)
        SelectThemeRenderer(index);
}

void TQVXThemeServices::SelectThemeRenderer(int rendererIndex) {
    if (rendererIndex < 0 || rendererIndex >= m_availableRenderers.Count())
        return;
    // Entries hold plain objects. An entry that is not a renderer gives null here and is ignored.
    auto* renderer =
        dynamic_cast<TQVXThemeRenderer*>(m_availableRenderers.GetObject(rendererIndex));
    if (!renderer)
        return;
    m_currentRenderer = renderer;
    // The default theme is activated with an empty colour scheme and applied, and its result is
    // not checked. The change is applied even so.
    renderer->ActivateDefaultTheme(u"", true);
    ApplyThemeChange();
}

bool TQVXThemeServices::ActivateColorScheme(const String& colorScheme) {
    return m_currentRenderer ? m_currentRenderer->ActivateColorScheme(colorScheme, true) : false;
}

bool TQVXThemeServices::ActivateTheme(const String& fileName, const String& colorScheme) {
    return m_currentRenderer ? m_currentRenderer->ActivateTheme(fileName, colorScheme) : false;
}

void TQVXThemeServices::DeactivateTheme() {
    if (!m_currentRenderer)
        return;
    m_currentRenderer->DeactivateTheme();
    ApplyThemeChange();
}

void TQVXThemeServices::ApplyThemeChange() {
    QVXApplication().DoThemeChange();
}

void TQVXThemeServices::SetSubstToolBarToButton(bool value) {
    // Setting the same value again does not cause a needless theme change.
    if (value == m_substToolBarToButton)
        return;
    m_substToolBarToButton = value;
    ApplyThemeChange();
}

// --- queries ---------------------------------------------------------------------------------

TColor TQVXThemeServices::GetThemeColor(TQVXThemeMode theme, TThemedElement detail, int partId,
                                        int stateId, int propId) {
    switch (UseTheme(theme)) {
    case ttmPlatform: {
        // The colour properties from 3801 on map onto the element colours, counted in a byte.
        const auto kind = static_cast<TElementColor>(
            static_cast<std::uint8_t>(propId - FirstElementColorProperty));
        TColor color = clNone;
        // clNone is returned both when the style services have no such colour and for ttmNone.
        return StyleServices().GetElementColor({detail, partId, stateId}, kind, color) ? color
                                                                                       : clNone;
    }
    case ttmNative:
        return m_currentRenderer->GetThemeColor(detail, partId, stateId, propId);
    default:
        return clNone;
    }
}

TColor TQVXThemeServices::GetThemeColor(TQVXThemeMode theme, const TThemedElementDetails& details,
                                        int propId) {
    return GetThemeColor(theme, details.Element, details.Part, details.State, propId);
}

TColor TQVXThemeServices::GetThemeSysColor(TQVXThemeMode theme, TThemedElement detail,
                                           int colorId) {
    switch (UseTheme(theme)) {
    case ttmPlatform:
        // The window colour is answered with the edit style colour. Any other id is ORed with
        // clSystemColor to form a system colour value.
        if (colorId == COLOR_WINDOW)
            return StyleServices().GetStyleColor(scEdit);
        return StyleServices().GetSystemColor(static_cast<TColor>(colorId | clSystemColor));
    case ttmNative:
        return m_currentRenderer->GetThemeSysColor(detail, colorId);
    default:
        return clNone;
    }
}

bool TQVXThemeServices::GetThemeFont(TQVXThemeMode theme, HDC dc, TThemedElement detail, int partId,
                                     int stateId, int propId, LOGFONTW& font) {
    switch (UseTheme(theme)) {
    case ttmPlatform: {
        HTHEME handle = ThemeOf(detail);
        // Only S_OK counts as success, and the font is written only by the theme API.
        return handle && ::GetThemeFont(handle, dc, partId, stateId, propId, &font) == S_OK;
    }
    case ttmNative:
        return m_currentRenderer->GetThemeFont(dc, detail, partId, stateId, propId, font);
    default:
        return false;
    }
}

bool TQVXThemeServices::GetThemeTextExtent(TQVXThemeMode theme, HDC dc, TThemedElement detail,
                                           int partId, int stateId, StringView text, int charCount,
                                           DWORD textFlags, const TRect* boundingRect,
                                           TRect& extentRect) {
    switch (UseTheme(theme)) {
    case ttmPlatform: {
        // Both platform paths use the clipped count, while the native renderer gets the raw
        // charCount.
        const int count = CountOf(text, charCount);
        // With the system style the theme API measures. A custom style measures through the style
        // services instead.
        if (!StyleServices().CustomStyleActive()) {
            HTHEME handle = ThemeOf(detail);
            if (!handle)
                return false;
            // The bounding rectangle is passed only when one was given, and a null one means no
            // bound.
            RECT bounds = boundingRect ? ToRECT(*boundingRect) : RECT{};
            RECT extent{};
            if (::GetThemeTextExtent(handle, dc, partId, stateId, Wide(text), count, textFlags,
                                     boundingRect ? &bounds : nullptr, &extent) != S_OK)
                return false;
            extentRect = FromRECT(extent);
            return true;
        }
        // The text is cut to the count here, because the style services take a view rather than a
        // count.
        if (StyleServices().MeasureText(dc, {detail, partId, stateId}, text.substr(0, count),
                                        textFlags, boundingRect, extentRect))
            return true;
        // A custom style that cannot measure: the plain extent of the whole text.
        SIZE size{};
        ::GetTextExtentPoint32W(dc, Wide(text), static_cast<int>(text.size()), &size);
        // The fallback always reports success, even if GetTextExtentPoint32W fails and leaves the
        // size at 0 x 0.
        extentRect = QVXTextExtentFallback(size.cx, size.cy, boundingRect);
        return true;
    }
    case ttmNative:
        return m_currentRenderer->GetThemeTextExtent(dc, detail, partId, stateId, text, charCount,
                                                     textFlags, boundingRect, extentRect);
    default:
        return false;
    }
}

bool TQVXThemeServices::GetThemeTextExtent(TQVXThemeMode theme, HDC dc,
                                           const TThemedElementDetails& details, StringView text,
                                           int charCount, DWORD textFlags,
                                           const TRect* boundingRect, TRect& extentRect) {
    return GetThemeTextExtent(theme, dc, details.Element, details.Part, details.State, text,
                              charCount, textFlags, boundingRect, extentRect);
}

bool TQVXThemeServices::GetThemeBackgroundExtent(TQVXThemeMode theme, HDC dc, TThemedElement detail,
                                                 int partId, int stateId, const TRect& contentRect,
                                                 TRect& extentRect) {
    switch (UseTheme(theme)) {
    case ttmPlatform: {
        HTHEME handle = ThemeOf(detail);
        if (!handle)
            return false;
        RECT content = ToRECT(contentRect);
        RECT extent{};
        // The extent is written only on success, and extentRect is left untouched otherwise.
        if (::GetThemeBackgroundExtent(handle, dc, partId, stateId, &content, &extent) != S_OK)
            return false;
        extentRect = FromRECT(extent);
        return true;
    }
    case ttmNative:
        return m_currentRenderer->GetThemeBackgroundExtent(dc, detail, partId, stateId, contentRect,
                                                           extentRect);
    default:
        return false;
    }
}

bool TQVXThemeServices::GetThemeBackgroundExtent(TQVXThemeMode theme, HDC dc,
                                                 const TThemedElementDetails& details,
                                                 const TRect& contentRect, TRect& extentRect) {
    return GetThemeBackgroundExtent(theme, dc, details.Element, details.Part, details.State,
                                    contentRect, extentRect);
}

bool TQVXThemeServices::GetThemePartSize(TQVXThemeMode theme, HDC dc, TThemedElement detail,
                                         int partId, int stateId, TSize& size) {
    switch (UseTheme(theme)) {
    case ttmPlatform: {
        HTHEME handle = ThemeOf(detail);
        SIZE result{};
        // Asks for the true size (TS_TRUE) with no destination rectangle. A missing handle and a
        // failed call both give false, leaving size unchanged.
        if (!handle ||
            ::GetThemePartSize(handle, dc, partId, stateId, nullptr, TS_TRUE, &result) != S_OK)
            return false;
        size = {result.cx, result.cy};
        return true;
    }
    case ttmNative:
        return m_currentRenderer->GetThemePartSize(dc, detail, partId, stateId, size);
    default:
        return false;
    }
}

bool TQVXThemeServices::GetThemePartSize(TQVXThemeMode theme, HDC dc,
                                         const TThemedElementDetails& details, TSize& size) {
    return GetThemePartSize(theme, dc, details.Element, details.Part, details.State, size);
}

bool TQVXThemeServices::GetThemePartSizeNew(TQVXThemeMode theme, HDC dc, TThemedElement detail,
                                            int partId, int stateId, TSize& size) {
    switch (UseTheme(theme)) {
    case ttmPlatform:
        // Unlike GetThemePartSize, the platform path asks the style services for the actual
        // element size. The native path is the same as in GetThemePartSize.
        return StyleServices().GetElementSize(dc, {detail, partId, stateId}, esActual, size);
    case ttmNative:
        return m_currentRenderer->GetThemePartSize(dc, detail, partId, stateId, size);
    default:
        return false;
    }
}

bool TQVXThemeServices::GetThemePartSizeNew(TQVXThemeMode theme, HDC dc,
                                            const TThemedElementDetails& details, TSize& size) {
    return GetThemePartSizeNew(theme, dc, details.Element, details.Part, details.State, size);
}

int TQVXThemeServices::GetThemeSysSize(TQVXThemeMode theme, TThemedElement detail, int sizeId) {
    switch (UseTheme(theme)) {
    case ttmPlatform:
        // Without a handle the theme API answers the unthemed system size.
        return ::GetThemeSysSize(ThemeOf(detail), sizeId);
    case ttmNative:
        return m_currentRenderer->GetThemeSysSize(detail, sizeId);
    default:
        return 0;
    }
}

TRect TQVXThemeServices::ContentRect(TQVXThemeMode theme, HDC dc,
                                     const TThemedElementDetails& details,
                                     const TRect& boundingRect) {
    switch (UseTheme(theme)) {
    case ttmPlatform: {
        TRect content;
        // When the style services cannot compute the content, the bounding rectangle itself is the
        // content, as it is for ttmNone.
        return StyleServices().GetElementContentRect(dc, details, boundingRect, content)
                   ? content
                   : boundingRect;
    }
    case ttmNative:
        return m_currentRenderer->ContentRect(dc, details, boundingRect);
    default:
        return boundingRect;
    }
}

// --- drawing ---------------------------------------------------------------------------------

void TQVXThemeServices::DrawThemeParentBackground(TQVXThemeMode theme, HWND window, HDC dc,
                                                  const TRect* r) {
    switch (UseTheme(theme)) {
    case ttmPlatform: {
        // A null rectangle is passed on as null, so the whole area is drawn.
        RECT rc = r ? ToRECT(*r) : RECT{};
        ::DrawThemeParentBackground(window, dc, r ? &rc : nullptr);
        break;
    }
    case ttmNative:
        m_currentRenderer->DrawThemeParentBackground(window, dc, r);
        break;
    default:
        break;
    }
}

// GetElementDetails turns the enumeration value into element details for the style services. The
// renderer gets the typed value, and a copy of the rectangle because it takes a non-const
// reference.
template <typename Enumeration>
void TQVXThemeServices::DrawDetail(TQVXThemeMode theme, HDC dc, Enumeration detail, const TRect& r,
                                   const TRect* clipRect) {
    switch (UseTheme(theme)) {
    case ttmPlatform:
        StyleServices().DrawElement(dc, GetElementDetails(detail), r, clipRect);
        break;
    case ttmNative: {
        TRect rect = r;
        m_currentRenderer->DrawElement(dc, detail, rect, clipRect);
        break;
    }
    default:
        break;
    }
}

// Expands to one DrawElement overload per enumeration in QVX_THEMED_DETAIL_ENUMERATIONS, each
// forwarding to DrawDetail.
#define QVX_DEFINE_SERVICES_DRAW_ELEMENT(Enumeration)                                              \
    void TQVXThemeServices::DrawElement(TQVXThemeMode theme, HDC dc, Enumeration detail,           \
                                        const TRect& r, const TRect* clipRect) {                   \
        DrawDetail(theme, dc, detail, r, clipRect);                                                \
    }
QVX_THEMED_DETAIL_ENUMERATIONS(QVX_DEFINE_SERVICES_DRAW_ELEMENT)
#undef QVX_DEFINE_SERVICES_DRAW_ELEMENT

void TQVXThemeServices::DrawElement(TQVXThemeMode theme, HDC dc,
                                    const TThemedElementDetails& details, const TRect& r,
                                    const TRect* clipRect) {
    switch (UseTheme(theme)) {
    case ttmPlatform:
        StyleServices().DrawElement(dc, details, r, clipRect);
        break;
    case ttmNative: {
        TRect rect = r;
        m_currentRenderer->DrawElement(dc, details, rect, clipRect);
        break;
    }
    default:
        break;
    }
}

bool TQVXThemeServices::DrawThemeEdge(TQVXThemeMode theme, HDC dc, TThemedElement detail,
                                      int partId, int stateId, const TRect& destRect, UINT edge,
                                      UINT flags, TRect* contentRect) {
    switch (UseTheme(theme)) {
    case ttmPlatform: {
        HTHEME handle = ThemeOf(detail);
        if (!handle)
            return false;
        RECT dest = ToRECT(destRect);
        RECT content{};
        // The content rectangle is asked for only when the caller wants one, and it is written
        // only after S_OK.
        if (::DrawThemeEdge(handle, dc, partId, stateId, &dest, edge, flags,
                            contentRect ? &content : nullptr) != S_OK)
            return false;
        if (contentRect)
            *contentRect = FromRECT(content);
        return true;
    }
    case ttmNative: {
        // A copy is made because the renderer may change the destination rectangle, which the
        // caller passed as const.
        TRect dest = destRect;
        return m_currentRenderer->DrawThemeEdge(dc, detail, partId, stateId, dest, edge, flags,
                                                contentRect);
    }
    default:
        return false;
    }
}

void TQVXThemeServices::DrawThemeText(TQVXThemeMode theme, HDC dc,
                                      const TThemedElementDetails& details, StringView text,
                                      int charCount, DWORD textFlags, DWORD textFlags2,
                                      const TRect& r) {
    TThemedElementDetails drawn = details;
    // The substitution happens before the mode is chosen, so it applies to the platform and the
    // native paths alike.
    if (m_substToolBarToButton && drawn.Element == teToolBar && drawn.Part == 1 && drawn.State == 4)
        drawn.Element = teButton;
    switch (UseTheme(theme)) {
    case ttmPlatform: {
        const int count = CountOf(text, charCount);
        // An enabled non-system style draws through the style services. Otherwise the theme API
        // draws, and nothing is drawn without a handle.
        if (StyleServices().Enabled() && !StyleServices().IsSystemStyle()) {
            StyleServices().DrawText(dc, drawn, text.substr(0, count), r, textFlags);
            break;
        }
        HTHEME handle = ThemeOf(drawn.Element);
        if (!handle)
            break;
        RECT rc = ToRECT(r);
        ::DrawThemeText(handle, dc, drawn.Part, drawn.State, Wide(text), count, textFlags,
                        textFlags2, &rc);
        break;
    }
    case ttmNative: {
        TRect rect = r;
        m_currentRenderer->DrawThemeText(dc, drawn.Element, drawn.Part, drawn.State, text,
                                         charCount, textFlags, textFlags2, rect);
        break;
    }
    default:
        break;
    }
}

TThemedElementDetails TQVXThemeServices::GetDetails(int element, int detail) {
    // An ordinal outside the element range keeps only its low byte as the element. For example, -1
    // gives element 255 with part 0 and state 0.
    if (element < 0 || element >= ThemedElementCount)
        return {static_cast<TThemedElement>(static_cast<std::uint8_t>(element)), 0, 0};
    return ElementDetails(static_cast<TThemedElement>(element), detail);
}

TQVXThemeServices& QVXThemeServices() {
    // Made on the first call and destroyed at exit. Since C++11 its initialization runs once, even
    // with concurrent first calls.
    static TQVXThemeServices services;
    return services;
}

} // namespace qvx
