// Golden pictures of the Windows tests: a control painted into memory is compared with a PNG
// file kept in the source tree (tests/taskdialog/golden); on a mismatch, or when there is no
// golden picture yet, the actual picture is written beside it as NAME.actual.png for a person
// to look at (and, when right, to copy over the golden one).
#pragma once

#include <platform/base/Strings.h>
#include <platform/controls/Controls.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qvx::test {

struct TPicturePixels {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels; // 0x00RRGGBB, rows top first
};

// The control painted as it looks now (PaintTo), on a background of its parent's colour.
TPicturePixels PaintedPicture(TWinControl& control);

// The PNG file's pixels (read with stb_image); an empty picture when it cannot be read.
TPicturePixels ReadPng(const String& fileName);

// The golden picture NAME.png in the golden folder.
String GoldenFile(const char* name);

// Whether actual equals the golden picture NAME.png, pixel for pixel.
::testing::AssertionResult MatchesGolden(const TPicturePixels& actual, const char* name);

// The same with a tolerance, for whole dialogs whose text the font rasteriser may draw a shade
// differently: at most maxPerMille pixels in a thousand differ by more than channelTolerance
// in any colour channel (the size must match).
::testing::AssertionResult MatchesGoldenWithin(const TPicturePixels& actual, const char* name,
                                               int channelTolerance, int maxPerMille);

// The part of a picture inside r.
TPicturePixels Cropped(const TPicturePixels& picture, int left, int top, int width, int height);

} // namespace qvx::test
