#include <taskdialog/QVXTaskDialogColors.h>

#include <platform/system/Handles.h>

#include <windows.h>

#include <uxtheme.h>

namespace qvx {

namespace {

// The visual style's classes, parts and property of the main instruction's colour: the text
// style class has it on Vista's and later styles, the task dialog class on some others.
constexpr int kTextMainInstruction = 1;       // TEXTSTYLE, TEXT_MAININSTRUCTION
constexpr int kDialogMainInstructionPane = 2; // TASKDIALOG, TDLG_MAININSTRUCTIONPANE
constexpr int kTextColorProperty = 3803;      // TMT_TEXTCOLOR

TColor SysColor(int index) {
    return static_cast<TColor>(::GetSysColor(index));
}

TColor ThemeColor(const wchar_t* themeClass, int part) {
    TThemeHandle theme(::OpenThemeData(nullptr, themeClass));
    if (!theme.Valid())
        return clNone;
    COLORREF color = 0;
    if (FAILED(::GetThemeColor(theme.Get(), part, 0, kTextColorProperty, &color)))
        return clNone;
    return static_cast<TColor>(color);
}

TColor ThemeMainInstructionColor() {
    if (!::IsThemeActive() || !::IsAppThemed())
        return clNone;
    const TColor text = ThemeColor(L"TEXTSTYLE", kTextMainInstruction);
    return text != clNone ? text : ThemeColor(L"TASKDIALOG", kDialogMainInstructionPane);
}

} // namespace

TTaskDialogSystemColors QVXSystemTaskDialogColors() {
    TTaskDialogSystemColors s;
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    s.HighContrast = ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                     (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
    s.ThemeMainInstruction = s.HighContrast ? clNone : ThemeMainInstructionColor();
    s.Window = SysColor(COLOR_WINDOW);
    s.WindowText = SysColor(COLOR_WINDOWTEXT);
    s.ButtonFace = SysColor(COLOR_BTNFACE);
    s.ButtonText = SysColor(COLOR_BTNTEXT);
    s.HotLight = SysColor(COLOR_HOTLIGHT);
    s.Highlight = SysColor(COLOR_HIGHLIGHT);
    s.HighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
    s.GrayText = SysColor(COLOR_GRAYTEXT);
    return s;
}

} // namespace qvx
