/*
 * Converts between point sizes and signed pixel heights of a font description with a
 * multiply-divide that rounds in 64-bit arithmetic.
 */
#include <platform/graphics/FontDesc.h>

namespace qvx {

std::int32_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0)
        return 0;
    const std::int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = c < 0 ? -c : c;
    // Adding half the divisor before the truncating division rounds the magnitude half up, and the
    // sign goes back on after: 792 / 96 gives (792 + 48) / 96 = 8.
    const std::int64_t quotient = (magnitude + divisor / 2) / divisor;
    return static_cast<std::int32_t>(negative ? -quotient : quotient);
}

std::int32_t TFontDesc::GetSize(std::int32_t pixelsPerInch) const {
    // Height -11 at 96 dpi gives 11 * 72 / 96 = 8.25, rounded to 8 points; SetSize(8) gives 768 /
    // 72 = 10.67, rounded to -11 again.
    return -MulDivRound(Height, 72, pixelsPerInch);
}

void TFontDesc::SetSize(std::int32_t size, std::int32_t pixelsPerInch) {
    Height = -MulDivRound(size, pixelsPerInch, 72);
}

} // namespace qvx
