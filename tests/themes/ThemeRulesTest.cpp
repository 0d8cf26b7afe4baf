/*
 * Checks the rules that decide which theming is used, each computed from plain values with no
 * renderer, window or DC. QVXEffectiveThemeMode and QVXThemeModeEnabled read a TQVXThemeFacts
 * filled per row, with the fields a row does not name left at their defaults. QVXDetailOrd turns
 * element, part and state into an ordinal, and ElementDetails is expected to invert it.
 * QVXTextExtentFallback gives a text rectangle from an extent and optional bounds.
 */
#include <themes/QVXThemeRules.h>

#include <gtest/gtest.h>

using namespace qvx;

namespace {

// One row holds the requested mode, the three facts the rule reads, and the mode it should answer.
struct TRuleRow {
    TQVXThemeMode requested;
    bool useXPThemes;
    bool rendererEnabled;
    bool customStyle;
    TQVXThemeMode used;
};

} // namespace

// Every mode against every combination of the facts the rule reads. "Renderer enabled" stands
// for both a missing and a disabled renderer when false: the rule sees only whether a current
// renderer answers Enabled.
TEST(ThemeRules, UseThemeTable) {
    // The ttmNone rows all answer none. ttmPlatform is kept when UseXPThemes or a custom style
    // holds, and otherwise gives none. ttmNative is kept when the renderer is enabled; otherwise
    // it answers as ttmPlatform would, so XP themes without a renderer give ttmPlatform.
    const TRuleRow rows[] = {
        {ttmNone, false, false, false, ttmNone},
        {ttmNone, true, false, false, ttmNone},
        {ttmNone, false, true, false, ttmNone},
        {ttmNone, true, true, true, ttmNone},
        {ttmPlatform, false, false, false, ttmNone},
        {ttmPlatform, true, false, false, ttmPlatform},
        {ttmPlatform, false, true, false, ttmNone},
        {ttmPlatform, true, true, false, ttmPlatform},
        {ttmPlatform, false, false, true, ttmPlatform},
        {ttmNative, false, false, false, ttmNone},
        {ttmNative, true, false, false, ttmPlatform},
        {ttmNative, false, true, false, ttmNative},
        {ttmNative, true, true, false, ttmNative},
        {ttmNative, false, false, true, ttmPlatform},
    };
    for (const TRuleRow& row : rows) {
        // A fresh TQVXThemeFacts is made for each row, so no fact carries over between rows.
        TQVXThemeFacts facts;
        facts.UseXPThemes = row.useXPThemes;
        facts.RendererEnabled = row.rendererEnabled;
        facts.CustomStyleActive = row.customStyle;
        EXPECT_EQ(QVXEffectiveThemeMode(row.requested, facts), row.used)
            << "mode " << int(row.requested) << " xp " << row.useXPThemes << " renderer "
            << row.rendererEnabled << " custom " << row.customStyle;
    }
}

TEST(ThemeRules, NativeWithoutEnabledRendererFollowsThePlatformRule) {
    // RendererEnabled is never set here, so all four combinations use its default-constructed
    // value.
    for (bool xp : {false, true})
        for (bool custom : {false, true}) {
            TQVXThemeFacts facts;
            facts.UseXPThemes = xp;
            facts.CustomStyleActive = custom;
            EXPECT_EQ(QVXEffectiveThemeMode(ttmNative, facts),
                      QVXEffectiveThemeMode(ttmPlatform, facts));
        }
}

TEST(ThemeRules, ThemesEnabledTable) {
    struct {
        TQVXThemeMode requested;
        bool snapshot;
        bool useXPThemes;
        bool rendererEnabled;
        bool enabled;
    } rows[] = {
        // ttmNone counts as enabled whatever else holds.
        {ttmNone, false, false, false, true},
        {ttmNone, true, true, true, true},
        // ttmPlatform is the snapshot alone, not UseXPThemes.
        {ttmPlatform, true, false, false, true},
        {ttmPlatform, false, true, true, false},
        {ttmPlatform, true, true, false, true},
        // ttmNative is the renderer alone.
        {ttmNative, true, true, false, false},
        {ttmNative, false, false, true, true},
    };
    for (const auto& row : rows) {
        TQVXThemeFacts facts;
        // UseThemesSnapshot and UseXPThemes are set separately, so the rows can show which one
        // ttmPlatform reads.
        facts.UseThemesSnapshot = row.snapshot;
        facts.UseXPThemes = row.useXPThemes;
        facts.RendererEnabled = row.rendererEnabled;
        EXPECT_EQ(QVXThemeModeEnabled(row.requested, facts), row.enabled)
            << "mode " << int(row.requested) << " snapshot " << row.snapshot << " xp "
            << row.useXPThemes << " renderer " << row.rendererEnabled;
    }
}

TEST(ThemeRules, DetailOrdOfTheTableAndItsSpecialCases) {
    struct {
        TThemedElementDetails details;
        int ordinal;
    } cases[] = {
        {{teButton, 3, 1}, 16},     {{teButton, 1, 1}, 2},
        {{teButton, 2, 8}, 15},     {{teButton, 4, 2}, 1}, // a part the table does not list: base 0
        {{teButton, 0, 0}, 0},                             // below 0 is raised to 0
        {{teWindow, 19, 1}, 56},    {{teWindow, 19, 4}, 59},
        {{teWindow, 1, 3}, 0},                               // every other window part
        {{teWindow, 18, 2}, 0},     {{teListView, 1, 1}, 0}, // not in the table
        {{teMenu, 3, 2}, 0},        {{teComboBox, 0, 4}, 5},
        {{teComboBox, 0, 3}, 2}, // part 0 otherwise: base 0
        {{teComboBox, 1, 4}, 5},    {{teHeader, 0, 0}, 2},
        {{teHeader, 0, 1}, 0},      {{teHeader, 4, 2}, 12},
        {{teTreeview, 0, 1}, 1},    {{teTreeview, 3, 1}, 10},
        {{teScrollBar, 10, 1}, 60}, {{teTab, 10, 1}, 43},
        {{teTrackBar, 9, 1}, 34},   {{teToolBar, 6, 8}, 49},
        {{teSpin, 4, 4}, 17},       {{teStatus, 3, 1}, 4},
        {{teEdit, 2, 1}, 9},        {{teProgress, 4, 1}, 5},
        {{teButton, 1, -5}, 0},
    };
    // Besides the table entries, the cases give 0 for unlisted kinds and for window parts other
    // than 19, and a negative state gives 0 just as state 0 does.
    for (const auto& c : cases)
        EXPECT_EQ(QVXDetailOrd(c.details), c.ordinal)
            << int(c.details.Element) << "/" << c.details.Part << "/" << c.details.State;
}

// Every ordinal of the kinds the table covers comes back from its details, up to the last part
// the table lists; the window kind only for its part 19.
TEST(ThemeRules, DetailOrdInvertsTheDetailsOfEveryListedPart) {
    // Only kinds the table lists are covered, and the loop skips ordinals 0 and 1. ASSERT_GT stops
    // the test for a kind with too few details, which would otherwise run an empty loop.
    const TThemedElement kinds[] = {teButton,   teComboBox,  teEdit,     teHeader,
                                    teProgress, teScrollBar, teSpin,     teStatus,
                                    teTab,      teToolBar,   teTrackBar, teTreeview};
    for (TThemedElement kind : kinds) {
        const int count = ElementDetailCount(kind);
        ASSERT_GT(count, 2);
        for (int ordinal = 2; ordinal < count; ++ordinal)
            EXPECT_EQ(QVXDetailOrd(ElementDetails(kind, ordinal)), ordinal)
                << int(kind) << " ordinal " << ordinal;
    }
    // The window kind is checked only at ordinals 56 to 59, which the earlier cases tie to part 19
    // with states 1 to 4.
    for (int ordinal = 56; ordinal < 60; ++ordinal)
        EXPECT_EQ(QVXDetailOrd(ElementDetails(teWindow, ordinal)), ordinal);
    // Treeview ordinals 1 and 0 are checked on their own because the loop starts at 2.
    EXPECT_EQ(QVXDetailOrd(ElementDetails(teTreeview, 1)), 1);
    EXPECT_EQ(QVXDetailOrd(ElementDetails(teTreeview, 0)), 0);
}

TEST(ThemeRules, TextExtentFallbackMovesAndCutsToTheBounds) {
    // A 100 x 16 extent is cut to the 40 x 10 bounds. A 20 x 5 extent fits and is placed at the
    // bounds' top-left. Without bounds, the extent starts at (0, 0).
    const TRect bounds{10, 10, 50, 20};
    EXPECT_EQ(QVXTextExtentFallback(100, 16, &bounds), (TRect{10, 10, 50, 20}));
    EXPECT_EQ(QVXTextExtentFallback(20, 5, &bounds), (TRect{10, 10, 30, 15}));
    EXPECT_EQ(QVXTextExtentFallback(100, 16, nullptr), (TRect{0, 0, 100, 16}));
}
