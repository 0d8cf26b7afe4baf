/*
 * Draws bitmaps and canvas regions onto canvases and DCs with GDI raster operations, and provides
 * bevels, filled bitmaps and colour helpers. DrawBitmapExt and ClipDrawBitmap select the bitmap's
 * palette through TRealizedPalette for the length of the call and pass on to DrawCanvasRegion,
 * directly or through ClipDrawCanvas, which sets a clip region around it. DrawCanvasRegion asks
 * QVXPlacement where the source goes, turns that into one destination rectangle or a grid of
 * tiles, and then draws by brush copy, with a given mask, with a mask built by CreateMaskedImage,
 * or by a plain stretch. Scratch DCs, selections, saved DC state and clip regions are held by
 * scope objects whose destructors undo them in reverse order.
 */
#include <themes/QVXGraphics.h>

#include <core/QVXClass.h>
#include <platform/system/WinError.h>

#include <optional>
#include <vector>

namespace qvx {

namespace {

// Zero or negative width or height counts as empty, so inverted rectangles are rejected as well.
bool IsEmpty(const TRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

COLORREF RGBOf(TColor color) {
    return static_cast<COLORREF>(ColorToRGB(color));
}

// A memory DC with a bitmap of its own, for the work pictures of one call.
class TScratch {
public:
    // Monochrome, or in the format of reference.
    TScratch(HDC reference, int width, int height, bool monochrome)
        : m_dc(::CreateCompatibleDC(reference)),
          m_bitmap(monochrome ? ::CreateBitmap(width, height, 1, 1, nullptr)
                              : ::CreateCompatibleBitmap(reference, width, height)) {
        // Raising here leaves m_select unengaged, so nothing is selected into a DC that is about
        // to be deleted.
        if (!m_dc.Valid() || !m_bitmap.Valid())
            RaiseLastOSError();
        m_select.emplace(m_dc.Get(), m_bitmap.Get());
    }
    HDC DC() const noexcept { return m_dc.Get(); }

private:
    TMemoryDCHandle m_dc;
    TBitmapHandle m_bitmap;
    // Declared last: the bitmap leaves the DC before either is deleted.
    std::optional<TSelectObject> m_select;
};

// The whole of from is scaled to fit to; when the two sizes match, this is a plain copy with rop.
void Stretch(HDC target, const TRect& to, HDC source, const TRect& from, DWORD rop) {
    ::StretchBlt(target, to.Left, to.Top, to.Width(), to.Height(), source, from.Left, from.Top,
                 from.Width(), from.Height(), rop);
}

// The masked copy: the mask's region ANDed into each place, the image's region ORed over it,
// with the target's background white and text black while it runs.
void MaskedCopy(TCanvas& canvas, const std::vector<TRect>& places, HDC maskDC,
                const TRect& maskRect, HDC imageDC, const TRect& imageRect) {
    canvas.Realize();
    HDC target = canvas.GetHandle();
    // When a monochrome source is copied onto a colour DC, its white bits take the target's
    // background colour and its black bits its text colour. White and black keep the mask as it
    // is: the AND keeps the target where the source is transparent and clears it where the source
    // is opaque, and the OR then lays the image over the cleared pixels. The previous colours are
    // put back afterwards.
    const COLORREF background = ::SetBkColor(target, RGB(255, 255, 255));
    const COLORREF text = ::SetTextColor(target, RGB(0, 0, 0));
    // The mask pass must come before the image pass at each place, or the image's pixels would be
    // ORed into the old background.
    for (const TRect& place : places) {
        Stretch(target, place, maskDC, maskRect, SRCAND);
        Stretch(target, place, imageDC, imageRect, SRCPAINT);
    }
    ::SetBkColor(target, background);
    ::SetTextColor(target, text);
}

TPaletteHandle CopyPalette(HPALETTE palette) {
    // Called with a count of zero, GetPaletteEntries answers how many entries the palette has.
    const UINT count = ::GetPaletteEntries(palette, 0, 0, nullptr);
    if (count == 0)
        return {};
    std::vector<std::uint8_t> buffer(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* copy = reinterpret_cast<LOGPALETTE*>(buffer.data());
    // CreatePalette requires version 0x300 in a LOGPALETTE.
    copy->palVersion = 0x300;
    copy->palNumEntries = static_cast<WORD>(count);
    ::GetPaletteEntries(palette, 0, count, copy->palPalEntry);
    // The new palette is owned by the returned handle until a caller detaches it.
    return TPaletteHandle(::CreatePalette(copy));
}

// Whether DrawBitmapExt and ClipDrawBitmap realise the bitmap's palette.
bool RealizesPalette(TQVXDrawFlags flags) {
    if (!(flags & dfRealizePalette))
        return false;
    if (QVXApplication().GetOptions().Contains(aoAutoRealizePalette)) {
        TWindowDC screen(nullptr);
        // Bits per pixel is planes times bits per plane: for example, 1 plane of 8 bits gives 8,
        // so the palette is not realised, while 1 plane of 32 bits gives 32, so it is.
        const int bits = ::GetDeviceCaps(screen, PLANES) * ::GetDeviceCaps(screen, BITSPIXEL);
        if (bits <= 8)
            return false;
    }
    return true;
}

// The bitmap's palette selected (in the foreground) and realised in the target while the scope
// lasts; nothing when the flags do not ask for it.
class TRealizedPalette {
public:
    // m_palette is declared before m_select, so it is already set when m_select is constructed.
    // m_select receives null when the flags do not ask for realisation, and RealizePalette runs
    // only when a palette was selected.
    TRealizedPalette(TCanvas& canvas, const TBitmap& bitmap, TQVXDrawFlags flags)
        : m_palette(RealizesPalette(flags) ? bitmap.GetPalette() : nullptr),
          m_select(canvas.GetHandle(), m_palette, false) {
        if (m_palette)
            ::RealizePalette(canvas.GetHandle());
    }
    HPALETTE Palette() const noexcept { return m_palette; }

private:
    HPALETTE m_palette;
    TSelectPalette m_select;
};

} // namespace

// ColorToRGB resolves system colour constants first, so the channel arithmetic always sees a plain
// RGB value.
TColor LightenColor(TColor color, std::uint8_t percent) {
    return LightenRGB(ColorToRGB(color), percent);
}

TColor DarkenColor(TColor color, std::uint8_t percent) {
    return DarkenRGB(ColorToRGB(color), percent);
}

void DrawTransparentBitmap(HDC dc, const TBitmap& bitmap, int x, int y, const TRect& srcRect,
                           TColor transparentColor) {
    const int w = srcRect.Width();
    const int h = srcRect.Height();
    if (bitmap.Empty() || w <= 0 || h <= 0)
        return;
    HDC bitmapDC = bitmap.GetCanvas().GetHandle();
    // The saved state brings back the bitmap DC's map mode and background colour when the function
    // returns; matching the map mode makes the source coordinates agree with dc's.
    TSavedDC savedBitmapDC(bitmapDC);
    ::SetMapMode(bitmapDC, ::GetMapMode(dc));

    // Four work pictures of w by h. A monochrome copy of the part marks pixels equal to the bitmap
    // DC's background colour (the transparent colour) white and all others black; inverse is that
    // mask inverted. work receives the target's pixels with the opaque places cleared, part
    // receives the bitmap's pixels with the transparent places cleared, and the OR of the two is
    // copied to dc in one final step.
    TScratch mask(dc, w, h, true);
    TScratch inverse(dc, w, h, true);
    TScratch work(dc, w, h, false);
    TScratch part(dc, w, h, false);
    // Transparent pixels become white in the mask.
    ::SetBkColor(bitmapDC, RGBOf(transparentColor));
    ::BitBlt(mask.DC(), 0, 0, w, h, bitmapDC, srcRect.Left, srcRect.Top, SRCCOPY);
    ::BitBlt(inverse.DC(), 0, 0, w, h, mask.DC(), 0, 0, NOTSRCCOPY);
    // Fresh memory DCs draw monochrome sources with black text on a white background: the
    // mask's white keeps, its black clears.
    ::BitBlt(work.DC(), 0, 0, w, h, dc, x, y, SRCCOPY);
    ::BitBlt(work.DC(), 0, 0, w, h, mask.DC(), 0, 0, SRCAND);
    // A copy of the part, not the bitmap itself, loses its transparent pixels.
    ::BitBlt(part.DC(), 0, 0, w, h, bitmapDC, srcRect.Left, srcRect.Top, SRCCOPY);
    ::BitBlt(part.DC(), 0, 0, w, h, inverse.DC(), 0, 0, SRCAND);
    ::BitBlt(work.DC(), 0, 0, w, h, part.DC(), 0, 0, SRCPAINT);
    ::BitBlt(dc, x, y, w, h, work.DC(), 0, 0, SRCCOPY);
}

bool DrawBevel(TCanvas& canvas, TRect& r, std::uint8_t style, int width, TColor color1,
               TColor color2) {
    if (width <= 0)
        return false;
    TColor topLeft, bottomRight;
    // Any style that is not listed returns before the canvas is touched, so no pen or brush is
    // saved for it.
    switch (style) {
    case 1:
    case 3:
        topLeft = color1;
        bottomRight = color2;
        break;
    case 2:
    case 4:
        topLeft = color2;
        bottomRight = color1;
        break;
    case 5:
        topLeft = bottomRight = clBlack;
        break;
    case 8:
        topLeft = bottomRight = color1;
        break;
    default:
        return false;
    }
    // The caller's pen and brush come back whatever happens below.
    TPen pen;
    // The pen and brush are copied with Assign, so the saved copies stay as they are while the
    // canvas's own objects are changed below.
    pen.Assign(canvas.GetPen());
    TBrush brush;
    brush.Assign(canvas.GetBrush());
    // restore is declared after pen and brush, so its destructor runs while both still exist, on
    // every return including the early one for style 8.
    struct TRestore {
        TCanvas& Canvas;
        const TPen& Pen;
        const TBrush& Brush;
        ~TRestore() {
            Canvas.SetPen(&Pen);
            Canvas.SetBrush(&Brush);
        }
    } restore{canvas, pen, brush};

    TBrush* canvasBrush = canvas.GetBrush();
    // FrameRect draws a one-pixel border with the brush, which is why the colour goes on the brush
    // and not on the pen.
    auto frame = [&](const TRect& rect, TColor color) {
        canvasBrush->SetStyle(bsSolid);
        canvasBrush->SetColor(color);
        canvas.FrameRect(rect);
    };
    if (style == 8) {
        frame(r, color1);
        return false;
    }
    if (style == 3 || style == 4) {
        // Each pass draws a bottom-right frame moved in by i+1 from the top-left, then a top-left
        // frame shrunk by i+1 from the bottom-right, which builds two colour bands. With width 2:
        // {L+1,T+1,R,B} and {L,T,R-1,B-1}, then {L+2,T+2,R,B} and {L,T,R-2,B-2}.
        for (int i = 0; i < width; ++i) {
            frame({r.Left + i + 1, r.Top + i + 1, r.Right, r.Bottom}, bottomRight);
            frame({r.Left, r.Top, r.Right - i - 1, r.Bottom - i - 1}, topLeft);
        }
        // Frames use up width+1 pixels on each side: width 2 moves each edge in by 3.
        r = {r.Left + width + 1, r.Top + width + 1, r.Right - width - 1, r.Bottom - width - 1};
        return true;
    }
    TPen* canvasPen = canvas.GetPen();
    if (width == 1) {
        // Right and Bottom are exclusive, so the last pixel column and row are at Right-1 and
        // Bottom-1. A GDI line leaves out its final point, so the top-right corner falls to the
        // bottom-right colour and the bottom-left corner to the top-left colour.
        const TRect inner{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
        canvasPen->SetStyle(psSolid);
        canvasPen->SetWidth(1);
        canvasPen->SetColor(topLeft);
        const TPoint upper[] = {
            {inner.Left, inner.Bottom}, {inner.Left, inner.Top}, {inner.Right, inner.Top}};
        canvas.Polyline(upper);
        canvasPen->SetColor(bottomRight);
        const TPoint lower[] = {
            {inner.Right, inner.Top}, {inner.Right, inner.Bottom}, {inner.Left, inner.Bottom}};
        canvas.Polyline(lower);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        return true;
    }
    // Wider bevels are two filled polygons drawn with a clear pen. The bottom-right polygon is
    // filled first, and the top-left one is painted over it where the two meet at the corner
    // diagonals.
    const int bottom = r.Bottom - 1;
    const TRect inner{r.Left + width, r.Top + width, r.Right - width, bottom - width};
    canvasPen->SetStyle(psClear);
    canvasBrush->SetStyle(bsSolid);
    canvasBrush->SetColor(bottomRight);
    const TPoint lower[] = {
        {r.Left, bottom + 1},     {inner.Left, inner.Bottom}, {inner.Right, inner.Bottom},
        {inner.Right, inner.Top}, {r.Right, r.Top},           {r.Right, bottom + 1}};
    canvas.Polygon(lower);
    canvasBrush->SetColor(topLeft);
    const TPoint upper[] = {{r.Left, bottom},        {inner.Left, inner.Bottom},
                            {inner.Left, inner.Top}, {inner.Right - 1, inner.Top},
                            {r.Right - 1, r.Top},    {r.Left, r.Top}};
    canvas.Polygon(upper);
    // Bevels shrink r by exactly width on each side, one pixel less than frames.
    r = {r.Left + width, r.Top + width, r.Right - width, r.Bottom - width};
    return true;
}

void FillBitmap(TBitmap* bitmap, const TRect& r, TColor color) {
    if (!bitmap || IsEmpty(r))
        return;
    // The bitmap is resized even for clNone, in which case its pixels are left as SetSize leaves
    // them.
    bitmap->SetSize(r.Width(), r.Height());
    if (color == clNone)
        return;
    TCanvas& canvas = bitmap->GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(color);
    canvas.FillRect({0, 0, r.Width(), r.Height()});
}

void CreateMaskedImage(TCanvas& srcCanvas, const TRect& r, TBitmap* mask, TBitmap* image,
                       TColor transColor) {
    if (!mask || !image)
        return;
    const TRect whole{0, 0, r.Width(), r.Height()};
    image->SetSize(r.Width(), r.Height());
    // The image takes r of the source as it is. The mask takes the same pixels in 24-bit colour,
    // and Mask then turns it into the mask of transColor.
    image->GetCanvas().SetCopyMode(cmSrcCopy);
    image->GetCanvas().CopyRect(whole, srcCanvas, r);
    // In colour while it takes the pixels: a monochrome mask would lose them.
    mask->SetPixelFormat(pf24bit);
    mask->SetSize(r.Width(), r.Height());
    mask->GetCanvas().SetCopyMode(cmSrcCopy);
    mask->GetCanvas().CopyRect(whole, srcCanvas, r);
    mask->Mask(transColor);
    // An empty r gives an empty image, so the mask is made but no AND pass follows.
    if (image->Empty())
        return;
    TCanvas& imageCanvas = image->GetCanvas();
    imageCanvas.Realize();
    HDC imageDC = imageCanvas.GetHandle();
    // With a black background and white text, the mask's white (transparent) bits become black and
    // its black bits white, so the AND turns the transparent pixels of the image black and keeps
    // the others.
    const COLORREF background = ::SetBkColor(imageDC, RGB(0, 0, 0));
    const COLORREF text = ::SetTextColor(imageDC, RGB(255, 255, 255));
    ::BitBlt(imageDC, 0, 0, whole.Right, whole.Bottom, mask->GetCanvas().GetHandle(), 0, 0, SRCAND);
    ::SetBkColor(imageDC, background);
    ::SetTextColor(imageDC, text);
}

void CreateMaskedImageFromBitmap(const TBitmap& source, TBitmap* mask, TBitmap* image,
                                 TColor transColor) {
    CreateMaskedImage(source.GetCanvas(), {0, 0, source.GetWidth(), source.GetHeight()}, mask,
                      image, transColor);
}

void DrawCanvasRegion(TCanvas& canvas, const TRect& target, TCanvas* srcCanvas, TRect& drawn,
                      TPersistent* mask, HPALETTE palette, TColor transColor, TQVXDrawFlags flags,
                      const TRect& srcRect) {
    // drawn is cleared first, so every early return leaves it defined.
    drawn = TRect{};
    if (IsEmpty(target))
        return;
    const int sw = srcRect.Width();
    const int sh = srcRect.Height();
    const TQVXPlacement placement = QVXPlacement(target, sw, sh, flags);
    // COLORONCOLOR drops pixels when shrinking instead of blending them; the mode stays set on the
    // canvas afterwards.
    if (flags & dfStretch)
        ::SetStretchBltMode(canvas.GetHandle(), COLORONCOLOR);
    drawn = (placement.Rect.Width() == 0 || placement.Rect.Height() == 0) ? target : placement.Rect;
    if (placement.Nothing)
        return;

    std::vector<TRect> places;
    if (placement.Mode == plTiled) {
        // Tiles start at the target's top-left and step by the source size. The grid is two tiles
        // larger than the target needs: with th 100 and sh 30, 5 rows at y offsets 0 to 120 reach
        // 150, beyond the target's 100.
        for (int row = 0; row < placement.Rows; ++row)
            for (int column = 0; column < placement.Columns; ++column) {
                const int x = target.Left + column * sw;
                const int y = target.Top + row * sh;
                places.push_back({x, y, x + sw, y + sh});
            }
    } else {
        places.push_back(placement.Rect);
    }

    // dynamic_cast yields null for a null mask and for the other kind of mask, so a flag whose
    // mask kind does not match falls through to the next case.
    auto* maskBitmap = dynamic_cast<TBitmap*>(mask);
    auto* maskCanvas = dynamic_cast<TCanvas*>(mask);
    // The brush-copy branch draws from the mask bitmap itself, and srcCanvas is not used.
    if ((flags & dfBrushCopy) && maskBitmap) {
        canvas.GetBrush()->SetColor(transColor);
        const TColor own = maskBitmap->GetTransparentColor();
        for (const TRect& place : places)
            canvas.BrushCopy(place, *maskBitmap, srcRect, own);
        return;
    }
    if ((flags & dfMasked) && maskCanvas && srcCanvas) {
        MaskedCopy(canvas, places, maskCanvas->GetHandle(), srcRect, srcCanvas->GetHandle(),
                   srcRect);
        return;
    }
    if ((flags & dfTransparent) && transColor != clNone && srcCanvas) {
        TBitmap maskPicture;
        TBitmap imagePicture;
        // The image bitmap receives its own copy of the palette; Detach hands ownership of the
        // copy to the bitmap.
        if (palette) {
            if (TPaletteHandle copy = CopyPalette(palette); copy.Valid())
                imagePicture.SetPalette(copy.Detach());
        }
        CreateMaskedImage(*srcCanvas, srcRect, &maskPicture, &imagePicture, transColor);
        // The temporary pictures start at the origin and have the source's size, so both are read
        // whole.
        const TRect whole{0, 0, sw, sh};
        MaskedCopy(canvas, places, maskPicture.GetCanvas().GetHandle(), whole,
                   imagePicture.GetCanvas().GetHandle(), whole);
        return;
    }
    if (!srcCanvas)
        return;
    HDC targetDC = canvas.GetHandle();
    HDC source = srcCanvas->GetHandle();
    for (const TRect& place : places)
        Stretch(targetDC, place, source, srcRect, canvas.GetCopyMode());
}

void ClipDrawCanvas(TCanvas& canvas, const TRect& target, TCanvas* srcCanvas, TPersistent* mask,
                    TColor transColor, std::int32_t pos, TQVXDrawFlags flags,
                    const TRect& srcRect) {
    TRect drawn;
    if (!(flags & dfClipped)) {
        DrawCanvasRegion(canvas, target, srcCanvas, drawn, mask, nullptr, transColor, flags,
                         srcRect);
        return;
    }
    HDC dc = canvas.GetHandle();
    TRect clip = target;
    if (pos != 0) {
        // Each word of pos is taken as unsigned: 0x00050003 moves the clip by (3, 5), and a word
        // of 0xFFFF moves it by 65535, not by -1.
        const auto dx = static_cast<std::uint16_t>(pos & 0xFFFF);
        const auto dy =
            static_cast<std::uint16_t>((static_cast<std::uint32_t>(pos) >> 16) & 0xFFFF);
        clip = {clip.Left + dx, clip.Top + dy, clip.Right + dx, clip.Bottom + dy};
    }
    // Regions are in device coordinates; the target is in the canvas's.
    POINT corners[2] = {{clip.Left, clip.Top}, {clip.Right, clip.Bottom}};
    ::LPtoDP(dc, corners, 2);
    // A region that cannot be made raises an OS error before any drawing is done.
    TRegionHandle region(::CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y));
    if (!region.Valid())
        RaiseLastOSError();
    ::SelectClipRgn(dc, region);
    // Runs on return or throw. It removes all clipping, not only the region set here, and does so
    // only when deleting the region handle succeeds.
    struct TUnclip {
        HDC DC;
        TRegionHandle& Region;
        ~TUnclip() {
            // SelectClipRgn kept a copy: deleting ours first, then no clipping at all.
            if (::DeleteObject(Region.Detach()))
                ::SelectClipRgn(DC, nullptr);
        }
    } unclip{dc, region};
    DrawCanvasRegion(canvas, target, srcCanvas, drawn, mask, nullptr, transColor, flags, srcRect);
}

void DrawBitmapExt(TCanvas& canvas, const TRect& target, const TBitmap& bitmap, TRect& drawn,
                   TColor transColor, TQVXDrawFlags flags) {
    drawn = TRect{};
    // The palette stays selected until the drawing call returns and is deselected when palette
    // goes out of scope.
    TRealizedPalette palette(canvas, bitmap, flags);
    const TRect whole{0, 0, bitmap.GetWidth(), bitmap.GetHeight()};
    // For brush copy the bitmap goes in as the mask with no source canvas, since that branch draws
    // from the mask bitmap itself.
    auto* asMask = const_cast<TBitmap*>(&bitmap);
    if (flags & dfBrushCopy)
        DrawCanvasRegion(canvas, target, nullptr, drawn, asMask, nullptr, transColor, flags, whole);
    else
        DrawCanvasRegion(canvas, target, &bitmap.GetCanvas(), drawn, nullptr, palette.Palette(),
                         transColor, flags, whole);
}

void ClipDrawBitmap(TCanvas& canvas, const TRect& target, const TBitmap& bitmap, TColor transColor,
                    std::int32_t pos, TQVXDrawFlags flags) {
    // ClipDrawCanvas takes no palette, so the temporary image of a dfTransparent draw gets no
    // palette copy here; the realised palette affects only the target.
    TRealizedPalette palette(canvas, bitmap, flags);
    const TRect whole{0, 0, bitmap.GetWidth(), bitmap.GetHeight()};
    auto* asMask = const_cast<TBitmap*>(&bitmap);
    if (flags & dfBrushCopy)
        ClipDrawCanvas(canvas, target, nullptr, asMask, transColor, pos, flags, whole);
    else
        ClipDrawCanvas(canvas, target, &bitmap.GetCanvas(), nullptr, transColor, pos, flags, whole);
}

} // namespace qvx
