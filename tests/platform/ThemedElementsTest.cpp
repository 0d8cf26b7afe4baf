/*
 * Checks the themed element tables. Each kind has an ordinal and a theme class name, a count of
 * detail values, and a mapping from each detail value to a part and state. Kinds without a detail
 * enumeration report 0 details. Any ordinal outside a kind's enumeration gives the whole element
 * (part 0, state 0), as does an unknown kind. Also checks Scale, which converts a value meant for
 * 96 dpi to another dpi.
 */
#include <platform/graphics/Dpi.h>
#include <platform/graphics/ThemedElements.h>

#include <gtest/gtest.h>

#include <string>

using namespace qvx;

TEST(ThemedElements, KindsHaveThePlatformsOrdinalsAndClassNames) {
    struct {
        TThemedElement element;
        int ordinal;
        const char16_t* className;
    } cases[] = {
        {teButton, 0, u"BUTTON"},
        {teClock, 1, u"CLOCK"},
        {teComboBox, 2, u"COMBOBOX"},
        {teEdit, 4, u"EDIT"},
        {teExplorerBar, 5, u"EXPLORERBAR"},
        {teHeader, 7, u"HEADER"},
        {teListView, 9, u"LISTVIEW"},
        {teMenu, 10, u"MENU"},
        {tePage, 14, u"PAGE"},
        {teProgress, 15, u"PROGRESS"},
        {teRebar, 16, u"REBAR"},
        {teScrollBar, 17, u"SCROLLBAR"},
        {teSpin, 18, u"SPIN"},
        {teStartPanel, 19, u"STARTPANEL"},
        {teStatus, 20, u"STATUS"},
        {teTab, 21, u"TAB"},
        {teTaskBand, 22, u"TASKBAND"},
        {teTaskBar, 23, u"TASKBAR"},
        {teToolBar, 26, u"TOOLBAR"},
        {teToolTip, 27, u"TOOLTIP"},
        {teTrackBar, 28, u"TRACKBAR"},
        {teTrayNotify, 29, u"TRAYNOTIFY"},
        {teTreeview, 30, u"TREEVIEW"},
        {teWindow, 31, u"WINDOW"},
    };
    // Each listed kind has more than two details, unlike the kinds in the next test, which have
    // none.
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.element), c.ordinal);
        EXPECT_EQ(std::u16string(ThemeClassName(c.element)), c.className) << c.ordinal;
        EXPECT_GT(ElementDetailCount(c.element), 2) << c.ordinal;
    }
    // 200 is no kind, so its class name is empty.
    EXPECT_EQ(std::u16string(ThemeClassName(static_cast<TThemedElement>(200))), u"");
}

TEST(ThemedElements, KindsWithoutAnEnumerationHaveNoDetails) {
    for (TThemedElement e : {teDatePicker, teFlyOut, teLink, teMenuBand, teMonthCal, teNavigation,
                             teTaskDialog, teTextStyle}) {
        EXPECT_EQ(ElementDetailCount(e), 0) << int(e);
        // Whatever ordinal is asked, 5 here, these kinds give part 0 and state 0.
        EXPECT_EQ(ElementDetails(e, 5), (TThemedElementDetails{e, 0, 0}));
    }
}

TEST(ThemedElements, DetailsNameTheirPartAndState) {
    struct {
        TThemedElementDetails details;
        TThemedElementDetails expected;
    } cases[] = {
        {GetElementDetails(tbButtonDontCare), {teButton, 0, 0}},
        {GetElementDetails(tbButtonRoot), {teButton, 0, 1}},
        {GetElementDetails(tbPushButtonNormal), {teButton, 1, 1}},
        {GetElementDetails(tbPushButtonDefaultedAnimating), {teButton, 1, 6}},
        {GetElementDetails(tbRadioButtonUncheckedNormal), {teButton, 2, 1}},
        {GetElementDetails(tbRadioButtonCheckedHot), {teButton, 2, 6}},
        {GetElementDetails(tbCheckBoxUncheckedNormal), {teButton, 3, 1}},
        {GetElementDetails(tbCheckBoxCheckedHot), {teButton, 3, 6}},
        {GetElementDetails(tpBar), {teProgress, 1, 1}},
        {GetElementDetails(tpChunk), {teProgress, 3, 1}},
        {GetElementDetails(tsbSizeBoxLeftAlign), {teScrollBar, 10, 2}},
        {GetElementDetails(twSmallCloseButtonNormal), {teWindow, 19, 1}},
        {GetElementDetails(twDialog), {teWindow, 29, 1}},
        {GetElementDetails(ttvBranch), {teTreeview, 3, 1}},
        {GetElementDetails(ttabBody), {teTab, 10, 1}},
    };
    // Details compare as element, part and state. The button's DontCare value is the whole element
    // (state 0), while Root is part 0 with state 1.
    for (const auto& c : cases)
        EXPECT_EQ(c.details, c.expected)
            << int(c.expected.Element) << "/" << c.expected.Part << "/" << c.expected.State;
}

TEST(ThemedElements, OrdinalsOutsideTheEnumerationGiveTheWholeElement) {
    // The count itself is one past the last ordinal, so like -3 it gives the whole element. An
    // unknown kind 99 is passed through unchanged.
    EXPECT_EQ(ElementDetails(teButton, ElementDetailCount(teButton)),
              (TThemedElementDetails{teButton, 0, 0}));
    EXPECT_EQ(ElementDetails(teButton, -3), (TThemedElementDetails{teButton, 0, 0}));
    EXPECT_EQ(ElementDetails(static_cast<TThemedElement>(99), 2),
              (TThemedElementDetails{static_cast<TThemedElement>(99), 0, 0}));
}

TEST(Dpi, ScaleKeeps96DpiValuesAndRoundsHalfAwayFromZero) {
    struct {
        int value;
        int dpi;
        int expected;
    } cases[] = {
        {10, 96, 10},  {13, 96, 13},    {10, 144, 15}, {13, 144, 20}, // 19.5 up
        {11, 120, 14}, {-11, 144, -17},                               // -16.5 away from zero
        {41, 192, 82}, {0, 144, 0},     {7, 0, 7},     {7, -96, 7},
    };
    // Scale multiplies by dpi / 96 and rounds half away from zero: 13 x 144 / 96 = 19.5 becomes
    // 20, and -11 x 1.5 = -16.5 becomes -17. A dpi of 0 or below returns the value unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(Scale(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
}
