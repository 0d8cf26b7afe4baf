/*
 * Implements the radio button on the system BUTTON class with the non-automatic radio style, so
 * the object, not the system, decides which button is checked. A user's click comes back to the
 * control as CN_COMMAND through the message map, and CNCommand turns BN_CLICKED into
 * SetChecked(true). SetChecked updates m_checked and the tab stop, unchecks the other radio
 * buttons under the same parent, then runs Click. The checked state and word wrap live in the
 * object and are copied into the window whenever a handle exists: at creation in CreateParams and
 * HandleCreated, and later through BM_SETCHECK and UpdateStyle.
 */
#include <platform/RadioButton.h>

namespace qvx {

const TMessageMap& TRadioButton::ClassMessageMap() {
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(CN_COMMAND, TRadioButton, CNCommand),
                                 });
    return map;
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::CreateParams(TCreateParams& params) const {
    TWinControl::CreateParams(params);
    // Not automatic: the group is the parent's radio buttons, kept by the objects.
    params.Style |= BS_RADIOBUTTON;
    if (m_wordWrap)
        params.Style |= BS_MULTILINE;
    // The window class is registered as QVXRadioButton, based on the system BUTTON class.
    params.WindowClass = &TWindowClassOf<TRadioButton>::Instance(L"QVXRadioButton", L"BUTTON", 0);
}

// The state may have been set before the window existed, so it is copied into the new handle here.
void TRadioButton::HandleCreated() {
    ::SendMessageW(Handle(), BM_SETCHECK, m_checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetChecked(bool checked) {
    // The early return ends the recursion: siblings that are already unchecked return at once. It
    // also keeps Click from running when a checked button is checked again.
    if (checked == m_checked)
        return;
    m_checked = checked;
    // Tab enters the group at its checked button.
    SetTabStop(checked);
    if (HandleAllocated())
        ::SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!checked)
        return;
    // Only direct children of the same parent that are TRadioButton form the group. Without a
    // parent, no other button is unchecked.
    if (TWinControl* parent = GetParent()) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            auto* sibling = dynamic_cast<TRadioButton*>(parent->GetControl(i));
            if (sibling && sibling != this)
                sibling->SetChecked(false);
        }
    }
    // Click runs after the siblings have been unchecked, so a handler sees the group's final
    // state.
    Click();
}

void TRadioButton::SetWordWrap(bool wordWrap) {
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    UpdateStyle();
}

void TRadioButton::UpdateStyle() {
    // Without a handle there is nothing to change; CreateParams applies m_wordWrap when the window
    // is created.
    if (!HandleAllocated())
        return;
    LONG_PTR style = ::GetWindowLongPtrW(Handle(), GWL_STYLE);
    style = m_wordWrap ? (style | BS_MULTILINE) : (style & ~static_cast<LONG_PTR>(BS_MULTILINE));
    ::SetWindowLongPtrW(Handle(), GWL_STYLE, style);
    // The control is repainted so the caption is laid out again.
    Invalidate();
}

void TRadioButton::CNCommand(TMessage& message) {
    const TWMCommand command(message);
    if (command.NotifyCode == BN_CLICKED)
        SetChecked(true);
}

} // namespace qvx
