// The arithmetic of the graphics helpers, portable: colours and where a picture goes.
//
//   TQVXDrawFlags           the draw flags of the bitmap drawing helpers (dfClipped ...
//                           dfRealizePalette), shared with the image and bitmap lists
//   LightenRGB, DarkenRGB   a colour moved towards white, or taken down by its distance to white
//   ColorToHLS              hue, lightness and saturation (0..252 each) packed like an RGB value
//   FitRect                 a source's shape scaled to fit inside bounds
//   TQVXPlacement           where a source region goes in a target rectangle, and its tiles
//   QVXPlacement            that placement for a target, a source size and the draw flags
#pragma once

#include <platform/base/Colors.h>
#include <platform/base/Geometry.h>

#include <cstdint>

namespace qvx {

using TQVXDrawFlags = std::uint16_t;
constexpr TQVXDrawFlags dfClipped = 0x0001;
constexpr TQVXDrawFlags dfCenter = 0x0008;
constexpr TQVXDrawFlags dfStretch = 0x0010;
constexpr TQVXDrawFlags dfTile = 0x0020;
constexpr TQVXDrawFlags dfTransparent = 0x0040;
constexpr TQVXDrawFlags dfBrushCopy = 0x0080;
constexpr TQVXDrawFlags dfMasked = 0x0100;
// With dfStretch: keep the aspect ratio with the height filling the target, or the width, or
// (both) fit the source proportionally inside it.
constexpr TQVXDrawFlags dfKeepHeight = 0x0200;
constexpr TQVXDrawFlags dfKeepWidth = 0x0400;
constexpr TQVXDrawFlags dfProportional = dfKeepHeight | dfKeepWidth;
constexpr TQVXDrawFlags dfRealizePalette = 0x1000;

// Each channel c becomes c + (255 - c) * percent / 100, rounded as the platform's MulDiv;
// above 100 percent a channel wraps in 8 bits. color is an RGB value (red in the low byte); its
// high byte is dropped.
TColor LightenRGB(TColor color, std::uint8_t percent);
// Each channel c becomes c - round((255 - c) * percent / 100) in single precision, halves to
// even, and at least 0: white stays white.
TColor DarkenRGB(TColor color, std::uint8_t percent);
// Hue in the low byte, lightness in the second, saturation in the third; a grey has hue 168
// and saturation 0.
TColor ColorToHLS(TColor color);

// Source's width and height scaled by the smaller of the two ratios bounds/source, cut to
// whole pixels, at bounds' top-left corner. A source without width or height gives an empty
// rectangle there.
TRect FitRect(const TRect& source, const TRect& bounds);

enum TQVXPlacementMode : std::uint8_t { plNatural, plCentered, plStretched, plTiled };

struct TQVXPlacement {
    TQVXPlacementMode Mode = plNatural;
    // Where the source goes (for plTiled: as the other flags place it; the tiles start at the
    // target's corner whatever it says).
    TRect Rect;
    // plTiled: the number of rows and columns of source-sized tiles from the target's
    // top-left corner, not cut at its edges; 0 for a source without width or height.
    int Rows = 0;
    int Columns = 0;
    // A source without width or height, or a proportional stretch that comes out empty: nothing
    // is drawn.
    bool Nothing = false;
};

// Natural: at the target's top-left at the source's size. dfCenter: centred at that size
// (halves cut toward zero). dfStretch (over dfCenter): the target, or with dfKeepWidth the
// target's width and the height in proportion, with dfKeepHeight the reverse (rounded, halves to
// even), with both FitRect. dfTile (over both) draws (target height div source height + 2) rows
// and (target width div source width + 2) columns of tiles.
TQVXPlacement QVXPlacement(const TRect& target, int sourceWidth, int sourceHeight,
                           TQVXDrawFlags flags);

} // namespace qvx
