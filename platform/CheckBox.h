// The check box (Windows only).
//
//   TCheckBoxState   cbUnchecked, cbChecked, cbGrayed
//   TCheckBox        a check box: a click toggles it (through grey when AllowGrayed), and any
//                    change of its state, by the user or the program, runs Click (OnClick);
//                    its caption may wrap
#pragma once

#include <platform/Controls.h>

#include <cstdint>

namespace qvx {

enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
    QVX_CLASS_NAME(TCheckBox)
    // 97 x 17, unchecked, a tab stop.
    explicit TCheckBox(TComponent* owner);

    bool GetChecked() const noexcept { return m_state == cbChecked; }
    void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
    TCheckBoxState GetState() const noexcept { return m_state; }
    // cbGrayed is taken whatever AllowGrayed says: only the user's clicks skip it.
    void SetState(TCheckBoxState state);
    bool GetAllowGrayed() const noexcept { return m_allowGrayed; }
    void SetAllowGrayed(bool allow) { m_allowGrayed = allow; }
    // The caption breaks into lines at the control's width.
    bool GetWordWrap() const noexcept { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);

    // The next state a user's click gives.
    void Toggle();

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    void HandleCreated() override;
    void CNCommand(TMessage& message);

private:
    void UpdateStyle();

    TCheckBoxState m_state = cbUnchecked;
    bool m_allowGrayed = false;
    bool m_wordWrap = false;
};

} // namespace qvx
