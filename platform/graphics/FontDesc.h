// The one font description of the library, portable: what TFont draws with, what the string
// helpers and the settings store, and what the HTML engine measures.
//
//   TFontStyle, TFontStyles   bold, italic, underline, strike-out (member n is bit n)
//   TFontDesc                 face, height, colour, style and character set
#pragma once

#include <platform/base/Colors.h>
#include <platform/base/Sets.h>
#include <platform/base/Strings.h>

#include <cstdint>

namespace qvx {

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, std::uint8_t>;

constexpr std::uint8_t DEFAULT_FONT_CHARSET = 1; // the face's own character set

// Height follows the platform's convention: negative values give the character height in
// pixels, positive ones the cell height. Sizes are points, converted at a resolution with the
// platform's rounding (half away from zero).
struct TFontDesc {
    String Name = u"Tahoma";
    std::int32_t Height = -11; // 8 points at 96 pixels per inch
    TColor Color = clWindowText;
    TFontStyles Style;
    std::uint8_t Charset = DEFAULT_FONT_CHARSET;

    std::int32_t GetSize(std::int32_t pixelsPerInch = 96) const;
    void SetSize(std::int32_t size, std::int32_t pixelsPerInch = 96);
    bool Has(TFontStyle style) const { return Style.Contains(style); }
    // Whether the two describe the same face (everything but the colour).
    bool SameFace(const TFontDesc& other) const {
        return Name == other.Name && Height == other.Height && Style == other.Style &&
               Charset == other.Charset;
    }
    friend bool operator==(const TFontDesc&, const TFontDesc&) = default;
};

// a * b / c rounded half away from zero, as the platform's MulDiv; 0 when c is 0.
std::int32_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c);

} // namespace qvx
