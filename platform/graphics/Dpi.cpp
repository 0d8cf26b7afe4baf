/*
 * Rescales 96-dpi pixel values to another resolution with MulDivRound; a resolution of 96 or below
 * 1 returns them unchanged.
 */
#include <platform/graphics/Dpi.h>

#include <platform/graphics/FontDesc.h>

namespace qvx {

std::int32_t Scale(std::int32_t value, std::int32_t dpi) {
    if (dpi <= 0 || dpi == DefaultPixelsPerInch)
        return value;
    return MulDivRound(value, dpi, DefaultPixelsPerInch);
}

} // namespace qvx
