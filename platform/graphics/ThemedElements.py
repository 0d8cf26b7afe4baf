#!/usr/bin/env python3
"""Writes ThemedElementEnums.inc and ThemedElementTables.inc: the detail enumerations of the
style services' element kinds and the table from each ordinal to its theme part and state.

Each enumeration starts with "DontCare" (part 0, state 0) and "Root" (part 0, state 1); then
come the parts in the order listed, each with its states from 1 up. The parts and state counts
are the visual-styles library's (vsstyle.h); where the library grew a part's states in later
versions, the count kept here is the one the ordinals of the theme services' GetDetailOrd table
expect, so that the two agree. Run it from any folder, then clang-format the two files:
  python3 platform/graphics/ThemedElements.py && clang-format -i platform/graphics/ThemedElement*.inc
"""
import os

# (enumeration, member prefix, element kind, element name in DontCare/Root, parts)
# parts: (number, name, states); a single-state part has the state list [None].
ONE = [None]
NHPD = ["Normal", "Hot", "Pressed", "Disabled"]
NHP = ["Normal", "Hot", "Pressed"]
CAPTION = ["Active", "Inactive", "Disabled"]
FRAME = ["Active", "Inactive"]
WBUTTON = ["Normal", "Hot", "Pushed", "Disabled"]
TRACK = ["Normal", "Hot", "Pressed", "Disabled", "Hover"]
THUMB = ["Normal", "Hot", "Pressed", "Focused", "Disabled"]
TOOL = ["Normal", "Hot", "Pressed", "Disabled", "Checked", "HotChecked", "NearHot", "OtherSideHot"]
TAB = ["Normal", "Hot", "Selected", "Disabled", "Focused"]
CHECK = [k + s for k in ("Unchecked", "Checked", "Mixed", "Implicit", "Excluded")
         for s in ("Normal", "Hot", "Pressed", "Disabled")]
RADIO = [k + s for k in ("Unchecked", "Checked") for s in ("Normal", "Hot", "Pressed", "Disabled")]
ARROWS = [d + s for d in ("Up", "Down", "Left", "Right") for s in NHPD] + \
    ["UpHover", "DownHover", "LeftHover", "RightHover"]
SIZEBOX = ["RightAlign", "LeftAlign", "TopRightAlign", "TopLeftAlign", "HalfBottomRightAlign",
           "HalfBottomLeftAlign", "HalfTopRightAlign", "HalfTopLeftAlign"]
ITEM = ["Normal", "Hot", "Selected", "Disabled", "SelectedNotFocus", "HotSelected"]

ENUMS = [
    ("TThemedButton", "tb", "teButton", "Button", [
        (1, "PushButton", ["Normal", "Hot", "Pressed", "Disabled", "Defaulted",
                           "DefaultedAnimating"]),
        (2, "RadioButton", RADIO),
        (3, "CheckBox", CHECK)]),
    ("TThemedClock", "tc", "teClock", "Clock", [(1, "Time", ONE)]),
    ("TThemedComboBox", "tcb", "teComboBox", "ComboBox", [(1, "DropDownButton", NHPD)]),
    ("TThemedEdit", "ted", "teEdit", "Edit", [
        (1, "EditText", ["Normal", "Hot", "Selected", "Disabled", "Focused", "ReadOnly",
                         "Assist"]),
        (2, "Caret", ONE)]),
    ("TThemedExplorerBar", "teb", "teExplorerBar", "ExplorerBar", [
        (1, "HeaderBackground", ONE), (2, "HeaderClose", NHP),
        (3, "HeaderPin", NHP + ["SelectedNormal", "SelectedHot", "SelectedPressed"]),
        (4, "IEBarMenu", NHP), (5, "NormalGroupBackground", ONE), (6, "NormalGroupCollapse", NHP),
        (7, "NormalGroupExpand", NHP), (8, "NormalGroupHead", ONE),
        (9, "SpecialGroupBackground", ONE), (10, "SpecialGroupCollapse", NHP),
        (11, "SpecialGroupExpand", NHP), (12, "SpecialGroupHead", ONE)]),
    ("TThemedHeader", "th", "teHeader", "Header", [
        (1, "HeaderItem", NHP), (2, "HeaderItemLeft", NHP), (3, "HeaderItemRight", NHP),
        (4, "HeaderSortArrow", ["SortedUp", "SortedDown"])]),
    ("TThemedListview", "tlv", "teListView", "ListView", [
        (1, "ListItem", ITEM), (2, "ListGroup", ONE), (3, "ListDetail", ONE),
        (4, "ListSortedDetail", ONE), (5, "EmptyText", ONE)]),
    ("TThemedMenu", "tm", "teMenu", "Menu", [
        (1, "MenuItem", ["Normal", "Selected", "Demoted"]),
        (2, "MenuDropDown", ["Normal", "Selected", "Demoted"]),
        (3, "MenuBarItem", ["Normal", "Selected", "Demoted"]),
        (4, "MenuBarDropDown", ["Normal", "Selected", "Demoted"]),
        (5, "Chevron", ["Normal", "Selected", "Demoted"]),
        (6, "Separator", ["Normal", "Selected", "Demoted"])]),
    ("TThemedPage", "tpg", "tePage", "Page", [
        (1, "Up", NHPD), (2, "Down", NHPD), (3, "UpHorz", NHPD), (4, "DownHorz", NHPD)]),
    ("TThemedProgress", "tp", "teProgress", "Progress", [
        (1, "Bar", ONE), (2, "BarVert", ONE), (3, "Chunk", ONE), (4, "ChunkVert", ONE)]),
    ("TThemedRebar", "trb", "teRebar", "Rebar", [
        (1, "Gripper", ONE), (2, "GripperVert", ONE), (3, "Band", ONE), (4, "Chevron", NHP),
        (5, "ChevronVert", NHP)]),
    ("TThemedScrollBar", "tsb", "teScrollBar", "ScrollBar", [
        (1, "ArrowBtn", ARROWS), (2, "ThumbBtnHorz", NHPD), (3, "ThumbBtnVert", NHPD),
        (4, "LowerTrackHorz", TRACK), (5, "UpperTrackHorz", TRACK), (6, "LowerTrackVert", TRACK),
        (7, "UpperTrackVert", TRACK), (8, "GripperHorz", TRACK), (9, "GripperVert", TRACK),
        (10, "SizeBox", SIZEBOX)]),
    ("TThemedSpin", "tsp", "teSpin", "Spin", [
        (1, "Up", NHPD), (2, "Down", NHPD), (3, "UpHorz", NHPD), (4, "DownHorz", NHPD)]),
    ("TThemedStartPanel", "tspn", "teStartPanel", "StartPanel", [
        (1, "UserPane", ONE), (2, "MorePrograms", ONE), (3, "MoreProgramsArrow", NHP),
        (4, "ProgList", ONE), (5, "ProgListSeparator", ONE), (6, "PlacesList", ONE),
        (7, "PlacesListSeparator", ONE), (8, "LogOff", ONE), (9, "LogOffButtons", NHP),
        (10, "UserPicture", ONE), (11, "Preview", ONE)]),
    ("TThemedStatus", "tst", "teStatus", "Status", [
        (1, "Pane", ONE), (2, "GripperPane", ONE), (3, "Gripper", ONE)]),
    ("TThemedTab", "ttab", "teTab", "Tab", [
        (1, "TabItem", TAB), (2, "TabItemLeftEdge", TAB), (3, "TabItemRightEdge", TAB),
        (4, "TabItemBothEdge", TAB), (5, "TopTabItem", TAB), (6, "TopTabItemLeftEdge", TAB),
        (7, "TopTabItemRightEdge", TAB), (8, "TopTabItemBothEdge", TAB), (9, "Pane", ONE),
        (10, "Body", ONE)]),
    ("TThemedTaskBand", "ttbd", "teTaskBand", "TaskBand", [
        (1, "GroupCount", ONE), (2, "FlashButton", ONE), (3, "FlashButtonGroupMenu", ONE)]),
    ("TThemedTaskBar", "ttkb", "teTaskBar", "TaskBar", [
        (1, "BackgroundBottom", ONE), (2, "BackgroundRight", ONE), (3, "BackgroundTop", ONE),
        (4, "BackgroundLeft", ONE), (5, "SizingBarBottom", ONE), (6, "SizingBarRight", ONE),
        (7, "SizingBarTop", ONE), (8, "SizingBarLeft", ONE)]),
    ("TThemedToolBar", "ttb", "teToolBar", "ToolBar", [
        (1, "Button", TOOL), (2, "DropDownButton", TOOL), (3, "SplitButton", TOOL),
        (4, "SplitButtonDropDown", TOOL), (5, "Separator", TOOL), (6, "SeparatorVert", TOOL)]),
    ("TThemedToolTip", "ttt", "teToolTip", "ToolTip", [
        (1, "Standard", ["Normal", "Link"]), (2, "StandardTitle", ["Normal", "Link"]),
        (3, "Balloon", ["Normal", "Link"]), (4, "BalloonTitle", ["Normal", "Link"]),
        (5, "Close", NHP)]),
    ("TThemedTrackBar", "ttrb", "teTrackBar", "TrackBar", [
        (1, "Track", ONE), (2, "TrackVert", ONE), (3, "Thumb", THUMB), (4, "ThumbBottom", THUMB),
        (5, "ThumbTop", THUMB), (6, "ThumbVert", THUMB), (7, "ThumbLeft", THUMB),
        (8, "ThumbRight", THUMB), (9, "Tics", ONE), (10, "TicsVert", ONE)]),
    ("TThemedTrayNotify", "ttn", "teTrayNotify", "TrayNotify", [
        (1, "Background", ONE), (2, "AnimBackground", ONE)]),
    ("TThemedTreeview", "ttv", "teTreeview", "Treeview", [
        (1, "TreeItem", ITEM), (2, "Glyph", ["Closed", "Opened"]), (3, "Branch", ONE)]),
    ("TThemedWindow", "tw", "teWindow", "Window", [
        (1, "Caption", CAPTION), (2, "SmallCaption", CAPTION), (3, "MinCaption", CAPTION),
        (4, "SmallMinCaption", CAPTION), (5, "MaxCaption", CAPTION),
        (6, "SmallMaxCaption", CAPTION), (7, "FrameLeft", FRAME), (8, "FrameRight", FRAME),
        (9, "FrameBottom", FRAME), (10, "SmallFrameLeft", FRAME), (11, "SmallFrameRight", FRAME),
        (12, "SmallFrameBottom", FRAME), (13, "SysButton", WBUTTON),
        (14, "MDISysButton", WBUTTON), (15, "MinButton", WBUTTON), (16, "MDIMinButton", WBUTTON),
        (17, "MaxButton", WBUTTON), (18, "CloseButton", WBUTTON),
        (19, "SmallCloseButton", WBUTTON), (20, "MDICloseButton", WBUTTON),
        (21, "RestoreButton", WBUTTON), (22, "MDIRestoreButton", WBUTTON),
        (23, "HelpButton", WBUTTON), (24, "MDIHelpButton", WBUTTON), (25, "HorzScroll", WBUTTON),
        (26, "HorzThumb", WBUTTON), (27, "VertScroll", WBUTTON), (28, "VertThumb", WBUTTON),
        (29, "Dialog", ONE)]),
]

HEADER = "// Generated by ThemedElements.py: do not edit.\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    names = set()
    enums = [HEADER]
    tables = [HEADER]
    for enum, prefix, element, title, parts in ENUMS:
        members = [(f"{prefix}{title}DontCare", 0), (f"{prefix}{title}Root", 1)]
        rows = []
        ordinal = 2
        for number, part, states in parts:
            rows.append(f"{{{number}, {len(states)}, {ordinal}}}")
            for state in states:
                members.append((f"{prefix}{part}{state or ''}", ordinal))
                ordinal += 1
        enums.append(f"enum {enum} : std::int32_t {{\n")
        for name, value in members:
            if name in names:
                raise SystemExit(f"duplicate member {name}")
            names.add(name)
            enums.append(f"    {name} = {value},\n")
        enums.append("};\n")
        enums.append(f"template <> struct TThemedElementOf<{enum}> {{\n"
                     f"    static constexpr TThemedElement Value = {element};\n}};\n\n")
        tables.append(f"constexpr TThemedPart {title}Parts[] = {{{', '.join(rows)}}};\n")
    tables.append("\n// By element kind: its parts, or none for the kinds without an enumeration.\n")
    tables.append("constexpr TThemedParts PartsOfElement[] = {\n")
    by_element = {element: title for _, _, element, title, _ in ENUMS}
    for element in ELEMENTS:
        title = by_element.get(element)
        tables.append(f"    {{{title}Parts}},\n" if title else "    {},\n")
    tables.append("};\n")
    with open(os.path.join(here, "ThemedElementEnums.inc"), "w") as f:
        f.write("".join(enums))
    with open(os.path.join(here, "ThemedElementTables.inc"), "w") as f:
        f.write("".join(tables))


# The element kinds in ordinal order (TThemedElement).
ELEMENTS = ["teButton", "teClock", "teComboBox", "teDatePicker", "teEdit", "teExplorerBar",
            "teFlyOut", "teHeader", "teLink", "teListView", "teMenu", "teMenuBand", "teMonthCal",
            "teNavigation", "tePage", "teProgress", "teRebar", "teScrollBar", "teSpin",
            "teStartPanel", "teStatus", "teTab", "teTaskBand", "teTaskBar", "teTaskDialog",
            "teTextStyle", "teToolBar", "teToolTip", "teTrackBar", "teTrayNotify", "teTreeview",
            "teWindow"]

if __name__ == "__main__":
    main()
