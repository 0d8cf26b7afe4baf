/*
 * Puts a control's painting and a stored PNG into the same 0xRRGGBB pixel layout and compares
 * them. PaintedPicture paints the control onto a 32-bit bitmap, and ReadPng decodes a golden file
 * named by GoldenFile. MatchesGoldenWithin counts the pixels that differ beyond a per-channel
 * tolerance and checks that count against a per-mille allowance. On any failure it writes the
 * actual picture next to the golden one. Cropped cuts a region out of a picture so that only part
 * of it needs a golden file.
 */
#include "GoldenPicture.h"

#include <capture/PngWriter.h>
#include <platform/graphics/Bitmaps.h>
#include <platform/io/Streams.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#include <cstdlib>
#include <memory>

namespace qvx::test {

TPicturePixels PaintedPicture(TWinControl& control) {
    const int width = control.GetWidth();
    const int height = control.GetHeight();
    TBitmap bitmap(width, height, pf32bit);
    TCanvas& canvas = bitmap.GetCanvas();
    // The bitmap is first filled with the parent's colour, or white when there is no parent, so
    // pixels the control leaves unpainted look as they would on the parent.
    canvas.GetBrush()->SetColor(control.GetParent() ? control.GetParent()->GetColor() : clWhite);
    canvas.FillRect({0, 0, width, height});
    control.PaintTo(canvas.GetHandle(), 0, 0);
    bitmap.FreeCanvasContext();
    TPicturePixels picture{width, height, {}};
    for (TColor rgb : bitmap.Pixels()) {
        const auto c = static_cast<std::uint32_t>(rgb);
        // TColor keeps red in the low byte, so red and blue are swapped to get 0xRRGGBB, the
        // layout ReadPng produces; pure red 0x0000FF becomes 0xFF0000.
        picture.Pixels.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
    return picture;
}

TPicturePixels ReadPng(const String& fileName) {
    std::vector<unsigned char> bytes;
    try {
        TFileStream file(fileName, fmOpenRead);
        bytes.resize(static_cast<std::size_t>(file.GetSize()));
        file.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    } catch (const std::exception&) {
        // A file that is missing or unreadable gives an empty picture, which MatchesGoldenWithin
        // reports as no golden picture.
        return {};
    }
    int width = 0, height = 0, channels = 0;
    // Asking stb for 3 channels decodes every PNG as RGB, whatever channels it stores, so the loop
    // below steps p by three bytes per pixel.
    std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels, 3),
        &stbi_image_free);
    if (!data)
        return {};
    TPicturePixels picture{width, height, {}};
    picture.Pixels.reserve(static_cast<std::size_t>(width) * height);
    const stbi_uc* p = data.get();
    for (int i = 0; i < width * height; ++i, p += 3)
        picture.Pixels.push_back((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
    return picture;
}

String GoldenFile(const char* name) {
    return FromUtf8(QVX_GOLDEN_DIR) + u"\\" + FromUtf8(name) + u".png";
}

::testing::AssertionResult MatchesGolden(const TPicturePixels& actual, const char* name) {
    // This is an exact match: no channel may differ at all and no differing pixel is allowed.
    return MatchesGoldenWithin(actual, name, 0, 0);
}

::testing::AssertionResult MatchesGoldenWithin(const TPicturePixels& actual, const char* name,
                                               int channelTolerance, int maxPerMille) {
    const String golden = GoldenFile(name);
    const TPicturePixels expected = ReadPng(golden);
    String why;
    if (expected.Pixels.empty()) {
        why = u"no golden picture " + golden;
    } else if (expected.Width != actual.Width || expected.Height != actual.Height) {
        why = u"size " + IntToStr(actual.Width) + u"x" + IntToStr(actual.Height) + u" instead of " +
              IntToStr(expected.Width) + u"x" + IntToStr(expected.Height);
    } else {
        // Only the three low bytes (blue, green and red) are compared, so the top byte never
        // counts.
        auto differs = [channelTolerance](std::uint32_t a, std::uint32_t b) {
            for (int shift = 0; shift <= 16; shift += 8) {
                const int ca = static_cast<int>((a >> shift) & 0xFF);
                const int cb = static_cast<int>((b >> shift) & 0xFF);
                if (std::abs(ca - cb) > channelTolerance)
                    return true;
            }
            return false;
        };
        std::size_t differing = 0;
        int firstX = -1, firstY = -1;
        for (std::size_t i = 0; i < actual.Pixels.size(); ++i)
            if (differs(actual.Pixels[i], expected.Pixels[i])) {
                // Only the first differing pixel's place is kept for the message; its index is
                // split into x and y by the picture's width.
                if (differing++ == 0) {
                    firstX = static_cast<int>(i % static_cast<std::size_t>(actual.Width));
                    firstY = static_cast<int>(i / static_cast<std::size_t>(actual.Width));
                }
            }
        // For example, a 200x100 picture has 20000 pixels, so with maxPerMille 5 it passes with up
        // to 100 differing pixels.
        if (differing * 1000 <= actual.Pixels.size() * static_cast<std::size_t>(maxPerMille))
            return ::testing::AssertionSuccess();
        why = IntToStr(static_cast<int>(differing)) + u" pixels differ, the first at (" +
              IntToStr(firstX) + u", " + IntToStr(firstY) + u")";
    }
    // Dropping the 4 characters of ".png" gives name.actual.png beside the golden file. It is
    // written on every failure, including a missing golden file, so it can become the new golden
    // picture.
    const String written = golden.substr(0, golden.size() - 4) + u".actual.png";
    WritePng(written, actual.Width, actual.Height, actual.Pixels);
    return ::testing::AssertionFailure()
           << name << ": " << ToUtf8(why) << "; the actual picture is " << ToUtf8(written);
}

TPicturePixels Cropped(const TPicturePixels& picture, int left, int top, int width, int height) {
    TPicturePixels part{width, height, {}};
    part.Pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            // Pixels outside the source become 0 (black), so the result always has exactly
            // width*height pixels even when the region crosses an edge.
            const bool in = x >= 0 && y >= 0 && x < picture.Width && y < picture.Height;
            part.Pixels.push_back(in ? picture.Pixels[static_cast<std::size_t>(y) *
                                                          static_cast<std::size_t>(picture.Width) +
                                                      static_cast<std::size_t>(x)]
                                     : 0);
        }
    return part;
}

} // namespace qvx::test
