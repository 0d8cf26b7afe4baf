// The radio button (Windows only).
//
//   TRadioButton   a radio button; the radio buttons of one parent form one group, in which
//                  checking one unchecks the others. Becoming checked, by the user or by the
//                  program, runs Click (OnClick); its caption may wrap
#pragma once

#include <platform/controls/ButtonControl.h>

namespace qvx {

class TRadioButton : public TButtonControl {
public:
    QVX_CLASS_NAME(TRadioButton)
    // 113 x 17, unchecked, a tab stop while checked (the group's way into it).
    explicit TRadioButton(TComponent* owner);

    bool GetChecked() const noexcept { return m_checked; }
    void SetChecked(bool checked);

protected:
    void CreateParams(TCreateParams& params) const override;
    void HandleCreated() override;
    TGlyphShape GlyphShape() const noexcept override { return TGlyphShape::Radio; }
    void ButtonClicked() override { SetChecked(true); }

private:
    bool m_checked = false;
};

} // namespace qvx
