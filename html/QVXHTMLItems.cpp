/*
 * Holds the items a parsed text is made of and the data object that owns them. TQVXHTMLItem keeps
 * an item's text, flags and a style shared through its data, and caches its measured width; break,
 * input and control items add list and line properties, check boxes and radio buttons, and hosted
 * controls. QVXCreateHTMLItem picks the class for an item type; TQVXHTMLData keeps the item list
 * and the list of controls, pools equal styles, numbers radio groups by name and tracks which
 * radios are checked. Layout asks each item for its width and height through the renderer's
 * measurer and stores the totals on each line's break item; GenerateHTML writes the items back as
 * text.
 */
#include <html/QVXHTMLItems.h>

#include <core/QVXStrings.h>
#include <html/QVXHTMLAttributes.h>
#include <html/QVXHTMLPainters.h>
#include <html/QVXHTMLRender.h>
#include <platform/base/Exceptions.h>

#include <algorithm>
#include <optional>

namespace qvx {

namespace {

// Returned by reference when an item has no link, so GetLinkRef never refers to a temporary.
const String kEmptyText;

TQVXHTMLItem* ItemOf(const TQVXBiDynNode* node) {
    return static_cast<TQVXHTMLItem*>(node->item);
}

// Takes item out of list, searching from the end: the parser only ever discards items near
// the end, so this costs what lies behind the item, not the whole list.
bool RemoveFromEnd(TQVXList& list, const void* item) noexcept {
    // Numbers count down with the walk, starting at GetCount for the last node; the number of the
    // matching node is the one passed to ExtractByNr.
    std::int32_t index = list.GetCount();
    for (TQVXBiDynNode* node = list.LastItem(); node != nullptr; node = node->prev, --index) {
        if (node->item == item) {
            list.ExtractByNr(index);
            return true;
        }
    }
    return false;
}

// Worked in 64 bits so the most negative int32 does not overflow on negation: it becomes INT32_MAX
// after clamping.
std::int32_t Magnitude(std::int32_t value) {
    return QVXClampToInt32(value < 0 ? -static_cast<std::int64_t>(value) : value);
}

// The sum is done in 64 bits and clamped, so a huge height plus the gap stays within int32.
std::int32_t AddGap(std::int64_t height, std::int32_t lineGap) {
    return QVXClampToInt32(height + lineGap);
}

// --- TQVXHTMLItem ----------------------------------------------------------------------------

// The look of a new item: an empty font of the character set.
TQVXHTMLStyle PlainStyleOf(std::uint8_t charset) {
    // Only the character set is taken from the argument; the name, height and colour are set empty
    // or zero explicitly.
    TQVXHTMLStyle style;
    style.Font.Name.clear();
    style.Font.Height = 0;
    style.Font.Color = 0;
    style.Font.Charset = charset;
    return style;
}

// Items without a data share this one.
const std::shared_ptr<const TQVXHTMLStyle>& OwnerlessPlainStyle() {
    // Made on first use and kept for the program's life; every ownerless item shares it, with
    // character set 0.
    static const std::shared_ptr<const TQVXHTMLStyle> style =
        std::make_shared<const TQVXHTMLStyle>(PlainStyleOf(0));
    return style;
}

} // namespace

// The parse benchmark's memory figure rests on this size: a text of a few megabytes has a
// million items, so each byte here costs a megabyte there.
static_assert(sizeof(void*) != 8 || sizeof(TQVXHTMLItem) <= 112);

// An owned item starts with its data's plain style, so all new items of one data share one style
// object.
TQVXHTMLItem::TQVXHTMLItem(TQVXHTMLData* owner, TQVXHTMLItemType type)
    : m_owner(owner), m_style(owner ? owner->PlainStyle() : OwnerlessPlainStyle()),
      m_itemType(type) {}

void TQVXHTMLItem::SetStyle(TQVXHTMLStyle style) {
    // Overlong names are cut before comparing, so a name equal to the stored one after cutting is
    // no change.
    if (style.Font.Name.size() > kQVXHTMLMaxFontNameLength)
        style.Font.Name.resize(kQVXHTMLMaxFontNameLength);
    // The item's character set is kept whatever the new style says; Assign relies on this when the
    // sets differ.
    style.Font.Charset = m_style->Font.Charset;
    if (style == *m_style)
        return;
    // Only a change of face drops the cached width: a new colour or link keeps the measured width.
    const bool sameFace = style.Font.SameFace(m_style->Font);
    // Equal styles of one data end up as one shared object through its pool; ownerless items get
    // their own.
    m_style = m_owner ? m_owner->ShareStyle(std::move(style))
                      : std::make_shared<const TQVXHTMLStyle>(std::move(style));
    if (!sameFace)
        DropFont();
}

void TQVXHTMLItem::DropWidth() noexcept {
    m_textWidth = kQVXHTMLNotMeasured;
    m_widthPreset = false;
}

void TQVXHTMLItem::DropFont() noexcept {
    DropWidth();
    m_otherTextFont.reset();
}

const TFontDesc& TQVXHTMLItem::TextFont() const {
    const std::uint8_t charset = m_owner ? m_owner->GetCharset() : 0;
    // The style's own font serves unless the item is a subscript or superscript or the data's
    // character set differs from the style's.
    if (!IsSub() && !IsSuper() && m_style->Font.Charset == charset)
        return m_style->Font;
    // The measuring font is cached and only rebuilt when the data's character set changed since it
    // was made.
    if (!m_otherTextFont || m_otherTextFont->Charset != charset)
        m_otherTextFont = std::make_unique<TFontDesc>(MeasuringFont());
    return *m_otherTextFont;
}

IQVXHTMLMeasurer* TQVXHTMLItem::Measurer() const noexcept {
    return m_owner ? m_owner->GetMeasurer() : nullptr;
}

void TQVXHTMLItem::SetText(String text) {
    m_text = std::move(text);
    DropWidth();
}

void TQVXHTMLItem::AppendText(StringView text) {
    IQVXHTMLMeasurer* measurer = Measurer();
    // Only a width measured from the text can be extended; a preset width or no measurer drops the
    // cache so the next GetWidth measures the whole text.
    if (m_textWidth != kQVXHTMLNotMeasured && !m_widthPreset && measurer != nullptr) {
        // The cache holds the text width plus the pixel of the inclusive rectangle.
        const std::int32_t headWidth = m_textWidth - 1;
        const std::int32_t width = measurer->ExtendWidth(TextFont(), m_text, headWidth, text);
        m_text.append(text);
        m_textWidth = QVXClampToInt32(static_cast<std::int64_t>(width) + 1);
        return;
    }
    m_text.append(text);
    DropWidth();
}

String TQVXHTMLItem::CutText(std::size_t index) {
    // An index at or past the end returns an empty tail and leaves the text and cached width as
    // they are.
    if (index >= m_text.size())
        return String();
    String tail = m_text.substr(index);
    m_text.erase(index);
    DropWidth();
    return tail;
}

void TQVXHTMLItem::SetFontStyle(TFontStyles style) {
    // Each setter compares first, so an unchanged value costs no copy of the style and no pool
    // lookup.
    if (style == m_style->Font.Style)
        return;
    TQVXHTMLStyle changed = *m_style;
    changed.Font.Style = style;
    SetStyle(std::move(changed));
}

void TQVXHTMLItem::SetFontHeight(std::int32_t height) {
    if (height == m_style->Font.Height)
        return;
    TQVXHTMLStyle changed = *m_style;
    changed.Font.Height = height;
    SetStyle(std::move(changed));
}

void TQVXHTMLItem::SetFontColor(TColor color) {
    if (color == m_style->Font.Color)
        return;
    TQVXHTMLStyle changed = *m_style;
    changed.Font.Color = color;
    SetStyle(std::move(changed));
}

void TQVXHTMLItem::SetFontName(StringView name) {
    name = name.substr(0, kQVXHTMLMaxFontNameLength);
    if (name == m_style->Font.Name)
        return;
    TQVXHTMLStyle changed = *m_style;
    changed.Font.Name.assign(name);
    SetStyle(std::move(changed));
}

void TQVXHTMLItem::SetFontBgColor(TColor color) {
    if (color == m_style->BgColor)
        return;
    TQVXHTMLStyle changed = *m_style;
    changed.BgColor = color;
    SetStyle(std::move(changed));
}

void TQVXHTMLItem::SetFontTagCount(std::int32_t count) {
    if (count == m_style->FontTagCount)
        return;
    TQVXHTMLStyle changed = *m_style;
    changed.FontTagCount = count;
    SetStyle(std::move(changed));
}

const String& TQVXHTMLItem::GetLinkRef() const noexcept {
    return m_style->LinkRef ? *m_style->LinkRef : kEmptyText;
}

void TQVXHTMLItem::SetLinkRef(const String& linkRef) {
    // No link asked for and none present: nothing to change.
    if (linkRef.empty() && !m_style->LinkRef)
        return;
    TQVXHTMLStyle changed = *m_style;
    if (linkRef.empty())
        changed.LinkRef.reset();
    else
        changed.LinkRef = std::make_shared<const String>(linkRef);
    SetStyle(std::move(changed));
}

void TQVXHTMLItem::SetBoolState(std::uint32_t state) {
    // Subscript and superscript change the measuring font.
    if (((state ^ m_boolState) & (kQVXHTMLSubBit | kQVXHTMLSuperBit)) != 0)
        DropFont();
    m_boolState = state;
}

void TQVXHTMLItem::SetBit(std::uint32_t bit, bool value) {
    SetBoolState(value ? (m_boolState | bit) : (m_boolState & ~bit));
}

void TQVXHTMLItem::SetTag(std::int32_t tag) noexcept {
    m_tag = tag;
    // The radio group is the tag, so the item is tracked again under its new group.
    if (m_owner != nullptr)
        m_owner->TrackRadio(this);
}

void TQVXHTMLItem::PresetTextWidth(std::int32_t width) noexcept {
    // Marked preset so AppendText does not try to extend it; DropWidth clears the mark.
    m_textWidth = width;
    m_widthPreset = true;
}

void TQVXHTMLItem::Assign(const TQVXHTMLItem* source) {
    if (source == nullptr)
        return;
    if (source->m_style != m_style) {
        // The character set is the item's own.
        if (source->m_style->Font.Charset == m_style->Font.Charset) {
            const bool sameFace = source->m_style->Font.SameFace(m_style->Font);
            m_style = source->m_style;
            if (!sameFace)
                DropFont();
        } else {
            SetStyle(*source->m_style);
        }
    }
    // Only the style, indent and flags are copied; text, tag and sizes stay this item's own.
    m_indent = source->m_indent;
    SetBoolState(source->m_boolState);
}

String TQVXHTMLItem::AsHTML() const {
    return String();
}

TFontDesc TQVXHTMLItem::MeasuringFont(bool reduceForScript) const {
    TFontDesc font = m_style->Font;
    // The character set is always the data's (0 without data), whatever the style holds.
    font.Charset = m_owner ? m_owner->GetCharset() : 0;
    if (reduceForScript && (IsSub() || IsSuper())) {
        // The height moves two points toward zero either way: 12 becomes 10 and -12 becomes -10,
        // so the font shrinks in both cases.
        if (font.Height > 0)
            font.Height -= 2;
        else if (font.Height < 0)
            font.Height = QVXClampToInt32(static_cast<std::int64_t>(font.Height) + 2);
    }
    return font;
}

std::int32_t TQVXHTMLItem::GetWidth() const {
    switch (m_itemType) {
    case hitChar:
    case hitVar:
        // Measured on first use and cached, plus one for the inclusive rectangle: text 40 wide
        // gives 41. Without a measurer 0 is cached, and kept until the width is dropped.
        if (m_textWidth == kQVXHTMLNotMeasured) {
            IQVXHTMLMeasurer* measurer = Measurer();
            m_textWidth =
                measurer == nullptr
                    ? 0
                    : QVXClampToInt32(
                          static_cast<std::int64_t>(measurer->TextWidth(TextFont(), m_text)) + 1);
        }
        return m_textWidth;
    case hitBitmap:
    case hitHR:
    case hitIndent:
    case hitInput:
    case hitControl:
        // Other items keep the width they were given (bitmap size, control size, indent).
        return m_givenWidth;
    default:
        return 0;
    }
}

std::int32_t TQVXHTMLItem::GetHeight(std::int32_t& baseLine, const TQVXHTMLItem*) const {
    const std::int32_t lineGap = m_owner ? m_owner->GetLineGap() : 0;
    baseLine = 0;
    switch (m_itemType) {
    case hitChar: {
        IQVXHTMLMeasurer* measurer = Measurer();
        if (measurer == nullptr)
            return lineGap;
        // The base line is the font's descent; the height is the magnitude of the font height plus
        // the data's line gap.
        const TQVXTextMetrics metrics = measurer->Metrics(TextFont());
        baseLine = metrics.Descent;
        return AddGap(Magnitude(metrics.Height), lineGap);
    }
    case hitBitmap:
    case hitInput:
    case hitControl:
        return AddGap(m_givenHeight, lineGap);
    default:
        return lineGap;
    }
}

// --- TQVXHTMLBreakItem -----------------------------------------------------------------------

TQVXHTMLBreakItem::TQVXHTMLBreakItem(TQVXHTMLData* owner, TQVXHTMLItemType type)
    : TQVXHTMLItem(owner, type) {}

void TQVXHTMLBreakItem::Assign(const TQVXHTMLItem* source) {
    TQVXHTMLItem::Assign(source);
    // Break properties are copied only from another break item; the alignment is not copied here,
    // unlike AssignBreakProps.
    if (const auto* other = dynamic_cast<const TQVXHTMLBreakItem*>(source)) {
        m_listLevel = other->m_listLevel;
        m_listItemN = other->m_listItemN;
        m_baseLine = other->m_baseLine;
    }
}

// Copies the list and line properties including the alignment, but not the style or flags.
void TQVXHTMLBreakItem::AssignBreakProps(const TQVXHTMLBreakItem* source) {
    if (source == nullptr)
        return;
    m_listLevel = source->m_listLevel;
    m_listItemN = source->m_listItemN;
    m_alignment = source->m_alignment;
    m_baseLine = source->m_baseLine;
}

std::int32_t TQVXHTMLBreakItem::GetWidth() const {
    IQVXHTMLMeasurer* measurer = GetOwner() ? GetOwner()->GetMeasurer() : nullptr;
    if (measurer == nullptr)
        return 0;
    switch (GetItemType()) {
    case hitUL:
    case hitOL:
        // A list's bullet takes the widest character of its font; a list item takes the average
        // one.
        return measurer->Metrics(MeasuringFont(false)).MaxCharWidth;
    case hitLI:
        return measurer->Metrics(MeasuringFont(false)).AveCharWidth;
    default:
        return 0;
    }
}

std::int32_t TQVXHTMLBreakItem::GetHeight(std::int32_t& baseLine,
                                          const TQVXHTMLItem* following) const {
    baseLine = 0;
    std::int32_t height = 0;
    const TQVXHTMLItemType type = GetItemType();
    // A break followed directly by another break makes an empty line, as tall as the break's font;
    // other breaks add no height of their own.
    if ((type == hitSoftBreak || type == hitBreak || type == hitLI) && following != nullptr &&
        following->IsBreak()) {
        // An empty line: as tall as the break's font.
        IQVXHTMLMeasurer* measurer = GetOwner() ? GetOwner()->GetMeasurer() : nullptr;
        if (measurer != nullptr) {
            const TQVXTextMetrics metrics = measurer->Metrics(TextFont());
            height = Magnitude(metrics.Height);
            baseLine = metrics.Descent;
        }
    }
    const std::int32_t lineSpacing = GetOwner() ? GetOwner()->GetLineSpacing() : 0;
    // The data's line spacing is a minimum height for every break.
    if (lineSpacing != 0)
        height = std::max(height, lineSpacing);
    return AddGap(height, GetOwner() ? GetOwner()->GetLineGap() : 0);
}

// --- TQVXHTMLInputItem -----------------------------------------------------------------------

TQVXHTMLInputItem::TQVXHTMLInputItem(TQVXHTMLData* owner) : TQVXHTMLItem(owner, hitInput) {}

TQVXHTMLInputItem::~TQVXHTMLInputItem() = default;

namespace {

// An event of the item, then OnChange. The handler may free the item (a text parsed again) or
// the renderer itself: nothing of either is touched after it unless the renderer still exists.
void FireItemEvent(TQVXHTMLRender* render, const TQVXHTMLInputItemChangedEvent& event,
                   TQVXHTMLInputItem* item) {
    if (render == nullptr)
        return;
    const TAliveToken alive = render->AliveToken();
    event.Fire(render, item);
    // The event may have freed the renderer; Change is only called while it still exists.
    if (alive)
        render->Change();
}

} // namespace

void TQVXHTMLInputItem::SetChecked(bool value) {
    if (value == m_checked)
        return;
    TQVXHTMLData* data = GetOwner();
    // Checking a radio with a group unchecks the rest of the group first, without firing their
    // events.
    if (value && m_inputType == itRadioButton && GetTag() != 0 && data != nullptr)
        data->UncheckGroup(GetTag(), this);
    m_checked = value;
    if (data == nullptr)
        return;
    // Tracked again so the data knows which radio of the group is now checked (or no longer).
    data->TrackRadio(this);
    TQVXHTMLRender* render = data->GetRender();
    if (render != nullptr)
        FireItemEvent(render, render->OnInputItemChecked, this);
}

void TQVXHTMLInputItem::SetInputType(TQVXHTMLInputType value) {
    // A painter is made the first time even when the type does not change.
    if (value == m_inputType && m_painter)
        return;
    m_inputType = value;
    m_painter = std::make_unique<TQVXHTMLCheckBoxPainter>(this);
    // A named radio gets its group from the name; names differing only in case, such as opt and
    // OPT, share one group.
    if (value == itRadioButton && !m_name.empty() && GetOwner() != nullptr)
        SetTag(GetOwner()->RadioGroupOf(m_name));
    else if (GetOwner() != nullptr)
        GetOwner()->TrackRadio(this);
}

void TQVXHTMLInputItem::SetValue(const String& value) {
    if (value == m_value)
        return;
    m_value = value;
    TQVXHTMLData* data = GetOwner();
    TQVXHTMLRender* render = data != nullptr ? data->GetRender() : nullptr;
    if (render != nullptr)
        FireItemEvent(render, render->OnInputItemTextChanged, this);
}

void TQVXHTMLInputItem::Click() {
    // Taken first: the events of the change may free this item.
    TQVXHTMLRender* render = GetOwner() != nullptr ? GetOwner()->GetRender() : nullptr;
    const TAliveToken alive = render != nullptr ? render->AliveToken() : TAliveToken();
    SetChecked(!m_checked);
    if (alive)
        render->Change();
}

void TQVXHTMLInputItem::KeyDownTransfer(std::uint16_t& key, TShiftState /*shift*/) {
    if (key != kQVXKeySpace)
        return;
    // Space toggles a check box but only ever checks a radio, as a radio cannot be unchecked by
    // its own key.
    SetChecked(m_inputType == itRadioButton ? true : !m_checked);
}

void TQVXHTMLInputItem::ReadAttributes(const TStringList& params) {
    // The events of a change may free the renderer and the data with it: reading stops then.
    TQVXHTMLData* data = GetOwner();
    TQVXHTMLRender* render = data != nullptr ? data->GetRender() : nullptr;
    const TAliveToken dataAlive = data != nullptr ? data->AliveToken() : TAliveToken();
    const TAliveToken renderAlive = render != nullptr ? render->AliveToken() : TAliveToken();
    const auto gone = [&] {
        return (data != nullptr && !dataAlive) || (render != nullptr && !renderAlive);
    };
    const String checked = QVXHTMLAttribute(&params, u"checked");
    if (!checked.empty()) {
        // A value that is no Boolean is as good as absent: it must not cost the whole text.
        std::optional<bool> value;
        try {
            // An EConvertError leaves value empty, so the attribute is ignored.
            value = QVXHTMLStrToBool(checked);
        } catch (const EConvertError&) {
        }
        if (value)
            SetChecked(*value);
    }
    if (gone())
        return;
    const String value = QVXHTMLAttribute(&params, u"value");
    if (!value.empty())
        SetValue(value);
    if (gone())
        return;
    std::int32_t number = 0;
    const String width = QVXHTMLAttribute(&params, u"width");
    if (!width.empty()) {
        // A width that is no number stops reading, so the height is not read either.
        if (!TryStrToInt(width, number))
            return;
        SetGivenWidth(number);
    }
    const String height = QVXHTMLAttribute(&params, u"height");
    if (!height.empty() && TryStrToInt(height, number))
        SetGivenHeight(number);
}

void TQVXHTMLInputItem::Assign(const TQVXHTMLItem* source) {
    TQVXHTMLItem::Assign(source);
    if (const auto* other = dynamic_cast<const TQVXHTMLInputItem*>(source)) {
        // The name is copied before SetInputType, which turns it into the radio group for a named
        // radio.
        m_name = other->m_name;
        m_checked = other->m_checked;
        SetInputType(other->m_inputType);
        m_value = other->m_value;
        // Tracked again: the checked state and group may have changed with the copy.
        if (GetOwner() != nullptr)
            GetOwner()->TrackRadio(this);
    }
}

String TQVXHTMLInputItem::AsHTML() const {
    String html =
        m_inputType == itRadioButton ? u"<input type=\"radio\" " : u"<input type=\"checkbox\" ";
    if (!m_name.empty())
        html += u"name=\"" + m_name + u"\" ";
    if (m_checked)
        html += u"checked=\"True\" ";
    if (!m_value.empty())
        html += u"value=\"" + m_value + u"\" ";
    html += u">";
    return html;
}

// --- TQVXHTMLControlItem ---------------------------------------------------------------------

TQVXHTMLControlItem::TQVXHTMLControlItem(TQVXHTMLData* owner) : TQVXHTMLItem(owner, hitControl) {}

// Only the Windows build has controls to host; elsewhere the item keeps what the tag asked for.
#ifndef _WIN32
TQVXHTMLControlItem::~TQVXHTMLControlItem() = default;

TControl* TQVXHTMLControlItem::GetControl() const noexcept {
    return nullptr;
}

String TQVXHTMLControlItem::AsHTML() const {
    return String();
}
#endif

void TQVXHTMLControlItem::ReadAttributes(const TStringList& params) {
    // Only a new class name replaces the control; the same class read again keeps the existing
    // control and only reapplies the attributes.
    const String controlClass = QVXHTMLAttribute(&params, u"vclclass");
    if (!controlClass.empty() && controlClass != m_controlClass) {
#ifdef _WIN32
        DestroyControl();
#endif
        m_controlClass = controlClass;
#ifdef _WIN32
        CreateControl();
#endif
    }
    // Kept for AsHTML, which writes these names back with the control's current values.
    m_propList.Assign(&params);
    std::int32_t number = 0;
    const String width = QVXHTMLAttribute(&params, u"width");
    const String height = QVXHTMLAttribute(&params, u"height");
    bool sizeRead = true;
    if (!width.empty()) {
        // A width that is no number leaves the height unread too, and the width is then not
        // applied to the control.
        sizeRead = TryStrToInt(width, number);
        if (sizeRead)
            SetGivenWidth(number);
    }
    if (sizeRead && !height.empty() && TryStrToInt(height, number))
        SetGivenHeight(number);
#ifdef _WIN32
    ApplyToControl(params, sizeRead && !width.empty());
#endif
}

std::unique_ptr<TQVXHTMLItem> QVXCreateHTMLItem(TQVXHTMLData* owner, TQVXHTMLItemType type) {
    // Every break type gets the break class; any type not handled below becomes a plain item.
    if (QVXHTMLIsBreakType(type))
        return std::make_unique<TQVXHTMLBreakItem>(owner, type);
    if (type == hitInput)
        return std::make_unique<TQVXHTMLInputItem>(owner);
    if (type == hitControl)
        return std::make_unique<TQVXHTMLControlItem>(owner);
    return std::make_unique<TQVXHTMLItem>(owner, type);
}

// --- TQVXHTMLData ----------------------------------------------------------------------------

TQVXHTMLData::TQVXHTMLData(TQVXHTMLRender* render) : m_render(nullptr) {
    // m_render starts null; attaching is left to the renderer's Attach.
    if (render != nullptr)
        render->Attach(this);
}

TQVXHTMLData::~TQVXHTMLData() {
    // The items are deleted while the renderer is still attached, before detaching.
    ClearLists();
    if (m_render != nullptr)
        m_render->Detach(this);
}

IQVXHTMLMeasurer* TQVXHTMLData::GetMeasurer() const noexcept {
    return m_render ? &m_render->GetMeasurer() : nullptr;
}

TQVXHTMLItem* TQVXHTMLData::GetItem(std::int32_t index) const {
    return static_cast<TQVXHTMLItem*>(m_items.GetItemByNr(index));
}

std::int32_t TQVXHTMLData::IndexOfItem(const TQVXHTMLItem* item) const {
    return m_items.IndexOf(item);
}

std::int32_t TQVXHTMLData::LineCount() const {
    std::int32_t lines = 0;
    for (const TQVXHTMLItem* item : Items())
        lines += item->IsBreak() ? 1 : 0;
    return lines;
}

TQVXHTMLItem* TQVXHTMLData::GetControlsItem(std::int32_t index) const {
    return static_cast<TQVXHTMLItem*>(m_controls.GetItemByNr(index));
}

const String& TQVXHTMLData::GetRadioGroupName(std::int32_t group) const {
    // Groups are numbered from 1: group 1 is the first name stored.
    if (group < 1 || group > GetRadioGroupCount())
        throw EListError(u"Radio group (" + IntToStr(group) + u") out of bounds");
    return m_radioNames[static_cast<std::size_t>(group - 1)];
}

std::int32_t TQVXHTMLData::RadioGroupOf(StringView name) {
    // Keyed by the upper-case name so lookups ignore case; the first spelling met is kept as the
    // group's name.
    String key = QVXHTMLUpper(name);
    const auto found = m_radioGroups.find(key);
    if (found != m_radioGroups.end())
        return found->second;
    m_radioNames.emplace_back(name);
    // A new group's number is the count of names so far: the first name gives 1, the second 2.
    const auto group = static_cast<std::int32_t>(m_radioNames.size());
    m_radioGroups.emplace(std::move(key), group);
    return group;
}

void TQVXHTMLData::ClearLists() noexcept {
    // Raised so PlaceControls notices that the items it gathered were freed.
    ++m_generation;
    m_activeItem = nullptr;
    for (TQVXBiDynNode* node = m_items.FirstNode(); node != nullptr; node = node->next)
        delete ItemOf(node);
    m_items.Clear();
    m_controls.Clear();
    m_radioNames.clear();
    m_radioGroups.clear();
    m_checkedRadios.clear();
    m_styles.clear();
    // Reset with the pool, so PlainStyle makes a new one for the next items.
    m_plainStyle.reset();
}

std::size_t TQVXHTMLData::TStyleHash::operator()(const TQVXHTMLStyle& style) const noexcept {
    std::size_t hash = std::hash<String>()(style.Font.Name);
    const auto mix = [&hash](std::size_t value) {
        // Mixes each field into the hash with a golden-ratio constant and shifts, so fields with
        // equal values in other positions still change the result.
        hash ^= value + static_cast<std::size_t>(0x9E3779B97F4A7C15ull) + (hash << 6) + (hash >> 2);
    };
    mix(static_cast<std::uint32_t>(style.Font.Height));
    mix(static_cast<std::uint32_t>(style.Font.Color));
    mix(style.Font.Style.Mask());
    mix(style.Font.Charset);
    mix(static_cast<std::uint32_t>(style.BgColor));
    mix(static_cast<std::uint32_t>(style.FontTagCount));
    // The link is hashed by its string object, not its text: two link strings with the same text
    // hash apart.
    mix(std::hash<const String*>()(style.LinkRef.get()));
    return hash;
}

std::shared_ptr<const TQVXHTMLStyle> TQVXHTMLData::ShareStyle(TQVXHTMLStyle style) {
    // Returns the pooled object equal to the style, or adds it, so equal styles share one object.
    const auto found = m_styles.find(style);
    if (found != m_styles.end())
        return *found;
    return *m_styles.insert(std::make_shared<const TQVXHTMLStyle>(std::move(style))).first;
}

std::shared_ptr<const TQVXHTMLStyle> TQVXHTMLData::PlainStyle() {
    // Remade when the data's character set has changed since it was last made.
    if (!m_plainStyle || m_plainStyle->Font.Charset != m_charset)
        m_plainStyle = ShareStyle(PlainStyleOf(m_charset));
    return m_plainStyle;
}

void TQVXHTMLData::ClearArray() {
    // The parser holds items of this data while it runs; clearing then is refused.
    if (m_parsing)
        throw EInvalidOperation(u"The HTML data cannot be cleared while it is being parsed");
    // The selected item goes with the items: the parser resets it anyway, and nothing may keep
    // pointing at a destroyed item.
    ClearLists();
    m_selectedItem = nullptr;
}

void TQVXHTMLData::DiscardItem(TQVXHTMLItem* item) {
    if (item == nullptr)
        return;
    // An item of another data would be removed from the wrong lists and its pointers left behind
    // in its own.
    if (item->GetOwner() != this)
        throw EInvalidOperation(u"The HTML item belongs to another data object");
    if (m_parsing)
        throw EInvalidOperation(u"An HTML item cannot be discarded while its data is parsed");
    Discard(item);
}

void TQVXHTMLData::Discard(TQVXHTMLItem* item) noexcept {
    if (item == nullptr)
        return;
    // Each list is searched only when the item's flag says it is in it.
    if (item->m_inItems)
        RemoveFromEnd(m_items, item);
    if (item->m_inControls)
        RemoveFromEnd(m_controls, item);
    item->m_inItems = false;
    item->m_inControls = false;
    // Called after the list flags are cleared, so the item is only removed from the checked
    // radios, never added again.
    TrackRadio(item);
    if (m_selectedItem == item)
        m_selectedItem = nullptr;
    if (m_activeItem == item)
        m_activeItem = nullptr;
    // Cleared from the selected and active pointers first, so none refers to the freed item.
    delete item;
}

void TQVXHTMLData::AppendItem(TQVXHTMLItem* item) {
    m_items.Put(item);
    item->m_inItems = true;
}

void TQVXHTMLData::PrependItem(TQVXHTMLItem* item) {
    m_items.Prepend(item);
    item->m_inItems = true;
}

TQVXHTMLItem* TQVXHTMLData::ExtractItemAt(std::int32_t index) {
    auto* item = static_cast<TQVXHTMLItem*>(m_items.ExtractByNr(index));
    if (item != nullptr)
        item->m_inItems = false;
    return item;
}

void TQVXHTMLData::AddControl(TQVXHTMLItem* item) {
    m_controls.Put(item);
    item->m_inControls = true;
    // Only items in the controls list can be tracked as checked radios, so tracking waits until
    // here.
    TrackRadio(item);
}

void TQVXHTMLData::TrackRadio(TQVXHTMLItem* item) noexcept {
    // The old record is dropped first, so an item is never listed under two groups.
    if (item->m_trackedRadioGroup != 0) {
        const auto found = m_checkedRadios.find(item->m_trackedRadioGroup);
        if (found != m_checkedRadios.end())
            std::erase(found->second, item);
        item->m_trackedRadioGroup = 0;
    }
    const auto* input = dynamic_cast<const TQVXHTMLInputItem*>(item);
    // Only a checked radio button with a group, in the controls list, is recorded.
    if (input == nullptr || !item->m_inControls || !input->GetChecked() ||
        input->GetInputType() != itRadioButton || item->GetTag() == 0)
        return;
    try {
        m_checkedRadios[item->GetTag()].push_back(item);
        item->m_trackedRadioGroup = item->GetTag();
    } catch (...) {
        // Out of memory: the group is then not unchecked through this item, nothing worse.
    }
}

void TQVXHTMLData::UncheckGroup(std::int32_t group, const TQVXHTMLItem* except) {
    const auto found = m_checkedRadios.find(group);
    if (found == m_checkedRadios.end())
        return;
    // Copied because TrackRadio erases from this vector while the loop runs.
    const std::vector<TQVXHTMLItem*> checked = found->second;
    for (TQVXHTMLItem* item : checked) {
        if (item == except)
            continue;
        // Set directly, so the unchecked radios fire no event of their own.
        static_cast<TQVXHTMLInputItem*>(item)->m_checked = false;
        TrackRadio(item);
    }
}

void TQVXHTMLData::SetSelectedItem(TQVXHTMLItem* item) {
    m_selectedItem = item;
#ifdef _WIN32
    if (item != nullptr && item->GetItemType() == hitControl)
        static_cast<TQVXHTMLControlItem*>(item)->FocusControl();
#endif
}

void TQVXHTMLData::SetActiveItem(TQVXHTMLInputItem* item) {
    if (item == m_activeItem)
        return;
    m_activeItem = item;
    // Only a real change of the active item repaints through the renderer.
    if (m_render != nullptr)
        m_render->Change();
}

void TQVXHTMLData::SetHTMLTabWidth(std::int32_t value) {
    // Refused below 1 pixel, with the value in the message.
    if (value < 1)
        throw EInvalidOperation(u"The tab width must be at least 1 pixel, not " + IntToStr(value));
    m_htmlTabWidth = value;
}

void TQVXHTMLData::Layout() {
    std::int64_t widest = 0;
    std::int64_t totalHeight = 0;
    const TQVXBiDynNode* node = m_items.FirstNode();
    // Each round lays out one line: from its first item (a break, except possibly the first line)
    // up to the next break.
    while (node != nullptr) {
        auto* lineBreak = dynamic_cast<TQVXHTMLBreakItem*>(ItemOf(node));
        std::int64_t width = 0;
        std::int32_t maxHeight = 0;
        std::int32_t maxBaseLine = 0;
        do {
            TQVXHTMLItem* item = ItemOf(node);
            const TQVXHTMLItem* following = node->next ? ItemOf(node->next) : nullptr;
            item->m_layoutWidth = item->GetWidth();
            width += item->m_layoutWidth;
            std::int32_t baseLine = 0;
            std::int32_t height = item->GetHeight(baseLine, following);
            // An absolute indent starts the line's width over from its own width, so items before
            // it do not count.
            if (item->GetItemType() == hitIndent && item->IsAbsolutePosition())
                width = item->m_layoutWidth;
            if (item->GetItemType() == hitChar) {
                // A subscript of height 16 lowers the base line by 4 and grows to 20; a
                // superscript raises it by 8 and grows to 26.
                if (item->IsSub()) {
                    baseLine = QVXClampToInt32(static_cast<std::int64_t>(baseLine) + height / 4);
                    height = QVXClampToInt32(static_cast<std::int64_t>(height) + height / 4);
                } else if (item->IsSuper()) {
                    baseLine = QVXClampToInt32(static_cast<std::int64_t>(baseLine) - height / 2);
                    height = QVXClampToInt32(static_cast<std::int64_t>(height) +
                                             (2 * static_cast<std::int64_t>(height)) / 3);
                }
            }
            item->m_layoutHeight = height;
            maxBaseLine = std::max(maxBaseLine, baseLine);
            maxHeight = std::max(maxHeight, height);
            node = node->next;
        } while (node != nullptr && !ItemOf(node)->IsBreak());
        // Items before the first break have no break to hold their totals and are left out of the
        // text size.
        if (lineBreak != nullptr) {
            lineBreak->m_layoutHeight = maxHeight;
            // The line's width includes the break's indent; the widest line sets the text width.
            lineBreak->m_layoutWidth =
                QVXClampToInt32(static_cast<std::int64_t>(lineBreak->GetIndent()) + width);
            lineBreak->m_baseLine = maxBaseLine;
            widest = std::max<std::int64_t>(widest, lineBreak->m_layoutWidth);
            totalHeight += static_cast<std::int64_t>(maxHeight) + m_lineGap;
        }
    }
    m_textSize = {QVXClampToInt32(widest), QVXClampToInt32(totalHeight)};
}

namespace {

// Text read back must stay text: the characters the reader takes for markup become entities.
void AppendEscaped(String& html, StringView text) {
    // Only &, < and > are replaced; every other character is written as it stands.
    for (const char16_t c : text) {
        switch (c) {
        case u'&':
            html += u"&amp;";
            break;
        case u'<':
            html += u"&lt;";
            break;
        case u'>':
            html += u"&gt;";
            break;
        default:
            html += c;
            break;
        }
    }
}

} // namespace

String TQVXHTMLData::GenerateHTML() const {
    String html = u"<html>";
    for (const TQVXHTMLItem* item : Items()) {
        // Only text, hard breaks, inputs, controls and variables are written; soft breaks, lists,
        // bitmaps and the rest leave nothing.
        switch (item->GetItemType()) {
        case hitChar:
            AppendEscaped(html, item->GetText());
            break;
        case hitBreak:
            html += u"<br>\r\n";
            break;
        case hitInput:
        case hitControl:
            html += item->AsHTML() + u"\r\n";
            break;
        case hitVar:
            // A variable is written as <~~ followed by its name and >.
            html += u"<~~" + item->GetText() + u">";
            break;
        default:
            break;
        }
    }
    html += u"</html>";
    return html;
}

} // namespace qvx
