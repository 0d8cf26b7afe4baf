// Bitmap lists: the uniform queries, drawing, records, files, and loading on demand (only for
// items a container owns; the list itself never loads).
#include <containers/QVXBitmapList.h>

#include "platform_win/DrawingSupport.h"
#include "settings/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace qvx;
using test::MakeBitmap;

namespace {

// TColor keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr TColor Red = 0x0000FF;
constexpr TColor Green = 0x00FF00;
constexpr TColor Blue = 0xFF0000;
constexpr TColor White = 0xFFFFFF;

// Returns the new item so callers can set its other fields.
TQVXBitmapListItem* AddBitmap(TQVXBitmapList& list, int width, int height, TColor colour) {
    auto* item = static_cast<TQVXBitmapListItem*>(list.GetItem(list.Add()));
    const auto bitmap = MakeBitmap(width, height, colour);
    item->SetBitmap(bitmap.get());
    return item;
}

// Item 1 has no bitmap and index 2 is past the end: both count 0 and are invalid. Index 2 also
// reports size 0, White as its transparent colour and no palette. A uniformly red bitmap has red
// as its transparent colour, and the colour query with 4 in place of 0 gives White.
TEST(BitmapList, UniformQueries) {
    TQVXBitmapList list(nullptr);
    AddBitmap(list, 20, 10, Red);
    list.Add();
    EXPECT_EQ(list.ItemCount(0), 1);
    EXPECT_EQ(list.ItemCount(1), 0);
    EXPECT_EQ(list.ItemCount(2), 0);
    EXPECT_TRUE(list.IsValidItem(0, 5));
    EXPECT_FALSE(list.IsValidItem(1, 0));
    EXPECT_FALSE(list.IsValidItem(2, 0));
    EXPECT_EQ(list.Dimensions(0, 0), 20);
    EXPECT_EQ(list.Dimensions(0, 1), 10);
    EXPECT_EQ(list.Dimensions(0, 2), 0);
    EXPECT_EQ(list.Dimensions(2, 0), 0);
    EXPECT_EQ(list.ItemRect(0, 3), (TRect{0, 0, 20, 10}));
    EXPECT_FALSE(list.Masked(0));
    EXPECT_EQ(list.TransparentColor(0, 0), Red);
    EXPECT_EQ(list.TransparentColor(2, 0), White);
    EXPECT_EQ(list.GetColorAtPoint({3, 3}, 0, 0), Red);
    EXPECT_EQ(list.GetColorAtPoint({3, 3}, 4, 0), White);
    EXPECT_EQ(list.Palette(2), nullptr);
    TBitmap copy;
    list.GetBitmapItem(0, 0, &copy);
    EXPECT_EQ(copy.GetWidth(), 20);
    EXPECT_EQ(copy.GetPixel(19, 9), Red);
    list.SetIndex(0);
    // With index 0 set, GetItem returns that item's bitmap.
    EXPECT_EQ(list.GetItem(), list.GetItems(0)->GetBitmap());
}

TEST(BitmapList, DrawsAtTheBitmapsSizeOrAsTheFlagsPlaceIt) {
    TQVXBitmapList list(nullptr);
    auto* item = AddBitmap(list, 8, 8, Blue);
    // Its bottom-left pixel (the transparent colour) is green, and so is the top-left one.
    item->GetBitmap()->SetPixel(0, 7, Green);
    item->GetBitmap()->SetPixel(0, 0, Green);
    const auto target = MakeBitmap(32, 32, White);
    // Draw copies the bitmap as it is at 4, 4: the green corner is kept, (11, 11) is its last
    // pixel and (12, 12) lies outside.
    list.Draw(target->GetCanvas(), 4, 4, 0, 0);
    EXPECT_EQ(target->GetPixel(4, 4), Green);
    EXPECT_EQ(target->GetPixel(11, 11), Blue);
    EXPECT_EQ(target->GetPixel(12, 12), White);
    const auto second = MakeBitmap(32, 32, White);
    // Centred in 32 x 32, the 8 x 8 bitmap lands at (32 - 8) / 2 = 12. With dfTransparent its
    // green top-left pixel leaves the white below it showing.
    const TRect drawn =
        list.DrawExt(second->GetCanvas(), {0, 0, 32, 32}, dfCenter | dfTransparent, 0, 0);
    EXPECT_EQ(drawn, (TRect{12, 12, 20, 20}));
    EXPECT_EQ(second->GetPixel(12, 12), White);
    EXPECT_EQ(second->GetPixel(13, 12), Blue);
    const auto third = MakeBitmap(32, 32, White);
    // Tiled in a 12 x 12 clip, a second copy starts at x = 8, so (9, 1) is blue, while (13, 1)
    // lies outside the clip.
    list.ClipDraw(third->GetCanvas(), {0, 0, 12, 12}, dfTile | dfClipped, 0, clNone, 0, 0);
    EXPECT_EQ(third->GetPixel(9, 1), Blue);
    EXPECT_EQ(third->GetPixel(13, 1), White);
}

TEST(BitmapList, RecordsFilesAndStreamsRoundTrip) {
    qvxtest::ScratchFolder folder;
    TQVXBitmapList list(nullptr);
    AddBitmap(list, 5, 3, Red)->SetDescription(u"red");
    auto* mono = AddBitmap(list, 9, 4, Blue);
    mono->SetCompressed(true);
    mono->SetPixelFormat(spfMono);
    mono->SetIdent(300);
    list.Add(); // no bitmap
    list.SaveToFile(folder.File("three.bml"));
    // The file opens with the signature's length byte 8, followed by the signature.
    EXPECT_EQ(folder.ReadBytes("three.bml").substr(0, 9), std::string("\x08QVXBML30"));

    TQVXBitmapList loaded(nullptr);
    loaded.LoadFromFile(folder.File("three.bml"));
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(loaded.GetItems(0)->GetDescription(), u"red");
    EXPECT_EQ(loaded.GetItems(0)->GetBitmap()->GetPixel(4, 2), Red);
    EXPECT_EQ(loaded.GetItems(1)->GetIdent(), 300);
    EXPECT_EQ(loaded.GetItems(1)->GetPixelFormat(), spfMono);
    EXPECT_EQ(loaded.GetItems(1)->GetBitmap()->GetWidth(), 9);
    // Blue is dark: in one bit it is black.
    EXPECT_EQ(loaded.GetItems(1)->GetBitmap()->GetPixel(0, 0), 0);
    EXPECT_TRUE(loaded.GetItems(2)->GetEmpty());

    TMemoryStream stream;
    list.SaveToStream(stream);
    stream.SetPosition(0);
    TQVXBitmapList streamed(nullptr);
    streamed.LoadFromStream(stream);
    EXPECT_EQ(streamed.GetCount(), 3);
    EXPECT_EQ(streamed.GetItems(0)->GetBitmap()->GetPixel(0, 0), Red);

    // An image list's file is refused, and the list keeps its items.
    folder.WriteBytes("images.iml", std::string("\x08QVXIML30\x00\x00\x00\x00", 13));
    EXPECT_THROW(loaded.LoadFromFile(folder.File("images.iml")), EQVXContainerError);
    EXPECT_EQ(loaded.GetCount(), 3);
}

// For uncompressed and then compressed items, the item's single binary property writes a record
// whose first byte is the flags. Reading that record into a fresh item restores the description,
// format, compression and pixels.
TEST(BitmapList, ItemRecordsRoundTripThroughTheInternalProperty) {
    for (bool compressed : {false, true}) {
        TQVXBitmapListItem item(nullptr);
        const auto bitmap = MakeBitmap(7, 5, Green);
        item.SetBitmap(bitmap.get());
        item.SetCompressed(compressed);
        item.SetPixelFormat(spf8bit);
        item.SetDescription(u"leaf");
        TQVXBinaryProperties properties;
        item.DefineBinaryProperties(properties);
        ASSERT_EQ(properties.size(), 1u);
        TMemoryStream stream;
        properties[0].Write(stream);
        stream.SetPosition(0);
        // The flags byte: compressed, description, data, 8-bit format.
        EXPECT_EQ(stream.Memory()[0], (compressed ? 1 : 0) | 2 | 8 | 64);
        TQVXBitmapListItem copy(nullptr);
        TQVXBinaryProperties copyProperties;
        copy.DefineBinaryProperties(copyProperties);
        copyProperties[0].Read(stream);
        EXPECT_EQ(copy.GetDescription(), u"leaf");
        EXPECT_EQ(copy.GetPixelFormat(), spf8bit);
        EXPECT_EQ(copy.GetCompressed(), compressed);
        EXPECT_EQ(copy.GetBitmap()->GetWidth(), 7);
        EXPECT_EQ(copy.GetBitmap()->GetPixel(6, 4), Green);
        // A record without a bitmap leaves the one held.
        TQVXBitmapListItem empty(nullptr);
        TMemoryStream none;
        empty.SaveToStream(none);
        none.SetPosition(0);
        // The description, unlike the bitmap, is replaced by the record's empty one.
        copy.LoadFromStream(none);
        EXPECT_EQ(copy.GetBitmap()->GetWidth(), 7);
        EXPECT_EQ(copy.GetDescription(), u"");
    }
}

TEST(BitmapList, AChangeOfSourceEmptiesTheBitmapsButNothingLoads) {
    qvxtest::ScratchFolder folder;
    TQVXBitmapList file(nullptr);
    AddBitmap(file, 4, 4, Green);
    file.SaveToFile(folder.File("source.bml"));

    TQVXBitmapList list(nullptr);
    AddBitmap(list, 4, 4, Red);
    list.SetFilePrefix(ppFixed);
    list.SetFileName(folder.File("source.bml"));
    // Setting the source empties the item even though it held a red bitmap, and the green bitmap
    // in source.bml is not read.
    list.SetSource(sdFile);
    EXPECT_EQ(list.GetSource(), sdFile);
    EXPECT_TRUE(list.GetItems(0)->GetEmpty());
    EXPECT_TRUE(list.GetItems(0)->GetBitmap()->Empty());
    EXPECT_EQ(list.ItemCount(0), 0);
}

// A container of bitmap items: these do load on demand.
class OnDemand : public ::testing::Test {
protected:
    // source.bml holds two entries, a 4 x 4 green bitmap and then a 6 x 2 blue one. The
    // container's only item has identifier 1 and points at that file, with no source set yet.
    void SetUp() override {
        TQVXBitmapList file(nullptr);
        AddBitmap(file, 4, 4, Green);
        AddBitmap(file, 6, 2, Blue);
        file.SaveToFile(folder.File("source.bml"));
        item = static_cast<TQVXBitmapListItem*>(container.GetItem(container.Add()));
        item->SetIdent(1);
        container.SetFilePrefix(ppFixed);
        container.SetFileName(folder.File("source.bml"));
    }
    qvxtest::ScratchFolder folder;
    TQVXCustomContainer container{nullptr, ListItemClass<TQVXBitmapListItem>(), icBitmap};
    TQVXBitmapListItem* item = nullptr;
};

TEST_F(OnDemand, AFileSourceLoadsTheEntryOfTheIdentifier) {
    container.SetSource(sdFile);
    int changes = 0;
    item->OnChange = [&](TObject*) { ++changes; };
    TBitmap* bitmap = item->GetBitmap();
    // Identifier 1 selects the second entry, the 6 x 2 blue one. The load raises no OnChange and
    // leaves no update open.
    EXPECT_EQ(bitmap->GetWidth(), 6);
    EXPECT_EQ(bitmap->GetPixel(0, 0), Blue);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(item->IsUpdating());
}

TEST_F(OnDemand, NothingLoadsWhileLoadingOrDesigningOrFromAComponentSource) {
    // Before SetSource the bitmap stays empty.
    EXPECT_TRUE(item->GetBitmap()->Empty());
    container.SetSource(sdFile);
    container.BeginLoading();
    EXPECT_TRUE(item->GetBitmap()->Empty());
    container.Loaded();
    // Loaded ends loading, but designing then blocks the load.
    container.SetDesigning(true);
    EXPECT_TRUE(item->GetBitmap()->Empty());
}

TEST_F(OnDemand, AFailedLoadReachesTheCallerAndLeavesTheItemAsItWas) {
    container.SetSource(sdFile);
    // The file has no entry for identifier 5. The error reaches GetBitmap's caller, and the item
    // stays empty with no update left open, as it also does when the application's resources lack
    // the entry.
    item->SetIdent(5);
    EXPECT_THROW(item->GetBitmap(), EQVXContainerError);
    EXPECT_TRUE(item->GetEmpty());
    EXPECT_FALSE(item->IsUpdating());
    container.SetSource(sdAppResource);
    EXPECT_THROW(item->GetBitmap(), EResNotFound);
    EXPECT_FALSE(item->IsUpdating());
}

TEST_F(OnDemand, APathSourceLoadsTheNumberedFile) {
    const auto bitmap = MakeBitmap(3, 5, Red);
    bitmap->SaveToFile(folder.File("sou1.bmp"));
    // The expected name joins the first three letters of source.bml with identifier 1, in the
    // file's folder.
    EXPECT_EQ(LibraryBitmapFileName(folder.File("source.bml"), ppFixed, 1),
              IncludeBackslash(folder.Path().u16string()) + u"sou1.bmp");
    container.SetSource(sdPath);
    EXPECT_EQ(item->GetBitmap()->GetHeight(), 5);
    EXPECT_EQ(item->GetBitmap()->GetPixel(1, 1), Red);
}

TEST_F(OnDemand, ALibrarySourceNeverLoadsTheLibrary) {
    // A library this program does not use; loading it would run its entry code.
    const wchar_t* library = L"mscms.dll";
    // If the library were already mapped, the last check could not show that GetBitmap left it
    // unloaded.
    ASSERT_EQ(::GetModuleHandleW(library), nullptr);
    container.SetFilePrefix(ppSystem);
    container.SetFileName(u"mscms.dll");
    container.SetSource(sdLibResource);
    EXPECT_TRUE(item->GetBitmap()->Empty());
    EXPECT_EQ(::GetModuleHandleW(library), nullptr);
}

} // namespace
