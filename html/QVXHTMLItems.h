// The item model of a parsed HTML text: a flat list of styled items, no tree. Lines are
// delimited by break items; after layout each break item carries its line's metrics.
//
//   TQVXHTMLItemType     hitChar .. hitVar
//   TQVXHTMLInputType    itCheckBox, itRadioButton
//   TQVXHTMLStyle        the look items share: font, background, font-tag count, link reference
//   TQVXHTMLItem         a run of text in one style, a picture, rule, indent or variable
//   TQVXHTMLBreakItem    a line start: alignment, list level and number; line metrics
//   TQVXHTMLInputItem    a check box or radio button: checked state, group, value, its painter,
//                        click and key handling
//   TQVXHTMLControlItem  a hosted platform control: its class name, the tag's attributes, and in
//                        the Windows build the control made from them
//   TQVXTextSize         width and height of a laid-out text
//   TQVXHTMLItemRange    walks a list of items in order without moving its cursor
//   TQVXHTMLData         the items, the focusable items, radio groups, defaults, the layout,
//                        GenerateHTML and the one routine that discards an item
//
// Measuring and layout, in full (G is the data's LineGap, S its LineSpacing; "metrics" are the
// measurer's for the item's font):
//   width    text run and variable: the measurer's text width + 1 (the platform's text routine
//            reports an inclusive rectangle), so an empty run is 1 wide; measured once and
//            kept until the text or the font changes; a tab stop's width is preset. Picture,
//            rule, indent, input, control: the given width. Bulleted and numbered list start:
//            the maximum character width; list item: the average character width; other
//            breaks: 0.
//   height   text run: |metrics height| + G, descent as baseline. Picture, input, control: the
//            given height + G. Soft break, line break and list item followed by a break: the
//            font's |height| (an empty line), else 0; every break then at least S (when S is
//            not 0), + G. Everything else: G.
//   script   subscripts and superscripts are measured with the height reduced in magnitude by
//            2; in layout a subscript run's baseline grows by height div 4 and its height by
//            height div 4, a superscript's baseline shrinks by height div 2 and its height
//            grows by 2 * height div 3.
//   lines    a line is a break item and the items up to the next break. Its break item gets
//            height = the largest item height, baseline = the largest baseline, width = its
//            indent + the sum of the item widths (an absolute indent restarts the sum at its
//            width). TextSize = (widest line, sum of line heights + G per line).
// Without a renderer (and so without a measurer) text measures 0. Widths and heights are
// 32-bit throughout; sums saturate.
#pragma once

#include <core/QVXList.h>
#include <html/QVXHTMLMeasurer.h>
#include <platform/base/Classes.h>
#include <platform/base/Colors.h>
#include <platform/base/Geometry.h>
#include <platform/base/Lifetime.h>
#include <platform/controls/ShiftState.h>
#include <platform/graphics/FontDesc.h>
#include <platform/text/StringList.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qvx {

class TControl;
class TQVXHTMLControlPainter;
class TQVXHTMLData;
class TQVXHTMLRender;
class TQVXHTMLParser;

enum TQVXHTMLItemType : std::uint8_t {
    hitChar = 0,
    hitSoftBreak = 1,
    hitBreak = 2,
    hitPara = 3,
    hitBitmap = 4,
    hitHR = 5,
    hitLI = 6,
    hitUL = 7,
    hitOL = 8,
    hitIndent = 9,
    hitInput = 10,
    hitControl = 11,
    hitVar = 12,
};

enum TQVXHTMLInputType : std::uint8_t { itCheckBox = 0, itRadioButton = 1 };

// The Boolean state bits of an item.
constexpr std::uint32_t kQVXHTMLLinkBit = 0x1;
constexpr std::uint32_t kQVXHTMLSubBit = 0x2;
constexpr std::uint32_t kQVXHTMLSuperBit = 0x4;
constexpr std::uint32_t kQVXHTMLAbsolutePositionBit = 0x8;
constexpr std::uint32_t kQVXHTMLClosingParagraphBit = 0x80000000u;

constexpr std::int32_t kQVXHTMLNotMeasured = -1;

// The keys the engine handles, numbered as the platform's virtual keys.
constexpr std::uint16_t kQVXKeyTab = 9;
constexpr std::uint16_t kQVXKeyReturn = 13;
constexpr std::uint16_t kQVXKeySpace = 32;

// Width and height of a laid-out text.
struct TQVXTextSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const TQVXTextSize&, const TQVXTextSize&) = default;
};
// A face name holds at most this many characters, as the platform's font records do: a longer
// name can name no font, and copying it into every item would cost time without end.
constexpr std::size_t kQVXHTMLMaxFontNameLength = 31;

// Whether items of this type are created as break items (line starts).
constexpr bool QVXHTMLIsBreakType(TQVXHTMLItemType type) {
    return type == hitSoftBreak || type == hitBreak || type == hitPara || type == hitLI ||
           type == hitUL || type == hitOL;
}

// One record per distinct look in a text, held by the data's style table and shared by every
// item of that look: a text is mostly runs of a few looks, and a copy of the font name in each
// item cost more than the item's own text. A record never changes; an item whose look changes
// gets another record, so no other item changes with it.
struct TQVXHTMLStyle {
    TFontDesc Font;
    TColor BgColor = 0;
    std::int32_t FontTagCount = 0;
    // Shared, so that the looks of a link's pieces do not each copy a long reference; compared
    // by identity.
    std::shared_ptr<const String> LinkRef;
    friend bool operator==(const TQVXHTMLStyle&, const TQVXHTMLStyle&) = default;
};

class TQVXHTMLItem : public TObject {
public:
    QVX_CLASS_NAME(TQVXHTMLItem)
    // Break types get a TQVXHTMLBreakItem, hitInput a TQVXHTMLInputItem, hitControl a
    // TQVXHTMLControlItem: use QVXCreateHTMLItem to get the right class for a type.
    TQVXHTMLItem(TQVXHTMLData* owner, TQVXHTMLItemType type);

    TQVXHTMLData* GetOwner() const noexcept { return m_owner; }
    TQVXHTMLItemType GetItemType() const noexcept { return m_itemType; }
    bool IsBreak() const noexcept { return QVXHTMLIsBreakType(m_itemType); }
    // A text run without text: what flushing drops.
    bool IsEmpty() const noexcept { return m_itemType == hitChar && m_text.empty(); }

    // The text of a run, the source name of a picture, the value of a variable.
    const String& GetText() const noexcept { return m_text; }
    void SetText(String text);
    // Extends the text; a measured width grows by the width of the added text only.
    void AppendText(StringView text);
    // Removes the text from index on and returns it.
    String CutText(std::size_t index);

    // The item's font: name, height (the platform's convention), text colour and style. The
    // character set is the data's.
    const TFontDesc& GetFont() const noexcept { return m_style->Font; }
    TFontStyles GetFontStyle() const noexcept { return m_style->Font.Style; }
    void SetFontStyle(TFontStyles style);
    std::int32_t GetFontHeight() const noexcept { return m_style->Font.Height; }
    void SetFontHeight(std::int32_t height);
    TColor GetFontColor() const noexcept { return m_style->Font.Color; }
    void SetFontColor(TColor color);
    const String& GetFontName() const noexcept { return m_style->Font.Name; }
    // Keeps at most kQVXHTMLMaxFontNameLength characters.
    void SetFontName(StringView name);
    // clNone: no background.
    TColor GetFontBgColor() const noexcept { return m_style->BgColor; }
    void SetFontBgColor(TColor color);
    // Enclosing font tags that set a colour: a non-zero count keeps the item's own colours
    // when a painter overrides colours.
    std::int32_t GetFontTagCount() const noexcept { return m_style->FontTagCount; }
    void SetFontTagCount(std::int32_t count);
    // The item's look, shared with the items of the same look.
    const TQVXHTMLStyle& GetStyle() const noexcept { return *m_style; }
    // The whole look at once, as the setters above would set it one by one (the name cut to
    // kQVXHTMLMaxFontNameLength characters); the character set stays the item's own.
    void SetStyle(TQVXHTMLStyle style);

    const String& GetLinkRef() const noexcept;
    void SetLinkRef(const String& linkRef);
    std::int32_t GetIndent() const noexcept { return m_indent; }
    void SetIndent(std::int32_t indent) noexcept { m_indent = indent; }

    std::uint32_t GetBoolState() const noexcept { return m_boolState; }
    void SetBoolState(std::uint32_t state);
    bool IsLink() const noexcept { return (m_boolState & kQVXHTMLLinkBit) != 0; }
    void SetIsLink(bool value) { SetBit(kQVXHTMLLinkBit, value); }
    bool IsSub() const noexcept { return (m_boolState & kQVXHTMLSubBit) != 0; }
    void SetIsSub(bool value) { SetBit(kQVXHTMLSubBit, value); }
    bool IsSuper() const noexcept { return (m_boolState & kQVXHTMLSuperBit) != 0; }
    void SetIsSuper(bool value) { SetBit(kQVXHTMLSuperBit, value); }
    bool IsAbsolutePosition() const noexcept {
        return (m_boolState & kQVXHTMLAbsolutePositionBit) != 0;
    }
    void SetIsAbsolutePosition(bool value) { SetBit(kQVXHTMLAbsolutePositionBit, value); }
    bool IsClosingParagraph() const noexcept {
        return (m_boolState & kQVXHTMLClosingParagraphBit) != 0;
    }
    void SetIsClosingParagraph(bool value) { SetBit(kQVXHTMLClosingParagraphBit, value); }

    bool GetTransparent() const noexcept { return m_transparent; }
    void SetTransparent(bool value) noexcept { m_transparent = value; }
    // The radio group number of an input item; 0 otherwise.
    std::int32_t GetTag() const noexcept { return m_tag; }
    void SetTag(std::int32_t tag) noexcept;

    // The size the text gives pictures, rules, indents, inputs and controls.
    std::int32_t GetGivenWidth() const noexcept { return m_givenWidth; }
    void SetGivenWidth(std::int32_t width) noexcept { m_givenWidth = width; }
    std::int32_t GetGivenHeight() const noexcept { return m_givenHeight; }
    void SetGivenHeight(std::int32_t height) noexcept { m_givenHeight = height; }

    // The cached width of a text run: kQVXHTMLNotMeasured until measured. A preset width (a
    // tab stop's) stands until the text or the font changes.
    std::int32_t GetTextWidthCache() const noexcept { return m_textWidth; }
    void PresetTextWidth(std::int32_t width) noexcept;

    // After layout: the item's width and height (line gap included); for a break item the
    // line's width and height.
    std::int32_t GetLayoutWidth() const noexcept { return m_layoutWidth; }
    std::int32_t GetLayoutHeight() const noexcept { return m_layoutHeight; }

    // Copies the style: font style, height, colours, link reference, font name, indent, font-tag
    // count and the Boolean state; not the type, text, sizes, transparency or group number.
    // Null copies nothing.
    virtual void Assign(const TQVXHTMLItem* source);
    // The item's own markup; empty for plain items.
    virtual String AsHTML() const;
    // Measures (see the header) or gives the given width, by type.
    virtual std::int32_t GetWidth() const;
    // The height by type, the data's line gap included, and the descent in baseLine. following
    // is the item after this one in the list (null at the end): break items need it.
    virtual std::int32_t GetHeight(std::int32_t& baseLine, const TQVXHTMLItem* following) const;

    // The font a text run is measured with: the data's character set, and for subscripts and
    // superscripts the height reduced in magnitude by 2.
    TFontDesc MeasuringFont(bool reduceForScript = true) const;

protected:
    // The measuring font for text, kept: a run is measured at every character it grows by.
    const TFontDesc& TextFont() const;

private:
    friend class TQVXHTMLData;
    void SetBit(std::uint32_t bit, bool value);
    void DropWidth() noexcept;
    // A change of the font: the width and the kept measuring font go.
    void DropFont() noexcept;
    IQVXHTMLMeasurer* Measurer() const noexcept;

    // A text holds an item per run, tab stop and break, a million for a few megabytes of text:
    // the members go from the widest to the narrowest, so that no padding lies between them.
    TQVXHTMLData* m_owner;
    String m_text;
    std::shared_ptr<const TQVXHTMLStyle> m_style; // never null
    // Only subscripts, superscripts and items of an older character set measure with a font
    // other than their own.
    mutable std::unique_ptr<TFontDesc> m_otherTextFont;
    mutable std::int32_t m_textWidth = kQVXHTMLNotMeasured;
    std::int32_t m_givenWidth = 0;
    std::int32_t m_givenHeight = 0;
    std::int32_t m_layoutWidth = 0;
    std::int32_t m_layoutHeight = 0;
    std::int32_t m_indent = 0;
    std::uint32_t m_boolState = 0;
    std::int32_t m_tag = 0;
    std::int32_t m_trackedRadioGroup = 0;
    TQVXHTMLItemType m_itemType;
    bool m_widthPreset : 1 = false;
    bool m_transparent : 1 = false;
    // Which of the data's lists hold the item, so that discarding it finds every reference.
    bool m_inItems : 1 = false;
    bool m_inControls : 1 = false;
};

class TQVXHTMLBreakItem : public TQVXHTMLItem {
public:
    QVX_CLASS_NAME(TQVXHTMLBreakItem)
    TQVXHTMLBreakItem(TQVXHTMLData* owner, TQVXHTMLItemType type);

    // 0 left, 1 center, 2 right.
    std::int32_t GetAlignment() const noexcept { return m_alignment; }
    void SetAlignment(std::int32_t alignment) noexcept { m_alignment = alignment; }
    // After layout: the line's largest descent (its baseline distance from the bottom).
    std::int32_t GetBaseLine() const noexcept { return m_baseLine; }
    std::int32_t GetListLevel() const noexcept { return m_listLevel; }
    void SetListLevel(std::int32_t level) noexcept { m_listLevel = level; }
    // The number of a numbered list item; -1 (or anything below 1) for a bullet.
    std::int32_t GetListItemN() const noexcept { return m_listItemN; }
    void SetListItemN(std::int32_t number) noexcept { m_listItemN = number; }

    // From a break item also the list level and number and the baseline, not the alignment.
    void Assign(const TQVXHTMLItem* source) override;
    // List level, list number, alignment and baseline; nothing for null.
    void AssignBreakProps(const TQVXHTMLBreakItem* source);

    std::int32_t GetWidth() const override;
    std::int32_t GetHeight(std::int32_t& baseLine, const TQVXHTMLItem* following) const override;

private:
    friend class TQVXHTMLData;
    std::int32_t m_alignment = 0;
    std::int32_t m_baseLine = 0;
    std::int32_t m_listLevel = 0;
    std::int32_t m_listItemN = 0;
};

class TQVXHTMLInputItem : public TQVXHTMLItem {
public:
    QVX_CLASS_NAME(TQVXHTMLInputItem)
    explicit TQVXHTMLInputItem(TQVXHTMLData* owner);
    ~TQVXHTMLInputItem() override;

    bool GetChecked() const noexcept { return m_checked; }
    // When it changes: a radio button that becomes checked unchecks the focusable items of its
    // group first (without events); then OnInputItemChecked and OnChange of the renderer.
    void SetChecked(bool value);
    TQVXHTMLInputType GetInputType() const noexcept { return m_inputType; }
    // Nothing when the type is the same and the item has its painter. Otherwise the item gets a
    // new painter for the type, and a radio button with a name joins the data's group of that
    // name.
    void SetInputType(TQVXHTMLInputType value);
    // Draws the item (TQVXHTMLCheckBoxPainter for both types); null before the type is set.
    TQVXHTMLControlPainter* GetControlPainter() const noexcept { return m_painter.get(); }

    // A click toggles the checked state, of radio buttons too (a checked one is unchecked);
    // then OnChange of the renderer.
    void Click();
    // Space toggles a check box and checks a radio button; other keys do nothing. key is left
    // as it is.
    void KeyDownTransfer(std::uint16_t& key, TShiftState shift);
    // Lower case when parsed.
    const String& GetName() const noexcept { return m_name; }
    const String& GetValue() const noexcept { return m_value; }
    // When it changes: OnInputItemTextChanged and OnChange of the renderer.
    void SetValue(const String& value);

    // The attributes of an "input" tag: "checked" (a Boolean; anything else raises
    // EConvertError), "value", and "width" and "height" (integers replacing the 17 x 17
    // default; a value that is not a number ends the reading of the size).
    void ReadAttributes(const TStringList& params);

    // From an input item also the name, checked state, type and value.
    void Assign(const TQVXHTMLItem* source) override;
    String AsHTML() const override;

private:
    friend class TQVXHTMLData;
    friend class TQVXHTMLParser;
    void SetName(const String& name) { m_name = name; }

    bool m_checked = false;
    TQVXHTMLInputType m_inputType = itCheckBox;
    std::unique_ptr<TQVXHTMLControlPainter> m_painter;
    String m_name;
    String m_value;
};

// The item keeps what the tag asked for: the class (one the library admits for texts, see
// html/QVXHTMLControls.h), the attributes, and the size. In the Windows build it also makes the
// control, when the renderer has a control of its own to host it: the hosted control belongs
// to that control (its owner) and is freed with the item; the painter places and shows it.
class TQVXHTMLControlItem : public TQVXHTMLItem {
public:
    QVX_CLASS_NAME(TQVXHTMLControlItem)
    explicit TQVXHTMLControlItem(TQVXHTMLData* owner);
    // Frees the hosted control unless its owner freed it already, or it is shown without a
    // parent (then its owner frees it).
    ~TQVXHTMLControlItem() override;

    const String& GetControlClass() const noexcept { return m_controlClass; }
    const TStringList& GetControlPropList() const noexcept { return m_propList; }
    // The hosted control; null without one (no class factory, no renderer control, or its
    // owner freed it).
    TControl* GetControl() const noexcept;

    // The attributes of a "control" tag, in this order:
    //   1. "vclclass", when it names another class than the one kept: the control made for the
    //      old class goes; the new class is kept, and when the renderer has a control and the
    //      class a factory, a control of it is made, owned by the renderer's control, hidden at
    //      (0, 0), its parent the renderer's control (or that control's parent when it has no
    //      window), and the item takes its size;
    //   2. every attribute is kept for the control's properties;
    //   3. "width" and "height" replace the item's size, and the width the control's (a value
    //      that is not a number ends this step);
    //   4. each attribute that names a property the class lets texts set sets it (a value that
    //      cannot be converted is skipped);
    //   5. a windowed control is taken out of the tab order, and OnControlCreated fires.
    // Without a control, only the class, the attributes and the size are kept.
    void ReadAttributes(const TStringList& params);

    // Empty without a control; else <control vclclass="class" , then name="value" and a space
    // for each kept attribute that names a property of the control (its value now), then >.
    String AsHTML() const override;

private:
    friend class TQVXHTMLData;
#ifdef _WIN32
    void CreateControl();
    void DestroyControl() noexcept;
    // Steps 3 (for the control) to 5 of ReadAttributes.
    void ApplyToControl(const TStringList& params, bool widthGiven);
    // A windowed control that can take the focus gets it.
    void FocusControl();
    TAliveToken m_controlAlive;
#endif
    String m_controlClass;
    TStringList m_propList;
    TControl* m_control = nullptr;
};

// The right class for a type: break item, input item, control item or plain item.
std::unique_ptr<TQVXHTMLItem> QVXCreateHTMLItem(TQVXHTMLData* owner, TQVXHTMLItemType type);

class TQVXHTMLItemRange {
public:
    class Iterator {
    public:
        explicit Iterator(const TQVXBiDynNode* node) : m_node(node) {}
        TQVXHTMLItem* operator*() const { return static_cast<TQVXHTMLItem*>(m_node->item); }
        Iterator& operator++() {
            m_node = m_node->next;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        const TQVXBiDynNode* m_node;
    };
    explicit TQVXHTMLItemRange(const TQVXBiDynNode* first) : m_first(first) {}
    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(nullptr); }

private:
    const TQVXBiDynNode* m_first;
};

class TQVXHTMLData : public TObject {
public:
    QVX_CLASS_NAME(TQVXHTMLData)
    // With a renderer the data measures through the renderer's measurer.
    explicit TQVXHTMLData(TQVXHTMLRender* render = nullptr);
    ~TQVXHTMLData() override;

    TQVXHTMLRender* GetRender() const noexcept { return m_render; }
    IQVXHTMLMeasurer* GetMeasurer() const noexcept;

    // --- the items ---
    std::int32_t GetItemCount() const noexcept { return m_items.GetCount(); }
    // The item at the 1-based index; null outside 1..ItemCount.
    TQVXHTMLItem* GetItem(std::int32_t index) const;
    // 0-based position, -1 when absent.
    std::int32_t IndexOfItem(const TQVXHTMLItem* item) const;
    TQVXHTMLItemRange Items() const { return TQVXHTMLItemRange(m_items.FirstNode()); }
    // The node of the first item, for walks that look at the item after the current one.
    const TQVXBiDynNode* FirstItemNode() const noexcept { return m_items.FirstNode(); }
    // The number of break items.
    std::int32_t LineCount() const;

    // The focusable items in text order: the first item of each link, input items and control
    // items.
    std::int32_t GetControlsCount() const noexcept { return m_controls.GetCount(); }
    TQVXHTMLItem* GetControlsItem(std::int32_t index) const; // 1-based, as GetItem
    TQVXHTMLItemRange ControlsArray() const { return TQVXHTMLItemRange(m_controls.FirstNode()); }

    // Radio groups are numbered from 1 in the order their names first appear; names compare
    // case-insensitively.
    std::int32_t GetRadioGroupCount() const noexcept {
        return static_cast<std::int32_t>(m_radioNames.size());
    }
    const String& GetRadioGroupName(std::int32_t group) const; // 1-based
    // The group of name, added when new.
    std::int32_t RadioGroupOf(StringView name);

    // Destroys every item, empties the focusable list and the radio groups, drops the active
    // and the selected item (nothing may point at a destroyed item). Not allowed while the data
    // is being parsed (EInvalidOperation).
    void ClearArray();
    // Takes the item out of every list that refers to it, drops the selected and active item
    // when it is this one, and destroys it. Not allowed for another data's item, nor while the
    // data is being parsed (EInvalidOperation). A data must not be destroyed from an event of
    // its own parse.
    void DiscardItem(TQVXHTMLItem* item);

    // The line metrics: each break item gets its line's width, height and baseline, and the
    // data its TextSize. The parser runs it at the end of every parse.
    void Layout();
    // "<html>", then each item's markup (text runs with "&", "<" and ">" written as entities,
    // line breaks, inputs, controls, variables), "</html>".
    String GenerateHTML() const;

    // --- defaults and state ---
    TColor GetLinkColor() const noexcept { return m_linkColor; }
    void SetLinkColor(TColor value) noexcept { m_linkColor = value; }
    TColor GetDefaultColor() const noexcept { return m_defaultColor; }
    void SetDefaultColor(TColor value) noexcept { m_defaultColor = value; }
    TFontStyles GetLinkStyle() const noexcept { return m_linkStyle; }
    void SetLinkStyle(TFontStyles value) noexcept { m_linkStyle = value; }
    TFontStyles GetDefaultStyle() const noexcept { return m_defaultStyle; }
    void SetDefaultStyle(TFontStyles value) noexcept { m_defaultStyle = value; }
    std::int32_t GetDefaultHeight() const noexcept { return m_defaultHeight; }
    void SetDefaultHeight(std::int32_t value) noexcept { m_defaultHeight = value; }
    std::uint8_t GetCharset() const noexcept { return m_charset; }
    void SetCharset(std::uint8_t value) noexcept { m_charset = value; }
    const String& GetDefaultFont() const noexcept { return m_defaultFont; }
    void SetDefaultFont(const String& value) { m_defaultFont = value; }
    std::int32_t GetLineSpacing() const noexcept { return m_lineSpacing; }
    void SetLineSpacing(std::int32_t value) noexcept { m_lineSpacing = value; }
    std::int32_t GetLineGap() const noexcept { return m_lineGap; }
    void SetLineGap(std::int32_t value) noexcept { m_lineGap = value; }
    std::int32_t GetMaxWidth() const noexcept { return m_maxWidth; }
    void SetMaxWidth(std::int32_t value) noexcept { m_maxWidth = value; }
    TColor GetDefaultBgColor() const noexcept { return m_defaultBgColor; }
    void SetDefaultBgColor(TColor value) noexcept { m_defaultBgColor = value; }
    TColor GetHighlightBgColor() const noexcept { return m_highlightBgColor; }
    void SetHighlightBgColor(TColor value) noexcept { m_highlightBgColor = value; }
    TColor GetHighlightColor() const noexcept { return m_highlightColor; }
    void SetHighlightColor(TColor value) noexcept { m_highlightColor = value; }
    TQVXHTMLItem* GetSelectedItem() const noexcept { return m_selectedItem; }
    // A control item's windowed control also gets the input focus, when it can take it.
    void SetSelectedItem(TQVXHTMLItem* item);
    // The input item under the mouse; a change fires the renderer's OnChange.
    TQVXHTMLInputItem* GetActiveItem() const noexcept { return m_activeItem; }
    void SetActiveItem(TQVXHTMLInputItem* item);
    const TRect& GetRect() const noexcept { return m_rect; }
    void SetRect(const TRect& value) noexcept { m_rect = value; }
    // Width and height of the laid-out text.
    const TQVXTextSize& GetTextSize() const noexcept { return m_textSize; }
    std::int32_t GetHOffset() const noexcept { return m_hOffset; }
    void SetHOffset(std::int32_t value) noexcept { m_hOffset = value; }
    std::int32_t GetVOffset() const noexcept { return m_vOffset; }
    void SetVOffset(std::int32_t value) noexcept { m_vOffset = value; }
    void* GetAuxData() const noexcept { return m_auxData; }
    void SetAuxData(void* value) noexcept { m_auxData = value; }
    std::int32_t GetHTMLTabWidth() const noexcept { return m_htmlTabWidth; }
    // A tab stop is a whole multiple of the width away: widths below 1 raise EInvalidOperation.
    void SetHTMLTabWidth(std::int32_t value);

    bool IsParsing() const noexcept { return m_parsing; }
    // Counts the times the items were discarded all at once (each parse does it): code that
    // walks the items and calls out tells from it whether they are still the same.
    std::uint64_t GetGeneration() const noexcept { return m_generation; }
    // Whether the data still exists, for code that calls out while walking it.
    TAliveToken AliveToken() const { return m_lifetime.Token(); }

private:
    friend class TQVXHTMLItem;
    friend class TQVXHTMLInputItem;
    friend class TQVXHTMLParser;
    friend class TQVXHTMLRender;

    void SetRender(TQVXHTMLRender* render) noexcept { m_render = render; }
    // The parser's own edits of the lists. Append and prepend take the item over once they
    // succeed; the extracted item is the caller's to discard.
    void AppendItem(TQVXHTMLItem* item);
    void PrependItem(TQVXHTMLItem* item);
    TQVXHTMLItem* ExtractItemAt(std::int32_t index);
    void AddControl(TQVXHTMLItem* item);
    // DiscardItem without the checks.
    void Discard(TQVXHTMLItem* item) noexcept;
    void ClearLists() noexcept;
    // Keeps the record of checked radio buttons per group current for item.
    void TrackRadio(TQVXHTMLItem* item) noexcept;
    void UncheckGroup(std::int32_t group, const TQVXHTMLItem* except);
    // The style table: the record equal to style, added when new.
    std::shared_ptr<const TQVXHTMLStyle> ShareStyle(TQVXHTMLStyle style);
    // The look of a new item: an empty font of the data's character set.
    std::shared_ptr<const TQVXHTMLStyle> PlainStyle();

    struct TStyleHash {
        using is_transparent = void;
        std::size_t operator()(const TQVXHTMLStyle& style) const noexcept;
        std::size_t operator()(const std::shared_ptr<const TQVXHTMLStyle>& style) const noexcept {
            return (*this)(*style);
        }
    };
    struct TStyleEqual {
        using is_transparent = void;
        static const TQVXHTMLStyle& Of(const TQVXHTMLStyle& style) noexcept { return style; }
        static const TQVXHTMLStyle& Of(const std::shared_ptr<const TQVXHTMLStyle>& style) noexcept {
            return *style;
        }
        template <typename A, typename B> bool operator()(const A& a, const B& b) const noexcept {
            return Of(a) == Of(b);
        }
    };

    TQVXHTMLRender* m_render;
    mutable TQVXList m_items;    // owns its items
    mutable TQVXList m_controls; // items of m_items (or the parser's current item)
    std::vector<String> m_radioNames;
    std::unordered_map<String, std::int32_t> m_radioGroups; // upper-case name -> group
    // The checked radio buttons of each group among the focusable items: checking one unchecks
    // these, so a text of many radio buttons does not search the whole list for each.
    std::unordered_map<std::int32_t, std::vector<TQVXHTMLItem*>> m_checkedRadios;
    // Emptied with the items: the records live on in the items that still hold them.
    std::unordered_set<std::shared_ptr<const TQVXHTMLStyle>, TStyleHash, TStyleEqual> m_styles;
    std::shared_ptr<const TQVXHTMLStyle> m_plainStyle;

    TColor m_linkColor = clBlue;
    TColor m_defaultColor = clWindowText;
    TFontStyles m_linkStyle{fsUnderline};
    TFontStyles m_defaultStyle;
    std::int32_t m_defaultHeight = -11;
    std::uint8_t m_charset = 0;
    String m_defaultFont = u"MS Sans Serif";
    std::int32_t m_lineSpacing = 0;
    std::int32_t m_lineGap = 0;
    std::int32_t m_maxWidth = 0;
    TColor m_defaultBgColor = clNone;
    TColor m_highlightBgColor = 0;
    TColor m_highlightColor = 0;
    TQVXHTMLItem* m_selectedItem = nullptr;
    TQVXHTMLInputItem* m_activeItem = nullptr;
    TRect m_rect;
    TQVXTextSize m_textSize;
    std::int32_t m_hOffset = 0;
    std::int32_t m_vOffset = 0;
    void* m_auxData = nullptr;
    std::int32_t m_htmlTabWidth = 20;
    bool m_parsing = false;
    std::uint64_t m_generation = 0;
    TLifetime m_lifetime;
};

} // namespace qvx
