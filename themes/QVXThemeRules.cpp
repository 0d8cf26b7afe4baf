/*
 * Decides which theme mode a request is drawn in and whether it counts as enabled, maps element
 * details back to detail ordinals, and measures text when no theme can. Each function works only
 * on the values passed in. The theme services gather a TQVXThemeFacts and pass it to the two mode
 * functions. They use QVXDetailOrd and QVXTextExtentFallback directly.
 */
#include <themes/QVXThemeRules.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace qvx {

TQVXThemeMode QVXEffectiveThemeMode(TQVXThemeMode requested, const TQVXThemeFacts& facts) {
    // A ttmNative request without an enabled renderer falls through to the platform check. With
    // UseXPThemes set it comes out as ttmPlatform, and otherwise as ttmNone.
    if (requested == ttmNative && facts.RendererEnabled)
        return ttmNative;
    if (requested == ttmNone)
        return ttmNone;
    return (facts.UseXPThemes || facts.CustomStyleActive) ? ttmPlatform : ttmNone;
}

bool QVXThemeModeEnabled(TQVXThemeMode requested, const TQVXThemeFacts& facts) {
    switch (requested) {
    case ttmNone:
        return true;
    case ttmPlatform:
        return facts.UseThemesSnapshot;
    case ttmNative:
        return facts.RendererEnabled;
    }
    // Reached only by a value outside the three enumerators.
    return false;
}

namespace {

struct TPartBase {
    int Part;
    int Base;
};

struct TElementBases {
    TThemedElement Element;
    // Each pair maps a part number to the ordinal where that part's states begin in the element's
    // detail enumeration.
    std::initializer_list<TPartBase> Bases;
};

const TElementBases DetailBases[] = {
    {teButton, {{1, 2}, {2, 8}, {3, 16}}},
    {teComboBox, {{1, 2}}},
    {teEdit, {{1, 2}, {2, 9}}},
    {teHeader, {{1, 2}, {2, 5}, {3, 8}, {4, 11}}},
    {teProgress, {{1, 2}, {2, 3}, {3, 4}, {4, 5}}},
    {teScrollBar,
     {{1, 2}, {2, 22}, {3, 26}, {4, 30}, {5, 35}, {6, 40}, {7, 45}, {8, 50}, {9, 55}, {10, 60}}},
    {teSpin, {{1, 2}, {2, 6}, {3, 10}, {4, 14}}},
    {teStatus, {{1, 2}, {2, 3}, {3, 4}}},
    {teTab,
     {{1, 2}, {2, 7}, {3, 12}, {4, 17}, {5, 22}, {6, 27}, {7, 32}, {8, 37}, {9, 42}, {10, 43}}},
    {teToolBar, {{1, 2}, {2, 10}, {3, 18}, {4, 26}, {5, 34}, {6, 42}}},
    {teTrackBar,
     {{1, 2}, {2, 3}, {3, 4}, {4, 9}, {5, 14}, {6, 19}, {7, 24}, {8, 29}, {9, 34}, {10, 35}}},
    {teTreeview, {{0, 1}, {1, 2}, {2, 8}, {3, 10}}},
    {teWindow, {{19, 56}}},
};

} // namespace

int QVXDetailOrd(const TThemedElementDetails& details) {
    const int part = details.Part;
    const int state = details.State;
    if (details.Element == teComboBox && part == 0 && state == 4)
        return 5;
    if (details.Element == teHeader && part == 0 && state == 0)
        return 2;
    if (details.Element == teWindow && part != 19)
        return 0;
    for (const TElementBases& element : DetailBases) {
        if (element.Element != details.Element)
            continue;
        int base = 0;
        // Every entry is scanned and the last one matching the part wins. An unlisted part keeps
        // base 0, so state 1 gives 0.
        for (const TPartBase& entry : element.Bases)
            if (entry.Part == part)
                base = entry.Base;
        // Widened so that a state near the int limit cannot overflow. Example: teButton part 2
        // state 3 gives 8 + 3 - 1 = 10, and part 9 state 0 gives -1, which is clamped to 0.
        const long long ordinal = static_cast<long long>(base) + state - 1;
        return static_cast<int>(std::clamp<long long>(ordinal, 0, INT32_MAX));
    }
    return 0;
}

TRect QVXTextExtentFallback(int width, int height, const TRect* bounding) {
    TRect extent{0, 0, width, height};
    if (!bounding)
        return extent;
    extent.Left += bounding->Left;
    extent.Right += bounding->Left;
    extent.Top += bounding->Top;
    extent.Bottom += bounding->Top;
    // Example: 50 x 10 in (5, 5, 40, 100) gives (5, 5, 40, 15).
    extent.Right = std::min(extent.Right, bounding->Right);
    extent.Bottom = std::min(extent.Bottom, bounding->Bottom);
    return extent;
}

} // namespace qvx
