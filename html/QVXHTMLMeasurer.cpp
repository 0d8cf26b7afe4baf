/*
 * Computes the fixed measurer's widths and metrics from one advance per character, derived from
 * the font's pixel height, and clamps every result to 32 bits; outside Windows the default
 * measurer is this fixed one.
 */
#include <html/QVXHTMLMeasurer.h>

namespace qvx {

namespace {

// The height is widened to 64 bits before it is negated, so a negative height such as -11 gives
// 11.
std::int64_t PixelSize(const TFontDesc& font) {
    const std::int64_t height = font.Height;
    return height < 0 ? -height : height;
}

} // namespace

// Measures head and tail together again and ignores headWidth.
std::int32_t IQVXHTMLMeasurer::ExtendWidth(const TFontDesc& font, StringView head,
                                           std::int32_t /*headWidth*/, StringView tail) {
    String whole;
    whole.reserve(head.size() + tail.size());
    whole.append(head);
    whole.append(tail);
    return TextWidth(font, whole);
}

std::int32_t TQVXFixedMeasurer::Advance(const TFontDesc& font) {
    // Bold at height -11: 11 div 2 + 1 = 6.
    return QVXClampToInt32(PixelSize(font) / 2 + (font.Has(fsBold) ? 1 : 0));
}

std::int32_t TQVXFixedMeasurer::TextWidth(const TFontDesc& font, StringView text) {
    return QVXClampToInt32(static_cast<std::int64_t>(Advance(font)) *
                           static_cast<std::int64_t>(text.size()));
}

std::int32_t TQVXFixedMeasurer::ExtendWidth(const TFontDesc& font, StringView /*head*/,
                                            std::int32_t headWidth, StringView tail) {
    // This is exact because fixed widths add up: advance times the head's length plus advance
    // times the tail's length.
    return QVXClampToInt32(static_cast<std::int64_t>(headWidth) + TextWidth(font, tail));
}

TQVXTextMetrics TQVXFixedMeasurer::Metrics(const TFontDesc& font) {
    const std::int64_t p = PixelSize(font);
    const std::int32_t advance = Advance(font);
    TQVXTextMetrics metrics;
    metrics.Height = QVXClampToInt32(p + p / 4);
    metrics.Descent = QVXClampToInt32(p / 4);
    metrics.AveCharWidth = advance;
    metrics.MaxCharWidth = QVXClampToInt32(2 * static_cast<std::int64_t>(advance));
    return metrics;
}

#ifndef _WIN32
std::unique_ptr<IQVXHTMLMeasurer> QVXCreateDefaultMeasurer() {
    return std::make_unique<TQVXFixedMeasurer>();
}
#endif

} // namespace qvx
