/*
 * Walks the data's item list once, node by node, turning break items into line starts and other
 * items into placements with rectangles in content coordinates. The cursor state (current line,
 * its top, x and right edge) carries over from one call of Next to the next. Next hands break
 * items to StartLine and the rest to PlaceItem; each fills the caller's placement and reports
 * whether it produced one. A numbered list item takes two calls: StartLine sets m_numberPending,
 * and the next Next emits the number before reading any further node.
 */
#include <html/QVXHTMLLayout.h>

#include <core/QVXStrings.h>

#include <algorithm>

namespace qvx {

namespace {

TQVXHTMLItem* ItemOf(const TQVXBiDynNode* node) {
    return static_cast<TQVXHTMLItem*>(node->item);
}

// Adds in 64 bits before clamping, so coordinates near the int32 limits saturate instead of
// wrapping.
std::int32_t Sum(std::int64_t a, std::int64_t b) {
    return QVXClampToInt32(a + b);
}

// Negates in 64 bits, because negating INT32_MIN in 32 bits would overflow; the clamp brings that
// case back to INT32_MAX.
std::int32_t Magnitude(std::int32_t value) {
    return QVXClampToInt32(value < 0 ? -static_cast<std::int64_t>(value) : value);
}

} // namespace

std::int32_t QVXHTMLLineX(const TQVXHTMLBreakItem& line, std::int32_t areaWidth,
                          std::int32_t previousLineWidth, std::int32_t x) {
    // A is the wider of the area and the previous line, so a line after a wider line aligns
    // against that wider width.
    const std::int64_t a = std::max(areaWidth, previousLineWidth);
    const std::int64_t width = line.GetLayoutWidth();
    switch (line.GetAlignment()) {
    case 0:
        return line.GetIndent();
    case 1:
        // Halves are cut toward zero, also when the line is wider than the area.
        return QVXClampToInt32((a - width - 1) / 2);
    // Right alignment with A = 100 and width 41 gives 100 - 41 - 1 = 58; center halves that to 29.
    case 2:
        return QVXClampToInt32(a - width - 1);
    // An unknown alignment returns x unchanged, so the line starts where the previous line's items
    // left x.
    default:
        return x;
    }
}

// --- TQVXHTMLPlacer --------------------------------------------------------------------------

TQVXHTMLPlacer::TQVXHTMLPlacer(const TQVXHTMLData& data, std::int32_t areaWidth,
                               std::int32_t stopBelow)
    : m_data(data), m_measurer(data.GetMeasurer()), m_areaWidth(areaWidth), m_stopBelow(stopBelow),
      m_node(data.FirstItemNode()) {}

bool TQVXHTMLPlacer::Next(TQVXHTMLPlacement& placement) {
    // Second half of a numbered list item: m_line is the list item's break item and m_node already
    // points past it.
    if (m_numberPending) {
        m_numberPending = false;
        const TFontDesc font = m_line->MeasuringFont();
        placement = TQVXHTMLPlacement();
        placement.Kind = pkListNumber;
        placement.Item = m_line;
        placement.Line = m_line;
        placement.LineTop = m_lineTop;
        placement.Number = IntToStr(m_line->GetListItemN()) + u".";
        const std::int32_t width =
            m_measurer != nullptr ? m_measurer->TextWidth(font, placement.Number) : 0;
        // Baseline y is line top + line height - line baseline value: top 20, height 18, baseline
        // 4 gives 34.
        const std::int32_t baseLine = Sum(Sum(m_lineTop, m_line->GetLayoutHeight()),
                                          -static_cast<std::int64_t>(m_line->GetBaseLine()));
        // The node after the break item is passed to GetHeight as the following item when working
        // out the number's script offset.
        const TQVXHTMLItem* following = m_node != nullptr ? ItemOf(m_node) : nullptr;
        TextCell(font, Sum(baseLine, ScriptOffset(*m_line, following)), width, placement);
        // The number moves x, so the line's first text item starts right of it.
        m_x = Sum(m_x, width);
        return true;
    }
    // m_node moves on before the item is handled, so the recursive Next from StartLine never reads
    // the same node twice. Once m_done is set, every later call returns false.
    while (!m_done && m_node != nullptr) {
        const TQVXBiDynNode* node = m_node;
        m_node = node->next;
        TQVXHTMLItem* item = ItemOf(node);
        if (item->IsBreak()) {
            // A break item that yields no placement, such as a plain line or the stop line, falls
            // through to the next node.
            if (StartLine(static_cast<TQVXHTMLBreakItem*>(item), placement))
                return true;
            continue;
        }
        // Items that place nothing, such as indents and unknown types, loop on to the next node.
        if (PlaceItem(item, placement))
            return true;
    }
    return false;
}

bool TQVXHTMLPlacer::StartLine(TQVXHTMLBreakItem* line, TQVXHTMLPlacement& placement) {
    // The first line has no line before it, so its own width stands in as the previous width.
    // Later lines move the top down by the previous line's height.
    std::int32_t previousWidth = line->GetLayoutWidth();
    if (m_line != nullptr) {
        m_lineTop = Sum(m_lineTop, m_line->GetLayoutHeight());
        previousWidth = m_line->GetLayoutWidth();
    }
    // Only a top strictly below stopBelow stops the walk; a line starting exactly at stopBelow is
    // still visited.
    if (m_lineTop > m_stopBelow) {
        m_done = true;
        return false;
    }
    m_line = line;
    // Rules without a width run to this edge.
    m_rightEdge = std::max(m_areaWidth, previousWidth);
    // Passing m_x lets an unknown alignment continue from where the previous line ended.
    m_x = QVXHTMLLineX(*line, m_areaWidth, previousWidth, m_x);
    // Lines that are not list items produce no placement of their own.
    if (line->GetItemType() != hitLI)
        return false;

    // The mark's square, left of where the text starts.
    // The break item's layout width is its line's: the mark is as wide as an average character.
    const std::int32_t w = line->GetWidth();
    const std::int32_t d = line->GetBaseLine();
    TRect square;
    // With x = 30 and w = 8, the square spans Left 21 to Right 29. With line top 10, d = 4 and
    // line height 20, Top = 10 + 4 + (20 - 4 - 8) / 2 = 18 and Bottom = 26.
    square.Left = Sum(m_x, -static_cast<std::int64_t>(w) - 1);
    square.Right = Sum(m_x, -1);
    square.Top =
        Sum(Sum(m_lineTop, d), (static_cast<std::int64_t>(line->GetLayoutHeight()) - d - w) / 2);
    square.Bottom = Sum(square.Top, w);
    // A list number of 1 or more gets a number. The recursive Next returns the number at once,
    // because the pending flag is checked first.
    if (line->GetListItemN() >= 1) {
        m_numberPending = true;
        return Next(placement);
    }
    placement = TQVXHTMLPlacement();
    placement.Kind = pkListBullet;
    placement.Item = line;
    placement.Line = line;
    placement.LineTop = m_lineTop;
    // The bullet uses the square shifted 5 pixels to the left, with its vertical extent unchanged.
    placement.Rect = {Sum(square.Left, -5), square.Top, Sum(square.Right, -5), square.Bottom};
    return true;
}

std::int32_t TQVXHTMLPlacer::ScriptOffset(const TQVXHTMLItem& item,
                                          const TQVXHTMLItem* following) const {
    if (!item.IsSuper() && !item.IsSub())
        return 0;
    std::int32_t baseLine = 0;
    const std::int32_t height = item.GetHeight(baseLine, following);
    // Integer halves and quarters: a height of 16 raises a superscript by 8 or lowers a subscript
    // by 4.
    return item.IsSuper() ? -(height / 2) : height / 4;
}

void TQVXHTMLPlacer::TextCell(const TFontDesc& font, std::int32_t baseLineY, std::int32_t width,
                              TQVXHTMLPlacement& placement) const {
    placement.BaseLineY = baseLineY;
    placement.Rect.Left = m_x;
    placement.Rect.Right = Sum(m_x, width);
    placement.Rect.Top = baseLineY;
    placement.Rect.Bottom = baseLineY;
    // Without a measurer the rectangle stays a zero-height row at the baseline, with the run's
    // width.
    if (m_measurer == nullptr)
        return;
    const TQVXTextMetrics metrics = m_measurer->Metrics(font);
    // The font's height is used as a magnitude, so a negative height from the measurer gives the
    // same cell.
    const std::int32_t height = Magnitude(metrics.Height);
    // Height 16, descent 4 and baseline 34 give a cell from 22 to 38.
    placement.Rect.Top = Sum(baseLineY, -(static_cast<std::int64_t>(height) - metrics.Descent));
    placement.Rect.Bottom = Sum(baseLineY, metrics.Descent);
}

bool TQVXHTMLPlacer::PlaceItem(TQVXHTMLItem* item, TQVXHTMLPlacement& placement) {
    const std::int32_t width = item->GetLayoutWidth();
    const std::int32_t gap = m_data.GetLineGap();
    // Before the first break item m_line is null, and the line height and baseline count as zero.
    const std::int32_t lineHeight = m_line ? m_line->GetLayoutHeight() : 0;
    const std::int32_t lineBottom = Sum(m_lineTop, lineHeight);
    placement = TQVXHTMLPlacement();
    placement.Item = item;
    placement.Line = m_line;
    placement.LineTop = m_lineTop;
    switch (item->GetItemType()) {
    case hitChar:
    case hitVar: {
        const std::int32_t lineBaseLine = m_line ? m_line->GetBaseLine() : 0;
        const std::int32_t baseLine = Sum(Sum(lineBottom, -static_cast<std::int64_t>(lineBaseLine)),
                                          ScriptOffset(*item, nullptr));
        placement.Kind = pkText;
        // Only at exactly x = 0, so text after an indent or an aligned start keeps its leading
        // spaces.
        placement.SkipLeadingSpaces = m_x == 0;
        TextCell(item->MeasuringFont(), baseLine, width, placement);
        m_x = Sum(m_x, width);
        return true;
    }
    case hitIndent:
        m_x = item->IsAbsolutePosition() ? width : Sum(m_x, width);
        return false;
    case hitBitmap: {
        const std::int32_t height = item->GetLayoutHeight();
        placement.Kind = pkPicture;
        // Transparent pictures span from line top + gap to line top + height, leaving out the gap
        // above.
        if (item->GetTransparent())
            placement.Rect = {m_x, Sum(m_lineTop, gap), Sum(m_x, width),
                              Sum(Sum(m_lineTop, gap), static_cast<std::int64_t>(height) - gap)};
        else
            placement.Rect = {m_x, Sum(Sum(lineBottom, gap), -static_cast<std::int64_t>(height)),
                              Sum(m_x, width), Sum(lineBottom, gap)};
        // Pictures leave one extra pixel after themselves.
        m_x = Sum(Sum(m_x, width), 1);
        return true;
    }
    case hitHR: {
        placement.Kind = pkRule;
        const std::int32_t top = Sum(m_lineTop, lineHeight / 2);
        // A width of 0 marks a rule to the right edge. Rules do not move x.
        placement.ToRightEdge = width == 0;
        placement.Rect = {m_x, top, placement.ToRightEdge ? m_rightEdge : Sum(m_x, width),
                          Sum(top, 2)};
        return true;
    }
    case hitInput:
    case hitControl: {
        const std::int32_t height = item->GetLayoutHeight();
        placement.Kind = item->GetItemType() == hitInput ? pkInput : pkControl;
        // The top keeps the gap but the bottom is the line's bottom, so the drawn rectangle is
        // height - gap tall.
        placement.Rect = {m_x, Sum(Sum(lineBottom, gap), -static_cast<std::int64_t>(height)),
                          Sum(m_x, width), lineBottom};
        m_x = Sum(m_x, width);
        return true;
    }
    default:
        return false;
    }
}

// The placer gets no stop limit, so every line is visited.
std::vector<TQVXHTMLPlacement> QVXHTMLPlaceAll(const TQVXHTMLData& data, std::int32_t areaWidth) {
    std::vector<TQVXHTMLPlacement> placements;
    TQVXHTMLPlacer placer(data, areaWidth);
    TQVXHTMLPlacement placement;
    while (placer.Next(placement))
        placements.push_back(std::move(placement));
    return placements;
}

// --- hit test --------------------------------------------------------------------------------

TQVXHTMLItem* QVXHTMLItemAt(const TQVXHTMLData& data, TPoint point, TPoint srcPoint, TRect r) {
    // A rectangle without width (Left equal to Right) falls back to the data's own rectangle.
    if (r.Left == r.Right)
        r = data.GetRect();
    // Back from the target to content coordinates, as painting went the other way.
    const std::int64_t px = static_cast<std::int64_t>(point.X) - r.Left + srcPoint.X;
    const std::int64_t py = static_cast<std::int64_t>(point.Y) - r.Top + srcPoint.Y;
    // Only y is range-checked, because it becomes the placer's stop limit. x is compared in 64
    // bits as it is.
    if (py < INT32_MIN || py > INT32_MAX)
        return nullptr;
    // The painter's area: the rectangle counts its right edge in.
    const std::int32_t areaWidth = QVXClampToInt32(static_cast<std::int64_t>(r.Right) - r.Left + 1);
    // With stopBelow = py, lines starting below the point are never placed.
    TQVXHTMLPlacer placer(data, areaWidth, static_cast<std::int32_t>(py));
    TQVXHTMLPlacement placement;
    while (placer.Next(placement)) {
        const TQVXHTMLBreakItem* line = placement.Line;
        // Items before the first break item have no line to test against, and list marks are never
        // hit.
        if (line == nullptr || placement.Kind == pkListBullet || placement.Kind == pkListNumber)
            continue;
        // Only the line the point is on: a tall item reaching into the next line's rows is not
        // hit there.
        const std::int64_t top = placement.LineTop;
        if (py < top || py >= top + line->GetLayoutHeight())
            continue;
        const TRect& box = placement.Rect;
        // Placements come in text order, so the first rectangle containing the point wins.
        if (box.Left <= px && px <= box.Right && box.Top <= py && py <= box.Bottom)
            return placement.Item;
    }
    return nullptr;
}

} // namespace qvx
