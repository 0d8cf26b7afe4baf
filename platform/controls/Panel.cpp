/*
 * Paints the panel: bevels, a border gap and a caption in the client area, and edges of a bevel
 * kind on chosen sides in the non-client area. Setters of client-area properties invalidate the
 * panel. The bevel kind and edges call FrameChanged instead, which makes the system send
 * WM_NCCALCSIZE, where the client rectangle shrinks by EdgeSizes, and WM_NCPAINT, where
 * PaintNonClient draws the edges. GetClientRect works out the same shrunken size before a window
 * exists.
 */
#include <platform/controls/Panel.h>

#include <platform/base/Exceptions.h>

#include <uxtheme.h>

namespace qvx {

namespace {

// Lines of width pixels along r's edges, top and left in one colour, right and bottom in
// another; r shrinks by the lines.
void Frame3D(TCanvas& canvas, TRect& r, TColor topLeft, TColor bottomRight, int width) {
    // Each pass draws one ring and shrinks r by a pixel on each side, stopping early once r is
    // empty. The top and left lines stop one pixel short, so the right and bottom colour owns the
    // top-right and bottom-left corners.
    for (int i = 0; i < width && r.Width() > 0 && r.Height() > 0; ++i) {
        canvas.GetBrush()->SetColor(topLeft);
        canvas.FillRect({r.Left, r.Top, r.Right - 1, r.Top + 1});
        canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom - 1});
        canvas.GetBrush()->SetColor(bottomRight);
        canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
        canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
}

void DrawPanelBevel(TCanvas& canvas, TRect& r, TPanelBevel bevel, int width, TColor face) {
    switch (bevel) {
    case bvNone:
        break;
    case bvLowered:
        Frame3D(canvas, r, clBtnShadow, clBtnHighlight, width);
        break;
    case bvRaised:
        Frame3D(canvas, r, clBtnHighlight, clBtnShadow, width);
        break;
    case bvSpace:
        // With the face colour on both sides, this is a plain band that only takes up width.
        Frame3D(canvas, r, face, face, width);
        break;
    }
}

// The pixels one edge of each kind takes, matching the line counts drawn in PaintNonClient.
int EdgeThickness(TBevelKind kind) {
    switch (kind) {
    case bkNone:
        return 0;
    case bkFlat:
        return 1;
    case bkSoft:
    case bkTile:
        return 2;
    }
    return 0;
}

} // namespace

const TMessageMap& TCustomPanel::ClassMessageMap() {
    static const TMessageMap map(&TCustomControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(WM_NCCALCSIZE, TCustomPanel, WMNCCalcSize),
                                     QVX_MESSAGE(WM_NCPAINT, TCustomPanel, WMNCPaint),
                                 });
    return map;
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    // A container, not a button.
    SetControlStyle({});
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

void TCustomPanel::CreateParams(TCreateParams& params) const {
    TCustomControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
    // CS_HREDRAW and CS_VREDRAW repaint the whole panel on a resize, because the caption and
    // bevels are placed against the full client size.
    params.WindowClass = &TWindowClassOf<TCustomPanel>::Instance(
        L"QVXPanel", nullptr, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::SetBevelInner(TPanelBevel bevel) {
    if (bevel == m_bevelInner)
        return;
    m_bevelInner = bevel;
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel bevel) {
    if (bevel == m_bevelOuter)
        return;
    m_bevelOuter = bevel;
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int width) {
    if (width < 1)
        throw EInvalidOperation(u"A panel's bevel width must be at least 1 (" + IntToStr(width) +
                                u")");
    if (width == m_bevelWidth)
        return;
    m_bevelWidth = width;
    Invalidate();
}

void TCustomPanel::SetBorderWidth(int width) {
    if (width < 0)
        throw EInvalidOperation(u"A panel's border width cannot be negative (" + IntToStr(width) +
                                u")");
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment alignment) {
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    Invalidate();
}

void TCustomPanel::SetBevelKind(TBevelKind kind) {
    if (kind == m_bevelKind)
        return;
    m_bevelKind = kind;
    // This calls FrameChanged rather than Invalidate, because edges live in the non-client area,
    // whose size changes only when the system works it out again.
    FrameChanged();
}

void TCustomPanel::SetBevelEdges(TBevelEdges edges) {
    if (edges == m_bevelEdges)
        return;
    m_bevelEdges = edges;
    FrameChanged();
}

void TCustomPanel::SetParentBackground(bool parentBackground) {
    if (parentBackground == m_parentBackground)
        return;
    m_parentBackground = parentBackground;
    Invalidate();
}

TRect TCustomPanel::EdgeSizes() const {
    const int t = EdgeThickness(m_bevelKind);
    // For example, bkSoft with edges {beLeft, beTop} gives (2, 2, 0, 0).
    return {m_bevelEdges.Contains(beLeft) ? t : 0, m_bevelEdges.Contains(beTop) ? t : 0,
            m_bevelEdges.Contains(beRight) ? t : 0, m_bevelEdges.Contains(beBottom) ? t : 0};
}

TRect TCustomPanel::GetClientRect() const {
    // With a window, the system's client rectangle already has the edges taken off by
    // WMNCCalcSize. Without one, 185 x 41 with bkFlat on all sides gives 183 x 39.
    if (HandleAllocated())
        return TCustomControl::GetClientRect();
    const TRect edges = EdgeSizes();
    return {0, 0, GetWidth() - edges.Left - edges.Right, GetHeight() - edges.Top - edges.Bottom};
}

void TCustomPanel::FrameChanged() {
    // The system asks for the non-client area again and repaints it.
    if (HandleAllocated())
        ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TCustomPanel::WMNCCalcSize(TMessage& message) {
    // The default handling works out the standard frame first, and the edges are then taken off
    // what it leaves.
    DefaultHandler(message);
    auto* r = reinterpret_cast<RECT*>(message.LParam);
    const TRect edges = EdgeSizes();
    r->left += edges.Left;
    r->top += edges.Top;
    r->right -= edges.Right;
    r->bottom -= edges.Bottom;
    // The rectangle collapses rather than inverts when the edges take more than the window has,
    // such as a width of 3 with soft left and right edges.
    if (r->right < r->left)
        r->right = r->left;
    if (r->bottom < r->top)
        r->bottom = r->top;
}

void TCustomPanel::WMNCPaint(TMessage& message) {
    DefaultHandler(message);
    if (m_bevelKind == bkNone)
        return;
    // This is drawn after the default painting, in window coordinates, so the edges lie on top of
    // it.
    TWindowDC dc(Handle(), TWindowDC::TArea::Window);
    if (dc.Valid())
        PaintNonClient(dc);
}

void TCustomPanel::PaintNonClient(HDC dc) {
    if (m_bevelKind == bkNone || m_bevelEdges.Empty())
        return;
    UINT sides = 0;
    if (m_bevelEdges.Contains(beLeft))
        sides |= BF_LEFT;
    if (m_bevelEdges.Contains(beTop))
        sides |= BF_TOP;
    if (m_bevelEdges.Contains(beRight))
        sides |= BF_RIGHT;
    if (m_bevelEdges.Contains(beBottom))
        sides |= BF_BOTTOM;
    // The whole window rectangle; the edges fill the band WMNCCalcSize took off each chosen side.
    RECT r{0, 0, GetWidth(), GetHeight()};
    switch (m_bevelKind) {
    case bkFlat:
        ::DrawEdge(dc, &r, BDR_SUNKENOUTER, sides | BF_FLAT);
        break;
    case bkSoft:
        ::DrawEdge(dc, &r, EDGE_ETCHED, sides | BF_SOFT);
        break;
    case bkTile:
        ::DrawEdge(dc, &r, EDGE_RAISED, sides);
        break;
    case bkNone:
        break;
    }
}

void TCustomPanel::EraseBackground(HDC dc) {
    // Only when the parent has a window, because the theme call asks the parent to paint. If that
    // fails, the parent's brush fills the client area instead.
    if (m_parentBackground && GetParent() && GetParent()->HandleAllocated()) {
        // The parent paints what lies behind the panel into the panel's DC.
        if (SUCCEEDED(::DrawThemeParentBackground(Handle(), dc, nullptr)))
            return;
        RECT r{};
        ::GetClientRect(Handle(), &r);
        ::FillRect(dc, &r, GetParent()->GetBrush());
        return;
    }
    TCustomControl::EraseBackground(dc);
}

void TCustomPanel::Paint(TCanvas& canvas) {
    // The order matters: the outer bevel, then the border gap, then the inner bevel, each
    // shrinking r. For example, a client of 185 x 41 with a raised outer bevel of 1 and a border
    // of 2 leaves (3, 3, 182, 38) for the caption.
    TRect r = GetClientRect();
    DrawPanelBevel(canvas, r, m_bevelOuter, m_bevelWidth, GetColor());
    r = {r.Left + m_borderWidth, r.Top + m_borderWidth, r.Right - m_borderWidth,
         r.Bottom - m_borderWidth};
    DrawPanelBevel(canvas, r, m_bevelInner, m_bevelWidth, GetColor());
    const String caption = GetText();
    if (caption.empty())
        return;
    // A clear brush lets the caption show over the erased background rather than inside a filled
    // box.
    canvas.GetBrush()->SetStyle(bsClear);
    UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
    // taLeftJustify adds no flag, since DT_LEFT is zero.
    flags |= m_alignment == taCenter ? DT_CENTER : m_alignment == taRightJustify ? DT_RIGHT : 0;
    if (!GetEnabled())
        canvas.GetFont()->SetColor(clGrayText);
    canvas.DrawText(caption, r, flags);
}

} // namespace qvx
