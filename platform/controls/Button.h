// The push button (Windows only).
//
//   TButton   push button: click, modal result, default and cancel buttons
#pragma once

#include <platform/controls/Controls.h>

namespace qvx {

class TButton : public TWinControl {
public:
    QVX_CLASS_NAME(TButton)
    // 75 x 25, a tab stop.
    explicit TButton(TComponent* owner);

    // Enter presses the default button when the focus is not on another button.
    bool GetDefault() const noexcept { return m_default; }
    void SetDefault(bool isDefault);
    // Escape presses the cancel button.
    bool GetCancel() const noexcept { return m_cancel; }
    void SetCancel(bool isCancel) { m_cancel = isCancel; }
    // Given to the form on a click (before OnClick), which ends a modal form's loop.
    TModalResult GetModalResult() const noexcept { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }

    void Click() override;

    // The button Enter presses now: the focused one, or the default one while the focus is on
    // no button. It has the default frame.
    bool GetActive() const noexcept { return m_active; }

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    void CNCommand(TMessage& message);
    void CMFocusChanged(TMessage& message);

private:
    void SetActive(bool active);

    bool m_default = false;
    bool m_cancel = false;
    bool m_active = false;
    TModalResult m_modalResult = mrNone;
};

} // namespace qvx
