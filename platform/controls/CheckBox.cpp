/*
 * Keeps the check state in the object and mirrors it into the BUTTON window, once when the window
 * is made and again on each real change, which also runs Click.
 */
#include <platform/controls/CheckBox.h>

namespace qvx {

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

void TCheckBox::CreateParams(TCreateParams& params) const {
    TButtonControl::CreateParams(params);
    // Not an automatic check box: the state is the object's, the window only shows it.
    params.Style |= BS_3STATE;
    params.WindowClass = &TWindowClassOf<TCheckBox>::Instance(L"QVXCheckBox", L"BUTTON", 0);
}

void TCheckBox::HandleCreated() {
    // The enum's values 0, 1 and 2 match BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE, so the
    // cast passes the state straight through.
    ShowCheck(static_cast<WPARAM>(m_state));
}

void TCheckBox::SetState(TCheckBoxState state) {
    if (state == m_state)
        return;
    m_state = state;
    ShowCheck(static_cast<WPARAM>(state));
    Click();
}

void TCheckBox::Toggle() {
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

} // namespace qvx
