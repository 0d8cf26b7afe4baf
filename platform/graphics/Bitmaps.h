// Bitmaps (Windows only).
//
//   TPixelFormat       pfDevice (a device-dependent bitmap like the screen's) or the depth of a
//                      device-independent one: pf1bit ... pf32bit
//   TTransparentMode   tmAuto (the bottom-left pixel is transparent) or tmFixed (a set colour)
//   TBitmap            an owned HBITMAP with its size, depth, colour table and palette, a canvas
//                      to draw on it, pixel and row access, monochrome masks, a transparent
//                      colour, and the BMP format from files, streams and resources
//   TBitmapCanvas      the canvas of a bitmap: a memory DC with the bitmap selected, made on
//                      demand and let go of before the bitmap's handle changes
#pragma once

#include <platform/base/Classes.h>
#include <platform/graphics/Canvas.h>
#include <platform/io/BmpFormat.h>
#include <platform/io/Streams.h>
#include <platform/system/Handles.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qvx {

enum TPixelFormat : std::uint8_t {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit
};
enum TTransparentMode : std::uint8_t { tmAuto, tmFixed };
enum TBitmapHandleType : std::uint8_t { bmDIB, bmDDB };

class TBitmap;

class TBitmapCanvas : public TCanvas {
public:
    QVX_CLASS_NAME(TBitmapCanvas)
    explicit TBitmapCanvas(const TBitmap& owner) : m_owner(owner) {}
    ~TBitmapCanvas() override;

    // Lets go of the bitmap: the DC is deleted, and made again at the next drawing call.
    void FreeContext();

protected:
    void CreateHandle() override;

private:
    const TBitmap& m_owner;
    TMemoryDCHandle m_memoryDC;
    HGDIOBJ m_savedBitmap = nullptr;
    HPALETTE m_savedPalette = nullptr;
};

class TBitmap : public TPersistent {
public:
    QVX_CLASS_NAME(TBitmap)
    // Empty, pfDevice.
    TBitmap();
    TBitmap(int width, int height, TPixelFormat format = pfDevice);
    ~TBitmap() override;

    // No pixels: a width or a height of 0.
    bool Empty() const noexcept { return m_width <= 0 || m_height <= 0; }
    int GetWidth() const noexcept { return m_width; }
    int GetHeight() const noexcept { return m_height; }
    void SetWidth(int width) { SetSize(width, m_height); }
    void SetHeight(int height) { SetSize(m_width, height); }
    // Keeps the pixels both sizes share; new pixels are black. Sizes below 0 are 0.
    void SetSize(int width, int height);

    // A change converts the pixels: towards fewer colours each pixel takes the nearest one the
    // new depth has (the colour table of an indexed depth is kept when it fits, otherwise the
    // depth's standard table is used).
    TPixelFormat GetPixelFormat() const noexcept { return m_monochrome ? pf1bit : m_format; }
    void SetPixelFormat(TPixelFormat format);
    // A monochrome device-dependent bitmap, as masks are: white pixels stay white, every other
    // colour becomes black. Switching back gives a pfDevice bitmap.
    bool GetMonochrome() const noexcept { return m_monochrome; }
    void SetMonochrome(bool monochrome);
    TBitmapHandleType GetHandleType() const noexcept {
        return (m_monochrome || m_format == pfDevice) ? bmDDB : bmDIB;
    }

    // Null while empty. The bitmap keeps it; see ReleaseHandle.
    HBITMAP GetHandle() const noexcept { return m_handle.Get(); }
    // Takes ownership of bitmap (null empties): a DIB section keeps its depth and colour table,
    // any other bitmap is pfDevice or monochrome.
    void SetHandle(HBITMAP bitmap);
    // Gives the handle to the caller, who deletes it; the bitmap is empty afterwards.
    [[nodiscard]] HBITMAP ReleaseHandle();
    // The palette of an indexed bitmap (made from its colour table on first use) or the one set;
    // null for others.
    HPALETTE GetPalette() const;
    // Takes ownership of palette (null: back to the colour table's).
    void SetPalette(HPALETTE palette);
    // 0x00RRGGBB entries of an indexed bitmap's colour table; empty for the others.
    const std::vector<std::uint32_t>& GetColorTable() const noexcept { return m_colors; }

    TCanvas& GetCanvas() const;
    // Lets go of the canvas's DC (it is made again when next drawn on), for the system calls
    // that refuse a bitmap a DC holds (GetDIBits). Reading pixels here never needs it.
    void FreeCanvasContext() const {
        if (m_canvas)
            m_canvas->FreeContext();
    }

    // Transparent: Draw leaves the pixels of the transparent colour out.
    bool GetTransparent() const noexcept { return m_transparent; }
    void SetTransparent(bool transparent);
    TTransparentMode GetTransparentMode() const noexcept { return m_transparentMode; }
    void SetTransparentMode(TTransparentMode mode);
    // tmFixed: the colour set; tmAuto: the bottom-left pixel; clNone for an empty bitmap.
    TColor GetTransparentColor() const;
    // Sets the colour and tmFixed; clDefault goes back to tmAuto.
    void SetTransparentColor(TColor color);

    // Turns the bitmap into a monochrome mask of its pixels of color: white there, black
    // elsewhere (all black for clNone). System and palette-relative colours match by their RGB.
    void Mask(TColor color);

    // The pixel's colour as RGB; clNone outside the bitmap.
    TColor GetPixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);
    // Row y (0 = top) of a device-independent bitmap, BmpStride bytes long; drawing through the
    // canvas is finished first. Raises EInvalidGraphicOperation for a device-dependent bitmap
    // and "Scan line index out of range" for a row outside it.
    void* ScanLine(int y);
    // Every pixel as an RGB colour (red in the low byte), rows top first, whatever the depth.
    std::vector<TColor> Pixels() const;

    // A BMP file image from the stream's position: as many bytes as its header says when that
    // fits the stream, else the rest of the stream. Data that is not a BMP raises
    // EInvalidGraphic (EReadError when it ends early); the bitmap and the stream's position are
    // then as before.
    void LoadFromStream(TStream& stream);
    // Writes the BMP file image at the bitmap's depth (pfDevice: 32 bits); nothing when empty.
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName) const;
    // A bitmap resource (RT_BITMAP) of the module; EResNotFound "Resource NAME not found" when
    // the module has none of that name.
    void LoadFromResourceName(HINSTANCE instance, const String& name);
    void LoadFromResourceID(HINSTANCE instance, int id);

    // The picture as a BMP image at the bitmap's depth, and back.
    TBmpImage ToImage() const;
    void FromImage(const TBmpImage& image);

    // Another bitmap: a copy of its pixels, depth, colour table and transparency. Null empties.
    void Assign(const TPersistent* source) override;

    // Stretched into r of canvas (see TCanvas::Draw).
    void Draw(TCanvas& canvas, const TRect& r) const;

    TNotifyEvent OnChange;

private:
    friend class TBitmapCanvas;
    struct TBits {
        TBitmapHandle Handle;
        void* Bits = nullptr;
    };
    TBits MakeHandle(int width, int height, TPixelFormat format, bool monochrome,
                     const std::vector<std::uint32_t>& colors) const;
    void Replace(TBits bits, int width, int height, TPixelFormat format, bool monochrome,
                 std::vector<std::uint32_t> colors);
    // Every pixel as a 32-bit DIB holds it (blue in the low byte), rows top first.
    std::vector<std::uint32_t> Bgr32() const;
    void Changed();

    TBitmapHandle m_handle;
    void* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    TPixelFormat m_format = pfDevice;
    bool m_monochrome = false;
    std::vector<std::uint32_t> m_colors;
    mutable TPaletteHandle m_palette;
    bool m_paletteSet = false;
    bool m_transparent = false;
    TTransparentMode m_transparentMode = tmAuto;
    TColor m_transparentColor = clDefault;
    // Last: destroyed first, so the bitmap is out of its DC before the handle goes.
    mutable std::unique_ptr<TBitmapCanvas> m_canvas;
};

// The standard colour table of an indexed depth (1, 4 or 8 bits): black and white; the 16
// colours of the platform; a 6 x 6 x 6 colour cube followed by 40 greys.
std::vector<std::uint32_t> StandardColorTable(int bitCount);

} // namespace qvx
