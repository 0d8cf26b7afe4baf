/*
 * Rescales a value from DefaultPixelsPerInch to dpi; zero, negative or default dpi return it
 * unchanged.
 */
#include <platform/Dpi.h>

#include <platform/FontDesc.h>

namespace qvx {

std::int32_t Scale(std::int32_t value, std::int32_t dpi) {
    if (dpi <= 0 || dpi == DefaultPixelsPerInch)
        return value;
    return MulDivRound(value, dpi, DefaultPixelsPerInch);
}

} // namespace qvx
