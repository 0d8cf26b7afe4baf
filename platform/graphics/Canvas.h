// Drawing on a device context (Windows only).
//
//   TPen, TBrush       descriptions of the canvas's pen and brush (colour, width, style, mode)
//   TCanvas            drawing over any HDC with its own pen, brush and font: lines, shapes,
//                      rectangles, text (TextOut, TextRect, DrawText, extents), bitmaps and
//                      icons (Draw, StretchDraw), copies (CopyRect, BrushCopy) and pixels
//   TMemoryCanvas      a canvas over a memory DC with an off-screen bitmap of its own
//   TDoubleBuffer      paints an area of a DC off screen, then copies it there in one blit
//
// A canvas selects its pen, brush and font into the DC when a drawing call needs them and
// puts the DC's own objects back before it lets go of the DC, before it deletes a handle it
// replaced, and when it is destroyed: no object it made stays selected anywhere, and no DC is
// left with a deleted object in it.
#pragma once

#include <platform/base/Classes.h>
#include <platform/base/Colors.h>
#include <platform/base/Geometry.h>
#include <platform/graphics/Graphics.h>
#include <platform/system/Handles.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>

namespace qvx {

class TBitmap;

enum TPenStyle : std::uint8_t {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};
// The raster operations of the pen (SetROP2), in the platform's order.
enum TPenMode : std::uint8_t {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
enum TBrushStyle : std::uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

// The copy modes of CopyRect and bitmap drawing are the raster operations of BitBlt.
using TCopyMode = DWORD;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmWhiteness = WHITENESS;

// Black, one pixel, solid, pmCopy.
class TPen : public TPersistent {
public:
    QVX_CLASS_NAME(TPen)
    TColor GetColor() const noexcept { return m_color; }
    void SetColor(TColor color);
    int GetWidth() const noexcept { return m_width; }
    // Widths below 1 are 1.
    void SetWidth(int width);
    TPenStyle GetStyle() const noexcept { return m_style; }
    void SetStyle(TPenStyle style);
    TPenMode GetMode() const noexcept { return m_mode; }
    void SetMode(TPenMode mode);

    void Assign(const TPersistent* source) override;
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor m_color = clBlack;
    int m_width = 1;
    TPenStyle m_style = psSolid;
    TPenMode m_mode = pmCopy;
};

// White and solid.
class TBrush : public TPersistent {
public:
    QVX_CLASS_NAME(TBrush)
    TColor GetColor() const noexcept { return m_color; }
    // Setting clNone makes the brush clear; any other colour makes a clear brush solid.
    void SetColor(TColor color);
    TBrushStyle GetStyle() const noexcept { return m_style; }
    void SetStyle(TBrushStyle style);

    void Assign(const TPersistent* source) override;
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
};

class TCanvas : public TPersistent {
public:
    QVX_CLASS_NAME(TCanvas)
    // Without a DC until SetHandle (or, in a derived canvas, until one is made on demand).
    TCanvas();
    // Draws on dc, which the caller keeps and frees after the canvas is gone or let go of it.
    explicit TCanvas(HDC dc);
    ~TCanvas() override;

    // The DC, made now by a canvas that makes its own; raises EInvalidOperation "Canvas does
    // not allow drawing" when there is none.
    HDC GetHandle();
    // Lets go of the old DC (its own objects put back) and draws on dc from now on; null lets
    // go only.
    void SetHandle(HDC dc);
    bool HandleAllocated() const noexcept { return m_dc != nullptr; }
    // Puts the DC's own objects back; the next drawing call selects the canvas's again. Call it
    // before drawing on the DC with other means that select objects of their own.
    void Refresh();
    // Selects the pen, brush and font now and sets their colours and modes, so that raw GDI
    // calls on GetHandle() draw with them.
    void Realize();

    TFont* GetFont() noexcept { return &m_font; }
    void SetFont(const TFont* font) { m_font.Assign(font); }
    TPen* GetPen() noexcept { return &m_pen; }
    void SetPen(const TPen* pen) { m_pen.Assign(pen); }
    TBrush* GetBrush() noexcept { return &m_brush; }
    void SetBrush(const TBrush* brush) { m_brush.Assign(brush); }
    TCopyMode GetCopyMode() const noexcept { return m_copyMode; }
    void SetCopyMode(TCopyMode mode) noexcept { m_copyMode = mode; }
    // ExtTextOut options of TextOut and TextRect (ETO_...); TextRect adds ETO_CLIPPED.
    UINT GetTextFlags() const noexcept { return m_textFlags; }
    void SetTextFlags(UINT flags) noexcept { m_textFlags = flags; }

    TPoint GetPenPos();
    void SetPenPos(TPoint position) { MoveTo(position.X, position.Y); }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(std::span<const TPoint> points);
    // Outlined with the pen, filled with the brush.
    void Polygon(std::span<const TPoint> points);
    void Rectangle(const TRect& r);
    void RoundRect(const TRect& r, int cornerWidth, int cornerHeight);
    void Ellipse(const TRect& r);
    // With the brush, without the pen.
    void FillRect(const TRect& r);
    // A one-pixel outline with the brush.
    void FrameRect(const TRect& r);
    void DrawFocusRect(const TRect& r);

    // Text in the font's colour; behind it the brush's colour unless the brush is clear. The
    // pen moves to the end of the text.
    void TextOut(int x, int y, StringView text);
    // The same, clipped to r.
    void TextRect(const TRect& r, int x, int y, StringView text);
    // The platform's DrawText with its DT_ flags; with DT_CALCRECT r receives the extent and
    // nothing is drawn. Returns the height of the text.
    int DrawText(StringView text, TRect& r, UINT flags);
    TSize TextExtent(StringView text);
    int TextWidth(StringView text) { return TextExtent(text).cx; }
    int TextHeight(StringView text) { return TextExtent(text).cy; }
    TEXTMETRICW TextMetrics();

    // At the natural size, and stretched into r; a bitmap with Transparent set leaves its
    // transparent colour out, any other one is copied with CopyMode.
    void Draw(int x, int y, const TBitmap& bitmap);
    void StretchDraw(const TRect& r, const TBitmap& bitmap);
    void Draw(int x, int y, const TIcon& icon);
    void StretchDraw(const TRect& r, const TIcon& icon);
    // source's src into dest of this canvas, stretched as needed, with CopyMode.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
    // bitmap's src into dest, stretched as needed, with the pixels of color painted with this
    // canvas's brush instead (left out when the brush is clear).
    void BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& src, TColor color);

    // clNone outside the DC's picture or clipping.
    TColor GetPixel(int x, int y);
    void SetPixel(int x, int y, TColor color);
    TRect GetClipRect();

protected:
    // A canvas that makes its own DC does it here (SetHandle with the new DC).
    virtual void CreateHandle() {}
    // Before a DC of its own is freed: the canvas lets go of it first.
    void ReleaseHandle() { SetHandle(nullptr); }

private:
    void RequirePen();
    void RequireBrush();
    void RequireFont();
    void DeselectObjects();
    void PenChanged(TObject*);
    void BrushChanged(TObject*);
    void FontChanged(TObject*);

    HDC m_dc = nullptr;
    TFont m_font;
    TPen m_pen;
    TBrush m_brush;
    TCopyMode m_copyMode = cmSrcCopy;
    UINT m_textFlags = 0;

    // What the canvas selected, and what the DC held before.
    TPenHandle m_penHandle;
    TBrushHandle m_brushHandle;
    TFontHandle m_fontHandle;
    TFontDesc m_fontHandleDesc;
    HGDIOBJ m_savedPen = nullptr;
    HGDIOBJ m_savedBrush = nullptr;
    HGDIOBJ m_savedFont = nullptr;
    bool m_penValid = false;
    bool m_brushValid = false;
    bool m_fontValid = false;
};

// A memory DC with a bitmap of width x height pixels selected into it, compatible with
// reference (the screen when null). Its content is undefined until drawn.
class TMemoryCanvas : public TCanvas {
public:
    QVX_CLASS_NAME(TMemoryCanvas)
    TMemoryCanvas(int width, int height, HDC reference = nullptr);
    ~TMemoryCanvas() override;

    int GetWidth() const noexcept { return m_width; }
    int GetHeight() const noexcept { return m_height; }
    // A new bitmap of the size (the old content is lost); sizes below 1 are 1.
    void SetSize(int width, int height);
    HBITMAP Bitmap() const noexcept { return m_bitmap.Get(); }
    // The whole bitmap to (x, y) of target.
    void CopyTo(HDC target, int x, int y);

private:
    void MakeBitmap(int width, int height);

    TMemoryDCHandle m_memoryDC;
    TBitmapHandle m_bitmap;
    HGDIOBJ m_savedBitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// Double buffering: Canvas() draws in area's coordinates of target into an off-screen bitmap;
// Flush copies the bitmap into the area. With copyBackground the bitmap starts with what target
// shows there. Nothing reaches target without Flush, so an exception thrown while painting
// leaves it as it was.
class TDoubleBuffer {
public:
    TDoubleBuffer(HDC target, const TRect& area, bool copyBackground = false);
    TDoubleBuffer(const TDoubleBuffer&) = delete;
    TDoubleBuffer& operator=(const TDoubleBuffer&) = delete;

    TCanvas& Canvas() noexcept { return m_buffer; }
    void Flush();

private:
    HDC m_target;
    TRect m_area;
    TMemoryCanvas m_buffer;
};

} // namespace qvx
