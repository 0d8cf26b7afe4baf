// The element kinds of the platform's style services and their detail enumerations, portable.
//
//   TThemedElement          the element kinds (teButton 0 ... teWindow 31), one per theme class
//   TThemedElementDetails   element kind, theme part and theme state: what a theme call draws
//   TThemedButton ...       one enumeration per element kind that has one (ThemedElementEnums.inc):
//                           DontCare, Root, then each part's states in order
//   TThemedElementOf<E>     the element kind of a detail enumeration
//   ThemeClassName          the theme class the visual-styles library knows the kind by
//   ElementDetails          (kind, ordinal) to details; GetElementDetails for each enumeration
//   ElementDetailCount      how many ordinals a kind's enumeration has
#pragma once

#include <cstdint>

namespace qvx {

enum TThemedElement : std::uint8_t {
    teButton = 0,
    teClock = 1,
    teComboBox = 2,
    teDatePicker = 3,
    teEdit = 4,
    teExplorerBar = 5,
    teFlyOut = 6,
    teHeader = 7,
    teLink = 8,
    teListView = 9,
    teMenu = 10,
    teMenuBand = 11,
    teMonthCal = 12,
    teNavigation = 13,
    tePage = 14,
    teProgress = 15,
    teRebar = 16,
    teScrollBar = 17,
    teSpin = 18,
    teStartPanel = 19,
    teStatus = 20,
    teTab = 21,
    teTaskBand = 22,
    teTaskBar = 23,
    teTaskDialog = 24,
    teTextStyle = 25,
    teToolBar = 26,
    teToolTip = 27,
    teTrackBar = 28,
    teTrayNotify = 29,
    teTreeview = 30,
    teWindow = 31,
};
constexpr int ThemedElementCount = 32;

struct TThemedElementDetails {
    TThemedElement Element = teButton;
    std::int32_t Part = 0;
    std::int32_t State = 0;
    friend constexpr bool operator==(const TThemedElementDetails&,
                                     const TThemedElementDetails&) = default;
};

template <typename Enumeration> struct TThemedElementOf;

#include <platform/graphics/ThemedElementEnums.inc>

// Upper-case class name ("BUTTON"); empty for a value outside the enumeration.
const char16_t* ThemeClassName(TThemedElement element);

// The number of ordinals of the kind's enumeration; 0 for the kinds without one (teDatePicker,
// teFlyOut, teLink, teMenuBand, teMonthCal, teNavigation, teTaskDialog, teTextStyle).
int ElementDetailCount(TThemedElement element);

// Ordinal 0 ("DontCare") is part 0, state 0; 1 ("Root") part 0, state 1; the others the part
// and state they name. An ordinal outside the enumeration, or a kind without one, gives the
// kind with part 0 and state 0.
TThemedElementDetails ElementDetails(TThemedElement element, int ordinal);

template <typename Enumeration>
TThemedElementDetails GetElementDetails(Enumeration detail) requires requires {
    TThemedElementOf<Enumeration>::Value;
}
{ return ElementDetails(TThemedElementOf<Enumeration>::Value, static_cast<int>(detail)); }

} // namespace qvx
