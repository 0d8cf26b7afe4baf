// Where the laid-out items of a text go, portable: the painter draws what this places, and the
// hit test finds items by the same line metrics, so both are tested without a window.
//
//   TQVXHTMLPlacementKind   text, list bullet, list number, picture, rule, input, control
//   TQVXHTMLPlacement       one thing to draw: its item, its line, its rectangle in content
//                           coordinates, the baseline of text
//   TQVXHTMLPlacer          visits the placements of a data object in text order, line by line,
//                           and stops at the first line that starts below a given y
//   QVXHTMLPlaceAll         every placement of a text, as a list
//   QVXHTMLLineX            where a line starts for its alignment
//   QVXHTMLItemAt           the hit test: the item under a point
//
// Content coordinates have (0, 0) at the top-left corner of the text; a painter subtracts its
// scroll offset and adds its drawing origin. A line's top is the sum of the heights of the lines
// above it (the line gap is in each height already). Along a line, x starts by the line's
// alignment and each item moves it on:
//   start      left: the line's indent; center: (A - line width - 1) div 2; right: A - line
//              width - 1; any other alignment keeps x. A is the larger of the area's width and
//              the width of the line before (of the line itself for the first line).
//   list item  a bullet or number before the text; a number ("3.", in the item's font) moves x
//              by its width. The mark's square is (x - w - 1, top, x - 1, top + w), w the
//              item's average character width, top = line top + d + (line height - d - w) div
//              2, d the line's baseline value; a bullet is a circle in that square moved 5
//              pixels to the left.
//   text       at x, the baseline at line top + line height - line baseline, a superscript
//              height div 2 higher and a subscript height div 4 lower (height: the run's
//              GetHeight); its rectangle is the font's cell around that baseline, width the
//              run's. At x = 0 leading spaces are not drawn. x moves by the run's width.
//   indent     x moves by its width, or goes to it for an absolute indent.
//   picture    transparent: its given size at (x, line top + gap); any other: stretched into
//              (x, line bottom + gap - height) .. (x + width, line bottom + gap). x moves by its
//              width + 1.
//   rule       two pixels high at line top + line height div 2, from x for its width, or to
//              the area's right edge (A, not scrolled) when it has none. x stays.
//   input,     (x, line bottom + gap - height) .. (x + width, line bottom): the bottom is the
//   control    line's, so a tall line cannot turn the rectangle upside down. x moves by the
//              width.
// The hit test finds what these placements put where (QVXHTMLItemAt).
#pragma once

#include <html/QVXHTMLItems.h>
#include <platform/base/Geometry.h>
#include <platform/base/Strings.h>

#include <cstdint>
#include <vector>

namespace qvx {

enum TQVXHTMLPlacementKind : std::uint8_t {
    pkText,
    pkListBullet,
    pkListNumber,
    pkPicture,
    pkRule,
    pkInput,
    pkControl,
};

struct TQVXHTMLPlacement {
    TQVXHTMLPlacementKind Kind = pkText;
    // The item drawn; for bullets and numbers the list item (the line's break item).
    TQVXHTMLItem* Item = nullptr;
    // The line's break item; null for items before the first break (no parse makes such).
    TQVXHTMLBreakItem* Line = nullptr;
    std::int32_t LineTop = 0;
    TRect Rect;
    // Text and numbers: the y of the baseline.
    std::int32_t BaseLineY = 0;
    // Text at the very start of a line without indent: leading spaces are not drawn.
    bool SkipLeadingSpaces = false;
    // A rule without a width: Rect.Right is the area's right edge, which does not scroll.
    bool ToRightEdge = false;
    // Numbers: the text drawn, "3." say.
    String Number;
};

class TQVXHTMLPlacer {
public:
    // areaWidth: the width alignment works in. Lines whose top is below stopBelow are not
    // visited (nor anything after them).
    TQVXHTMLPlacer(const TQVXHTMLData& data, std::int32_t areaWidth,
                   std::int32_t stopBelow = INT32_MAX);

    // The next placement; false when there is none left.
    bool Next(TQVXHTMLPlacement& placement);

private:
    bool StartLine(TQVXHTMLBreakItem* line, TQVXHTMLPlacement& placement);
    bool PlaceItem(TQVXHTMLItem* item, TQVXHTMLPlacement& placement);
    void TextCell(const TFontDesc& font, std::int32_t baseLineY, std::int32_t width,
                  TQVXHTMLPlacement& placement) const;
    std::int32_t ScriptOffset(const TQVXHTMLItem& item, const TQVXHTMLItem* following) const;

    const TQVXHTMLData& m_data;
    IQVXHTMLMeasurer* m_measurer;
    std::int32_t m_areaWidth;
    std::int32_t m_stopBelow;
    const TQVXBiDynNode* m_node;
    TQVXHTMLBreakItem* m_line = nullptr;
    std::int32_t m_lineTop = 0;
    std::int32_t m_x = 0;
    std::int32_t m_rightEdge = 0;
    // A list item's number comes after its mark: the line's break item is placed twice.
    bool m_numberPending = false;
    bool m_done = false;
};

std::vector<TQVXHTMLPlacement> QVXHTMLPlaceAll(const TQVXHTMLData& data, std::int32_t areaWidth);

// Where the line starts for its alignment in an area of the width: see the header. x is the
// value before (kept by alignments other than left, center and right).
std::int32_t QVXHTMLLineX(const TQVXHTMLBreakItem& line, std::int32_t areaWidth,
                          std::int32_t previousLineWidth, std::int32_t x);

// The item under point, shown with the scroll offset srcPoint in the rectangle r (the data's
// last painted rectangle when r has no width, Left = Right), or null. The point is in the
// coordinates r is given in (a control's client area, say): painting puts the content's
// srcPoint at r's top-left corner, and the hit test goes back the same way. It hit-tests what
// painting draws: the
// placements of a placer over r's width (right edge counted in, as painting does), on the line
// whose rows hold the point; a placement is hit when the point lies in its rectangle, edges
// included; the first hit wins. List marks are not hit.
TQVXHTMLItem* QVXHTMLItemAt(const TQVXHTMLData& data, TPoint point, TPoint srcPoint, TRect r);

} // namespace qvx
