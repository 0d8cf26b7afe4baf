#include <platform/controls/Button.h>

namespace qvx {

// --- TButton ---------------------------------------------------------------------------------

const TMessageMap& TButton::ClassMessageMap() {
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(CN_COMMAND, TButton, CNCommand),
                                     QVX_MESSAGE(CM_FOCUSCHANGED, TButton, CMFocusChanged),
                                 });
    return map;
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::CreateParams(TCreateParams& params) const {
    TWinControl::CreateParams(params);
    params.Style |= m_active ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    params.WindowClass = &TWindowClassOf<TButton>::Instance(L"QVXButton", L"BUTTON", 0);
}

void TButton::SetDefault(bool isDefault) {
    if (isDefault == m_default)
        return;
    m_default = isDefault;
    // The form tells its buttons again which control has the focus; off a form, or before any
    // control had the focus, only the default frame follows.
    TWinControl* top = TopParent();
    TWinControl* focused = top != this ? top->GetActiveControl() : nullptr;
    if (!focused || !top->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(focused)))
        SetActive(isDefault);
}

void TButton::Click() {
    if (TWinControl* top = TopParent(); top != this)
        top->Perform(CM_MODALRESULT, static_cast<WPARAM>(m_modalResult));
    TWinControl::Click();
}

void TButton::CNCommand(TMessage& message) {
    if (TWMCommand(message).NotifyCode == BN_CLICKED)
        Click();
}

void TButton::CMFocusChanged(TMessage& message) {
    // The focused button is the one Enter presses; with the focus elsewhere, the default one.
    auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
    if (dynamic_cast<TButton*>(focused))
        SetActive(focused == this);
    else
        SetActive(m_default);
}

void TButton::SetActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    if (HandleAllocated())
        ::SendMessageW(Handle(), BM_SETSTYLE, active ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

} // namespace qvx
