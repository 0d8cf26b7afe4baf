// The rules of the theme services that need no window, portable.
//
//   TQVXThemeFacts           what the theme-mode rule looks at
//   QVXEffectiveThemeMode    the mode a requested one is drawn in (UseTheme)
//   QVXThemeModeEnabled      whether a requested mode counts as themed (ThemesEnabled)
//   QVXDetailOrd             element details back to the ordinal of their detail enumeration
//                            (GetDetailOrd)
//   QVXTextExtentFallback    the measuring fallback of GetThemeTextExtent
#pragma once

#include <core/QVXClass.h>
#include <platform/base/Geometry.h>
#include <platform/graphics/ThemedElements.h>

namespace qvx {

struct TQVXThemeFacts {
    // A renderer is current and its Enabled answers true.
    bool RendererEnabled = false;
    // The application's UseXPThemes getter.
    bool UseXPThemes = false;
    // The platform's style services serve a custom style.
    bool CustomStyleActive = false;
    // The snapshot, taken when the services were made, of whether themes were in use.
    bool UseThemesSnapshot = false;
};

// ttmNative with an enabled renderer stays ttmNative; ttmNone stays ttmNone; anything else is
// ttmPlatform when UseXPThemes or a custom style says so, and ttmNone otherwise.
TQVXThemeMode QVXEffectiveThemeMode(TQVXThemeMode requested, const TQVXThemeFacts& facts);

// ttmNone: true (the unthemed look counts as enabled); ttmPlatform: the snapshot, whatever
// UseXPThemes says; ttmNative: an enabled renderer is current.
bool QVXThemeModeEnabled(TQVXThemeMode requested, const TQVXThemeFacts& facts);

// base + State - 1 with the base of the element's part (0 for a part the table does not list),
// never below 0; 0 for element kinds outside the table. The special cases: a combo box's part 0
// with state 4 gives 5, a header's part 0 with state 0 gives 2, and a window's parts other than
// 19 give 0.
int QVXDetailOrd(const TThemedElementDetails& details);

// The extent of a text width x height measured plainly: (0, 0, width, height), or with a
// bounding rectangle moved to its top-left corner and cut at its right and bottom.
TRect QVXTextExtentFallback(int width, int height, const TRect* bounding);

} // namespace qvx
