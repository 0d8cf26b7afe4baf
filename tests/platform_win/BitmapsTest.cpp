/*
 * Exercises TBitmap against real GDI objects in several areas: sizing and pixel formats that keep
 * shared pixels, scan lines, colour tables and palettes, monochrome and mask conversion, and
 * transparency. Further tests cover stream, file and resource loading, copying, handle ownership
 * and the change event. Most tests build the 3 x 2 Sample picture and compare Pixels(), which
 * lists colours row by row from the top. Failed loads must leave both the picture and the stream
 * position as they were.
 */
#include <platform/graphics/Bitmaps.h>

#include "DrawingSupport.h"
#include "PumpMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace qvx;
using test::MakeBitmap;

namespace {

// Number of occurrences of one colour in a Pixels() result.
int Count(const std::vector<TColor>& pixels, TColor color) {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
}

// Two rows of three, so pixel (x, y) holds Sample[y * 3 + x]: red, lime, blue on top and white,
// black, yellow below.
const TColor Sample[] = {clRed, clLime, clBlue, clWhite, clBlack, clYellow};

// A 3 x 2 bitmap of the format holding Sample (colours every format has).
std::unique_ptr<TBitmap> SampleBitmap(TPixelFormat format) {
    auto bitmap = std::make_unique<TBitmap>(3, 2, format);
    // i % 3 is the column and i / 3 the row, matching Sample's order.
    for (int i = 0; i < 6; ++i)
        bitmap->SetPixel(i % 3, i / 3, Sample[i]);
    return bitmap;
}

} // namespace

TEST(Bitmap, StartsEmptyAndTakesASize) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.GetHandle(), nullptr);
    EXPECT_EQ(bitmap.GetPixelFormat(), pfDevice);
    bitmap.SetSize(5, 3);
    EXPECT_FALSE(bitmap.Empty());
    EXPECT_NE(bitmap.GetHandle(), nullptr);
    EXPECT_EQ(bitmap.GetWidth(), 5);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    // Five by three gives 15 pixels.
    EXPECT_EQ(Count(bitmap.Pixels(), clBlack), 15) << "new pixels are black";
    bitmap.SetWidth(0);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.GetHandle(), nullptr);
    // A zero width already emptied the bitmap; a negative width is taken as 0.
    bitmap.SetSize(-4, 2);
    EXPECT_EQ(bitmap.GetWidth(), 0);
}

TEST(Bitmap, ResizingKeepsTheSharedPixels) {
    for (TPixelFormat format : {pfDevice, pf8bit, pf24bit, pf32bit}) {
        auto bitmap = SampleBitmap(format);
        // Growing to 4 x 3 keeps each pixel at its coordinates. Yellow at (2, 1) moves in Pixels()
        // from index 5 to 1 * 4 + 2 = 6, and the new pixels at (3, 0) and (3, 2) are black.
        bitmap->SetSize(4, 3);
        std::vector<TColor> pixels = bitmap->Pixels();
        EXPECT_EQ(pixels[0], clRed) << int(format);
        EXPECT_EQ(pixels[1 * 4 + 2], clYellow) << int(format);
        EXPECT_EQ(pixels[3], clBlack) << int(format);
        EXPECT_EQ(pixels[2 * 4 + 3], clBlack) << int(format);
        // Shrinking to 1 x 1 keeps only the top-left pixel, and the format stays.
        bitmap->SetSize(1, 1);
        EXPECT_EQ(bitmap->Pixels(), std::vector<TColor>{clRed}) << int(format);
        EXPECT_EQ(bitmap->GetPixelFormat(), format);
    }
}

TEST(Bitmap, EveryFormatHoldsItsPixels) {
    for (TPixelFormat format : {pfDevice, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        auto bitmap = SampleBitmap(format);
        EXPECT_EQ(bitmap->GetPixelFormat(), format);
        // Only pfDevice gives a device-dependent handle; every explicit depth gives a DIB.
        EXPECT_EQ(bitmap->GetHandleType(), format == pfDevice ? bmDDB : bmDIB);
        const std::vector<TColor> expected(std::begin(Sample), std::end(Sample));
        EXPECT_EQ(bitmap->Pixels(), expected) << int(format);
        EXPECT_EQ(bitmap->GetPixel(2, 1), clYellow) << int(format);
    }
    // One bit: each colour becomes the nearer of black and white.
    auto mono = SampleBitmap(pf1bit);
    // Red, lime and blue come out black, while white and yellow come out white.
    EXPECT_EQ(mono->Pixels(),
              (std::vector<TColor>{clBlack, clBlack, clBlack, clWhite, clBlack, clWhite}));
}

TEST(Bitmap, ScanLinesOfIndependentBitmapsOnly) {
    TBitmap bitmap(2, 2, pf32bit);
    bitmap.GetCanvas().SetPixel(1, 1, clRed);
    // Each 32-bit pixel is read as one word with red in bits 16 to 23, so clRed reads 0xFF0000
    // once the top byte is masked.
    auto* row = static_cast<std::uint32_t*>(bitmap.ScanLine(1));
    EXPECT_EQ(row[1] & 0xFFFFFF, 0xFF0000u) << "drawing is finished before the row is read";
    row[0] = 0x0000FF; // blue, in the row's blue-green-red order
    EXPECT_EQ(bitmap.GetPixel(0, 1), clBlue);
    // Rows run from 0 to height - 1. A device bitmap has no scan lines, while an 8-bit DIB does.
    EXPECT_THROW(bitmap.ScanLine(2), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
    TBitmap device(2, 2);
    EXPECT_THROW(device.ScanLine(0), EInvalidGraphicOperation);
    TBitmap eightBits(3, 1, pf8bit);
    EXPECT_NE(eightBits.ScanLine(0), nullptr);
}

TEST(Bitmap, FewerColoursTakeTheNearestOneAndKeepAFittingTable) {
    auto bitmap = MakeBitmap(2, 1, static_cast<TColor>(0x0A0A0A));
    bitmap->SetPixel(1, 0, static_cast<TColor>(0x0000F0));
    // Among the 16 standard colours, 0x0A0A0A lies nearest black and 0x0000F0 nearest red, and the
    // table becomes the standard 4-bit one.
    bitmap->SetPixelFormat(pf4bit);
    EXPECT_EQ(bitmap->GetColorTable(), StandardColorTable(4));
    EXPECT_EQ(bitmap->Pixels(), (std::vector<TColor>{clBlack, clRed}));
    // From 4 to 8 bits the 16 colours stay, in place.
    bitmap->SetPixelFormat(pf8bit);
    EXPECT_EQ(bitmap->GetColorTable().size(), 16u);
    EXPECT_EQ(bitmap->Pixels(), (std::vector<TColor>{clBlack, clRed}));
    // At 32 bits there is no colour table, and the pixels keep their colours.
    bitmap->SetPixelFormat(pf32bit);
    EXPECT_TRUE(bitmap->GetColorTable().empty());
    EXPECT_EQ(bitmap->Pixels(), (std::vector<TColor>{clBlack, clRed}));
}

TEST(Bitmap, PaletteOfAnIndexedBitmap) {
    TBitmap bitmap(2, 2, pf8bit);
    HPALETTE palette = bitmap.GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(bitmap.GetPalette(), palette) << "made once";
    PALETTEENTRY entries[256];
    ASSERT_EQ(::GetPaletteEntries(palette, 0, 256, entries), 256u);
    EXPECT_EQ(entries[5].peBlue, 255); // the cube's sixth entry: blue 5 * 51
    EXPECT_EQ(entries[215].peRed, 255);
    // A true-colour bitmap has no palette.
    TBitmap trueColour(2, 2, pf24bit);
    EXPECT_EQ(trueColour.GetPalette(), nullptr);
}

TEST(Bitmap, MonochromeKeepsWhiteAndBlackensTheRest) {
    auto bitmap = SampleBitmap(pf32bit);
    // SetMonochrome(true) makes a 1-bit device bitmap. SetMonochrome(false) later gives a pfDevice
    // bitmap with the same black and white pixels.
    bitmap->SetMonochrome(true);
    EXPECT_TRUE(bitmap->GetMonochrome());
    EXPECT_EQ(bitmap->GetHandleType(), bmDDB);
    EXPECT_EQ(bitmap->GetPixelFormat(), pf1bit);
    // Unlike the pf1bit conversion, yellow turns black here: only white stays white.
    const std::vector<TColor> mono{clBlack, clBlack, clBlack, clWhite, clBlack, clBlack};
    EXPECT_EQ(bitmap->Pixels(), mono);
    // Drawn as black and white, whatever the target's text and background colours.
    auto target = MakeBitmap(3, 2, clRed);
    HDC dc = target->GetCanvas().GetHandle();
    ::SetTextColor(dc, RGB(0, 255, 0));
    ::SetBkColor(dc, RGB(0, 0, 255));
    // The target's DC has green text and a blue background, yet the drawn pixels come out black
    // and white, the same as mono.
    target->GetCanvas().Draw(0, 0, *bitmap);
    EXPECT_EQ(target->Pixels(), mono);
    bitmap->SetMonochrome(false);
    EXPECT_EQ(bitmap->GetPixelFormat(), pfDevice);
    EXPECT_EQ(bitmap->Pixels(), mono);
}

TEST(Bitmap, MaskMarksTheColourWhite) {
    struct {
        const char* what;
        TColor color;
        std::vector<TColor> expected;
    } cases[] = {
        {"red", clRed, {clWhite, clBlack, clBlack, clBlack, clBlack, clBlack}},
        {"white", clWhite, {clBlack, clBlack, clBlack, clWhite, clBlack, clBlack}},
        {"palette-relative red",
         static_cast<TColor>(clRed | 0x02000000),
         {clWhite, clBlack, clBlack, clBlack, clBlack, clBlack}},
        {"a colour not there", clTeal, std::vector<TColor>(6, clBlack)},
        {"no colour", clNone, std::vector<TColor>(6, clBlack)},
    };
    for (const auto& c : cases) {
        auto bitmap = SampleBitmap(pf24bit);
        // Mask makes a monochrome bitmap, white where the colour matched and black elsewhere. The
        // palette-relative flag 0x02000000 does not stop red from matching, while clNone or an
        // absent colour matches nothing.
        bitmap->Mask(c.color);
        EXPECT_TRUE(bitmap->GetMonochrome()) << c.what;
        EXPECT_EQ(bitmap->Pixels(), c.expected) << c.what;
    }
}

TEST(Bitmap, TransparentColourIsTheBottomLeftPixelUnlessFixed) {
    auto bitmap = SampleBitmap(pf32bit);
    EXPECT_EQ(bitmap->GetTransparentMode(), tmAuto);
    // In auto mode the colour comes from the pixel at the left of the bottom row, white in Sample.
    EXPECT_EQ(bitmap->GetTransparentColor(), clWhite); // (0, 1)
    bitmap->SetTransparentColor(clLime);
    EXPECT_EQ(bitmap->GetTransparentMode(), tmFixed);
    EXPECT_EQ(bitmap->GetTransparentColor(), clLime);
    // clDefault returns to auto mode, and an empty bitmap reports clNone.
    bitmap->SetTransparentColor(clDefault);
    EXPECT_EQ(bitmap->GetTransparentMode(), tmAuto);
    EXPECT_EQ(bitmap->GetTransparentColor(), clWhite);
    TBitmap empty;
    EXPECT_EQ(empty.GetTransparentColor(), clNone);
}

TEST(Bitmap, StreamRoundTripAtEveryDepth) {
    for (TPixelFormat format :
         {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        auto bitmap = SampleBitmap(format);
        TMemoryStream stream;
        bitmap->SaveToStream(stream);
        stream.SetPosition(0);
        TBitmap back;
        back.LoadFromStream(stream);
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());
        EXPECT_EQ(back.Pixels(), bitmap->Pixels()) << int(format);
        // Every depth reads back with the same pixels and consumes the whole image. A device
        // bitmap comes back as pf32bit.
        EXPECT_EQ(back.GetPixelFormat(), format == pfDevice ? pf32bit : format);
    }
}

TEST(Bitmap, LoadingStopsAtTheImagesEndAndFailuresChangeNothing) {
    auto bitmap = SampleBitmap(pf24bit);
    TMemoryStream stream;
    bitmap->SaveToStream(stream);
    const std::int64_t imageSize = stream.GetSize();
    const std::uint32_t trailer = 0xDEADBEEF;
    stream.WriteBuffer(&trailer, 4);
    stream.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(stream);
    // The 4-byte trailer stays unread, because the image's own size, not the stream's end, decides
    // how much is taken.
    EXPECT_EQ(stream.GetPosition(), imageSize) << "the header's size is believed";
    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), trailer);

    // Garbage: the bitmap keeps its picture and the stream its position.
    TMemoryStream garbage;
    const char text[] = "BM this is no picture at all, but long enough to look like one";
    garbage.WriteBuffer(text, sizeof text);
    // Reading starts at offset 3, after "BM ", so even the signature is missing.
    garbage.SetPosition(3);
    EXPECT_THROW(back.LoadFromStream(garbage), EInvalidGraphic);
    EXPECT_EQ(garbage.GetPosition(), 3);
    EXPECT_EQ(back.Pixels(), bitmap->Pixels());
    TMemoryStream tooShort;
    // Two signature bytes alone are too short for a header.
    tooShort.WriteBuffer("BM", 2);
    tooShort.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(tooShort), EInvalidGraphic);
    EXPECT_FALSE(back.Empty());

    // An empty bitmap writes nothing.
    TBitmap empty;
    TMemoryStream nothing;
    empty.SaveToStream(nothing);
    EXPECT_EQ(nothing.GetSize(), 0);
}

TEST(Bitmap, LoadsAndSavesFiles) {
    const String name = test::ProgramFolder() + u"bitmap-test.bmp";
    auto bitmap = SampleBitmap(pf8bit);
    // The file goes into the program's folder and is removed again. Loading the removed name
    // throws EFOpenError.
    bitmap->SaveToFile(name);
    TBitmap back;
    back.LoadFromFile(name);
    EXPECT_EQ(back.Pixels(), bitmap->Pixels());
    EXPECT_TRUE(RemoveFile(name));
    EXPECT_THROW(back.LoadFromFile(name), EFOpenError);
}

TEST(Bitmap, LoadsBitmapResourcesByName) {
    TBitmap bitmap;
    // The resource holds 8 pixels in two rows of 4, at 24 bits.
    bitmap.LoadFromResourceName(::GetModuleHandleW(nullptr), u"QVXTESTPICTURE");
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    EXPECT_EQ(bitmap.Pixels(), (std::vector<TColor>{clRed, clLime, clBlue, clWhite, clBlack,
                                                    0x030201, clYellow, clFuchsia}));
    try {
        bitmap.LoadFromResourceName(::GetModuleHandleW(nullptr), u"NOSUCHPICTURE");
        ADD_FAILURE() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), u"Resource NOSUCHPICTURE not found");
    }
    // An unknown numeric ID throws EResNotFound as well.
    EXPECT_THROW(bitmap.LoadFromResourceID(::GetModuleHandleW(nullptr), 4711), EResNotFound);
    EXPECT_EQ(bitmap.GetWidth(), 4) << "a failed load keeps the picture";
}

TEST(Bitmap, AssignCopiesAndNullEmpties) {
    auto bitmap = SampleBitmap(pf8bit);
    bitmap->SetTransparentColor(clBlue);
    bitmap->SetTransparent(true);
    TBitmap copy;
    // Assign copies pixels, format, colour table and transparency into a handle of its own.
    // Assigning nullptr empties the target, and a font throws EConvertError.
    copy.Assign(bitmap.get());
    EXPECT_EQ(copy.Pixels(), bitmap->Pixels());
    EXPECT_EQ(copy.GetPixelFormat(), pf8bit);
    EXPECT_EQ(copy.GetColorTable(), bitmap->GetColorTable());
    EXPECT_TRUE(copy.GetTransparent());
    EXPECT_EQ(copy.GetTransparentColor(), clBlue);
    EXPECT_NE(copy.GetHandle(), bitmap->GetHandle());
    copy.SetPixel(0, 0, clBlack);
    EXPECT_EQ(bitmap->GetPixel(0, 0), clRed) << "a copy, not a share";
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
    TFont font;
    EXPECT_THROW(copy.Assign(&font), EConvertError);
}

TEST(Bitmap, HandlesComeAndGoWithOwnership) {
    auto bitmap = SampleBitmap(pf32bit);
    // ReleaseHandle gives the handle to the caller and empties the bitmap. TBitmapHandle then owns
    // it, and Detach passes it on to SetHandle.
    HBITMAP handle = bitmap->ReleaseHandle();
    EXPECT_TRUE(bitmap->Empty());
    TBitmapHandle owned(handle);
    BITMAP info{};
    EXPECT_EQ(::GetObjectW(owned, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    // A DIB section keeps its depth; rows bottom first are taken over top first.
    TBitmap adopted;
    adopted.SetHandle(owned.Detach());
    EXPECT_EQ(adopted.GetPixelFormat(), pf32bit);
    EXPECT_EQ(adopted.Pixels(), std::vector<TColor>(std::begin(Sample), std::end(Sample)));
    BITMAPINFO bottomUp{};
    bottomUp.bmiHeader.biSize = sizeof bottomUp.bmiHeader;
    bottomUp.bmiHeader.biWidth = 1;
    // A positive height stores the bottom row first. A 24-bit row of one pixel is padded to 4
    // bytes, so 8 bytes cover both rows and byte 2 is the red of the bottom pixel.
    bottomUp.bmiHeader.biHeight = 2;
    bottomUp.bmiHeader.biPlanes = 1;
    bottomUp.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(nullptr, &bottomUp, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    std::memset(bits, 0, 8);
    static_cast<std::uint8_t*>(bits)[2] = 255; // the first stored row is the bottom: red
    TBitmap fromBottom;
    fromBottom.SetHandle(section);
    EXPECT_EQ(fromBottom.Pixels(), (std::vector<TColor>{clBlack, clRed}));
    // After adoption, row 1 (the bottom) holds that red byte.
    EXPECT_EQ(static_cast<std::uint8_t*>(fromBottom.ScanLine(1))[2], 255);
    // A device-dependent bitmap.
    TWindowDC screen(nullptr);
    TBitmap device;
    // A bitmap compatible with the screen DC has no DIB format, so it reports pfDevice.
    device.SetHandle(::CreateCompatibleBitmap(screen, 4, 2));
    EXPECT_EQ(device.GetPixelFormat(), pfDevice);
    EXPECT_EQ(device.GetWidth(), 4);
    TBitmap mono;
    // A 1-plane, 1-bit bitmap counts as monochrome. A handle that is no bitmap, here a stock
    // brush, throws EInvalidGraphic.
    mono.SetHandle(::CreateBitmap(8, 8, 1, 1, nullptr));
    EXPECT_TRUE(mono.GetMonochrome());
    HBRUSH notABitmap = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    EXPECT_THROW(mono.SetHandle(reinterpret_cast<HBITMAP>(notABitmap)), EInvalidGraphic);
}

TEST(Bitmap, TheCanvasLetsGoBeforeTheHandleChanges) {
    auto bitmap = MakeBitmap(4, 4, clWhite);
    TCanvas& canvas = bitmap->GetCanvas();
    canvas.GetBrush()->SetColor(clRed);
    canvas.FillRect({0, 0, 2, 2});
    // The same canvas reference keeps drawing after SetSize and SetPixelFormat replace the handle.
    // Red squares of 4, 4 and 1 pixels give 9 red pixels, and (3, 3) keeps its white.
    bitmap->SetSize(6, 6);
    canvas.FillRect({4, 4, 6, 6});
    bitmap->SetPixelFormat(pf24bit);
    canvas.FillRect({2, 2, 3, 3});
    const std::vector<TColor> pixels = bitmap->Pixels();
    EXPECT_EQ(pixels[0], clRed);
    EXPECT_EQ(pixels[5 * 6 + 5], clRed);
    EXPECT_EQ(pixels[2 * 6 + 2], clRed);
    EXPECT_EQ(pixels[3 * 6 + 3], clWhite);
    EXPECT_EQ(Count(pixels, clRed), 9);
}

TEST(Bitmap, OnChangeAfterEachChange) {
    TBitmap bitmap;
    int changes = 0;
    bitmap.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &bitmap);
        ++changes;
    };
    bitmap.SetSize(2, 2);
    bitmap.SetSize(2, 2);
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetTransparent(true);
    bitmap.Mask(clBlack);
    // Five calls raise 4 events, because the second SetSize(2, 2) changes nothing.
    EXPECT_EQ(changes, 4);
}
