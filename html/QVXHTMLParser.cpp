/*
 * Turns an HTML-like text into the item list of a TQVXHTMLData. Run scans the characters and sends
 * '<' to ReadTag, '&' to ReadEntity and the rest to AddChar, which grows the current run
 * m_current. For most recognised tags ApplyTag clones m_current into a successor, flushes the run
 * into the list, appends the tag's own item and makes the successor current. The last break, the
 * line width and the non-link items are cached beside the list so that Wrap, which splits runs at
 * m_maxWidth with soft breaks, stays cheap. Render callbacks may destroy render or data;
 * StopIfGone then throws TAbandoned.
 */
#include <html/QVXHTMLParser.h>

#include <core/QVXProcs.h>
#include <core/QVXStrings.h>
#include <html/QVXHTMLAttributes.h>
#include <html/QVXHTMLControls.h>
#include <html/QVXHTMLRender.h>
#include <html/QVXHTMLTables.h>
#include <platform/base/Exceptions.h>

#include <algorithm>

namespace qvx {

namespace {

// Given width and height, in pixels, of every check box or radio button item.
constexpr std::int32_t kInputSize = 17;

std::int64_t Magnitude(std::int64_t value) {
    return value < 0 ? -value : value;
}

// value with the sign of reference (0 when reference is 0).
std::int32_t WithSignOf(std::int64_t value, std::int32_t reference) {
    if (reference == 0)
        return 0;
    // The magnitude is capped at INT32_MAX so that negating it stays in range; value 20 with
    // reference -11 gives -20.
    const std::int64_t magnitude = std::min<std::int64_t>(Magnitude(value), INT32_MAX);
    return static_cast<std::int32_t>(reference < 0 ? -magnitude : magnitude);
}

// a * b / c rounded half away from zero, as the platform's multiply-divide, in 64 bits.
std::int64_t MulDiv64(std::int64_t a, std::int64_t b, std::int64_t c) {
    // A zero divisor gives 0 instead of failing.
    if (c == 0)
        return 0;
    const std::int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    // Adding half the divisor before truncating rounds half away from zero: 3 * 96 / 72 gives (288
    // + 36) / 72 = 4, and -2 * 96 / 72 gives -(192 + 36) / 72 = -3.
    const std::int64_t quotient = (Magnitude(product) + Magnitude(c) / 2) / Magnitude(c);
    return negative ? -quotient : quotient;
}

bool IsBlankText(const TQVXHTMLItem& item) {
    // A text run counts as blank when TrimCtl leaves its text empty.
    return item.GetItemType() == hitChar && TrimCtl(item.GetText()).empty();
}

// Whether an item of an open link can stand for the link among the focusable items.
bool CanHoldLink(const TQVXHTMLItem& item) {
    const TQVXHTMLItemType type = item.GetItemType();
    // Empty items, and items of any other type, cannot carry the link's focus.
    return item.IsLink() && !item.IsEmpty() &&
           (type == hitChar || type == hitVar || type == hitBitmap);
}

} // namespace

// --- font attributes -------------------------------------------------------------------------

TColor QVXHTMLReadColor(StringView value, TColor current, TColor fallback) {
    // '#rrggbb' is read as hexadecimal by giving TryStrToInt a '$' prefix; an unreadable value
    // yields fallback, not current.
    if (!value.empty() && value.front() == u'#') {
        std::int32_t rgb = 0;
        if (!TryStrToInt(u"$" + String(value.substr(1)), rgb))
            return fallback;
        const auto bits = static_cast<std::uint32_t>(rgb);
        const std::uint32_t red = (bits >> 16) & 0xFF;
        const std::uint32_t green = (bits >> 8) & 0xFF;
        const std::uint32_t blue = bits & 0xFF;
        // The HTML red-green-blue order is reversed so that red lands in the low byte: '#FF8000'
        // gives 0x0080FF.
        return static_cast<TColor>(red | (green << 8) | (blue << 16));
    }
    // A 'cl' prefix is added unless the value already has one, so 'red' is looked up as 'clred';
    // an unknown name keeps current.
    const String name = value.starts_with(u"cl") ? String(value) : u"cl" + String(value);
    TColor color = current;
    return IdentToColor(name, color) ? color : current;
}

// Updates settings from a font tag's attributes and returns whether a colour or background was
// given, which decides whether the tag counts in FontTagCount.
bool QVXHTMLApplyFontAttributes(const TStringList* params, TQVXFontSettings& settings,
                                const TQVXHTMLData& data, std::int32_t pixelsPerInch) {
    const String face = QVXHTMLAttribute(params, u"face");
    if (!face.empty())
        settings.FontName = face;
    // When both face and name are given, name wins because it is applied last.
    const String name = QVXHTMLAttribute(params, u"name");
    if (!name.empty())
        settings.FontName = name;

    const std::int64_t defaultMagnitude = Magnitude(data.GetDefaultHeight());
    String size = QVXHTMLAttribute(params, u"size");
    if (!size.empty()) {
        // A signed size is a point offset, converted to pixels at pixelsPerInch and added to the
        // default height's magnitude: '+3' at 96 ppi with default -11 gives 4 + 11 = 15, signed
        // like the current height.
        if (size.front() == u'+' || size.front() == u'-') {
            const std::int64_t points = QVXHTMLReadInt(size, 0);
            settings.Height =
                WithSignOf(MulDiv64(points, pixelsPerInch, 72) + defaultMagnitude, settings.Height);
        } else {
            // A 'px' suffix marks an absolute pixel height; only its first occurrence is removed.
            const std::size_t px = size.find(u"px");
            if (px != String::npos)
                size.erase(px, 2);
            const std::int32_t value = QVXHTMLReadInt(TrimCtl(size), data.GetDefaultHeight());
            // A bare size from 1 to 9 steps 5 pixels per unit above the default, so size 2 with
            // default -11 gives 21, signed like the current height. Any other value, and any px
            // value, is used as it is read, with the default height as the reader's default.
            if (value >= 1 && value <= 9 && px == String::npos)
                settings.Height = WithSignOf(defaultMagnitude + 5 * value, settings.Height);
            else
                settings.Height = value;
        }
    }

    bool colourGiven = false;
    const String color = QVXHTMLAttribute(params, u"color");
    if (!color.empty()) {
        settings.Color = QVXHTMLReadColor(color, settings.Color, data.GetDefaultColor());
        colourGiven = true;
    }
    // bgcolor is preferred over background when both are given.
    String background = QVXHTMLAttribute(params, u"bgcolor");
    if (background.empty())
        background = QVXHTMLAttribute(params, u"background");
    if (!background.empty()) {
        settings.BgColor = QVXHTMLReadColor(background, settings.BgColor, data.GetDefaultBgColor());
        colourGiven = true;
    }
    return colourGiven;
}

// --- the parser ------------------------------------------------------------------------------

void TQVXHTMLParser::TDiscard::operator()(TQVXHTMLItem* item) const noexcept {
    // An item owned by a live data goes back through the data's Discard, so the data drops what it
    // lists of it. Once the data is gone, or when the item has no owner, the item is deleted
    // directly.
    if (item == nullptr)
        return;
    if (item->GetOwner() != nullptr && Parser != nullptr && Parser->m_dataAlive)
        item->GetOwner()->Discard(item);
    else
        delete item;
}

// Captures the alive tokens of render and data, so that later steps can tell whether a callback
// destroyed either of them.
TQVXHTMLParser::TQVXHTMLParser(TQVXHTMLRender& render, TQVXHTMLData& data, std::int32_t maxWidth,
                               bool autoWrap)
    : m_render(render), m_data(data), m_renderAlive(render.AliveToken()),
      m_dataAlive(data.AliveToken()), m_maxWidth(maxWidth), m_autoWrap(autoWrap) {}

TQVXHTMLParser::~TQVXHTMLParser() {
    // The current item may be listed among the focusable items: it goes through the data
    // before the data is told the parse is over.
    m_current.reset();
    // The template goes next, also while the data may still exist.
    m_template.reset();
    // The parsing flag is cleared only while the data still exists, including when a callback's
    // exception ends the parse.
    if (m_dataAlive)
        m_data.m_parsing = false;
}

void TQVXHTMLParser::StopIfGone() const {
    // Called after every render callback. The exception unwinds the parse, and TDiscard then
    // deletes pending items without touching a destroyed data.
    if (!m_renderAlive || !m_dataAlive)
        throw TAbandoned();
}

TQVXHTMLParser::TItemPtr TQVXHTMLParser::NewItem(const TQVXHTMLItem* styleFrom,
                                                 TQVXHTMLItemType type) const {
    // The new item is created for m_data and copies styleFrom through Assign. Each successor run
    // is made from the item it follows, which is how style carries from run to run.
    TItemPtr item(QVXCreateHTMLItem(&m_data, type).release(), TDiscard{this});
    item->Assign(styleFrom);
    return item;
}

void TQVXHTMLParser::Run(StringView text) {
    // Resets the data's lists and selection and marks it as parsing; the destructor clears that
    // mark again.
    m_data.SetMaxWidth(m_maxWidth);
    m_data.ClearLists();
    m_data.m_selectedItem = nullptr;
    m_data.m_parsing = true;
    m_text = text;
    m_position = 0;

    // The template holds the default font and style, and the first run is cloned from it.
    m_settings.FontName = m_data.GetDefaultFont();
    m_settings.Color = m_data.GetDefaultColor();
    m_settings.BgColor = m_data.GetDefaultBgColor();
    m_settings.Height = m_data.GetDefaultHeight();
    m_template = NewItem(nullptr);
    TQVXHTMLStyle style = m_template->GetStyle();
    style.Font.Style = m_data.GetDefaultStyle();
    ApplySettings(style);
    m_template->SetStyle(std::move(style));
    m_current = NewItem(m_template.get());

    // ReadTag and ReadEntity leave m_position on the last character they consumed; the increment
    // at the bottom of the loop steps past it.
    while (m_position < m_text.size()) {
        const char16_t c = m_text[m_position];
        const char16_t next = m_position + 1 < m_text.size() ? m_text[m_position + 1] : u'\0';
        if (c == u'<') {
            ReadTag();
        } else if (c == u'\r') {
            if (next == u'\n')
                ++m_position;
        } else if (c == u'&' && next != u' ') {
            ReadEntity();
        } else {
            // Only literal spaces, and the space entity, collapse into a preceding space.
            AddChar(c, c == u' ');
        }
        ++m_position;
    }

    // The last run goes into the list unless it is empty.
    Flush();
    if (const TQVXBiDynNode* firstNode = m_data.m_items.FirstNode()) {
        if (static_cast<const TQVXHTMLItem*>(firstNode->item)->GetItemType() != hitPara) {
            // Every text begins with a paragraph: it carries the first line's metrics.
            TItemPtr paragraph = NewItem(m_template.get(), hitPara);
            // Prepended outside Append, so the line and link caches are not updated; the parse is
            // over by now.
            m_data.PrependItem(paragraph.get());
            // The data owns the paragraph once it is prepended.
            paragraph.release();
        }
    }
    m_data.Layout();
}

// --- the item list ---------------------------------------------------------------------------

void TQVXHTMLParser::Append(TItemPtr item) {
    // Moves ownership into the data's list and keeps the caches in step with it.
    TQVXHTMLItem* raw = item.get();
    const bool isBreak = raw->IsBreak();
    // The width is measured only when it will be added to a known line width; a break adds none.
    const std::int32_t width = !isBreak && m_autoWrap && m_lineWidthKnown ? raw->GetWidth() : 0;
    m_data.AppendItem(raw);
    item.release();
    // A break starts a new line: it becomes the last break and the line width restarts at 0.
    if (isBreak) {
        m_lastBreak = static_cast<TQVXHTMLBreakItem*>(raw);
        m_lastBreakKnown = true;
        m_lineWidth = 0;
        m_lineWidthKnown = true;
    } else if (m_autoWrap && m_lineWidthKnown) {
        m_lineWidth += width;
    }
    // m_nonLinks stays in list order so that NonLinkBeforeLast can find the style that a link's
    // end restores.
    if (!raw->IsLink())
        m_nonLinks.push_back(raw);
    // When the holder of an open link was discarded, the first later item able to hold the link
    // takes its place among the focusable items.
    if (m_linkAwaitingFocus && CanHoldLink(*raw)) {
        m_data.AddControl(raw);
        m_linkHolder = raw;
        m_linkAwaitingFocus = false;
    }
}

TQVXHTMLItem* TQVXHTMLParser::LastItem() const {
    const TQVXBiDynNode* last = m_data.m_items.LastItem();
    return last ? static_cast<TQVXHTMLItem*>(last->item) : nullptr;
}

// Takes the last item out of the list again and undoes what Append recorded. Removing a break
// makes the last break and the line width unknown, so LineWidth rescans.
TQVXHTMLParser::TItemPtr TQVXHTMLParser::RemoveLast() {
    TQVXHTMLItem* last = LastItem();
    if (last == nullptr)
        return TItemPtr(nullptr, TDiscard{this});
    if (!m_nonLinks.empty() && m_nonLinks.back() == last)
        m_nonLinks.pop_back();
    if (last->IsBreak()) {
        m_lastBreakKnown = false;
        m_lineWidthKnown = false;
    } else if (m_autoWrap && m_lineWidthKnown) {
        m_lineWidth -= last->GetWidth();
    }
    // The last item sits at position GetItemCount(), and the one before it at GetItemCount() - 1.
    return TItemPtr(m_data.ExtractItemAt(m_data.GetItemCount()), TDiscard{this});
}

TQVXHTMLParser::TItemPtr TQVXHTMLParser::RemoveBeforeLast() {
    // Only the wrap takes an item from here: the empty run just before its soft break, which
    // belongs to the line before, so the line so far stays as it is.
    const TQVXBiDynNode* last = m_data.m_items.LastItem();
    if (last == nullptr || last->prev == nullptr)
        return TItemPtr(nullptr, TDiscard{this});
    const auto* item = static_cast<const TQVXHTMLItem*>(last->prev->item);
    // Only the last two entries of m_nonLinks are searched, because the soft break after the item
    // may be one of them.
    for (std::size_t back = 1; back <= 2 && back <= m_nonLinks.size(); ++back) {
        if (m_nonLinks[m_nonLinks.size() - back] == item) {
            m_nonLinks.erase(m_nonLinks.end() - static_cast<std::ptrdiff_t>(back));
            break;
        }
    }
    // If the removed item is the cached break, the cache is dropped so that LineWidth rescans.
    if (item == m_lastBreak)
        m_lastBreakKnown = false;
    return TItemPtr(m_data.ExtractItemAt(m_data.GetItemCount() - 1), TDiscard{this});
}

void TQVXHTMLParser::Discard(TItemPtr item) {
    if (item && item.get() == m_linkHolder) {
        // The link is still open: its next item takes its place among the focusable items.
        m_linkHolder = nullptr;
        m_linkAwaitingFocus = true;
    }
    // Deletion goes through TDiscard; an empty pointer is accepted.
    item.reset();
}

// Scans backwards from the item before the last one and returns the nearest break, or nullptr when
// there is none.
TQVXHTMLBreakItem* TQVXHTMLParser::PreviousBreak() const {
    const TQVXBiDynNode* last = m_data.m_items.LastItem();
    for (const TQVXBiDynNode* node = last ? last->prev : nullptr; node != nullptr;
         node = node->prev) {
        auto* item = static_cast<TQVXHTMLItem*>(node->item);
        if (item->IsBreak())
            return static_cast<TQVXHTMLBreakItem*>(item);
    }
    return nullptr;
}

// Works like PreviousBreak, except that the last item itself also counts.
TQVXHTMLBreakItem* TQVXHTMLParser::LastBreak() const {
    TQVXHTMLItem* last = LastItem();
    if (last != nullptr && last->IsBreak())
        return static_cast<TQVXHTMLBreakItem*>(last);
    return PreviousBreak();
}

// Returns the latest non-link item, skipping m_nonLinks' last entry when that entry is the list's
// last item; nullptr when nothing is left.
TQVXHTMLItem* TQVXHTMLParser::NonLinkBeforeLast() const {
    if (m_nonLinks.empty())
        return nullptr;
    if (m_nonLinks.back() != LastItem())
        return m_nonLinks.back();
    return m_nonLinks.size() >= 2 ? m_nonLinks[m_nonLinks.size() - 2] : nullptr;
}

// Returns the width of the items after the last break plus that break's indent. While Append keeps
// the caches valid this is immediate; after a removal invalidated them, it rescans back to the
// nearest break.
std::int64_t TQVXHTMLParser::LineWidth() {
    if (!m_lastBreakKnown || !m_lineWidthKnown) {
        std::int64_t width = 0;
        TQVXHTMLBreakItem* lastBreak = nullptr;
        for (const TQVXBiDynNode* node = m_data.m_items.LastItem(); node != nullptr;
             node = node->prev) {
            auto* item = static_cast<TQVXHTMLItem*>(node->item);
            if (item->IsBreak()) {
                lastBreak = static_cast<TQVXHTMLBreakItem*>(item);
                break;
            }
            width += item->GetWidth();
        }
        m_lastBreak = lastBreak;
        m_lastBreakKnown = true;
        m_lineWidth = width;
        m_lineWidthKnown = true;
    }
    // Items 30 and 40 wide after a break with indent 20 give 90.
    return m_lineWidth + (m_lastBreak ? m_lastBreak->GetIndent() : 0);
}

void TQVXHTMLParser::Flush() {
    // m_current is null afterwards, so each caller installs a successor.
    if (!m_current)
        return;
    if (m_current->IsEmpty())
        Discard(std::move(m_current));
    else
        Append(std::move(m_current));
}

// --- reading ---------------------------------------------------------------------------------

std::size_t TQVXHTMLParser::NextSemicolon(std::size_t from) {
    // Remembered, so that many "&" without a ";" after them do not search the rest each time.
    if (m_semicolonKnown && from >= m_semicolonFrom &&
        (m_semicolonAt == StringView::npos || m_semicolonAt >= from))
        return m_semicolonAt;
    // A found semicolon answers every from between m_semicolonFrom and it; a miss answers every
    // later from.
    m_semicolonFrom = from;
    m_semicolonAt = from < m_text.size() ? m_text.find(u';', from) : StringView::npos;
    m_semicolonKnown = true;
    return m_semicolonAt;
}

void TQVXHTMLParser::ReadEntity() {
    const std::size_t size = m_text.size();
    // A numeric entity '&#': its digits run up to the next ';' or to the end of the text.
    if (m_position + 1 < size && m_text[m_position + 1] == u'#') {
        const std::size_t start = m_position + 2;
        const std::size_t semicolon = NextSemicolon(start);
        const std::size_t end = semicolon == StringView::npos ? size : semicolon;
        const StringView digits = start < end ? m_text.substr(start, end - start) : StringView();
        // An empty or unreadable number reads as 32 and adds a space that collapses like a literal
        // one. Other values keep only their low 16 bits, so &#65601; gives 'A'.
        const std::int32_t value = QVXHTMLReadInt(digits, 32);
        if (value == 32)
            AddChar(u' ', true);
        else
            AddChar(static_cast<char16_t>(static_cast<std::uint32_t>(value) & 0xFFFF), false);
        // Without a ';' the entity swallows the rest of the text.
        m_position = semicolon == StringView::npos ? size - 1 : semicolon;
        return;
    }
    const std::size_t semicolon = NextSemicolon(m_position + 1);
    // With no ';' anywhere after it, the '&' is plain text and reading goes on after it.
    if (semicolon == StringView::npos) {
        AddChar(u'&', false);
        return;
    }
    // Everything up to the next ';' is taken as the name, spaces included, and is matched in lower
    // case; an unknown name adds nothing but is still consumed up to its ';'.
    const String name = QVXHTMLLower(m_text.substr(m_position + 1, semicolon - m_position - 1));
    char16_t character = 0;
    if (QVXHTMLLookupEntity(name, character))
        AddChar(character, false);
    m_position = semicolon;
}

void TQVXHTMLParser::ReadTag() {
    const std::size_t size = m_text.size();
    std::size_t i = m_position + 1;
    String name;
    // The name runs to '>' or to the first space; once the name reads '!--' a comment starts,
    // whatever follows.
    for (; i < size && m_text[i] != u'>' && m_text[i] != u' '; ++i) {
        name += m_text[i];
        if (name.size() == 3 && name == u"!--") {
            // A comment: up to "-->", searched from the second hyphen on.
            const std::size_t end = m_text.find(u"-->", i);
            // An unclosed comment consumes the rest of the text; otherwise the position ends on
            // the comment's '>'.
            m_position = end == StringView::npos ? size - 1 : end + 2;
            return;
        }
    }
    // A '<' that is never closed consumes the rest of the text unread.
    if (i >= size) {
        m_position = size - 1;
        return;
    }
    std::unique_ptr<TStringList> params;
    if (m_text[i] == u' ') {
        // QVXHTMLReadAttributes advances i; the position lands on i, clamped to the last
        // character.
        params = QVXHTMLReadAttributes(m_text, i);
        m_position = i < size ? i : size - 1;
    } else {
        m_position = i;
        // '<~~name>' is shorthand that is handed on as tag '~~' with attribute p1=name;
        // ApplyVariable falls back to p1 when there is no name attribute.
        if (name.starts_with(u"~~")) {
            params = std::make_unique<TStringList>();
            params->Add(u"p1=" + name.substr(2));
            name = u"~~";
        }
    }

    // Tags match case-insensitively, while the shorthand's p1 keeps its case.
    name = QVXHTMLLower(name);
    TQVXHTMLTagCode code = QVXHTMLLookupTag(name);
    String tag = name;
    // The render sees the tag first and is told whether it closes (any '/' in the name) and
    // whether it is known. It may replace the tag's name, and a replaced name is then looked up
    // again.
    m_render.DoTagFound(tag, *m_current, params, name.find(u'/') != String::npos,
                        code != htcUnknown);
    StopIfGone();
    if (tag != name) {
        name = QVXHTMLLower(tag);
        code = QVXHTMLLookupTag(name);
    }
    // Unknown tags are dropped without affecting the text.
    if (code != htcUnknown)
        ApplyTag(code, name, params.get());
}

void TQVXHTMLParser::AddChar(char16_t c, bool spaceRule) {
    // Wrap may move the overflowing character to the new line: it sets again and may rewrite c,
    // and the character is then appended once more, to the new run.
    bool again = true;
    while (again) {
        again = false;
        if (c == u'\t') {
            AddTabStop();
            return;
        }
        const String& text = m_current->GetText();
        // With spaceRule, a space after a space is dropped: 'a  b' keeps one space.
        if (spaceRule && c == u' ' && !text.empty() && text.back() == u' ')
            return;
        m_current->AppendText(StringView(&c, 1));
        if (m_autoWrap)
            again = Wrap(c);
    }
}

bool TQVXHTMLParser::Wrap(char16_t& readAgain) {
    // Called after each character, with the run already holding it. A line of 90 and a run of 15
    // against a maximum of 100 overflow.
    const std::int64_t line = LineWidth();
    const std::int64_t item = m_current->GetWidth();
    if (item + line <= m_maxWidth)
        return false;

    const String& text = m_current->GetText();
    const std::size_t lastSpace = text.rfind(u' ');
    // The text after the last space starts here (0: the text holds no space).
    const std::size_t afterSpace = lastSpace == String::npos ? 0 : lastSpace + 1;
    const TQVXHTMLItem* lastItem = LastItem();
    bool again = false;
    String carried;
    if (afterSpace == 0 && lastItem != nullptr && lastItem->IsBreak()) {
        // A single word wider than the line: break it at the character that overflows.
        carried = m_current->CutText(text.size() - 1);
    } else {
        // Otherwise the last character is removed and read again, and the word after the last
        // space moves to the new line while the space stays on the old one.
        if (text.size() > 1) {
            // The character is read again on the next line; an entity's character too, which
            // stepping back in the source would not give.
            readAgain = text.back();
            m_current->CutText(text.size() - 1);
            again = true;
        }
        carried = m_current->CutText(afterSpace);
    }

    // If the whole run was carried away, the empty run is appended and then taken back out from
    // before the soft break.
    const bool itemEmpty = m_current->IsEmpty();
    TQVXHTMLItem* flushed = m_current.get();
    Append(std::move(m_current));
    TItemPtr softBreak = NewItem(flushed, hitSoftBreak);
    // The soft break takes the flushed run's style, and copies its break properties from the break
    // before it.
    As<TQVXHTMLBreakItem>(softBreak)->AssignBreakProps(PreviousBreak());
    m_current = NewItem(softBreak.get());
    m_current->SetText(std::move(carried));
    Append(std::move(softBreak));
    if (itemEmpty)
        Discard(RemoveBeforeLast());
    return again;
}

void TQVXHTMLParser::AddTabStop() {
    // The tab stop reaches the next multiple of the tab width, counted from the current run's
    // width alone: width 13 with tab width 32 gives 19, and a run already at a multiple gets a
    // full tab.
    const std::int32_t width = m_current->GetWidth();
    const std::int32_t tabWidth = m_data.GetHTMLTabWidth();
    TQVXHTMLItem* run = m_current.get();
    Append(std::move(m_current));
    // The tab stop is a run holding only a preset width; the run after it is cloned from it.
    TItemPtr tabStop = NewItem(run);
    tabStop->PresetTextWidth(tabWidth - width % tabWidth);
    m_current = NewItem(tabStop.get());
    Append(std::move(tabStop));
}

// --- tags ------------------------------------------------------------------------------------

void TQVXHTMLParser::ApplyTag(std::int32_t code, const String& name, const TStringList* params) {
    // Closing is judged by a leading '/' in the name, after any renaming by the render.
    const bool closing = !name.empty() && name.front() == u'/';
    switch (code) {
    case htcSub:
    case htcSup:
    case htcBold:
    case htcItalic:
    case htcBoldItalic:
    case htcStrikeOut:
    case htcUnderline:
        ApplyStyle(code, closing);
        break;
    case htcBulletList:
    case htcNumberList:
        ApplyListStart(code);
        break;
    case htcEndBulletList:
    case htcEndNumberList:
        ApplyListEnd(code);
        break;
    case htcListItem:
        ApplyListItem();
        break;
    case htcParagraph:
        ApplyParagraph(closing, params);
        break;
    case htcBreak:
        ApplyBreak();
        break;
    case htcIndent:
        ApplyIndent(params);
        break;
    case htcImage:
        ApplyImage(params);
        break;
    case htcLink:
        ApplyLink(params);
        break;
    case htcEndLink:
        ApplyEndLink();
        break;
    case htcRule:
        ApplyRule(params);
        break;
    case htcFont:
        ApplyFont(params);
        break;
    case htcEndFont:
        ApplyEndFont();
        break;
    case htcInput:
        ApplyInput(params);
        break;
    case htcControl:
        ApplyControl(params);
        break;
    case htcVariable:
        ApplyVariable(params);
        break;
    default: // htcHtml: accepted, no effect
        break;
    }
}

void TQVXHTMLParser::ApplyStyle(std::int32_t code, bool closing) {
    // The successor is cloned before Flush, which may discard m_current.
    TItemPtr next = NewItem(m_current.get());
    Flush();
    TFontStyles styles;
    switch (code) {
    case htcSub:
        next->SetIsSub(!closing);
        break;
    case htcSup:
        next->SetIsSuper(!closing);
        break;
    case htcBold:
        styles = {fsBold};
        break;
    case htcItalic:
        styles = {fsItalic};
        break;
    case htcBoldItalic:
        styles = {fsBold, fsItalic};
        break;
    case htcStrikeOut:
        styles = {fsStrikeOut};
        break;
    default:
        styles = {fsUnderline};
        break;
    }
    // Closing removes only the styles that are not in the data's default style, so '</b>' keeps
    // bold when the default is bold, and one end undoes any number of openings. For sub and sup
    // the set stays empty and the font style is unchanged.
    if (closing)
        next->SetFontStyle(next->GetFontStyle() - (styles - m_data.GetDefaultStyle()));
    else
        next->SetFontStyle(next->GetFontStyle() + styles);
    m_current = std::move(next);
}

void TQVXHTMLParser::RemoveBlankLine() {
    // Before a list starts, a line holding nothing but blank runs is removed. This happens when
    // the current run is blank and every item back to the previous break is blank too: those items
    // and that break are discarded.
    if (m_current->GetItemType() == hitSoftBreak || m_current->GetItemType() == hitBreak)
        return;
    TQVXHTMLBreakItem* previous = PreviousBreak();
    if (previous == nullptr ||
        (previous->GetItemType() != hitSoftBreak && previous->GetItemType() != hitBreak) ||
        !IsBlankText(*m_current))
        return;
    // previous is in the list, because PreviousBreak found it there; the loop also checks the last
    // item.
    for (const TQVXBiDynNode* node = m_data.m_items.LastItem(); node->item != previous;
         node = node->prev) {
        if (!IsBlankText(*static_cast<const TQVXHTMLItem*>(node->item)))
            return;
    }
    while (LastItem() != previous)
        Discard(RemoveLast());
    Discard(RemoveLast());
}

void TQVXHTMLParser::ApplyListStart(std::int32_t code) {
    RemoveBlankLine();
    TItemPtr next = NewItem(m_current.get());
    Flush();
    // The render's counter becomes -1 for a bullet list and 1 for a numbered one.
    m_render.SetCurListItem(code == htcBulletList ? -1 : 1);
    TItemPtr listStart = NewItem(next.get(), code == htcBulletList ? hitUL : hitOL);
    // The list's indent grows by the list item's own width, so an indent of 0 with a width of 20
    // gives 20; the following runs take that indent.
    const std::int32_t before = listStart->GetIndent();
    listStart->SetIndent(
        QVXClampToInt32(static_cast<std::int64_t>(before) + listStart->GetWidth()));
    // What the list added (clamping included) is what its end takes off again.
    m_listIndents.push_back(static_cast<std::int64_t>(listStart->GetIndent()) - before);
    next->SetIndent(listStart->GetIndent());
    Append(std::move(listStart));
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyListEnd(std::int32_t code) {
    TItemPtr next = NewItem(m_current.get());
    // A non-empty run is kept; an empty run, or a hard break, is discarded.
    if (!m_current->IsEmpty() && m_current->GetItemType() != hitBreak)
        Append(std::move(m_current));
    else
        Discard(std::move(m_current));
    // The end gives back what its list's start added, whatever font is in use now; an end
    // without a list takes nothing.
    if (!m_listIndents.empty()) {
        next->SetIndent(
            QVXClampToInt32(static_cast<std::int64_t>(next->GetIndent()) - m_listIndents.back()));
        m_listIndents.pop_back();
    }
    // A break just before the end is replaced, so the list ends with exactly one break.
    const TQVXHTMLItem* last = LastItem();
    if (last != nullptr && last->GetItemType() == hitBreak)
        Discard(RemoveLast());
    Append(NewItem(next.get(), hitBreak));
    // Ending a numbered list sets the counter back to -1; ending a bullet list leaves it as it is.
    if (code == htcEndNumberList)
        m_render.SetCurListItem(-1);
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyListItem() {
    TItemPtr next = NewItem(m_current.get());
    if (!m_current->IsEmpty() && m_current->GetItemType() != hitBreak)
        Append(std::move(m_current));
    else
        Discard(std::move(m_current));
    const TQVXHTMLItem* last = LastItem();
    if (last != nullptr && last->GetItemType() == hitBreak)
        Discard(RemoveLast());
    TItemPtr listItem = NewItem(next.get(), hitLI);
    // The item takes the render's counter: -1 for bullets, or the next number, which stops growing
    // at INT32_MAX.
    const std::int32_t number = m_render.GetCurListItem();
    As<TQVXHTMLBreakItem>(listItem)->SetListItemN(number);
    // The level is the number of open lists: 0 outside any list and 2 inside a nested one.
    As<TQVXHTMLBreakItem>(listItem)->SetListLevel(
        static_cast<std::int32_t>(std::min<std::size_t>(m_listIndents.size(), INT32_MAX)));
    Append(std::move(listItem));
    if (number > 0)
        m_render.SetCurListItem(number == INT32_MAX ? number : number + 1);
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyParagraph(bool closing, const TStringList* params) {
    TQVXHTMLItem* last = LastItem();
    if (last != nullptr && last->GetItemType() == hitBreak && last->IsClosingParagraph()) {
        // A paragraph closed by "/p" and then broken: no second gap.
        if (!closing)
            last->SetIsClosingParagraph(false);
        return;
    }
    TItemPtr next = NewItem(m_current.get());
    Flush();
    TItemPtr paragraph = NewItem(next.get(), hitPara);
    auto* para = As<TQVXHTMLBreakItem>(paragraph);
    if (closing)
        para->SetIsClosingParagraph(true);
    // align=center gives alignment 1 and align=right gives 2; any other value leaves the alignment
    // as NewItem set it.
    const String align = QVXHTMLLower(QVXHTMLAttribute(params, u"align"));
    if (align == u"center")
        para->SetAlignment(1);
    else if (align == u"right")
        para->SetAlignment(2);
    const String indent = QVXHTMLAttribute(params, u"indent");
    if (!indent.empty())
        para->SetIndent(QVXHTMLReadInt(indent, 0));
    // The run after the paragraph is assigned from the paragraph itself, so the paragraph's
    // settings carry on into it.
    next->Assign(para);
    Append(std::move(paragraph));
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyBreak() {
    TItemPtr next = NewItem(m_current.get());
    Flush();
    TItemPtr lineBreak = NewItem(next.get(), hitBreak);
    // The break ends the line of the nearest break item, which may be the last item itself
    // (a paragraph just opened): its alignment carries on.
    const TQVXHTMLBreakItem* previous = LastBreak();
    As<TQVXHTMLBreakItem>(lineBreak)->SetAlignment(previous ? previous->GetAlignment() : 0);
    Append(std::move(lineBreak));
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyIndent(const TStringList* params) {
    const String width = QVXHTMLAttribute(params, u"width");
    // Without a width attribute the tag is ignored.
    if (width.empty())
        return;
    TItemPtr indent = NewItem(m_current.get(), hitIndent);
    TItemPtr next = NewItem(m_current.get());
    Flush();
    indent->SetGivenWidth(QVXHTMLReadInt(width, 0));
    // Only pos=abs, in any case, sets the absolute-position flag.
    indent->SetIsAbsolutePosition(QVXHTMLLower(QVXHTMLAttribute(params, u"pos")) == u"abs");
    Append(std::move(indent));
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyImage(const TStringList* params) {
    const String source = QVXHTMLAttribute(params, u"src");
    // An image without src is ignored.
    if (source.empty())
        return;
    TItemPtr image = NewItem(m_current.get(), hitBitmap);
    TItemPtr next = NewItem(m_current.get());
    Flush();
    image->SetText(source);
    TQVXHTMLPicture requested;
    // The render supplies the picture; its size is the default for the width and height
    // attributes, and 0 when no picture is supplied.
    const TQVXHTMLPicture* picture = m_render.DoImageNeeded(source, requested);
    StopIfGone();
    // The image is transparent unless transparent is exactly 'solid', compared case-sensitively.
    image->SetTransparent(QVXHTMLAttribute(params, u"transparent") != u"solid");
    image->SetGivenWidth(QVXHTMLAttributeInt(params, u"width", picture ? picture->GetWidth() : 0));
    image->SetGivenHeight(
        QVXHTMLAttributeInt(params, u"height", picture ? picture->GetHeight() : 0));
    Append(std::move(image));
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyLink(const TStringList* params) {
    // A link tag without attributes is ignored.
    if (params == nullptr || params->Empty())
        return;
    TItemPtr link = NewItem(m_current.get());
    // Unlike in Flush, the run before the link is appended even when it is empty.
    Append(std::move(m_current));
    link->SetIsLink(true);
    TQVXHTMLStyle style = link->GetStyle();
    const String href = QVXHTMLAttribute(params, u"href");
    // An empty or missing href leaves LinkRef null.
    style.LinkRef = href.empty() ? nullptr : std::make_shared<const String>(href);
    const String color = QVXHTMLAttribute(params, u"color");
    TColor linkColor = m_data.GetLinkColor();
    if (!color.empty()) {
        // A color that cannot be converted gives clNone; without a color attribute the data's link
        // colour is used.
        try {
            linkColor = StringToColor(color);
        } catch (const EConvertError&) {
            linkColor = clNone;
        }
    }
    style.Font.Color = linkColor;
    style.Font.Style = m_data.GetLinkStyle();
    link->SetStyle(std::move(style));
    // The link run is the link's first focusable item; Discard hands that role to a later item if
    // this run is dropped while empty.
    m_data.AddControl(link.get());
    m_linkHolder = link.get();
    m_linkAwaitingFocus = false;
    m_current = std::move(link);
}

void TQVXHTMLParser::ApplyEndLink() {
    TItemPtr next = NewItem(m_current.get());
    Flush();
    next->SetIsLink(false);
    TQVXHTMLStyle style = next->GetStyle();
    style.LinkRef.reset();
    // Font style and colour return to the latest non-link item before the last one, or else to the
    // defaults; font name and height stay as the link had them.
    if (const TQVXHTMLItem* plain = NonLinkBeforeLast()) {
        style.Font.Style = plain->GetFontStyle();
        style.Font.Color = plain->GetFontColor();
    } else {
        style.Font.Style = m_data.GetDefaultStyle();
        style.Font.Color = m_data.GetDefaultColor();
    }
    next->SetStyle(std::move(style));
    m_linkHolder = nullptr;
    m_linkAwaitingFocus = false;
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyRule(const TStringList* params) {
    TItemPtr next = NewItem(m_current.get());
    Flush();
    // A rule always stands on a line of its own between two hard breaks; its width attribute
    // defaults to 0.
    Append(NewItem(next.get(), hitBreak));
    TItemPtr rule = NewItem(next.get(), hitHR);
    rule->SetGivenWidth(QVXHTMLAttributeInt(params, u"width", 0));
    Append(std::move(rule));
    Append(NewItem(next.get(), hitBreak));
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplySettings(TQVXHTMLStyle& style) const {
    // Copies the current font settings onto style; the font style and link state are left alone.
    style.Font.Name = m_settings.FontName;
    style.Font.Color = m_settings.Color;
    style.BgColor = m_settings.BgColor;
    style.Font.Height = m_settings.Height;
}

void TQVXHTMLParser::ApplyFont(const TStringList* params) {
    TItemPtr next = NewItem(m_current.get());
    Flush();
    // The settings in force before the tag are pushed, so that the matching end tag restores them.
    auto enclosing = std::make_unique<TStackedFont>();
    enclosing->Settings = m_settings;
    TQVXFontSettings settings;
    // The new settings start from the run's present font, which can differ from m_settings, for
    // instance by a link's colour.
    settings.FontName = next->GetFontName();
    settings.Color = next->GetFontColor();
    settings.BgColor = next->GetFontBgColor();
    settings.Height = next->GetFontHeight();
    const bool colourGiven = QVXHTMLApplyFontAttributes(params, settings, m_data,
                                                        m_render.GetMeasurer().PixelsPerInch());
    // The end tag must know whether this tag counted: comparing colours cannot tell, as a tag
    // may set the colour already in force, or one that is no colour at all.
    enclosing->Counted = colourGiven;
    m_fontStack.Push(std::move(enclosing));
    m_settings = settings;
    TQVXHTMLStyle style = next->GetStyle();
    ApplySettings(style);
    if (colourGiven)
        ++style.FontTagCount;
    next->SetStyle(std::move(style));
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyEndFont() {
    TItemPtr next = NewItem(m_current.get());
    Flush();
    TQVXHTMLStyle style = next->GetStyle();
    // An end tag without an open font tag restores nothing, but still writes m_settings onto the
    // run.
    if (!m_fontStack.IsEmpty()) {
        const std::unique_ptr<TStackedFont> enclosing(
            static_cast<TStackedFont*>(m_fontStack.ExtractTop()));
        if (enclosing->Counted)
            --style.FontTagCount;
        m_settings = enclosing->Settings;
    }
    ApplySettings(style);
    next->SetStyle(std::move(style));
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyInput(const TStringList* params) {
    if (params == nullptr || params->Empty())
        return;
    const std::int32_t type =
        QVXHTMLLookupInputType(QVXHTMLLower(QVXHTMLAttribute(params, u"type")));
    // Type 0 is an unknown type. Only the check box type maps to itCheckBox; any other known type
    // becomes a radio button.
    if (type == 0)
        return;
    TItemPtr input = NewItem(m_current.get(), hitInput);
    TItemPtr next = NewItem(m_current.get());
    Flush();
    auto* inputItem = As<TQVXHTMLInputItem>(input);
    const String name = QVXHTMLAttribute(params, u"name");
    if (!name.empty())
        inputItem->SetName(QVXHTMLLower(name));
    inputItem->SetInputType(type == kQVXHTMLInputCheckBox ? itCheckBox : itRadioButton);
    inputItem->SetGivenWidth(kInputSize);
    inputItem->SetGivenHeight(kInputSize);
    // ReadAttributes is followed by StopIfGone, in case render or data went away meanwhile.
    inputItem->ReadAttributes(*params);
    StopIfGone();
    Append(std::move(input));
    // The input becomes a focusable control once it is in the list.
    m_data.AddControl(inputItem);
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyControl(const TStringList* params) {
    if (params == nullptr || params->Empty())
        return;
    // Only the classes the library admits for texts: a text must not instantiate whatever
    // class the program happens to have.
    if (!QVXHTMLIsControlClassRegistered(QVXHTMLLower(QVXHTMLAttribute(params, u"vclclass"))))
        return;
    TItemPtr control = NewItem(m_current.get(), hitControl);
    TItemPtr next = NewItem(m_current.get());
    Flush();
    auto* controlItem = As<TQVXHTMLControlItem>(control);
    // As with inputs, render and data are checked after ReadAttributes.
    controlItem->ReadAttributes(*params);
    StopIfGone();
    Append(std::move(control));
    m_data.AddControl(controlItem);
    m_current = std::move(next);
}

void TQVXHTMLParser::ApplyVariable(const TStringList* params) {
    // The variable is cloned before Flush, which may discard m_current.
    TItemPtr variable = NewItem(m_current.get(), hitVar);
    Flush();
    String name = QVXHTMLAttribute(params, u"name");
    if (name.empty())
        name = QVXHTMLAttribute(params, u"p1");
    // '~~' is what shows when the render leaves the value unset.
    String value = u"~~";
    m_render.DoVariableNeeded(name, value);
    StopIfGone();
    variable->SetText(std::move(value));
    TItemPtr next = NewItem(variable.get());
    // The run after a variable starts with a space, so a literal space that follows collapses into
    // it.
    next->SetText(u" ");
    Append(std::move(variable));
    m_current = std::move(next);
}

} // namespace qvx
