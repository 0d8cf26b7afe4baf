// The non-windowed control of the platform layer (Windows only).
//
//   TGraphicControl   a control without a window of its own: its parent paints it on the
//                     parent's canvas (Paint), routes the mouse to it by position and shows its
//                     cursor; it repaints its area of the parent when it changes
#pragma once

#include <platform/controls/Controls.h>
#include <platform/graphics/Canvas.h>

namespace qvx {

class TGraphicControl : public TControl {
public:
    QVX_CLASS_NAME(TGraphicControl)
    // Captures the mouse while pressed and clicks on a left press and release over it.
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    void SetParent(TWinControl* parent) override;
    // Its area of the parent's window; the background is erased first unless csOpaque.
    void Invalidate() override;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    // Draws the control: the canvas has its origin at the control's top-left corner, is
    // clipped to its bounds, and carries the control's font and (as brush) its colour.
    virtual void Paint(TCanvas& canvas) { (void)canvas; }
    void PaintGraphic(HDC dc) override;
    // Repaints the old and the new area, and tells a size change with WM_SIZE (as a window
    // would be told).
    void BoundsChanged(const TRect& old) override;

    void CMRepaint(TMessage& message);
    void CMVisibleChanged(TMessage& message);

private:
    void InvalidateArea(const TRect& r);
};

} // namespace qvx
