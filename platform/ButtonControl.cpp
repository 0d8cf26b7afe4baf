/*
 * Keeps a BUTTON window's multi-line style in step with the object's word-wrap flag and turns the
 * window's click notification, reflected to it as CN_COMMAND, into the derived class's
 * ButtonClicked. The flag lives on the object: CreateParams applies it when the window is made,
 * and SetWordWrap patches the style of a window that already exists.
 */
#include <platform/ButtonControl.h>

namespace qvx {

const TMessageMap& TButtonControl::ClassMessageMap() {
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(CN_COMMAND, TButtonControl, CNCommand),
                                 });
    return map;
}

void TButtonControl::SetWordWrap(bool wordWrap) {
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    // Without a window the flag only waits for CreateParams, so nothing is repainted.
    if (!HandleAllocated())
        return;
    LONG_PTR style = ::GetWindowLongPtrW(Handle(), GWL_STYLE);
    style = m_wordWrap ? (style | BS_MULTILINE) : (style & ~static_cast<LONG_PTR>(BS_MULTILINE));
    ::SetWindowLongPtrW(Handle(), GWL_STYLE, style);
    Invalidate();
}

void TButtonControl::CreateParams(TCreateParams& params) const {
    TWinControl::CreateParams(params);
    if (m_wordWrap)
        params.Style |= BS_MULTILINE;
}

void TButtonControl::ShowCheck(WPARAM state) {
    if (HandleAllocated())
        ::SendMessageW(Handle(), BM_SETCHECK, state, 0);
}

void TButtonControl::CNCommand(TMessage& message) {
    const TWMCommand command(message);
    if (command.NotifyCode == BN_CLICKED)
        ButtonClicked();
}

} // namespace qvx
