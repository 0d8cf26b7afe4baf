/*
 * A hand-drawn command link showing an optional arrow or shield icon, a caption in a large font
 * and a note in a small one. RecalculateHeight measures both texts on the screen's DC, in fonts
 * sized for the control's resolution, and sets the height from them. It runs again whenever the
 * caption, the note, a margin or the scale changes. The window text mirrors caption and note;
 * m_settingWindowText keeps that echo from being taken as a new caption. Mouse, Space, Enter, the
 * caption's accelerator and BN_CLICKED all lead to Click, which fires OnClick and then hands
 * ModalResult to the form.
 */
#include <taskdialog/QVXCommandLinkButton.h>

#include <platform/controls/Forms.h>
#include <platform/controls/WindowClass.h>
#include <platform/text/Accelerators.h>

namespace qvx {

namespace {

// Font sizes in points, scaled to the control's resolution by SetSize.
constexpr int CaptionPoints = 11;
constexpr int NotePoints = 7;
// The width and height of the rounded corners passed to RoundRect.
constexpr int FrameCorner = 3;

// The extent of text measured from an empty rectangle, on the screen's DC.
TRect MeasureText(StringView text, const TFontDesc& font, UINT flags) {
    TWindowDC screen(nullptr);
    TCanvas canvas(screen);
    canvas.GetFont()->SetDesc(font);
    TRect r{0, 0, 0, 0};
    // DT_CALCRECT only grows r from (0, 0) to the text's extent; nothing is drawn.
    canvas.DrawText(text, r, flags | DT_CALCRECT);
    return r;
}

} // namespace

const TMessageMap& TQVXCommandLinkButton::ClassMessageMap() {
    static const TMessageMap map(
        &TCustomControl::ClassMessageMap(),
        {
            QVX_MESSAGE(CM_MOUSEENTER, TQVXCommandLinkButton, CMMouseEnter),
            QVX_MESSAGE(CM_MOUSELEAVE, TQVXCommandLinkButton, CMMouseLeave),
            QVX_MESSAGE(CM_DIALOGCHAR, TQVXCommandLinkButton, CMDialogChar),
            QVX_MESSAGE(CM_TEXTCHANGED, TQVXCommandLinkButton, CMTextChanged),
            QVX_MESSAGE(WM_GETDLGCODE, TQVXCommandLinkButton, WMGetDlgCode),
            QVX_MESSAGE(WM_KEYDOWN, TQVXCommandLinkButton, WMKeyDown),
            QVX_MESSAGE(WM_KEYUP, TQVXCommandLinkButton, WMKeyUp),
            QVX_MESSAGE(CN_COMMAND, TQVXCommandLinkButton, CNCommand),
            QVX_MESSAGE(WM_UPDATEUISTATE, TQVXCommandLinkButton, WMUpdateUIState),
        });
    return map;
}

TQVXCommandLinkButton::TQVXCommandLinkButton(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    SetDoubleBuffered(true);
    m_images = std::make_unique<TImageList>(nullptr, 16, 16);
    TBitmap strip;
    strip.LoadFromResourceName(CodeModule(), u"QVXBMPCL_ARROWS");
    // The pictures' background (their bottom-left pixel) is left out, so that it never shows as a
    // square on another background (a high-contrast scheme's).
    m_images->AddMasked(strip, strip.GetTransparentColor());
    // The metrics use the margins, which are already initialised here. With an empty caption and
    // no note, the height comes from one caption line.
    SetHeight(GetDefaultHeight());
    RecalculateHeight();
}

TQVXCommandLinkButton::~TQVXCommandLinkButton() = default;

void TQVXCommandLinkButton::CreateParams(TCreateParams& params) const {
    TCustomControl::CreateParams(params);
    params.WindowClass = &TWindowClassOf<TQVXCommandLinkButton>::Instance(
        L"QVXCommandLink", nullptr, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

TQVXCommandLinkMetrics TQVXCommandLinkButton::Metrics() const {
    return TQVXCommandLinkMetrics::At(GetCurrentPPI(), m_marginHorizontal, m_marginVertical);
}

int TQVXCommandLinkButton::GetDefaultHeight() const {
    return Metrics().DefaultHeight;
}

TFontDesc TQVXCommandLinkButton::CaptionFont() const {
    TFontDesc font; // the platform's default face
    font.SetSize(CaptionPoints, GetCurrentPPI());
    font.Color = GetEnabled() ? m_colors.Caption : m_colors.CaptionDisabled;
    return font;
}

TFontDesc TQVXCommandLinkButton::NoteFont() const {
    TFontDesc font;
    font.SetSize(NotePoints, GetCurrentPPI());
    font.Color = GetEnabled() ? m_colors.Note : m_colors.NoteDisabled;
    return font;
}

void TQVXCommandLinkButton::RecalculateHeight() {
    // Kept for Paint, which passes its bottom to the layout so the note goes below the caption,
    // and for GetTextRect.
    m_textRect = MeasureText(m_caption, CaptionFont(), DT_EXPANDTABS);
    // DrawText gives an empty text a line of height: a button without a note keeps none.
    const TRect note = m_note.empty() ? TRect{} : MeasureText(m_note, NoteFont(), DT_EXPANDTABS);
    const TQVXCommandLinkMetrics metrics = Metrics();
    SetHeight(QVXCommandLinkHeight(m_textRect.Height(), note.Height(), metrics.MarginVertical,
                                   metrics.DefaultHeight));
}

void TQVXCommandLinkButton::SetCaption(const String& caption) {
    // There is no early return, so even an identical caption is measured again.
    m_caption = caption;
    UpdateWindowText();
    RecalculateHeight();
}

void TQVXCommandLinkButton::UpdateWindowText() {
    // "caption", line feed, "note": the name and description outside tools read, as on the
    // platform's command links.
    TScopedValue<bool> setting(m_settingWindowText, true);
    // The scoped value raises the flag only for this call. For example, caption "Save" with note
    // "Keep changes" becomes the window text "Save\nKeep changes".
    TControl::SetText(m_note.empty() ? m_caption : m_caption + u"\n" + m_note);
}

void TQVXCommandLinkButton::SetNote(const String& note) {
    if (note == m_note)
        return;
    m_note = note;
    UpdateWindowText();
    RecalculateHeight();
    // The note may change without the height changing, so it is repainted here.
    Invalidate();
}

void TQVXCommandLinkButton::SetMarginVertical(int margin) {
    if (margin == m_marginVertical)
        return;
    m_marginVertical = margin;
    // The margins feed Metrics and the vertical one goes into the height, so either change
    // measures again.
    RecalculateHeight();
}

void TQVXCommandLinkButton::SetMarginHorizontal(int margin) {
    if (margin == m_marginHorizontal)
        return;
    m_marginHorizontal = margin;
    RecalculateHeight();
}

void TQVXCommandLinkButton::SetIsDefault(bool isDefault) {
    if (isDefault == m_isDefault)
        return;
    // Enter and the form's first focus go to the default button.
    if (TCustomForm* form = GetParentForm(this))
        form->SetActiveControl(this);
    m_isDefault = isDefault;
    Invalidate();
}

void TQVXCommandLinkButton::SetColors(const TQVXCommandLinkColors& colors) {
    if (colors == m_colors)
        return;
    m_colors = colors;
    Invalidate();
}

void TQVXCommandLinkButton::SetIsElevationButton(bool elevation) {
    if (elevation == m_isElevationButton)
        return;
    m_isElevationButton = elevation;
    Invalidate();
}

void TQVXCommandLinkButton::SetShowIcon(bool showIcon) {
    if (showIcon == m_showIcon)
        return;
    m_showIcon = showIcon;
    Invalidate();
}

TQVXCommandLinkIcon TQVXCommandLinkButton::IconIndex() const {
    // MouseInControl is read at paint time, so the hot icon follows the mouse without a stored
    // flag.
    return QVXCommandLinkIconIndex(m_isElevationButton, MouseInControl(), m_buttonDown,
                                   GetEnabled());
}

void TQVXCommandLinkButton::Click() {
    // OnClick may free the button (a dialog that closes and goes).
    const TAliveToken alive = AliveToken();
    TCustomControl::Click();
    // If the button was freed, no member or parent may be touched.
    if (!alive)
        return;
    TCustomForm* form = GetParentForm(this);
    // A negative result, such as the -1 the task dialog sets on its links, leaves the form's
    // result untouched.
    if (form && m_modalResult >= 0)
        form->SetModalResult(m_modalResult);
}

void TQVXCommandLinkButton::ChangeScale(int multiplier, int divisor) {
    TCustomControl::ChangeScale(multiplier, divisor);
    RecalculateHeight();
}

void TQVXCommandLinkButton::EraseBackground(HDC dc) {
    RECT r{};
    ::GetClientRect(Handle(), &r);
    // ColorToRGB turns a system colour into plain RGB. If the brush cannot be made, the system's
    // window brush is used.
    TBrushHandle brush(::CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(m_colors.Background))));
    ::FillRect(dc, &r, brush.Valid() ? brush.Get() : ::GetSysColorBrush(COLOR_WINDOW));
}

void TQVXCommandLinkButton::Paint(TCanvas& canvas) {
    const TSize client{GetClientWidth(), GetClientHeight()};
    const TQVXCommandLinkMetrics metrics = Metrics();
    // With a clear brush the frames are outlines only and the texts draw without a background.
    canvas.GetBrush()->SetStyle(bsClear);
    const TRect whole{0, 0, client.cx, client.cy};
    if (m_isDefault) {
        // The pen's colour is restored after the default frame.
        const TColor pen = canvas.GetPen()->GetColor();
        canvas.GetPen()->SetColor(m_colors.DefaultFrame);
        canvas.RoundRect(whole, FrameCorner, FrameCorner);
        canvas.GetPen()->SetColor(pen);
    }
    // Drawn after the default frame, so the hot or pressed frame covers it while the mouse is over
    // the button.
    if (MouseInControl()) {
        canvas.GetPen()->SetColor(m_buttonDown ? m_colors.PressedFrame : m_colors.HotFrame);
        canvas.RoundRect(whole, FrameCorner, FrameCorner);
    }
    const TQVXCommandLinkLayout layout =
        QVXLayoutCommandLink(client, m_textRect.Bottom, m_showIcon, metrics);
    if (m_showIcon)
        m_images->StretchDraw(canvas,
                              {layout.Icon.X, layout.Icon.Y, layout.Icon.X + metrics.IconSize,
                               layout.Icon.Y + metrics.IconSize},
                              IconIndex());
    canvas.GetFont()->SetDesc(CaptionFont());
    TRect caption = layout.Caption;
    // The first pass sizes caption to the text from the layout's top-left. The second pass draws
    // the text in that rectangle.
    canvas.DrawText(m_caption, caption, DT_EXPANDTABS | DT_CALCRECT);
    canvas.DrawText(m_caption, caption, DT_EXPANDTABS);
    canvas.GetFont()->SetDesc(NoteFont());
    TRect note = layout.Note;
    // The note wraps at the layout's width, unlike the single-line caption.
    canvas.DrawText(m_note, note, DT_EXPANDTABS | DT_WORDBREAK);
    // The focus rectangle follows the keyboard cues: hidden until the keyboard is used.
    if (Focused() && !(::SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        canvas.GetBrush()->SetStyle(bsSolid);
        // Inset two pixels, inside the rounded frames.
        canvas.DrawFocusRect({2, 2, client.cx - 2, client.cy - 2});
    }
}

void TQVXCommandLinkButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    // Only the left button gives the pressed look.
    if (button == mbLeft) {
        m_buttonDown = true;
        Invalidate();
    }
}

void TQVXCommandLinkButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == mbLeft) {
        m_buttonDown = false;
        Invalidate();
    }
}

void TQVXCommandLinkButton::CMMouseEnter(TMessage& message) {
    TCustomControl::CMMouseEnter(message);
    Invalidate();
}

void TQVXCommandLinkButton::CMMouseLeave(TMessage& message) {
    TCustomControl::CMMouseLeave(message);
    // Leaving the button drops the pressed look, so a release outside it leaves no stale state.
    m_buttonDown = false;
    Invalidate();
}

void TQVXCommandLinkButton::CMDialogChar(TMessage& message) {
    // Only the caption's own accelerator presses the button, and the key is then used up.
    message.Result = 0;
    // The result stays 0 for any other character, or while the button cannot take the focus, so
    // other controls get their turn.
    if (!IsAccel(static_cast<char16_t>(message.WParam), m_caption) || !CanFocus())
        return;
    message.Result = 1;
    Click();
}

void TQVXCommandLinkButton::CMTextChanged(TMessage&) {
    // This is the echo of UpdateWindowText.
    if (m_settingWindowText)
        return;
    // Text set from outside becomes the whole caption and the note stays. With note "N", window
    // text "X" gives caption "X" and then window text "X\nN".
    SetCaption(TCustomControl::GetText());
}

void TQVXCommandLinkButton::WMGetDlgCode(TMessage& message) {
    // A push button to the dialog keys: Enter presses it while it has the focus.
    message.Result = DLGC_BUTTON | (m_isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void TQVXCommandLinkButton::WMKeyDown(TMessage& message) {
    const WORD key = TWMKey(message).CharCode;
    if (key == VK_SPACE) {
        // Pressed while the space bar is down, clicked when it comes up.
        m_buttonDown = true;
        Invalidate();
        return;
    }
    if (key == VK_RETURN) {
        // Enter clicks at once, on key down.
        Click();
        return;
    }
    DefaultHandler(message);
}

void TQVXCommandLinkButton::WMKeyUp(TMessage& message) {
    // Only a release after a Space press clicks.
    if (TWMKey(message).CharCode == VK_SPACE && m_buttonDown) {
        m_buttonDown = false;
        Invalidate();
        Click();
        return;
    }
    DefaultHandler(message);
}

void TQVXCommandLinkButton::WMUpdateUIState(TMessage& message) {
    // The default handler updates the UI state first, so Paint's WM_QUERYUISTATE sees the new
    // cues.
    DefaultHandler(message);
    Invalidate();
}

void TQVXCommandLinkButton::CNCommand(TMessage& message) {
    // Enter, as the dialog keys report it for the focused button.
    if (TWMCommand(message).NotifyCode == BN_CLICKED)
        Click();
}

} // namespace qvx
