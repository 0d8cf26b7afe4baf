// The size rules of the platform's label, portable: from the measured text to the label's
// bounds and to where its text is drawn.
//
//   TAlignment, TTextLayout   horizontal and vertical placement of a label's text
//   LabelAutoSizeBounds       the bounds an auto-sizing label takes for its measured text
//   LabelTextRect             the rectangle the text is drawn into
#pragma once

#include <platform/base/Geometry.h>

#include <cstdint>

namespace qvx {

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };

// The measured text plus borderWidth on every side. The left edge stays, except for
// right-justified text, whose right edge stays.
TRect LabelAutoSizeBounds(const TRect& bounds, TSize measured, int borderWidth,
                          TAlignment alignment);

// The client rectangle less borderWidth on every side; for a centred or bottom layout its top
// moves down by what the text (measuredHeight) leaves free (halved, toward zero, for centred),
// and its bottom follows the text. A top layout keeps the whole rectangle.
TRect LabelTextRect(const TRect& client, int borderWidth, TTextLayout layout, int measuredHeight);

} // namespace qvx
