// Painting faults of the renderer (Windows only), each with the smallest text that showed it:
//
// 1. A picture's bitmap handed to the bitmap class that takes DIB sections over: the caller's
//    bitmap was deleted by the first paint and the second raised. The caller's bitmap must
//    come out of any number of paints alive, unchanged and without a leaked copy.
// 2. Without double buffering, inputs and stretched pictures were placed without the drawing
//    origin: at the target's (0, 0) instead of beside their text inside the rectangle.
// 3. Without double buffering nothing was clipped to the rectangle.
//
// Every case paints into a 320 x 240 memory bitmap and reads the pixels back; where things go
// is taken from the placements the layout makes (QVXHTMLPlaceAll), plus the drawing origin.
#include <html/QVXHTMLLayout.h>
#include <html/QVXHTMLUnit.h>
#include <platform/graphics/Canvas.h>

#include "platform_win/DrawingSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace qvx;

namespace {

constexpr int kTargetWidth = 320;
constexpr int kTargetHeight = 240;
constexpr int kPictureSize = 10;
constexpr std::uint32_t kPictureBlue = 0x000000FF; // BGRA in memory: blue
constexpr std::uint32_t kPictureLime = 0x0000FF00; // the bottom-left pixel

// A 10 x 10 bottom-up 32-bit DIB section, blue but for its bottom-left pixel (lime): the
// colour a transparent picture leaves out.
struct TDibPicture {
    TDibPicture() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = kPictureSize;
        info.bmiHeader.biHeight = kPictureSize;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        Handle = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (Handle == nullptr)
            return;
        Bits = static_cast<std::uint32_t*>(bits);
        for (int i = 0; i < kPictureSize * kPictureSize; ++i)
            Bits[i] = kPictureBlue;
        Bits[0] = kPictureLime; // bottom-up: the first row in memory is the bottom one
        ::GdiFlush();
        Original.assign(Bits, Bits + kPictureSize * kPictureSize);
        Picture.SetBitmap(TBitmapHandle(Handle));
    }
    bool Unchanged() const {
        ::GdiFlush();
        return std::memcmp(Bits, Original.data(), Original.size() * sizeof(std::uint32_t)) == 0;
    }

    HBITMAP Handle = nullptr;
    std::uint32_t* Bits = nullptr;
    std::vector<std::uint32_t> Original;
    TQVXHTMLPicture Picture; // the caller's: it owns the bitmap
};

TRect Shifted(const TRect& r, const TPoint& by) {
    return {r.Left + by.X, r.Top + by.Y, r.Right + by.X, r.Bottom + by.Y};
}

const TQVXHTMLPlacement* FindKind(const std::vector<TQVXHTMLPlacement>& all,
                                  TQVXHTMLPlacementKind kind) {
    for (const TQVXHTMLPlacement& placement : all) {
        if (placement.Kind == kind)
            return &placement;
    }
    return nullptr;
}

TColor PixelAt(const std::vector<TColor>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y) * kTargetWidth + x];
}

// --- 1: a picture the caller keeps -----------------------------------------------------------

struct TPictureRow {
    const char* Name;
    const char16_t* HTML;
    bool DoubleBuffered;
    TRect Target;
};

const TPictureRow kPictureRows[] = {
    {"transparent, double-buffered", u"ab<img src=p>", true, {0, 0, 199, 99}},
    {"solid, double-buffered", u"ab<img src=p transparent=solid>", true, {0, 0, 199, 99}},
    {"transparent, direct", u"ab<img src=p>", false, {0, 0, 199, 99}},
    {"solid, direct", u"ab<img src=p transparent=solid>", false, {0, 0, 199, 99}},
};

TEST(HTMLPaintingFaults, APictureTheCallerKeepsIsDrawnAndLeftAsItWas) {
    for (const TPictureRow& row : kPictureRows) {
        SCOPED_TRACE(row.Name);
        TDibPicture dib;
        ASSERT_NE(dib.Handle, nullptr);
        TQVXHTMLRender render;
        render.GetData()->SetDefaultFont(u"Tahoma");
        render.SetDoubleBuffered(row.DoubleBuffered);
        render.OnImageNeeded = [&dib](TObject*, const String&, const TQVXHTMLPicture*& image) {
            image = &dib.Picture;
        };
        render.PrepareText(row.HTML, 200, true);
        const std::int32_t width = row.Target.Right - row.Target.Left + 1;
        const auto placements = QVXHTMLPlaceAll(*render.GetData(), width);
        const TQVXHTMLPlacement* picture = FindKind(placements, pkPicture);
        ASSERT_NE(picture, nullptr);
        const TRect at = Shifted(picture->Rect, {row.Target.Left, row.Target.Top});
        const bool transparent = picture->Item->GetTransparent();

        int gdiAfterFirst = 0;
        for (int paint = 1; paint <= 2; ++paint) {
            SCOPED_TRACE("paint " + std::to_string(paint));
            auto target = test::MakeBitmap(kTargetWidth, kTargetHeight, clWhite);
            EXPECT_NO_THROW(render.DrawText(target->GetCanvas(), {0, 0}, row.Target, clNone));
            EXPECT_EQ(::GetObjectType(dib.Handle), static_cast<DWORD>(OBJ_BITMAP));
            EXPECT_TRUE(dib.Unchanged());
            // Drawn where the layout puts it: blue inside; the bottom-left pixel is left out of
            // a transparent picture (the target's white shows) and drawn in a solid one.
            const std::vector<TColor> pixels = test::PixelsOf(*target);
            EXPECT_EQ(PixelAt(pixels, at.Left + 5, at.Top + 5), clBlue);
            EXPECT_EQ(PixelAt(pixels, at.Left, at.Top + kPictureSize - 1),
                      transparent ? clWhite : clLime);
            if (paint == 1)
                gdiAfterFirst = test::GdiObjectCount();
            else
                EXPECT_EQ(test::GdiObjectCount(), gdiAfterFirst);
        }
    }
}

// --- 2 and 3: the drawing origin and the rectangle, with and without double buffering -------

constexpr TRect kOffTarget{100, 60, 299, 159}; // 200 x 100, right and bottom edges counted in

struct TOriginRow {
    const char* Name;
    const char16_t* HTML;
    TPoint SrcPoint;
};

const TOriginRow kOriginRows[] = {
    {"check box", u"ab<input type=checkbox name=c checked=1>cd", {0, 0}},
    {"radio button", u"<b>ab</b><input type=radio name=r checked=1>", {0, 0}},
    {"solid picture", u"ab<img src=p transparent=solid>cd", {0, 0}},
    {"stretched picture", u"ab<img src=p transparent=solid width=30 height=20>", {0, 0}},
    {"transparent picture", u"ab<img src=p>cd", {0, 0}},
    {"list and rule", u"<ol><li>one<li>two</ol><hr>x<hr width=20>", {0, 0}},
    // Wider than the rectangle and scrolled: the first line lies above it, the long one runs
    // past its right edge.
    {"scrolled and wide",
     u"first line<br>a long line of text that runs far past the right edge of the rectangle"
     u"<input type=checkbox name=c><img src=p transparent=solid><br>third<br>fourth<br>fifth"
     u"<br>sixth<br>seventh<br>eighth<br>ninth",
     {0, 13}},
    {"scrolled sideways",
     u"<p align=center>centred<br>a long line that is wider than the area",
     {40, 0}},
};

std::unique_ptr<TBitmap> Paint(const TOriginRow& row, bool doubleBuffered, TDibPicture& dib) {
    TQVXHTMLRender render;
    render.GetData()->SetDefaultFont(u"Tahoma");
    render.SetDoubleBuffered(doubleBuffered);
    render.OnImageNeeded = [&dib](TObject*, const String&, const TQVXHTMLPicture*& image) {
        image = &dib.Picture;
    };
    render.PrepareText(row.HTML, kOffTarget.Right - kOffTarget.Left + 1, false);
    auto target = test::MakeBitmap(kTargetWidth, kTargetHeight, clWhite);
    render.DrawText(target->GetCanvas(), row.SrcPoint, kOffTarget, clNone);
    return target;
}

TEST(HTMLPaintingFaults, EverythingLandsInsideTheRectangleAsWithDoubleBuffering) {
    for (const TOriginRow& row : kOriginRows) {
        SCOPED_TRACE(row.Name);
        TDibPicture dib;
        ASSERT_NE(dib.Handle, nullptr);
        const auto direct = Paint(row, false, dib);
        const auto buffered = Paint(row, true, dib);
        const std::vector<TColor> directPixels = test::PixelsOf(*direct);
        const std::vector<TColor> bufferedPixels = test::PixelsOf(*buffered);
        int outside = 0;
        int inside = 0;
        int differing = 0;
        for (int y = 0; y < kTargetHeight; ++y) {
            for (int x = 0; x < kTargetWidth; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * kTargetWidth + x;
                const bool in = x >= kOffTarget.Left && x <= kOffTarget.Right &&
                                y >= kOffTarget.Top && y <= kOffTarget.Bottom;
                if (directPixels[at] != clWhite)
                    ++(in ? inside : outside);
                if (directPixels[at] != bufferedPixels[at])
                    ++differing;
            }
        }
        EXPECT_EQ(outside, 0) << "pixels painted outside the rectangle";
        EXPECT_GT(inside, 0);
        EXPECT_EQ(differing, 0) << "pixels that differ from the double-buffered paint";
    }
}

TEST(HTMLPaintingFaults, InputsAndPicturesGoBesideTheirTextInsideTheRectangle) {
    // Where the layout puts them, moved to the rectangle's corner; nothing at the target's
    // own corner.
    struct Row {
        const char* Name;
        const char16_t* HTML;
        TQVXHTMLPlacementKind Kind;
    };
    const Row rows[] = {
        {"check box", u"ab<input type=checkbox name=c>", pkInput},
        {"picture", u"ab<img src=p transparent=solid>", pkPicture},
        {"stretched picture", u"ab<img src=p transparent=solid width=30 height=20>", pkPicture},
    };
    for (const Row& row : rows) {
        for (const bool doubleBuffered : {false, true}) {
            SCOPED_TRACE(std::string(row.Name) + (doubleBuffered ? ", buffered" : ", direct"));
            TDibPicture dib;
            ASSERT_NE(dib.Handle, nullptr);
            const TOriginRow paintRow{row.Name, row.HTML, {0, 0}};
            const auto target = Paint(paintRow, doubleBuffered, dib);

            TQVXHTMLRender render;
            render.GetData()->SetDefaultFont(u"Tahoma");
            render.OnImageNeeded = [&dib](TObject*, const String&, const TQVXHTMLPicture*& image) {
                image = &dib.Picture;
            };
            render.PrepareText(row.HTML, kOffTarget.Right - kOffTarget.Left + 1, false);
            const auto placements =
                QVXHTMLPlaceAll(*render.GetData(), kOffTarget.Right - kOffTarget.Left + 1);
            const TQVXHTMLPlacement* placed = FindKind(placements, row.Kind);
            ASSERT_NE(placed, nullptr);
            const TRect at = Shifted(placed->Rect, {kOffTarget.Left, kOffTarget.Top});
            const std::vector<TColor> pixels = test::PixelsOf(*target);
            // A check box's frame at least, a picture all over.
            int drawn = 0;
            for (int y = at.Top; y < at.Bottom; ++y)
                for (int x = at.Left; x < at.Right; ++x)
                    drawn += PixelAt(pixels, x, y) != clWhite ? 1 : 0;
            EXPECT_GE(drawn, 2 * (at.Right - at.Left)) << "in " << at.Left << ',' << at.Top;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(PixelAt(pixels, x, y), clWhite) << x << ',' << y;
        }
    }
}

} // namespace
