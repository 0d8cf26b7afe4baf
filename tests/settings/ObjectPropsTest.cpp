#include <settings/QVXXmlUtils.h>

#include <platform/base/Exceptions.h>
#include <platform/system/IniFiles.h>
#include <platform/text/Formats.h>

#include <gtest/gtest.h>

#include "SampleObjects.h"

#include <vector>

using namespace qvx;
using namespace qvxtest;

namespace {

std::vector<String> SectionLines(TMemIniFile& ini, const String& section) {
    TStringList list;
    ini.ReadSectionValues(section, list);
    std::vector<String> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

} // namespace

TEST(ObjectProps, StoredFormsInPublishedOrder) {
    TMemIniFile ini(u"");
    TShape shape;
    shape.SetWidth(-5);
    shape.SetKind(skTriangle);
    shape.SetOptions({soFilled, soOutline});
    shape.SetRatio(1.5);
    shape.SetCaption(u"Ω caption");
    shape.SetVisible(false);
    shape.SetLetter('z');
    shape.SetHotKey(u'k');
    shape.SetColor32(0xFFFFFFFFu);
    shape.SetBig(1);
    WriteObjectProps(ini, u"Shape", shape);
    // Wide characters, classes, 64-bit integers, events and read-only properties are left out;
    // HotKey is not stored.
    EXPECT_EQ(
        SectionLines(ini, u"Shape"),
        (std::vector<String>{u"Width=-5", u"Kind=2", u"Options=5", u"Ratio=1.5",
                             u"Caption=Ω caption", u"Visible=0", u"Letter=122", u"Color32=-1"}));
    TShape back;
    ReadObjectProps(ini, u"Shape", back);
    EXPECT_EQ(back.GetWidth(), -5);
    EXPECT_EQ(back.GetKind(), skTriangle);
    EXPECT_EQ(back.GetOptions(), (TShapeOptions{soFilled, soOutline}));
    EXPECT_EQ(back.GetRatio(), 1.5);
    EXPECT_EQ(back.GetCaption(), u"Ω caption");
    EXPECT_FALSE(back.GetVisible());
    EXPECT_EQ(back.GetLetter(), 'z');
    EXPECT_EQ(back.GetColor32(), 0xFFFFFFFFu);
    EXPECT_EQ(back.GetHotKey(), u'\0');
    EXPECT_EQ(back.GetBig(), 0);
}

// A value equal to its default is not written; the key written earlier must go with it, or the
// old value comes back on the next read.
TEST(ObjectProps, DefaultValueAfterAnotherValueDeletesTheKey) {
    TMemIniFile ini(u"");
    TShape shape;
    shape.SetWidth(80);
    shape.SetRatio(2);
    shape.SetCaption(u"old");
    shape.SetKind(skTriangle);
    WriteObjectProps(ini, u"S", shape);
    ASSERT_TRUE(ini.ValueExists(u"S", u"Width"));

    shape.SetWidth(64);    // the declared default
    shape.SetRatio(0);     // floats: 0 is left out
    shape.SetCaption(u""); // strings: empty is left out
    shape.SetKind(skCircle);
    WriteObjectProps(ini, u"S", shape);
    for (const char16_t* name : {u"Width", u"Ratio", u"Caption", u"Kind"})
        EXPECT_FALSE(ini.ValueExists(u"S", name)) << ToUtf8(name);

    TShape back;
    back.SetWidth(1);
    back.SetCaption(u"mine");
    ReadObjectProps(ini, u"S", back);
    // Missing keys leave what the object holds.
    EXPECT_EQ(back.GetWidth(), 1);
    EXPECT_EQ(back.GetCaption(), u"mine");
}

TEST(ObjectProps, NotStoredDeletesTheKeyToo) {
    TMemIniFile ini(u"");
    TShape shape;
    shape.SetCaption(u"round");
    WriteObjectProps(ini, u"S", shape);
    ASSERT_EQ(ini.ReadString(u"S", u"Caption", u""), u"round");
    shape.SetKind(skSquare); // squares do not store their caption
    WriteObjectProps(ini, u"S", shape);
    EXPECT_FALSE(ini.ValueExists(u"S", u"Caption"));
}

TEST(ObjectProps, ReadingBadStoredValues) {
    TMemIniFile ini(u"");
    TShape shape;
    // Text that is not a number: the storage gives the default, the property keeps its value.
    ini.WriteString(u"S", u"Width", u"wide");
    ini.WriteString(u"S", u"Ratio", u"1,5");
    ReadObjectProps(ini, u"S", shape);
    EXPECT_EQ(shape.GetWidth(), 64);
    EXPECT_EQ(shape.GetRatio(), 0);
    // An ordinal outside the enumeration is refused rather than stored.
    ini.WriteString(u"S", u"Kind", u"7");
    EXPECT_THROW(ReadObjectProps(ini, u"S", shape), EPropertyError);
    EXPECT_EQ(shape.GetKind(), skCircle);
}

TEST(ObjectProps, DerivedClassUsesItsOwnDefault) {
    TMemIniFile ini(u"");
    TLabelShape label; // Width 100 is its default
    label.SetText(u"t");
    WriteObjectProps(ini, u"L", label);
    EXPECT_FALSE(ini.ValueExists(u"L", u"Width"));
    EXPECT_EQ(ini.ReadString(u"L", u"Text", u""), u"t");
    label.SetWidth(64); // the base class's default is not this class's
    WriteObjectProps(ini, u"L", label);
    EXPECT_EQ(ini.ReadString(u"L", u"Width", u""), u"64");
}
