// The colours and styles the painter gives the items of a text, portable.
//
//   TQVXHTMLPaintColors   the colours a caller passes to DrawTextEx: override colours (used
//                         with UseOverColors), selection colours, and the colour to keep
//                         contrast with (AdjustFromColor; clNone: none)
//   TQVXColorToRGB        resolves system colours to red-green-blue values
//   TQVXHTMLLookColors    text colour, background (clNone: none) and font style of one item
//   QVXHTMLTextLook       the look of a text run or variable
//   QVXHTMLMarkLook       the colours of a list item's bullet or number
//   QVXHTMLAdjustColor    a colour made to stand out against another
//
// Text runs, in full (the data's SelectedItem is "selected"; "own" colours are the item's, and
// a run keeps them under override colours when a font tag gave it a colour, FontTagCount <> 0):
//   background  selected: SelBkColor with UseOverColors, else the data's HighlightBgColor.
//               Others: with UseOverColors the own background when FontTagCount <> 0, else
//               BkColor; without: the own background.
//   colour      selected: SelColor with UseOverColors, else the data's HighlightColor. Others:
//               Color with UseOverColors and FontTagCount = 0, else the own colour.
//   style       the item's; a link that is not selected has the data's LinkStyle and its own
//               colour, or the data's LinkColor when that is clNone, with or without override
//               colours.
//   contrast    with AdjustFromColor not clNone, the colour is darkened by 50 per cent when the
//               lightness of AdjustFromColor (ColorToHLS, 0 to 252) is above 160, else lightened
//               by 50 per cent.
// List marks: Color and BkColor with UseOverColors and FontTagCount = 0, else the item's own
// colours; a number is written in the item's own colour on that background.
#pragma once

#include <html/QVXHTMLItems.h>
#include <platform/base/Colors.h>
#include <platform/graphics/FontDesc.h>

namespace qvx {

struct TQVXHTMLPaintColors {
    bool UseOverColors = false;
    TColor Color = 0;
    TColor BkColor = 0;
    TColor SelColor = 0;
    TColor SelBkColor = 0;
    TColor AdjustFromColor = clNone;
};

using TQVXColorToRGB = TColor (*)(TColor color);

struct TQVXHTMLLookColors {
    TColor Color = 0;
    TColor BgColor = clNone;
    TFontStyles Style;
    friend bool operator==(const TQVXHTMLLookColors&, const TQVXHTMLLookColors&) = default;
};

TQVXHTMLLookColors QVXHTMLTextLook(const TQVXHTMLData& data, const TQVXHTMLItem& item,
                                   const TQVXHTMLPaintColors& colors, TQVXColorToRGB toRGB);
TQVXHTMLLookColors QVXHTMLMarkLook(const TQVXHTMLItem& item, const TQVXHTMLPaintColors& colors);
TColor QVXHTMLAdjustColor(TColor color, TColor adjustFrom, TQVXColorToRGB toRGB);

} // namespace qvx
