// Resolution, portable: the library's pixel constants are given at 96 pixels per inch.
//
//   DefaultPixelsPerInch   96
//   Scale                  a 96-dpi pixel value at another resolution
#pragma once

#include <cstdint>

namespace qvx {

constexpr std::int32_t DefaultPixelsPerInch = 96;

// value * dpi / 96, rounded half away from zero as the platform's MulDiv; value itself for a
// resolution that is not positive.
std::int32_t Scale(std::int32_t value, std::int32_t dpi);

} // namespace qvx
