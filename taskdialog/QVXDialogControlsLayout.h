// The size rules and looks of the emulated dialog's controls as plain functions: from measured
// text extents and states to sizes, positions and picture indexes. Nothing here needs a window,
// so the rules are tested without one; the controls measure, call these, and paint.
//
//   TQVXCommandLinkMetrics     the command link's pixel constants at a resolution
//   QVXCommandLinkHeight       the height rule
//   QVXLayoutCommandLink       where the icon, caption and note go
//   QVXCommandLinkIconIndex    which of the four icons a state shows
//   TQVXCollapseButtonMetrics  the expando button's pixel constants at a resolution
//   QVXCollapseButtonSize      the size rule
//   QVXLayoutCollapseButton    where the chevron image and the caption go
//   QVXCollapseImageIndex      which of the six images a state shows
#pragma once

#include <platform/base/Geometry.h>

namespace qvx {

// --- command link ----------------------------------------------------------------------------

// The icons of the arrow strip, in their order there.
enum TQVXCommandLinkIcon : int {
    cliArrow = 0,
    cliArrowHot = 1,
    cliArrowDisabled = 2,
    cliShield = 3,
};

struct TQVXCommandLinkMetrics {
    int MarginHorizontal = 10; // left margin of the texts
    int MarginVertical = 10;   // top margin of the caption and extra height
    int DefaultHeight = 41;    // the least height
    int IconLeft = 5;
    int IconSize = 16;
    int NoteIndent = 2; // the note starts this far right of the caption

    // The 96-dpi values above at dpi (margins as given, at 96 dpi).
    static TQVXCommandLinkMetrics At(int dpi, int marginHorizontal = 10, int marginVertical = 10);
};

// max(caption height + note height + 2 x vertical margin, default height).
int QVXCommandLinkHeight(int captionHeight, int noteHeight, int marginVertical, int defaultHeight);

struct TQVXCommandLinkLayout {
    TPoint Icon;   // top-left corner of the icon
    TRect Caption; // the caption is measured into this and drawn on one line
    TRect Note;    // the note is drawn into this with word breaks, cut at the bottom
};

// client: the button's size; captionHeight: the caption's extent measured from (0, 0).
TQVXCommandLinkLayout QVXLayoutCommandLink(TSize client, int captionHeight, bool showIcon,
                                           const TQVXCommandLinkMetrics& metrics);

// The shield when elevated; else the hot arrow while the mouse is over the button and it is
// not pressed; else the arrow, grey when disabled.
TQVXCommandLinkIcon QVXCommandLinkIconIndex(bool elevation, bool mouseInControl, bool buttonDown,
                                            bool enabled);

// --- collapse (expando) button ---------------------------------------------------------------

struct TQVXCollapseButtonMetrics {
    int ImageSize = 19;
    int CaptionPadding = 5; // between the image and the caption

    // The 96-dpi values above at dpi (the padding as given, at 96 dpi).
    static TQVXCollapseButtonMetrics At(int dpi, int captionPadding = 5);
};

// Width: image + padding + text width; height: the larger of the image and the text.
TSize QVXCollapseButtonSize(TSize textExtent, const TQVXCollapseButtonMetrics& metrics);

struct TQVXCollapseButtonLayout {
    int ImageTop = 0; // the image's left is 0
    TRect Caption;    // drawn without flags (left, top) into this
};

TQVXCollapseButtonLayout QVXLayoutCollapseButton(TSize client, int textHeight,
                                                 const TQVXCollapseButtonMetrics& metrics);

// Collapsed: 3 normal, 4 hot (mouse over, nothing pressed), 5 pressed; expanded (checked):
// the same less 3, the up chevrons.
int QVXCollapseImageIndex(bool checked, bool mouseAbove, bool down);

} // namespace qvx
