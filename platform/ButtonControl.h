// The base of the system's check-mark buttons (Windows only).
//
//   TButtonControl   a BUTTON window whose check mark the object keeps: the caption may wrap,
//                    and a click of the window is passed to the kind as ButtonClicked
#pragma once

#include <platform/Controls.h>

namespace qvx {

class TButtonControl : public TWinControl {
public:
    QVX_CLASS_NAME(TButtonControl)

    // The caption breaks into lines at the control's width.
    bool GetWordWrap() const noexcept { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);

    QVX_DECLARE_MESSAGE_MAP()

protected:
    explicit TButtonControl(TComponent* owner) : TWinControl(owner) {}
    void CreateParams(TCreateParams& params) const override;
    // What the user's click on the window means to this kind of button.
    virtual void ButtonClicked() = 0;
    // Shows a check state (BST_...) in the window, when it has one.
    void ShowCheck(WPARAM state);

private:
    void CNCommand(TMessage& message);

    bool m_wordWrap = false;
};

} // namespace qvx
