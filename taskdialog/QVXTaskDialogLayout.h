// The emulated task dialog's geometry as one value: what the dialog shows (texts, buttons,
// icons, flags, the width asked for, the work area) measured through the HTML engine's
// measurer at a resolution, then placed. Nothing here needs a window, so the geometry is
// tested without one; the window moves each control once to its rectangle.
//
//   TTaskDialogScale          96-dpi pixel constants at the window's resolution
//   TaskDialogIconSizes       large and small icon sizes for a resolution
//   TaskDialogGlyph           the radio buttons' and check box's glyph at a resolution
//   TTaskDialogFonts          the fonts the dialog measures and paints its texts with
//   WrapTaskDialogText        a plain text broken into lines at a width
//   TTaskDialogDescription    what the dialog shows, in the layout's terms
//   TTaskDialogGeometry       every rectangle, the button rows and the client size
//   LayoutTaskDialog          the description measured and placed
//   TaskDialogClipboardText   the text Ctrl+C copies
#pragma once

#include <html/QVXHTMLMeasurer.h>
#include <platform/base/Geometry.h>
#include <platform/base/Strings.h>
#include <platform/graphics/FontDesc.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qvx {

// Pixel constants of the layout are given at 96 pixels per inch and scaled to the window's
// resolution, so the dialog looks the same at 150 % as at 100 %, only larger.
struct TTaskDialogScale {
    int Dpi = 96;
    int operator()(int pixels) const;
};

struct TTaskDialogIconSizes {
    int Large;
    int Small;
};
// 32, 48 or 64 and 16, 20 or 24, from the horizontal resolution.
TTaskDialogIconSizes TaskDialogIconSizes(int dpi);

// The glyph of a radio button or check box: its side, where the caption starts (from the
// control's left edge) and the room kept after the caption for the focus rectangle. The
// controls draw their glyph at this size, so the layout and the pixels agree at every
// resolution: 13, 17 and 4 at 96 dpi, scaled and rounded as the platform rounds (a glyph of 20
// at 144 dpi, 26 at 192).
struct TTaskDialogGlyph {
    int Size = 13;
    int CaptionLeft = 17;
    int CaptionRight = 4;
};
TTaskDialogGlyph TaskDialogGlyph(int dpi);

// The one set of fonts for both measuring and painting: a text measured in one font and
// painted in another loses characters at the edge.
struct TTaskDialogFonts {
    TFontDesc Body;            // content, footer, expanded text, buttons, radio buttons
    TFontDesc MainInstruction; // 11 points
    TFontDesc LinkCaption;     // command link caption, 11 points
    TFontDesc LinkNote;        // command link note, 7 points
};
TTaskDialogFonts TaskDialogFonts(int dpi);

// A plain text broken into lines no wider than width: at CR LF, CR and LF, then between words,
// and inside a word that is wider than the line by itself. Trailing spaces of a wrapped line are
// dropped. An empty text is one empty line.
std::vector<String> WrapTaskDialogText(IQVXHTMLMeasurer& measurer, const TFontDesc& font,
                                       StringView text, int width);

// A text of the dialog: markup (laid out by the HTML engine) or plain (shown as given).
struct TTaskDialogText {
    String Text;
    bool Markup = false;
    bool Empty() const noexcept { return Text.empty(); }
};

struct TTaskDialogDescription {
    int Dpi = 96;
    // Where the window may go, in screen pixels, and the frame round its client area (the
    // window's size less the client's).
    TRect WorkArea{0, 0, 1280, 1024};
    TSize NonClient;
    // The window to centre on; none: the work area.
    std::optional<TRect> Owner;
    // The record's width in dialog units of the body font; 0 asks for the default width.
    int CxWidth = 0;

    TTaskDialogText MainInstruction;
    TTaskDialogText Content;
    TTaskDialogText ExpandedInformation; // empty: no expando button
    TTaskDialogText Footer;              // empty: no footer strip
    String VerificationText;             // empty: no check box
    String CollapsedControlText = u"See details";
    String ExpandedControlText = u"Hide details";
    bool ExpandFooterArea = false;
    bool Expanded = false;
    bool ProgressBar = false;
    bool MainIcon = false;
    bool FooterIcon = false;
    bool CommandLinks = false;
    bool CommandLinkIcons = true;
    // Push button captions or command link texts (caption, LF, note) in record order.
    std::vector<String> Buttons;
    // Common button captions left to right (OK, Yes, No, Cancel, Retry, Close, those shown).
    std::vector<String> CommonButtons;
    std::vector<String> RadioButtons;
};

// A text placed: its rectangle (the column's width, the laid-out height) and the extent the
// measurer gave it; plain texts keep their lines, which the label paints as they are.
struct TTaskDialogTextBox {
    TRect Rect;
    TSize Extent;
    std::vector<String> Lines; // plain texts only
    int LineHeight = 0;
    // Shorter than its text: the page did not fit the work area even at its widest, and this,
    // the tallest text, gave up the difference so that the buttons stay on the screen.
    bool Cut = false;
    bool Shown() const noexcept { return Rect.Width() > 0 && Rect.Height() > 0; }
};

// A button of the strip and the extent of its caption.
struct TTaskDialogButtonBox {
    TRect Rect;
    int CaptionWidth = 0;
};

// A radio button or the check box: the whole control, and the caption's lines.
struct TTaskDialogCheckBox {
    TRect Rect;
    TSize Extent; // of the caption
    int Lines = 0;
};

// Every rectangle is in the client coordinates of the dialog; controls that live inside a strip
// are converted to the strip by the window. A rectangle of an element not shown is empty.
struct TTaskDialogGeometry {
    int Dpi = 96;
    TTaskDialogFonts Fonts;
    TSize Client;
    TRect Window; // in screen pixels, on the work area
    // The client height the texts asked for, before the tallest was cut to the work area.
    int NaturalClientHeight = 0;
    int MinButtonWidth = 0;
    int ButtonPadding = 0; // the width a button adds to its caption
    TTaskDialogGlyph Glyph;

    TRect MainIcon;
    TTaskDialogTextBox MainInstruction;
    TTaskDialogTextBox Content;
    TTaskDialogTextBox ExpandedText; // on the form or in its strip
    bool ExpandedTextInStrip = false;
    TRect ProgressBar;
    std::vector<TTaskDialogCheckBox> RadioButtons;
    std::vector<TRect> CommandLinks;

    TRect ButtonStrip;
    // Push buttons (record order) then common buttons (left to right): the order of Rows.
    std::vector<TTaskDialogButtonBox> PushButtons;
    std::vector<TTaskDialogButtonBox> CommonButtons;
    // Each row: indexes into push buttons followed by common buttons, left to right.
    std::vector<std::vector<int>> ButtonRows;
    TRect Expando;
    TTaskDialogCheckBox Verification;

    TRect FooterStrip;
    TRect FooterIcon;
    TTaskDialogTextBox FooterText;
    TRect ExpandedStrip;
};

TTaskDialogGeometry LayoutTaskDialog(const TTaskDialogDescription& description,
                                     IQVXHTMLMeasurer& measurer);

// --- Clipboard -----------------------------------------------------------------------------

struct TTaskDialogTextParts {
    String Caption;
    String MainInstruction;
    String Content;
    std::vector<String> ButtonCaptions; // left to right
    String ExpandedText;
    String Footer;
};

// Sections between lines of 27 hyphens, CR LF between lines, none at the end; the button
// captions joined by single spaces with every "&" removed.
String TaskDialogClipboardText(const TTaskDialogTextParts& parts);

} // namespace qvx
