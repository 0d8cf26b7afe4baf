// The base of the system's check-mark buttons (Windows only).
//
//   TButtonControl   a BUTTON window whose check mark the object keeps: the caption may wrap,
//                    and a click of the window is passed to the kind as ButtonClicked; with a
//                    glyph size it draws its glyph (themed, or the classic frame control) at
//                    that size, its caption and its focus rectangle itself
#pragma once

#include <platform/controls/Controls.h>

#include <cstdint>

namespace qvx {

class TButtonControl : public TWinControl {
public:
    QVX_CLASS_NAME(TButtonControl)

    // The caption breaks into lines at the control's width.
    bool GetWordWrap() const noexcept { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);

    // The glyph's side in pixels and the caption's left edge in the control. The system's
    // button draws its glyph at one fixed size whatever the resolution; with a size here the
    // control paints itself (through the common controls' custom draw) so that the glyph
    // follows the resolution its owner lays it out for. 0 (the default): the system paints.
    int GetGlyphSize() const noexcept { return m_glyphSize; }
    int GetCaptionLeft() const noexcept { return m_captionLeft; }
    void SetGlyphSize(int size, int captionLeft);

    QVX_DECLARE_MESSAGE_MAP()

protected:
    enum class TGlyphShape : std::uint8_t { Check, Radio };

    explicit TButtonControl(TComponent* owner) : TWinControl(owner) {}
    void CreateParams(TCreateParams& params) const override;
    // What the user's click on the window means to this kind of button.
    virtual void ButtonClicked() = 0;
    virtual TGlyphShape GlyphShape() const noexcept = 0;
    // Shows a check state (BST_...) in the window, when it has one.
    void ShowCheck(WPARAM state);

private:
    void CNCommand(TMessage& message);
    void CNNotify(TMessage& message);
    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    // The whole control on dc: background, glyph, caption and focus rectangle.
    void PaintSelf(HDC dc, UINT itemState);

    bool m_wordWrap = false;
    int m_glyphSize = 0;
    int m_captionLeft = 0;
};

} // namespace qvx
