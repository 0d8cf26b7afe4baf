// The emulated task dialog's colours as one value, portable: the system's colours go in, every
// colour the dialog paints with comes out, so that a scheme (high contrast, a theme, a poor
// hot-light colour) can be tried without changing the system's settings.
//
//   QVXRelativeLuminance        a colour's relative luminance, 0 (black) to 1 (white), WCAG 2
//   QVXContrastRatio            (lighter + 0.05) / (darker + 0.05): 1 (equal) to 21 (black, white)
//   kQVXMinTextContrast         4.5, the least contrast of normal text
//   TTaskDialogSystemColors     the system's colours and settings the dialog's colours come from
//   TQVXCommandLinkColors       the command link's colours
//   TTaskDialogColors           every colour of the dialog
//   QVXMainInstructionColor     the main instruction's colour rule
//   QVXResolveTaskDialogColors  the dialog's colours from the system's
//   QVXSystemTaskDialogColors   the system's colours and settings now (Windows only)
#pragma once

#include <platform/base/Colors.h>

namespace qvx {

// Colours here are explicit red-green-blue values (red in the low byte); the high byte is
// ignored.
double QVXRelativeLuminance(TColor rgb);
double QVXContrastRatio(TColor a, TColor b);
constexpr double kQVXMinTextContrast = 4.5;

struct TTaskDialogSystemColors {
    bool HighContrast = false;
    // The theme's main-instruction text colour, clNone when there is no theme or it has none.
    TColor ThemeMainInstruction = clNone;
    TColor Window = 0xFFFFFF;
    TColor WindowText = 0x000000;
    TColor ButtonFace = 0xF0F0F0;
    TColor ButtonText = 0x000000;
    TColor HotLight = 0xCC6600;
    TColor Highlight = 0xD77800;
    TColor HighlightText = 0xFFFFFF;
    TColor GrayText = 0x6D6D6D;
};

struct TQVXCommandLinkColors {
    TColor Background = clWindow;
    TColor Caption = 0x911C15; // RGB(21, 28, 145)
    TColor CaptionDisabled = 0xADADAD;
    TColor Note = clBlue;
    TColor NoteDisabled = clRed;
    TColor DefaultFrame = 0xFFEA97; // RGB(151, 234, 255)
    TColor HotFrame = 0xC6C6C6;
    TColor PressedFrame = 0xADADAD;
    bool operator==(const TQVXCommandLinkColors&) const = default;
};

struct TTaskDialogColors {
    bool HighContrast = false;
    TColor Window = 0xFFFFFF;     // the dialog's background, the texts' and command links'
    TColor WindowText = 0x000000; // content, expanded information, radio buttons
    TColor MainInstruction = 0x000000;
    TColor Strip = 0xF0F0F0;     // the button, footer and expanded-information strips
    TColor StripText = 0x000000; // footer, expando button, texts on the strips
    TColor Frame = 0x8C8C8C;     // the one-pixel frame round the client area
    // Links in the texts, and the link that has the focus; clNone: the text engine's own.
    TColor Link = clNone;
    TColor SelectedLink = clNone;
    TColor SelectedLinkBackground = clNone;
    TQVXCommandLinkColors CommandLink;
    bool operator==(const TTaskDialogColors&) const = default;
};

// The theme's colour when it has one; else the hot-light colour when it reaches
// kQVXMinTextContrast against the background; else the window-text colour.
TColor QVXMainInstructionColor(TColor themeColor, TColor hotLight, TColor windowText,
                               TColor background);

// Under high contrast every colour is one of the system's: button face for the strips,
// hot-light for links and command-link captions, highlight for the selected link and the
// command links' frames. Otherwise the dialog's own light look on the system's window colours.
TTaskDialogColors QVXResolveTaskDialogColors(const TTaskDialogSystemColors& system);

#ifdef _WIN32
// The system's colours now: its colour settings, whether high contrast is on, and the active
// visual style's main-instruction colour.
TTaskDialogSystemColors QVXSystemTaskDialogColors();
#endif

} // namespace qvx
