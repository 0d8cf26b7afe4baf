// Image list items by their strips and pixels: growth, the limit, editing, masks, the drawing
// styles, files, streams and records.
#include <containers/QVXCont.h>
#include <containers/QVXImageList.h>
#include <containers/QVXWaveList.h>

#include "platform_win/DrawingSupport.h"
#include "settings/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qvx;
using test::MakeBitmap;

namespace {

// Checks an image list item, a horizontal strip of equal-sized cells with an optional monochrome
// mask, and the image list that holds such items. Helpers build 16 × 16 pictures whose left half
// is a hole colour and read the colour of each cell. A fixture parameterised on masking edits
// three cells. A second fixture draws one masked cell in each drawing style and counts the
// resulting pixels. The list tests start from two items built by ListOfTwo. The last test shares
// the global container's bitmap list with the rest of the program, so it empties that list before
// and after use.
constexpr TColor Red = 0x0000FF;
constexpr TColor Green = 0x00FF00;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Fuchsia = 0xFF00FF;
constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;

// The colour of each cell, read at its top-left pixel.
std::vector<TColor> CellColours(const TQVXImageListItem& item) {
    // Reading pixel (0, 0) lands in the hole of a HalfHole cell, so for masked items this gives
    // the hole's replacement colour rather than the cell's own colour.
    std::vector<TColor> colours;
    for (int i = 0; i < item.GetCount(); ++i)
        colours.push_back(item.GetColorAtPoint({0, 0}, i));
    return colours;
}

// A 16 × 16 picture in color whose left half is holeColor.
std::unique_ptr<TBitmap> HalfHole(TColor color, TColor holeColor) {
    // The fill covers columns 0 to 7 over the full height, so columns 8 to 15 keep color. The
    // tests read x = 15 for a cell's own colour and x = 0 for its hole.
    auto bitmap = MakeBitmap(16, 16, color);
    TCanvas& canvas = bitmap->GetCanvas();
    canvas.GetBrush()->SetColor(holeColor);
    canvas.FillRect({0, 0, 8, 16});
    return bitmap;
}

int CountOf(const std::vector<TColor>& pixels, TColor color) {
    // Exact matches only, so a blended or anti-aliased pixel counts for no colour; on a 16 × 16
    // target the counts out of 256 add up only when every pixel is one of the expected colours.
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
}

// Any other exception type passes through uncaught and gtest reports it as a failure; the message
// is compared literally, placeholders such as %d or %s included.
void ExpectInvalidGraphic(const std::function<void()>& body, const String& message) {
    try {
        body();
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

TEST(ImageListItem, TheStripGrowsByTheAllocationStep) {
    TQVXImageListItem item(nullptr);
    // With an allocation step of 4 and 16-pixel cells, the first Add makes the strip 4 × 16 = 64
    // wide although only 16 columns are used.
    ASSERT_EQ(item.GetAllocBy(), 4);
    const auto image = MakeBitmap(16, 16, Red);
    EXPECT_EQ(item.Add(image.get(), nullptr), 0);
    EXPECT_EQ(item.GetImageBitmap().GetWidth(), 64);
    EXPECT_EQ(item.GetImageBitmap().GetHeight(), 16);
    EXPECT_EQ(item.GetUsed(), 16);
    // Cells 1 to 3 fill the remaining 48 columns, so the width must stay 64 until a fifth cell is
    // needed.
    for (int i = 1; i < 4; ++i)
        item.Add(image.get(), nullptr);
    EXPECT_EQ(item.GetImageBitmap().GetWidth(), 64);
    // The fifth cell gets index 4 and forces another step of 4 cells: width 128, used 5 × 16 = 80,
    // and the new cell's offset in GetInfo is 4 × 16 = 64.
    EXPECT_EQ(item.Add(image.get(), nullptr), 4);
    EXPECT_EQ(item.GetImageBitmap().GetWidth(), 128);
    EXPECT_EQ(item.GetUsed(), 80);
    EXPECT_EQ(item.GetInfo().back(), 64);
}

TEST(ImageListItem, TwoThousandFortyEightCellsAreTheLimit) {
    TQVXImageListItem item(nullptr);
    // Passing no picture and no mask still appends a cell and returns its index, which fills the
    // strip quickly: 2048 × 16 = 32768 columns.
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(item.Add(nullptr, nullptr), i);
    EXPECT_EQ(item.GetImageBitmap().GetWidth(), 32768);
    int changes = 0;
    // The counter shows that a refused Add or Insert fires no change event and leaves no update
    // pending.
    item.OnChange = [&](TObject*) { ++changes; };
    const auto image = MakeBitmap(16, 16, Red);
    ExpectInvalidGraphic([&] { item.Add(image.get(), nullptr); }, u"Too many images");
    ExpectInvalidGraphic([&] { item.Insert(0, image.get(), nullptr); }, u"Too many images");
    EXPECT_EQ(item.GetCount(), 2048);
    EXPECT_EQ(item.GetUsed(), 32768);
    EXPECT_EQ(item.GetImageBitmap().GetWidth(), 32768);
    EXPECT_FALSE(item.IsUpdating());
    EXPECT_EQ(changes, 0);
    // Deleting from the full strip widens it, but the cells still stop at 2048.
    item.Delete(0);
    // The strip is full, so Delete first widens it by one allocation step of 4 cells (64 columns);
    // the count drops to 2047, so the next Add gets index 2047 and the one after is refused again.
    EXPECT_EQ(item.GetImageBitmap().GetWidth(), 32768 + 64);
    EXPECT_EQ(item.Add(image.get(), nullptr), 2047);
    ExpectInvalidGraphic([&] { item.Add(image.get(), nullptr); }, u"Too many images");
    EXPECT_EQ(item.GetCount(), 2048);
}

TEST(ImageListItem, PicturesOfTheWrongSizeAreRefusedAndChangeNothing) {
    TQVXImageListItem item(nullptr);
    const auto good = MakeBitmap(16, 16, Red);
    item.Add(good.get(), nullptr);
    struct Case {
        int width, height;
    } cases[] = {{16, 15}, {15, 16}, {24, 16}, {16, 32}};
    for (const Case& c : cases) {
        const auto bad = MakeBitmap(c.width, c.height, Blue);
        ExpectInvalidGraphic([&] { item.Add(bad.get(), nullptr); }, u"Invalid image size");
        ExpectInvalidGraphic([&] { item.Replace(0, bad.get(), nullptr); }, u"Invalid image size");
        ExpectInvalidGraphic([&] { item.Insert(0, bad.get(), nullptr); }, u"Invalid image size");
    }
    // After twelve refused calls the item still holds only its first red cell.
    EXPECT_EQ(item.GetCount(), 1);
    EXPECT_EQ(CellColours(item), std::vector<TColor>{Red});
    // A wider picture of whole cells gives its first cell; no picture does nothing.
    auto wide = MakeBitmap(32, 16, Blue);
    wide->GetCanvas().GetBrush()->SetColor(Green);
    wide->GetCanvas().FillRect({16, 0, 32, 16});
    // A 32-wide picture is two whole cells, but only its left, blue cell is taken; the pixel (15,
    // 15) is the last blue column and row of that cell.
    EXPECT_EQ(item.Add(wide.get(), nullptr), 1);
    EXPECT_EQ(item.GetColorAtPoint({15, 15}, 1), Blue);
    // A mask without a picture appends nothing, returns -1 and leaves the count at 2.
    EXPECT_EQ(item.Add(nullptr, good.get()), -1);
    EXPECT_EQ(item.GetCount(), 2);
    // Index 2 equals the count, so Replace has no cell to overwrite; both it and a negative
    // rectangle index raise a list error.
    EXPECT_THROW(item.Replace(2, good.get(), nullptr), EListError);
    EXPECT_THROW(item.GetImageRect(-1), EListError);
}

TEST(ImageListItem, CreateSizeRefusesEmptyCells) {
    ExpectInvalidGraphic([] { TQVXImageListItem::CreateSize(0, 16); }, u"Invalid image size");
    ExpectInvalidGraphic([] { TQVXImageListItem::CreateSize(16, -1); }, u"Invalid image size");
    // A valid size gives an empty item of that cell size with no owner.
    const auto item = TQVXImageListItem::CreateSize(24, 8);
    EXPECT_EQ(item->GetWidth(), 24);
    EXPECT_EQ(item->GetHeight(), 8);
    EXPECT_EQ(item->Owner(), nullptr);
}

// Items of A, B, C (red, green, blue), masked or not.
class ThreeImages : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Masking is set before the cells are added, so AddMasked builds the mask from the fuchsia
        // hole instead of keeping fuchsia in the picture.
        item.SetMasked(GetParam());
        for (TColor colour : {Red, Green, Blue}) {
            const auto image = HalfHole(colour, Fuchsia);
            item.AddMasked(image.get(), Fuchsia);
        }
    }
    // Whether the cell's left half is transparent in the mask (masked items only).
    bool LeftHalfMasked(int index) {
        // Only two pixels are checked: white at (0, 0) in the hole and black at (15, 0) in the
        // opaque half.
        TBitmap mask;
        item.GetMaskBitmap(index, &mask);
        return mask.GetPixel(0, 0) == White && mask.GetPixel(15, 0) == Black;
    }
    TQVXImageListItem item{nullptr};
};

TEST_P(ThreeImages, InsertAtCountAppends) {
    const auto image = MakeBitmap(16, 16, Yellow);
    // An index equal to the count (3) is accepted and behaves as an append.
    item.Insert(3, image.get(), nullptr);
    EXPECT_EQ(item.GetCount(), 4);
    EXPECT_EQ(item.GetColorAtPoint({15, 0}, 3), Yellow);
    // Inserting at 1 shifts Green and Blue right by one cell, which gives Red, Yellow, Green,
    // Blue, Yellow.
    item.Insert(1, image.get(), nullptr);
    std::vector<TColor> right;
    for (int i = 0; i < item.GetCount(); ++i)
        right.push_back(item.GetColorAtPoint({15, 0}, i));
    EXPECT_EQ(right, (std::vector<TColor>{Red, Yellow, Green, Blue, Yellow}));
    // Five cells use 5 × 16 = 80 columns, and every offset stays at index × 16, so inserting
    // leaves no gaps.
    EXPECT_EQ(item.GetUsed(), 80);
    for (int i = 0; i < item.GetCount(); ++i)
        EXPECT_EQ(item.GetInfo()[std::size_t(i)], i * 16);
}

TEST_P(ThreeImages, MoveZeroToTwoGivesBCA) {
    int changes = 0;
    item.OnChange = [&](TObject*) { ++changes; };
    // Move takes cell A out and puts it at index 2, so A, B, C becomes B, C, A, with one change
    // event for the whole move.
    item.Move(0, 2);
    std::vector<TColor> right;
    for (int i = 0; i < 3; ++i)
        right.push_back(item.GetColorAtPoint({15, 0}, i));
    EXPECT_EQ(right, (std::vector<TColor>{Green, Blue, Red}));
    EXPECT_EQ(changes, 1);
    // For masked items each mask cell must move with its picture, so every cell still has its hole
    // on the left.
    if (GetParam()) {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(LeftHalfMasked(i)) << i;
    }
    // A move onto its own index fires no event; index 3 equals the count and is refused.
    item.Move(1, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(item.Move(0, 3), EListError);
}

TEST_P(ThreeImages, DeleteFromAFullStripWidensItFirst) {
    const auto image = HalfHole(Yellow, Fuchsia);
    // A fourth cell fills the single allocation of 4 cells exactly: width 64, used 64.
    item.AddMasked(image.get(), Fuchsia);
    ASSERT_EQ(item.GetImageBitmap().GetWidth(), 64);
    ASSERT_EQ(item.GetUsed(), 64);
    // Deleting from a full strip widens it by one step to 128 first; three cells remain, using 48
    // columns, and cell B is gone.
    item.Delete(1);
    EXPECT_EQ(item.GetImageBitmap().GetWidth(), 128);
    EXPECT_EQ(item.GetUsed(), 48);
    std::vector<TColor> right;
    for (int i = 0; i < item.GetCount(); ++i)
        right.push_back(item.GetColorAtPoint({15, 0}, i));
    EXPECT_EQ(right, (std::vector<TColor>{Red, Blue, Yellow}));
    if (GetParam()) {
        // The mask strip is widened together with the picture strip, so both stay 128 wide.
        EXPECT_EQ(item.GetImageMaskBitmap().GetWidth(), 128);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(LeftHalfMasked(i)) << i;
    }
    // Past the end nothing happens; before the start is an error.
    item.Delete(3);
    EXPECT_EQ(item.GetCount(), 3);
    EXPECT_THROW(item.Delete(-1), EListError);
}

TEST_P(ThreeImages, MaskedItemsKeepTheMaskColourOut) {
    // Masked: the hole is white in the mask and black in the image; unmasked: kept as drawn.
    EXPECT_EQ(item.TransparentColor(0), GetParam() ? Black : Fuchsia);
    EXPECT_EQ(item.GetColorAtPoint({0, 0}, 1), GetParam() ? Black : Fuchsia);
    // Unmasked items have an empty mask strip; masked ones have one as wide as the 64-column
    // picture strip.
    EXPECT_EQ(item.GetImageMaskBitmap().GetWidth(), GetParam() ? 64 : 0);
    if (GetParam()) {
        EXPECT_TRUE(item.GetImageMaskBitmap().GetMonochrome());
        EXPECT_TRUE(LeftHalfMasked(2));
    }
}

TEST_P(ThreeImages, ImagesOfAnotherItemAreAddedAndInsertedInOrder) {
    TQVXImageListItem other(nullptr);
    for (TColor colour : {Yellow, White}) {
        const auto image = HalfHole(colour, Fuchsia);
        // The other item is unmasked, so its fuchsia holes stay in its pictures.
        other.Add(image.get(), nullptr);
    }
    // Inserting at 1 puts Yellow and White between Red and Green; appending then adds them again,
    // which gives seven cells.
    item.InsertImages(1, other);
    item.AddImages(other);
    std::vector<TColor> right;
    for (int i = 0; i < item.GetCount(); ++i)
        right.push_back(item.GetColorAtPoint({15, 0}, i));
    EXPECT_EQ(right, (std::vector<TColor>{Red, Yellow, White, Green, Blue, Yellow, White}));
    if (GetParam()) { // other is not masked: its cells joined through their transparent colour
        EXPECT_TRUE(LeftHalfMasked(1));
    }
    const auto otherSize = TQVXImageListItem::CreateSize(8, 16);
    // An item with 8-wide cells does not match 16-wide cells and is refused.
    ExpectInvalidGraphic([&] { item.AddImages(*otherSize); }, u"Invalid image size");
}

INSTANTIATE_TEST_SUITE_P(MaskedOrNot, ThreeImages, ::testing::Bool());

TEST(ImageListItem, ImagesOfAnotherItemPastTheLimitAreRefusedWhole) {
    TQVXImageListItem item(nullptr);
    TQVXImageListItem other(nullptr);
    for (int i = 0; i < 2040; ++i)
        item.Add(nullptr, nullptr);
    for (int i = 0; i < 10; ++i)
        other.Add(nullptr, nullptr);
    // 2040 + 10 = 2050 exceeds 2048, so the whole batch is refused even though 8 cells would fit,
    // and no update is left pending.
    ExpectInvalidGraphic([&] { item.AddImages(other); }, u"Too many images");
    ExpectInvalidGraphic([&] { item.InsertImages(0, other); }, u"Too many images");
    EXPECT_EQ(item.GetCount(), 2040);
    EXPECT_FALSE(item.IsUpdating());
}

TEST(ImageListItem, MaskingOnAndOffKeepsTheCells) {
    TQVXImageListItem item(nullptr);
    const auto image = MakeBitmap(16, 16, Green);
    item.Add(image.get(), nullptr);
    item.Add(image.get(), nullptr);
    // Turning masking on builds a monochrome mask as wide as the picture strip and keeps both
    // cells.
    item.SetMasked(true);
    EXPECT_EQ(item.GetImageMaskBitmap().GetWidth(), item.GetImageBitmap().GetWidth());
    EXPECT_TRUE(item.GetImageMaskBitmap().GetMonochrome());
    EXPECT_EQ(item.GetCount(), 2);
    item.SetMasked(false);
    // Turning it off drops the mask to width 0, and the green cells stay unchanged.
    EXPECT_EQ(item.GetImageMaskBitmap().GetWidth(), 0);
    EXPECT_EQ(CellColours(item), (std::vector<TColor>{Green, Green}));
    // A new size empties the item.
    item.SetWidth(8);
    EXPECT_EQ(item.GetCount(), 0);
    EXPECT_EQ(item.GetUsed(), 0);
    item.SetWidth(0);
    EXPECT_EQ(item.GetWidth(), 8);
}

// A masked 16 × 16 item with one opaque blue image, drawn onto white.
class DrawingStyles : public ::testing::Test {
protected:
    void SetUp() override {
        item.SetMasked(true);
        // The picture is solid blue with no fuchsia, so every mask pixel is opaque.
        const auto image = MakeBitmap(16, 16, Blue);
        item.AddMasked(image.get(), Fuchsia);
        target = MakeBitmap(16, 16, White);
    }
    std::vector<TColor> Drawn() {
        // Cell 0 is drawn at the origin; PixelsOf is indexed row by row, y * 16 + x.
        item.Draw(target->GetCanvas(), 0, 0, 0);
        return test::PixelsOf(*target);
    }
    TQVXImageListItem item{nullptr};
    std::unique_ptr<TBitmap> target;
};

TEST_F(DrawingStyles, SelectedBlendsACheckerboard) {
    item.SetDrawingStyle(dsSelected);
    item.SetBlendColor(Red);
    const std::vector<TColor> pixels = Drawn();
    // dsSelected with a blend colour gives a checkerboard: a pixel where x + y is odd, such as (1,
    // 0), turns red, and (0, 0) stays blue, so 128 of 256 are each.
    EXPECT_EQ(CountOf(pixels, Red), 128);
    EXPECT_EQ(CountOf(pixels, Blue), 128);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixels[std::size_t(y * 16 + x)], (x + y) % 2 ? Red : Blue) << x << "," << y;
}

TEST_F(DrawingStyles, FocusBlendsAllButTheOddOdd) {
    item.SetDrawingStyle(dsFocus);
    item.SetBlendColor(Red);
    const std::vector<TColor> pixels = Drawn();
    // dsFocus keeps blue only where x and y are both odd, which is 8 × 8 = 64 pixels, so 256 − 64
    // = 192 are red.
    EXPECT_EQ(CountOf(pixels, Red), 192);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixels[std::size_t(y * 16 + x)], (x % 2 && y % 2) ? Blue : Red)
                << x << "," << y;
}

TEST_F(DrawingStyles, WithoutBlendColourTheImageIsDrawnPlain) {
    item.SetDrawingStyle(dsSelected);
    // The blend colour is never set here, so dsSelected draws all 256 pixels plain blue.
    EXPECT_EQ(CountOf(Drawn(), Blue), 256);
}

TEST_F(DrawingStyles, NormalAndTransparentLeaveTheMaskedPixelsOut) {
    const auto holed = HalfHole(Blue, Fuchsia);
    // Replacing cell 0 with a holed picture through its fuchsia gives it a mask hole over columns
    // 0 to 7.
    item.ReplaceMasked(0, holed.get(), Fuchsia);
    for (TQVXDrawingStyle style : {dsNormal, dsTransparent}) {
        item.SetDrawingStyle(style);
        // The target is reset to green for each style, so the 8 × 16 = 128 hole pixels show the
        // green background in both styles.
        target = MakeBitmap(16, 16, Green);
        const std::vector<TColor> pixels = Drawn();
        EXPECT_EQ(pixels[0], Green) << int(style);
        EXPECT_EQ(pixels[15], Blue) << int(style);
        EXPECT_EQ(CountOf(pixels, Green), 128) << int(style);
    }
    // Normal with a background colour: the masked pixels show it instead.
    item.SetDrawingStyle(dsNormal);
    // With a background colour, dsNormal fills the hole with yellow instead of leaving the target,
    // so the counts split 128 yellow and 128 blue.
    item.SetBKColor(Yellow);
    const std::vector<TColor> pixels = Drawn();
    EXPECT_EQ(CountOf(pixels, Yellow), 128);
    EXPECT_EQ(CountOf(pixels, Blue), 128);
    // The mask itself.
    item.SetImageType(itMask);
    const std::vector<TColor> mask = Drawn();
    EXPECT_EQ(mask[0], White);
    EXPECT_EQ(mask[15], Black);
}

TEST(ImageListItem, DrawExtLeavesTheCellsTransparentColourOutOrUsesTheMask) {
    for (bool masked : {false, true}) {
        TQVXImageListItem item(nullptr);
        item.SetMasked(masked);
        // Cell 0 is an empty cell; every draw below uses cell 1.
        item.Add(nullptr, nullptr);
        // The second cell's bottom-left pixel is fuchsia, and so is its left half.
        const auto holed = HalfHole(Blue, Fuchsia);
        item.AddMasked(holed.get(), Fuchsia);
        const auto target = MakeBitmap(40, 40, Green);
        // The unmasked item relies on dfTransparent and its cell's transparent colour; the masked
        // item relies on its mask. Both must give the same pixels.
        const TRect drawn = item.DrawExt(target->GetCanvas(), {10, 10, 40, 40},
                                         masked ? TQVXDrawFlags(0) : dfTransparent, 1);
        // The returned rectangle is the 16 × 16 cell placed at (10, 10), not the 30 × 30 rectangle
        // that was passed in.
        EXPECT_EQ(drawn, (TRect{10, 10, 26, 26})) << masked;
        // (10, 10) falls in the hole and stays green; (25, 25) is cell pixel (15, 15) and is blue;
        // (26, 26) is past the cell.
        EXPECT_EQ(target->GetPixel(10, 10), Green) << masked;
        EXPECT_EQ(target->GetPixel(25, 25), Blue) << masked;
        EXPECT_EQ(target->GetPixel(26, 26), Green) << masked;
        // Clipped to a smaller target, tiles stop at its edge.
        const auto clipped = MakeBitmap(40, 40, Green);
        item.ClipDraw(clipped->GetCanvas(), {0, 0, 20, 20}, dfTile | dfClipped | dfTransparent, 0,
                      Fuchsia, 1);
        // Tiles start at (0, 0): (3, 3) is in the first tile's hole, and (8, 8) is in its blue
        // half.
        EXPECT_EQ(clipped->GetPixel(3, 3), Green) << masked;
        EXPECT_EQ(clipped->GetPixel(8, 8), Blue) << masked;
        // (12, 19) is in the second tile row at y = 16 and still inside the 20-pixel clip; (12,
        // 20) and (24, 0) lie outside the clip, so they stay green.
        EXPECT_EQ(clipped->GetPixel(12, 19), Blue) << masked;
        EXPECT_EQ(clipped->GetPixel(12, 20), Green) << masked;
        EXPECT_EQ(clipped->GetPixel(24, 0), Green) << masked;
    }
}

TEST(ImageListItem, RecordsRoundTripThroughTheInternalProperty) {
    for (bool compressed : {false, true}) {
        TQVXImageListItem item(nullptr);
        item.SetMasked(true);
        item.SetCompressed(compressed);
        item.SetDescription(u"tools");
        item.SetIdent(7);
        item.SetAllocBy(2);
        for (TColor colour : {Red, Green, Blue}) {
            const auto image = HalfHole(colour, Fuchsia);
            item.AddMasked(image.get(), Fuchsia);
        }
        TQVXBinaryProperties properties;
        item.DefineBinaryProperties(properties);
        // Only the first property, "Internal", is stored; "Bitmap" is defined so that older data
        // can be read but is not written.
        ASSERT_EQ(properties.size(), 2u);
        EXPECT_EQ(properties[0].Name, u"Internal");
        EXPECT_EQ(properties[1].Name, u"Bitmap");
        EXPECT_FALSE(properties[1].Stored);
        TMemoryStream stream;
        properties[0].Write(stream);
        stream.SetPosition(0);
        TQVXImageListItem copy(nullptr);
        TQVXBinaryProperties copyProperties;
        copy.DefineBinaryProperties(copyProperties);
        copyProperties[0].Read(stream);
        // Reading must consume exactly what was written, so nothing is left after the record.
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());
        EXPECT_EQ(copy.GetDescription(), u"tools");
        EXPECT_EQ(copy.GetIdent(), 7);
        EXPECT_EQ(copy.GetCompressed(), compressed);
        EXPECT_EQ(copy.GetAllocBy(), 2);
        EXPECT_TRUE(copy.GetMasked());
        EXPECT_EQ(copy.GetCount(), 3);
        // The 3 cells use 3 × 16 = 48 columns; the allocation step of 2 and the other settings
        // come back too.
        EXPECT_EQ(copy.GetUsed(), 48);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(copy.GetColorAtPoint({15, 3}, i), item.GetColorAtPoint({15, 3}, i));
            TBitmap mask;
            copy.GetMaskBitmap(i, &mask);
            EXPECT_EQ(mask.GetPixel(0, 0), White);
            EXPECT_EQ(mask.GetPixel(15, 0), Black);
        }
        // Further images still go in.
        const auto image = MakeBitmap(16, 16, Yellow);
        // The restored item accepts further cells at the next index.
        EXPECT_EQ(copy.Add(image.get(), nullptr), 3);
        EXPECT_EQ(copy.GetColorAtPoint({0, 0}, 3), Yellow);
    }
}

TEST(ImageListItem, TheOlderBitmapPropertyIsRead) {
    TQVXImageListItem source(nullptr);
    const auto image = MakeBitmap(16, 16, Green);
    source.Add(image.get(), nullptr);
    source.Add(image.get(), nullptr);
    TMemoryStream stream;
    // The older layout is a 32-bit cell count followed by the strip bitmap.
    WriteInt32(stream, 2);
    WriteBitmapData(stream, PictureOfBitmap(source.GetImageBitmap()), false, -1);
    stream.SetPosition(0);
    TQVXImageListItem item(nullptr);
    TQVXBinaryProperties properties;
    item.DefineBinaryProperties(properties);
    properties[1].Read(stream);
    EXPECT_EQ(item.GetCount(), 2);
    EXPECT_EQ(item.GetColorAtPoint({0, 0}, 1), Green);
    // A count the strip cannot hold changes nothing.
    TMemoryStream bad;
    // The source strip is one allocation of 4 cells (64 columns), so a count of 9 cannot fit; the
    // read fails and the item keeps its 2 cells.
    WriteInt32(bad, 9);
    WriteBitmapData(bad, PictureOfBitmap(source.GetImageBitmap()), false, -1);
    bad.SetPosition(0);
    EXPECT_THROW(properties[1].Read(bad), EQVXContainerError);
    EXPECT_EQ(item.GetCount(), 2);
}

TEST(ImageListItem, ASingleItemFileLoadsAsAOneEntryImageList) {
    qvxtest::ScratchFolder folder;
    TQVXImageListItem item(nullptr);
    item.SetDescription(u"one");
    for (TColor colour : {Red, Green}) {
        const auto image = MakeBitmap(16, 16, colour);
        item.Add(image.get(), nullptr);
    }
    item.SaveToFile(folder.File("one.iml"));
    const std::string bytes = folder.ReadBytes("one.iml");
    // The first 9 + 8 = 17 bytes are compared against fixed header values.
    ASSERT_GT(bytes.size(), 17u);
    EXPECT_EQ(bytes.substr(0, 9), std::string("\x08QVXIML30"));
    EXPECT_EQ(bytes.substr(9, 8), std::string("\x01\x00\x00\x00\x11\x00\x00\x00", 8));

    TQVXImageList list(nullptr);
    list.LoadFromFile(folder.File("one.iml"));
    ASSERT_EQ(list.GetCount(), 1);
    // A file saved from a single item loads into a list as one entry with its description and both
    // cells.
    EXPECT_EQ(list.GetItems(0)->GetDescription(), u"one");
    EXPECT_EQ(CellColours(*list.GetItems(0)), (std::vector<TColor>{Red, Green}));

    TQVXImageListItem back(nullptr);
    back.LoadFromFile(folder.File("one.iml"));
    EXPECT_EQ(CellColours(back), (std::vector<TColor>{Red, Green}));
    // A file of another kind is refused with the item's class name.
    folder.WriteBytes("other.bml", std::string("\x08QVXBML30\x00\x00\x00\x00", 13));
    try {
        back.LoadFromFile(folder.File("other.bml"));
        FAIL() << "no error";
    } catch (const EQVXContainerError& e) {
        EXPECT_EQ(e.Message(), u"Cannot open file %s: TQVXImageListItem");
    }
    EXPECT_EQ(back.GetCount(), 2);
}

TEST(ImageListItem, LoadFromBitmapCutsAFileIntoCells) {
    qvxtest::ScratchFolder folder;
    // The strip is fuchsia with blue in columns 20 to 29, so cell 1, which covers columns 16 to
    // 31, is blue at local columns 4 to 13.
    auto strip = MakeBitmap(48, 16, Fuchsia);
    strip->GetCanvas().GetBrush()->SetColor(Blue);
    strip->GetCanvas().FillRect({20, 0, 30, 16});
    strip->SaveToFile(folder.File("strip.bmp"));
    TQVXImageListItem item(nullptr);
    int changes = 0;
    item.OnChange = [&](TObject*) { ++changes; };
    // The true argument masks by the strip's transparent colour; the cell width becomes 48 / 3 =
    // 16, and the file name becomes the description.
    EXPECT_TRUE(item.LoadFromBitmap(folder.File("strip.bmp"), 3, true));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(item.GetCount(), 3);
    EXPECT_EQ(item.GetWidth(), 16);
    EXPECT_TRUE(item.GetMasked());
    EXPECT_EQ(item.GetDescription(), u"strip.bmp");
    EXPECT_EQ(item.GetColorAtPoint({5, 0}, 1), Blue);
    // The fuchsia at cell 1's local (0, 0) is masked, so it reads black, and the mask is white
    // there and black at the blue (5, 0).
    EXPECT_EQ(item.GetColorAtPoint({0, 0}, 1), Black);
    TBitmap mask;
    item.GetMaskBitmap(1, &mask);
    EXPECT_EQ(mask.GetPixel(0, 0), White);
    EXPECT_EQ(mask.GetPixel(5, 0), Black);
    // A count of 0, or one that does not divide the width, is a load error.
    for (int count : {0, 5, -1}) {
        try {
            item.LoadFromBitmap(folder.File("strip.bmp"), count, false);
            ADD_FAILURE() << count;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Cannot open file %s: " + folder.File("strip.bmp"));
        }
    }
    EXPECT_EQ(item.GetCount(), 3);
}

TEST(ImageListItem, AssignCopiesSettingsAndImages) {
    TQVXImageListItem source(nullptr);
    source.SetMasked(true);
    source.SetBlendColor(Red);
    source.SetDrawingStyle(dsFocus);
    source.SetDescription(u"source");
    const auto image = HalfHole(Green, Fuchsia);
    source.AddMasked(image.get(), Fuchsia);
    TQVXImageListItem copy(nullptr);
    copy.SetWidth(8);
    // Assign replaces the target's 8-pixel width with the source's 16 along with its masking,
    // blend colour, drawing style, description and cells.
    copy.Assign(&source);
    EXPECT_EQ(copy.GetWidth(), 16);
    EXPECT_TRUE(copy.GetMasked());
    EXPECT_EQ(copy.GetBlendColor(), Red);
    EXPECT_EQ(copy.GetDrawingStyle(), dsFocus);
    EXPECT_EQ(copy.GetDescription(), u"source");
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.GetColorAtPoint({15, 0}, 0), Green);
}

TEST(ImageListItem, EditingDrawingAndStreamingLeaveNoGdiObjectsBehind) {
    const auto target = MakeBitmap(32, 32, White);
    const auto image = HalfHole(Blue, Fuchsia);
    // One round edits, draws in every style and in the extended and clipped forms, then streams an
    // item out and back and draws the copy unmasked.
    const auto round = [&] {
        TQVXImageListItem item(nullptr);
        item.SetMasked(true);
        for (int i = 0; i < 5; ++i)
            item.AddMasked(image.get(), Fuchsia);
        item.Insert(1, image.get(), nullptr);
        item.Move(0, 4);
        item.Delete(2);
        item.SetBlendColor(Red);
        for (TQVXDrawingStyle style : {dsFocus, dsSelected, dsNormal, dsTransparent}) {
            item.SetDrawingStyle(style);
            item.Draw(target->GetCanvas(), 0, 0, 1);
        }
        item.DrawExt(target->GetCanvas(), {0, 0, 32, 32}, dfStretch, 0);
        item.ClipDraw(target->GetCanvas(), {0, 0, 20, 20}, dfTile | dfClipped, 0, clNone, 0);
        TMemoryStream stream;
        item.SaveToStream(stream);
        stream.SetPosition(0);
        TQVXImageListItem copy(nullptr);
        copy.LoadFromStream(stream);
        copy.SetMasked(false);
        copy.Draw(target->GetCanvas(), 0, 0, 0);
    };
    // The first round runs before the baseline, so objects that are created once and then kept are
    // already counted.
    round();
    // The target canvas is refreshed before each count so that both counts see it in the same
    // state.
    target->GetCanvas().Refresh();
    const int before = test::GdiObjectCount();
    ASSERT_GT(before, 0);
    // Twenty more rounds must leave the GDI object count exactly at the baseline.
    for (int i = 0; i < 20; ++i)
        round();
    target->GetCanvas().Refresh();
    EXPECT_EQ(test::GdiObjectCount(), before);
}

// --- The image list ---------------------------------------------------------------------------

std::unique_ptr<TQVXImageList> ListOfTwo() {
    // Entry 0 is unmasked and keeps its fuchsia holes; entry 1 is masked and has black holes and a
    // mask.
    auto list = std::make_unique<TQVXImageList>(nullptr);
    for (int entry = 0; entry < 2; ++entry) {
        // Add returns the new entry's index, and GetItem for that index is cast to the image list
        // item type.
        auto* item = static_cast<TQVXImageListItem*>(list->GetItem(list->Add()));
        item->SetDescription(entry == 0 ? u"first" : u"second");
        item->SetMasked(entry == 1);
        for (TColor colour : {Red, Green, Blue}) {
            const auto image = HalfHole(colour, Fuchsia);
            item->AddMasked(image.get(), Fuchsia);
        }
    }
    return list;
}

TEST(ImageList, UniformQueries) {
    const auto list = ListOfTwo();
    EXPECT_EQ(list->ItemCount(0), 3);
    // An index past the last entry gives -1 cells, and a dimension of 0 in the tests below.
    EXPECT_EQ(list->ItemCount(2), -1);
    EXPECT_EQ(list->Dimensions(0, 0), 16);
    // The second argument picks width (0) or height (1); any other value gives 0.
    EXPECT_EQ(list->Dimensions(0, 1), 16);
    EXPECT_EQ(list->Dimensions(0, 2), 0);
    EXPECT_EQ(list->Dimensions(5, 0), 0);
    EXPECT_TRUE(list->IsValidItem(1, 2));
    EXPECT_FALSE(list->IsValidItem(1, 3));
    EXPECT_FALSE(list->IsValidItem(2, 0));
    EXPECT_FALSE(list->Masked(0));
    EXPECT_TRUE(list->Masked(1));
    // Cell 2 starts at 2 × 16 = 32.
    EXPECT_EQ(list->ItemRect(0, 2), (TRect{32, 0, 48, 16}));
    // The unmasked entry reports its fuchsia hole, the masked one black, and a missing entry
    // white.
    EXPECT_EQ(list->TransparentColor(0, 1), Fuchsia);
    EXPECT_EQ(list->TransparentColor(1, 1), Black);
    EXPECT_EQ(list->TransparentColor(2, 0), White);
    EXPECT_EQ(list->GetColorAtPoint({15, 0}, 0, 2), Blue);
    // A missing entry reads white here too.
    EXPECT_EQ(list->GetColorAtPoint({0, 0}, 7, 0), White);
    EXPECT_EQ(list->Palette(3), nullptr);
    EXPECT_EQ(list->BmpCanvas(0), &list->GetItems(0)->GetImageBitmap().GetCanvas());
    TBitmap cell;
    list->GetBitmapItem(0, 1, &cell);
    EXPECT_EQ(cell.GetWidth(), 16);
    EXPECT_EQ(cell.GetPixel(15, 15), Green);
    // A null destination is accepted for an entry and cell that exist.
    list->GetBitmapItem(0, 1, nullptr);
    EXPECT_EQ(list->GetItemByName(u"second"), list->GetItems(1));
    EXPECT_EQ(list->GetItems(0)->GetListIndex(), -1);
    // Draw through the list: entry 1 is masked, so its left half leaves the target alone.
    const auto target = MakeBitmap(16, 16, Yellow);
    // Entry 1 is masked, so the hole of cell 0 leaves the yellow target unchanged while its right
    // half draws red.
    list->Draw(target->GetCanvas(), 0, 0, 1, 0);
    EXPECT_EQ(target->GetPixel(0, 0), Yellow);
    EXPECT_EQ(target->GetPixel(15, 0), Red);
}

TEST(ImageList, IndexMustNameAnEntry) {
    const auto list = ListOfTwo();
    list->SetIndex(1);
    EXPECT_EQ(list->GetItem(), list->GetItems(1));
    // An out-of-range index raises the error with the literal %d in its message, and the index
    // stays 1.
    ExpectInvalidGraphic([&] { list->SetIndex(2); }, u"List index out of bounds (%d)");
    EXPECT_EQ(list->GetIndex(), 1);
}

TEST(ImageList, ListOperationsAsTheContainersHaveThem) {
    const auto list = ListOfTwo();
    int changes = 0;
    list->OnChange = [&](TObject*) { ++changes; };
    // The move swaps the two entries and fires one change event.
    list->Move(0, 1);
    EXPECT_EQ(list->GetItems(0)->GetDescription(), u"second");
    EXPECT_EQ(changes, 1);
    // Between BeginUpdate and EndUpdate(true), the delete and the add fire no events; ending the
    // update fires exactly one.
    list->BeginUpdate();
    // Deleting index 0 removes "second", so "first" is at index 0 from here on.
    list->Delete(0);
    list->Add();
    EXPECT_EQ(changes, 1);
    list->EndUpdate(true);
    EXPECT_EQ(changes, 2);
    TQVXImageList other(nullptr);
    other.SetDefaultPixelFormat(spf8bit);
    // Assign copies the entries and also the default pixel format, which replaces spf8bit with the
    // source's spfDefault.
    other.Assign(list.get());
    EXPECT_EQ(other.GetCount(), 2);
    EXPECT_EQ(other.GetItems(0)->GetDescription(), u"first");
    EXPECT_EQ(CellColours(*other.GetItems(0)), CellColours(*list->GetItems(0)));
    EXPECT_EQ(other.GetDefaultPixelFormat(), spfDefault);
    // An item freed elsewhere leaves the list.
    delete other.GetItems(1);
    EXPECT_EQ(other.GetCount(), 1);
    // Items of another kind are refused.
    TQVXWaveListItem wave(nullptr);
    EXPECT_THROW(other.Add(&wave), EInvalidOperation);
}

TEST(ImageList, FilesAndStreamsRoundTripAndAFailedLoadKeepsTheItems) {
    qvxtest::ScratchFolder folder;
    const auto list = ListOfTwo();
    list->GetItems(1)->SetCompressed(true);
    list->SaveToFile(folder.File("two.iml"));
    std::int32_t count = 0;
    std::vector<std::int32_t> offsets;
    // The index reads the container kind, the entry count and one offset per entry without loading
    // any entry.
    EXPECT_EQ(ReadContainerIndex(folder.File("two.iml"), count, &offsets), icImageList);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], 21);

    TQVXImageList loaded(nullptr);
    loaded.LoadFromFile(folder.File("two.iml"));
    ASSERT_EQ(loaded.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.GetItems(i)->GetMasked(), list->GetItems(i)->GetMasked());
        EXPECT_EQ(CellColours(*loaded.GetItems(i)), CellColours(*list->GetItems(i)));
    }
    TQVXImageListItem single(nullptr);
    // Entry 1 alone is loaded into a separate item and keeps its description and compression.
    LoadItemFromContainerFile(folder.File("two.iml"), icImageList, nullptr, single, 1);
    EXPECT_EQ(single.GetDescription(), u"second");
    EXPECT_TRUE(single.GetCompressed());

    TMemoryStream stream;
    list->SaveToStream(stream);
    stream.SetPosition(0);
    TQVXImageList streamed(nullptr);
    streamed.LoadFromStream(stream);
    EXPECT_EQ(streamed.GetCount(), 2);

    // The file cut short: refused, and the loaded list keeps what it had.
    const std::string bytes = folder.ReadBytes("two.iml");
    // The file cut short by 10 bytes must fail as a whole: the list keeps both old entries, no
    // update is left pending and no change event fires.
    folder.WriteBytes("cut.iml", bytes.substr(0, bytes.size() - 10));
    int changes = 0;
    loaded.OnChange = [&](TObject*) { ++changes; };
    EXPECT_THROW(loaded.LoadFromFile(folder.File("cut.iml")), EQVXContainerError);
    EXPECT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetItems(0)->GetDescription(), u"first");
    EXPECT_FALSE(loaded.IsUpdating());
    EXPECT_EQ(changes, 0);
    // A bitmap list's file is not an image list's.
    folder.WriteBytes("bitmaps.bml", std::string("\x08QVXBML30\x00\x00\x00\x00", 13));
    try {
        loaded.LoadFromFile(folder.File("bitmaps.bml"));
        FAIL() << "no error";
    } catch (const EQVXContainerError& e) {
        EXPECT_EQ(e.Message(), u"Cannot open file %s: TQVXImageList");
    }
}

TEST(ImageList, ChildItemsJoinTheirList) {
    TQVXImageList list(nullptr);
    auto* item = new TQVXImageListItem(nullptr);
    // Setting the parent adds the item to the list as entry 0 and makes the list its owner, so
    // GetChildren reports it.
    item->SetParentComponent(&list);
    EXPECT_EQ(list.IndexOf(item), 0);
    EXPECT_EQ(item->Owner(), &list);
    std::vector<TComponent*> children;
    list.GetChildren([&](TComponent* child) { children.push_back(child); });
    EXPECT_EQ(children, std::vector<TComponent*>{item});
}

TEST(ImageList, ItIsAPlatformImageList) {
    TQVXImageList list(nullptr);
    TImageList* platform = &list;
    // The list is a TImageList of the platform and also a TQVXCustomImageList.
    EXPECT_NE(dynamic_cast<TQVXCustomImageList*>(platform), nullptr);
    EXPECT_TRUE(SupportsQVXComponent(&list));
}

TEST(ImageList, TheContainerHoldsAnImageAndABitmapList) {
    TQVXContainer container(nullptr);
    ASSERT_NE(container.GetImageList(), nullptr);
    ASSERT_NE(container.GetBitmapList(), nullptr);
    EXPECT_EQ(container.GetImageList()->Owner(), &container);
    int changes = 0;
    container.OnChange = [&](TObject*) { ++changes; };
    const auto list = ListOfTwo();
    // Setting the image list fires one change event on the container, which then reports the two
    // entries.
    container.SetImageList(list.get());
    EXPECT_EQ(container.GetImageList()->GetCount(), 2);
    EXPECT_EQ(changes, 1);

    TQVXContainer& global = GlobalContainer();
    // The global container is shared with every other test, so its bitmap list is emptied before
    // this test and again at the end.
    global.GetBitmapList()->Clear();
    // In designing mode an entry added to this container's bitmap list shows up in the global
    // container's bitmap list.
    container.SetDesigning(true);
    container.GetBitmapList()->Add();
    EXPECT_EQ(global.GetBitmapList()->GetCount(), 1);
    global.GetBitmapList()->Clear();
}

} // namespace
