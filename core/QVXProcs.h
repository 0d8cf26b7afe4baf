// Conversion and path helpers of the library.
//
//   IncludeBackslash, ExcludeBackslash   trailing path delimiter
//   ColorToIdent, IdentToColor           colour constant names ("clRed", "clBtnFace", ...)
//   ColorToString, StringToColor         the platform's colour text form: a name, else "$BBGGRR"
//                                        in eight hexadecimal digits
//   RectToStr, StrToRect                 "Left,Top,Right,Bottom"
//   PointToStr, StrToPoint               "X,Y"
//   FontToStr, StrToFont                 "Name,Size,Colour,Bold,Italic,Underline,StrikeOut"
//   WriteRawStr, ReadRawStr              8-bit text to and from a stream, without a length
//   TQVXPathPrefix, PathOfPrefix         the library's directory prefixes (Windows only)
//
// The text forms use QVXValueSeparator (core/QVXStrings.h) between their fields.
#pragma once

#include <core/QVXStrings.h>
#include <platform/base/Colors.h>
#include <platform/base/Geometry.h>
#include <platform/graphics/FontDesc.h>
#include <platform/io/Streams.h>

#include <cstdint>

namespace qvx {

// s with "\" appended, unless s is not blank and already ends with one.
String IncludeBackslash(StringView s);
// s without its last character when s is not blank and ends with "\".
String ExcludeBackslash(StringView s);

// The constant name of a named colour; false for any other value.
bool ColorToIdent(TColor color, String& ident);
// The colour of a constant name, compared case-insensitively; false for an unknown name.
bool IdentToColor(StringView ident, TColor& color);
String ColorToString(TColor color);
// A constant name or an integer (decimal, or hexadecimal after "$"); raises EConvertError.
TColor StringToColor(StringView s);

String RectToStr(const TRect& rect);
// Four decimal fields; a field that is not a number reads as 0, any other number of fields
// gives (0, 0, 0, 0).
TRect StrToRect(StringView s);
String PointToStr(const TPoint& point);
// X before and Y after the first separator, each trimmed, non-numbers reading as 0; (0, 0)
// when s has no separator or its first separator is its last character.
TPoint StrToPoint(StringView s);

// The size field is in points, converted from and to the font's height at pixelsPerInch.
String FontToStr(const TFontDesc& font, std::int32_t pixelsPerInch = 96);
// Seven fields change the font: name, size (10 when not a number), colour (StringToColor) and
// four style flags (an integer whose lowest byte is not 0 sets the style). A bad colour or
// style field raises EConvertError and leaves the font unchanged; any other number of fields
// leaves it unchanged too. The charset is never touched.
void StrToFont(StringView s, TFontDesc& font, std::int32_t pixelsPerInch = 96);

// Writes the bytes of s (no length, no terminator); returns the count written.
std::int32_t WriteRawStr(const AnsiString& s, TStream& stream);
// Reads exactly count bytes (none for count <= 0); raises EReadError "Stream read error"
// before allocating anything when the stream holds fewer.
AnsiString ReadRawStr(TStream& stream, std::int32_t count);

enum TQVXPathPrefix : std::uint8_t {
    ppWindows = 0,
    ppSystem = 1,
    ppProgram = 2,
    ppFixed = 3,
    ppAppData = 4,
    ppAppDataLocal = 5,
};

#ifdef _WIN32
// The Windows, system, program, roaming or local application-data directory, with or without
// its trailing backslash; empty for ppFixed, unknown values and folders the system cannot name.
String PathOfPrefix(TQVXPathPrefix prefix, bool withBackslash);
#endif

} // namespace qvx
