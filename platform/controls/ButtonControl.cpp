/*
 * Draws check-box and radio-button glyphs itself for TButtonControl when a glyph size is set, and
 * relays the button class's click and custom-draw notifications. CNNotify takes over the prepaint
 * stage and calls PaintSelf. PaintSelf reads the live button state into a TGlyphState, paints the
 * parent's background, draws the glyph through the theme or as a classic frame control, and lays
 * out the caption to the right of it. Mouse enter and leave only repaint, so the hot state follows
 * the pointer. With a glyph size of 0, the system draws the button unchanged.
 */
#include <platform/controls/ButtonControl.h>

#include <platform/graphics/StyleServices.h>
#include <platform/system/Handles.h>

#include <commctrl.h>

#include <algorithm>

namespace qvx {

namespace {

// Theme parts and states of the button class (vsstyle.h's BP_ and CBS_/RBS_ numbers): the
// states come in fours (normal, hot, pressed, disabled) per check state.
constexpr int kPartRadioButton = 2;
// Each constant is the first of its four states; GlyphDetails adds 0 to 3 for the variant.
constexpr int kPartCheckBox = 3;
constexpr int kStatesUnchecked = 1;
constexpr int kStatesChecked = 5;
constexpr int kStatesMixed = 9;

// The drawn state of one glyph, gathered in PaintSelf from the button, the custom-draw item state
// and the mouse.
struct TGlyphState {
    UINT Check = BST_UNCHECKED; // BST_CHECKED or BST_INDETERMINATE
    bool Hot = false;
    bool Pressed = false;
    bool Disabled = false;
    bool Focused = false;
};

// Also returns false when the query itself fails.
bool HighContrast() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// Disabled wins over pressed, and pressed over hot: a checked box held down gives 5 + 2 = 7. A
// radio button has no mixed state and reads indeterminate as unchecked.
TThemedElementDetails GlyphDetails(bool radio, const TGlyphState& s) {
    int first = kStatesUnchecked;
    if (s.Check == BST_CHECKED)
        first = kStatesChecked;
    else if (s.Check == BST_INDETERMINATE && !radio)
        first = kStatesMixed;
    const int offset = s.Disabled ? 3 : s.Pressed ? 2 : s.Hot ? 1 : 0;
    return {teButton, radio ? kPartRadioButton : kPartCheckBox, first + offset};
}

// An indeterminate check box replaces the check-box flag with the three-state one, drawn checked;
// the pushed, inactive and hot flags are added after that.
UINT FrameControlState(bool radio, const TGlyphState& s) {
    UINT state = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (s.Check == BST_CHECKED)
        state |= DFCS_CHECKED;
    else if (s.Check == BST_INDETERMINATE && !radio)
        state = DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (s.Pressed)
        state |= DFCS_PUSHED;
    if (s.Disabled)
        state |= DFCS_INACTIVE;
    if (s.Hot)
        state |= DFCS_HOT;
    return state;
}

// The theme's glyph comes in one size (13 pixels in the usual themes) and a theme draws it at
// that size whatever the rectangle: it is drawn on the background at its own size and stretched.
void DrawThemedGlyph(HDC dc, const TThemedElementDetails& details, const RECT& glyph,
                     HBRUSH background) {
    TStyleServices& styles = StyleServices();
    const int side = glyph.right - glyph.left;
    TSize own;
    // The glyph is drawn straight into the target when the theme gives no usable size or the glyph
    // already has that size.
    if (!styles.GetElementSize(dc, details, esActual, own) || own.cx <= 0 || own.cy <= 0 ||
        (own.cx == side && own.cy == side)) {
        styles.DrawElement(dc, details, {glyph.left, glyph.top, glyph.right, glyph.bottom});
        return;
    }
    // Otherwise the glyph is drawn at its own size over the background brush in a memory bitmap,
    // so its see-through parts carry the background when copied.
    TMemoryDCHandle memory(::CreateCompatibleDC(dc));
    TBitmapHandle bitmap(::CreateCompatibleBitmap(dc, own.cx, own.cy));
    // If either handle cannot be made, no glyph is drawn.
    if (!memory.Valid() || !bitmap.Valid())
        return;
    {
        // The inner braces end the selection before the bitmap and the memory DC are released.
        TSelectObject select(memory.Get(), bitmap.Get());
        const RECT all{0, 0, own.cx, own.cy};
        ::FillRect(memory.Get(), &all, background);
        // With side 26 and size 13, the copy doubles with COLORONCOLOR; with side 20, HALFTONE
        // smooths it, and that mode needs the brush origin set again, which follows.
        styles.DrawElement(memory.Get(), details, {0, 0, own.cx, own.cy});
        // A whole multiple keeps the pixels sharp; any other factor is smoothed.
        const bool whole = side % own.cx == 0 && side % own.cy == 0;
        ::SetStretchBltMode(dc, whole ? COLORONCOLOR : HALFTONE);
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::StretchBlt(dc, glyph.left, glyph.top, side, side, memory.Get(), 0, 0, own.cx, own.cy,
                     SRCCOPY);
    }
}

} // namespace

// Adds the click relay, custom drawing and mouse tracking to TWinControl's handlers.
const TMessageMap& TButtonControl::ClassMessageMap() {
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(CN_COMMAND, TButtonControl, CNCommand),
                                     QVX_MESSAGE(CN_NOTIFY, TButtonControl, CNNotify),
                                     QVX_MESSAGE(CM_MOUSEENTER, TButtonControl, CMMouseEnter),
                                     QVX_MESSAGE(CM_MOUSELEAVE, TButtonControl, CMMouseLeave),
                                 });
    return map;
}

void TButtonControl::SetWordWrap(bool wordWrap) {
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    if (!HandleAllocated())
        return;
    // A live window has BS_MULTILINE changed in place, as CreateParams would set it at creation,
    // and is then repainted.
    LONG_PTR style = ::GetWindowLongPtrW(Handle(), GWL_STYLE);
    style = m_wordWrap ? (style | BS_MULTILINE) : (style & ~static_cast<LONG_PTR>(BS_MULTILINE));
    ::SetWindowLongPtrW(Handle(), GWL_STYLE, style);
    Invalidate();
}

void TButtonControl::SetGlyphSize(int size, int captionLeft) {
    // Negative values count as 0, and a size of 0 leaves the painting to the system.
    size = std::max(size, 0);
    captionLeft = std::max(captionLeft, 0);
    if (size == m_glyphSize && captionLeft == m_captionLeft)
        return;
    m_glyphSize = size;
    m_captionLeft = captionLeft;
    if (HandleAllocated())
        Invalidate();
}

void TButtonControl::CreateParams(TCreateParams& params) const {
    TWinControl::CreateParams(params);
    if (m_wordWrap)
        params.Style |= BS_MULTILINE;
}

void TButtonControl::ShowCheck(WPARAM state) {
    // Before the window exists, the state is not sent anywhere.
    if (HandleAllocated())
        ::SendMessageW(Handle(), BM_SETCHECK, state, 0);
}

void TButtonControl::CNCommand(TMessage& message) {
    const TWMCommand command(message);
    if (command.NotifyCode == BN_CLICKED)
        ButtonClicked();
}

void TButtonControl::CNNotify(TMessage& message) {
    // CDRF_DODEFAULT is the answer to every other notification and stage, so the system keeps
    // drawing everything this code leaves alone.
    message.Result = CDRF_DODEFAULT;
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    if (m_glyphSize <= 0 || !header || header->code != NM_CUSTOMDRAW)
        return;
    const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(message.LParam);
    // The erase stage keeps the system's background; the paint stage is all ours.
    if (draw->dwDrawStage == CDDS_PREPAINT && draw->hdc) {
        PaintSelf(draw->hdc, draw->uItemState);
        // CDRF_SKIPDEFAULT keeps the system from painting over the glyph and caption.
        message.Result = CDRF_SKIPDEFAULT;
    }
}

void TButtonControl::CMMouseEnter(TMessage& message) {
    TControl::CMMouseEnter(message);
    // Only a self-painted button needs a repaint to show the change of hot state.
    if (m_glyphSize > 0)
        Invalidate();
}

void TButtonControl::CMMouseLeave(TMessage& message) {
    TControl::CMMouseLeave(message);
    if (m_glyphSize > 0)
        Invalidate();
}

void TButtonControl::PaintSelf(HDC dc, UINT itemState) {
    HWND window = Handle();
    const bool radio = GlyphShape() == TGlyphShape::Radio;
    // BM_GETSTATE gives the check bits and the pushed, hot and focus flags in one value.
    const auto buttonState = static_cast<UINT>(::SendMessageW(window, BM_GETSTATE, 0, 0));
    const auto uiState = static_cast<UINT>(::SendMessageW(window, WM_QUERYUISTATE, 0, 0));
    TGlyphState s;
    s.Check = buttonState & (BST_CHECKED | BST_INDETERMINATE);
    s.Pressed = (buttonState & BST_PUSHED) != 0;
    // The button counts as hot if any of three sources says so, so the hover shows even when the
    // button state does not report it.
    s.Hot = (buttonState & BST_HOT) != 0 || (itemState & CDIS_HOT) != 0 || MouseInControl();
    s.Disabled = !::IsWindowEnabled(window) || (itemState & CDIS_DISABLED) != 0;
    s.Focused = (buttonState & BST_FOCUS) != 0;

    // The saved DC state is restored on return, undoing the font, colours and modes set below.
    TSavedDC saved(dc);
    RECT client{};
    ::GetClientRect(window, &client);
    // The parent's colours for its static children, as the system's button takes them.
    auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(::GetParent(window), WM_CTLCOLORSTATIC,
                                                         reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(window)));
    if (!brush)
        brush = ::GetSysColorBrush(COLOR_BTNFACE);
    // The text colour is read after WM_CTLCOLORSTATIC, since the parent's handler may set it on
    // this DC.
    const COLORREF textColor = ::GetTextColor(dc);
    ::FillRect(dc, &client, brush);

    const int side = m_glyphSize;
    // The glyph is centred vertically: a client area 20 high with a 13-pixel glyph puts its top at
    // 3.
    const int glyphTop = (client.bottom - side) / 2;
    const RECT glyph{0, glyphTop, side, glyphTop + side};
    // High contrast takes the system's colours, which only the classic glyph is drawn in.
    const bool themed = StyleServices().Enabled() && !HighContrast();
    // The details are computed in either case, since the caption colour also looks up the theme
    // through them.
    const TThemedElementDetails details = GlyphDetails(radio, s);
    if (themed) {
        DrawThemedGlyph(dc, details, glyph, brush);
    } else {
        RECT r = glyph;
        ::DrawFrameControl(dc, &r, DFC_BUTTON, FrameControlState(radio, s));
    }

    const String caption = GetCaption();
    if (caption.empty())
        return;
    TSelectObject font(dc, GetFont()->Handle());
    UINT flags = DT_LEFT | (m_wordWrap ? DT_WORDBREAK : DT_SINGLELINE);
    if ((uiState & UISF_HIDEACCEL) != 0)
        flags |= DT_HIDEPREFIX;
    const auto* text = reinterpret_cast<const wchar_t*>(caption.c_str());
    const int length = static_cast<int>(caption.size());
    // The caption is measured from its left edge to the client's right edge, never less than one
    // pixel wide, so a word-wrapped caption breaks at the control's edge.
    RECT extent{m_captionLeft, 0, std::max<LONG>(client.right, m_captionLeft + 1), client.bottom};
    ::DrawTextW(dc, text, length, &extent, flags | DT_CALCRECT);
    const int height = extent.bottom - extent.top;
    // The measured block is centred vertically and cut at the right edge of the client area.
    const int top = (client.bottom - height) / 2;
    const RECT place{m_captionLeft, top, std::min(extent.right, client.right), top + height};
    // The theme's text colour for the state where it has one (grey when disabled), as the
    // system's themed button; else the parent's, grey when disabled.
    COLORREF color = s.Disabled ? ::GetSysColor(COLOR_GRAYTEXT) : textColor;
    TColor themeColor = clNone;
    if (themed && StyleServices().GetElementColor(details, ecTextColor, themeColor))
        color = static_cast<COLORREF>(themeColor);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color);
    RECT r = place;
    ::DrawTextW(dc, text, length, &r, flags);
    if (s.Focused && (uiState & UISF_HIDEFOCUS) == 0) {
        // The focus frame sits one pixel outside the text and is clipped to the client area; fixed
        // black and white make its dotted pattern independent of the caption's colours.
        RECT focus{place.left - 1, place.top - 1, place.right + 1, place.bottom + 1};
        ::IntersectRect(&focus, &focus, &client);
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        ::DrawFocusRect(dc, &focus);
    }
}

} // namespace qvx
