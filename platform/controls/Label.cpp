/*
 * Draws and auto-sizes the label through one text routine, DoDrawText, which both measures
 * (DT_CALCRECT) and draws. Each setter acts only on a real change. It re-sizes through
 * AdjustBounds when the value affects the text's extent (wrap, accelerator characters, border) and
 * invalidates when it affects the look. Text and font changes arrive as messages and do both.
 * Paint measures only for a layout other than top and lets LabelTextRect place the text.
 * AdjustBounds measures on the screen and lets LabelAutoSizeBounds turn the size into bounds.
 */
#include <platform/controls/Label.h>

#include <platform/base/Exceptions.h>

#include <algorithm>

namespace qvx {

const TMessageMap& TCustomLabel::ClassMessageMap() {
    static const TMessageMap map(&TGraphicControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(CM_TEXTCHANGED, TCustomLabel, CMTextChanged),
                                     QVX_MESSAGE(CM_FONTCHANGED, TCustomLabel, CMFontChanged),
                                 });
    return map;
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout) {
    if (layout == m_layout)
        return;
    m_layout = layout;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool autoSize) {
    if (autoSize == m_autoSize)
        return;
    m_autoSize = autoSize;
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool transparent) {
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool show) {
    if (show == m_showAccelChar)
        return;
    m_showAccelChar = show;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetBorderWidth(int width) {
    if (width < 0)
        throw EInvalidOperation(u"A label's border width cannot be negative (" + IntToStr(width) +
                                u")");
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    AdjustBounds();
    Invalidate();
}

// Tabs are always expanded, whatever the other settings.
UINT TCustomLabel::DrawTextFlags() const {
    UINT flags = DT_EXPANDTABS;
    if (m_wordWrap)
        flags |= DT_WORDBREAK;
    switch (m_alignment) {
    case taLeftJustify:
        // DT_LEFT is 0 in Win32, so left alignment adds no bit.
        flags |= DT_LEFT;
        break;
    case taRightJustify:
        flags |= DT_RIGHT;
        break;
    case taCenter:
        flags |= DT_CENTER;
        break;
    }
    if (!m_showAccelChar)
        flags |= DT_NOPREFIX;
    return flags;
}

void TCustomLabel::DoDrawText(TCanvas& canvas, TRect& r, UINT flags) {
    String text = GetText();
    if ((flags & DT_CALCRECT) && text.empty())
        text = u" ";
    // Grey applies only when drawing; measuring leaves the canvas font colour alone.
    if (!GetEnabled() && !(flags & DT_CALCRECT))
        canvas.GetFont()->SetColor(clGrayText);
    canvas.DrawText(text, r, flags);
}

void TCustomLabel::Paint(TCanvas& canvas) {
    const TRect client = GetClientRect();
    // An opaque label fills its client area with the brush, which PaintGraphic set to the
    // control's colour.
    if (!m_transparent)
        canvas.FillRect(client);
    canvas.GetBrush()->SetStyle(bsClear);
    const UINT flags = DrawTextFlags();
    int measured = 0;
    // Only a layout other than tlTop needs the text's height, so top-laid text skips the measuring
    // pass and passes 0 to LabelTextRect.
    if (m_layout != tlTop) {
        // Measured in a copy because DT_CALCRECT rewrites the rectangle it is given.
        TRect calc = client;
        DoDrawText(canvas, calc, flags | DT_CALCRECT);
        measured = calc.Height();
    }
    TRect r = LabelTextRect(client, m_borderWidth, m_layout, measured);
    DoDrawText(canvas, r, flags);
}

void TCustomLabel::AdjustBounds() {
    if (!m_autoSize)
        return;
    // Measured on the screen, which has the resolution the label is shown at.
    TWindowDC screen(nullptr);
    // Wrapped text has the width inside the border: the border is added back below.
    TRect r = GetClientRect();
    // For example, a 100-wide client with BorderWidth 4 measures in 92, while a border wider than
    // half the width leaves width 0 rather than a negative one.
    r.Right = std::max(r.Left, r.Right - 2 * m_borderWidth);
    {
        // The canvas lives only in this block, so it is done with the screen's device context
        // before the bounds change.
        TCanvas canvas(screen);
        canvas.SetFont(GetFont());
        // The flags are those of DrawTextFlags, plus DT_CALCRECT and without alignment, which
        // places the text but does not size it.
        UINT flags = DT_CALCRECT | DT_EXPANDTABS;
        if (m_wordWrap)
            flags |= DT_WORDBREAK;
        if (!m_showAccelChar)
            flags |= DT_NOPREFIX;
        DoDrawText(canvas, r, flags);
    }
    const TRect bounds =
        LabelAutoSizeBounds(GetBoundsRect(), {r.Width(), r.Height()}, m_borderWidth, m_alignment);
    SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

void TCustomLabel::ChangeScale(int multiplier, int divisor) {
    TGraphicControl::ChangeScale(multiplier, divisor);
    // Re-measures after the base scaling, so an auto-sized label fits its text at the new scale
    // instead of keeping merely scaled bounds.
    AdjustBounds();
}

void TCustomLabel::CMTextChanged(TMessage&) {
    // Size first, then repaint: Invalidate also covers a label that is not auto-sized or whose
    // size stays the same.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::CMFontChanged(TMessage&) {
    // A font change alters the text's extent and look alike, so it is handled exactly as a text
    // change.
    AdjustBounds();
    Invalidate();
}

} // namespace qvx
