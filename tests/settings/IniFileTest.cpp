#include <platform/IniFiles.h>

#include <gtest/gtest.h>

#include "ScratchFolder.h"

#include <vector>

using namespace qvx;
using qvxtest::ScratchFolder;

namespace {

std::vector<String> Lines(const TStringList& list) {
    std::vector<String> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

} // namespace

TEST(IniFile, TheSystemsProfileFunctions) {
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
    EXPECT_EQ(folder.ReadBytes("a.ini"), "[Main]\r\nB=2\r\nA=1\r\n[Other]\r\nN=-12\r\nOn=0\r\n");
    ini.ReadSections(list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Main", u"Other"}));
    ini.ReadSection(u"Main", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"B", u"A"}));
    ini.ReadSectionValues(u"Other", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"N=-12", u"On=0"}));
    EXPECT_EQ(ini.ReadInteger(u"Other", u"N", 0), -12);
    EXPECT_FALSE(ini.ReadBool(u"Other", u"On", true));
    EXPECT_TRUE(ini.SectionExists(u"other"));
    EXPECT_TRUE(ini.ValueExists(u"Main", u"A"));
    ini.DeleteKey(u"Main", u"A");
    EXPECT_FALSE(ini.ValueExists(u"Main", u"A"));
    ini.EraseSection(u"Main");
    EXPECT_FALSE(ini.SectionExists(u"Main"));
    ini.UpdateFile();
    EXPECT_EQ(folder.ReadBytes("a.ini"), "[Other]\r\nN=-12\r\nOn=0\r\n");
}

TEST(IniFile, LongValuesAndListsComeBackWhole) {
    ScratchFolder folder;
    TIniFile ini(folder.File("long.ini"));
    const String value(10000, u'x');
    ini.WriteString(u"S", u"Long", value);
    EXPECT_EQ(ini.ReadString(u"S", u"Long", u""), value);
    for (int i = 0; i < 400; ++i)
        ini.WriteString(u"S", u"Key" + IntToStr(i), u"v");
    TStringList list;
    ini.ReadSection(u"S", list);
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
    EXPECT_THROW(ansi.WriteString(u"S", u"K", u"Ω"), EIniFileException);
    EXPECT_THROW(ansi.WriteString(u"S", u"Ω", u"v"), EIniFileException);
    EXPECT_THROW(ansi.WriteString(u"S", u"K", u"two\r\nlines"), EIniFileException);
    EXPECT_THROW(ansi.WriteString(u"S", u"a=b", u"v"), EIniFileException);
    EXPECT_EQ(ansi.ReadString(u"S", u"K", u""), u"old");
    // A UTF-16 file holds any text.
    folder.WriteBytes("wide.ini", std::string("\xFF\xFE", 2));
    TIniFile wide(folder.File("wide.ini"));
    wide.WriteString(u"S", u"K", u"Ω 😀");
    wide.WriteString(u"Ω", u"Ω", u"ω");
    EXPECT_EQ(wide.ReadString(u"S", u"K", u""), u"Ω 😀");
    EXPECT_EQ(wide.ReadString(u"Ω", u"Ω", u""), u"ω");
}
