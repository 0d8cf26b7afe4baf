/*
 * Draws and measures visual-style elements through the uxtheme API, with one cached theme handle
 * for each element kind. Every drawing call or query first asks Theme, which returns null when
 * styles are off or the element is out of range. In that case the call returns false, so callers
 * can fall back to classic drawing. Theme handles are opened on first use without a window and
 * kept until UpdateThemes closes them all, so the next use opens them again. GetStyleColor answers
 * from fixed system colours without any theme, and StyleServices hands out one shared instance.
 */
#include <platform/graphics/StyleServices.h>

#include <uxtheme.h>

#include <algorithm>

namespace qvx {

void CloseThemeHandle(HTHEME handle) noexcept {
    ::CloseThemeData(handle);
}

namespace {

RECT ToRECT(const TRect& r) {
    return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

TRect FromRECT(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Reinterprets UTF-16 text as wchar_t, which is 16 bits on Windows.
const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// Lengths are capped at INT32_MAX because the theme calls take an int count; the explicit length
// means the text need not end with a zero.
int TextLength(StringView text) {
    return static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX));
}

} // namespace

bool TStyleServices::Enabled() const {
    // Available() must hold, and the system must report both that the application is themed and
    // that a theme is active.
    return Available() && ::IsAppThemed() && ::IsThemeActive();
}

HTHEME TStyleServices::Theme(TThemedElement element) {
    // The element index is checked before m_themes is indexed, and with styles disabled no handle
    // is ever opened.
    if (static_cast<int>(element) >= ThemedElementCount || !Enabled())
        return nullptr;
    TThemeHandle& theme = m_themes[element];
    if (!theme.Valid())
        theme.Reset(::OpenThemeData(nullptr, Wide(ThemeClassName(element))));
    return theme.Get();
}

void TStyleServices::UpdateThemes() {
    // Closing every cached handle makes the next Theme call for each element open it afresh.
    for (TThemeHandle& theme : m_themes)
        theme.Reset();
}

bool TStyleServices::DrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r,
                                 const TRect* clip) {
    HTHEME theme = Theme(details.Element);
    if (!theme)
        return false;
    RECT rc = ToRECT(r);
    // clipRc exists only to have an address to pass; without a clip the call gets null.
    RECT clipRc = clip ? ToRECT(*clip) : RECT{};
    return SUCCEEDED(::DrawThemeBackground(theme, dc, details.Part, details.State, &rc,
                                           clip ? &clipRc : nullptr));
}

bool TStyleServices::DrawText(HDC dc, const TThemedElementDetails& details, StringView text,
                              const TRect& r, DWORD flags, DWORD flags2) {
    HTHEME theme = Theme(details.Element);
    if (!theme)
        return false;
    RECT rc = ToRECT(r);
    // A failed HRESULT and a missing theme both give false.
    return SUCCEEDED(::DrawThemeText(theme, dc, details.Part, details.State, Wide(text.data()),
                                     TextLength(text), flags, flags2, &rc));
}

bool TStyleServices::MeasureText(HDC dc, const TThemedElementDetails& details, StringView text,
                                 DWORD flags, const TRect* bounds, TRect& extent) {
    HTHEME theme = Theme(details.Element);
    if (!theme)
        return false;
    RECT boundsRc = bounds ? ToRECT(*bounds) : RECT{};
    RECT result{};
    // extent is written only on success; on false it keeps the caller's value.
    if (FAILED(::GetThemeTextExtent(theme, dc, details.Part, details.State, Wide(text.data()),
                                    TextLength(text), flags, bounds ? &boundsRc : nullptr,
                                    &result)))
        return false;
    extent = FromRECT(result);
    return true;
}

bool TStyleServices::GetElementColor(const TThemedElementDetails& details, TElementColor kind,
                                     TColor& color) {
    // The theme property is FirstElementColorProperty plus kind, so the colour kinds follow
    // consecutive theme colour properties in order.
    if (static_cast<int>(kind) >= ElementColorCount)
        return false;
    HTHEME theme = Theme(details.Element);
    if (!theme)
        return false;
    COLORREF value = 0;
    if (FAILED(::GetThemeColor(theme, details.Part, details.State, FirstElementColorProperty + kind,
                               &value)))
        return false;
    // The RGB value from the theme becomes a TColor unchanged.
    color = static_cast<TColor>(value);
    return true;
}

bool TStyleServices::GetElementSize(HDC dc, const TThemedElementDetails& details, TElementSize kind,
                                    TSize& size, const TRect* bounds) {
    HTHEME theme = Theme(details.Element);
    if (!theme)
        return false;
    // kind indexes this table, capped at esStretch by the min below.
    static constexpr THEMESIZE Kinds[] = {TS_MIN, TS_TRUE, TS_DRAW};
    RECT rc = bounds ? ToRECT(*bounds) : RECT{};
    SIZE result{};
    if (FAILED(::GetThemePartSize(theme, dc, details.Part, details.State, bounds ? &rc : nullptr,
                                  Kinds[std::min<int>(kind, esStretch)], &result)))
        return false;
    size = {result.cx, result.cy};
    return true;
}

bool TStyleServices::GetElementContentRect(HDC dc, const TThemedElementDetails& details,
                                           const TRect& bounds, TRect& content) {
    HTHEME theme = Theme(details.Element);
    if (!theme)
        return false;
    RECT rc = ToRECT(bounds);
    RECT result{};
    if (FAILED(
            ::GetThemeBackgroundContentRect(theme, dc, details.Part, details.State, &rc, &result)))
        return false;
    content = FromRECT(result);
    return true;
}

// Works even when styles are off, since no theme is involved; every kind not listed gets
// clBtnFace.
TColor TStyleServices::GetStyleColor(TStyleColor kind) const noexcept {
    switch (kind) {
    case scBorder:
        return clWindowFrame;
    case scEdit:
    case scListBox:
        return clWindow;
    case scButtonNormal:
    case scEditDisabled:
    case scPanel:
    case scWindow:
    default:
        return clBtnFace;
    }
}

TStyleServices& StyleServices() {
    // A function-local static, built on the first call and shared by every later one.
    static TStyleServices services;
    return services;
}

} // namespace qvx
