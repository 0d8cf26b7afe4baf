/*
 * Computes every rectangle of the emulated task dialog from its description and a text measurer,
 * without a window. LayoutTaskDialog builds a TLayout and calls Run. Run picks a client width and
 * lays the form out top to bottom with At, widening while it is too tall for the work area. If it
 * still overflows, Run cuts the tallest text and then places the window. Plain texts wrap with
 * WrapTaskDialogText, while markup texts go through an HTML renderer that borrows the caller's
 * measurer. TaskDialogClipboardText separately formats the dialog's texts for copying.
 */
#include <taskdialog/QVXTaskDialogLayout.h>

#include <html/QVXHTMLItems.h>
#include <html/QVXHTMLRender.h>
#include <platform/graphics/Dpi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace qvx {

int TTaskDialogScale::operator()(int pixels) const {
    // At 96 dpi values pass unchanged; otherwise they are scaled and rounded, so 10 pixels at 144
    // dpi become 15.
    return Dpi == 96 ? pixels : MulDivRound(pixels, Dpi, 96);
}

TTaskDialogIconSizes TaskDialogIconSizes(int dpi) {
    // Rounded to the nearest pixel first, then snapped to the sizes icons come in.
    const double factor = dpi / 96.0;
    const int large = static_cast<int>(factor * 32 + 0.5);
    const int small = static_cast<int>(factor * 16 + 0.5);
    // Example: 120 dpi gives 40 and 20, snapped to 32 and 20; 144 dpi gives 48 and 24, kept as
    // they are.
    return {large >= 64 ? 64 : large >= 48 ? 48 : 32, small >= 24 ? 24 : small >= 20 ? 20 : 16};
}

TTaskDialogGlyph TaskDialogGlyph(int dpi) {
    const TTaskDialogScale s{dpi};
    // Each term is scaled on its own before the sum, so the middle value can differ by a pixel
    // from scaling 17 at once.
    return {s(13), s(13) + s(4), s(4)};
}

TTaskDialogFonts TaskDialogFonts(int dpi) {
    TTaskDialogFonts fonts;
    fonts.Body.Name = u"Tahoma";
    fonts.Body.Height = -TTaskDialogScale{dpi}(11);
    fonts.MainInstruction = fonts.Body;
    // The other fonts copy the body's name and fields first, then SetSize replaces only their
    // size; the main instruction also takes the hot-light colour.
    fonts.MainInstruction.SetSize(11, dpi);
    fonts.MainInstruction.Color = clHotLight;
    fonts.LinkCaption = fonts.Body;
    fonts.LinkCaption.SetSize(11, dpi);
    fonts.LinkNote = fonts.Body;
    fonts.LinkNote.SetSize(7, dpi);
    return fonts;
}

std::vector<String> WrapTaskDialogText(IQVXHTMLMeasurer& measurer, const TFontDesc& font,
                                       StringView text, int width) {
    std::vector<String> lines;
    // Greedy wrap of one paragraph. An empty paragraph still yields one empty line, so blank lines
    // in the text survive as lines.
    auto wrapParagraph = [&](StringView paragraph) {
        String line;
        std::int32_t lineWidth = 0;
        std::size_t i = 0;
        if (paragraph.empty()) {
            lines.emplace_back();
            return;
        }
        while (i < paragraph.size()) {
            // The spaces before a word and the word: they go onto the line together or not.
            std::size_t end = i;
            while (end < paragraph.size() && paragraph[end] == u' ')
                ++end;
            while (end < paragraph.size() && paragraph[end] != u' ')
                ++end;
            const StringView piece = paragraph.substr(i, end - i);
            // Measures the current line with the piece appended, given the line's width so far.
            const std::int32_t extended = measurer.ExtendWidth(font, line, lineWidth, piece);
            // There are three cases. If the piece fits, it joins the line. If it does not fit and
            // the line has text, the line is finished and the piece is retried on a fresh line. If
            // it does not fit an empty line, the word is broken by characters below.
            if (extended <= width || line.empty()) {
                if (extended <= width) {
                    line.append(piece);
                    lineWidth = extended;
                    i = end;
                    continue;
                }
            } else {
                lines.push_back(line);
                line.clear();
                lineWidth = 0;
                // A wrapped line's next word starts the line without its spaces.
                while (i < end && paragraph[i] == u' ')
                    ++i;
                continue;
            }
            // A word wider than a whole line: as many characters as fit, at least one.
            std::size_t k = i;
            while (k < end) {
                const StringView ch = paragraph.substr(k, 1);
                const std::int32_t next = measurer.ExtendWidth(font, line, lineWidth, ch);
                // The first character of a line is always taken, even when wider than width, so
                // the loop always advances.
                if (next > width && !line.empty())
                    break;
                line.append(ch);
                lineWidth = next;
                ++k;
            }
            i = k;
            // A broken word ends its line unless the paragraph ended. With room for four
            // characters, 'abcdefghij' gives 'abcd', 'efgh' and 'ij'.
            if (i < paragraph.size()) {
                lines.push_back(line);
                line.clear();
                lineWidth = 0;
                while (i < paragraph.size() && paragraph[i] == u' ')
                    ++i;
            }
        }
        // Only a paragraph that ends in spaces leaves them on the last line; they are trimmed
        // here.
        while (!line.empty() && line.back() == u' ')
            line.pop_back();
        lines.push_back(line);
    };
    std::size_t start = 0;
    // The loop runs one past the end so the last paragraph is wrapped without a final break. CR LF
    // counts as one break and a lone CR or LF as one each: 'a\r\n\r\nb' gives 'a', '', 'b', and a
    // text ending in a break gives a final empty line.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
            wrapParagraph(text.substr(start, i - start));
            if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    return lines;
}

namespace {

// The caller's measurer lent to a renderer, which wants one of its own.
class TBorrowedMeasurer : public IQVXHTMLMeasurer {
public:
    // Forwards every call to the referenced measurer and owns nothing, so that measurer must
    // outlive the renderer; here the renderer lives only inside Text.
    explicit TBorrowedMeasurer(IQVXHTMLMeasurer& measurer) : m_measurer(measurer) {}
    std::int32_t TextWidth(const TFontDesc& font, StringView text) override {
        return m_measurer.TextWidth(font, text);
    }
    std::int32_t ExtendWidth(const TFontDesc& font, StringView head, std::int32_t headWidth,
                             StringView tail) override {
        return m_measurer.ExtendWidth(font, head, headWidth, tail);
    }
    TQVXTextMetrics Metrics(const TFontDesc& font) override { return m_measurer.Metrics(font); }
    std::int32_t PixelsPerInch() const override { return m_measurer.PixelsPerInch(); }

private:
    IQVXHTMLMeasurer& m_measurer;
};

// Example: '&Save && Close' becomes 'Save & Close'; a lone '&' at the very end is kept.
String WithoutAccelerators(StringView caption) {
    String s;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i; // "&&" shows one ampersand, "&x" an underlined x
        s += caption[i];
    }
    return s;
}

class TLayout {
public:
    TLayout(const TTaskDialogDescription& d, IQVXHTMLMeasurer& m)
        : D(d), M(m), S{d.Dpi}, Fonts(TaskDialogFonts(d.Dpi)) {
        // BodyLine and BaseX are measured once and reused by every layout pass at every width
        // tried.
        BodyLine = std::max(1, M.Metrics(Fonts.Body).Height);
        // The dialog base unit as the platform takes it from a font: the average width of the
        // 52 Latin letters, rounded.
        static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        // The letters' total width divided by 26 is twice the average, and the +1 then /2 rounds
        // half up. For example, 312 pixels gives 12, and (12 + 1) / 2 = 6.
        BaseX = std::max(1, (M.TextWidth(Fonts.Body, kLetters) / 26 + 1) / 2);
    }

    TTaskDialogGeometry Run() {
        const int available = AvailableClientHeight();
        const int workWidth = std::max(1, D.WorkArea.Width() - D.NonClient.cx);
        int width = RequestedWidth();
        width = std::max(width, WidestSingleItem());
        // Clamped to the work area's client width, but never below 120 scaled pixels, even on a
        // narrower work area.
        width = std::min(width, std::max(workWidth, S(120)));
        TTaskDialogGeometry g = At(width);
        // Too tall for the work area: wider, so that the texts take fewer lines, while it helps.
        while (g.NaturalClientHeight > available && width < workWidth) {
            // Each step adds a quarter of the width, at least 60 scaled pixels, capped at the work
            // width. At 96 dpi, 444 grows to 555, then 693.
            width = std::min(workWidth, width + std::max(S(60), width / 4));
            g = At(width);
        }
        // At least one pixel, even when the non-client part fills the work area.
        const int limit = std::max(available, 1);
        if (g.NaturalClientHeight > limit)
            CutTallestText(g, g.NaturalClientHeight - limit);
        // A full cut already brings the height down to limit; this also caps it when the text
        // could not give up enough.
        g.Client.cy = std::min(g.Client.cy, limit);
        PlaceWindow(g);
        return g;
    }

private:
    int AvailableClientHeight() const { return D.WorkArea.Height() - D.NonClient.cy; }

    int RequestedWidth() const {
        // Dialog units of the body font, for the window's outer width, as the platform's
        // dialog reads them; narrower than 240 units it does not get.
        if (D.CxWidth > 0)
            return MulDivRound(std::max(D.CxWidth, 240), BaseX, 4) - D.NonClient.cx;
        return S(444);
    }

    // 50 dialog units, so at BaseX 6 that is 75 pixels.
    int MinButtonWidth() const { return MulDivRound(50, BaseX, 4); }
    int ButtonPadding() const { return S(16); }
    int ButtonWidth(const String& caption) const {
        return std::max(MinButtonWidth(),
                        M.TextWidth(Fonts.Body, WithoutAccelerators(caption)) + ButtonPadding());
    }
    int ExpandoWidth() const {
        const int text = std::max(M.TextWidth(Fonts.Body, D.CollapsedControlText),
                                  M.TextWidth(Fonts.Body, D.ExpandedControlText));
        // The chevron image, padding and the wider of the two captions, with the same 96-dpi
        // constants as TQVXCollapseButtonMetrics. The button therefore keeps one width whichever
        // caption shows.
        return S(19) + S(5) + text;
    }

    // The least client width that holds the widest button (or the expando button) on a row.
    int WidestSingleItem() const {
        int widest = 0;
        // With command links the custom buttons leave the strip, so they do not count.
        if (!D.CommandLinks)
            for (const String& caption : D.Buttons)
                widest = std::max(widest, ButtonWidth(caption));
        for (const String& caption : D.CommonButtons)
            widest = std::max(widest, ButtonWidth(caption));
        if (!D.ExpandedInformation.Empty())
            widest = std::max(widest, ExpandoWidth());
        // Adds the strip's one-pixel borders and its padding on both sides, matching the row width
        // At uses. Zero means no buttons, so the requested width alone rules.
        return widest == 0 ? 0 : widest + 2 + 2 * S(10);
    }

    TTaskDialogTextBox Text(const TTaskDialogText& text, const TFontDesc& font, int left, int top,
                            int width) const {
        TTaskDialogTextBox box;
        if (text.Empty())
            return box;
        width = std::max(width, 1);
        // Markup is measured by the renderer with the font as its defaults and fills only Extent;
        // plain text also gets its wrapped Lines and LineHeight.
        if (text.Markup) {
            TQVXHTMLRender render(std::make_unique<TBorrowedMeasurer>(M));
            if (TQVXHTMLData* data = render.GetData()) {
                data->SetDefaultColor(font.Color);
                data->SetDefaultStyle(font.Style);
                data->SetDefaultHeight(font.Height);
                data->SetDefaultFont(font.Name);
                data->SetCharset(font.Charset);
            }
            render.PrepareText(text.Text, width, true);
            const TQVXTextSize size =
                render.GetData() ? render.GetData()->GetTextSize() : TQVXTextSize{};
            box.Extent = {size.cx, size.cy};
        } else {
            box.LineHeight = std::max(1, M.Metrics(font).Height);
            box.Lines = WrapTaskDialogText(M, font, text.Text, width);
            int widest = 0;
            for (const String& line : box.Lines)
                widest = std::max(widest, M.TextWidth(font, line));
            box.Extent = {widest, box.LineHeight * static_cast<int>(box.Lines.size())};
        }
        // The box is at least the column wide and one pixel tall, and wider when the content
        // exceeds the column.
        box.Rect = {left, top, left + std::max(width, box.Extent.cx),
                    top + std::max(box.Extent.cy, 1)};
        return box;
    }

    // A radio button or check box: the glyph, a gap, the wrapped caption and room after it.
    TTaskDialogCheckBox Check(const String& caption, int left, int top, int width) const {
        TTaskDialogCheckBox box;
        const TTaskDialogGlyph glyph = TaskDialogGlyph(D.Dpi);
        const int textWidth = std::max(1, width - glyph.CaptionLeft - glyph.CaptionRight);
        const std::vector<String> lines =
            WrapTaskDialogText(M, Fonts.Body, WithoutAccelerators(caption), textWidth);
        int widest = 0;
        for (const String& line : lines)
            widest = std::max(widest, M.TextWidth(Fonts.Body, line));
        box.Lines = static_cast<int>(lines.size());
        // The height counts the body line for each wrapped line.
        box.Extent = {widest, BodyLine * box.Lines};
        // Room for the descenders of the last line and for the focus rectangle round the text.
        const int height = std::max(glyph.Size, box.Extent.cy) + S(4);
        // As wide as its caption: a wider control takes clicks beside the text.
        box.Rect = {left, top, left + glyph.CaptionLeft + widest + glyph.CaptionRight,
                    top + height};
        return box;
    }

    TTaskDialogGeometry At(int width) const {
        TTaskDialogGeometry g;
        g.Dpi = D.Dpi;
        g.Fonts = Fonts;
        g.Client.cx = width;
        g.MinButtonWidth = MinButtonWidth();
        g.ButtonPadding = ButtonPadding();
        g.Glyph = TaskDialogGlyph(D.Dpi);
        const TTaskDialogIconSizes icons = TaskDialogIconSizes(D.Dpi);
        const int padding = S(10);
        const int gap = S(13);

        // Columns first.
        const int textLeft = D.MainIcon ? padding + icons.Large + padding : 2 * padding;
        const int column = std::max(1, width - textLeft - padding);
        if (D.MainIcon)
            g.MainIcon = {padding, padding, padding + icons.Large, padding + icons.Large};

        // The texts of the form, each laid out once at its column width, stacked.
        int y = padding;
        bool any = false;
        // The first stacked item sits at y and each later one is pushed down by the given gap, so
        // an absent item adds no gap.
        auto next = [&](int extraGap) {
            const int top = any ? y + extraGap : y;
            any = true;
            return top;
        };
        if (!D.MainInstruction.Empty()) {
            g.MainInstruction =
                Text(D.MainInstruction, Fonts.MainInstruction, textLeft, next(gap), column);
            y = g.MainInstruction.Rect.Bottom;
        }
        if (!D.Content.Empty()) {
            g.Content = Text(D.Content, Fonts.Body, textLeft, next(gap), column);
            y = g.Content.Rect.Bottom;
        }
        const bool expandable = !D.ExpandedInformation.Empty();
        // Expanded information stacks here only when expanded and not in the footer area; the
        // footer-area case gets its own strip at the bottom.
        if (expandable && D.Expanded && !D.ExpandFooterArea) {
            g.ExpandedText = Text(D.ExpandedInformation, Fonts.Body, textLeft, next(gap), column);
            y = g.ExpandedText.Rect.Bottom;
        }
        if (D.ProgressBar) {
            const int top = next(gap);
            g.ProgressBar = {textLeft, top, textLeft + column, top + S(15)};
            y = g.ProgressBar.Bottom;
        }
        if (!D.RadioButtons.empty()) {
            int top = next(gap);
            for (const String& caption : D.RadioButtons) {
                // Radio buttons are indented 8 scaled pixels and spaced 5 apart; y takes the last
                // bottom, so no spacing follows the last one.
                g.RadioButtons.push_back(Check(caption, textLeft + S(8), top, column - S(8)));
                top = g.RadioButtons.back().Rect.Bottom + S(5);
            }
            y = g.RadioButtons.back().Rect.Bottom;
        }
        if (D.CommandLinks && !D.Buttons.empty()) {
            int top = next(S(12));
            // Mirrors QVXLayoutCommandLink's note left at 96 dpi: margin 10, plus the 16-pixel
            // icon when shown, plus the note indent 2.
            const int noteLeft = S(10) + (D.CommandLinkIcons ? S(16) : 0) + S(2);
            const int captionHeight = M.Metrics(Fonts.LinkCaption).Height;
            for (const String& text : D.Buttons) {
                // Only the text after the first line feed, the note, adds wrapped lines; the
                // caption counts as one line of its font.
                const std::size_t lineFeed = text.find(u'\n');
                int noteHeight = 0;
                if (lineFeed != String::npos) {
                    const StringView note = StringView(text).substr(lineFeed + 1);
                    noteHeight =
                        M.Metrics(Fonts.LinkNote).Height *
                        static_cast<int>(
                            WrapTaskDialogText(M, Fonts.LinkNote, note, column - noteLeft).size());
                }
                // The same rule as QVXCommandLinkHeight, with margin 10 and default height 41
                // scaled.
                const int height = std::max(captionHeight + noteHeight + 2 * S(10), S(41));
                g.CommandLinks.push_back({textLeft, top, textLeft + column, top + height});
                top += height;
            }
            y = g.CommandLinks.back().Bottom;
        }
        if (D.MainIcon)
            y = std::max(y, g.MainIcon.Bottom);

        // The button strip: rows of buttons on the right, the expando button and the check box
        // on the left, beside the buttons where they fit and below them where they do not.
        const int stripTop = y + gap;
        const int stripLeft = 1;
        const int stripRight = width - 1;
        const int innerLeft = stripLeft + padding;
        const int innerRight = stripRight - padding;
        // At least 23 scaled pixels, taller when the body font's line needs it.
        const int buttonHeight = std::max(S(23), BodyLine + S(10));
        const int buttonGap = S(6);
        std::vector<TTaskDialogButtonBox> all;
        if (!D.CommandLinks)
            for (const String& caption : D.Buttons)
                all.push_back({{}, M.TextWidth(Fonts.Body, WithoutAccelerators(caption))});
        // Custom buttons come first in all, so this count later splits all back into push and
        // common buttons.
        const std::size_t pushCount = all.size();
        for (const String& caption : D.CommonButtons)
            all.push_back({{}, M.TextWidth(Fonts.Body, WithoutAccelerators(caption))});
        auto widthOf = [&](std::size_t i) {
            return std::max(MinButtonWidth(), all[i].CaptionWidth + ButtonPadding());
        };
        const int rowWidth = std::max(1, innerRight - innerLeft);
        std::vector<std::vector<int>> rows;
        {
            int used = 0;
            for (std::size_t i = 0; i < all.size(); ++i) {
                const int w = widthOf(i);
                // Greedy rows: a button that would overrun the row starts a new one. A button
                // wider than the row still gets a row of its own.
                if (rows.empty() || used + buttonGap + w > rowWidth) {
                    rows.emplace_back();
                    used = w;
                } else {
                    used += buttonGap + w;
                }
                rows.back().push_back(static_cast<int>(i));
            }
        }
        int rowTop = stripTop + S(11);
        int rowsBottom = stripTop + S(11);
        int rowsLeft = innerRight;
        for (const std::vector<int>& row : rows) {
            int x = innerRight;
            // Each row fills right to left from the inner right edge, so a row's last button is
            // rightmost. No left edge goes past innerLeft.
            for (std::size_t k = row.size(); k-- > 0;) {
                const auto i = static_cast<std::size_t>(row[k]);
                const int w = widthOf(i);
                all[i].Rect = {std::max(x - w, innerLeft), rowTop, x, rowTop + buttonHeight};
                x = all[i].Rect.Left - buttonGap;
            }
            // The leftmost edge of any row decides whether the left-side items fit beside the
            // buttons.
            rowsLeft = std::min(rowsLeft, all[static_cast<std::size_t>(row.front())].Rect.Left);
            rowsBottom = rowTop + buttonHeight;
            rowTop = rowsBottom + S(5);
        }
        g.ButtonRows = rows;
        g.PushButtons.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(pushCount));
        g.CommonButtons.assign(all.begin() + static_cast<std::ptrdiff_t>(pushCount), all.end());
        const int firstRowTop = stripTop + S(11);
        const int firstRowBottom = rows.empty() ? firstRowTop : firstRowTop + buttonHeight;
        int leftBottom = firstRowTop; // the lowest bottom on the left side so far
        if (expandable) {
            const int w = ExpandoWidth();
            const int h = std::max(S(19), BodyLine);
            int top = firstRowTop + std::max(0, (buttonHeight - h) / 2);
            // The expando button is centred on the first row. It moves below all rows when it
            // would come within one button gap of the leftmost button.
            if (!rows.empty() && innerLeft + w + buttonGap > rowsLeft)
                top = rowsBottom + S(8);
            g.Expando = {innerLeft, top, innerLeft + w, top + h};
            leftBottom = g.Expando.Bottom;
        }
        if (!D.VerificationText.empty()) {
            const int left = stripLeft + S(12);
            // The check box goes under the expando button if there is one, else level with the
            // first row.
            const int top = expandable ? leftBottom + S(5) : firstRowTop;
            const bool besideRows = !rows.empty() && top < rowsBottom;
            TTaskDialogCheckBox box;
            bool placed = false;
            if (besideRows) {
                box = Check(D.VerificationText, left, top, rowsLeft - buttonGap - left);
                // Beside the buttons only on one line and clear of them; else below, full width.
                placed = box.Lines == 1 && box.Rect.Right <= rowsLeft - buttonGap;
            }
            if (!placed) {
                // Otherwise it goes below both the rows and the left side at full inner width.
                // When it was not beside rows, it keeps its top.
                const int below = besideRows ? std::max(rowsBottom, leftBottom) + S(8) : top;
                box = Check(D.VerificationText, left, below, innerRight - left);
            }
            g.Verification = box;
            leftBottom = box.Rect.Bottom;
        }
        // The strip ends 11 scaled pixels below its lowest item. With no buttons and nothing on
        // the left it is still 22 scaled pixels tall.
        const int stripBottom = std::max({rowsBottom, leftBottom, firstRowBottom}) + S(11);
        g.ButtonStrip = {stripLeft, stripTop, stripRight, stripBottom};
        y = stripBottom;

        if (!D.Footer.Empty()) {
            const int top = y;
            const int iconLeft = stripLeft + padding;
            const int footerTextLeft = D.FooterIcon ? iconLeft + icons.Small + padding : iconLeft;
            // Laid out 11 pixels down first, then re-centred once the strip's height is known.
            g.FooterText = Text(D.Footer, Fonts.Body, footerTextLeft, top + S(11),
                                innerRight - footerTextLeft);
            const int content =
                std::max(g.FooterText.Rect.Height(), D.FooterIcon ? icons.Small : 0);
            // Example: a 26-pixel footer text with a 16-pixel icon gives 26 + 22 = 48, so the text
            // sits at top + 11 and the icon at top + 16.
            const int height = content + 2 * S(11);
            g.FooterStrip = {stripLeft, top, stripRight, top + height};
            // Both centred in the strip.
            const int textTop = top + (height - g.FooterText.Rect.Height()) / 2;
            // Moves the rectangle to textTop while keeping its height; Bottom must shift before
            // Top is overwritten.
            g.FooterText.Rect.Bottom += textTop - g.FooterText.Rect.Top;
            g.FooterText.Rect.Top = textTop;
            if (D.FooterIcon) {
                const int iconTop = top + (height - icons.Small) / 2;
                g.FooterIcon = {iconLeft, iconTop, iconLeft + icons.Small, iconTop + icons.Small};
            }
            y = g.FooterStrip.Bottom;
        }
        if (expandable && D.Expanded && D.ExpandFooterArea) {
            const int top = y;
            g.ExpandedText = Text(D.ExpandedInformation, Fonts.Body, innerLeft, top + S(11),
                                  innerRight - innerLeft);
            g.ExpandedTextInStrip = true;
            g.ExpandedStrip = {stripLeft, top, stripRight, g.ExpandedText.Rect.Bottom + S(11)};
            y = g.ExpandedStrip.Bottom;
        }
        // One pixel below the last strip, matching the one-pixel inset of the strips' left and
        // right edges.
        g.NaturalClientHeight = y + 1;
        g.Client.cy = g.NaturalClientHeight;
        return g;
    }

    // The tallest text of the form gives up overflow pixels (down to one line) and what lies
    // below it moves up: the buttons and strips stay on the screen.
    static void CutTallestText(TTaskDialogGeometry& g, int overflow) {
        TTaskDialogTextBox* tallest = nullptr;
        for (TTaskDialogTextBox* box : {&g.MainInstruction, &g.Content, &g.ExpandedText}) {
            // Expanded information in its own strip is never cut, so only the upper texts compete.
            if (box == &g.ExpandedText && g.ExpandedTextInStrip)
                continue;
            // Ties keep the earlier box, so the main instruction is preferred to the content.
            if (box->Shown() && (!tallest || box->Rect.Height() > tallest->Rect.Height()))
                tallest = box;
        }
        if (!tallest)
            return;
        const int cut =
            std::min(overflow, tallest->Rect.Height() - std::max(tallest->LineHeight, 1));
        if (cut <= 0)
            return;
        const int below = tallest->Rect.Bottom;
        tallest->Rect.Bottom -= cut;
        tallest->Cut = true;
        auto up = [&](TRect& r) {
            // Only rectangles starting at or below the cut text's old bottom move; rectangles of
            // zero width stay where they are.
            if (r.Top >= below && r.Width() > 0) {
                r.Top -= cut;
                r.Bottom -= cut;
            }
        };
        for (TTaskDialogTextBox* box :
             {&g.MainInstruction, &g.Content, &g.ExpandedText, &g.FooterText})
            up(box->Rect);
        for (TRect* r : {&g.ProgressBar, &g.ButtonStrip, &g.Expando, &g.Verification.Rect,
                         &g.FooterStrip, &g.FooterIcon, &g.ExpandedStrip})
            up(*r);
        for (TTaskDialogCheckBox& radio : g.RadioButtons)
            up(radio.Rect);
        for (TRect& link : g.CommandLinks)
            up(link);
        for (TTaskDialogButtonBox& button : g.PushButtons)
            up(button.Rect);
        for (TTaskDialogButtonBox& button : g.CommonButtons)
            up(button.Rect);
        // The client height shrinks by the cut; Run still caps it at the limit when the cut fell
        // short.
        g.Client.cy = g.NaturalClientHeight - cut;
    }

    void PlaceWindow(TTaskDialogGeometry& g) const {
        const int w = g.Client.cx + D.NonClient.cx;
        const int h = g.Client.cy + D.NonClient.cy;
        const TRect& around = D.Owner ? *D.Owner : D.WorkArea;
        // Centred on the owner's rectangle when there is one, else on the work area. The max/min
        // then keep the window inside the work area, and its top-left corner stays there when the
        // window is larger.
        int left = around.Left + (around.Width() - w) / 2;
        int top = around.Top + (around.Height() - h) / 2;
        left = std::max(D.WorkArea.Left, std::min(left, D.WorkArea.Right - w));
        top = std::max(D.WorkArea.Top, std::min(top, D.WorkArea.Bottom - h));
        g.Window = {left, top, left + w, top + h};
    }

    // D and M are references, so the description and measurer must outlive the TLayout;
    // LayoutTaskDialog keeps it to one call.
    const TTaskDialogDescription& D;
    IQVXHTMLMeasurer& M;
    TTaskDialogScale S;
    TTaskDialogFonts Fonts;
    int BodyLine = 13;
    int BaseX = 6;
};

} // namespace

TTaskDialogGeometry LayoutTaskDialog(const TTaskDialogDescription& description,
                                     IQVXHTMLMeasurer& measurer) {
    return TLayout(description, measurer).Run();
}

String TaskDialogClipboardText(const TTaskDialogTextParts& parts) {
    // Six sections in order: caption, main instruction, content, button captions joined by spaces,
    // expanded text and footer. Each is framed by 27-hyphen separators and CR LF, and empty
    // sections are included.
    const String separator(27, u'-');
    const String newLine = u"\r\n";
    String buttons;
    for (const String& caption : parts.ButtonCaptions) {
        if (!buttons.empty())
            buttons += u' ';
        for (const char16_t ch : caption) {
            // Every '&' is dropped here, so '&&' leaves no ampersand, unlike WithoutAccelerators.
            if (ch != u'&')
                buttons += ch;
        }
    }
    String text = separator;
    // A named reference to the local string so it can join the members' addresses in the section
    // list.
    const String& buttonLine = buttons;
    for (const String* section : {&parts.Caption, &parts.MainInstruction, &parts.Content,
                                  &buttonLine, &parts.ExpandedText, &parts.Footer}) {
        text += newLine;
        text += *section;
        text += newLine;
        text += separator;
    }
    return text;
}

} // namespace qvx
