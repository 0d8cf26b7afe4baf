// The check box (Windows only).
//
//   TCheckBoxState   cbUnchecked, cbChecked, cbGrayed
//   TCheckBox        a check box: a click toggles it (through grey when AllowGrayed), and any
//                    change of its state, by the user or the program, runs Click (OnClick);
//                    its caption may wrap
#pragma once

#include <platform/controls/ButtonControl.h>

#include <cstdint>

namespace qvx {

enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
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
    // The next state a user's click gives.
    void Toggle();

protected:
    void CreateParams(TCreateParams& params) const override;
    void HandleCreated() override;
    TGlyphShape GlyphShape() const noexcept override { return TGlyphShape::Check; }
    void ButtonClicked() override { Toggle(); }

private:
    TCheckBoxState m_state = cbUnchecked;
    bool m_allowGrayed = false;
};

} // namespace qvx
