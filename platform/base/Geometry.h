// Portable geometry values with the platform's layout (32-bit signed fields).
//
//   TPoint   X, Y
//   TRect    Left, Top, Right, Bottom (right and bottom exclusive, as the platform's RECT)
//   TSize    cx, cy
#pragma once

#include <cstdint>

namespace qvx {

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    constexpr std::int32_t Width() const { return Right - Left; }
    constexpr std::int32_t Height() const { return Bottom - Top; }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

} // namespace qvx
