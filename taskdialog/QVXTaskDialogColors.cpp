/*
 * Computes relative luminance and contrast ratios from packed red-green-blue colours, and uses
 * them to pick the main instruction's colour. It then maps one set of system colours onto every
 * colour the dialog paints. QVXResolveTaskDialogColors is the entry point. It calls
 * QVXMainInstructionColor only outside high contrast, and that function in turn uses
 * QVXContrastRatio.
 */
#include <taskdialog/QVXTaskDialogColors.h>

#include <algorithm>
#include <cmath>

namespace qvx {

namespace {

double Linear(int channel) {
    const double c = channel / 255.0;
    // Undoes the sRGB transfer curve, mapping channel 0 to 0 and 255 to 1, so that luminance is
    // weighted on linear light.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double QVXRelativeLuminance(TColor rgb) {
    const auto value = static_cast<std::uint32_t>(rgb);
    // Red is bits 0-7, green 8-15 and blue 16-23; the top byte is never read.
    return 0.2126 * Linear(static_cast<int>(value & 0xFF)) +
           0.7152 * Linear(static_cast<int>((value >> 8) & 0xFF)) +
           0.0722 * Linear(static_cast<int>((value >> 16) & 0xFF));
}

double QVXContrastRatio(TColor a, TColor b) {
    const double la = QVXRelativeLuminance(a);
    const double lb = QVXRelativeLuminance(b);
    // The 0.05 keeps the ratio finite for black: white on black gives (1 + 0.05) / (0 + 0.05) =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TColor QVXMainInstructionColor(TColor themeColor, TColor hotLight, TColor windowText,
                               TColor background) {
    if (themeColor != clNone)
        return themeColor;
    // The hot-light colour must reach 4.5 against the actual background, so a dark window scheme
    // can still fall back to window text.
    return QVXContrastRatio(hotLight, background) >= kQVXMinTextContrast ? hotLight : windowText;
}

TTaskDialogColors QVXResolveTaskDialogColors(const TTaskDialogSystemColors& system) {
    TTaskDialogColors colors;
    // The window colours and the command links' background follow the system in both branches
    // below.
    colors.HighContrast = system.HighContrast;
    colors.Window = system.Window;
    colors.WindowText = system.WindowText;
    colors.CommandLink.Background = system.Window;
    if (!system.HighContrast) {
        colors.MainInstruction = QVXMainInstructionColor(
            system.ThemeMainInstruction, system.HotLight, system.WindowText, system.Window);
        colors.StripText = system.WindowText;
        // The strips, frame, links and command links keep the dialog's own look.
        return colors;
    }
    // The user chose these colours to read at all: no colour of our own, and the theme's
    // main-instruction colour (made for its light background) is left out too.
    colors.MainInstruction = system.WindowText;
    colors.Strip = system.ButtonFace;
    colors.StripText = system.ButtonText;
    colors.Frame = system.WindowText;
    colors.Link = system.HotLight;
    colors.SelectedLink = system.HighlightText;
    colors.SelectedLinkBackground = system.Highlight;
    TQVXCommandLinkColors& link = colors.CommandLink;
    link.Caption = system.HotLight;
    link.CaptionDisabled = system.GrayText;
    link.Note = system.WindowText;
    link.NoteDisabled = system.GrayText;
    link.DefaultFrame = system.Highlight;
    link.HotFrame = system.Highlight;
    link.PressedFrame = system.WindowText;
    return colors;
}

} // namespace qvx
