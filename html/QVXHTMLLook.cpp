/*
 * Works out the colour, background and font style the painter uses for one item, from the data,
 * the item and the caller's paint colours. Text runs go through QVXHTMLTextLook, which ends with
 * the contrast step of QVXHTMLAdjustColor. List marks go through QVXHTMLMarkLook, which applies no
 * contrast step and ignores selection and links.
 */
#include <html/QVXHTMLLook.h>

#include <themes/QVXGraphicsMath.h>

namespace qvx {

TColor QVXHTMLAdjustColor(TColor color, TColor adjustFrom, TQVXColorToRGB toRGB) {
    // Both colours go through toRGB first, so system colours are compared by their real values.
    // Bits 8 to 15 of the HLS value are taken as the lightness.
    const int lightness = (ColorToHLS(toRGB(adjustFrom)) >> 8) & 0xFF;
    // Dark text on a light background is darkened further, anything else lightened.
    return lightness > 160 ? DarkenRGB(toRGB(color), 50) : LightenRGB(toRGB(color), 50);
}

TQVXHTMLLookColors QVXHTMLTextLook(const TQVXHTMLData& data, const TQVXHTMLItem& item,
                                   const TQVXHTMLPaintColors& colors, TQVXColorToRGB toRGB) {
    TQVXHTMLLookColors look;
    const bool ownColors = item.GetFontTagCount() != 0;
    look.Style = item.GetFontStyle();
    // Selection is compared by address, so only that exact item is drawn selected.
    if (data.GetSelectedItem() == &item) {
        look.BgColor = colors.UseOverColors ? colors.SelBkColor : data.GetHighlightBgColor();
        look.Color = colors.UseOverColors ? colors.SelColor : data.GetHighlightColor();
    } else {
        if (colors.UseOverColors)
            look.BgColor = ownColors ? item.GetFontBgColor() : colors.BkColor;
        else
            look.BgColor = item.GetFontBgColor();
        look.Color = colors.UseOverColors && !ownColors ? colors.Color : item.GetFontColor();
        if (item.IsLink()) {
            // Links keep their colour whatever the caller overrides.
            look.Style = data.GetLinkStyle();
            // This runs after the override choice and replaces its colour, so links ignore Color
            // but keep the background chosen above.
            look.Color = item.GetFontColor() == clNone ? data.GetLinkColor() : item.GetFontColor();
        }
    }
    // The contrast step also applies to selected runs and links.
    if (colors.AdjustFromColor != clNone)
        look.Color = QVXHTMLAdjustColor(look.Color, colors.AdjustFromColor, toRGB);
    return look;
}

TQVXHTMLLookColors QVXHTMLMarkLook(const TQVXHTMLItem& item, const TQVXHTMLPaintColors& colors) {
    TQVXHTMLLookColors look;
    look.Style = item.GetFontStyle();
    if (colors.UseOverColors && item.GetFontTagCount() == 0) {
        look.Color = colors.Color;
        look.BgColor = colors.BkColor;
    } else {
        look.Color = item.GetFontColor();
        look.BgColor = item.GetFontBgColor();
    }
    return look;
}

} // namespace qvx
