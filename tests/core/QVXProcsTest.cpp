/*
 * Table-driven checks of the text and stream conversions: path backslashes, colour names and hex
 * forms, comma-separated rects and points, the seven-field font form with its point-to-height
 * arithmetic, and raw byte strings. Most tables test both directions, so each case fixes both the
 * written form and how it parses.
 */
#include <core/QVXProcs.h>

#include <platform/base/Exceptions.h>

#include <gtest/gtest.h>

using namespace qvx;

TEST(QVXProcs, BackslashesTable) {
    struct Case {
        String s, included, excluded;
    };
    // IncludeBackslash appends one only when the last character is not already a backslash, so
    // empty text becomes a lone backslash. ExcludeBackslash removes exactly one, so a text ending
    // in two keeps one.
    const Case cases[] = {
        {u"", u"\\", u""},       {u"C:\\", u"C:\\", u"C:"}, {u"C:\\dir", u"C:\\dir\\", u"C:\\dir"},
        {u"  ", u"  \\", u"  "}, {u"\\", u"\\", u""},       {u"a\\\\", u"a\\\\", u"a\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IncludeBackslash(c.s), c.included) << ToUtf8(c.s);
        EXPECT_EQ(ExcludeBackslash(c.s), c.excluded) << ToUtf8(c.s);
    }
}

TEST(QVXProcs, ColourTextForms) {
    struct Case {
        TColor color;
        String text;
    };
    // Named colours print as their names. Any other value prints as $ and eight hex digits of its
    // 32-bit pattern, so -2 becomes $FFFFFFFE, and a system colour without a name keeps its high
    // byte FF.
    const Case cases[] = {
        {clRed, u"clRed"},
        {clBtnFace, u"clBtnFace"},
        {clBlack, u"clBlack"},
        {clWindowText, u"clWindowText"},
        {clNone, u"clNone"},
        {clDefault, u"clDefault"},
        {clHotLight, u"clHotLight"},
        {clSilver, u"clSilver"}, // the first name of a value wins over clLtGray
        {0x00123456, u"$00123456"},
        {0x00ABCDEF, u"$00ABCDEF"},
        {-2, u"$FFFFFFFE"},
        {clSystemColor | 25, u"$FF000019"}, // index 25 has no name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToString(c.color), c.text);
        EXPECT_EQ(StringToColor(c.text), c.color) << ToUtf8(c.text);
    }
    // Name lookup ignores case, an alias parses to its colour, and plain decimal text is accepted.
    EXPECT_EQ(StringToColor(u"CLRED"), clRed);
    EXPECT_EQ(StringToColor(u"clLtGray"), clSilver);
    EXPECT_EQ(StringToColor(u"255"), 255);
    EXPECT_THROW(StringToColor(u"clNoSuchColour"), EConvertError);
    EXPECT_THROW(StringToColor(u""), EConvertError);
}

TEST(QVXProcs, RectAndPointTextForms) {
    EXPECT_EQ(RectToStr({10, 20, 110, 220}), u"10,20,110,220");
    EXPECT_EQ(RectToStr({-1, 0, 0, -2147483647 - 1}), u"-1,0,0,-2147483648");
    EXPECT_EQ(PointToStr({5, -7}), u"5,-7");

    struct RectCase {
        String text;
        TRect rect;
    };
    // StrToRect needs exactly four pieces or it returns an all-zero rect. Within four pieces, each
    // one that is not a number becomes 0 on its own, and leading blanks and $ hex are accepted.
    const RectCase rects[] = {
        {u"10,20,110,220", {10, 20, 110, 220}},
        {u"1,2,3", {0, 0, 0, 0}},
        {u"1,2,3,4,5", {0, 0, 0, 0}},
        {u"1,x,3,4", {1, 0, 3, 4}},
        {u"1,2,3,4,", {1, 2, 3, 4}}, // a separator at the end adds no piece
        {u",,,", {0, 0, 0, 0}},
        {u"", {0, 0, 0, 0}},
        {u" 1,2,3,$10", {1, 2, 3, 16}},
    };
    for (const auto& c : rects)
        EXPECT_EQ(StrToRect(c.text), c.rect) << ToUtf8(c.text);

    struct PointCase {
        String text;
        TPoint point;
    };
    // Each piece is trimmed of blanks, tabs and line breaks, and a non-number becomes 0. With no
    // second piece, or an empty one, both coordinates stay 0; with a third piece only x survives.
    const PointCase points[] = {
        {u"5,-7", {5, -7}}, {u"12,", {0, 0}}, {u" 3 , 4 ", {3, 4}},
        {u",4", {0, 4}},    {u"12", {0, 0}},  {u"1,2,3", {1, 0}},
        {u"a,9", {0, 9}},   {u"", {0, 0}},    {u"\t8\r,\n9", {8, 9}},
    };
    for (const auto& c : points)
        EXPECT_EQ(StrToPoint(c.text), c.point) << ToUtf8(c.text);
}

TEST(QVXProcs, FontTextForm) {
    TFontDesc font;
    font.Name = u"Tahoma";
    font.SetSize(9);
    font.Color = clBlack;
    font.Style = {fsBold};
    // The form is name, size in points, colour, then 1 or 0 for bold, italic, underline and
    // strike-out.
    EXPECT_EQ(FontToStr(font), u"Tahoma,9,clBlack,1,0,0,0");

    font.Style = {fsItalic, fsStrikeOut};
    font.Color = 0x00102030;
    EXPECT_EQ(FontToStr(font), u"Tahoma,9,$00102030,0,1,0,1");

    TFontDesc read;
    read.Charset = 238;
    // The text carries no charset, so the 238 set beforehand survives. Size 12 at 96 pixels per
    // inch gives a height of -(12 * 96 / 72) = -16.
    StrToFont(u"Courier New,12,clRed,0,1,1,0", read);
    EXPECT_EQ(read.Name, u"Courier New");
    EXPECT_EQ(read.GetSize(), 12);
    EXPECT_EQ(read.Height, -16);
    EXPECT_EQ(read.Color, clRed);
    EXPECT_EQ(read.Style, (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_EQ(read.Charset, 238);

    // Size 10 when not a number; a style's lowest byte decides.
    StrToFont(u"Arial,big,$0000FF00,256,257,-1,0", read);
    EXPECT_EQ(read.GetSize(), 10);
    EXPECT_EQ(read.Color, 0x0000FF00);
    // 256 has low byte 0, so the font is not bold; 257 and -1 have nonzero low bytes, so it is
    // italic and underlined.
    EXPECT_EQ(read.Style, (TFontStyles{fsItalic, fsUnderline}));

    // A round trip through the text form.
    TFontDesc copy;
    StrToFont(FontToStr(font), copy);
    EXPECT_EQ(copy, font);
}

TEST(QVXProcs, StrToFontIgnoresWrongFieldCountsAndRaisesOnBadFields) {
    TFontDesc font;
    const TFontDesc before = font;
    for (const String text : {u"Arial,9,clRed,1,0,0", u"Arial,9,clRed,1,0,0,0,0", u"", u"Arial"}) {
        StrToFont(text, font);
        EXPECT_EQ(font, before) << ToUtf8(text);
    }
    EXPECT_THROW(StrToFont(u"Arial,9,clNoColour,1,0,0,0", font), EConvertError);
    EXPECT_THROW(StrToFont(u"Arial,9,clRed,yes,0,0,0", font), EConvertError);
    // A field that raises leaves the whole font untouched, so nothing is written until every field
    // has parsed.
    EXPECT_EQ(font, before);
}

TEST(QVXProcs, FontSizeAndHeight) {
    TFontDesc font;
    EXPECT_EQ(font.GetSize(), 8); // the default face: height -11 at 96 pixels per inch
    font.SetSize(9);
    // Height is minus the rounded value of size * ppi / 72, so 8 gives 10.67, rounded to -11.
    // Going the other way, height 13 at 120 gives 7.8, which rounds to 8.
    EXPECT_EQ(font.Height, -12);
    font.SetSize(8);
    EXPECT_EQ(font.Height, -11);
    font.Height = -16;
    EXPECT_EQ(font.GetSize(), 12);
    font.Height = -13;
    EXPECT_EQ(font.GetSize(120), 8);
    font.SetSize(9, 144);
    EXPECT_EQ(font.Height, -18);
    // Every size survives the trip through a height at 96 pixels per inch.
    for (int size = 1; size <= 72; ++size) {
        font.SetSize(size);
        EXPECT_EQ(font.GetSize(), size);
    }
    // The stored form is in points at the resolution the caller names.
    StrToFont(u"Tahoma,9,clBlack,0,0,0,0", font, 144);
    EXPECT_EQ(font.Height, -18);
    EXPECT_EQ(FontToStr(font, 144), u"Tahoma,9,clBlack,0,0,0,0");
}

TEST(QVXProcs, RawStrings) {
    TMemoryStream stream;
    EXPECT_EQ(WriteRawStr("ab\0c", stream), 0 + 2); // a C string literal stops at the zero
    EXPECT_EQ(WriteRawStr(AnsiString("x\0y", 3), stream), 3);
    EXPECT_EQ(WriteRawStr("", stream), 0);
    EXPECT_EQ(stream.GetSize(), 5);
    stream.SetPosition(0);
    EXPECT_EQ(ReadRawStr(stream, 2), "ab");
    EXPECT_EQ(ReadRawStr(stream, 0), "");
    // Zero and negative counts read nothing.
    EXPECT_EQ(ReadRawStr(stream, -5), "");
    EXPECT_THROW(ReadRawStr(stream, 4), EReadError);
    // A short read raises EReadError and keeps the position, so the next read still gets all three
    // bytes, the zero included.
    EXPECT_EQ(stream.GetPosition(), 2);
    EXPECT_THROW(ReadRawStr(stream, 0x7FFFFFFF), EReadError);
    EXPECT_EQ(ReadRawStr(stream, 3), AnsiString("x\0y", 3));
}
