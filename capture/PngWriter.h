// WritePng: saves 32-bit pixels as a PNG file (8-bit RGB, no alpha), for screenshots and
// pictures that tests save for a person to look at.
#pragma once

#include <platform/base/Strings.h>

#include <cstdint>
#include <vector>

namespace qvx {

// pixels: height rows of width pixels, top row first, each 0x00RRGGBB (the layout of a
// 32-bit top-down DIB). Raises EFCreateError or EWriteError on failure.
void WritePng(const String& fileName, int width, int height,
              const std::vector<std::uint32_t>& pixels);

// The same picture as the bytes of a PNG file.
std::vector<std::uint8_t> EncodePng(int width, int height,
                                    const std::vector<std::uint32_t>& pixels);

} // namespace qvx
