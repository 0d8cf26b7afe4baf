/*
 * Tests the Windows graphics layer. They cover colour resolution, TFont's conversion between point
 * size and pixel height, its change notifications and on-demand GDI font handle, and TIcon
 * loading, size choice, copying, handle ownership and error handling. The anonymous-namespace
 * helpers locate setup.ico in the program folder, render an icon onto white to sample single
 * pixels, and load raw bytes into memory streams. Most icon tests depend on that file being
 * present and on the image sizes it holds.
 */
#include <platform/graphics/Graphics.h>

#include "PumpMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace qvx;
using qvx::test::IconAlive;

namespace {

String SetupIco() {
    return test::ProgramFolder() + u"setup.ico";
}

// Draws the icon on white and returns the pixel at (x, y).
COLORREF PixelOfIcon(HICON icon, int size, int x, int y) {
    // The DC and bitmap are made compatible with the screen. TSelectObject is declared after dc
    // and bitmap, so it is destroyed before both of them.
    TWindowDC screen(nullptr);
    TMemoryDCHandle dc(::CreateCompatibleDC(screen));
    TBitmapHandle bitmap(::CreateCompatibleBitmap(screen, size, size));
    TSelectObject select(dc, bitmap);
    RECT r{0, 0, size, size};
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    // The white fill means any pixel the icon leaves transparent reads back as RGB(255, 255, 255),
    // which is what the icon tests compare against.
    return ::GetPixel(dc, x, y);
}

// The stream is rewound after writing so LoadFromStream reads from the first byte. An empty vector
// leaves the stream empty.
void Fill(TMemoryStream& stream, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty())
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
}

std::vector<std::uint8_t> ReadFileBytes(const String& name) {
    TFileStream file(name, fmOpenRead);
    // The buffer is sized to the whole file, so one ReadBuffer call fills it.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetSize()));
    file.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

} // namespace

// --- colours ---------------------------------------------------------------------------------

TEST(Colors, ColorToRGBResolvesSystemColoursOnly) {
    // System colours must resolve through GetSysColor, while plain RGB values such as 0x123456 and
    // the markers clNone and clDefault come back unchanged. clRed maps to 0x0000FF, so red sits in
    // the low byte.
    struct {
        TColor color;
        TColor expected;
    } cases[] = {
        {clRed, 0x0000FF},
        {clBlack, 0},
        {0x123456, 0x123456},
        {clBtnFace, static_cast<TColor>(::GetSysColor(COLOR_BTNFACE))},
        {clWindow, static_cast<TColor>(::GetSysColor(COLOR_WINDOW))},
        {clHotLight, static_cast<TColor>(::GetSysColor(COLOR_HOTLIGHT))},
        {clNone, clNone},
        {clDefault, clDefault},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorToRGB(c.color), c.expected) << std::hex << c.color;
}

// --- TFont -----------------------------------------------------------------------------------

TEST(Font, DefaultsAreThePlatformsDefaultFont) {
    TFont font;
    EXPECT_EQ(font.GetName(), u"Tahoma");
    EXPECT_EQ(font.GetHeight(), -11);
    EXPECT_EQ(font.GetColor(), clWindowText);
    EXPECT_TRUE(font.GetStyle().Empty());
    EXPECT_EQ(font.GetCharset(), DEFAULT_FONT_CHARSET);
    EXPECT_FALSE(font.HandleAllocated());
}

// Height is the negative pixel height, rounded to nearest. For example, 8 pt at 96 ppi is 8*96/72
// = 10.67, giving -11, and 8 pt at 120 ppi is 13.33, giving -13. GetSize must round back to the
// same size: -11 at 96 ppi is 8.25, giving 8.
TEST(Font, SizeAndHeightConvertThroughPixelsPerInch) {
    struct {
        int pixelsPerInch;
        int size;
        int height;
    } cases[] = {{96, 8, -11}, {96, 11, -15}, {96, 9, -12}, {120, 8, -13}, {72, 10, -10}};
    for (const auto& c : cases) {
        TFont font;
        font.SetPixelsPerInch(c.pixelsPerInch);
        font.SetSize(c.size);
        EXPECT_EQ(font.GetHeight(), c.height) << c.pixelsPerInch << " " << c.size;
        EXPECT_EQ(font.GetSize(), c.size);
    }
}

TEST(Font, HandleFollowsTheDescription) {
    TFont font;
    int changes = 0;
    font.OnChange = [&changes](TObject*) { ++changes; };
    font.SetName(u"Segoe UI");
    font.SetHeight(-15);
    font.SetStyle({fsBold, fsItalic});
    // Each of the three setters fires OnChange once.
    EXPECT_EQ(changes, 3);

    HFONT first = font.Handle();
    ASSERT_NE(first, nullptr);
    // The handle is created on first use and then reused.
    EXPECT_EQ(font.Handle(), first); // kept while nothing changes
    LOGFONTW lf{};
    ASSERT_EQ(::GetObjectW(first, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -15);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_FALSE(lf.lfUnderline);
    EXPECT_EQ(std::wcscmp(lf.lfFaceName, L"Segoe UI"), 0);

    // The colour is not part of the GDI font.
    font.SetColor(clRed);
    // A colour change still notifies, but it keeps the GDI handle.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(font.Handle(), first);

    // Any other change lets the old font go.
    font.SetStyle({fsUnderline});
    // GetObjectType returning 0 shows the first font was deleted once the style changed.
    EXPECT_EQ(::GetObjectType(first), 0u);
    HFONT second = font.Handle();
    ASSERT_EQ(::GetObjectW(second, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_TRUE(lf.lfUnderline);
    // The style is replaced as a whole, so bold is gone and the weight returns to normal.
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);

    // Setting the same value is no change.
    font.SetStyle({fsUnderline});
    font.SetName(u"Segoe UI");
    // Only the underline change counted, as the fifth. Repeating the same style and name fires
    // nothing.
    EXPECT_EQ(changes, 5);
}

TEST(Font, AssignCopiesTheDescription) {
    TFont source;
    source.SetName(u"Courier New");
    source.SetHeight(-20);
    source.SetColor(clBlue);
    source.SetStyle({fsStrikeOut});
    source.SetCharset(0);
    TFont copy;
    int changes = 0;
    copy.OnChange = [&changes](TObject*) { ++changes; };
    copy.Assign(&source);
    // Several properties differ, yet Assign notifies exactly once. A second Assign of an equal
    // description fires nothing.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(copy.GetName(), u"Courier New");
    EXPECT_EQ(copy.GetHeight(), -20);
    EXPECT_EQ(copy.GetColor(), clBlue);
    EXPECT_EQ(copy.GetStyle(), TFontStyles{fsStrikeOut});
    EXPECT_EQ(copy.GetCharset(), 0);
    copy.Assign(&source);
    EXPECT_EQ(changes, 1);

    TIcon notAFont;
    // Assigning from anything other than a TFont raises EConvertError.
    EXPECT_THROW(copy.Assign(&notAFont), EConvertError);
}

// --- TIcon -----------------------------------------------------------------------------------

TEST(Icon, LoadsTheSetupIconAtTheSystemSize) {
    TIcon icon;
    EXPECT_TRUE(icon.Empty());
    icon.LoadFromFile(SetupIco());
    ASSERT_FALSE(icon.Empty());
    EXPECT_EQ(icon.GetWidth(), ::GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(icon.GetHeight(), ::GetSystemMetrics(SM_CYICON));
    EXPECT_TRUE(IconAlive(icon.Handle()));
    // The picture is there and its transparent corner lets the background through.
    int size = icon.GetWidth();
    // A non-white pixel in the lower middle shows the image was drawn, and the white corner shows
    // its mask is honoured.
    EXPECT_NE(PixelOfIcon(icon.Handle(), size, size / 2, size * 3 / 4), RGB(255, 255, 255));
    EXPECT_EQ(PixelOfIcon(icon.Handle(), size, 0, 0), RGB(255, 255, 255));
}

// Worked ties and distances: 24 is 8 from both 16 and 32, so it picks 32. 20 is nearer to 16 (4 vs
// 12). 200 is 56 from 256 but 152 from 48, so it picks 256.
TEST(Icon, ChoosesTheNearestSizeOfTheFile) {
    // The file holds 16, 32, 48 and 256 (the last one compressed as PNG); ties go to the larger.
    struct {
        int asked;
        int chosen;
    } cases[] = {{16, 16}, {20, 16},  {24, 32},   {32, 32},   {40, 48},
                 {48, 48}, {100, 48}, {200, 256}, {256, 256}, {1000, 256}};
    for (const auto& c : cases) {
        TIcon icon;
        icon.LoadFromFile(SetupIco(), c.asked);
        EXPECT_EQ(icon.GetWidth(), c.chosen) << "asked " << c.asked;
        EXPECT_EQ(icon.GetHeight(), c.chosen) << "asked " << c.asked;
    }
}

TEST(Icon, AssignGivesADistinctHandleToTheSameImage) {
    TIcon source;
    source.LoadFromFile(SetupIco());
    TIcon copy;
    int changes = 0;
    copy.OnChange = [&changes](TObject*) { ++changes; };
    copy.Assign(&source);
    EXPECT_EQ(changes, 1);
    ASSERT_FALSE(copy.Empty());
    // The copy gets its own handle, yet the sampled pixel must match the source's.
    EXPECT_NE(copy.Handle(), source.Handle());
    EXPECT_EQ(copy.GetWidth(), source.GetWidth());
    EXPECT_EQ(copy.GetHeight(), source.GetHeight());
    int size = source.GetWidth();
    EXPECT_EQ(PixelOfIcon(copy.Handle(), size, size / 2, size * 3 / 4),
              PixelOfIcon(source.Handle(), size, size / 2, size * 3 / 4));

    // Each owns its handle: freeing one leaves the other whole.
    HICON copied = copy.Handle();
    {
        TIcon temporary;
        temporary.Assign(&source);
        HICON own = temporary.Handle();
        ASSERT_TRUE(IconAlive(own));
        // Assign(nullptr) empties the source, and the handles copied from it must stay valid.
        source.Assign(nullptr);
        EXPECT_TRUE(source.Empty());
        EXPECT_TRUE(IconAlive(own));
        EXPECT_TRUE(IconAlive(copied));
    }
    // An empty source empties.
    copy.Assign(&source);
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.GetWidth(), 0);
    // Assigning an empty icon destroys the copy's previous handle.
    EXPECT_FALSE(IconAlive(copied));
}

TEST(Icon, DestructionAndReleaseHandle) {
    HICON released = nullptr;
    HICON destroyed = nullptr;
    {
        TIcon kept, dropped;
        kept.LoadFromFile(SetupIco(), 16);
        dropped.LoadFromFile(SetupIco(), 16);
        destroyed = dropped.Handle();
        // ReleaseHandle hands the handle to the caller and leaves the icon empty. The handle of
        // dropped, which was not released, is destroyed at scope end.
        released = kept.ReleaseHandle();
        EXPECT_TRUE(kept.Empty());
        EXPECT_EQ(kept.GetWidth(), 0);
    }
    EXPECT_FALSE(IconAlive(destroyed));
    ASSERT_TRUE(IconAlive(released));
    TIcon adopter;
    // SetHandle adopts the handle, and the width is read from it. Setting nullptr afterwards
    // destroys the adopted handle.
    adopter.SetHandle(released);
    EXPECT_EQ(adopter.GetWidth(), 16);
    adopter.SetHandle(nullptr);
    EXPECT_FALSE(IconAlive(released));
}

TEST(Icon, MissingFileRaisesAndKeepsTheIcon) {
    TIcon icon;
    icon.LoadFromFile(SetupIco(), 16);
    HICON before = icon.Handle();
    // A failed load must raise EFOpenError naming the file, and it must leave the previously
    // loaded icon, handle and size untouched.
    try {
        icon.LoadFromFile(test::ProgramFolder() + u"no-such-icon.ico");
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(u"no-such-icon.ico"), String::npos);
    }
    EXPECT_EQ(icon.Handle(), before);
    EXPECT_TRUE(IconAlive(before));
    EXPECT_EQ(icon.GetWidth(), 16);

    TIcon empty;
    EXPECT_THROW(empty.LoadFromFile(u"setup-missing.ico"), EFOpenError);
    EXPECT_TRUE(empty.Empty());
}

TEST(Icon, MalformedDataRaisesInvalidGraphic) {
    std::vector<std::uint8_t> good = ReadFileBytes(SetupIco());
    ASSERT_GT(good.size(), 100u);
    // with copies the valid file and overwrites bytes at the given offset, so each case breaks
    // exactly one field.
    auto with = [&good](std::size_t at, std::vector<std::uint8_t> bytes) {
        std::vector<std::uint8_t> data = good;
        std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
        return data;
    };
    // Offsets follow the ICO layout: a 6-byte header with the type at 2 and the image count at 4,
    // then 16-byte directory entries with the data size at 8 and the data offset at 12. Cutting
    // the file to 30 bytes leaves room for only one of the four entries, which need 6+64 bytes.
    // 6+16*4 is where the image data begins.
    struct {
        const char* what;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"empty", {}},
        {"too short", {0, 0, 1}},
        {"a cursor", with(2, {2, 0})},
        {"no images", with(4, {0, 0})},
        {"directory beyond the data", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
        {"image beyond the data", with(6 + 12, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"image size beyond the data", with(6 + 8, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"image that is no bitmap", with(6 + 16 * 4, std::vector<std::uint8_t>(48, 0xAB))},
    };
    for (const auto& c : cases) {
        TIcon icon;
        TMemoryStream stream;
        Fill(stream, c.data);
        // Every malformed case must raise EInvalidGraphic and leave the fresh icon empty.
        EXPECT_THROW(icon.LoadFromStream(stream, 16), EInvalidGraphic) << c.what;
        EXPECT_TRUE(icon.Empty()) << c.what;
    }
}
