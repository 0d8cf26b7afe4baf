/*
 * Implements a check box whose state belongs to the object. The window is made BS_3STATE, so it
 * never changes its own check mark; each BN_CLICKED, reflected as CN_COMMAND, calls Toggle, which
 * picks the next state and passes it to SetState. SetState shows the state in the window when one
 * exists and fires Click, and HandleCreated copies the state into a newly made window.
 */
#include <platform/CheckBox.h>

namespace qvx {

const TMessageMap& TCheckBox::ClassMessageMap() {
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(CN_COMMAND, TCheckBox, CNCommand),
                                 });
    return map;
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

void TCheckBox::CreateParams(TCreateParams& params) const {
    TWinControl::CreateParams(params);
    // Not an automatic check box: the state is the object's, the window only shows it.
    params.Style |= BS_3STATE;
    if (m_wordWrap)
        params.Style |= BS_MULTILINE;
    params.WindowClass = &TWindowClassOf<TCheckBox>::Instance(L"QVXCheckBox", L"BUTTON", 0);
}

// A window made after SetState, or made again after DestroyHandle, would not show the stored state
// without this.
void TCheckBox::HandleCreated() {
    ::SendMessageW(Handle(), BM_SETCHECK, static_cast<WPARAM>(m_state), 0);
}

void TCheckBox::SetState(TCheckBoxState state) {
    if (state == m_state)
        return;
    m_state = state;
    if (HandleAllocated())
        ::SendMessageW(Handle(), BM_SETCHECK, static_cast<WPARAM>(state), 0);
    // Click runs only on a real change, since an equal state returns above.
    Click();
}

void TCheckBox::Toggle() {
    // The cycle is unchecked, then grey (only with AllowGrayed), then checked, then unchecked
    // again.
    switch (m_state) {
    case cbUnchecked:
        SetState(m_allowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TCheckBox::SetWordWrap(bool wordWrap) {
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    UpdateStyle();
}

void TCheckBox::UpdateStyle() {
    if (!HandleAllocated())
        return;
    LONG_PTR style = ::GetWindowLongPtrW(Handle(), GWL_STYLE);
    style = m_wordWrap ? (style | BS_MULTILINE) : (style & ~static_cast<LONG_PTR>(BS_MULTILINE));
    ::SetWindowLongPtrW(Handle(), GWL_STYLE, style);
    Invalidate();
}

void TCheckBox::CNCommand(TMessage& message) {
    const TWMCommand command(message);
    if (command.NotifyCode == BN_CLICKED)
        Toggle();
}

} // namespace qvx
