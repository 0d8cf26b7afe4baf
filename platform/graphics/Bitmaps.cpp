/*
 * Wraps a GDI bitmap as TBitmap, which may be a one-bit device-dependent bitmap, a
 * screen-compatible one or a top-down DIB section, and tracks its size, pixel format, colour
 * table, palette and transparency. Most changes that need a new handle follow one path: MakeHandle
 * makes it, BlitFrom copies the old pixels out of the lazily made TBitmapCanvas, Replace swaps it
 * in, and Changed fires OnChange. The canvas keeps the bitmap selected in its memory DC, so
 * FreeContext has to run before the handle is replaced, released or given a new palette. Pixels
 * reach BMP bytes through TBmpImage: ToImage and FromImage on this side, and ReadBmp and WriteBmp
 * for the file format.
 */
#include <platform/graphics/Bitmaps.h>

#include <platform/system/WinError.h>

#include <algorithm>
#include <cstring>

namespace qvx {

namespace {

// A BITMAPINFO with room for a full colour table (or the three bit-field masks).
struct TDibInfo {
    BITMAPINFOHEADER Header{};
    RGBQUAD Colors[256]{};
    // Valid only because Colors directly follows Header, just as bmiColors follows bmiHeader in
    // BITMAPINFO.
    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Bits per pixel that each format stores. pf15bit and pf16bit both take 16 and differ only in
// their masks; pfDevice and any other format give 0.
int BitCountOf(TPixelFormat format) {
    switch (format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    default:
        return 0;
    }
}

// The format of a DIB's depth; pfDevice for a depth no DIB has.
TPixelFormat FormatOfDepth(unsigned bitCount, bool rgb565) {
    switch (bitCount) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        // rgb565 picks the 5-6-5 layout of a 16-bit pixel over 5-5-5.
        return rgb565 ? pf16bit : pf15bit;
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfDevice;
    }
}

// Only these formats carry a colour table, and so a palette.
bool Indexed(TPixelFormat format) {
    return format == pf1bit || format == pf4bit || format == pf8bit;
}

// Rows top first (a negative height), the colour table or masks filled in.
TDibInfo DibInfo(int width, int height, TPixelFormat format,
                 const std::vector<std::uint32_t>& colors) {
    TDibInfo info;
    info.Header.biSize = sizeof info.Header;
    info.Header.biWidth = width;
    // A negative height makes a top-down DIB: row 0 comes first in memory, which ScanLine and
    // ToImage rely on.
    info.Header.biHeight = -height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = static_cast<WORD>(BitCountOf(format));
    info.Header.biCompression = BI_RGB;
    if (format == pf16bit) {
        info.Header.biCompression = BI_BITFIELDS;
        // Red, green and blue masks of the 5-6-5 layout; SetHandle recognises pf16bit again by the
        // green mask 0x07E0.
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(info.Colors, masks, sizeof masks);
    } else if (Indexed(format)) {
        // Entries are 0xRRGGBB, whose little-endian bytes are blue, green, red, 0, which is
        // exactly an RGBQUAD. At most 256 are copied.
        const std::size_t count = std::min<std::size_t>(colors.size(), 256);
        std::memcpy(info.Colors, colors.data(), count * sizeof(RGBQUAD));
        // With an empty colours vector biClrUsed is 0, which GDI reads as a full table of 2^bits
        // entries, all zero here.
        info.Header.biClrUsed = static_cast<DWORD>(count);
    }
    return info;
}

// Copies width x height pixels of source into to (a bitmap no DC holds), with prepare run on
// both DCs first; the source DC's state is as before afterwards.
template <typename Prepare>
void BlitFrom(HDC source, HBITMAP to, int width, int height, Prepare prepare) {
    TMemoryDCHandle target(::CreateCompatibleDC(nullptr));
    if (!target.Valid())
        RaiseLastOSError();
    TSelectObject selectTarget(target, to);
    // Saving the source DC lets prepare change the source's colours, as SetMonochrome does with
    // SetBkColor, without leaving the change on the canvas.
    TSavedDC savedSource(source);
    // prepare receives the target DC first, then the source DC.
    prepare(target.Get(), source);
    ::BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
}

// The same from a bitmap no DC holds.
template <typename Prepare>
void Blit(HBITMAP from, HBITMAP to, int width, int height, Prepare prepare) {
    // GDI selects a bitmap into one DC at a time, so from must not be held by another DC.
    TMemoryDCHandle source(::CreateCompatibleDC(nullptr));
    if (!source.Valid())
        RaiseLastOSError();
    TSelectObject selectSource(source, from);
    BlitFrom(source.Get(), to, width, height, prepare);
}

// Prepare step for plain copies, where neither DC's colours matter.
void NoPreparation(HDC, HDC) {}

// A monochrome device-dependent bitmap from rows of set pixels (1 = white).
TBitmapHandle MonochromeFrom(int width, int height, const std::vector<bool>& white) {
    // CreateBitmap wants its rows padded to 16 bits.
    const std::size_t stride = ((static_cast<std::size_t>(width) + 15) / 16) * 2;
    // For example, width 20 gives (35 / 16) * 2 = 4 bytes per row, all starting clear (black).
    std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(height), 0);
    // white must hold width * height entries, row after row. Bit 7 of a byte is the leftmost
    // pixel, so x = 10 sets 0x20 in byte 1 of its row.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (white[static_cast<std::size_t>(y) * width + x])
                bits[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    TBitmapHandle mask(::CreateBitmap(width, height, 1, 1, bits.data()));
    if (!mask.Valid())
        RaiseLastOSError();
    return mask;
}

std::uint32_t RgbOf(TColor color) {
    // TColor keeps red in the low byte; a palette-relative mark in the high byte is ignored.
    return static_cast<std::uint32_t>(ColorToRGB(color)) & 0xFFFFFF;
}

// Raised for any data or handle that cannot be taken as a bitmap here.
[[noreturn]] void NotValid() {
    throw EInvalidGraphic(u"Bitmap image is not valid");
}

} // namespace

// Default tables with entries as 0xRRGGBB: 2 colours for 1 bit, 16 for 4 bits and 256 for 8 bits.
std::vector<std::uint32_t> StandardColorTable(int bitCount) {
    switch (bitCount) {
    case 1:
        return {0x000000, 0xFFFFFF};
    case 4:
        return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    case 8: {
        std::vector<std::uint32_t> colors;
        // A 6x6x6 cube: each channel steps 0, 51, ..., 255 (5 * 51 = 255), giving 216 entries.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    colors.push_back(
                        static_cast<std::uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51)));
        // 40 greys spread over 0..255: i = 1 gives (255 + 19) / 39 = 7 and i = 39 gives 9964 / 39
        // = 255. Black and white repeat entries of the cube, and the total is 256.
        for (int i = 0; i < 40; ++i) {
            const std::uint32_t v = static_cast<std::uint32_t>((i * 255 + 19) / 39);
            colors.push_back(v << 16 | v << 8 | v);
        }
        return colors;
    }
    default:
        // Depths above 8 bits, or unknown ones, have no table.
        return {};
    }
}

// --- TBitmapCanvas ---------------------------------------------------------------------------

TBitmapCanvas::~TBitmapCanvas() {
    // Puts the DC's original objects back before the DC goes, so the bitmap and palette are left
    // selected nowhere.
    FreeContext();
}

void TBitmapCanvas::CreateHandle() {
    TMemoryDCHandle dc(::CreateCompatibleDC(nullptr));
    if (!dc.Valid())
        RaiseLastOSError();
    // An empty bitmap leaves the DC's default one-pixel bitmap in place, and m_savedBitmap stays
    // null.
    if (m_owner.m_handle.Valid())
        m_savedBitmap = ::SelectObject(dc, m_owner.m_handle);
    // GetPalette may build the palette from the colour table here. TRUE selects it as a background
    // palette.
    if (HPALETTE palette = m_owner.GetPalette()) {
        m_savedPalette = ::SelectPalette(dc, palette, TRUE);
        ::RealizePalette(dc);
    }
    // The DC moves into m_memoryDC only after the previous objects are recorded. The canvas base
    // gets the raw handle.
    m_memoryDC = std::move(dc);
    SetHandle(m_memoryDC);
}

void TBitmapCanvas::FreeContext() {
    // Detaches the canvas base from the DC before the DC is restored and deleted.
    ReleaseHandle();
    if (m_memoryDC.Valid()) {
        // Restoring both lets the bitmap be selected elsewhere (BlitFrom, Blit) or replaced, and
        // the palette be replaced.
        if (m_savedPalette)
            ::SelectPalette(m_memoryDC, m_savedPalette, TRUE);
        if (m_savedBitmap)
            ::SelectObject(m_memoryDC, m_savedBitmap);
        m_memoryDC.Reset();
    }
    // Cleared even when no DC existed, so the next CreateHandle starts with nothing recorded.
    m_savedBitmap = nullptr;
    m_savedPalette = nullptr;
}

// --- TBitmap ---------------------------------------------------------------------------------

TBitmap::TBitmap() = default;

// Indexed formats start with the standard table. A zero or negative size leaves the bitmap with no
// handle.
TBitmap::TBitmap(int width, int height, TPixelFormat format) {
    m_format = format;
    if (Indexed(format))
        m_colors = StandardColorTable(BitCountOf(format));
    SetSize(width, height);
}

TBitmap::~TBitmap() {
    // Freed before any member is destroyed, so the canvas's DC gives the bitmap and palette back
    // first.
    m_canvas.reset();
}

// Gives an empty TBits for a non-positive size, so callers check Handle.Valid(). monochrome wins
// over format. pfDevice makes a bitmap compatible with the screen. Every other format makes a DIB
// section, whose pixel memory lands in Bits.
TBitmap::TBits TBitmap::MakeHandle(int width, int height, TPixelFormat format, bool monochrome,
                                   const std::vector<std::uint32_t>& colors) const {
    TBits result;
    if (width <= 0 || height <= 0)
        return result;
    if (monochrome) {
        result.Handle.Reset(::CreateBitmap(width, height, 1, 1, nullptr));
    } else if (format == pfDevice) {
        // The screen's DC, not a memory DC, whose compatible bitmaps would be one bit.
        TWindowDC screen(nullptr);
        result.Handle.Reset(::CreateCompatibleBitmap(screen, width, height));
    } else {
        TDibInfo info = DibInfo(width, height, format, colors);
        result.Handle.Reset(
            ::CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &result.Bits, nullptr, 0));
    }
    if (!result.Handle.Valid())
        RaiseLastOSError();
    if (!result.Bits) {
        // Device-dependent bitmaps start undefined; device-independent ones start black.
        TMemoryDCHandle dc(::CreateCompatibleDC(nullptr));
        TSelectObject select(dc, result.Handle);
        ::PatBlt(dc, 0, 0, width, height, BLACKNESS);
    }
    return result;
}

void TBitmap::Replace(TBits bits, int width, int height, TPixelFormat format, bool monochrome,
                      std::vector<std::uint32_t> colors) {
    // The canvas DC lets go of the old bitmap before m_handle takes the new one.
    if (m_canvas)
        m_canvas->FreeContext();
    m_handle = std::move(bits.Handle);
    m_bits = bits.Bits;
    m_width = width;
    m_height = height;
    m_format = format;
    m_monochrome = monochrome;
    m_colors = std::move(colors);
    // A palette built from the old colour table is dropped so that GetPalette rebuilds it from the
    // new one. A palette set through SetPalette stays; callers taking a whole new image clear
    // m_paletteSet first.
    if (!m_paletteSet)
        m_palette.Reset();
}

void TBitmap::Changed() {
    OnChange.Fire(this);
}

void TBitmap::SetSize(int width, int height) {
    // Negative sizes clamp to 0, so SetSize(-5, 10) gives a 0 x 10 bitmap with no handle.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    TBits bits = MakeHandle(width, height, m_format, m_monochrome, m_colors);
    // Keeps the top-left overlap. For example, 100x50 to 80x60 copies 80x50, and the extra rows
    // stay black from MakeHandle.
    if (bits.Handle.Valid() && m_handle.Valid()) {
        const int w = std::min(width, m_width);
        const int h = std::min(height, m_height);
        BlitFrom(GetCanvas().GetHandle(), bits.Handle, w, h, NoPreparation);
    }
    Replace(std::move(bits), width, height, m_format, m_monochrome, m_colors);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    // A monochrome bitmap is rebuilt even when its m_format matches, because its handle is one bit
    // whatever m_format says.
    if (format == m_format && !m_monochrome)
        return;
    std::vector<std::uint32_t> colors;
    if (Indexed(format)) {
        const std::size_t entries = std::size_t{1} << BitCountOf(format);
        // Keeps the current table when it fits the new depth, such as 16 entries going to 8 bits.
        // A 256-entry table going to 4 bits is replaced by the standard 16.
        colors = (!m_colors.empty() && m_colors.size() <= entries)
                     ? m_colors
                     : StandardColorTable(BitCountOf(format));
    }
    TBits bits = MakeHandle(m_width, m_height, format, false, colors);
    if (bits.Handle.Valid() && m_handle.Valid()) {
        const bool fromMonochrome = m_monochrome;
        BlitFrom(GetCanvas().GetHandle(), bits.Handle, m_width, m_height,
                 [fromMonochrome](HDC target, HDC) {
                     if (fromMonochrome) {
                         ::SetTextColor(target, RGB(0, 0, 0));
                         ::SetBkColor(target, RGB(255, 255, 255));
                     }
                 });
    }
    Replace(std::move(bits), m_width, m_height, format, false, std::move(colors));
    Changed();
}

void TBitmap::SetMonochrome(bool monochrome) {
    if (monochrome == m_monochrome)
        return;
    if (!monochrome) {
        // Going back to colour means a screen-compatible bitmap. SetPixelFormat rebuilds it
        // because m_monochrome is still set.
        SetPixelFormat(pfDevice);
        return;
    }
    TBits bits = MakeHandle(m_width, m_height, m_format, true, {});
    if (bits.Handle.Valid() && m_handle.Valid()) {
        // Towards one bit, pixels of the source's background colour become white.
        BlitFrom(GetCanvas().GetHandle(), bits.Handle, m_width, m_height,
                 [](HDC, HDC source) { ::SetBkColor(source, RGB(255, 255, 255)); });
    }
    // m_format is kept, so only m_monochrome marks the handle as one bit. The colour table is
    // dropped.
    Replace(std::move(bits), m_width, m_height, m_format, true, {});
    Changed();
}

void TBitmap::SetHandle(HBITMAP bitmap) {
    // The same handle again is ignored, so the bitmap does not take over what it already holds.
    if (bitmap && bitmap == m_handle.Get())
        return;
    // Not ours to take (nor to delete) when it is no bitmap.
    if (bitmap && ::GetObjectType(bitmap) != OBJ_BITMAP)
        NotValid();
    TBits bits;
    bits.Handle.Reset(bitmap);
    int width = 0, height = 0;
    TPixelFormat format = pfDevice;
    bool monochrome = false;
    std::vector<std::uint32_t> colors;
    if (bitmap) {
        DIBSECTION section{};
        const int size = ::GetObjectW(bitmap, sizeof section, &section);
        // Only a DIB section fills the whole DIBSECTION and has bmBits. Anything else is read as a
        // plain BITMAP below.
        if (size == sizeof section && section.dsBm.bmBits) {
            width = section.dsBm.bmWidth;
            height = section.dsBm.bmHeight;
            // pf16bit is chosen only for bit fields whose green mask is 0x07E0. A 16-bit BI_RGB
            // DIB is 5-5-5, so it becomes pf15bit.
            format = FormatOfDepth(section.dsBmih.biBitCount,
                                   section.dsBmih.biCompression == BI_BITFIELDS &&
                                       section.dsBitfields[1] == 0x07E0);
            if (format == pfDevice)
                format = pf32bit;
            if (section.dsBmih.biHeight > 0) {
                // Rows bottom first: this class keeps its rows top first, so take a copy.
                TBits copy = MakeHandle(width, height, format, false, {});
                Blit(bitmap, copy.Handle, width, height, NoPreparation);
                bits = std::move(copy);
            } else {
                bits.Bits = section.dsBm.bmBits;
            }
            if (Indexed(format)) {
                TMemoryDCHandle dc(::CreateCompatibleDC(nullptr));
                TSelectObject select(dc, bitmap);
                RGBQUAD table[256];
                const UINT count = ::GetDIBColorTable(dc, 0, 256, table);
                // The table is padded with zeros to 2^bits entries; entries past count stay black.
                colors.resize(std::size_t{1} << BitCountOf(format), 0);
                std::memcpy(colors.data(), table,
                            std::min<std::size_t>(count, colors.size()) * sizeof(RGBQUAD));
                if (bits.Bits != section.dsBm.bmBits) {
                    // The copy was made with an empty table: give it the original's.
                    TMemoryDCHandle copyDC(::CreateCompatibleDC(nullptr));
                    TSelectObject selectCopy(copyDC, bits.Handle);
                    ::SetDIBColorTable(copyDC, 0, count, table);
                }
            }
        } else {
            BITMAP bm{};
            ::GetObjectW(bitmap, sizeof bm, &bm);
            width = bm.bmWidth;
            height = bm.bmHeight;
            // Monochrome means one plane of one bit; any other plain bitmap counts as pfDevice.
            monochrome = bm.bmPlanes * bm.bmBitsPixel == 1;
        }
    }
    // A new handle brings its own colours, so a palette given earlier no longer applies.
    m_paletteSet = false;
    Replace(std::move(bits), width, height, format, monochrome, std::move(colors));
    Changed();
}

// The caller owns the returned handle. The bitmap is left empty but keeps its format, colours and
// palette.
HBITMAP TBitmap::ReleaseHandle() {
    if (m_canvas)
        m_canvas->FreeContext();
    HBITMAP handle = m_handle.Detach();
    m_bits = nullptr;
    m_width = m_height = 0;
    Changed();
    return handle;
}

HPALETTE TBitmap::GetPalette() const {
    // Built on first use and cached in m_palette. With no colour table and no palette set, the
    // result is null.
    if (!m_palette.Valid() && !m_colors.empty()) {
        std::vector<std::uint8_t> buffer(sizeof(LOGPALETTE) +
                                         m_colors.size() * sizeof(PALETTEENTRY));
        auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
        // 0x300 is the version LOGPALETTE requires.
        palette->palVersion = 0x300;
        palette->palNumEntries = static_cast<WORD>(m_colors.size());
        for (std::size_t i = 0; i < m_colors.size(); ++i) {
            PALETTEENTRY& entry = palette->palPalEntry[i];
            // Each entry is 0xRRGGBB; casting to BYTE keeps the low byte of each shift.
            entry.peRed = static_cast<BYTE>(m_colors[i] >> 16);
            entry.peGreen = static_cast<BYTE>(m_colors[i] >> 8);
            entry.peBlue = static_cast<BYTE>(m_colors[i]);
            entry.peFlags = 0;
        }
        m_palette.Reset(::CreatePalette(palette));
    }
    return m_palette.Get();
}

void TBitmap::SetPalette(HPALETTE palette) {
    // The canvas DC may have the old palette selected, so it gives the palette back first.
    if (m_canvas)
        m_canvas->FreeContext();
    m_palette.Reset(palette);
    // Setting null clears the flag, so the next GetPalette builds a palette from the colour table
    // again.
    m_paletteSet = palette != nullptr;
    Changed();
}

TCanvas& TBitmap::GetCanvas() const {
    // Made on first use, even from const methods, so reading pixels can create it.
    if (!m_canvas)
        m_canvas = std::make_unique<TBitmapCanvas>(*this);
    return *m_canvas;
}

void TBitmap::SetTransparent(bool transparent) {
    if (transparent != m_transparent) {
        m_transparent = transparent;
        Changed();
    }
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
    if (mode != m_transparentMode) {
        m_transparentMode = mode;
        Changed();
    }
}

TColor TBitmap::GetTransparentColor() const {
    // In tmFixed mode the set colour is returned as it is. In tmAuto mode the bottom-left pixel
    // decides, that is the last row, since rows are kept top first.
    if (m_transparentMode == tmFixed)
        return m_transparentColor;
    if (Empty())
        return clNone;
    return GetPixel(0, m_height - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
    // clDefault returns to tmAuto, and Changed fires only if the mode actually changes. Any other
    // colour fixes the mode and always fires Changed.
    if (color == clDefault) {
        m_transparentColor = clDefault;
        SetTransparentMode(tmAuto);
        return;
    }
    m_transparentColor = color;
    m_transparentMode = tmFixed;
    Changed();
}

// Turns the bitmap itself into a one-bit mask: pixels equal to color become white, and all others
// black. clNone gives an all-black mask. The format is kept and the colour table dropped.
void TBitmap::Mask(TColor color) {
    if (Empty())
        return;
    std::vector<TColor> pixels = Pixels();
    std::vector<bool> white(pixels.size(), false);
    if (color != clNone) {
        // Both sides have red in the low byte: Pixels gives TColor values, and RgbOf strips any
        // high byte.
        const std::uint32_t key = RgbOf(color);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            white[i] = static_cast<std::uint32_t>(pixels[i]) == key;
    }
    TBits bits;
    bits.Handle = MonochromeFrom(m_width, m_height, white);
    m_paletteSet = false;
    Replace(std::move(bits), m_width, m_height, m_format, true, {});
    Changed();
}

TColor TBitmap::GetPixel(int x, int y) const {
    // Outside the bitmap, reads give clNone and writes below are ignored. Both go through the
    // canvas DC one pixel at a time.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return clNone;
    return GetCanvas().GetPixel(x, y);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    GetCanvas().SetPixel(x, y, color);
}

void* TBitmap::ScanLine(int y) {
    // Only a DIB section has memory to point into, so a device-dependent or empty bitmap throws.
    if (GetHandleType() != bmDIB || !m_bits)
        throw EInvalidGraphicOperation(u"Scan line of a device-dependent bitmap");
    if (y < 0 || y >= m_height)
        throw EInvalidGraphicOperation(u"Scan line index out of range");
    ::GdiFlush();
    // Row y starts y strides in, since rows are top first. BmpStride gives the padded length of a
    // row at this depth.
    return static_cast<std::uint8_t*>(m_bits) +
           static_cast<std::size_t>(y) *
               BmpStride(m_width, static_cast<std::uint16_t>(BitCountOf(m_format)));
}

// Gives width * height pixels as 0xRRGGBB, row after row from the top. An empty bitmap gives none.
std::vector<std::uint32_t> TBitmap::Bgr32() const {
    std::vector<std::uint32_t> pixels;
    if (Empty())
        return pixels;
    // Copied out through the canvas, so that its DC (which a caller may be drawing on) stays.
    TDibInfo info = DibInfo(m_width, m_height, pf32bit, {});
    void* bits = nullptr;
    TBitmapHandle copy(::CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!copy.Valid())
        RaiseLastOSError();
    BlitFrom(GetCanvas().GetHandle(), copy, m_width, m_height, [this](HDC target, HDC) {
        // Like SetPixelFormat: 0 bits come out black and 1 bits white.
        if (m_monochrome) {
            ::SetTextColor(target, RGB(0, 0, 0));
            ::SetBkColor(target, RGB(255, 255, 255));
        }
    });
    ::GdiFlush();
    const auto* from = static_cast<const std::uint32_t*>(bits);
    pixels.assign(from, from + static_cast<std::size_t>(m_width) * m_height);
    // The top byte of a 32-bit pixel is cleared, so comparisons with 0xFFFFFF and colour keys
    // hold.
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

std::vector<TColor> TBitmap::Pixels() const {
    std::vector<TColor> pixels;
    for (std::uint32_t p : Bgr32())
        pixels.push_back(
            static_cast<TColor>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16)));
    return pixels;
}

TBmpImage TBitmap::ToImage() const {
    TBmpImage image;
    if (Empty())
        return image;
    image.Width = m_width;
    image.Height = m_height;
    // A DIB section gives its bytes and padded colour table directly. Other bitmaps go through
    // Bgr32: colour becomes 32-bit, and one bit stays one bit with a black-and-white table.
    if (GetHandleType() == bmDIB && m_bits) {
        ::GdiFlush();
        image.BitCount = static_cast<std::uint16_t>(BitCountOf(m_format));
        image.Rgb565 = m_format == pf16bit;
        if (Indexed(m_format)) {
            image.Palette = m_colors;
            image.Palette.resize(std::size_t{1} << image.BitCount, 0);
        }
        const std::size_t bytes = BmpStride(m_width, image.BitCount) * m_height;
        const auto* from = static_cast<const std::uint8_t*>(m_bits);
        image.Pixels.assign(from, from + bytes);
        return image;
    }
    const std::vector<std::uint32_t> pixels = Bgr32();
    if (!m_monochrome) {
        image.BitCount = 32;
        image.Pixels.resize(pixels.size() * 4);
        std::memcpy(image.Pixels.data(), pixels.data(), image.Pixels.size());
        return image;
    }
    image.BitCount = 1;
    image.Palette = StandardColorTable(1);
    const std::size_t stride = BmpStride(m_width, 1);
    image.Pixels.assign(stride * m_height, 0);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (pixels[static_cast<std::size_t>(y) * m_width + x] == 0xFFFFFF)
                image.Pixels[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return image;
}

void TBitmap::FromImage(const TBmpImage& image) {
    // Only depths that FormatOfDepth knows are taken. Pixels must be exactly stride * height
    // bytes, and the palette may have at most 2^bits entries.
    const std::size_t stride = BmpStride(image.Width, image.BitCount);
    const TPixelFormat format = FormatOfDepth(image.BitCount, image.Rgb565);
    if (format == pfDevice)
        NotValid();
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != stride * static_cast<std::size_t>(image.Height) ||
        (Indexed(format) && image.Palette.size() > (std::size_t{1} << image.BitCount)))
        NotValid();
    std::vector<std::uint32_t> colors;
    if (Indexed(format)) {
        colors = image.Palette;
        colors.resize(std::size_t{1} << image.BitCount, 0);
    }
    TBits bits = MakeHandle(image.Width, image.Height, format, false, colors);
    // For these formats MakeHandle always gives a DIB section, so Bits is set. Rows are copied as
    // they are, so the image's rows must be top first like the section's.
    std::memcpy(bits.Bits, image.Pixels.data(), image.Pixels.size());
    m_paletteSet = false;
    Replace(std::move(bits), image.Width, image.Height, format, false, std::move(colors));
    Changed();
}

void TBitmap::LoadFromStream(TStream& stream) {
    // Reads from the current position. On any failure the position goes back to start and the
    // exception is passed on.
    const std::int64_t start = stream.GetPosition();
    const std::int64_t available = stream.GetSize() - start;
    try {
        if (available < 14)
            NotValid();
        std::vector<std::uint8_t> data(14);
        stream.ReadBuffer(data.data(), 14);
        // Bytes 2 to 5 of the 14-byte file header hold the file size, least significant byte
        // first.
        const std::uint32_t declared =
            static_cast<std::uint32_t>(data[2]) | static_cast<std::uint32_t>(data[3]) << 8 |
            static_cast<std::uint32_t>(data[4]) << 16 | static_cast<std::uint32_t>(data[5]) << 24;
        // The size in the header is often wrong; it is believed only where it can be right.
        std::int64_t take = (declared >= 14 + 12 && declared <= available) ? declared : available;
        // The pixel limit plus 1 MiB for headers and tables; a larger size is refused before any
        // allocation.
        constexpr std::int64_t MaxFile = static_cast<std::int64_t>(MaxBmpPixelBytes) + (1 << 20);
        if (take > MaxFile)
            NotValid();
        data.resize(static_cast<std::size_t>(take));
        stream.ReadBuffer(data.data() + 14, take - 14);
        // true tells ReadBmp the data starts with the 14-byte file header, which bitmap resources
        // below lack.
        FromImage(ReadBmp(data, true));
    } catch (...) {
        stream.SetPosition(start);
        throw;
    }
}

void TBitmap::SaveToStream(TStream& stream) const {
    // An empty bitmap writes nothing, not even a header.
    if (Empty())
        return;
    std::vector<std::uint8_t> data = WriteBmp(ToImage());
    stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
}

void TBitmap::LoadFromFile(const String& fileName) {
    // The stream opens before loading, so a missing file raises there and leaves the bitmap
    // unchanged.
    TFileStream stream(fileName, fmOpenRead);
    LoadFromStream(stream);
}

void TBitmap::SaveToFile(const String& fileName) const {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const String& name) {
    // RT_BITMAP resources hold the BMP without its file header, hence false below.
    HRSRC resource = ::FindResourceW(instance, AsWide(name), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (!resource)
        throw EResNotFound(u"Resource " + name + u" not found");
    HGLOBAL loaded = ::LoadResource(instance, resource);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(instance, resource);
    if (!data || size == 0)
        NotValid();
    FromImage(ReadBmp({static_cast<const std::uint8_t*>(data), size}, false));
}

void TBitmap::LoadFromResourceID(HINSTANCE instance, int id) {
    HRSRC resource = ::FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
    if (!resource)
        throw EResNotFound(u"Resource " + IntToStr(id) + u" not found");
    HGLOBAL loaded = ::LoadResource(instance, resource);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(instance, resource);
    if (!data || size == 0)
        NotValid();
    FromImage(ReadBmp({static_cast<const std::uint8_t*>(data), size}, false));
}

void TBitmap::Assign(const TPersistent* source) {
    // Null empties the bitmap but keeps its format. A source of another type goes to the base
    // class, and assigning a bitmap to itself does nothing.
    if (!source) {
        TBits none;
        m_paletteSet = false;
        Replace(std::move(none), 0, 0, m_format, false, {});
        Changed();
        return;
    }
    const auto* other = dynamic_cast<const TBitmap*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    // Copies the pixels into a handle of the same kind, so the two bitmaps never share a handle.
    // An empty source gives an empty copy.
    TBits bits = other->MakeHandle(other->m_width, other->m_height, other->m_format,
                                   other->m_monochrome, other->m_colors);
    if (bits.Handle.Valid()) {
        BlitFrom(other->GetCanvas().GetHandle(), bits.Handle, other->m_width, other->m_height,
                 [monochrome = other->m_monochrome](HDC target, HDC) {
                     if (monochrome) {
                         ::SetTextColor(target, RGB(0, 0, 0));
                         ::SetBkColor(target, RGB(255, 255, 255));
                     }
                 });
    }
    m_transparent = other->m_transparent;
    m_transparentMode = other->m_transparentMode;
    m_transparentColor = other->m_transparentColor;
    // Transparency settings are copied, but a palette set on the source is not; it is rebuilt from
    // the copied colours.
    m_paletteSet = false;
    Replace(std::move(bits), other->m_width, other->m_height, other->m_format, other->m_monochrome,
            other->m_colors);
    Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& r) const {
    if (Empty())
        return;
    HDC target = canvas.GetHandle();
    // Selects the bitmap's palette as a background palette and realizes it, so indexed colours map
    // onto the target.
    TSelectPalette palette(target, GetPalette(), true);
    if (GetPalette())
        ::RealizePalette(target);
    const TColor transparentColor = m_transparent ? GetTransparentColor() : clNone;
    // Drawing with a colour key uses a mask copy (white where transparent) and an image copy whose
    // transparent pixels are turned black.
    if (transparentColor != clNone) {
        TBitmap mask;
        mask.Assign(this);
        mask.Mask(transparentColor);
        TBitmap image;
        image.Assign(this);
        HDC maskDC = mask.GetCanvas().GetHandle();
        HDC imageDC = image.GetCanvas().GetHandle();
        {
            // Transparent pixels of the copy become black: image AND NOT mask.
            TSavedDC saved(imageDC);
            ::SetTextColor(imageDC, RGB(0, 0, 0));
            ::SetBkColor(imageDC, RGB(255, 255, 255));
            ::BitBlt(imageDC, 0, 0, m_width, m_height, maskDC, 0, 0, 0x00220326 /* DSna */);
        }
        // SRCAND blackens the target where the mask is black (opaque) and keeps it where white.
        // SRCPAINT then ORs in the image, which is black exactly where the target was kept.
        TSavedDC saved(target);
        ::SetTextColor(target, RGB(0, 0, 0));
        ::SetBkColor(target, RGB(255, 255, 255));
        ::StretchBlt(target, r.Left, r.Top, r.Width(), r.Height(), maskDC, 0, 0, m_width, m_height,
                     SRCAND);
        ::StretchBlt(target, r.Left, r.Top, r.Width(), r.Height(), imageDC, 0, 0, m_width, m_height,
                     SRCPAINT);
        return;
    }
    // Without a colour key, the bitmap is stretched straight from its canvas with the canvas's
    // copy mode.
    HDC source = GetCanvas().GetHandle();
    TSavedDC saved(target);
    if (m_monochrome) {
        // One bit: black and white, not the target's text and background colours.
        ::SetTextColor(target, RGB(0, 0, 0));
        ::SetBkColor(target, RGB(255, 255, 255));
    }
    ::StretchBlt(target, r.Left, r.Top, r.Width(), r.Height(), source, 0, 0, m_width, m_height,
                 canvas.GetCopyMode());
}

} // namespace qvx
