// The graphics helpers shared by the HTML engine and the image and bitmap lists (Windows
// only; their arithmetic is in QVXGraphicsMath.h).
//
//   LightenColor, DarkenColor     LightenRGB / DarkenRGB of a colour, system colours resolved
//   DrawTransparentBitmap         part of a bitmap onto a DC, leaving one colour out
//   DrawBevel                     raised and sunken bevels and frames, and a single frame line
//   FillBitmap                    a bitmap sized to a rectangle and filled with a colour
//   CreateMaskedImage(FromBitmap) a picture split into a monochrome mask and a masked image
//   DrawCanvasRegion              the drawing core of the image and bitmap lists: a source
//                                 region into a target at its size, centred, stretched or tiled,
//                                 opaque, transparent by colour, brush-copied or masked
//   ClipDrawCanvas                the same, clipped to the target when asked
//   DrawBitmapExt, ClipDrawBitmap the two for a whole bitmap, with its palette when asked
//
// Mask convention: a mask is a monochrome picture of the source's size, white where the source
// is transparent and black where it is opaque; the matching masked image is the source with
// every transparent pixel black.
#pragma once

#include <platform/graphics/Bitmaps.h>
#include <platform/graphics/Canvas.h>
#include <themes/QVXGraphicsMath.h>

#include <windows.h>

#include <cstdint>

namespace qvx {

TColor LightenColor(TColor color, std::uint8_t percent);
TColor DarkenColor(TColor color, std::uint8_t percent);

// The part srcRect of bitmap at (x, y) of dc, its pixels of transparentColor left out. The
// bitmap is not changed.
void DrawTransparentBitmap(HDC dc, const TBitmap& bitmap, int x, int y, const TRect& srcRect,
                           TColor transparentColor);

// Styles: 1 raised bevel, 2 sunken bevel, 3 raised frame, 4 sunken frame, 5 black bevel,
// 8 single frame line (in color1); any other draws nothing. color1 is the top-left colour of
// the raised kinds and the bottom-right one of the sunken kinds. Answers true and shrinks r to
// the area inside when it drew a bevel or frame; style 8 draws but answers false and keeps r;
// width 0 draws nothing. The canvas's pen and brush are as before afterwards.
bool DrawBevel(TCanvas& canvas, TRect& r, std::uint8_t style, int width, TColor color1,
               TColor color2);

// bitmap becomes r's size, filled with color unless that is clNone. Nothing for a null bitmap
// or an empty r.
void FillBitmap(TBitmap* bitmap, const TRect& r, TColor color);

// image receives r of srcCanvas with the pixels of transColor black; mask the monochrome mask
// of those pixels. Nothing when either is null.
void CreateMaskedImage(TCanvas& srcCanvas, const TRect& r, TBitmap* mask, TBitmap* image,
                       TColor transColor);
void CreateMaskedImageFromBitmap(const TBitmap& source, TBitmap* mask, TBitmap* image,
                                 TColor transColor);

// srcRect of srcCanvas into target of canvas as flags place it (QVXPlacement); drawn receives
// the placement, or target when the placement has no width or height, or an empty rectangle
// when target is empty. Transparency, the first that applies:
//   dfBrushCopy with a TBitmap as mask: the bitmap's own transparent colour is painted in
//     transColor (the canvas's brush colour is set to it);
//   dfMasked with a TCanvas as mask: the mask's srcRect ANDed, then the source ORed in;
//   dfTransparent with transColor not clNone: the pixels of transColor are left out;
//   otherwise: copied with the canvas's copy mode.
// A source region without width or height draws nothing. Stretching sets the canvas's stretch
// mode to colour-on-colour. Tiles are not cut at the target's edges.
void DrawCanvasRegion(TCanvas& canvas, const TRect& target, TCanvas* srcCanvas, TRect& drawn,
                      TPersistent* mask, HPALETTE palette, TColor transColor, TQVXDrawFlags flags,
                      const TRect& srcRect);
// DrawCanvasRegion; with dfClipped nothing outside target moved by (low word, high word) of pos
// (unsigned), or outside target itself when pos is 0, is drawn, and the canvas has no clipping
// afterwards.
void ClipDrawCanvas(TCanvas& canvas, const TRect& target, TCanvas* srcCanvas, TPersistent* mask,
                    TColor transColor, std::int32_t pos, TQVXDrawFlags flags, const TRect& srcRect);
// The whole bitmap: brush-copied with dfBrushCopy, else from its canvas. dfRealizePalette
// realises its palette in the target while drawing (not when the application's
// aoAutoRealizePalette is set and the display has 8 bits per pixel or fewer).
void DrawBitmapExt(TCanvas& canvas, const TRect& target, const TBitmap& bitmap, TRect& drawn,
                   TColor transColor, TQVXDrawFlags flags);
void ClipDrawBitmap(TCanvas& canvas, const TRect& target, const TBitmap& bitmap, TColor transColor,
                    std::int32_t pos, TQVXDrawFlags flags);

} // namespace qvx
