// The platform's label (Windows only).
//
//   TCustomLabel   a non-windowed control that shows its caption as plain text with the
//                  platform's text drawing: alignment, vertical layout, word wrap, an optional
//                  margin (BorderWidth), transparency, accelerator characters, and automatic
//                  sizing to the text. The base of labels that draw their text otherwise (the
//                  task label): Paint, DoDrawText and AdjustBounds are virtual, and it hears of
//                  its text, font and size (CM_TEXTCHANGED, CM_FONTCHANGED, WM_SIZE).
//   TLabel         the same, for use as it is
#pragma once

#include <platform/controls/GraphicControl.h>
#include <platform/controls/LabelLayout.h>

namespace qvx {

class TCustomLabel : public TGraphicControl {
public:
    QVX_CLASS_NAME(TCustomLabel)
    // 65 x 17, auto-sizing, opaque, accelerator characters shown, no border, no word wrap.
    explicit TCustomLabel(TComponent* owner);

    TAlignment GetAlignment() const noexcept { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    TTextLayout GetLayout() const noexcept { return m_layout; }
    void SetLayout(TTextLayout layout);
    // Breaks lines at the label's width; auto-sizing then keeps the width and takes the
    // height of the lines.
    bool GetWordWrap() const noexcept { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);
    bool GetAutoSize() const noexcept { return m_autoSize; }
    virtual void SetAutoSize(bool autoSize);
    // Without the background painted: the parent shows through.
    bool GetTransparent() const noexcept { return m_transparent; }
    void SetTransparent(bool transparent);
    // An ampersand underlines the next character ("&&" shows one); off, it is shown as it is.
    bool GetShowAccelChar() const noexcept { return m_showAccelChar; }
    void SetShowAccelChar(bool show);
    // Pixels kept free on every side of the text; auto-sizing adds them. Below 0 raises
    // EInvalidOperation.
    int GetBorderWidth() const noexcept { return m_borderWidth; }
    virtual void SetBorderWidth(int width);

    // The DrawText flags the label draws its caption with: expand tabs, alignment, word
    // break when WordWrap is set, no prefix without ShowAccelChar.
    UINT DrawTextFlags() const;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void Paint(TCanvas& canvas) override;
    // Draws the caption into r with flags, or with DT_CALCRECT measures it into r. An empty
    // caption measures as one blank line, so that an empty label keeps its line height.
    virtual void DoDrawText(TCanvas& canvas, TRect& r, UINT flags);
    // Sizes the label to its text when AutoSize is set (see LabelAutoSizeBounds).
    virtual void AdjustBounds();
    void ChangeScale(int multiplier, int divisor) override;

    void CMTextChanged(TMessage& message);
    void CMFontChanged(TMessage& message);

private:
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    bool m_wordWrap = false;
    bool m_autoSize = true;
    bool m_transparent = false;
    bool m_showAccelChar = true;
    int m_borderWidth = 0;
};

class TLabel : public TCustomLabel {
public:
    QVX_CLASS_NAME(TLabel)
    using TCustomLabel::TCustomLabel;
};

} // namespace qvx
