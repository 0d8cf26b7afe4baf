// The windowed control that paints itself (Windows only).
//
//   TCustomControl   a control with a window of the library's own class: Paint draws it on a
//                    canvas over the paint DC (double buffered on request), and it hears of
//                    the mouse coming and going (CM_MOUSEENTER, CM_MOUSELEAVE, through the
//                    system's leave tracking), of its text and font (CM_TEXTCHANGED,
//                    CM_FONTCHANGED), of the keyboard focus (DoEnter, DoExit) and of dialog
//                    characters (CM_DIALOGCHAR)
#pragma once

#include <platform/controls/Controls.h>
#include <platform/graphics/Canvas.h>

namespace qvx {

class TCustomControl : public TWinControl {
public:
    QVX_CLASS_NAME(TCustomControl)
    // Captures the mouse while pressed and clicks on a left press and release over it.
    explicit TCustomControl(TComponent* owner);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    // Draws the control; the canvas carries its font and (as brush) its colour. The background
    // has been erased with the colour first, unless the control is csOpaque.
    virtual void Paint(TCanvas& canvas) { (void)canvas; }
    void PaintWindow(HDC dc) override;
    // The keyboard focus came or went; fire OnEnter and OnExit.
    virtual void DoEnter();
    virtual void DoExit();

    void CMTextChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMEnabledChanged(TMessage& message);
    void WMSetFocus(TMessage& message);
    void WMKillFocus(TMessage& message);
};

} // namespace qvx
