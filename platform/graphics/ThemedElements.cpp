/*
 * Maps each element kind to its theme class name, and turns an enumeration ordinal into a theme
 * part and state using the per-kind part tables from the included table file. Each table lists its
 * parts in order with the ordinal of their first state, so the last part's first ordinal plus its
 * state count gives the kind's number of ordinals.
 */
#include <platform/graphics/ThemedElements.h>

#include <span>

namespace qvx {

namespace {

struct TThemedPart {
    std::int16_t Part;
    std::int16_t States;
    std::int32_t First; // ordinal of the part's first state
};
using TThemedParts = std::span<const TThemedPart>;

#include <platform/graphics/ThemedElementTables.inc>

// One part table per element kind, so indexing PartsOfElement by a known kind stays in range.
static_assert(sizeof PartsOfElement / sizeof PartsOfElement[0] == ThemedElementCount);

constexpr const char16_t* ClassNames[ThemedElementCount] = {
    u"BUTTON",     u"CLOCK",      u"COMBOBOX", u"DATEPICKER", u"EDIT",     u"EXPLORERBAR",
    u"FLYOUT",     u"HEADER",     u"LINK",     u"LISTVIEW",   u"MENU",     u"MENUBAND",
    u"MONTHCAL",   u"NAVIGATION", u"PAGE",     u"PROGRESS",   u"REBAR",    u"SCROLLBAR",
    u"SPIN",       u"STARTPANEL", u"STATUS",   u"TAB",        u"TASKBAND", u"TASKBAR",
    u"TASKDIALOG", u"TEXTSTYLE",  u"TOOLBAR",  u"TOOLTIP",    u"TRACKBAR", u"TRAYNOTIFY",
    u"TREEVIEW",   u"WINDOW",
};

// The enumeration is 8 bits wide, so a value cast from 32 to 255 would index past both tables;
// every lookup here checks this first.
bool Known(TThemedElement element) {
    return static_cast<int>(element) < ThemedElementCount;
}

} // namespace

const char16_t* ThemeClassName(TThemedElement element) {
    return Known(element) ? ClassNames[element] : u"";
}

int ElementDetailCount(TThemedElement element) {
    if (!Known(element) || PartsOfElement[element].empty())
        return 0;
    const TThemedPart& last = PartsOfElement[element].back();
    return last.First + last.States;
}

TThemedElementDetails ElementDetails(TThemedElement element, int ordinal) {
    TThemedElementDetails details{element, 0, 0};
    // Ordinal 1 gets state 1 only for kinds that have an enumeration.
    if (ordinal == 1 && ElementDetailCount(element) > 0)
        details.State = 1;
    if (ordinal < 2 || !Known(element))
        return details;
    // Linear search: a part with First 2 and States 4 covers ordinals 2 to 5, so ordinal 4 gives
    // that part with state 3. No match leaves part 0, state 0.
    for (const TThemedPart& part : PartsOfElement[element]) {
        if (ordinal >= part.First && ordinal < part.First + part.States) {
            details.Part = part.Part;
            details.State = ordinal - part.First + 1;
            break;
        }
    }
    return details;
}

} // namespace qvx
