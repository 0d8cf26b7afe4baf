/*
 * Turns a label's measured text size into the bounds an auto-sizing label takes and into the
 * rectangle its text is drawn in, both padded by the border width on every side.
 */
#include <platform/controls/LabelLayout.h>

namespace qvx {

TRect LabelAutoSizeBounds(const TRect& bounds, TSize measured, int borderWidth,
                          TAlignment alignment) {
    const int width = measured.cx + 2 * borderWidth;
    const int height = measured.cy + 2 * borderWidth;
    int left = bounds.Left;
    if (alignment == taRightJustify)
        left += bounds.Width() - width;
    return {left, bounds.Top, left + width, bounds.Top + height};
}

TRect LabelTextRect(const TRect& client, int borderWidth, TTextLayout layout, int measuredHeight) {
    TRect r{client.Left + borderWidth, client.Top + borderWidth, client.Right - borderWidth,
            client.Bottom - borderWidth};
    if (layout == tlBottom) {
        r.Top = r.Bottom - measuredHeight;
    } else if (layout == tlCenter) {
        r.Top += (r.Height() - measuredHeight) / 2;
        r.Bottom = r.Top + measuredHeight;
    }
    return r;
}

} // namespace qvx
