/*
 * Tests registry access under a scratch key from RegistryTestKey in the current user's hive. The
 * tests cover TRegistry's typed values and key paths, opening read-only without creating keys, and
 * read-only TQVXRegIniFile and TRegistryIniFile objects that refuse every write. They also check
 * that values with no text form read as absent, and how TRegIniFile (strings only) and the adapter
 * (integers as DWORDs) store data. Snapshot reads the key back with the system's own functions, so
 * a refused write is checked against state that the classes under test did not report themselves.
 * Each test makes its own RegistryTestKey.
 */
#include <platform/system/Registry.h>

#include <settings/QVXIniCtrl.h>

#include <gtest/gtest.h>

#include "RegistryTestKey.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace qvx;
using qvxtest::RegistryTestKey;

namespace {

// Copies the list into a vector so gtest can compare and print it whole.
std::vector<String> Lines(const TStringList& list) {
    std::vector<String> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

// Every key and value below path, read with the system's functions only: "key" lines and
// "key|name|type|bytes" lines, in enumeration order.
void Snapshot(HKEY parent, const String& path, const String& prefix, std::vector<String>& lines) {
    // A key that cannot be opened adds nothing, so a snapshot of a missing key is empty. At each
    // level, values come before subkeys.
    TRegKeyHandle key;
    if (::RegOpenKeyExW(parent, AsWide(path), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return;
    lines.push_back(prefix);
    // Enumeration stops at the first call that does not succeed, normally when the index passes
    // the last value.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Both lengths are reset on each pass, because the call writes the actual name length and
        // data size back into them.
        DWORD nameLength = 256;
        BYTE data[1024];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (::RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) !=
            ERROR_SUCCESS)
            break;
        // Each data byte is written in decimal and followed by a comma. A DWORD 7 in section S
        // gives the line "\S|I|4|7,0,0,0,", where 4 is REG_DWORD.
        String bytes;
        for (DWORD i = 0; i < size; ++i)
            bytes += IntToStr(data[i]) + u",";
        lines.push_back(prefix + u"|" + FromWide(name, nameLength) + u"|" + IntToStr(type) + u"|" +
                        bytes);
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (::RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        const String child = FromWide(name, nameLength);
        // The child is opened relative to the handle already open here, and its prefix gets one
        // more backslash segment.
        Snapshot(key, child, prefix + u"\\" + child, lines);
    }
}

std::vector<String> Snapshot(const String& path) {
    std::vector<String> lines;
    // The key itself is recorded as the empty line, because the prefix starts empty.
    Snapshot(HKEY_CURRENT_USER, path, String(), lines);
    return lines;
}

// The key holds a value of its own, a section S with values and a subsection, and nothing
// else: what a read-only object must leave exactly so.
void FillReadOnlyFixture(const RegistryTestKey& test) {
    // OpenKey with true creates the key. The second OpenKey is relative to the first, so S lands
    // under the test key, and Sub is created under S.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(test.Path(), true));
    reg.WriteString(u"Top", u"top");
    ASSERT_TRUE(reg.OpenKey(u"S", true));
    reg.WriteString(u"K", u"v");
    reg.WriteInteger(u"I", 7);
    ASSERT_TRUE(reg.CreateKey(u"Sub"));
}

struct RefusedWrite {
    const char* what;
    std::function<void()> write;
};

void ExpectAllRefused(const RegistryTestKey& test, const std::vector<RefusedWrite>& writes) {
    // The snapshot is taken once and compared after every attempt, so a write that changed the key
    // before throwing is caught as well.
    const std::vector<String> before = Snapshot(test.Path());
    ASSERT_EQ(before.size(), 6u); // the key, Top, S, its two values and Sub: filled as meant
    for (const RefusedWrite& write : writes) {
        SCOPED_TRACE(write.what);
        // A call that returns normally is a failure, and an ERegistryException must mention
        // "read-only". Any other exception escapes and fails the test, and the snapshot is
        // compared after every attempt.
        try {
            write.write();
            ADD_FAILURE() << "the write was not refused";
        } catch (const ERegistryException& e) {
            EXPECT_NE(ToUtf8(e.Message()).find("read-only"), std::string::npos)
                << ToUtf8(e.Message());
        }
        EXPECT_EQ(Snapshot(test.Path()), before);
    }
}

} // namespace

TEST(Registry, KeysAndValues) {
    RegistryTestKey test;
    TRegistry reg;
    // The path comes back without its trailing backslash.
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
    // TRegistry stores a float as binary data, while the adapter test below finds the text "1.5"
    // for the same value.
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
    // DeleteValue reports false when the value is already gone.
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
    // A leading backslash makes the path start from the root rather than from the open Child key.
    ASSERT_TRUE(reg.OpenKey(u"\\" + test.Path(), false));
    EXPECT_EQ(reg.GetCurrentPath(), test.Path());
    EXPECT_TRUE(reg.DeleteKey(u"Child")); // with everything below it
    EXPECT_FALSE(RegistryTestKey::KeyExists(test.Path() + u"\\Child"));
    EXPECT_FALSE(reg.DeleteKey(u"Child"));
    // Once the key is closed there is no current key, so writes throw instead of going anywhere.
    reg.CloseKey();
    EXPECT_EQ(reg.GetCurrentKey(), nullptr);
    EXPECT_THROW(reg.WriteString(u"X", u"y"), ERegistryException);
}

TEST(Registry, ReadOnlyOpeningCreatesNothing) {
    RegistryTestKey test;
    TRegistry reg;
    // Neither a read-only open, KeyExists, nor OpenKey with false may create the key, and
    // RegistryTestKey checks that independently afterwards.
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

// The system weighs the rights of the key being changed, not those of the read-only handle
// above it: deleting or creating a subkey through a read-only handle goes through unless the
// object refuses first.
TEST(Registry, ReadOnlyObjectsRefuseEveryWriteAndChangeNothing) {
    RegistryTestKey test;
    FillReadOnlyFixture(test);

    // The second argument, true, makes the object read-only. The fixture key exists, so a current
    // key is open.
    TQVXRegIniFile ini(HKEY_CURRENT_USER, true, test.Path(), String());
    ASSERT_NE(ini.GetCurrentKey(), nullptr);
    EXPECT_TRUE(ini.IsReadOnly());
    // The object converts to a TRegistry, so the raw registry writes in the table below go through
    // the same read-only object.
    TRegistry& reg = ini;
    // Besides ordinary writes, the table holds erasing the key's own values and deleting S by a
    // path from the root, the cases that the comment above says the system alone would allow.
    ExpectAllRefused(
        test, {
                  {"WriteString to a new section", [&] { ini.WriteString(u"S2", u"K", u"x"); }},
                  {"WriteString", [&] { ini.WriteString(u"S", u"K", u"x"); }},
                  {"WriteInteger", [&] { ini.WriteInteger(u"S", u"I", 8); }},
                  {"WriteBool", [&] { ini.WriteBool(u"S", u"B", true); }},
                  {"EraseSection", [&] { ini.EraseSection(u"S"); }},
                  {"EraseSection of the key's own values", [&] { ini.EraseSection(u""); }},
                  {"DeleteKey", [&] { ini.DeleteKey(u"S", u"K"); }},
                  {"registry WriteString", [&] { reg.WriteString(u"Top", u"x"); }},
                  {"registry WriteExpandString", [&] { reg.WriteExpandString(u"E", u"x"); }},
                  {"registry WriteInteger", [&] { reg.WriteInteger(u"Top", 1); }},
                  {"registry WriteFloat", [&] { reg.WriteFloat(u"F", 1.5); }},
                  {"registry WriteBinaryData", [&] { reg.WriteBinaryData(u"Bin", "x"); }},
                  {"registry DeleteValue", [&] { reg.DeleteValue(u"Top"); }},
                  {"registry CreateKey", [&] { reg.CreateKey(u"S3"); }},
                  {"registry DeleteKey", [&] { reg.DeleteKey(u"S"); }},
                  {"registry DeleteKey from the root",
                   [&] { reg.DeleteKey(u"\\" + test.Path() + u"\\S"); }},
              });
    // Opening may not create either: the key is missing afterwards, and the open one stays.
    EXPECT_FALSE(reg.OpenKey(u"S4", true));
    EXPECT_FALSE(RegistryTestKey::KeyExists(test.Path() + u"\\S4"));
    EXPECT_EQ(ini.ReadString(u"S", u"K", u""), u"v");

    // A read-only adapter gets the same fixture. The first pass changed nothing, so the same
    // six-line snapshot must still hold.
    TRegistryIniFile adapter(HKEY_CURRENT_USER, test.Path(), true);
    ExpectAllRefused(
        test,
        {
            {"adapter WriteString to a new section",
             [&] { adapter.WriteString(u"S2", u"K", u"x"); }},
            {"adapter WriteString", [&] { adapter.WriteString(u"S", u"K", u"x"); }},
            {"adapter WriteInteger", [&] { adapter.WriteInteger(u"S", u"I", 8); }},
            {"adapter WriteBool", [&] { adapter.WriteBool(u"S", u"B", true); }},
            {"adapter WriteFloat", [&] { adapter.WriteFloat(u"S", u"F", 1.5); }},
            {"adapter EraseSection", [&] { adapter.EraseSection(u"S"); }},
            {"adapter EraseSection of the key's own values", [&] { adapter.EraseSection(u""); }},
            {"adapter DeleteKey", [&] { adapter.DeleteKey(u"S", u"K"); }},
            {"adapter registry DeleteKey", [&] { adapter.RegIniFile().DeleteKey(u"S"); }},
        });
    EXPECT_EQ(adapter.ReadInteger(u"S", u"I", 0), 7);

    // A read-only object on a key that does not exist refuses the same way, creating nothing.
    TQVXRegIniFile missing(HKEY_CURRENT_USER, true, test.Path() + u"\\Missing", String());
    EXPECT_THROW(missing.WriteString(u"S", u"K", u"x"), ERegistryException);
    EXPECT_THROW(missing.EraseSection(u"S"), ERegistryException);
    EXPECT_FALSE(RegistryTestKey::KeyExists(test.Path() + u"\\Missing"));
}

// A value with no text form (binary, multi-string, 64-bit number, a DWORD of the wrong size)
// reads as absent; the section's other values still read.
TEST(Registry, ValuesWithoutATextFormReadAsAbsent) {
    RegistryTestKey test;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(test.Path() + u"\\S", true));
        reg.WriteString(u"A", u"text");
        reg.WriteBinaryData(u"Bin", std::string("\0\1\2", 3));
        reg.WriteInteger(u"N", 5);
        // REG_QWORD holds eight bytes, and no 64-bit number reads as text.
        const std::uint64_t wide = 1;
        ASSERT_EQ(::RegSetValueExW(reg.GetCurrentKey(), L"Q", 0, REG_QWORD,
                                   reinterpret_cast<const BYTE*>(&wide), sizeof wide),
                  ERROR_SUCCESS);
        // sizeof includes the literal's own terminator, so the multi-string ends in the double
        // null it needs.
        const wchar_t multi[] = L"a\0b\0";
        ASSERT_EQ(::RegSetValueExW(reg.GetCurrentKey(), L"M", 0, REG_MULTI_SZ,
                                   reinterpret_cast<const BYTE*>(multi), sizeof multi),
                  ERROR_SUCCESS);
        // A REG_DWORD given only two bytes has the wrong size for a number.
        ASSERT_EQ(::RegSetValueExW(reg.GetCurrentKey(), L"D", 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>("\1\2"), 2),
                  ERROR_SUCCESS);
        // Z is written after the unreadable values, to show that reading goes on past them.
        reg.WriteString(u"Z", u"last");
    }
    // The lists are sorted before comparing, so the expected lines do not depend on enumeration
    // order.
    const std::vector<String> readable{u"A=text", u"N=5", u"Z=last"};
    TRegIniFile ini(test.Path());
    TRegistryIniFile adapter(HKEY_CURRENT_USER, test.Path(), true);
    TStringList list;
    ini.ReadSectionValues(u"S", list);
    list.Sort();
    EXPECT_EQ(Lines(list), readable);
    // The same list is reused, so each read must replace its contents for the comparison to hold.
    adapter.ReadSectionValues(u"S", list);
    list.Sort();
    EXPECT_EQ(Lines(list), readable);
    for (const char16_t* name : {u"Bin", u"Q", u"M", u"D"}) {
        SCOPED_TRACE(ToUtf8(name));
        EXPECT_EQ(ini.ReadString(u"S", name, u"dflt"), u"dflt");
        EXPECT_EQ(adapter.ReadString(u"S", name, u"dflt"), u"dflt");
    }
    // The names are all there.
    adapter.ReadSection(u"S", list);
    // ReadSection lists the names of all seven values, including the four without a text form.
    EXPECT_EQ(list.Count(), 7);

    // Through the settings component, which reads with the registry INI object.
    TQVXIniCtrl ctrl(nullptr);
    // The control reads the registry under the path given by SetRegPath, and ReadColorList returns
    // the same three readable lines.
    ctrl.SetRegPath(test.Path());
    ctrl.ReadSectionValues(u"S", list);
    list.Sort();
    EXPECT_EQ(Lines(list), readable);
    ctrl.ReadColorList(u"S", list);
    list.Sort();
    EXPECT_EQ(Lines(list), readable);
}

// Sections are subkeys, every value is written as REG_SZ text, and the empty section is the key
// itself.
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
    // Text that is not a number reads as the given default.
    EXPECT_EQ(ini.ReadInteger(u"Main", u"Name", 5), 5); // not a number
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Main"}));
    // The expected lines below have no Empty entry, so a value with empty text does not appear in
    // the section's values.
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

// A read-only reader on a missing path keeps the path as given, trailing backslash included, and
// opens no key. Its reads give defaults and its writes throw, and the key still does not exist
// afterwards.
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
        // With false, the first write creates the key and the Main subkey.
        TQVXRegIniFile writer(HKEY_CURRENT_USER, false, test.Path() + u"\\", String());
        writer.WriteString(u"Main", u"A", u"x");
    }
    EXPECT_EQ(RegistryTestKey::Value(test.Path() + u"\\Main", u"A")->Text(), u"x");
    TQVXRegIniFile reader(HKEY_CURRENT_USER, true, test.Path(), String());
    EXPECT_EQ(reader.ReadString(u"Main", u"A", u""), u"x");
    EXPECT_THROW(reader.WriteString(u"Main", u"A", u"y"), ERegistryException);
}

// A read-only adapter on a missing key reads defaults, refuses writes and creates nothing. The
// writable adapter stores integers as DWORDs, and floats and bools as text.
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
    // A DWORD still reads back as text, as "-3".
    EXPECT_EQ(ini.ReadString(u"S", u"I", u""), u"-3");
    EXPECT_EQ(ini.ReadFloat(u"S", u"F", 0), 1.5);
    EXPECT_TRUE(ini.ReadBool(u"S", u"B", false));
    EXPECT_TRUE(ini.SectionExists(u"S"));
    EXPECT_TRUE(ini.ValueExists(u"S", u"T"));
    EXPECT_FALSE(ini.ValueExists(u"S", u"Missing"));
    // Floats written by the registry's binary form read too.
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(test.Path() + u"\\S", false));
    // TRegistry writes this float in binary form, which the adapter reads as a float but not as a
    // string.
    raw.WriteFloat(u"Binary", -0.25);
    EXPECT_EQ(ini.ReadFloat(u"S", u"Binary", 0), -0.25);
    EXPECT_EQ(ini.ReadString(u"S", u"Binary", u"none"), u"none"); // no text form
    TStringList list;
    ini.ReadSection(u"S", list);
    list.Sort();
    // The names include Binary, even though that value has no text form.
    EXPECT_EQ(Lines(list), (std::vector<String>{u"B", u"Binary", u"F", u"I", u"T"}));
}
