// The platform's style services: a thin layer over the visual-styles library (Windows only).
//
//   TElementColor    colour kinds of an element, in the order of the theme colour properties
//                    from 3801 (border colour) on
//   TElementSize     esMinimum, esActual, esStretch (the theme size kinds)
//   TStyleColor      colours of control kinds that the active style decides
//   TStyleServices   theme handles per element kind (opened when first used, closed when the
//                    theme changes), drawing, measuring and colours of element details
//   StyleServices()  the process-wide instance
//
// The platform has no style engine of its own: the active style is always the system's, so
// a custom style is never active and system and style colours are the system colours.
#pragma once

#include <platform/base/Colors.h>
#include <platform/base/Geometry.h>
#include <platform/base/Strings.h>
#include <platform/graphics/ThemedElements.h>
#include <platform/system/Handles.h>

#include <windows.h>

#include <cstdint>

namespace qvx {

enum TElementColor : std::uint8_t {
    ecBorderColor,
    ecFillColor,
    ecTextColor,
    ecEdgeLightColor,
    ecEdgeHighLightColor,
    ecEdgeShadowColor,
    ecEdgeDkShadowColor,
    ecEdgeFillColor,
    ecTransparentColor,
    ecGradientColor1,
    ecGradientColor2,
    ecGradientColor3,
    ecGradientColor4,
    ecGradientColor5,
    ecShadowColor,
    ecGlowColor,
    ecTextBorderColor,
    ecTextShadowColor,
    ecGlyphTextColor,
    ecGlyphTransparentColor,
    ecFillColorHint,
    ecBorderColorHint,
    ecAccentColorHint,
    ecTextColorHint,
    ecHeading1TextColor,
    ecHeading2TextColor,
    ecBodyTextColor,
};
constexpr int ElementColorCount = ecBodyTextColor + 1;
// The theme colour property of ecBorderColor; the others follow in order.
constexpr int FirstElementColorProperty = 3801;

enum TElementSize : std::uint8_t { esMinimum, esActual, esStretch };

enum TStyleColor : std::uint8_t {
    scBorder,
    scButtonNormal,
    scEdit,
    scEditDisabled,
    scListBox,
    scPanel,
    scWindow,
};

class TStyleServices {
public:
    TStyleServices() = default;
    TStyleServices(const TStyleServices&) = delete;
    TStyleServices& operator=(const TStyleServices&) = delete;

    // The visual-styles library is there (it is from Windows XP on, and the program links it).
    bool Available() const noexcept { return true; }
    // Available, the program themed and a theme active, asked now.
    bool Enabled() const;
    bool IsSystemStyle() const noexcept { return true; }
    bool CustomStyleActive() const noexcept { return false; }

    // The element kind's theme handle, opened on first use; null while themes are off or for
    // a kind the theme does not know. Valid until UpdateThemes.
    HTHEME Theme(TThemedElement element);
    // Closes every handle, so that the next use reads the theme anew (after WM_THEMECHANGED).
    void UpdateThemes();

    // Each answers false (and draws nothing) when the theme call fails or themes are off.
    bool DrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r,
                     const TRect* clip = nullptr);
    bool DrawText(HDC dc, const TThemedElementDetails& details, StringView text, const TRect& r,
                  DWORD flags, DWORD flags2 = 0);
    bool MeasureText(HDC dc, const TThemedElementDetails& details, StringView text, DWORD flags,
                     const TRect* bounds, TRect& extent);
    bool GetElementColor(const TThemedElementDetails& details, TElementColor kind, TColor& color);
    bool GetElementSize(HDC dc, const TThemedElementDetails& details, TElementSize kind,
                        TSize& size, const TRect* bounds = nullptr);
    bool GetElementContentRect(HDC dc, const TThemedElementDetails& details, const TRect& bounds,
                               TRect& content);

    // The system style's colours are the system colours themselves.
    TColor GetSystemColor(TColor color) const noexcept { return color; }
    TColor GetStyleColor(TStyleColor kind) const noexcept;

private:
    TThemeHandle m_themes[ThemedElementCount];
};

TStyleServices& StyleServices();

} // namespace qvx
