/*
 * Tests TQVXIniCtrl, a component that stores typed settings by section and key on one of several
 * targets: an INI file, the registry, an in-memory INI or an XML document, the last two written
 * only on Save. The parameterised tests run the same cases on four targets through
 * IniCtrlOnTarget. That helper owns the scratch storage, reopens the component so values must come
 * from storage, and reads the stored text without the component. The plain tests cover defaults,
 * file names, section-name mapping, registry roots, scrambling, saves cut off half-way, the memory
 * INI's encoding, XML files with a DTD, and the published properties.
 */
#include <settings/QVXIniCtrl.h>

#include <platform/base/Exceptions.h>
#include <platform/text/Formats.h>

#include <gtest/gtest.h>

#include "FormatSettingsScope.h"
#include "IniCtrlTargets.h"
#include "SampleObjects.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

using namespace qvx;
using namespace qvxtest;

namespace {

// Copies a string list into a vector, so EXPECT_EQ can compare it with a braced list and print
// both sides on failure.
std::vector<String> Lines(const TStringList& list) {
    std::vector<String> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

// A string list made from its lines.
class ListOf : public TStringList {
public:
    // Each initialiser adds one line in order, so ListOf({u"a", u"b"}) has "a" at index 0.
    ListOf(std::initializer_list<const char16_t*> lines) {
        for (const char16_t* line : lines)
            Add(line);
    }
};

// A locale unlike the invariant one: "," as decimal separator, day first with dots.
TFormatSettings GermanLikeSettings() {
    // The round trip runs under these settings to show which stored forms follow the locale. Dates
    // do, as 24.12.2023; floats do not, and 1.5 is stored with a dot.
    TFormatSettings settings;
    settings.DecimalSeparator = u',';
    settings.DateSeparator = u'.';
    settings.ShortDateFormat = u"dd/mm/yyyy";
    settings.TimeSeparator = u':';
    settings.LongTimeFormat = u"hh:nn:ss";
    return settings;
}

// The font the round trips write and compare; its stored text, "Tahoma,9,clBlack,1,0,0,0", is
// checked with the others.
TFontDesc BoldTahoma() {
    TFontDesc font;
    font.Name = u"Tahoma";
    font.SetSize(9);
    font.Color = clBlack;
    font.Style = TFontStyles{fsBold};
    return font;
}

// The parameter is the target under test; the instantiation below supplies the four targets.
class IniCtrlTargets : public ::testing::TestWithParam<TQVXIniTarget> {};

// Names each instance after its target, e.g. ".../Xml", instead of an index.
std::string TargetTestName(const ::testing::TestParamInfo<TQVXIniTarget>& info) {
    return TargetName(info.param);
}

// One typed round trip. write stores the value, check reads it back after a reopen, and stored is
// the text expected when the key is read without the component. storedXml replaces stored only on
// the XML target, where Booleans are stored as True and False instead of 1 and 0.
struct RoundTrip {
    const char* what;
    const char16_t* ident; // in section "Values"
    std::function<void(TQVXIniCtrl&)> write;
    std::function<void(TQVXIniCtrl&)> check;
    std::optional<String> stored;    // the text every target stores
    std::optional<String> storedXml; // when the XML document stores another text
};

// The case builders capture by reference only while RoundTrips runs. The closures they return
// capture by value, so values, ident and the value itself live inside each closure after this
// function returns.
std::vector<RoundTrip> RoundTrips() {
    const String values = u"Values";
    const TDateTime date = EncodeDate(2023, 12, 24);
    const TDateTime dateTime = date + EncodeTime(13, 5, 9, 0);
    const auto text = [&](const char* what, const char16_t* ident, const String& value) {
        // For text the stored form is the value itself, so the same String serves as write input,
        // expected read and expected stored text.
        return RoundTrip{
            what,
            ident,
            [=](TQVXIniCtrl& c) { c.WriteString(values, ident, value); },
            [=](TQVXIniCtrl& c) { EXPECT_EQ(c.ReadString(values, ident, u"dflt"), value) << what; },
            value,
            std::nullopt};
    };
    const auto integer = [&](const char* what, const char16_t* ident, std::int32_t value,
                             const char16_t* stored) {
        // The read default 99 differs from every case's value, so a missing key cannot pass the
        // check by accident.
        return RoundTrip{
            what,
            ident,
            [=](TQVXIniCtrl& c) { c.WriteInteger(values, ident, value); },
            [=](TQVXIniCtrl& c) { EXPECT_EQ(c.ReadInteger(values, ident, 99), value) << what; },
            String(stored),
            std::nullopt};
    };
    const auto floating = [&](const char* what, const char16_t* ident, double value,
                              const char16_t* stored) {
        return RoundTrip{
            what,
            ident,
            [=](TQVXIniCtrl& c) { c.WriteFloat(values, ident, value); },
            [=](TQVXIniCtrl& c) { EXPECT_EQ(c.ReadFloat(values, ident, 99), value) << what; },
            String(stored),
            std::nullopt};
    };
    const auto color = [&](const char* what, const char16_t* ident, TColor value,
                           const char16_t* stored) {
        return RoundTrip{
            what,
            ident,
            [=](TQVXIniCtrl& c) { c.WriteColor(values, ident, value); },
            [=](TQVXIniCtrl& c) { EXPECT_EQ(c.ReadColor(values, ident, clNone), value) << what; },
            String(stored),
            std::nullopt};
    };
    // INT_MIN and INT_MAX check that no digits are lost at the ends of the 32-bit range. Colours
    // are stored by name where they have one and otherwise as "$" with eight hex digits. Points
    // and rectangles are stored as comma-separated integers.
    return {
        text("empty string", u"Empty", u""),
        text("plain string", u"Plain", u"plain text"),
        text("beyond the 8-bit code page", u"Unicode", u"Ωmega 😀 ü"),
        text("INI punctuation inside a value", u"Punctuation", u"a=b; [c] #d"),
        integer("zero", u"Zero", 0, u"0"),
        integer("minus one", u"MinusOne", -1, u"-1"),
        integer("smallest integer", u"Min", INT_MIN, u"-2147483648"),
        integer("largest integer", u"Max", INT_MAX, u"2147483647"),
        RoundTrip{"true", u"True", [=](TQVXIniCtrl& c) { c.WriteBool(values, u"True", true); },
                  [=](TQVXIniCtrl& c) { EXPECT_TRUE(c.ReadBool(values, u"True", false)); },
                  String(u"1"), String(u"True")},
        RoundTrip{"false", u"False", [=](TQVXIniCtrl& c) { c.WriteBool(values, u"False", false); },
                  [=](TQVXIniCtrl& c) { EXPECT_FALSE(c.ReadBool(values, u"False", true)); },
                  String(u"0"), String(u"False")},
        floating("one and a half on a comma locale", u"Half", 1.5, u"1.5"),
        floating("small negative float", u"Small", -0.000123, u"-0.000123"),
        floating("large float", u"Large", 1e300, u"1E300"),
        RoundTrip{"date", u"Date", [=](TQVXIniCtrl& c) { c.WriteDate(values, u"Date", date); },
                  [=](TQVXIniCtrl& c) { EXPECT_EQ(c.ReadDate(values, u"Date", 0), date); },
                  String(u"24.12.2023"), std::nullopt},
        RoundTrip{
            "date and time", u"DateTime",
            [=](TQVXIniCtrl& c) { c.WriteDateTime(values, u"DateTime", dateTime); },
            [=](TQVXIniCtrl& c) { EXPECT_EQ(c.ReadDateTime(values, u"DateTime", 0), dateTime); },
            String(u"24.12.2023 13:05:09"), std::nullopt},
        RoundTrip{"time", u"Time", [=](TQVXIniCtrl& c) { c.WriteTime(values, u"Time", dateTime); },
                  [=](TQVXIniCtrl& c) {
                      // WriteTime is given the full date and time but stores only the time, so the
                      // read gives 13:05:09 without the date.
                      EXPECT_EQ(c.ReadTime(values, u"Time", 0), EncodeTime(13, 5, 9, 0));
                  },
                  String(u"13:05:09"), std::nullopt},
        color("named colour", u"Red", clRed, u"clRed"),
        color("system colour", u"Face", clBtnFace, u"clBtnFace"),
        color("colour without a name", u"Custom", 0x123456, u"$00123456"),
        RoundTrip{"font as text", u"Font",
                  [=](TQVXIniCtrl& c) { c.WriteFont(values, u"Font", BoldTahoma()); },
                  [=](TQVXIniCtrl& c) {
                      TFontDesc font;
                      EXPECT_TRUE(c.ReadFont(values, u"Font", font));
                      // ReadFont returns true because the key exists, and the font read back must
                      // equal the one written in every field compared.
                      EXPECT_EQ(font, BoldTahoma());
                  },
                  String(u"Tahoma,9,clBlack,1,0,0,0"), std::nullopt},
        RoundTrip{"point", u"Point",
                  [=](TQVXIniCtrl& c) {
                      c.WritePoint(values, u"Point", TPoint{-5, 7});
                  },
                  [=](TQVXIniCtrl& c) {
                      EXPECT_EQ(c.ReadPoint(values, u"Point", TPoint{}), (TPoint{-5, 7}));
                  },
                  String(u"-5,7"), std::nullopt},
        RoundTrip{"rectangle", u"Rect",
                  [=](TQVXIniCtrl& c) {
                      c.WriteRect(values, u"Rect", TRect{1, -2, 300, 4});
                  },
                  [=](TQVXIniCtrl& c) {
                      EXPECT_EQ(c.ReadRect(values, u"Rect", TRect{}), (TRect{1, -2, 300, 4}));
                  },
                  String(u"1,-2,300,4"), std::nullopt},
    };
}

} // namespace

namespace qvx {
// For GoogleTest's messages.
void PrintTo(TQVXIniTarget target, std::ostream* out) {
    *out << TargetName(target);
}
} // namespace qvx

// itAuto is left out because it resolves to one of the listed targets, the registry in the
// Defaults test.
INSTANTIATE_TEST_SUITE_P(Targets, IniCtrlTargets,
                         ::testing::Values(itIniFile, itRegistry, itMemIniFile, itXml),
                         TargetTestName);

TEST_P(IniCtrlTargets, TypedValuesRoundTrip) {
    // The comma-decimal, dotted-date locale stays installed for the whole test, writes and reads
    // alike, and is restored when the scope ends.
    const FormatSettingsScope locale(GermanLikeSettings());
    IniCtrlOnTarget on(GetParam());
    const auto trips = RoundTrips();
    for (const RoundTrip& trip : trips)
        trip.write(on.Ctrl());
    // Reopen saves, destroys and re-creates the component, so the checks below see only what
    // reached storage.
    on.Reopen();
    for (const RoundTrip& trip : trips)
        trip.check(on.Ctrl());
    // The stored forms, looked at without the component.
    for (const RoundTrip& trip : trips) {
        // XML uses its own expected text only where the case gives one; otherwise every target
        // must store the same text.
        const std::optional<String> expected =
            GetParam() == itXml && trip.storedXml ? trip.storedXml : trip.stored;
        EXPECT_EQ(on.Stored(u"Values", trip.ident), expected) << trip.what;
    }
    // Missing keys give the defaults.
    TQVXIniCtrl& ctrl = on.Ctrl();
    // Each default is chosen to differ from any stored value, so the read must return the default
    // and not the type's zero.
    EXPECT_EQ(ctrl.ReadString(u"Values", u"Missing", u"dflt"), u"dflt");
    EXPECT_EQ(ctrl.ReadInteger(u"Values", u"Missing", -9), -9);
    EXPECT_TRUE(ctrl.ReadBool(u"Values", u"Missing", true));
    EXPECT_EQ(ctrl.ReadFloat(u"Values", u"Missing", 2.5), 2.5);
    EXPECT_EQ(ctrl.ReadDate(u"Values", u"Missing", EncodeDate(2000, 1, 2)), EncodeDate(2000, 1, 2));
    EXPECT_EQ(ctrl.ReadColor(u"Values", u"Missing", clAqua), clAqua);
    EXPECT_EQ(ctrl.ReadRect(u"Nowhere", u"Missing", TRect{1, 2, 3, 4}), (TRect{1, 2, 3, 4}));
    // A missing font makes ReadFont return false and leave the passed font untouched; the name
    // "Untouched" proves it.
    TFontDesc untouched;
    untouched.Name = u"Untouched";
    EXPECT_FALSE(ctrl.ReadFont(u"Values", u"Missing", untouched));
    EXPECT_EQ(untouched.Name, u"Untouched");
    // Text that is not of the type asked for raises the conversion error.
    ctrl.WriteString(u"Values", u"Word", u"word");
    // "word" is not a float, a date or a colour, so each typed read throws instead of returning
    // its default.
    EXPECT_THROW(ctrl.ReadFloat(u"Values", u"Word", 0), EConvertError);
    EXPECT_THROW(ctrl.ReadDate(u"Values", u"Word", 0), EConvertError);
    EXPECT_THROW(ctrl.ReadColor(u"Values", u"Word", 0), EConvertError);
}

// Texts that storage is prone to change (blanks and quotes at the ends, INI punctuation, line
// breaks, Unicode, length): each comes back exactly, and is stored as it is, as read without
// the component. Line breaks only the registry and XML can hold; the INI forms refuse them.
TEST_P(IniCtrlTargets, TextsComeBackExactly) {
    // Line breaks are written and read back only on the registry and XML targets; on the INI
    // targets the write throws and the key stays missing.
    const bool holdsLineBreaks = GetParam() == itRegistry || GetParam() == itXml;
    struct Case {
        const char* what;
        String value;
        bool lineBreak;
    };
    const Case cases[] = {
        {"blanks at both ends", u"  padded  ", false},
        {"one blank", u" ", false},
        {"tabs at the ends", u"\ttab\t", false},
        {"double quotes around", u"\"quoted\"", false},
        {"single quotes around", u"'single'", false},
        {"a lone double quote", u"\"", false},
        {"a quote at the end only", u"end'", false},
        {"quotes and blanks", u" \" x \" ", false},
        {"equals signs", u"=a=b=", false},
        {"semicolons", u";not a remark; x", false},
        {"brackets", u"[not a section]", false},
        {"Unicode", u"Ωmega 😀 ü", false},
        {"long", String(20000, u'x'), false},
        {"empty", u"", false},
        {"line feed", u"two\nlines", true},
        {"blank and line feed at the end", u"text \n", true},
    };
    IniCtrlOnTarget on(GetParam());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Keys are named K0, K1 and so on by index, so the write loop and the read loop meet the
        // same key for each case.
        const String ident = u"K" + IntToStr(static_cast<std::int64_t>(i));
        if (cases[i].lineBreak && !holdsLineBreaks)
            EXPECT_THROW(on.Ctrl().WriteString(u"Texts", ident, cases[i].value), EIniFileException)
                << cases[i].what;
        else
            on.Ctrl().WriteString(u"Texts", ident, cases[i].value);
    }
    // The reopen makes the reads below come from storage. Each text must come back unchanged, with
    // no trimming of blanks, no removal of quotes and no cut at 20000 characters.
    on.Reopen();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const String ident = u"K" + IntToStr(static_cast<std::int64_t>(i));
        if (cases[i].lineBreak && !holdsLineBreaks) {
            // The refused write stored nothing, so the read gives the default and the direct look
            // finds no key.
            EXPECT_EQ(on.Ctrl().ReadString(u"Texts", ident, u"dflt"), u"dflt");
            EXPECT_EQ(on.Stored(u"Texts", ident), std::nullopt);
            continue;
        }
        EXPECT_EQ(on.Ctrl().ReadString(u"Texts", ident, u"dflt"), cases[i].value);
        // The direct look shows that the stored text itself is unchanged, not only that a read
        // turns it back into the original.
        EXPECT_EQ(on.Stored(u"Texts", ident), cases[i].value);
    }
}

TEST_P(IniCtrlTargets, ListsAndObjectsRoundTrip) {
    IniCtrlOnTarget on(GetParam());
    // A list is stored one line per key, named by the prefix plus an index from 0; "two words" is
    // found under Item1 below.
    on.Ctrl().WriteStrings(u"List", u"Item", ListOf({u"one", u"two words", u"Ω three"}));
    // Colour-list entries are name=colour pairs. "nameless" has no '=' and does not come back.
    on.Ctrl().WriteColorList(u"Colors", ListOf({u"Back=clRed", u"Fore=$00FF0000", u"nameless"}));
    TShape shape;
    shape.SetWidth(12);
    shape.SetKind(skTriangle);
    shape.SetOptions({soFilled, soOutline});
    shape.SetRatio(0.75);
    shape.SetCaption(u"Ω caption");
    shape.SetVisible(false);
    // The shape's properties are stored as keys of section "Shape", e.g. Width=12, and ReadObject
    // sets them on another shape.
    on.Ctrl().WriteObject(u"Shape", shape);
    on.Reopen();

    TStringList list;
    on.Ctrl().ReadStrings(u"List", u"Item", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"one", u"two words", u"Ω three"}));
    EXPECT_EQ(on.Stored(u"List", u"Item1"), String(u"two words"));
    on.Ctrl().ReadColorList(u"Colors", list);
    // Sorting makes the comparison independent of the order in which a target lists the colour
    // keys.
    list.Sort();
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Back=clRed", u"Fore=$00FF0000"}));
    EXPECT_EQ(on.Stored(u"Colors", u"Fore"), String(u"$00FF0000"));
    TShape back;
    on.Ctrl().ReadObject(u"Shape", back);
    EXPECT_EQ(back.GetWidth(), 12);
    EXPECT_EQ(back.GetKind(), skTriangle);
    EXPECT_EQ(back.GetOptions(), (TShapeOptions{soFilled, soOutline}));
    EXPECT_EQ(back.GetRatio(), 0.75);
    EXPECT_EQ(back.GetCaption(), u"Ω caption");
    EXPECT_FALSE(back.GetVisible());
    // The option set {soFilled, soOutline} is stored as one integer, "5", rather than as names.
    EXPECT_EQ(on.Stored(u"Shape", u"Options"), String(u"5"));
    EXPECT_EQ(on.Stored(u"Shape", u"Width"), String(u"12"));
}

TEST_P(IniCtrlTargets, EnumerationDeletionAndExistence) {
    IniCtrlOnTarget on(GetParam());
    // Written in alphabetical order, which is also the order the registry lists in.
    for (const char16_t* ident : {u"Alpha", u"Bravo", u"Charlie"})
        on.Ctrl().WriteString(u"Order", ident, ident);
    // A second section makes ReadSections list more than one name, with Order before Other.
    on.Ctrl().WriteString(u"Other", u"Key", u"v");
    on.Reopen();
    TQVXIniCtrl& ctrl = on.Ctrl();
    // The XML target answers no existence test (always false).
    const bool answers = GetParam() != itXml;

    // The name, value and name=value listings keep the order the keys were written in.
    TStringList list;
    ctrl.ReadSection(u"Order", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Alpha", u"Bravo", u"Charlie"}));
    ctrl.ReadSections(list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Order", u"Other"}));
    ctrl.ReadSectionValues(u"Order", list);
    EXPECT_EQ(Lines(list),
              (std::vector<String>{u"Alpha=Alpha", u"Bravo=Bravo", u"Charlie=Charlie"}));
    EXPECT_EQ(ctrl.SectionExists(u"Order"), answers);
    EXPECT_EQ(ctrl.ValueExists(u"Order", u"Bravo"), answers);
    EXPECT_FALSE(ctrl.SectionExists(u"Nowhere"));
    EXPECT_FALSE(ctrl.ValueExists(u"Order", u"Nothing"));

    // Deleting a key that is already gone, or one in a section that does not exist, throws
    // nothing.
    ctrl.DeleteKey(u"Order", u"Bravo");
    ctrl.DeleteKey(u"Order", u"Bravo"); // again: nothing there, no failure
    ctrl.DeleteKey(u"Nowhere", u"Bravo");
    ctrl.ReadSection(u"Order", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Alpha", u"Charlie"}));
    EXPECT_FALSE(ctrl.ValueExists(u"Order", u"Bravo"));
    EXPECT_EQ(ctrl.ReadString(u"Order", u"Bravo", u"gone"), u"gone");

    // After the erase, the section lists no keys and does not exist. The reopen then shows what
    // was stored: XML keeps the empty element, so "Order" is still listed there.
    ctrl.EraseSection(u"Order");
    ctrl.ReadSection(u"Order", list);
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(ctrl.SectionExists(u"Order"));
    on.Reopen();
    on.Ctrl().ReadSections(list);
    // An erased XML section keeps its (empty) element.
    const std::vector<String> expected = GetParam() == itXml
                                             ? std::vector<String>{u"Order", u"Other"}
                                             : std::vector<String>{u"Other"};
    EXPECT_EQ(Lines(list), expected);
}

// Writing an object again with a property back at its default must not leave the old value
// for the next read.
TEST_P(IniCtrlTargets, DefaultValuedPropertyAfterAnotherValue) {
    // 64 is taken as Width's default here; writing it must remove the stored 80 instead of leaving
    // it.
    IniCtrlOnTarget on(GetParam());
    TShape shape;
    shape.SetWidth(80);
    on.Ctrl().WriteObject(u"Shape", shape);
    ASSERT_EQ(on.Stored(u"Shape", u"Width"), String(u"80"));
    shape.SetWidth(64);
    on.Ctrl().WriteObject(u"Shape", shape);
    on.Reopen();
    // After the second write, no Width key is stored at all.
    EXPECT_EQ(on.Stored(u"Shape", u"Width"), std::nullopt);
    TShape back;
    back.SetWidth(1);
    // With no stored Width, ReadObject leaves the property as it was, so the 1 set beforehand
    // remains.
    on.Ctrl().ReadObject(u"Shape", back);
    EXPECT_EQ(back.GetWidth(), 1);
}

TEST_P(IniCtrlTargets, StringListsWriteAtMostMaxEntries) {
    IniCtrlOnTarget on(GetParam());
    TQVXIniCtrl& ctrl = on.Ctrl();
    // Item5 lies outside the new limit of two entries. It is still gone afterwards, so
    // WriteStrings clears the section before writing, and only Item0 and Item1 remain.
    ctrl.WriteString(u"List", u"Item5", u"old");
    ctrl.SetMaxEntries(2);
    ctrl.WriteStrings(u"List", u"Item", ListOf({u"a", u"b", u"c"}));
    TStringList keys;
    ctrl.ReadSection(u"List", keys);
    EXPECT_EQ(Lines(keys), (std::vector<String>{u"Item0", u"Item1"}));
    // With the alpha counter on, the entries are named by letter, A and B, within the same limit
    // of 2.
    ctrl.SetAlphaCounter(true);
    ctrl.WriteStrings(u"List", u"Item", ListOf({u"a", u"b", u"c"}));
    ctrl.ReadSection(u"List", keys);
    EXPECT_EQ(Lines(keys), (std::vector<String>{u"ItemA", u"ItemB"}));
    // Reading ends at the first missing or empty entry.
    ctrl.SetAlphaCounter(false);
    // WriteStringsExt is given its own limit of 10. The empty second line is written, but it ends
    // the later read.
    ctrl.WriteStringsExt(u"Gap", u"N", ListOf({u"x", u"", u"z"}), 10);
    // The list starts with "previous", to show that ReadStringsExt clears it before reading.
    ListOf read({u"previous"});
    ctrl.ReadStringsExt(u"Gap", u"N", read, 10);
    EXPECT_EQ(Lines(read), (std::vector<String>{u"x"}));
    // A missing N1 ends the read just as an empty one did, so "z" under N2 is still never read.
    ctrl.DeleteKey(u"Gap", u"N1");
    ctrl.ReadStringsExt(u"Gap", u"N", read, 10);
    EXPECT_EQ(Lines(read), (std::vector<String>{u"x"}));
    // No lines: the section is erased and nothing is written.
    ctrl.WriteStringsExt(u"Gap", u"N", TStringList(), 10);
    // Writing an empty list erases the section and writes nothing, as ReadSection's empty result
    // shows.
    ctrl.ReadSection(u"Gap", keys);
    EXPECT_TRUE(keys.Empty());
}

TEST_P(IniCtrlTargets, ScrambledStrings) {
    IniCtrlOnTarget on(GetParam());
    TQVXIniCtrl& ctrl = on.Ctrl();
    // With Encoded on and the text-key mode, a string is stored as EncodePrintable of EncodeKeyed
    // with the component's key, multiplier and addend, and read back through the reverse.
    ctrl.SetEncoded(true);
    ctrl.SetCryptMode(icmTextKey);
    ctrl.WriteString(u"Secret", u"A", u"café");
    EXPECT_EQ(on.Stored(u"Secret", u"A"),
              EncodePrintable(EncodeKeyed(u"café", kQVXIniDefaultEncKey)));
    EXPECT_EQ(ctrl.ReadString(u"Secret", u"A", u""), u"café");
    // A missing key returns its default as given, without passing it through the decoding.
    EXPECT_EQ(ctrl.ReadString(u"Secret", u"Missing", u"dflt"), u"dflt");
    // Integers and Booleans are not scrambled; string lists are, entry by entry.
    ctrl.WriteInteger(u"Secret", u"N", 5);
    // Integers are stored as plain digits even with Encoded on.
    EXPECT_EQ(on.Stored(u"Secret", u"N"), String(u"5"));
    ctrl.WriteStrings(u"SecretList", u"L", ListOf({u"one", u"two"}));
    EXPECT_EQ(on.Stored(u"SecretList", u"L1"),
              EncodePrintable(EncodeKeyed(u"two", kQVXIniDefaultEncKey)));
    TStringList list;
    ctrl.ReadStrings(u"SecretList", u"L", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"one", u"two"}));
    // Text the 8-bit form cannot hold is refused, not stored as "?".
    EXPECT_THROW(ctrl.WriteString(u"Secret", u"A", u"Ω"), EConvertError);
    // The refused write left the earlier stored "café" under A.
    EXPECT_EQ(ctrl.ReadString(u"Secret", u"A", u""), u"café");
    // Key and constants are settings: other ones store other text.
    ctrl.SetEncKey(0x1234);
    ctrl.SetEncMultiplier(0x0101);
    ctrl.SetEncAddend(0x0007);
    ctrl.WriteString(u"Secret", u"B", u"café");
    EXPECT_EQ(on.Stored(u"Secret", u"B"),
              EncodePrintable(EncodeKeyed(u"café", 0x1234, 0x0101, 0x0007)));
    EXPECT_EQ(ctrl.ReadString(u"Secret", u"B", u""), u"café");
    EXPECT_NE(ctrl.ReadString(u"Secret", u"A", u""), u"café");
}

TEST(IniCtrl, Defaults) {
    TQVXIniCtrl ctrl(nullptr);
    EXPECT_TRUE(ctrl.GetCommon());
    EXPECT_FALSE(ctrl.GetNetUser());
    EXPECT_EQ(ctrl.GetIniPrefix(), ppWindows);
    EXPECT_EQ(ctrl.GetRegRoot(), rpCurrentUser);
    EXPECT_EQ(ctrl.GetMaxEntries(), 16);
    EXPECT_EQ(ctrl.GetTarget(), itAuto);
    // The target stays itAuto, and the target in effect is the registry.
    EXPECT_EQ(ctrl.GetEffectiveTarget(), itRegistry);
    EXPECT_EQ(ctrl.GetEncKey(), kQVXIniDefaultEncKey);
    EXPECT_EQ(ctrl.GetEncMultiplier(), kQVXKeyedMultiplier);
    EXPECT_EQ(ctrl.GetEncAddend(), kQVXKeyedAddend);
    EXPECT_EQ(ctrl.GetCryptMode(), icmKey);
    EXPECT_FALSE(ctrl.GetEncoded());
    EXPECT_EQ(ctrl.GetMemIniFile(), nullptr);
    EXPECT_EQ(ctrl.GetXml(), nullptr);
    // The program's name with the prefix's folder; the registry path from the title.
    wchar_t buffer[MAX_PATH];
    // With the ppWindows prefix, the INI file is the test program's name plus ".ini" in the
    // Windows folder.
    GetWindowsDirectoryW(buffer, MAX_PATH);
    EXPECT_EQ(ctrl.GetIniName(),
              IncludeBackslash(FromWide(buffer)) + u"qvx_settings_win32_tests.ini");
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    String program = FromWide(buffer);
    // The XML name is the program's full path with its last four characters, the extension,
    // replaced by ".xml".
    EXPECT_EQ(ctrl.GetXmlName(), program.substr(0, program.size() - 4) + u".xml");
    EXPECT_EQ(ctrl.GetRegPath(), u"Software\\qvx_settings_win32_tests\\");
    // A blank path is ignored and the default is kept. A path that is set gets a trailing
    // backslash in GetRegPath, while GetRawRegPath returns it as given.
    ctrl.SetRegPath(u"  ");
    EXPECT_EQ(ctrl.GetRegPath(), u"Software\\qvx_settings_win32_tests\\");
    ctrl.SetRegPath(u"Software\\Mine");
    EXPECT_EQ(ctrl.GetRegPath(), u"Software\\Mine\\");
    EXPECT_EQ(ctrl.GetRawRegPath(), u"Software\\Mine");
}

TEST(IniCtrl, FileNames) {
    TQVXIniCtrl ctrl(nullptr);
    // ".ini" is appended only when the file name has no extension. The dot in the folder "data.d"
    // does not count, so "my" still gets one.
    ctrl.SetIniFile(u"C:\\data\\my");
    EXPECT_EQ(ctrl.GetIniFile(), u"C:\\data\\my.ini");
    ctrl.SetIniFile(u"C:\\data.d\\my.cfg");
    EXPECT_EQ(ctrl.GetIniFile(), u"C:\\data.d\\my.cfg");
    ctrl.SetIniFile(u"C:\\data.d\\my");
    EXPECT_EQ(ctrl.GetIniFile(), u"C:\\data.d\\my.ini");
    ctrl.SetIniPrefix(ppSystem);
    // The prefix chooses the folder: ppSystem uses the prefix's folder with the file's own name,
    // and ppFixed uses the path as set.
    EXPECT_EQ(ctrl.GetIniName(), PathOfPrefix(ppSystem, true) + u"my.ini");
    ctrl.SetIniPrefix(ppFixed);
    EXPECT_EQ(ctrl.GetIniName(), u"C:\\data.d\\my.ini");
    // An empty INI file name stays empty, with no ".ini" added.
    ctrl.SetIniFile(u"");
    EXPECT_EQ(ctrl.GetIniFile(), u"");
    // A bare XML name gets ".xml", and with no folder it is used as is.
    ctrl.SetXmlFile(u"settings");
    EXPECT_EQ(ctrl.GetXmlFile(), u"settings.xml");
    EXPECT_EQ(ctrl.GetXmlName(), u"settings.xml");
}

TEST(IniCtrl, SectionNameMapping) {
    struct Case {
        TQVXIniTarget target;
        bool common;
        bool netUser;
        const char16_t* user;
        const char16_t* name;
        const char16_t* mapped;
    };
    // With Common off, the file and XML targets prefix the section with the user name and a dot;
    // an empty user still leaves the dot, as in ".Main". The registry never prefixes, and on it
    // "#ROOT" maps to "", the path key itself, while the INI target keeps "#ROOT" as a name.
    const Case cases[] = {
        {itIniFile, true, false, u"bob", u"Main", u"Main"},
        {itIniFile, false, false, u"bob", u"Main", u"bob.Main"},
        {itIniFile, false, false, u"", u"Main", u".Main"},
        {itMemIniFile, false, false, u"ann", u"Main", u"ann.Main"},
        {itXml, false, false, u"ann", u"Main", u"ann.Main"},
        {itRegistry, false, false, u"bob", u"Main", u"Main"},
        {itRegistry, true, false, u"bob", u"#ROOT", u""},
        {itIniFile, true, false, u"bob", u"#ROOT", u"#ROOT"},
    };
    IniCtrlOnTarget on(itIniFile); // files of its own for the memory and XML targets
    for (const auto& c : cases) {
        TQVXIniCtrl& ctrl = on.Ctrl();
        ctrl.SetTarget(c.target);
        ctrl.SetCommon(c.common);
        ctrl.SetNetUser(c.netUser);
        ctrl.SetUser(c.user);
        // GetSection returns the last mapped name, so it matches the mapping just made.
        EXPECT_EQ(ctrl.GetSectionName(c.name), c.mapped) << ToUtf8(c.name) << c.target;
        EXPECT_EQ(ctrl.GetSection(), c.mapped);
    }
    // A blank name: the last mapped section, or "Common" before any.
    TQVXIniCtrl fresh(nullptr);
    // fresh has mapped nothing yet. A blank name, even one of spaces, maps to "Common", yet
    // GetSection is still empty.
    fresh.SetTarget(itIniFile);
    EXPECT_EQ(fresh.GetSectionName(u""), u"Common");
    EXPECT_EQ(fresh.GetSectionName(u"   "), u"Common");
    EXPECT_EQ(fresh.GetSection(), u"");
    fresh.SetSection(u"Main");
    EXPECT_EQ(fresh.GetSectionName(u""), u"Main");
    // NetUser takes the account's name into User and prefixes with it, fetched anew.
    fresh.SetCommon(false);
    // Turning NetUser on puts the account name into User. The account name is then used for the
    // prefix even after User is set to another name.
    fresh.SetNetUser(true);
    EXPECT_EQ(fresh.GetUser(), fresh.GetNetUserName());
    EXPECT_NE(fresh.GetNetUserName(), u"(Unknown)");
    fresh.SetUser(u"someone else");
    EXPECT_EQ(fresh.GetSectionName(u"Main"), fresh.GetNetUserName() + u".Main");
}

TEST(IniCtrl, MaxEntriesAndAlphaCounter) {
    TQVXIniCtrl ctrl(nullptr);
    // MaxEntries is unbounded up to at least 200 with numbers, but with the alpha counter it is
    // capped at 26, one per letter. 40 becomes 26, while 10 is kept.
    ctrl.SetMaxEntries(40);
    EXPECT_EQ(ctrl.GetMaxEntries(), 40);
    ctrl.SetAlphaCounter(true);
    EXPECT_EQ(ctrl.GetMaxEntries(), 26);
    ctrl.SetMaxEntries(40);
    EXPECT_EQ(ctrl.GetMaxEntries(), 26);
    ctrl.SetMaxEntries(10);
    EXPECT_EQ(ctrl.GetMaxEntries(), 10);
    ctrl.SetAlphaCounter(false);
    ctrl.SetMaxEntries(200);
    EXPECT_EQ(ctrl.GetMaxEntries(), 200);
}

// Asking whether a section or value exists must not create the registry path.
TEST(IniCtrl, RegistryExistenceTestsCreateNothing) {
    // RegistryTestKey gives a path of its own, not created yet, so any key that appears was made
    // by the component.
    RegistryTestKey key;
    TQVXIniCtrl ctrl(nullptr);
    ctrl.SetRegPath(key.Path());
    EXPECT_FALSE(ctrl.SectionExists(u"Main"));
    EXPECT_FALSE(ctrl.ValueExists(u"Main", u"A"));
    EXPECT_EQ(ctrl.ReadString(u"Main", u"A", u"d"), u"d");
    TStringList list;
    ctrl.ReadSections(list);
    TShape shape;
    ctrl.ReadObject(u"Shape", shape);
    // None of the reads, existence tests, section listing or object read above created the path.
    EXPECT_FALSE(RegistryTestKey::KeyExists(key.Path()));

    ctrl.WriteString(u"Main", u"A", u"x");
    EXPECT_TRUE(ctrl.SectionExists(u"Main"));
    EXPECT_TRUE(ctrl.ValueExists(u"Main", u"A"));
    EXPECT_FALSE(ctrl.SectionExists(u"Other"));
    EXPECT_FALSE(ctrl.ValueExists(u"Other", u"A"));
    // SectionExists on a missing subkey answers false without creating it, even after the path
    // exists.
    EXPECT_FALSE(RegistryTestKey::KeyExists(key.Path() + u"\\Other"));
    // Existence looks at the section as given, not mapped.
    ctrl.SetTarget(itMemIniFile);
    // On the memory INI with Common off, "Main" is stored as "bob.Main". SectionExists looks for
    // "Main" as written, yet ValueExists finds A, so only the value test maps the section.
    ctrl.SetCommon(false);
    ctrl.SetUser(u"bob");
    ctrl.WriteString(u"Main", u"A", u"x");
    EXPECT_FALSE(ctrl.SectionExists(u"Main"));
    EXPECT_TRUE(ctrl.SectionExists(u"bob.Main"));
    EXPECT_TRUE(ctrl.ValueExists(u"Main", u"A"));
}

TEST(IniCtrl, RegistryDefaultsAndRootMarker) {
    // With all defaults, a value lands in its section's subkey of the default path below
    // HKEY_CURRENT_USER.
    const String defaultPath = u"Software\\qvx_settings_win32_tests";
    // Deletes the default path under HKEY_CURRENT_USER when the test ends, on a failed ASSERT too,
    // because the destructor runs as the function returns.
    struct Cleanup {
        String path;
        ~Cleanup() {
            ::RegDeleteTreeW(HKEY_CURRENT_USER, AsWide(path));
            ::RegDeleteKeyW(HKEY_CURRENT_USER, AsWide(path));
        }
    } cleanup{defaultPath};
    // Every setting is at its default, so the value goes to HKEY_CURRENT_USER under the default
    // path, in subkey Main.
    TQVXIniCtrl ctrl(nullptr);
    ctrl.WriteString(u"Main", u"A", u"some text");
    const auto value = RegistryTestKey::Value(defaultPath + u"\\Main", u"A");
    ASSERT_TRUE(value);
    // Strings are stored as REG_SZ, so other programs read them as text.
    EXPECT_EQ(value->Type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value->Text(), u"some text");
    // "#ROOT" is the path key itself.
    ctrl.WriteInteger(u"#ROOT", u"Top", 7);
    // A value in "#ROOT" is stored in the path key itself, not in a subkey named "#ROOT".
    EXPECT_EQ(RegistryTestKey::Value(defaultPath, u"Top")->Text(), u"7");
    EXPECT_EQ(ctrl.ReadInteger(u"#ROOT", u"Top", 0), 7);
    EXPECT_TRUE(ctrl.ValueExists(u"#ROOT", u"Top"));
    TStringList list;
    ctrl.ReadSection(u"#ROOT", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Top"}));
    // Erasing the root's values leaves the sections below it.
    ctrl.EraseSection(u"#ROOT");
    // Erasing "#ROOT" removed only the root's values; Main's A is still read below.
    EXPECT_FALSE(RegistryTestKey::Value(defaultPath, u"Top"));
    EXPECT_EQ(ctrl.ReadString(u"Main", u"A", u""), u"some text");
}

TEST(IniCtrl, ObjectsUnderAnotherRegistryRoot) {
    RegistryTestKey key;
    // The test key's path is used under HKEY_LOCAL_MACHINE, so this guard deletes it there when
    // the test ends.
    struct Cleanup {
        String path;
        ~Cleanup() {
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, AsWide(path));
            ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, AsWide(path));
        }
    } cleanup{key.Path()};
    TQVXIniCtrl ctrl(nullptr);
    ctrl.SetRegRoot(rpLocalMachine);
    ctrl.SetRegPath(key.Path());
    TShape shape;
    shape.SetWidth(3);
    ctrl.WriteObject(u"Shape", shape);
    ctrl.WriteString(u"Main", u"A", u"x");
    // KeyExists is called without a root, and finds nothing there; the writes went only to
    // HKEY_LOCAL_MACHINE.
    EXPECT_FALSE(RegistryTestKey::KeyExists(key.Path()));
    const auto width =
        RegistryTestKey::Value(key.Path() + u"\\Shape", u"Width", HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(width);
    // An object's integer property is stored as REG_DWORD, while WriteString stores text;
    // ReadInteger reads the DWORD back as 3.
    EXPECT_EQ(width->Type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(RegistryTestKey::Value(key.Path() + u"\\Main", u"A", HKEY_LOCAL_MACHINE)->Text(),
              u"x");
    TShape back;
    ctrl.ReadObject(u"Shape", back);
    EXPECT_EQ(back.GetWidth(), 3);
    EXPECT_EQ(ctrl.ReadInteger(u"Shape", u"Width", 0), 3);
}

TEST(IniCtrl, CustomScramblerAndPlainKeyMode) {
    IniCtrlOnTarget on(itRegistry);
    TQVXIniCtrl& ctrl = on.Ctrl();
    ctrl.SetEncoded(true);
    ctrl.SetCryptMode(icmCustom);
    // In icmCustom mode, the two events scramble and unscramble. This pair wraps the text in angle
    // brackets and strips the first and last characters.
    ctrl.OnEncodeString = [](TObject*, String& data) { data = u"<" + data + u">"; };
    ctrl.OnDecodeString = [](TObject*, String& data) { data = data.substr(1, data.size() - 2); };
    ctrl.WriteString(u"S", u"A", u"text");
    EXPECT_EQ(on.Stored(u"S", u"A"), String(u"<text>"));
    EXPECT_EQ(ctrl.ReadString(u"S", u"A", u""), u"text");
    // Passing the default through the decoder would give "fl", so the default is returned without
    // decoding.
    EXPECT_EQ(ctrl.ReadString(u"S", u"Missing", u"dflt"), u"dflt");
    // The key mode stores the scrambled 8-bit text as it is.
    ctrl.SetCryptMode(icmKey);
    // icmKey stores EncodeKeyed's 8-bit result without the printable form, which the registry can
    // hold.
    ctrl.WriteString(u"S", u"B", u"abc");
    EXPECT_EQ(on.Stored(u"S", u"B"), EncodeKeyed(u"abc", kQVXIniDefaultEncKey));
    EXPECT_EQ(ctrl.ReadString(u"S", u"B", u""), u"abc");
    // Even though B exists, a default outside the 8-bit range makes the read throw EConvertError.
    EXPECT_THROW(ctrl.ReadString(u"S", u"B", u"Ω"), EConvertError);
}

TEST(IniCtrl, ADateWrittenWithDotsReadsWithSlashes) {
    // The date is written as 24.12.2023 under the dotted locale. The global settings then get '/'
    // as the separator; the scope restores the original at the end.
    const FormatSettingsScope locale(GermanLikeSettings());
    IniCtrlOnTarget on(itMemIniFile);
    on.Ctrl().WriteDate(u"S", u"D", EncodeDate(2023, 12, 24));
    TFormatSettings slashes = GermanLikeSettings();
    slashes.DateSeparator = u'/';
    FormatSettings() = slashes;
    EXPECT_EQ(on.Ctrl().ReadDate(u"S", u"D", 0), EncodeDate(2023, 12, 24));
    // The stored dashes are read too, so the reader does not insist on the current separator.
    on.Ctrl().WriteString(u"S", u"Dash", u"24-12-2023 10:11:12");
    EXPECT_EQ(on.Ctrl().ReadDateTime(u"S", u"Dash", 0),
              EncodeDate(2023, 12, 24) + EncodeTime(10, 11, 12, 0));
}

// A save of the targets that write on Save, cut off half-way, leaves the old file: the old
// values read back after loading again.
TEST(IniCtrl, ASaveCutOffHalfWayLeavesTheOldFile) {
    // Both file targets write their file only on Save, so both are checked for what a failed save
    // leaves.
    for (const TQVXIniTarget target : {itMemIniFile, itXml}) {
        SCOPED_TRACE(TargetName(target));
        IniCtrlOnTarget on(target);
        const std::string file = target == itXml ? "settings.xml" : "settings.ini";
        for (int i = 0; i < 20; ++i)
            on.Ctrl().WriteString(u"S", u"K" + IntToStr(i), u"old " + IntToStr(i));
        on.Ctrl().Save();
        // The saved file with the twenty short values; it must be unchanged after the failed save.
        const std::string oldBytes = on.Folder().ReadBytes(file);
        for (int i = 0; i < 20; ++i)
            on.Ctrl().WriteString(u"S", u"K" + IntToStr(i), String(8000, u'n'));
        int cuts = 0;
        // The hook is called with the bytes written so far. Twenty values of 8000 characters pass
        // 65536 bytes, so it throws there. SetSaveWriteHook returns the previous hook, which is
        // put back after the save.
        const TSaveWriteHook previous = SetSaveWriteHook([&](std::int64_t written) {
            if (written >= 65536) {
                ++cuts;
                throw EIniFileException(u"The disk is full");
            }
        });
        // The save fails with the hook's exception, caught as the base Exception.
        EXPECT_THROW(on.Ctrl().Save(), Exception);
        SetSaveWriteHook(previous);
        // The hook throws once, and the save stops at that throw.
        EXPECT_EQ(cuts, 1);
        // The old file is still there byte for byte, and Load reads the old values back.
        EXPECT_EQ(on.Folder().ReadBytes(file), oldBytes);
        on.Ctrl().Load();
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(on.Ctrl().ReadString(u"S", u"K" + IntToStr(i), u""), u"old " + IntToStr(i));
    }
}

TEST(IniCtrl, MemoryAndXmlTargetsWriteOnSave) {
    for (const TQVXIniTarget target : {itMemIniFile, itXml}) {
        IniCtrlOnTarget on(target);
        const std::string file = target == itXml ? "settings.xml" : "settings.ini";
        on.Ctrl().WriteString(u"S", u"A", u"saved");
        on.Ctrl().Save();
        on.Ctrl().WriteString(u"S", u"A", u"not saved");
        const std::string onDisk = on.Folder().ReadBytes(file);
        // The second write reached only memory; the file holds the value as of Save.
        EXPECT_EQ(onDisk.find("not saved"), std::string::npos) << TargetName(target);
        // Load drops what was not saved.
        on.Ctrl().Load();
        // Load replaces the unsaved "not saved" with the file's "saved".
        EXPECT_EQ(on.Ctrl().ReadString(u"S", u"A", u""), u"saved") << TargetName(target);
        // Clear empties the storage, not the file.
        on.Ctrl().Clear();
        // After Clear the key is missing, while the file on disk is unchanged.
        EXPECT_EQ(on.Ctrl().ReadString(u"S", u"A", u"none"), u"none") << TargetName(target);
        EXPECT_EQ(on.Folder().ReadBytes(file), onDisk) << TargetName(target);
    }
    // A new XML document has its root element, named by the event when there is one.
    IniCtrlOnTarget on(itRegistry);
    // The component starts on the registry, so no XML file exists. Switching to XML makes a new
    // document whose root element is named by OnGetXmlRootName.
    on.Ctrl().OnGetXmlRootName = [](TObject*, String& name) { name = u"settings"; };
    on.Ctrl().SetTarget(itXml);
    EXPECT_EQ(on.Ctrl().GetXml()->DocumentElement().GetNodeName(), u"settings");
    on.Ctrl().Save();
    // Saving the empty document writes a UTF-8 declaration and the empty root, each followed by
    // "\n".
    EXPECT_EQ(on.Folder().ReadBytes("settings.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings/>\n");
}

TEST(IniCtrl, MemoryIniFollowsIniFileAndEncoding) {
    IniCtrlOnTarget on(itMemIniFile);
    TQVXIniCtrl& ctrl = on.Ctrl();
    ctrl.WriteString(u"S", u"A", u"Ω");
    ctrl.Save();
    // The file starts with the UTF-8 byte-order mark, uses CRLF line ends and is followed by a
    // blank line; Ω takes two bytes.
    EXPECT_EQ(on.Folder().ReadBytes("settings.ini"), "\xEF\xBB\xBF[S]\r\nA=\xCE\xA9\r\n\r\n");
    // Renamed, not read again: the content goes to the new file on the next save.
    ctrl.SetIniFile(on.Folder().File("second.ini"));
    // The memory INI takes the new file name at once without reading it, and the next save copies
    // the same content there.
    EXPECT_EQ(ctrl.GetMemIniFile()->GetFileName(), on.Folder().File("second.ini"));
    ctrl.Save();
    EXPECT_EQ(on.Folder().ReadBytes("second.ini"), on.Folder().ReadBytes("settings.ini"));
    // Switching to the platform's default encoding makes a new memory INI that refuses to
    // save what the code page lacks.
    ctrl.SetMemIniUtf8(false);
    // The replacement memory INI uses the Ansi encoding but keeps the content, so Ω still reads
    // back; the save throws because it cannot write Ω in that encoding.
    EXPECT_EQ(ctrl.GetMemIniFile()->GetEncoding(), TTextEncoding::Ansi);
    EXPECT_EQ(ctrl.ReadString(u"S", u"A", u""), u"Ω");
    EXPECT_THROW(ctrl.Save(), EIniFileException);
}

// A settings file with a document type declaration is refused, and the component keeps the
// storage it had.
TEST(IniCtrl, XmlFileWithADtdIsRefused) {
    // The component starts on the registry, with a settings.xml that has a DTD.
    IniCtrlOnTarget on(itRegistry);
    on.Folder().WriteBytes("settings.xml",
                           "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE root [<!ENTITY ext SYSTEM \"file:///C:/windows/win.ini\">]>\n"
                           "<root><Main><A>&ext;</A></Main></root>\n");
    // Switching to XML throws EXMLDocError. The target, the target in effect and the absent
    // document all stay as they were.
    EXPECT_THROW(on.Ctrl().SetTarget(itXml), EXMLDocError);
    EXPECT_EQ(on.Ctrl().GetTarget(), itRegistry);
    EXPECT_EQ(on.Ctrl().GetEffectiveTarget(), itRegistry);
    EXPECT_EQ(on.Ctrl().GetXml(), nullptr);

    // On the XML target already: loading again keeps the document in hand.
    on.Folder().WriteBytes("settings.xml", "<root><Main><A>mine</A></Main></root>");
    // With a file without a DTD, the switch succeeds and "mine" is read.
    on.Ctrl().SetTarget(itXml);
    EXPECT_EQ(on.Ctrl().ReadString(u"Main", u"A", u""), u"mine");
    on.Folder().WriteBytes("settings.xml",
                           "<!DOCTYPE root><root><Main><A>theirs</A></Main></root>");
    // Loading a file that now has a DTD throws. The component stays on XML and keeps the document
    // it had, so "mine" still reads.
    EXPECT_THROW(on.Ctrl().Load(), EXMLDocError);
    EXPECT_EQ(on.Ctrl().GetEffectiveTarget(), itXml);
    EXPECT_EQ(on.Ctrl().ReadString(u"Main", u"A", u""), u"mine");
}

// The published properties are listed in the order given by GetPropList, and the enum properties
// are set and read by name.
TEST(IniCtrl, PublishedSettings) {
    TQVXIniCtrl ctrl(nullptr);
    std::vector<String> names;
    for (const TPropInfo* prop : GetPropList(ctrl))
        names.push_back(prop->Name());
    EXPECT_EQ(names,
              (std::vector<String>{u"Common", u"NetUser", u"IniFile", u"User", u"IniPrefix",
                                   u"MemIniUtf8", u"RegRoot", u"RegPath", u"XmlFile",
                                   u"AlphaCounter", u"MaxEntries", u"Target", u"EncKey",
                                   u"EncMultiplier", u"EncAddend", u"Encoded", u"CryptMode"}));
    EXPECT_EQ(GetEnumProp(ctrl, u"Target"), u"itAuto");
    SetEnumProp(ctrl, u"CryptMode", u"icmTextKey");
    EXPECT_EQ(ctrl.GetCryptMode(), icmTextKey);
    // A component's settings stored as an object: only what differs from the defaults.
    TMemIniFile ini(u"");
    // TMemIniFile(u"") holds the properties only in memory. WriteObjectProps writes only the
    // properties that differ from the defaults: User, and CryptMode, which was set to icmTextKey
    // above.
    ctrl.SetUser(u"bob");
    WriteObjectProps(ini, u"Ctrl", ctrl);
    TStringList keys;
    ini.ReadSection(u"Ctrl", keys);
    EXPECT_EQ(Lines(keys), (std::vector<String>{u"User", u"CryptMode"}));
}

// With the default key the first scrambled byte is the text's first byte XOR 0x5A: "P" becomes
// a line feed, "[" the control character 1. Files refuse what they cannot hold; the registry
// holds both.
TEST(IniCtrl, PlainKeyModeTextsFilesCannotHold) {
    // These asserts pin the two scrambled results the cases rely on: "P" becomes a line feed and
    // "[" becomes the control character 1.
    ASSERT_EQ(EncodeKeyed(u"P", kQVXIniDefaultEncKey), u"\n");
    ASSERT_EQ(EncodeKeyed(u"[", kQVXIniDefaultEncKey), u"\x01");
    struct Case {
        TQVXIniTarget target;
        const char16_t* refused; // null: every text is kept
    };
    // The INI targets refuse the line feed from "P", and XML refuses the control character from
    // "[". The registry keeps both, so its case has no refused text.
    const Case cases[] = {
        {itIniFile, u"P"}, {itMemIniFile, u"P"}, {itXml, u"["}, {itRegistry, nullptr}};
    for (const auto& c : cases) {
        IniCtrlOnTarget on(c.target);
        on.Ctrl().SetEncoded(true);
        if (c.refused) {
            if (c.target == itXml) {
                // XML reports the refusal as a document error, EXMLDocError, and the INI targets
                // as EIniFileException.
                EXPECT_THROW(on.Ctrl().WriteString(u"S", u"A", c.refused), EXMLDocError);
            } else {
                EXPECT_THROW(on.Ctrl().WriteString(u"S", u"A", c.refused), EIniFileException)
                    << TargetName(c.target);
            }
            // A refused write stores nothing, so the read gives the default.
            EXPECT_EQ(on.Ctrl().ReadString(u"S", u"A", u"none"), u"none");
            continue;
        }
        // On the registry, both texts are written and read back one after the other under the same
        // key.
        for (const char16_t* text : {u"P", u"["}) {
            on.Ctrl().WriteString(u"S", u"A", text);
            EXPECT_EQ(on.Ctrl().ReadString(u"S", u"A", u""), text);
        }
    }
}
