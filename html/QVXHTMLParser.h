// The one-pass reader that turns a marked-up text into the items of a TQVXHTMLData.
//
//   TQVXFontSettings             font name, height, colour and background of the text read
//   QVXHTMLApplyFontAttributes   the attributes of a "font" tag applied to font settings
//   QVXHTMLReadColor             a "color"/"bgcolor" value as a colour
//   TQVXHTMLParser               one parse: reads the text a character at a time, applies the
//                                tags, wraps lines while it reads, and lays the result out
//
// The wrap test after each character added: the current run's width + the line so far >
// MaxWidth, the line so far being the widths of the items after the last break item plus that
// break item's indent (the break item's own width, a list marker's, is not counted). A
// character taken off for the next line is read again as that character (an entity's too).
//
// Wrapping costs time in proportion to the text: a run's width grows by the width of each
// character added (the measurer's ExtendWidth), the width of the line so far is kept as a sum,
// and the searches backwards through the items each stop within the current line.
#pragma once

#include <core/QVXStack.h>
#include <html/QVXHTMLItems.h>
#include <platform/base/Colors.h>
#include <platform/base/Lifetime.h>
#include <platform/base/Strings.h>
#include <platform/text/StringList.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace qvx {

class TQVXHTMLRender;

struct TQVXFontSettings {
    String FontName;
    std::int32_t Height = 0;
    TColor Color = 0;
    TColor BgColor = 0;
};

// "face" then "name" (the font name), "size" ("+n"/"-n" points relative to the default height,
// 1 to 9 as steps of 5 pixels above it, otherwise a height, "px" marking pixels), "color" and
// "bgcolor" (or "background"). Returns whether a colour or background colour was given.
bool QVXHTMLApplyFontAttributes(const TStringList* params, TQVXFontSettings& settings,
                                const TQVXHTMLData& data, std::int32_t pixelsPerInch);

// "#RRGGBB" gives that colour (fallback when the digits are malformed); anything else is a
// colour name with or without its "cl" prefix (current when unknown).
TColor QVXHTMLReadColor(StringView value, TColor current, TColor fallback);

class TQVXHTMLParser {
public:
    TQVXHTMLParser(TQVXHTMLRender& render, TQVXHTMLData& data, std::int32_t maxWidth,
                   bool autoWrap);
    ~TQVXHTMLParser();
    TQVXHTMLParser(const TQVXHTMLParser&) = delete;
    TQVXHTMLParser& operator=(const TQVXHTMLParser&) = delete;

    // Empties the data, reads text into it and lays it out. May raise: the caller empties the
    // data then, if it still exists.
    void Run(StringView text);

    // Raised when an event handler freed the renderer or the data during the parse.
    struct TAbandoned {};

private:
    // Items the parser holds (the current item, items about to be appended) are discarded
    // through the data, so that a failure never leaves a list pointing at a destroyed item;
    // when the data itself is gone (an event handler freed the renderer that owned it) they are
    // only destroyed.
    struct TDiscard {
        const TQVXHTMLParser* Parser; // null only in an empty pointer
        void operator()(TQVXHTMLItem* item) const noexcept;
    };
    using TItemPtr = std::unique_ptr<TQVXHTMLItem, TDiscard>;

    TItemPtr NewItem(const TQVXHTMLItem* styleFrom, TQVXHTMLItemType type = hitChar) const;
    template <typename T> static T* As(const TItemPtr& item) { return static_cast<T*>(item.get()); }

    // --- the item list ---
    void Append(TItemPtr item);
    TQVXHTMLItem* LastItem() const;
    TItemPtr RemoveLast();
    TItemPtr RemoveBeforeLast();
    void Discard(TItemPtr item);
    // The nearest break item before the last item.
    TQVXHTMLBreakItem* PreviousBreak() const;
    // The nearest break item, the last item included.
    TQVXHTMLBreakItem* LastBreak() const;
    // The nearest item before the last item that is not part of a link.
    TQVXHTMLItem* NonLinkBeforeLast() const;
    // Width of the items after the last break item, plus that item's indent.
    std::int64_t LineWidth();
    // The current item goes to the list when it holds something, else it is discarded.
    void Flush();

    // An event handler may free the renderer (and with it the data it owns): the parse then
    // stops at once, touching neither (raises TAbandoned, which Run's caller sees).
    void StopIfGone() const;

    // --- reading ---
    void ReadTag();
    void ReadEntity();
    std::size_t NextSemicolon(std::size_t from);
    void AddChar(char16_t c, bool spaceRule);
    // The wrap test after a character was added; returns the character to read again, if any.
    bool Wrap(char16_t& readAgain);
    void AddTabStop();

    // --- tags ---
    void ApplyTag(std::int32_t code, const String& name, const TStringList* params);
    void ApplyStyle(std::int32_t code, bool closing);
    void ApplyListStart(std::int32_t code);
    void ApplyListEnd(std::int32_t code);
    void ApplyListItem();
    void ApplyParagraph(bool closing, const TStringList* params);
    void ApplyBreak();
    void ApplyIndent(const TStringList* params);
    void ApplyImage(const TStringList* params);
    void ApplyLink(const TStringList* params);
    void ApplyEndLink();
    void ApplyRule(const TStringList* params);
    // The font settings in force, set into a look: name, colour, background and height.
    void ApplySettings(TQVXHTMLStyle& style) const;
    void ApplyFont(const TStringList* params);
    void ApplyEndFont();
    void ApplyInput(const TStringList* params);
    void ApplyControl(const TStringList* params);
    void ApplyVariable(const TStringList* params);
    void RemoveBlankLine();

    TQVXHTMLRender& m_render;
    TQVXHTMLData& m_data;
    const TAliveToken m_renderAlive;
    const TAliveToken m_dataAlive;
    const std::int32_t m_maxWidth;
    const bool m_autoWrap;
    StringView m_text;
    std::size_t m_position = 0;
    std::size_t m_semicolonFrom = 0;
    std::size_t m_semicolonAt = 0;
    bool m_semicolonKnown = false;

    TItemPtr m_template;
    TItemPtr m_current;
    // An entry of the font stack: the settings a "font" tag replaced, and whether the tag
    // counted among the colour-setting tags (FontTagCount).
    struct TStackedFont {
        TQVXFontSettings Settings;
        bool Counted = false;
    };
    TQVXFontSettings m_settings;
    TQVXStack m_fontStack;
    // One entry per open list: the indent its start added (its size is the nesting).
    std::vector<std::int64_t> m_listIndents;

    // The line so far, kept as the items come and go.
    TQVXHTMLBreakItem* m_lastBreak = nullptr;
    bool m_lastBreakKnown = true;
    std::int64_t m_lineWidth = 0;
    bool m_lineWidthKnown = true;
    // The items of the list that are not part of a link, in list order (a deque: it grows
    // without moving, a vector's growth would make ever larger blocks come and go).
    std::deque<TQVXHTMLItem*> m_nonLinks;
    // The item that holds the open link's place among the focusable items. When wrapping or
    // flushing discards it while it is empty, the next item of the link takes the place.
    TQVXHTMLItem* m_linkHolder = nullptr;
    bool m_linkAwaitingFocus = false;
};

} // namespace qvx
