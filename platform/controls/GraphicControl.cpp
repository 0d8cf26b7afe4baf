/*
 * Turns every change that could alter what this windowless control shows (enabled state, colour,
 * font, text, bounds, parent, visibility, destruction) into an invalidated rectangle of the
 * parent's window. The parent's later paint calls PaintGraphic, which gives Paint a canvas
 * carrying the control's font and colour. Invalidate covers the current bounds and needs a visible
 * control whose parent has a window. InvalidateArea erases any given rectangle and needs only a
 * parent.
 */
#include <platform/controls/GraphicControl.h>

namespace qvx {

const TMessageMap& TGraphicControl::ClassMessageMap() {
    static const TMessageMap map(
        &TControl::ClassMessageMap(),
        {
            QVX_MESSAGE(CM_ENABLEDCHANGED, TGraphicControl, CMRepaint),
            QVX_MESSAGE(CM_COLORCHANGED, TGraphicControl, CMRepaint),
            QVX_MESSAGE(CM_FONTCHANGED, TGraphicControl, CMRepaint),
            QVX_MESSAGE(CM_TEXTCHANGED, TGraphicControl, CMRepaint),
            QVX_MESSAGE(CM_VISIBLECHANGED, TGraphicControl, CMVisibleChanged),
        });
    return map;
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {
    SetControlStyle({csCaptureMouse, csClickEvents});
}

TGraphicControl::~TGraphicControl() {
    InvalidateArea(GetBoundsRect());
}

void TGraphicControl::SetParent(TWinControl* parent) {
    if (parent == GetParent())
        return;
    // The old parent repaints the old area here, because after the change GetParent names the new
    // parent.
    InvalidateArea(GetBoundsRect());
    TControl::SetParent(parent);
    Invalidate();
}

void TGraphicControl::Invalidate() {
    if (GetParent() && GetParent()->HandleAllocated() && GetVisible())
        GetParent()->InvalidateRect(GetBoundsRect(), !GetControlStyle().Contains(csOpaque));
}

void TGraphicControl::InvalidateArea(const TRect& r) {
    // Whatever the control covered is the parent's to paint again.
    if (GetParent())
        GetParent()->InvalidateRect(r, true);
}

void TGraphicControl::PaintGraphic(HDC dc) {
    TCanvas canvas(dc);
    canvas.SetFont(GetFont());
    canvas.GetBrush()->SetColor(GetColor());
    Paint(canvas);
}

void TGraphicControl::BoundsChanged(const TRect& old) {
    if (GetVisible()) {
        InvalidateArea(old);
        Invalidate();
    }
    // Only a real size change is reported, so a pure move sends no WM_SIZE.
    if (old.Width() != GetWidth() || old.Height() != GetHeight())
        Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(GetWidth(), GetHeight()));
}

void TGraphicControl::CMRepaint(TMessage&) {
    Invalidate();
}

void TGraphicControl::CMVisibleChanged(TMessage&) {
    // Invalidate is not used here because it skips a hidden control, yet a control that was just
    // hidden must still have its old area painted over.
    InvalidateArea(GetBoundsRect());
}

} // namespace qvx
