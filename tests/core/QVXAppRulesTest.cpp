// The application services' rules that need no window: log names, log lines and headers,
// exception texts, the registry path, the timer slots, the brush pattern and the
// previous-instance block.
#include <core/QVXAppRules.h>

#include <gtest/gtest.h>

#include <platform/base/Strings.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>

using namespace qvx;

namespace {

// Converts to UTF-8 so that every expectation compares and prints plain std::string values rather
// than UTF-16 strings.
std::string U8(StringView text) {
    return ToUtf8(text);
}

} // namespace

TEST(QVXAppRules, LogNameResolution) {
    // The program path whose name without extension becomes the log name when the given name is
    // blank.
    const String program = u"C:\\Programs\\Tool\\tool.exe";
    // Columns: the given name, the program path, whether the prefix is fixed, the prefix's folder
    // with its trailing backslash (empty when there is none), and the expected name.
    struct {
        const char16_t* given;
        const char16_t* programPath;
        bool fixed;
        const char16_t* folder;
        const char16_t* expected;
    } rows[] = {
        // A blank name is the program's with ".LOG", in the prefix's folder.
        {u"", program.c_str(), false, u"D:\\Logs\\", u"D:\\Logs\\tool.LOG"},
        {u"   ", program.c_str(), false, u"D:\\Logs\\", u"D:\\Logs\\tool.LOG"},
        {u"", program.c_str(), true, u"", u"C:\\Programs\\Tool\\tool.LOG"},
        {u"", u"C:\\Programs\\Tool\\tool", true, u"", u"C:\\Programs\\Tool\\tool.LOG"},
        // A name without extension, or with a blank one, gets ".LOG" appended.
        {u"run", program.c_str(), false, u"D:\\Logs\\", u"D:\\Logs\\run.LOG"},
        {u"C:\\a.b\\run", program.c_str(), true, u"", u"C:\\a.b\\run.LOG"},
        {u"run. ", program.c_str(), true, u"", u"run. .LOG"},
        // Any other name keeps its extension; the prefix's folder replaces its own.
        {u"C:\\x\\run.txt", program.c_str(), true, u"", u"C:\\x\\run.txt"},
        {u"C:\\x\\run.txt", program.c_str(), false, u"D:\\Logs\\", u"D:\\Logs\\run.txt"},
        // A folder the system cannot name leaves the bare file name.
        {u"C:\\x\\run.txt", program.c_str(), false, u"", u"run.txt"},
    };
    // Several rows share an expected value, so a failure names the given name and the fixed flag
    // to show which row broke.
    for (const auto& row : rows) {
        EXPECT_EQ(U8(ResolveLogName(row.given, row.programPath, row.fixed, row.folder)),
                  U8(row.expected))
            << U8(row.given) << " fixed " << row.fixed;
    }
}

// Only the text after the last dot of the file name is replaced, by ".l" and the number without
// padding: 0 gives ".l0", 12 gives ".l12". In "C:\a.b\x" the dot belongs to the folder, so ".l1"
// is appended instead.
TEST(QVXAppRules, BackupNamesChangeTheExtension) {
    EXPECT_EQ(U8(LogBackupName(u"C:\\a\\x.LOG", 0)), "C:\\a\\x.l0");
    EXPECT_EQ(U8(LogBackupName(u"C:\\a\\x.LOG", 12)), "C:\\a\\x.l12");
    EXPECT_EQ(U8(LogBackupName(u"C:\\a.b\\x", 1)), "C:\\a.b\\x.l1");
    // With two dots in the name, only the last extension ".z" changes.
    EXPECT_EQ(U8(ChangeFileExtension(u"dir/x.y.z", u".q")), "dir/x.y.q");
    // Both backslash and slash end a folder, in any mix.
    EXPECT_EQ(U8(ExtractFileNamePart(u"C:\\a/b\\c.d")), "c.d");
    // A drive colon with no separator after it also ends the folder part.
    EXPECT_EQ(U8(ExtractFileNamePart(u"C:c.d")), "c.d");
}

// Traced row: mask "#tdl" with counter, time and date enabled and counter 42 gives "00042: ", then
// " [14:07]", then " [05.03.2024]", then the value. The counter is padded to five digits but never
// cut, so 123456 stays whole. Letters are case-sensitive, so "TDL#" adds only the counter.
TEST(QVXAppRules, LogLinesFollowTheMaskAndTheOptions) {
    // Of these defaults only aoLogNr affects a line, so "#tdl" drops the time and date parts.
    const TQVXApplicationOptions defaults{aoMouseCtrlActive, aoLogAlwaysClear, aoLogHeader,
                                          aoLogNr};
    // Counter, time and date together, so each mask character has something to add.
    const TQVXApplicationOptions all{aoLogNr, aoLogTime, aoLogDate};
    // Columns: the mask, the options, the counter value passed in, and the expected line.
    struct {
        const char16_t* mask;
        TQVXApplicationOptions options;
        std::int32_t counter;
        const char* expected;
    } rows[] = {
        {u"#tdl", defaults, 1, "00001: value"},
        {u"#tdl", all, 42, "00042:  [14:07] [05.03.2024]value"},
        {u"ldt#", all, 7, "value [05.03.2024] [14:07]00007: "},
        {u"#tdl", TQVXApplicationOptions{}, 1, "value"},
        // A letter other than d, l, t adds nothing; "#" alone adds only the counter.
        {u"x#", defaults, 3, "00003: "},
        {u"l", all, 3, "value"},
        {u"ll", TQVXApplicationOptions{}, 1, "valuevalue"},
        {u"TDL#", all, 1, "00001: "},
        {u"#", defaults, 123456, "123456: "},
        {u"", all, 1, ""},
    };
    // Time and date are passed in as ready-made texts, so each expected line is fixed.
    for (const auto& row : rows) {
        EXPECT_EQ(U8(FormatLogLine(row.mask, row.options, row.counter, u"14:07", u"05.03.2024",
                                   u"value")),
                  row.expected)
            << U8(row.mask);
    }
}

// Layout: a leading CRLF, three labelled lines padded to one column, the 80-star rule, a blank
// line and "Entries:", each ending in CRLF.
TEST(QVXAppRules, HeaderLinesInOrder) {
    const std::string stars(80, '*');
    TQVXLogHeader header;
    header.Date = u"05.03.2024";
    header.Time = u"14:07:09";
    header.Title = u"Tool";
    header.ProgramPath = u"C:\\Programs\\Tool\\tool.exe";
    // The first header has neither version nor handler text, so nothing comes between the path
    // line and the star rule.
    EXPECT_EQ(U8(LogHeaderText(header)), "\r\n"
                                         "LogFile started: 05.03.2024 14:07:09\r\n"
                                         "Application    : Tool\r\n"
                                         "Path/ExeName   : C:\\Programs\\Tool\\tool.exe\r\n" +
                                             stars + "\r\n\r\nEntries:\r\n");

    // A non-blank version adds its line directly after the path line.
    header.Version = u"1.2";
    header.HandlerText = u"extra one\r\nextra two\r\n";
    // The handler text ends in its own CRLF, and one more CRLF follows it before the rule.
    EXPECT_EQ(U8(LogHeaderText(header)), "\r\n"
                                         "LogFile started: 05.03.2024 14:07:09\r\n"
                                         "Application    : Tool\r\n"
                                         "Path/ExeName   : C:\\Programs\\Tool\\tool.exe\r\n"
                                         "Version        : 1.2\r\n"
                                         "extra one\r\nextra two\r\n\r\n" +
                                             stars + "\r\n\r\nEntries:\r\n");

    // A handler that adds nothing still leaves its empty line; a blank version no line.
    header.Version = u"  ";
    // An empty String stands for a handler that added no lines at all.
    header.HandlerText = String();
    EXPECT_EQ(U8(LogHeaderText(header)), "\r\n"
                                         "LogFile started: 05.03.2024 14:07:09\r\n"
                                         "Application    : Tool\r\n"
                                         "Path/ExeName   : C:\\Programs\\Tool\\tool.exe\r\n"
                                         "\r\n" +
                                             stars + "\r\n\r\nEntries:\r\n");
}

// A command is matched only on the exact, case-sensitive text, with no trimming. Anything else,
// including "#" alone, is an ordinary value to log.
TEST(QVXAppRules, OnlyTheThreeExactCommands) {
    EXPECT_EQ(LogCommandOf(u"#CR"), TQVXLogCommand::EmptyLine);
    EXPECT_EQ(LogCommandOf(u"#Header"), TQVXLogCommand::Header);
    EXPECT_EQ(LogCommandOf(u"#Line"), TQVXLogCommand::Line);
    // Lower case, upper case, a trailing space, a leading space, the empty text, "#" alone and a
    // missing "#" all give None.
    for (const char16_t* text : {u"#cr", u"#LINE", u"#Line ", u" #CR", u"", u"#", u"Line"})
        EXPECT_EQ(LogCommandOf(text), TQVXLogCommand::None) << U8(text);
}

// The sender part is the class name, followed by " (Name: ...)" only when a component name is
// given. It ends with ": " before the message, and the address comes last.
TEST(QVXAppRules, ExceptionTextNamesTheSender) {
    // Hexadecimal digits in a pointer: 16 with 8-byte pointers, 8 with 4-byte ones.
    const std::string digits = std::to_string(2 * sizeof(void*));
    // 0xBEEF is printed in upper-case hex and padded with zeros to the full pointer width, for
    // example twelve zeros and BEEF with 8-byte pointers.
    const std::string address = std::string(2 * sizeof(void*) - 4, '0') + "BEEF";
    // With no class name the line starts straight with the message.
    EXPECT_EQ(U8(LogExceptionText(u"", u"", u"boom", 0xBEEF)), "boom, Address: " + address);
    EXPECT_EQ(U8(LogExceptionText(u"TButton", u"", u"boom", 0xBEEF)),
              "TButton: boom, Address: " + address);
    EXPECT_EQ(U8(LogExceptionText(u"TButton", u"btnOk", u"boom", 0xBEEF)),
              "TButton (Name: btnOk): boom, Address: " + address);
    // The largest address fills every digit with F, so the value is printed at full width and not
    // cut.
    EXPECT_TRUE(std::regex_match(U8(LogExceptionText(u"", u"", u"x", UINTPTR_MAX)),
                                 std::regex("x, Address: F{" + digits + "}")));
}

// The path is "Software\" followed by company, title and version, each ending in one backslash.
// Trailing backslashes in a part are not doubled, and blank parts are left out.
TEST(QVXAppRules, DefaultRegistryPath) {
    // Columns: company, title, version and the expected path; the program path is the same for
    // every row.
    struct {
        const char16_t* company;
        const char16_t* title;
        const char16_t* version;
        const char* expected;
    } rows[] = {
        {u"C", u"T", u"", "Software\\C\\T\\"},
        {u"C\\", u"T\\", u"", "Software\\C\\T\\"},
        {u"", u"T", u"", "Software\\T\\"},
        {u"  ", u"T", u"  ", "Software\\T\\"},
        {u"C", u"T", u"2.0", "Software\\C\\T\\2.0\\"},
        {u"C", u"T", u"2.0\\", "Software\\C\\T\\2.0\\"},
        // A blank title gives way to the program's path.
        {u"C", u" ", u"", "Software\\C\\C:\\P\\tool.exe\\"},
    };
    // Traced row: company "C\", title "T\" and an empty version give "Software\C\T\", because each
    // trailing backslash is dropped before one is added.
    for (const auto& row : rows) {
        EXPECT_EQ(U8(DefaultRegPath(row.company, row.title, u"C:\\P\\tool.exe", row.version)),
                  row.expected);
    }
}

// Slots run from 1 to 250, and LowestFree searches upward for the first one not taken.
TEST(QVXTimerSlots, LowestFreeSlotAndReuse) {
    TQVXTimerSlots slots;
    // In a new set every slot is free, so the search stops at 1.
    EXPECT_EQ(slots.LowestFree(), 1);
    slots.Take(1);
    slots.Take(2);
    slots.Take(3);
    EXPECT_EQ(slots.LowestFree(), 4);
    slots.Release(2);
    // A released slot below the others is handed out again before any higher one.
    EXPECT_EQ(slots.LowestFree(), 2);
    // The argument is where the search starts: 3 is taken, so the result is 4 even though 2 is
    // free.
    EXPECT_EQ(slots.LowestFree(3), 4);
    EXPECT_FALSE(slots.Used(2));
    EXPECT_TRUE(slots.Used(3));
    // Slots outside 1..250 are neither taken nor reported.
    slots.Take(0);
    slots.Take(251);
    slots.Release(-1);
    // Only slots 1 and 3 are still counted, so the out-of-range calls changed nothing.
    EXPECT_EQ(slots.UsedCount(), 2);
    EXPECT_FALSE(slots.Used(0));
    EXPECT_FALSE(slots.Used(251));
}

// Each slot is taken in ascending order, and each must be the lowest free one when it is taken.
TEST(QVXTimerSlots, TwoHundredFiftyThenNone) {
    TQVXTimerSlots slots;
    for (int i = 1; i <= TQVXTimerSlots::kCount; ++i) {
        ASSERT_EQ(slots.LowestFree(), i);
        slots.Take(i);
    }
    // When all slots are taken the answer is 0, which is never a valid slot.
    EXPECT_EQ(slots.LowestFree(), 0);
    slots.Release(137);
    // The single freed slot in the middle is found even though the slots before it are all taken.
    EXPECT_EQ(slots.LowestFree(), 137);
}

// An identifier is the slot plus 0xFD00: 1 gives 0xFD01 and 250 gives 0xFDFA. SlotOf maps back,
// and gives 0 for anything outside that range.
TEST(QVXTimerSlots, IdentifiersAndForeignOnes) {
    EXPECT_EQ(TQVXTimerSlots::IdentOf(1), 0xFD01);
    EXPECT_EQ(TQVXTimerSlots::IdentOf(250), 0xFDFA);
    EXPECT_EQ(TQVXTimerSlots::SlotOf(0xFD01), 1);
    EXPECT_EQ(TQVXTimerSlots::SlotOf(0xFDFA), 250);
    // 0xFD00 and 0xFDFB lie just outside the range on either side, so they are checked together
    // with far-off values.
    for (const std::uint16_t foreign : {0x0000, 0x1234, 0xFD00, 0xFDFB, 0xFFFF})
        EXPECT_EQ(TQVXTimerSlots::SlotOf(foreign), 0) << foreign;
}

// A pixel is coloured exactly when x + y is odd: (1,0), (0,1) and (7,6), where 7 + 6 = 13, are
// coloured, while (0,0) and (1,1) are not.
TEST(QVXAppRules, BrushPatternIsACheckerboard) {
    EXPECT_FALSE(BrushPatternPixel(0, 0));
    EXPECT_TRUE(BrushPatternPixel(1, 0));
    EXPECT_TRUE(BrushPatternPixel(0, 1));
    EXPECT_FALSE(BrushPatternPixel(1, 1));
    EXPECT_TRUE(BrushPatternPixel(7, 6));
    // Counts the coloured pixels of the 8 by 8 tile.
    int coloured = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            coloured += BrushPatternPixel(x, y) ? 1 : 0;
            // Neighbours in a row always differ, which together with the corner checks fixes the
            // checkerboard.
            if (x > 0) {
                EXPECT_NE(BrushPatternPixel(x, y), BrushPatternPixel(x - 1, y));
            }
        }
    }
    // Half of the 64 pixels are coloured.
    EXPECT_EQ(coloured, 32);
}

// The block name is the session-local prefix followed by a 64-bit value in hexadecimal, derived
// from the whole program path without regard to case.
TEST(QVXAppRules, BlockNamePerProgramFileInTheSessionNamespace) {
    const String name = PrevInstanceBlockName(u"C:\\Programs\\Tool\\tool.exe");
    // A dot before the 16 hex digits is part of the required prefix.
    EXPECT_TRUE(std::regex_match(U8(name), std::regex(R"(Local\\QVXApplication\.[0-9A-F]{16})")))
        << U8(name);
    // The case of the path does not matter; its folder does, and so does its file name.
    EXPECT_EQ(name, PrevInstanceBlockName(u"c:\\programs\\TOOL\\Tool.EXE"));
    // insert reports false on a name already in the set, so every path below must give a name
    // distinct from the first one and from all the others.
    std::set<String> names{name};
    for (const char16_t* other : {u"D:\\Programs\\Tool\\tool.exe", u"C:\\Programs\\Tool\\tool2.exe",
                                  u"tool.exe", u"C:\\Programs\\Tool\\tool.ex", u""})
        EXPECT_TRUE(names.insert(PrevInstanceBlockName(other)).second) << U8(other);
}

// Encode writes the four 32-bit words in the order Instance, AppWindow, MainForm, MonitorWindow,
// each least significant byte first, 16 bytes in all. For example, 0x00010204 becomes 04 02 01 00.
TEST(QVXAppRules, BlockWordsAreLittleEndian) {
    TQVXPrevInstanceBlock block;
    block.Instance = 0x00400000;
    block.AppWindow = 0x00010204;
    block.MainForm = 0;
    block.MonitorWindow = 0xFEDCBA98;
    // A fixed-size array of bytes, indexed below byte by byte.
    const auto bytes = block.Encode();
    const std::uint8_t expected[16] = {0x00, 0x00, 0x40, 0x00, 0x04, 0x02, 0x01, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x98, 0xBA, 0xDC, 0xFE};
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;
    // Decoding the encoded bytes must give back each field unchanged.
    const auto decoded = TQVXPrevInstanceBlock::Decode(bytes.data());
    EXPECT_EQ(decoded.Instance, block.Instance);
    EXPECT_EQ(decoded.AppWindow, block.AppWindow);
    EXPECT_EQ(decoded.MainForm, block.MainForm);
    EXPECT_EQ(decoded.MonitorWindow, block.MonitorWindow);
}
