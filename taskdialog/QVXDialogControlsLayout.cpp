/*
 * Turns 96-dpi pixel constants, measured text extents and control states into the command link's
 * and expando button's sizes, rectangles and image indexes, with no window involved. The At
 * functions scale a metrics struct to one resolution. The size, layout and index functions then
 * read only those scaled values, so a caller builds the metrics once per dpi and passes the same
 * struct to each call.
 */
#include <taskdialog/QVXDialogControlsLayout.h>

#include <platform/graphics/Dpi.h>

#include <algorithm>

namespace qvx {

TQVXCommandLinkMetrics TQVXCommandLinkMetrics::At(int dpi, int marginHorizontal,
                                                  int marginVertical) {
    TQVXCommandLinkMetrics m;
    m.MarginHorizontal = Scale(marginHorizontal, dpi);
    m.MarginVertical = Scale(marginVertical, dpi);
    // These four start at their 96-dpi member defaults, so each is scaled from itself; the two
    // margins come from the arguments instead.
    m.DefaultHeight = Scale(m.DefaultHeight, dpi);
    m.IconLeft = Scale(m.IconLeft, dpi);
    m.IconSize = Scale(m.IconSize, dpi);
    m.NoteIndent = Scale(m.NoteIndent, dpi);
    return m;
}

int QVXCommandLinkHeight(int captionHeight, int noteHeight, int marginVertical, int defaultHeight) {
    // Example: a 15-pixel caption, a 13-pixel note and margin 10 give 15 + 13 + 20 = 48, above the
    // default 41. Without a note (0) the sum is 35, so 41 is kept.
    return std::max(captionHeight + noteHeight + 2 * marginVertical, defaultHeight);
}

TQVXCommandLinkLayout QVXLayoutCommandLink(TSize client, int captionHeight, bool showIcon,
                                           const TQVXCommandLinkMetrics& metrics) {
    TQVXCommandLinkLayout layout;
    layout.Icon = {metrics.IconLeft,
                   metrics.MarginVertical + (captionHeight - metrics.IconSize) / 2};
    // The texts start at the horizontal margin plus the icon's width; IconLeft is not added to x0.
    const int x0 = metrics.MarginHorizontal + (showIcon ? metrics.IconSize : 0);
    // Both text rectangles run to the client's right and bottom edges; only their left and top are
    // computed.
    layout.Caption = {x0, metrics.MarginVertical, client.cx, client.cy};
    layout.Note = {x0 + metrics.NoteIndent, captionHeight + metrics.MarginVertical, client.cx,
                   client.cy};
    return layout;
}

TQVXCommandLinkIcon QVXCommandLinkIconIndex(bool elevation, bool mouseInControl, bool buttonDown,
                                            bool enabled) {
    // Elevation wins over every other state, disabled included.
    if (elevation)
        return cliShield;
    // A pressed button under the mouse is not hot and falls through to the enabled check.
    if (mouseInControl && !buttonDown)
        return cliArrowHot;
    return enabled ? cliArrow : cliArrowDisabled;
}

TQVXCollapseButtonMetrics TQVXCollapseButtonMetrics::At(int dpi, int captionPadding) {
    TQVXCollapseButtonMetrics m;
    m.ImageSize = Scale(m.ImageSize, dpi);
    m.CaptionPadding = Scale(captionPadding, dpi);
    return m;
}

TSize QVXCollapseButtonSize(TSize textExtent, const TQVXCollapseButtonMetrics& metrics) {
    return {metrics.ImageSize + metrics.CaptionPadding + textExtent.cx,
            std::max(metrics.ImageSize, textExtent.cy)};
}

TQVXCollapseButtonLayout QVXLayoutCollapseButton(TSize client, int textHeight,
                                                 const TQVXCollapseButtonMetrics& metrics) {
    TQVXCollapseButtonLayout layout;
    // Vertically centred: a 23-pixel client and a 19-pixel image give a top of 2.
    layout.ImageTop = (client.cy - metrics.ImageSize) / 2;
    layout.Caption = {metrics.ImageSize + metrics.CaptionPadding, (client.cy - textHeight) / 2,
                      client.cx, client.cy};
    return layout;
}

int QVXCollapseImageIndex(bool checked, bool mouseAbove, bool down) {
    // Collapsed indexes run 3 to 5, and checked subtracts 3. With the mouse above and the button
    // down, down wins, so checked gives 5 - 3 = 2.
    int index = 3;
    if (mouseAbove && !down)
        index = 4;
    else if (down)
        index = 5;
    return checked ? index - 3 : index;
}

} // namespace qvx
