#include <platform/Registry.h>

#include <settings/QVXIniCtrl.h>

#include <gtest/gtest.h>

#include "RegistryTestKey.h"

#include <cstring>
#include <vector>

using namespace qvx;
using qvxtest::RegistryTestKey;

namespace {

std::vector<String> Lines(const TStringList& list) {
    std::vector<String> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

} // namespace

TEST(Registry, KeysAndValues) {
    RegistryTestKey test;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(test.Path() + u"\\", true)); // a trailing backslash is fine
    EXPECT_EQ(reg.GetCurrentPath(), test.Path());
    reg.WriteString(u"S", u"Ω text");
    reg.WriteExpandString(u"E", u"%TEMP%");
    reg.WriteInteger(u"I", -7);
    reg.WriteBool(u"B", true);
    reg.WriteFloat(u"F", 1.5);
    reg.WriteBinaryData(u"Bin", std::string("\0\1\2", 3));
    EXPECT_EQ(reg.ReadString(u"S"), u"Ω text");
    EXPECT_EQ(reg.ReadString(u"E"), u"%TEMP%");
    EXPECT_EQ(reg.ReadInteger(u"I"), -7);
    EXPECT_TRUE(reg.ReadBool(u"B"));
    EXPECT_EQ(reg.ReadFloat(u"F"), 1.5);
    EXPECT_EQ(reg.ReadBinaryData(u"Bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(reg.GetDataType(u"S"), TRegDataType::rdString);
    EXPECT_EQ(reg.GetDataType(u"E"), TRegDataType::rdExpandString);
    EXPECT_EQ(reg.GetDataType(u"I"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType(u"F"), TRegDataType::rdBinary);
    EXPECT_EQ(reg.GetDataType(u"Missing"), TRegDataType::rdUnknown);
    EXPECT_EQ(reg.GetDataSize(u"I"), 4);
    EXPECT_EQ(reg.GetDataSize(u"Missing"), -1);
    // Wrong types and missing values.
    EXPECT_EQ(reg.ReadString(u"Missing"), u"");
    EXPECT_THROW(reg.ReadString(u"I"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger(u"S"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger(u"Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadFloat(u"I"), ERegistryException);
    EXPECT_TRUE(reg.DeleteValue(u"S"));
    EXPECT_FALSE(reg.ValueExists(u"S"));
    EXPECT_FALSE(reg.DeleteValue(u"S"));

    // Subkeys: relative to the open key, or from the root after "\".
    EXPECT_TRUE(reg.CreateKey(u"Child\\Grandchild"));
    EXPECT_TRUE(reg.KeyExists(u"Child"));
    EXPECT_TRUE(reg.HasSubKeys());
    TStringList names;
    reg.GetKeyNames(names);
    EXPECT_EQ(Lines(names), (std::vector<String>{u"Child"}));
    ASSERT_TRUE(reg.OpenKey(u"Child", false));
    EXPECT_EQ(reg.GetCurrentPath(), test.Path() + u"\\Child");
    ASSERT_TRUE(reg.OpenKey(u"\\" + test.Path(), false));
    EXPECT_EQ(reg.GetCurrentPath(), test.Path());
    EXPECT_TRUE(reg.DeleteKey(u"Child")); // with everything below it
    EXPECT_FALSE(RegistryTestKey::KeyExists(test.Path() + u"\\Child"));
    EXPECT_FALSE(reg.DeleteKey(u"Child"));
    reg.CloseKey();
    EXPECT_EQ(reg.GetCurrentKey(), nullptr);
    EXPECT_THROW(reg.WriteString(u"X", u"y"), ERegistryException);
}

TEST(Registry, ReadOnlyOpeningCreatesNothing) {
    RegistryTestKey test;
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly(test.Path()));
    EXPECT_FALSE(reg.KeyExists(test.Path()));
    EXPECT_FALSE(reg.OpenKey(test.Path(), false));
    EXPECT_FALSE(RegistryTestKey::KeyExists(test.Path()));
    ASSERT_TRUE(reg.OpenKey(test.Path(), true));
    reg.WriteString(u"V", u"x");
    TRegistry reader;
    ASSERT_TRUE(reader.OpenKeyReadOnly(test.Path()));
    EXPECT_EQ(reader.ReadString(u"V"), u"x");
    EXPECT_THROW(reader.WriteString(u"V", u"y"), ERegistryException);
}

TEST(Registry, RegIniFileSectionsAreSubkeysOfStrings) {
    RegistryTestKey test;
    TRegIniFile ini(test.Path());
    ini.WriteString(u"Main", u"Name", u"v");
    ini.WriteInteger(u"Main", u"Count", 42);
    ini.WriteBool(u"Main", u"On", true);
    ini.WriteString(u"", u"Top", u"in the key itself");
    const auto count = RegistryTestKey::Value(test.Path() + u"\\Main", u"Count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->Type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(count->Text(), u"42");
    EXPECT_EQ(RegistryTestKey::Value(test.Path() + u"\\Main", u"On")->Text(), u"1");
    EXPECT_EQ(RegistryTestKey::Value(test.Path(), u"Top")->Text(), u"in the key itself");
    EXPECT_EQ(ini.ReadInteger(u"Main", u"Count", 0), 42);
    EXPECT_TRUE(ini.ReadBool(u"Main", u"On", false));
    EXPECT_EQ(ini.ReadString(u"Main", u"Missing", u"d"), u"d");
    EXPECT_EQ(ini.ReadString(u"NoSection", u"Name", u"d"), u"d");
    EXPECT_EQ(ini.ReadInteger(u"Main", u"Name", 5), 5); // not a number
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Main"}));
    ini.WriteString(u"Main", u"Empty", u"");
    ini.ReadSectionValues(u"Main", list);
    list.Sort();
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Count=42", u"Name=v", u"On=1"}));

    // Erasing the empty section takes the key's own values, not its sections.
    ini.EraseSection(u"");
    EXPECT_FALSE(RegistryTestKey::Value(test.Path(), u"Top"));
    EXPECT_TRUE(RegistryTestKey::KeyExists(test.Path() + u"\\Main"));
    ini.DeleteKey(u"Main", u"Name");
    EXPECT_FALSE(RegistryTestKey::Value(test.Path() + u"\\Main", u"Name"));
    ini.DeleteKey(u"Nowhere", u"Name"); // nothing to delete, nothing created
    EXPECT_FALSE(RegistryTestKey::KeyExists(test.Path() + u"\\Nowhere"));
    ini.EraseSection(u"Main");
    EXPECT_FALSE(RegistryTestKey::KeyExists(test.Path() + u"\\Main"));
}

TEST(Registry, QVXRegIniFileReadOnlyOrCreating) {
    RegistryTestKey test;
    {
        TQVXRegIniFile reader(HKEY_CURRENT_USER, true, test.Path() + u"\\", u"remote");
        EXPECT_EQ(reader.GetFileName(), test.Path() + u"\\");
        EXPECT_EQ(reader.GetCurrentKey(), nullptr);
        EXPECT_EQ(reader.ReadString(u"Main", u"A", u"dflt"), u"dflt");
        TStringList list;
        reader.ReadSections(list);
        EXPECT_TRUE(list.Empty());
        EXPECT_THROW(reader.WriteString(u"Main", u"A", u"x"), ERegistryException);
    }
    EXPECT_FALSE(RegistryTestKey::KeyExists(test.Path()));
    {
        TQVXRegIniFile writer(HKEY_CURRENT_USER, false, test.Path() + u"\\", String());
        writer.WriteString(u"Main", u"A", u"x");
    }
    EXPECT_EQ(RegistryTestKey::Value(test.Path() + u"\\Main", u"A")->Text(), u"x");
    TQVXRegIniFile reader(HKEY_CURRENT_USER, true, test.Path(), String());
    EXPECT_EQ(reader.ReadString(u"Main", u"A", u""), u"x");
    EXPECT_THROW(reader.WriteString(u"Main", u"A", u"y"), ERegistryException);
}

TEST(Registry, AdapterStoresIntegersAsDwords) {
    RegistryTestKey test;
    {
        TRegistryIniFile ini(HKEY_CURRENT_USER, test.Path(), true);
        EXPECT_EQ(ini.ReadInteger(u"S", u"I", 3), 3);
        EXPECT_FALSE(ini.SectionExists(u"S"));
        EXPECT_THROW(ini.WriteString(u"S", u"A", u"x"), ERegistryException);
    }
    EXPECT_FALSE(RegistryTestKey::KeyExists(test.Path()));

    TRegistryIniFile ini(HKEY_CURRENT_USER, test.Path(), false);
    ini.WriteInteger(u"S", u"I", -3);
    ini.WriteFloat(u"S", u"F", 1.5);
    ini.WriteString(u"S", u"T", u"text");
    ini.WriteBool(u"S", u"B", true);
    const auto i = RegistryTestKey::Value(test.Path() + u"\\S", u"I");
    ASSERT_TRUE(i);
    EXPECT_EQ(i->Type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(RegistryTestKey::Value(test.Path() + u"\\S", u"F")->Text(), u"1.5");
    EXPECT_EQ(RegistryTestKey::Value(test.Path() + u"\\S", u"B")->Text(), u"1");
    EXPECT_EQ(ini.ReadInteger(u"S", u"I", 0), -3);
    EXPECT_EQ(ini.ReadString(u"S", u"I", u""), u"-3");
    EXPECT_EQ(ini.ReadFloat(u"S", u"F", 0), 1.5);
    EXPECT_TRUE(ini.ReadBool(u"S", u"B", false));
    EXPECT_TRUE(ini.SectionExists(u"S"));
    EXPECT_TRUE(ini.ValueExists(u"S", u"T"));
    EXPECT_FALSE(ini.ValueExists(u"S", u"Missing"));
    // Floats written by the registry's binary form read too.
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(test.Path() + u"\\S", false));
    raw.WriteFloat(u"Binary", -0.25);
    EXPECT_EQ(ini.ReadFloat(u"S", u"Binary", 0), -0.25);
    EXPECT_THROW(ini.ReadString(u"S", u"Binary", u""), ERegistryException);
    TStringList list;
    ini.ReadSection(u"S", list);
    list.Sort();
    EXPECT_EQ(Lines(list), (std::vector<String>{u"B", u"Binary", u"F", u"I", u"T"}));
}
