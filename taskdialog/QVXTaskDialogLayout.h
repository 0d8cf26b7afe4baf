// The emulated task dialog's geometry as plain functions: they take what the window knows
// (its flags, which elements it shows, the measured sizes of its controls, the resolution) and
// return positions and sizes; the window moves its controls to them. Nothing here needs a
// window, so the geometry is tested without one.
//
//   TTaskDialogScale          96-dpi pixel constants at the window's resolution
//   TaskDialogIconSizes       large and small icon sizes for a resolution
//   PlaceTaskDialogButtons    common and push buttons right to left, and the widening they need
//   TTaskDialogHorizontal...  the horizontal pass: columns, widths, strips
//   TTaskDialogVertical...    the vertical pass: tops, strip heights, client height
//   TaskDialogClipboardText   the text Ctrl+C copies
#pragma once

#include <platform/Strings.h>

#include <cstdint>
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

// --- Buttons on the button strip ---------------------------------------------------------------

struct TTaskDialogButtonInput {
    int ClientWidth = 0;
    // Widths of the common buttons in creation order (Close, Retry, Cancel, No, Yes, OK, those
    // present) and of the push buttons in record order (none when command links are used).
    std::vector<int> CommonWidths;
    std::vector<int> PushWidths;
    // When both the expanded information and the verification text are present: the larger
    // right edge of the expando button and the verification check box.
    bool HasExpandoAndVerification = false;
    int ExpandoAndVerificationRight = 0;
    TTaskDialogScale Scale;
};

struct TTaskDialogButtonPlacement {
    int ClientWidth = 0;          // after any widening
    std::vector<int> CommonLefts; // same order as the input
    std::vector<int> PushLefts;   // same order as the input
};

TTaskDialogButtonPlacement PlaceTaskDialogButtons(const TTaskDialogButtonInput& input);

// --- Horizontal pass -----------------------------------------------------------------------

struct TTaskDialogHorizontalInput {
    int ClientWidth = 0;
    bool MainIconVisible = false;
    int MainIconWidth = 0;
    // The window's left margin of the text column, kept between passes: it grows by the icon
    // width once and then stays.
    int LeftMargin = 0;
    bool FooterIconVisible = false;
    int FooterIconWidth = 0;
    TTaskDialogScale Scale;
};

struct TTaskDialogHorizontal {
    int LeftMargin = 0;      // the new value of the window's left margin
    int CalculatedWidth = 0; // text column width plus one padding
    int MainIconLeft = 0;
    int TextLeft = 0;  // main instruction, content, expanded text on the form, progress
    int TextWidth = 0; //   bar and command links
    int RadioLeft = 0;
    int RadioWidth = 0;
    int StripLeft = 0; // button, footer and expanded-information strips
    int StripWidth = 0;
    int FooterIconLeft = 0;
    int FooterTextLeft = 0;
    int FooterTextWidth = 0;
    int ExpandedPanelTextLeft = 0; // the expanded text inside its strip (footer-area mode)
    int ExpandedPanelTextWidth = 0;
};

TTaskDialogHorizontal LayoutTaskDialogHorizontal(const TTaskDialogHorizontalInput& input);

// --- Vertical pass -------------------------------------------------------------------------

struct TTaskDialogRadioInput {
    int SingleLineHeight = 0;
    int CaptionLength = 0; // in characters: every 70 add a line
};

struct TTaskDialogVerticalInput {
    int MainInstructionHeight = 0;
    int ContentHeight = 0;
    int ExpandedTextHeight = 0;
    bool ExpandFooterArea = false;  // the expanded text lives in a strip below the footer
    bool Expanded = false;          // the expando button is checked
    bool ExpandedByDefault = false; // the record's flag, which also shows the text on the form
    bool ProgressShown = false;
    int ProgressHeight = 0;
    std::vector<TTaskDialogRadioInput> Radios;
    std::vector<int> CommandLinkHeights; // empty when push buttons are used
    int ExpandoHeight = 0;
    bool ExpandoVisible = false;
    int CheckBoxHeight = 0;
    bool CheckBoxVisible = false;
    bool FooterVisible = false;
    int FooterTextHeight = 0;
    int FooterIconHeight = 0;
    TTaskDialogScale Scale;
};

struct TTaskDialogVertical {
    int MainIconTop = 0;
    int MainInstructionTop = 0;
    int ContentTop = 0;
    bool ExpandedTextOnForm = false;
    int ExpandedTextTop = 0;
    int ProgressTop = 0;
    std::vector<int> RadioTops;
    std::vector<int> RadioHeights;
    std::vector<int> CommandLinkTops;
    int ButtonTop = 0; // push and common buttons, inside the button strip
    int ButtonPanelTop = 0;
    int ButtonPanelHeight = 0;
    int ExpandoTop = 0;  // inside the button strip
    int CheckBoxTop = 0; // inside the button strip
    int FooterPanelTop = 0;
    int FooterPanelHeight = 0;
    int FooterTextTop = 0; // inside the footer strip
    int FooterIconTop = 0;
    bool ExpandedPanelShown = false;
    int ExpandedPanelTop = 0;
    int ExpandedPanelHeight = 0;
    int ExpandedPanelTextTop = 0;
    int ClientHeight = 0;
};

TTaskDialogVertical LayoutTaskDialogVertical(const TTaskDialogVerticalInput& input);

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
