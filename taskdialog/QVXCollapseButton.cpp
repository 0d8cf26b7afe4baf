/*
 * A hand-drawn expand/collapse toggle that shows a chevron image beside a caption. A click, or a
 * Space key released after it was pressed, flips m_checked and swaps the caption between the
 * expanded and collapsed texts before OnClick runs. CalcNewSize measures the caption and sets the
 * control's bounds from that size. Paint reuses the same measured width and height for the focus
 * rectangle, so every change of caption, font or scale measures again. Three flags, m_checked,
 * m_mouseAbove and m_down, are kept up to date by the mouse and key handlers and are combined by
 * ImageIndex into the picture each Paint draws.
 */
#include <taskdialog/QVXCollapseButton.h>

#include <platform/controls/WindowClass.h>

namespace qvx {

const TMessageMap& TQVXCollapseButton::ClassMessageMap() {
    // Chained to the base class's map, so messages not listed here still reach TCustomControl's
    // handlers.
    static const TMessageMap map(
        &TCustomControl::ClassMessageMap(),
        {
            QVX_MESSAGE(CM_MOUSEENTER, TQVXCollapseButton, CMMouseEnter),
            QVX_MESSAGE(CM_MOUSELEAVE, TQVXCollapseButton, CMMouseLeave),
            QVX_MESSAGE(CM_TEXTCHANGED, TQVXCollapseButton, CMTextChanged),
            QVX_MESSAGE(CM_FONTCHANGED, TQVXCollapseButton, CMFontChanged),
            QVX_MESSAGE(WM_KEYDOWN, TQVXCollapseButton, WMKeyDown),
            QVX_MESSAGE(WM_KEYUP, TQVXCollapseButton, WMKeyUp),
            QVX_MESSAGE(BM_GETCHECK, TQVXCollapseButton, BMGetCheck),
            QVX_MESSAGE(WM_UPDATEUISTATE, TQVXCollapseButton, WMUpdateUIState),
        });
    return map;
}

TQVXCollapseButton::TQVXCollapseButton(TComponent* owner) : TCustomControl(owner) {
    // Paint fills the whole button.
    SetControlStyle(GetControlStyle() + csOpaque);
    SetTabStop(true);
    SetDoubleBuffered(true);
    const TQVXCollapseButtonMetrics metrics = Metrics();
    SetHeight(metrics.ImageSize);
    // The strip is cut into 19-by-19 pictures, and ImageIndex selects one of them.
    m_images = std::make_unique<TImageList>(nullptr, 19, 19);
    TBitmap strip;
    strip.LoadFromResourceName(CodeModule(), u"QVXBMPCOL_BUTTON");
    // The pictures' background (their bottom-left pixel) is left out, so that it never shows as a
    // square on another background (a high-contrast scheme's).
    m_images->AddMasked(strip, strip.GetTransparentColor());
}

TQVXCollapseButton::~TQVXCollapseButton() {
    m_images->Clear();
}

void TQVXCollapseButton::CreateParams(TCreateParams& params) const {
    TCustomControl::CreateParams(params);
    params.WindowClass = &TWindowClassOf<TQVXCollapseButton>::Instance(
        L"QVXCollapseButton", nullptr, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

TQVXCollapseButtonMetrics TQVXCollapseButton::Metrics() const {
    return TQVXCollapseButtonMetrics::At(GetCurrentPPI());
}

void TQVXCollapseButton::SetCaption(const String& caption) {
    // An unchanged caption costs nothing: no new measuring, no resize, no repaint.
    if (caption == m_caption)
        return;
    m_caption = caption;
    // The window's text too: what screen readers and automation read as its name.
    TControl::SetText(caption);
    CalcNewSize();
    Invalidate();
}

void TQVXCollapseButton::SetCollapsedText(const String& text) {
    m_collapsedText = text;
    Invalidate();
}

void TQVXCollapseButton::SetExpandedText(const String& text) {
    m_expandedText = text;
    Invalidate();
}

void TQVXCollapseButton::SetChecked(bool checked) {
    m_checked = checked;
    // SetCaption returns early when the state's text equals the current caption, so the Invalidate
    // below is what repaints the new chevron in that case.
    SetCaption(checked ? m_expandedText : m_collapsedText);
    Invalidate();
}

void TQVXCollapseButton::CalcNewSize() {
    // Measured on the screen's DC, so the size can be taken even before the control has a window.
    TWindowDC screen(nullptr);
    TRect r{0, 0, 0, 0};
    {
        // The canvas ends with this block, before the screen DC it uses is released.
        TCanvas canvas(screen);
        canvas.SetFont(GetFont());
        // DT_CALCRECT grows the empty rectangle to the text's extent and draws nothing. Even an
        // empty caption gets one line's height.
        canvas.DrawText(m_caption, r, DT_CALCRECT);
    }
    m_textWidth = r.Width();
    m_textHeight = r.Height();
    const TSize size = QVXCollapseButtonSize({m_textWidth, m_textHeight}, Metrics());
    // Only the size changes; the control keeps its left and top.
    SetBounds(GetLeft(), GetTop(), size.cx, size.cy);
}

int TQVXCollapseButton::ImageIndex() const {
    return QVXCollapseImageIndex(m_checked, m_mouseAbove, m_down);
}

void TQVXCollapseButton::Click() {
    // The handler sees the new state.
    m_checked = !m_checked;
    SetCaption(m_checked ? m_expandedText : m_collapsedText);
    TCustomControl::Click();
}

void TQVXCollapseButton::ChangeScale(int multiplier, int divisor) {
    TCustomControl::ChangeScale(multiplier, divisor);
    // The metrics and the font follow the new scale, so the caption is measured again.
    CalcNewSize();
}

void TQVXCollapseButton::Paint(TCanvas& canvas) {
    const TQVXCollapseButtonMetrics metrics = Metrics();
    const TSize client{GetClientWidth(), GetClientHeight()};
    // The control is opaque, so nothing is painted behind it; this fill is its whole background.
    canvas.FillRect({0, 0, client.cx, client.cy});
    const TQVXCollapseButtonLayout layout = QVXLayoutCollapseButton(client, m_textHeight, metrics);
    // The 19-pixel pictures are stretched to the metrics' image size, placed at the left edge at
    // the layout's top.
    m_images->StretchDraw(
        canvas, {0, layout.ImageTop, metrics.ImageSize, layout.ImageTop + metrics.ImageSize},
        ImageIndex());
    // With a clear brush the caption draws over the fill without a box of its own.
    canvas.GetBrush()->SetStyle(bsClear);
    if (!GetEnabled())
        canvas.GetFont()->SetColor(clGrayText);
    TRect caption = layout.Caption;
    canvas.DrawText(m_caption, caption, 0);
    // The focus rectangle follows the keyboard cues: hidden until the keyboard is used.
    if (Focused() && !m_caption.empty() &&
        !(::SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        canvas.GetBrush()->SetStyle(bsSolid);
        // One pixel wider than the measured text on each side. It starts at the caption's top and
        // is as tall as the measured text, not the layout's rectangle.
        canvas.DrawFocusRect({caption.Left - 1, caption.Top, caption.Left + m_textWidth + 1,
                              caption.Top + m_textHeight});
    }
}

void TQVXCollapseButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    // Any mouse button, not only the left one, gives the pressed look.
    m_down = true;
    Invalidate();
}

void TQVXCollapseButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    m_down = false;
    Invalidate();
}

void TQVXCollapseButton::CMMouseEnter(TMessage& message) {
    TCustomControl::CMMouseEnter(message);
    m_mouseAbove = true;
    Invalidate();
}

void TQVXCollapseButton::CMMouseLeave(TMessage& message) {
    TCustomControl::CMMouseLeave(message);
    m_mouseAbove = false;
    Invalidate();
}

void TQVXCollapseButton::BMGetCheck(TMessage& message) {
    // The expanded state, read from outside as a check box's.
    message.Result = m_checked ? BST_CHECKED : BST_UNCHECKED;
}

void TQVXCollapseButton::WMUpdateUIState(TMessage& message) {
    // The default handler updates the window's UI state first, so the WM_QUERYUISTATE in Paint
    // reads the new state.
    DefaultHandler(message);
    Invalidate();
}

void TQVXCollapseButton::CMTextChanged(TMessage&) {
    CalcNewSize();
}

void TQVXCollapseButton::CMFontChanged(TMessage& message) {
    TCustomControl::CMFontChanged(message);
    CalcNewSize();
}

void TQVXCollapseButton::WMKeyDown(TMessage& message) {
    const WORD key = TWMKey(message).CharCode;
    // Space only shows the pressed look here; the click comes on release.
    if (key == VK_SPACE) {
        m_down = true;
        Invalidate();
        return;
    }
    DefaultHandler(message);
}

void TQVXCollapseButton::WMKeyUp(TMessage& message) {
    // Only a release after a press clicks, so a Space that went down elsewhere does nothing.
    if (TWMKey(message).CharCode == VK_SPACE && m_down) {
        m_down = false;
        Invalidate();
        Click();
        return;
    }
    DefaultHandler(message);
}

} // namespace qvx
