/*
 * Shows a label's caption either as plain text, drawn by the base label, or as markup through an
 * owned HTML renderer whose image, variable and tag callbacks are passed on as the label's own
 * events. Setters and the text, font and size messages all lead into UpdateHTML. UpdateHTML copies
 * the font and link colours into the renderer's data, lays the text out at the width less both
 * borders, then resizes through AdjustBoundsGuarded. m_holdLayout stops all layout while
 * SetContent and Place change several properties, so Place lays the text out once at its final
 * rectangle. m_alreadyInSetBounds keeps the size message raised by that resize from laying the
 * text out again.
 */
#include <taskdialog/QVXTaskLabel.h>

#include <core/QVXStrings.h>
#include <html/QVXHTMLItems.h>
#include <platform/base/Lifetime.h>
#include <platform/graphics/Canvas.h>

namespace qvx {

const TMessageMap& TQVXTaskLabel::ClassMessageMap() {
    // Routes text and font changes and WM_SIZE to the handlers below, with the base label's map as
    // the parent.
    static const TMessageMap map(&TCustomLabel::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(CM_TEXTCHANGED, TQVXTaskLabel, CMTextChanged),
                                     QVX_MESSAGE(CM_FONTCHANGED, TQVXTaskLabel, CMFontChanged),
                                     QVX_MESSAGE(WM_SIZE, TQVXTaskLabel, WMSize),
                                 });
    return map;
}

TQVXTaskLabel::TQVXTaskLabel(TComponent* owner)
    : TCustomLabel(owner), m_render(std::make_unique<TQVXHTMLRender>()) {
    // The renderer is a member, so the callbacks bound to this object below never outlive it.
    SetTransparent(true);
    // The label handles the mouse itself: the renderer gets no control to hook.
    m_render->OnImageNeededEx =
        MakeMethod<TQVXHTMLImageNeededEvent>(this, &TQVXTaskLabel::RenderImageNeeded);
    m_render->OnVariableNeeded =
        MakeMethod<TQVXHTMLVariableNeededEvent>(this, &TQVXTaskLabel::RenderVariableNeeded);
    m_render->OnTagFound = MakeMethod<TQVXHTMLTagFoundEvent>(this, &TQVXTaskLabel::RenderTagFound);
}

TQVXTaskLabel::~TQVXTaskLabel() = default;

String TQVXTaskLabel::PlainText() const {
    return m_isHTML ? m_render->AsText() : GetCaption();
}

std::vector<TQVXHTMLItem*> TQVXTaskLabel::Links() const {
    // The focusable items are the first item of each link, the inputs and hosted controls.
    std::vector<TQVXHTMLItem*> links;
    // In plain mode there are no links, even when the renderer still holds data parsed from an
    // earlier markup text.
    if (TQVXHTMLData* data = m_isHTML ? m_render->GetData() : nullptr) {
        for (TQVXHTMLItem* item : data->ControlsArray())
            if (item->IsLink())
                links.push_back(item);
    }
    return links;
}

int TQVXTaskLabel::LinkCount() const {
    return static_cast<int>(Links().size());
}

void TQVXTaskLabel::SelectLink(int index) {
    TQVXHTMLData* data = m_render->GetData();
    if (!data)
        return;
    const std::vector<TQVXHTMLItem*> links = Links();
    // Any index out of range, -1 included, clears the selection. For example, with three links,
    // index 3 selects none. In plain mode Links() is empty, so every index clears it.
    data->SetSelectedItem(index >= 0 && index < static_cast<int>(links.size())
                              ? links[static_cast<std::size_t>(index)]
                              : nullptr);
    Invalidate();
}

String TQVXTaskLabel::LinkTarget(int index) const {
    const std::vector<TQVXHTMLItem*> links = Links();
    // An index out of range gives an empty String, not an error.
    return index >= 0 && index < static_cast<int>(links.size())
               ? links[static_cast<std::size_t>(index)]->GetLinkRef()
               : String();
}

void TQVXTaskLabel::SetIsHTML(bool isHTML) {
    if (isHTML == m_isHTML)
        return;
    m_isHTML = isHTML;
    // While held, only the flag changes; Place lays the text out later.
    if (m_holdLayout)
        return;
    UpdateHTML();
    if (!m_isHTML)
        TCustomLabel::AdjustBounds();
    Invalidate();
}

void TQVXTaskLabel::SetAutoSize(bool autoSize) {
    if (autoSize == GetAutoSize())
        return;
    TCustomLabel::SetAutoSize(autoSize);
}

void TQVXTaskLabel::SetBorderWidth(int width) {
    if (width == GetBorderWidth())
        return;
    TCustomLabel::SetBorderWidth(width);
    // The wrap width depends on the border too.
    UpdateHTML();
}

TQVXTextSize TQVXTaskLabel::HTMLTextSize() const {
    const TQVXHTMLData* data = m_render->GetData();
    return data ? data->GetTextSize() : TQVXTextSize{};
}

void TQVXTaskLabel::SetContent(const String& caption, bool isHTML) {
    {
        // With layout held, the mode switch and the text-change message lay nothing out and keep
        // m_lines.
        TScopedValue<bool> hold(m_holdLayout, true);
        SetIsHTML(isHTML);
        SetCaption(caption);
    }
    // The lines belong to the previous text, so they are cleared once the hold has ended.
    m_lines.clear();
}

void TQVXTaskLabel::Place(const TRect& bounds, const TFontDesc& font, std::vector<String> lines,
                          int lineHeight) {
    {
        TScopedValue<bool> hold(m_holdLayout, true);
        SetAutoSize(false);
        // The font is set only when it differs, which avoids a needless font change.
        if (!(GetFont()->GetDesc() == font))
            GetFont()->SetDesc(font);
        SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    }
    // Markup lays itself out from the caption, so any lines given are dropped.
    m_lines = m_isHTML ? std::vector<String>() : std::move(lines);
    m_lineHeight = lineHeight;
    // Auto-size is off by now, so the AdjustBounds that UpdateHTML may call leaves the placed
    // bounds as they are.
    UpdateHTML();
}

void TQVXTaskLabel::SetLinkColors(TColor link, TColor selected, TColor selectedBackground) {
    // Unchanged colours cause no new parse.
    if (link == m_linkColor && selected == m_selectedLinkColor &&
        selectedBackground == m_selectedLinkBackground)
        return;
    m_linkColor = link;
    m_selectedLinkColor = selected;
    m_selectedLinkBackground = selectedBackground;
    // The links take their colour when the text is parsed.
    UpdateHTML();
}

void TQVXTaskLabel::UpdateHTML() {
    if (m_holdLayout)
        return;
    if (m_isHTML) {
        if (TQVXHTMLData* data = m_render->GetData()) {
            const TFont* font = GetFont();
            data->SetDefaultBgColor(GetColor());
            data->SetDefaultColor(font->GetColor());
            data->SetDefaultStyle(font->GetStyle());
            data->SetDefaultHeight(font->GetHeight());
            data->SetDefaultFont(font->GetName());
            data->SetCharset(static_cast<std::uint8_t>(font->GetCharset()));
            // The engine's own colours are kept, so that clNone brings them back.
            if (!m_engineColorsKept) {
                m_engineLinkColor = data->GetLinkColor();
                m_engineSelectedLinkColor = data->GetHighlightColor();
                m_engineSelectedLinkBackground = data->GetHighlightBgColor();
                m_engineColorsKept = true;
            }
            data->SetLinkColor(m_linkColor != clNone ? m_linkColor : m_engineLinkColor);
            data->SetHighlightColor(m_selectedLinkColor != clNone ? m_selectedLinkColor
                                                                  : m_engineSelectedLinkColor);
            data->SetHighlightBgColor(m_selectedLinkBackground != clNone
                                          ? m_selectedLinkBackground
                                          : m_engineSelectedLinkBackground);
        }
        // Only the pair makes a line break: a lone line feed stays a character of the text.
        const String text = ReplaceAllText(GetText(), u"\r\n", u"<br>");
        // A width of 200 with BorderWidth 4 wraps at 192.
        m_render->PrepareText(text, GetWidth() - 2 * GetBorderWidth(), GetWordWrap());
        if (GetWordWrap() || GetAutoSize())
            AdjustBoundsGuarded();
    }
    Invalidate();
}

void TQVXTaskLabel::AdjustBoundsGuarded() {
    // Marks the call so that AdjustBounds does not start UpdateHTML again, and the size message it
    // causes is ignored.
    TScopedValue<bool> inSetBounds(m_alreadyInSetBounds, true);
    AdjustBounds();
}

void TQVXTaskLabel::AdjustBounds() {
    if (m_holdLayout)
        return;
    if (!m_isHTML) {
        TCustomLabel::AdjustBounds();
        return;
    }
    // Markup resizes only when auto-sizing; otherwise the bounds stay as set.
    if (!GetAutoSize())
        return;
    // A width of 0 means nothing has been laid out yet. Inside UpdateHTML's own resize, the guard
    // stops this from recursing.
    if (HTMLTextSize().cx == 0 && !m_alreadyInSetBounds)
        UpdateHTML();
    const TQVXTextSize size = HTMLTextSize();
    const int border = 2 * GetBorderWidth();
    // A 150 x 40 text with BorderWidth 2 gives 154 x 44.
    SetBounds(GetLeft(), GetTop(), size.cx + border, size.cy + border);
}

void TQVXTaskLabel::Paint(TCanvas& canvas) {
    if (!m_isHTML && !m_lines.empty()) {
        // The lines as they were measured: no second wrap that could break elsewhere.
        const TRect client = GetClientRect();
        if (!GetTransparent())
            canvas.FillRect(client);
        canvas.GetBrush()->SetStyle(bsClear);
        canvas.SetFont(GetFont());
        int y = 0;
        for (const String& line : m_lines) {
            // Each line is clipped to the client area, at y = 0, lineHeight, 2 × lineHeight and so
            // on. For example, with a height of 16 the lines sit at 0, 16 and 32.
            canvas.TextRect(client, 0, y, line);
            y += m_lineHeight;
        }
        return;
    }
    if (!m_isHTML) {
        TCustomLabel::Paint(canvas);
        return;
    }
    const TRect client = GetClientRect();
    if (!GetTransparent())
        canvas.FillRect(client);
    // A clear brush keeps the text from painting a background over the fill or the parent.
    canvas.GetBrush()->SetStyle(bsClear);
    // The border narrows the wrap width only: the text starts at the top-left corner.
    m_render->DrawText(canvas, {0, 0}, client, clNone);
}

bool TQVXTaskLabel::LinkAt(int x, int y, String& href) const {
    if (!m_isHTML)
        return false;
    // Hit-testing uses the same origin and rectangle as Paint, so the link areas match what is
    // drawn.
    return m_render->IsCursorOverLink({x, y}, {0, 0}, GetClientRect(), href);
}

void TQVXTaskLabel::MouseMove(TShiftState shift, int x, int y) {
    TCustomLabel::MouseMove(shift, x, y);
    String href;
    // The cursor is set again on every move, so it returns to default when it leaves a link.
    SetCursor(LinkAt(x, y, href) ? crHandPoint : crDefault);
}

void TQVXTaskLabel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomLabel::MouseUp(button, shift, x, y);
    String href;
    // The button is not checked: a release of any button over a link fires the event.
    if (LinkAt(x, y, href) && OnLinkClick)
        OnLinkClick(this, href);
}

void TQVXTaskLabel::CMTextChanged(TMessage& message) {
    // Lines placed for another text are no longer its lines.
    if (!m_holdLayout)
        m_lines.clear();
    UpdateHTML();
    TCustomLabel::CMTextChanged(message);
}

void TQVXTaskLabel::CMFontChanged(TMessage& message) {
    TCustomLabel::CMFontChanged(message);
    // The layout runs after the base handler, using the label's font as it stands then.
    UpdateHTML();
}

void TQVXTaskLabel::WMSize(TMessage&) {
    // Resizes made by the label itself, or made under a hold, lay nothing out.
    if (m_alreadyInSetBounds || m_holdLayout)
        return;
    if (m_isHTML) {
        UpdateHTML();
        return;
    }
    // A wrapped plain text wraps anew at its new width, as the markup does.
    if (GetWordWrap() && GetAutoSize())
        AdjustBoundsGuarded();
}

void TQVXTaskLabel::RenderImageNeeded(TObject*, const String& source, TQVXHTMLPicture& image) {
    // Each handler passes the label, not the renderer, as the sender, and does nothing when no
    // handler is set.
    if (OnImageNeeded)
        OnImageNeeded(this, source, image);
}

void TQVXTaskLabel::RenderVariableNeeded(TObject*, const String& name, String& value) {
    if (OnVariableNeeded)
        OnVariableNeeded(this, name, value);
}

void TQVXTaskLabel::RenderTagFound(TObject*, String& tag, TQVXHTMLItem& item,
                                   std::unique_ptr<TStringList>& params, bool closing,
                                   bool supported) {
    if (OnTagFound)
        OnTagFound(this, tag, item, params, closing, supported);
}

} // namespace qvx
