/*
 * Checks the published-property layer on the TShape and TLabelShape samples. Each property's kind
 * follows its getter's type. The list puts inherited properties first and keeps a redeclared
 * property in its inherited place. By-name getters and setters convert enumeration, set, float,
 * string and object values. A table of misuses each throws EPropertyError and leaves the object as
 * it was, and the default and stored checks decide what WriteObjectProps may leave out. Each test
 * builds its own objects, so no state carries from one test to the next.
 */
#include <platform/base/Properties.h>

#include <gtest/gtest.h>

#include "SampleObjects.h"

#include <vector>

using namespace qvx;
using namespace qvxtest;

namespace {

// Keeps GetPropList's order, so a single vector comparison checks both the names and their
// published order.
std::vector<String> Names(const TObject& object) {
    std::vector<String> names;
    for (const TPropInfo* prop : GetPropList(object))
        names.push_back(prop->Name());
    return names;
}

} // namespace

// A bool getter gives tkEnumeration with the members False and True, an unsigned 32-bit getter
// still gives tkInteger, and Area is read-only, which is what HasSetter reports below.
TEST(Properties, KindFollowsTheGetterType) {
    TShape shape;
    struct Case {
        const char16_t* name;
        TTypeKind kind;
    };
    // Holds the same thirteen names as the base list in the next test, each paired with the kind
    // its getter should give.
    const Case cases[] = {
        {u"Width", TTypeKind::tkInteger},   {u"Kind", TTypeKind::tkEnumeration},
        {u"Options", TTypeKind::tkSet},     {u"Ratio", TTypeKind::tkFloat},
        {u"Caption", TTypeKind::tkUString}, {u"Visible", TTypeKind::tkEnumeration},
        {u"Letter", TTypeKind::tkChar},     {u"HotKey", TTypeKind::tkWChar},
        {u"Color32", TTypeKind::tkInteger}, {u"Link", TTypeKind::tkClass},
        {u"Big", TTypeKind::tkInt64},       {u"OnClick", TTypeKind::tkMethod},
        {u"Area", TTypeKind::tkInteger},
    };
    // ASSERT_NE ends the test on a missing name, so Kind() is never called through a null pointer.
    for (const auto& c : cases) {
        const TPropInfo* prop = GetPropInfo(shape, c.name);
        ASSERT_NE(prop, nullptr) << ToUtf8(c.name);
        EXPECT_EQ(prop->Kind(), c.kind) << ToUtf8(c.name);
    }
    EXPECT_FALSE(GetPropInfo(shape, u"Area")->HasSetter());
    EXPECT_TRUE(GetPropInfo(shape, u"Width")->HasSetter());
    EXPECT_EQ(GetPropInfo(shape, u"Visible")->MemberNames(),
              (std::vector<String>{u"False", u"True"}));
}

TEST(Properties, InheritedFirstAndRedeclaredInPlace) {
    TShape shape;
    TLabelShape label;
    // TShape's declaration order; TLabelShape adds only Text at the end, even though it also
    // redeclares Width.
    const std::vector<String> base{u"Width",   u"Kind",    u"Options", u"Ratio",   u"Caption",
                                   u"Visible", u"Letter",  u"HotKey",  u"Color32", u"Link",
                                   u"Big",     u"OnClick", u"Area"};
    EXPECT_EQ(Names(shape), base);
    std::vector<String> derived = base;
    derived.push_back(u"Text");
    EXPECT_EQ(Names(label), derived);
    // The redeclared Width keeps its place and brings its own default.
    EXPECT_EQ(*GetPropInfo(shape, u"Width")->DefaultValue(), 64);
    // The label's own default of 100 is what lets DerivedClassUsesItsOwnDefault write a Width of
    // 64 for the label.
    EXPECT_EQ(*GetPropInfo(label, u"Width")->DefaultValue(), 100);
    EXPECT_EQ(GetPublishedClass(label)->Parent(), GetPublishedClass(shape));
    EXPECT_STREQ(GetPublishedClass(label)->ClassName(), "TLabelShape");
    // Names are found whatever their case; classes that publish nothing have no list.
    EXPECT_EQ(GetPropInfo(shape, u"wIDTH"), GetPropInfo(shape, u"Width"));
    EXPECT_EQ(GetPropInfo(shape, u"Missing"), nullptr);
    // TPersistent publishes nothing, so the lookups answer with an empty list, a null class and
    // false rather than throwing.
    TPersistent plain;
    EXPECT_TRUE(GetPropList(plain).empty());
    EXPECT_EQ(GetPublishedClass(plain), nullptr);
    EXPECT_FALSE(IsPublishedProp(plain, u"Width"));
}

TEST(Properties, AccessByName) {
    TShape shape;
    SetOrdProp(shape, u"Width", 12);
    EXPECT_EQ(shape.GetWidth(), 12);
    EXPECT_EQ(GetOrdProp(shape, u"Width"), 12);
    // Identifiers match whatever their case ("SKTRIANGLE"), but GetEnumProp answers with the
    // declared spelling.
    SetEnumProp(shape, u"Kind", u"SKTRIANGLE");
    EXPECT_EQ(shape.GetKind(), skTriangle);
    EXPECT_EQ(GetEnumProp(shape, u"Kind"), u"skTriangle");
    // Set text may have brackets, spaces and any member order; GetSetProp joins members in
    // declaration order with commas and no spaces, adds brackets only when its third argument is
    // true, and an empty string clears the set.
    SetSetProp(shape, u"Options", u"[soShadow, soFilled]");
    EXPECT_EQ(shape.GetOptions(), (TShapeOptions{soFilled, soShadow}));
    EXPECT_EQ(GetSetProp(shape, u"Options"), u"soFilled,soShadow");
    EXPECT_EQ(GetSetProp(shape, u"Options", true), u"[soFilled,soShadow]");
    SetSetProp(shape, u"Options", u"");
    EXPECT_TRUE(shape.GetOptions().Empty());
    SetFloatProp(shape, u"Ratio", 2.5);
    EXPECT_EQ(GetFloatProp(shape, u"Ratio"), 2.5);
    SetStrProp(shape, u"Caption", u"Ωmega");
    EXPECT_EQ(GetStrProp(shape, u"Caption"), u"Ωmega");
    SetEnumProp(shape, u"Visible", u"false");
    EXPECT_FALSE(shape.GetVisible());
    // An ordinal of 7 written to the bool property reads back as true.
    SetOrdProp(shape, u"Visible", 7);
    EXPECT_TRUE(shape.GetVisible());
    SetOrdProp(shape, u"Letter", 'q');
    EXPECT_EQ(shape.GetLetter(), 'q');
    TShape other;
    SetObjectProp(shape, u"Link", &other);
    EXPECT_EQ(GetObjectProp(shape, u"Link"), &other);
    SetObjectProp(shape, u"Link", nullptr);
    EXPECT_EQ(shape.GetLink(), nullptr);
    // A 32-bit unsigned value survives the trip through a signed 32-bit store.
    SetOrdProp(shape, u"Color32", static_cast<std::int32_t>(0xFFFFFFF0u));
    EXPECT_EQ(shape.GetColor32(), 0xFFFFFFF0u);
    EXPECT_EQ(GetOrdProp(shape, u"Color32"), 0xFFFFFFF0);
}

// Each misuse sits in its own lambda, so one throw cannot keep the later cases from running, and
// the case name goes into the failure message.
TEST(Properties, ErrorsTable) {
    TShape shape;
    TPersistent wrongClass;
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // Kind has three members (skTriangle is stored as 2), so 3 is the first ordinal out of range,
    // and -1 is refused as well.
    const Case cases[] = {
        {"unknown name", [&] { GetOrdProp(shape, u"Nope"); }},
        {"string as ordinal", [&] { GetOrdProp(shape, u"Caption"); }},
        {"ordinal as string", [&] { SetStrProp(shape, u"Width", u"1"); }},
        {"float as ordinal", [&] { SetOrdProp(shape, u"Ratio", 1); }},
        {"no setter", [&] { SetOrdProp(shape, u"Area", 1); }},
        {"unknown identifier", [&] { SetEnumProp(shape, u"Kind", u"skHexagon"); }},
        {"ordinal out of range", [&] { SetOrdProp(shape, u"Kind", 3); }},
        {"negative ordinal", [&] { SetOrdProp(shape, u"Kind", -1); }},
        {"unknown set member", [&] { SetSetProp(shape, u"Options", u"soFilled,soGlow"); }},
        {"open bracket", [&] { SetSetProp(shape, u"Options", u"[soFilled"); }},
        {"empty member", [&] { SetSetProp(shape, u"Options", u"soFilled,"); }},
        {"set as enumeration", [&] { GetEnumProp(shape, u"Options"); }},
        {"object of another class", [&] { SetObjectProp(shape, u"Link", &wrongClass); }},
        {"event by value", [&] { GetOrdProp(shape, u"OnClick"); }},
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.call(), EPropertyError) << c.what;
    // Nothing of the failed calls reached the object.
    EXPECT_EQ(shape.GetKind(), skCircle);
    EXPECT_TRUE(shape.GetOptions().Empty());
    EXPECT_EQ(shape.GetLink(), nullptr);
}

// Width and Kind compare with declared defaults, while Ratio and Caption count as default when
// they are 0 and empty. Letter has no declared default and a class property is never at its
// default, so both are written whatever they hold.
TEST(Properties, DefaultsAndStored) {
    TShape shape;
    const auto isDefault = [&](const char16_t* name) {
        return IsDefaultPropValue(shape, *GetPropInfo(shape, name));
    };
    EXPECT_TRUE(isDefault(u"Width")); // 64 declared
    EXPECT_TRUE(isDefault(u"Kind"));
    EXPECT_TRUE(isDefault(u"Ratio"));   // 0.0
    EXPECT_TRUE(isDefault(u"Caption")); // empty
    EXPECT_TRUE(isDefault(u"Visible"));
    EXPECT_FALSE(isDefault(u"Letter")); // no declared default: always written
    EXPECT_FALSE(isDefault(u"Link"));
    shape.SetWidth(65);
    shape.SetRatio(0.5);
    shape.SetCaption(u"x");
    shape.SetVisible(false);
    EXPECT_FALSE(isDefault(u"Width"));
    EXPECT_FALSE(isDefault(u"Ratio"));
    EXPECT_FALSE(isDefault(u"Caption"));
    EXPECT_FALSE(isDefault(u"Visible"));
    // Caption is stored only while the shape is not a square.
    const TPropInfo& caption = *GetPropInfo(shape, u"Caption");
    EXPECT_TRUE(IsStoredProp(shape, caption));
    // Whether Caption is stored depends on the object's state at the time of the call, and HotKey
    // is never stored, which is why ObjectProps leaves HotKey out.
    shape.SetKind(skSquare);
    EXPECT_FALSE(IsStoredProp(shape, caption));
    EXPECT_FALSE(IsStoredProp(shape, *GetPropInfo(shape, u"HotKey")));
}
