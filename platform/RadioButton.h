// The radio button (Windows only).
//
//   TRadioButton   a radio button; the radio buttons of one parent form one group, in which
//                  checking one unchecks the others. Becoming checked, by the user or by the
//                  program, runs Click (OnClick); its caption may wrap
#pragma once

#include <platform/Controls.h>

namespace qvx {

class TRadioButton : public TWinControl {
public:
    QVX_CLASS_NAME(TRadioButton)
    // 113 x 17, unchecked, a tab stop while checked (the group's way into it).
    explicit TRadioButton(TComponent* owner);

    bool GetChecked() const noexcept { return m_checked; }
    void SetChecked(bool checked);
    // The caption breaks into lines at the control's width.
    bool GetWordWrap() const noexcept { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    void HandleCreated() override;
    void CNCommand(TMessage& message);

private:
    void UpdateStyle();

    bool m_checked = false;
    bool m_wordWrap = false;
};

} // namespace qvx
