/*
 * Turns paths, colours, rectangles, points and fonts into and back from text, and copies raw 8-bit
 * strings to and from streams. Colour names come from one table, searched first to last by both
 * ColorToIdent and IdentToColor, and ColorToString and StringToColor fall back to numbers when no
 * name matches. The rectangle, point and font forms split and join their fields on
 * QVXValueSeparator, so they read back only under the separator they were written with. StrToFont
 * reads colour and styles before it changes the font.
 */
#include <core/QVXProcs.h>

#include <platform/base/Exceptions.h>

#include <array>
#include <cstdio>

namespace qvx {

namespace {

struct ColorName {
    TColor color;
    const char16_t* name;
};

// The first name of a colour is the one ColorToString writes.
constexpr std::array<ColorName, 54> kColorNames = {{
    {clBlack, u"clBlack"},
    {clMaroon, u"clMaroon"},
    {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},
    {clNavy, u"clNavy"},
    {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},
    {clGray, u"clGray"},
    {clSilver, u"clSilver"},
    {clRed, u"clRed"},
    {clLime, u"clLime"},
    {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},
    {clFuchsia, u"clFuchsia"},
    {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"},
    {clSkyBlue, u"clSkyBlue"},
    {clCream, u"clCream"},
    {clMedGray, u"clMedGray"},
    {clActiveBorder, u"clActiveBorder"},
    {clActiveCaption, u"clActiveCaption"},
    {clAppWorkSpace, u"clAppWorkSpace"},
    {clBackground, u"clBackground"},
    {clBtnFace, u"clBtnFace"},
    {clBtnHighlight, u"clBtnHighlight"},
    {clBtnShadow, u"clBtnShadow"},
    {clBtnText, u"clBtnText"},
    {clCaptionText, u"clCaptionText"},
    {clDefault, u"clDefault"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"},
    {clGrayText, u"clGrayText"},
    {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},
    {clHotLight, u"clHotLight"},
    {clInactiveBorder, u"clInactiveBorder"},
    {clInactiveCaption, u"clInactiveCaption"},
    {clInactiveCaptionText, u"clInactiveCaptionText"},
    {clInfoBk, u"clInfoBk"},
    {clInfoText, u"clInfoText"},
    {clMenu, u"clMenu"},
    {clMenuBar, u"clMenuBar"},
    {clMenuHighlight, u"clMenuHighlight"},
    {clMenuText, u"clMenuText"},
    {clNone, u"clNone"},
    {clScrollBar, u"clScrollBar"},
    {cl3DDkShadow, u"cl3DDkShadow"},
    {cl3DLight, u"cl3DLight"},
    {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"},
    {clWindowText, u"clWindowText"},
    {clLtGray, u"clLtGray"},
    {clDkGray, u"clDkGray"},
}};

// An empty view has no last character, so it is tested before back() is read.
bool EndsWithBackslash(StringView s) {
    return !s.empty() && s.back() == u'\\';
}

String Flag(bool on) {
    return on ? u"1" : u"0";
}

} // namespace

// An empty s is blank, so it gives "\" alone.
String IncludeBackslash(StringView s) {
    String out(s);
    if (IsBlank(s) || !EndsWithBackslash(s))
        out += u'\\';
    return out;
}

String ExcludeBackslash(StringView s) {
    if (!IsBlank(s) && EndsWithBackslash(s))
        return String(s.substr(0, s.size() - 1));
    return String(s);
}

// Linear search; for a colour listed more than once, the earliest entry's name wins.
bool ColorToIdent(TColor color, String& ident) {
    for (const auto& entry : kColorNames) {
        if (entry.color == color) {
            ident = entry.name;
            return true;
        }
    }
    return false;
}

// Both sides are upper-cased, so "clred" and "CLRED" both match clRed.
bool IdentToColor(StringView ident, TColor& color) {
    const String wanted = UpperText(ident);
    for (const auto& entry : kColorNames) {
        if (UpperText(entry.name) == wanted) {
            color = entry.color;
            return true;
        }
    }
    return false;
}

String ColorToString(TColor color) {
    String name;
    if (ColorToIdent(color, name))
        return name;
    // Room for "$", eight hex digits and the terminator; a value missing from the table, say
    // 0x00123456, gives "$00123456".
    char text[16];
    std::snprintf(text, sizeof text, "$%.8X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(color)));
    return FromUtf8(text);
}

TColor StringToColor(StringView s) {
    // Set before the lookup; a miss goes on to StrToInt, which parses names like "$00123456" as
    // hexadecimal and raises on anything else.
    TColor color = 0;
    if (IdentToColor(s, color))
        return color;
    return StrToInt(s);
}

String RectToStr(const TRect& rect) {
    const String sep(1, QVXValueSeparator);
    return JoinInts({rect.Left, rect.Top, rect.Right, rect.Bottom}, sep);
}

TRect StrToRect(StringView s) {
    // SplitStr drops an empty field after a final separator, so "1,2,3," gives three pieces and
    // thus (0, 0, 0, 0). An empty field inside, as in "1,,3,4", reads as 0.
    std::vector<String> pieces;
    SplitStr(s, QVXValueSeparator, &pieces);
    TRect rect;
    if (pieces.size() == 4) {
        rect.Left = StrToIntDef(pieces[0], 0);
        rect.Top = StrToIntDef(pieces[1], 0);
        rect.Right = StrToIntDef(pieces[2], 0);
        rect.Bottom = StrToIntDef(pieces[3], 0);
    }
    return rect;
}

String PointToStr(const TPoint& point) {
    // Adding the separator character to the first String, then the second, gives "X,Y" with no
    // spaces.
    return IntToStr(point.X) + QVXValueSeparator + IntToStr(point.Y);
}

TPoint StrToPoint(StringView s) {
    TPoint point;
    const std::size_t at = s.find(QVXValueSeparator);
    // The position (1-based) must lie in 1..Length - 1.
    if (at != StringView::npos && at + 1 < s.size()) {
        point.X = StrToIntDef(TrimCtl(s.substr(0, at)), 0);
        point.Y = StrToIntDef(TrimCtl(s.substr(at + 1)), 0);
    }
    return point;
}

String FontToStr(const TFontDesc& font, std::int32_t pixelsPerInch) {
    const String sep(1, QVXValueSeparator);
    // The seven fields match what StrToFont reads back, styles as "1" or "0" in Bold, Italic,
    // Underline, StrikeOut order.
    return JoinStrs({font.Name, IntToStr(font.GetSize(pixelsPerInch)), ColorToString(font.Color),
                     Flag(font.Has(fsBold)), Flag(font.Has(fsItalic)), Flag(font.Has(fsUnderline)),
                     Flag(font.Has(fsStrikeOut))},
                    sep);
}

void StrToFont(StringView s, TFontDesc& font, std::int32_t pixelsPerInch) {
    std::vector<String> pieces;
    SplitStr(s, QVXValueSeparator, &pieces);
    // A seven-field count check alone: a trailing empty field is dropped by SplitStr, so
    // "Arial,10,clRed,1,0,0," fails here and changes nothing.
    if (pieces.size() != 7)
        return;
    // Everything is read before anything changes, so a bad field leaves the font as it was.
    const TColor color = StringToColor(pieces[2]);
    TFontStyles style;
    // The order of the style fields, pieces[3] to pieces[6].
    constexpr TFontStyle order[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int i = 0; i < 4; ++i) {
        // Only the lowest byte counts: "1" sets the style, "256" does not. A field that is not an
        // integer raises from StrToInt before the font changes.
        if ((StrToInt(pieces[3 + i]) & 0xFF) != 0)
            style = style + order[i];
    }
    font.Name = pieces[0];
    // Only the size falls back to 10 instead of raising, and it is applied after the name.
    font.SetSize(StrToIntDef(pieces[1], 10), pixelsPerInch);
    font.Color = color;
    font.Style = style;
}

std::int32_t WriteRawStr(const AnsiString& s, TStream& stream) {
    // An empty string returns 0 without calling the stream.
    if (s.empty())
        return 0;
    return static_cast<std::int32_t>(stream.Write(s.data(), static_cast<std::int64_t>(s.size())));
}

AnsiString ReadRawStr(TStream& stream, std::int32_t count) {
    if (count <= 0)
        return AnsiString();
    // Compares against what is left between the position and the end, so a count past the end
    // raises before the string is allocated.
    if (count > stream.GetSize() - stream.GetPosition())
        throw EReadError(u"Stream read error");
    AnsiString s(static_cast<std::size_t>(count), '\0');
    stream.ReadBuffer(s.data(), count);
    return s;
}

} // namespace qvx
