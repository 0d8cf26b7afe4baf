#include <platform/controls/RadioButton.h>

namespace qvx {

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::CreateParams(TCreateParams& params) const {
    TButtonControl::CreateParams(params);
    // Not automatic: the group is the parent's radio buttons, kept by the objects.
    params.Style |= BS_RADIOBUTTON;
    params.WindowClass = &TWindowClassOf<TRadioButton>::Instance(L"QVXRadioButton", L"BUTTON", 0);
}

void TRadioButton::HandleCreated() {
    ShowCheck(m_checked ? BST_CHECKED : BST_UNCHECKED);
}

void TRadioButton::SetChecked(bool checked) {
    if (checked == m_checked)
        return;
    m_checked = checked;
    // Tab enters the group at its checked button.
    SetTabStop(checked);
    ShowCheck(checked ? BST_CHECKED : BST_UNCHECKED);
    if (!checked)
        return;
    if (TWinControl* parent = GetParent()) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            auto* sibling = dynamic_cast<TRadioButton*>(parent->GetControl(i));
            if (sibling && sibling != this)
                sibling->SetChecked(false);
        }
    }
    Click();
}

} // namespace qvx
