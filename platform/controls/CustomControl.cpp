/*
 * A windowed control that draws itself: PaintWindow wraps the paint DC in a canvas carrying the
 * control's font and colour and hands it to the virtual Paint. Changes of text, font and enabled
 * state, and the gain and loss of the keyboard focus, each end in Invalidate so the control is
 * drawn again. The focus handlers then fire OnEnter or OnExit through DoEnter and DoExit.
 */
#include <platform/controls/CustomControl.h>

namespace qvx {

const TMessageMap& TCustomControl::ClassMessageMap() {
    // Chained to the windowed control's map, so messages not listed here reach its handlers.
    static const TMessageMap map(
        &TWinControl::ClassMessageMap(),
        {
            QVX_MESSAGE(CM_TEXTCHANGED, TCustomControl, CMTextChanged),
            QVX_MESSAGE(CM_FONTCHANGED, TCustomControl, CMFontChanged),
            QVX_MESSAGE(CM_ENABLEDCHANGED, TCustomControl, CMEnabledChanged),
            QVX_MESSAGE(WM_SETFOCUS, TCustomControl, WMSetFocus),
            QVX_MESSAGE(WM_KILLFOCUS, TCustomControl, WMKillFocus),
        });
    return map;
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
    SetControlStyle({csCaptureMouse, csClickEvents});
}

void TCustomControl::CreateParams(TCreateParams& params) const {
    TWinControl::CreateParams(params);
    // Painting depends on the size: a new size repaints all of it.
    params.WindowClass = &TWindowClassOf<TCustomControl>::Instance(
        L"QVXCustomControl", nullptr, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

void TCustomControl::PaintWindow(HDC dc) {
    TCanvas canvas(dc);
    canvas.SetFont(GetFont());
    canvas.GetBrush()->SetColor(GetColor());
    Paint(canvas);
}

void TCustomControl::DoEnter() {
    OnEnter.Fire(this);
}

void TCustomControl::DoExit() {
    OnExit.Fire(this);
}

void TCustomControl::CMTextChanged(TMessage&) {
    Invalidate();
}

void TCustomControl::CMFontChanged(TMessage& message) {
    TWinControl::CMFontChanged(message);
    Invalidate();
}

void TCustomControl::CMEnabledChanged(TMessage& message) {
    TWinControl::CMEnabledChanged(message);
    Invalidate();
}

void TCustomControl::WMSetFocus(TMessage& message) {
    TWinControl::WMSetFocus(message);
    Invalidate();
    // The repaint is queued before OnEnter fires, so a handler already sees the control as
    // focused.
    DoEnter();
}

void TCustomControl::WMKillFocus(TMessage& message) {
    DefaultHandler(message);
    Invalidate();
    DoExit();
}

} // namespace qvx
