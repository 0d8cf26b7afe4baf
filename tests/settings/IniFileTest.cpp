/*
 * Checks TIniFile against expected file bytes and against GetPrivateProfileStringW, which
 * SystemRead wraps as the reference reader. Its writes reach the disk file without a separate
 * save, as the byte checks after plain writes show. The tests cover a missing file, long values
 * and long key lists, text that an 8-bit or a UTF-16 file can or cannot hold, exact round trips of
 * awkward values, hand-written files, and a save cut off by a hook. Each test gets its own
 * ScratchFolder, and Lines turns a TStringList into a vector so whole lists compare and print as
 * one value.
 */
#include <platform/system/IniFiles.h>

#include <gtest/gtest.h>

#include "ScratchFolder.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <windows.h>

using namespace qvx;
using qvxtest::ScratchFolder;

namespace {

// Copies the entries in index order, so each comparison also checks the order the class reports
// them in.
std::vector<String> Lines(const TStringList& list) {
    std::vector<String> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

} // namespace

TEST(IniFile, SectionsKeysAndTheFileForm) {
    ScratchFolder folder;
    TIniFile ini(folder.File("a.ini"));
    // Nothing there yet: defaults, empty lists, erasing and deleting are no failures.
    EXPECT_EQ(ini.ReadString(u"Main", u"A", u"d"), u"d");
    TStringList list;
    ini.ReadSections(list);
    EXPECT_TRUE(list.Empty());
    EXPECT_NO_THROW(ini.EraseSection(u"Main"));
    EXPECT_NO_THROW(ini.DeleteKey(u"Main", u"A"));

    ini.WriteString(u"Main", u"B", u"2");
    ini.WriteString(u"Main", u"A", u"1");
    ini.WriteInteger(u"Other", u"N", -12);
    ini.WriteBool(u"Other", u"On", false);
    // Sections come in the order they were first written and keys in write order (B before A).
    // Every line ends in CRLF, no blank line separates sections, and false is stored as 0.
    EXPECT_EQ(folder.ReadBytes("a.ini"), "[Main]\r\nB=2\r\nA=1\r\n[Other]\r\nN=-12\r\nOn=0\r\n");
    ini.ReadSections(list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Main", u"Other"}));
    ini.ReadSection(u"Main", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"B", u"A"}));
    ini.ReadSectionValues(u"Other", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"N=-12", u"On=0"}));
    EXPECT_EQ(ini.ReadInteger(u"Other", u"N", 0), -12);
    EXPECT_FALSE(ini.ReadBool(u"Other", u"On", true));
    // The lowercase name finds [Other], so section lookup ignores case.
    EXPECT_TRUE(ini.SectionExists(u"other"));
    EXPECT_TRUE(ini.ValueExists(u"Main", u"A"));
    ini.DeleteKey(u"Main", u"A");
    EXPECT_FALSE(ini.ValueExists(u"Main", u"A"));
    ini.EraseSection(u"Main");
    EXPECT_FALSE(ini.SectionExists(u"Main"));
    // UpdateFile comes before the byte check. With Main erased, only [Other] and its two keys
    // remain.
    ini.UpdateFile();
    EXPECT_EQ(folder.ReadBytes("a.ini"), "[Other]\r\nN=-12\r\nOn=0\r\n");
}

TEST(IniFile, LongValuesAndListsComeBackWhole) {
    ScratchFolder folder;
    TIniFile ini(folder.File("long.ini"));
    // A 10000-character value checks that reading does not cut long values short.
    const String value(10000, u'x');
    ini.WriteString(u"S", u"Long", value);
    EXPECT_EQ(ini.ReadString(u"S", u"Long", u""), value);
    for (int i = 0; i < 400; ++i)
        ini.WriteString(u"S", u"Key" + IntToStr(i), u"v");
    TStringList list;
    ini.ReadSection(u"S", list);
    // 401 names: Long first, then Key0 to Key399, so index 400 holds the last key written. The
    // list is neither cut off nor reordered.
    ASSERT_EQ(list.Count(), 401);
    EXPECT_EQ(list[400], u"Key399");
}

TEST(IniFile, TextTheFileCannotHoldIsRefused) {
    ScratchFolder folder;
    // An 8-bit file holds what the ANSI code page holds; "é" is in it, "Ω" is not.
    folder.WriteBytes("ansi.ini", "[S]\r\nK=old\r\n");
    TIniFile ansi(folder.File("ansi.ini"));
    ansi.WriteString(u"S", u"E", u"é");
    EXPECT_EQ(ansi.ReadString(u"S", u"E", u""), u"é");
    // Each refused write throws EIniFileException: a character outside the code page in a value or
    // in a key, a line break in a value, and an equals sign in a key.
    EXPECT_THROW(ansi.WriteString(u"S", u"K", u"Ω"), EIniFileException);
    EXPECT_THROW(ansi.WriteString(u"S", u"Ω", u"v"), EIniFileException);
    EXPECT_THROW(ansi.WriteString(u"S", u"K", u"two\r\nlines"), EIniFileException);
    EXPECT_THROW(ansi.WriteString(u"S", u"a=b", u"v"), EIniFileException);
    // The refused writes left the existing value untouched.
    EXPECT_EQ(ansi.ReadString(u"S", u"K", u""), u"old");
    // A UTF-16 file holds any text.
    folder.WriteBytes("wide.ini", std::string("\xFF\xFE", 2));
    TIniFile wide(folder.File("wide.ini"));
    // The emoji is a surrogate pair, so this checks that both code units come back.
    wide.WriteString(u"S", u"K", u"Ω 😀");
    wide.WriteString(u"Ω", u"Ω", u"ω");
    EXPECT_EQ(wide.ReadString(u"S", u"K", u""), u"Ω 😀");
    EXPECT_EQ(wide.ReadString(u"Ω", u"Ω", u""), u"ω");
}

namespace {

// What the system's profile functions read for a key; nothing when it is missing.
std::optional<String> SystemRead(const String& fileName, const String& section,
                                 const String& ident) {
    // The buffer size passed is 32768 wide characters, which the longest test text (20000
    // characters) fits in. The default is a text no test writes, so getting it back means the key
    // or section is absent.
    wchar_t buffer[32768];
    const DWORD length = ::GetPrivateProfileStringW(AsWide(section), AsWide(ident), L"\x01missing",
                                                    buffer, 32768, AsWide(fileName));
    // The returned length excludes the terminating null and decides how much of the buffer becomes
    // the result.
    const String text = FromWide(buffer, length);
    return text == u"\x01missing" ? std::nullopt : std::optional<String>(text);
}

// One case: what labels it in SCOPED_TRACE output, and value is the text written and expected
// back.
struct ExactText {
    const char* what;
    String value;
};

// Built once on the first call and returned by reference, so the write loop and the check loop see
// the same cases at the same indexes.
const std::vector<ExactText>& ExactTexts() {
    static const std::vector<ExactText> texts{
        {"blanks at both ends", u"  padded  "}, {"one blank", u" "},
        {"tabs at the ends", u"\ttab\t"},       {"double quotes around", u"\"quoted\""},
        {"single quotes around", u"'single'"},  {"a lone double quote", u"\""},
        {"a lone single quote", u"'"},          {"two double quotes", u"\"\""},
        {"a quote at the end only", u"end\""},  {"different quotes at the ends", u"'mixed\""},
        {"quotes and blanks", u" \" x \" "},    {"equals signs", u"=a=b="},
        {"semicolons", u";not a remark; x"},    {"brackets", u"[not a section]"},
        {"blanks and tabs inside", u"a  b\tc"}, {"Unicode", u"Ωmega 😀 ü"},
        {"long", String(20000, u'x')},          {"empty", u""},
    };
    return texts;
}

} // namespace

// Each text is written, read back by this class and by the system's profile functions (the
// reader of every other program): both give it exactly.
TEST(IniFile, ValuesComeBackExactly) {
    ScratchFolder folder;
    // A UTF-16 file, so that the Unicode case can be stored at all.
    folder.WriteBytes("exact.ini", std::string("\xFF\xFE", 2));
    const String name = folder.File("exact.ini");
    TIniFile ini(name);
    const auto& texts = ExactTexts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        ini.WriteString(u"S", u"K" + IntToStr(static_cast<std::int64_t>(i)), texts[i].value);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].what);
        const String ident = u"K" + IntToStr(static_cast<std::int64_t>(i));
        EXPECT_EQ(ini.ReadString(u"S", ident, u"dflt"), texts[i].value);
        // The empty case must come back as an empty string, not as nullopt, so the key has to
        // exist in the file even with no value.
        EXPECT_EQ(SystemRead(name, u"S", ident), texts[i].value);
    }
    // Values that need no quotes are stored as they are.
    const std::string bytes = folder.ReadBytes("exact.ini");
    // K11 holds "=a=b=", and the check shows no quotes were added around it.
    const std::string plain = "K11==a=b=";
    std::string wide;
    // Builds the UTF-16 little-endian bytes of the ASCII text by putting a zero byte after each
    // character, to match the file's encoding.
    for (const char c : plain)
        wide += std::string{c, '\0'};
    EXPECT_NE(bytes.find(wide), std::string::npos);
}

// A file written by hand or by the system reads as the system reads it.
TEST(IniFile, FilesWrittenBeforeReadAsTheSystemReadsThem) {
    ScratchFolder folder;
    // The lines cover blanks around keys and values, quotes of each kind, a remark after a value,
    // a remarked-out key, a line without "=", one key given twice in different case, a header with
    // blanks, an LF-only line, and a section reopened in lowercase.
    folder.WriteBytes("old.ini", "; remark before any section\r\n"
                                 "[Main]\r\n"
                                 "  Spaced  =  spaced value  \r\n"
                                 "Tabbed=\ttabbed\t\r\n"
                                 "Quoted=\"quoted value\"\r\n"
                                 "Single='single value'\r\n"
                                 "HalfQuoted=\"half\r\n"
                                 "Mixed=\"mixed'\r\n"
                                 "Remark=a ; b\r\n"
                                 "; Hidden=remark\r\n"
                                 "Empty=\r\n"
                                 "Equals=a=b\r\n"
                                 "NoEquals\r\n"
                                 "Twice=first\r\n"
                                 "twice=second\r\n"
                                 "\r\n"
                                 " [ Other ] \r\n"
                                 "K=other\n"
                                 "[main]\r\n"
                                 "Later=in the second Main\r\n");
    const String name = folder.File("old.ini");
    TIniFile ini(name);
    // Hidden sits behind a remark sign and Missing appears in no line, so agreement on absence is
    // checked as well.
    const struct {
        const char16_t* section;
        const char16_t* ident;
    } keys[] = {{u"Main", u"Spaced"}, {u"Main", u"Tabbed"},     {u"Main", u"Quoted"},
                {u"Main", u"Single"}, {u"Main", u"HalfQuoted"}, {u"Main", u"Mixed"},
                {u"Main", u"Remark"}, {u"Main", u"Hidden"},     {u"Main", u"Empty"},
                {u"Main", u"Equals"}, {u"Main", u"Twice"},      {u"Other", u"K"},
                {u"Main", u"Missing"}};
    for (const auto& key : keys) {
        SCOPED_TRACE(ToUtf8(key.ident));
        // The system reader sets the expectation. An absent key maps to the same sentinel on both
        // sides, so absence compares like any value.
        const auto expected = SystemRead(name, key.section, key.ident);
        EXPECT_EQ(ini.ReadString(key.section, key.ident, u"\x01missing"),
                  expected.value_or(u"\x01missing"));
    }
    // Beyond agreeing with the system, two results are pinned: blanks around the value go, and
    // surrounding double quotes are stripped.
    EXPECT_EQ(ini.ReadString(u"Main", u"Spaced", u""), u"spaced value");
    EXPECT_EQ(ini.ReadString(u"Main", u"Quoted", u""), u"quoted value");
    TStringList list;
    ini.ReadSections(list);
    // The reopened [main] and the blank-padded " [ Other ] " add no further names, so there are
    // two sections only.
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Main", u"Other"}));

    // A change keeps the remarks and every other line as it was.
    ini.WriteString(u"Other", u"K", u"changed");
    const std::string after = folder.ReadBytes("old.ini");
    EXPECT_NE(after.find("; Hidden=remark\r\n"), std::string::npos);
    // A line the change did not touch keeps its blanks byte for byte.
    EXPECT_NE(after.find("  Spaced  =  spaced value  \r\n"), std::string::npos);
    // The changed line ends in CRLF, although the old line ended in LF alone.
    EXPECT_NE(after.find("K=changed\r\n"), std::string::npos);
    EXPECT_EQ(SystemRead(name, u"Other", u"K"), String(u"changed"));
}

// Every change saves the whole file: one cut off half-way leaves the old file.
TEST(IniFile, AWriteCutOffHalfWayLeavesTheOldFile) {
    ScratchFolder folder;
    const String name = folder.File("cut.ini");
    TIniFile ini(name);
    // Two sections, each larger than the cut: whatever changes, a save is cut off.
    for (const char16_t* section : {u"S", u"T"}) {
        for (int i = 0; i < 10; ++i)
            ini.WriteString(section, u"K" + IntToStr(i), String(4000, u'o'));
    }
    const std::string oldBytes = folder.ReadBytes("cut.ini");
    // The values alone come to 20 × 4000 = 80000 characters. This guards the premise that every
    // save passes the hook's 32768 threshold.
    ASSERT_GT(oldBytes.size(), 65536u);
    int cuts = 0;
    // SetSaveWriteHook returns the hook it replaces, which is put back below. The hook gets a byte
    // count during each save and throws once that count reaches 32768, as a full disk would.
    const TSaveWriteHook previous = SetSaveWriteHook([&](std::int64_t written) {
        if (written >= 32768) {
            ++cuts;
            throw EIniFileException(u"The disk is full");
        }
    });
    // A changed key, a new section, an erased section and a deleted key: each one saves the whole
    // file, and each save is cut.
    EXPECT_THROW(ini.WriteString(u"S", u"K5", u"new"), EIniFileException);
    EXPECT_THROW(ini.WriteString(u"New", u"K", u"new"), EIniFileException);
    EXPECT_THROW(ini.EraseSection(u"S"), EIniFileException);
    EXPECT_THROW(ini.DeleteKey(u"S", u"K0"), EIniFileException);
    SetSaveWriteHook(previous);
    // Four cuts for four changes: the throw ends each save, so the hook throws once per save.
    EXPECT_EQ(cuts, 4);
    // The file holds exactly its old bytes, and the system still reads every old value below.
    EXPECT_EQ(folder.ReadBytes("cut.ini"), oldBytes);
    for (const char16_t* section : {u"S", u"T"}) {
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(SystemRead(name, section, u"K" + IntToStr(i)), String(4000, u'o'));
    }
    // The folder holds only cut.ini, so no failed save left a temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}
