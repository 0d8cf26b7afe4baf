// How the HTML engine measures text: it never calls the platform itself.
//
//   TQVXTextMetrics      the font metrics the engine uses (height, descent, average and
//                        maximum character width)
//   IQVXHTMLMeasurer     text widths, font metrics and the resolution the engine measures with
//   TQVXFixedMeasurer    a deterministic measurer for portable builds and tests (rules below)
//   QVXCreateDefaultMeasurer   the platform's measurer on Windows (GDI), else the fixed one
//
// The fixed measurer, in full. For a font of height h, let p = |h| (the font's name, colour,
// character set, italics, underline and strike-out change nothing):
//   advance        a = p div 2, plus 1 when the font is bold
//   text width     a * (number of UTF-16 units of the text); the empty text is 0 wide
//   height         p + p div 4
//   descent        p div 4
//   average width  a
//   maximum width  2 * a
//   resolution     96 pixels per inch unless set otherwise
// For the default font (h = -11): a = 5, height 13, descent 2, average 5, maximum 10.
// Metrics beyond the 32-bit range are clamped to it.
#pragma once

#include <platform/base/Strings.h>
#include <platform/graphics/FontDesc.h>

#include <cstdint>
#include <memory>

namespace qvx {

struct TQVXTextMetrics {
    std::int32_t Height = 0;
    std::int32_t Descent = 0;
    std::int32_t AveCharWidth = 0;
    std::int32_t MaxCharWidth = 0;
    friend bool operator==(const TQVXTextMetrics&, const TQVXTextMetrics&) = default;
};

class IQVXHTMLMeasurer {
public:
    virtual ~IQVXHTMLMeasurer() = default;

    // Width in pixels of text drawn on one line in font, without prefix processing.
    virtual std::int32_t TextWidth(const TFontDesc& font, StringView text) = 0;
    // The width of head followed by tail, given headWidth = TextWidth(font, head). The parser
    // grows a run one character at a time and asks after each: a measurer answers in time
    // proportional to tail, and must give exactly what TextWidth of the whole text would. This
    // default measures the whole text.
    virtual std::int32_t ExtendWidth(const TFontDesc& font, StringView head, std::int32_t headWidth,
                                     StringView tail);
    virtual TQVXTextMetrics Metrics(const TFontDesc& font) = 0;
    // The resolution relative font sizes are converted at.
    virtual std::int32_t PixelsPerInch() const = 0;
};

class TQVXFixedMeasurer : public IQVXHTMLMeasurer {
public:
    explicit TQVXFixedMeasurer(std::int32_t pixelsPerInch = 96) : m_pixelsPerInch(pixelsPerInch) {}

    static std::int32_t Advance(const TFontDesc& font);

    std::int32_t TextWidth(const TFontDesc& font, StringView text) override;
    std::int32_t ExtendWidth(const TFontDesc& font, StringView head, std::int32_t headWidth,
                             StringView tail) override;
    TQVXTextMetrics Metrics(const TFontDesc& font) override;
    std::int32_t PixelsPerInch() const override { return m_pixelsPerInch; }
    void SetPixelsPerInch(std::int32_t value) { m_pixelsPerInch = value; }

private:
    std::int32_t m_pixelsPerInch;
};

std::unique_ptr<IQVXHTMLMeasurer> QVXCreateDefaultMeasurer();

// value clamped to the 32-bit signed range: the engine's widths and heights are 32-bit, and
// sums of them saturate rather than wrap.
constexpr std::int32_t QVXClampToInt32(std::int64_t value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

} // namespace qvx
