/*
 * Implements the pen and brush descriptions, the canvas that draws through GDI with them, a memory
 * canvas with its own bitmap, and double buffering on top of it. Every drawing call first runs
 * RequirePen, RequireBrush or RequireFont; each obtains the DC through GetHandle, which may have a
 * derived canvas make it, and rebuilds and selects its GDI object only while the matching valid
 * flag is false. Pen, brush and font OnChange events clear those flags, so edits cost nothing
 * until the next drawing call. DeselectObjects puts back the DC's first objects before the
 * canvas's handles are freed. TDoubleBuffer draws into a TMemoryCanvas shifted by a viewport
 * origin.
 */
#include <platform/graphics/Canvas.h>

#include <platform/graphics/Bitmaps.h>
#include <platform/system/WinError.h>

#include <algorithm>
#include <vector>

namespace qvx {

namespace {

// Indexed by TPenStyle, so its order must stay that of the enum.
constexpr int PenStyles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                             PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
// Indexed by TPenMode; a lookup keeps the enum's order independent of the platform's constant
// values.
constexpr int PenModes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                            R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                            R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                            R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
// Indexed by TBrushStyle; the zeros for bsSolid and bsClear are never passed to CreateHatchBrush,
// because those styles take CreateSolidBrush and the stock null brush.
constexpr int Hatches[] = {
    0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};

RECT ToRECT(const TRect& r) {
    return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

// GDI calls get colours through ColorToRGB rather than the raw TColor.
COLORREF RGBOf(TColor color) {
    return static_cast<COLORREF>(ColorToRGB(color));
}

std::vector<POINT> ToPOINTs(std::span<const TPoint> points) {
    std::vector<POINT> result;
    result.reserve(points.size());
    for (const TPoint& p : points)
        result.push_back(POINT{p.X, p.Y});
    return result;
}

// GDI takes int lengths: a longer view is cut to INT32_MAX characters instead of wrapping to a
// negative count.
int TextLength(StringView text) {
    return static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX));
}

} // namespace

// --- TPen, TBrush ----------------------------------------------------------------------------

void TPen::SetColor(TColor color) {
    // Changed fires only on a real change, so setting the current value never invalidates a
    // canvas's selected pen.
    if (color != m_color) {
        m_color = color;
        Changed();
    }
}

void TPen::SetWidth(int width) {
    // A width of 0 or -3 becomes 1 before the comparison, so it counts as no change when the width
    // is already 1.
    width = std::max(width, 1);
    if (width != m_width) {
        m_width = width;
        Changed();
    }
}

void TPen::SetStyle(TPenStyle style) {
    if (style != m_style) {
        m_style = style;
        Changed();
    }
}

void TPen::SetMode(TPenMode mode) {
    if (mode != m_mode) {
        m_mode = mode;
        Changed();
    }
}

void TPen::Assign(const TPersistent* source) {
    const auto* pen = dynamic_cast<const TPen*>(source);
    if (!pen) {
        TPersistent::Assign(source);
        return;
    }
    // Self-assignment returns without firing OnChange.
    if (pen == this)
        return;
    // Fields are copied directly, skipping the setters, and one Changed covers them all.
    m_color = pen->m_color;
    m_width = pen->m_width;
    m_style = pen->m_style;
    m_mode = pen->m_mode;
    Changed();
}

void TPen::Changed() {
    OnChange.Fire(this);
}

void TBrush::SetColor(TColor color) {
    if (color == m_color)
        return;
    m_color = color;
    // Hatch styles survive a colour change: bsCross with clRed stays bsCross, while clNone then
    // clRed goes bsClear then bsSolid.
    if (color == clNone)
        m_style = bsClear;
    else if (m_style == bsClear)
        m_style = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style != m_style) {
        m_style = style;
        Changed();
    }
}

void TBrush::Assign(const TPersistent* source) {
    const auto* brush = dynamic_cast<const TBrush*>(source);
    if (!brush) {
        TPersistent::Assign(source);
        return;
    }
    if (brush == this)
        return;
    m_color = brush->m_color;
    m_style = brush->m_style;
    Changed();
}

void TBrush::Changed() {
    OnChange.Fire(this);
}

// --- TCanvas ---------------------------------------------------------------------------------

TCanvas::TCanvas() {
    // The canvas listens to its own pen, brush and font; each handler only marks that object
    // stale.
    m_pen.OnChange = MakeMethod<TNotifyEvent>(this, &TCanvas::PenChanged);
    m_brush.OnChange = MakeMethod<TNotifyEvent>(this, &TCanvas::BrushChanged);
    m_font.OnChange = MakeMethod<TNotifyEvent>(this, &TCanvas::FontChanged);
}

TCanvas::TCanvas(HDC dc) : TCanvas() {
    m_dc = dc;
}

TCanvas::~TCanvas() {
    DeselectObjects();
}

// A derived canvas such as a bitmap's makes its DC here on first use; if CreateHandle leaves it
// null, every drawing call throws.
HDC TCanvas::GetHandle() {
    if (!m_dc)
        CreateHandle();
    if (!m_dc)
        throw EInvalidOperation(u"Canvas does not allow drawing");
    return m_dc;
}

void TCanvas::SetHandle(HDC dc) {
    if (dc == m_dc)
        return;
    // The old DC gets its own objects back before the pointer changes, so no handle the canvas
    // frees stays selected there.
    DeselectObjects();
    m_dc = dc;
}

void TCanvas::Refresh() {
    DeselectObjects();
}

void TCanvas::Realize() {
    RequirePen();
    RequireBrush();
    RequireFont();
}

// With no DC the saved objects are simply forgotten; the handles are reset only after the
// originals are back in, so none is deleted while selected.
void TCanvas::DeselectObjects() {
    if (m_dc) {
        if (m_savedPen)
            ::SelectObject(m_dc, m_savedPen);
        if (m_savedBrush)
            ::SelectObject(m_dc, m_savedBrush);
        if (m_savedFont)
            ::SelectObject(m_dc, m_savedFont);
    }
    m_savedPen = m_savedBrush = m_savedFont = nullptr;
    m_penValid = m_brushValid = m_fontValid = false;
    // Nothing of ours is selected any more: the handles may go.
    m_penHandle.Reset();
    m_brushHandle.Reset();
    m_fontHandle.Reset();
}

void TCanvas::PenChanged(TObject*) {
    m_penValid = false;
}

void TCanvas::BrushChanged(TObject*) {
    m_brushValid = false;
}

void TCanvas::FontChanged(TObject*) {
    m_fontValid = false;
}

void TCanvas::RequirePen() {
    // GetHandle runs before the valid check, so a canvas without a DC throws even when the pen is
    // current.
    HDC dc = GetHandle();
    if (m_penValid)
        return;
    LOGPEN lp{static_cast<UINT>(PenStyles[m_pen.GetStyle()]), POINT{m_pen.GetWidth(), 0},
              RGBOf(m_pen.GetColor())};
    TPenHandle pen(::CreatePenIndirect(&lp));
    if (!pen.Valid())
        RaiseLastOSError();
    // The new pen goes in before the one it replaces is deleted.
    HGDIOBJ previous = ::SelectObject(dc, pen);
    // Only the first previous object is kept: later ones are the canvas's own earlier pen, which
    // the move below deletes now that it is out of the DC. For example, the first call saves the
    // DC's default pen, and a second call drops the first canvas pen.
    if (!m_savedPen)
        m_savedPen = previous;
    m_penHandle = std::move(pen);
    ::SetROP2(dc, PenModes[m_pen.GetMode()]);
    m_penValid = true;
}

void TCanvas::RequireBrush() {
    HDC dc = GetHandle();
    if (m_brushValid)
        return;
    TBrushHandle brush;
    HGDIOBJ selected;
    const TBrushStyle style = m_brush.GetStyle();
    // A clear brush selects the stock null brush and leaves brush empty, so the move below frees
    // any brush made earlier.
    if (style == bsClear) {
        selected = ::GetStockObject(NULL_BRUSH);
    } else {
        const COLORREF color = RGBOf(m_brush.GetColor());
        brush.Reset(style == bsSolid ? ::CreateSolidBrush(color)
                                     : ::CreateHatchBrush(Hatches[style], color));
        if (!brush.Valid())
            RaiseLastOSError();
        selected = brush.Get();
    }
    HGDIOBJ previous = ::SelectObject(dc, selected);
    if (!m_savedBrush)
        m_savedBrush = previous;
    m_brushHandle = std::move(brush);
    // Text and hatches are drawn over the brush's colour, or over nothing when it is not solid.
    ::SetBkColor(dc, RGBOf(m_brush.GetColor()));
    ::SetBkMode(dc, style == bsSolid ? OPAQUE : TRANSPARENT);
    m_brushValid = true;
}

void TCanvas::RequireFont() {
    HDC dc = GetHandle();
    if (m_fontValid)
        return;
    // A change of colour alone keeps the font.
    if (!m_fontHandle.Valid() || !m_fontHandleDesc.SameFace(m_font.GetDesc())) {
        // A new font is made only when the face differs from the one recorded in m_fontHandleDesc.
        TFontHandle font = CreateFontHandle(m_font.GetDesc());
        HGDIOBJ previous = ::SelectObject(dc, font);
        if (!m_savedFont)
            m_savedFont = previous;
        m_fontHandle = std::move(font);
        m_fontHandleDesc = m_font.GetDesc();
    }
    ::SetTextColor(dc, RGBOf(m_font.GetColor()));
    m_fontValid = true;
}

TPoint TCanvas::GetPenPos() {
    POINT p{};
    ::GetCurrentPositionEx(GetHandle(), &p);
    return {p.x, p.y};
}

void TCanvas::MoveTo(int x, int y) {
    ::MoveToEx(GetHandle(), x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    RequirePen();
    // The brush sets the background colour and mode, which GDI uses in the gaps of dashed and
    // dotted pens.
    RequireBrush();
    ::LineTo(m_dc, x, y);
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    // An empty span returns before any DC is needed, so it never throws for a missing DC.
    if (points.empty())
        return;
    RequirePen();
    RequireBrush();
    std::vector<POINT> pts = ToPOINTs(points);
    ::Polyline(m_dc, pts.data(), static_cast<int>(pts.size()));
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    if (points.empty())
        return;
    RequirePen();
    RequireBrush();
    std::vector<POINT> pts = ToPOINTs(points);
    ::Polygon(m_dc, pts.data(), static_cast<int>(pts.size()));
}

void TCanvas::Rectangle(const TRect& r) {
    RequirePen();
    RequireBrush();
    ::Rectangle(m_dc, r.Left, r.Top, r.Right, r.Bottom);
}

void TCanvas::RoundRect(const TRect& r, int cornerWidth, int cornerHeight) {
    RequirePen();
    RequireBrush();
    ::RoundRect(m_dc, r.Left, r.Top, r.Right, r.Bottom, cornerWidth, cornerHeight);
}

void TCanvas::Ellipse(const TRect& r) {
    RequirePen();
    RequireBrush();
    ::Ellipse(m_dc, r.Left, r.Top, r.Right, r.Bottom);
}

void TCanvas::FillRect(const TRect& r) {
    RequireBrush();
    // A clear brush leaves m_brushHandle empty, so there is nothing to fill or frame with.
    if (m_brush.GetStyle() == bsClear)
        return;
    RECT rc = ToRECT(r);
    ::FillRect(m_dc, &rc, m_brushHandle);
}

void TCanvas::FrameRect(const TRect& r) {
    RequireBrush();
    if (m_brush.GetStyle() == bsClear)
        return;
    RECT rc = ToRECT(r);
    ::FrameRect(m_dc, &rc, m_brushHandle);
}

void TCanvas::DrawFocusRect(const TRect& r) {
    // The focus rectangle is drawn with XOR, so drawing it twice at the same place removes it.
    RequireBrush();
    RECT rc = ToRECT(r);
    ::DrawFocusRect(m_dc, &rc);
}

void TCanvas::TextOut(int x, int y, StringView text) {
    RequireFont();
    RequireBrush();
    ::ExtTextOutW(m_dc, x, y, m_textFlags, nullptr, reinterpret_cast<const wchar_t*>(text.data()),
                  static_cast<UINT>(TextLength(text)), nullptr);
    ::MoveToEx(m_dc, x + TextWidth(text), y, nullptr);
}

void TCanvas::TextRect(const TRect& r, int x, int y, StringView text) {
    RequireFont();
    RequireBrush();
    RECT rc = ToRECT(r);
    // TextRect always clips to r; only a solid brush also fills r behind the text.
    UINT options = m_textFlags | ETO_CLIPPED;
    if (m_brush.GetStyle() == bsSolid)
        options |= ETO_OPAQUE;
    ::ExtTextOutW(m_dc, x, y, options, &rc, reinterpret_cast<const wchar_t*>(text.data()),
                  static_cast<UINT>(TextLength(text)), nullptr);
}

int TCanvas::DrawText(StringView text, TRect& r, UINT flags) {
    RequireFont();
    RequireBrush();
    RECT rc = ToRECT(r);
    // DT_MODIFYSTRING would write into the text: the caller's view stays untouched.
    flags &= ~static_cast<UINT>(DT_MODIFYSTRING);
    const int height = ::DrawTextW(m_dc, reinterpret_cast<const wchar_t*>(text.data()),
                                   TextLength(text), &rc, flags);
    // Without DT_CALCRECT the caller's r is left unchanged.
    if (flags & DT_CALCRECT)
        r = TRect{rc.left, rc.top, rc.right, rc.bottom};
    return height;
}

TSize TCanvas::TextExtent(StringView text) {
    RequireFont();
    SIZE size{};
    ::GetTextExtentPoint32W(m_dc, reinterpret_cast<const wchar_t*>(text.data()), TextLength(text),
                            &size);
    return {size.cx, size.cy};
}

TEXTMETRICW TCanvas::TextMetrics() {
    RequireFont();
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(m_dc, &metrics);
    return metrics;
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    // A 32 x 16 bitmap drawn at (10, 5) fills {10, 5, 42, 21}.
    if (bitmap.Empty())
        return;
    bitmap.Draw(*this, TRect{x, y, x + bitmap.GetWidth(), y + bitmap.GetHeight()});
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap) {
    if (!bitmap.Empty())
        bitmap.Draw(*this, r);
}

void TCanvas::Draw(int x, int y, const TIcon& icon) {
    if (icon.Empty())
        return;
    ::DrawIconEx(GetHandle(), x, y, icon.Handle(), 0, 0, 0, nullptr, DI_NORMAL);
}

void TCanvas::StretchDraw(const TRect& r, const TIcon& icon) {
    if (icon.Empty())
        return;
    ::DrawIconEx(GetHandle(), r.Left, r.Top, icon.Handle(), r.Width(), r.Height(), 0, nullptr,
                 DI_NORMAL);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
    // The brush is selected because copy modes such as MERGECOPY combine the source with the
    // destination's brush.
    RequireBrush();
    HDC from = source.GetHandle();
    ::StretchBlt(m_dc, dest.Left, dest.Top, dest.Width(), dest.Height(), from, src.Left, src.Top,
                 src.Width(), src.Height(), m_copyMode);
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& src, TColor color) {
    // Empty sizes return before any DC or temporary bitmap is made.
    if (bitmap.Empty() || dest.Width() == 0 || dest.Height() == 0 || src.Width() == 0 ||
        src.Height() == 0)
        return;
    // The temporary bitmaps have the source's size; stretching happens only in the final blits
    // onto the target.
    const int w = src.Width();
    const int h = src.Height();
    HDC target = GetHandle();
    // The source part with its pixels of color cleared to black, and a mask of those pixels.
    TBitmap part;
    part.SetPixelFormat(pf32bit);
    part.SetSize(w, h);
    part.GetCanvas().CopyRect(TRect{0, 0, w, h}, bitmap.GetCanvas(), src);
    TBitmap mask;
    mask.Assign(&part);
    mask.Mask(color);
    HDC partDC = part.GetCanvas().GetHandle();
    HDC maskDC = mask.GetCanvas().GetHandle();
    {
        TSavedDC saved(partDC);
        // Mask pixels set (white) become black through the text colour, the others white.
        ::SetTextColor(partDC, RGB(255, 255, 255));
        ::SetBkColor(partDC, RGB(0, 0, 0));
        ::BitBlt(partDC, 0, 0, w, h, maskDC, 0, 0, SRCAND);
    }
    // The canvas's objects and colours are selected before the target's state is saved.
    Realize();
    TSavedDC saved(target);
    // With a clear brush, the mask ANDed in keeps the target only where color was and blacks it
    // elsewhere; ORing the part, black there, adds its pixels everywhere else. At a pixel of color
    // the target survives both steps.
    if (m_brush.GetStyle() == bsClear) {
        // The target shows through where color was.
        ::SetTextColor(target, RGB(0, 0, 0));
        ::SetBkColor(target, RGB(255, 255, 255));
        ::StretchBlt(target, dest.Left, dest.Top, dest.Width(), dest.Height(), maskDC, 0, 0, w, h,
                     SRCAND);
        ::StretchBlt(target, dest.Left, dest.Top, dest.Width(), dest.Height(), partDC, 0, 0, w, h,
                     SRCPAINT);
        return;
    }
    // The brush painted through the mask, then the cleared part on top.
    TBitmap fill;
    fill.SetPixelFormat(pf32bit);
    fill.SetSize(w, h);
    TCanvas& fillCanvas = fill.GetCanvas();
    // fill's canvas receives a copy of this canvas's brush, its colour and style.
    fillCanvas.SetBrush(&m_brush);
    fillCanvas.FillRect(TRect{0, 0, w, h});
    HDC fillDC = fillCanvas.GetHandle();
    {
        TSavedDC savedFill(fillDC);
        ::SetTextColor(fillDC, RGB(0, 0, 0));
        ::SetBkColor(fillDC, RGB(255, 255, 255));
        ::BitBlt(fillDC, 0, 0, w, h, maskDC, 0, 0, SRCAND);
    }
    ::BitBlt(fillDC, 0, 0, w, h, partDC, 0, 0, SRCPAINT);
    ::StretchBlt(target, dest.Left, dest.Top, dest.Width(), dest.Height(), fillDC, 0, 0, w, h,
                 SRCCOPY);
}

TColor TCanvas::GetPixel(int x, int y) {
    const COLORREF color = ::GetPixel(GetHandle(), x, y);
    // Any other COLORREF is returned as a TColor unchanged.
    return color == CLR_INVALID ? clNone : static_cast<TColor>(color);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    ::SetPixelV(GetHandle(), x, y, RGBOf(color));
}

TRect TCanvas::GetClipRect() {
    RECT rc{};
    ::GetClipBox(GetHandle(), &rc);
    return {rc.left, rc.top, rc.right, rc.bottom};
}

// --- TMemoryCanvas ---------------------------------------------------------------------------

TMemoryCanvas::TMemoryCanvas(int width, int height, HDC reference) {
    // The screen DC is only the fallback when no reference DC is given.
    TWindowDC screen(nullptr);
    HDC compatible = reference ? reference : screen.Get();
    m_memoryDC.Reset(::CreateCompatibleDC(compatible));
    if (!m_memoryDC.Valid())
        RaiseLastOSError();
    // The bitmap follows the reference's format, not the memory DC's one-pixel monochrome one.
    TBitmapHandle bitmap(
        ::CreateCompatibleBitmap(compatible, std::max(width, 1), std::max(height, 1)));
    if (!bitmap.Valid())
        RaiseLastOSError();
    // The memory DC's own first bitmap is kept to be put back in the destructor.
    m_savedBitmap = ::SelectObject(m_memoryDC, bitmap);
    m_bitmap = std::move(bitmap);
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    SetHandle(m_memoryDC);
}

TMemoryCanvas::~TMemoryCanvas() {
    // The canvas lets go first, so its pen, brush and font leave the DC; putting the first bitmap
    // back means m_bitmap is no longer selected when it is destroyed.
    ReleaseHandle();
    if (m_savedBitmap)
        ::SelectObject(m_memoryDC, m_savedBitmap);
}

void TMemoryCanvas::SetSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // An unchanged size keeps the current bitmap and its content.
    if (width == m_width && height == m_height)
        return;
    MakeBitmap(width, height);
}

void TMemoryCanvas::MakeBitmap(int width, int height) {
    // The new bitmap has the old one's format (the reference's, which may be gone by now).
    BITMAP current{};
    ::GetObjectW(m_bitmap, sizeof current, &current);
    // The new bitmap is selected before the move deletes the old one; m_savedBitmap still holds
    // the DC's first bitmap.
    TBitmapHandle bitmap(
        ::CreateBitmap(width, height, current.bmPlanes, current.bmBitsPixel, nullptr));
    if (!bitmap.Valid())
        RaiseLastOSError();
    ::SelectObject(m_memoryDC, bitmap);
    m_bitmap = std::move(bitmap);
    m_width = width;
    m_height = height;
}

void TMemoryCanvas::CopyTo(HDC target, int x, int y) {
    ::BitBlt(target, x, y, m_width, m_height, GetHandle(), 0, 0, SRCCOPY);
}

// --- TDoubleBuffer ---------------------------------------------------------------------------

TDoubleBuffer::TDoubleBuffer(HDC target, const TRect& area, bool copyBackground)
    : m_target(target), m_area(area), m_buffer(area.Width(), area.Height(), target) {
    // The buffer was made compatible with target, so the background copy and the later flush blit
    // between matching formats.
    HDC buffer = m_buffer.GetHandle();
    if (copyBackground)
        ::BitBlt(buffer, 0, 0, m_buffer.GetWidth(), m_buffer.GetHeight(), target, area.Left,
                 area.Top, SRCCOPY);
    // Painting code keeps the target's coordinates.
    ::SetViewportOrgEx(buffer, -area.Left, -area.Top, nullptr);
}

void TDoubleBuffer::Flush() {
    // A buffer is never smaller than 1 x 1, but an empty area has nothing to flush.
    if (m_area.Width() <= 0 || m_area.Height() <= 0)
        return;
    HDC buffer = m_buffer.GetHandle();
    // The origin goes to 0, 0 for the blit from the buffer's corner and is put back after it, so
    // painting can go on after Flush; with area left 100 and top 50, painting at (100, 50) lands
    // at the buffer's (0, 0).
    POINT origin{};
    ::SetViewportOrgEx(buffer, 0, 0, &origin);
    ::BitBlt(m_target, m_area.Left, m_area.Top, m_area.Width(), m_area.Height(), buffer, 0, 0,
             SRCCOPY);
    ::SetViewportOrgEx(buffer, origin.x, origin.y, nullptr);
}

} // namespace qvx
