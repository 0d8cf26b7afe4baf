// Graphic objects of the platform layer (Windows only).
//
//   ColorToRGB          a TColor with system colours resolved to their current value
//   ScreenPixelsPerInch the screen's vertical resolution, read once
//   LogFontOf, FontDescOf, CreateFontHandle   between a font description and the system's
//   TFont               a font description (TFontDesc: name, height or size, style, colour,
//                       character set) that makes its HFONT when first asked for it
//   TIcon               an owned HICON, loaded from a multi-size .ico file or stream
#pragma once

#include <platform/base/Classes.h>
#include <platform/base/Colors.h>
#include <platform/base/Sets.h>
#include <platform/graphics/FontDesc.h>
#include <platform/io/IconDirectory.h>
#include <platform/io/Streams.h>
#include <platform/system/Handles.h>

#include <cstdint>

namespace qvx {

TColor ColorToRGB(TColor color);

int ScreenPixelsPerInch();

// The system's record for a description (the colour is not part of it), and back: a record's
// face, height, style and character set with the given colour.
LOGFONTW LogFontOf(const TFontDesc& desc);
TFontDesc FontDescOf(const LOGFONTW& logFont, TColor color = clWindowText);
// A new font for the description; raises EOSError when the system refuses.
TFontHandle CreateFontHandle(const TFontDesc& desc);

class TFont : public TPersistent {
public:
    QVX_CLASS_NAME(TFont)
    // The platform's default: "Tahoma", height -11 (8 points at 96 pixels per inch),
    // clWindowText, no style, the default character set.
    TFont();

    const TFontDesc& GetDesc() const noexcept { return m_desc; }
    void SetDesc(const TFontDesc& desc);

    const String& GetName() const noexcept { return m_desc.Name; }
    // An empty name is ignored: a font always names a face.
    void SetName(const String& name);
    // Pixels; negative values give the character height, positive ones the cell height.
    int GetHeight() const noexcept { return m_desc.Height; }
    void SetHeight(int height);
    // Points, converted through PixelsPerInch.
    int GetSize() const;
    void SetSize(int size);
    TFontStyles GetStyle() const noexcept { return m_desc.Style; }
    void SetStyle(TFontStyles style);
    TColor GetColor() const noexcept { return m_desc.Color; }
    void SetColor(TColor color);
    int GetCharset() const noexcept { return m_desc.Charset; }
    void SetCharset(int charset);
    int GetPixelsPerInch() const noexcept { return m_pixelsPerInch; }
    void SetPixelsPerInch(int pixelsPerInch);

    // Made on first use and kept until a change that alters the face; the font owns it, so a
    // caller must not delete it or keep it past the next change.
    HFONT Handle() const;
    bool HandleAllocated() const noexcept { return m_handle.Valid(); }

    // Copies another TFont's description (not its handle).
    void Assign(const TPersistent* source) override;

    // After every change of the description.
    TNotifyEvent OnChange;

private:
    void Changed(bool faceChanged);

    TFontDesc m_desc;
    int m_pixelsPerInch;
    mutable TFontHandle m_handle;
};

class TIcon : public TPersistent {
public:
    QVX_CLASS_NAME(TIcon)
    TIcon() = default;

    // Reads an .ico file and keeps the image whose size is nearest to size pixels (0: the
    // system's large icon size). A missing or unopenable file raises EFOpenError, data that is
    // not an icon raises EInvalidGraphic; either way the icon keeps what it had.
    void LoadFromFile(const String& fileName, int size = 0);
    void LoadFromStream(TStream& stream, int size = 0);

    // Another TIcon: this one gets its own handle to a copy of the same image; null empties.
    void Assign(const TPersistent* source) override;

    bool Empty() const noexcept { return !m_handle.Valid(); }
    HICON Handle() const noexcept { return m_handle.Get(); }
    // Takes ownership of icon (null empties); the old handle is destroyed.
    void SetHandle(HICON icon);
    // Gives the handle to the caller, who destroys it; the icon is empty afterwards.
    [[nodiscard]] HICON ReleaseHandle();

    int GetWidth() const noexcept { return m_width; }
    int GetHeight() const noexcept { return m_height; }

    TNotifyEvent OnChange;

private:
    void Changed();

    TIconHandle m_handle;
    int m_width = 0;
    int m_height = 0;
};

} // namespace qvx
