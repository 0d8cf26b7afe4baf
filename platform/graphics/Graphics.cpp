/*
 * Connects the portable font description and colours to GDI objects and wraps font and icon
 * handles. TFont keeps a TFontDesc and a resolution and builds its HFONT only when Handle is first
 * called, through LogFontOf and CreateFontHandle. Every setter compares first, so an unchanged
 * value fires nothing, and Changed drops the handle only when the face changes. TIcon reads a
 * whole .ico stream into memory, picks one directory entry for the wanted size and builds the
 * HICON from that entry's bytes. It replaces its current handle only after the new one is valid,
 * and both classes report each change through OnChange.
 */
#include <platform/graphics/Graphics.h>

#include <platform/system/WinError.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qvx {

TColor ColorToRGB(TColor color) {
    // System colours are the negative values: 0xFF000000 plus the index.
    if (color < 0)
        return static_cast<TColor>(::GetSysColor(color & 0xFF));
    return color;
}

int ScreenPixelsPerInch() {
    // The lambda runs only on the first call, so a later change of the screen's resolution is not
    // seen; a failed DC or a non-positive answer falls back to 96.
    static const int pixelsPerInch = [] {
        TWindowDC screen(nullptr);
        int value = screen.Valid() ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
        return value > 0 ? value : 96;
    }();
    return pixelsPerInch;
}

LOGFONTW LogFontOf(const TFontDesc& desc) {
    // Zero-initialising leaves width, escapement and orientation at 0 and every unused face-name
    // slot at zero.
    LOGFONTW lf{};
    lf.lfHeight = desc.Height;
    // The description has only a bold flag, so the weight becomes either FW_BOLD or FW_NORMAL.
    lf.lfWeight = desc.Has(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = desc.Has(fsItalic);
    lf.lfUnderline = desc.Has(fsUnderline);
    lf.lfStrikeOut = desc.Has(fsStrikeOut);
    lf.lfCharSet = desc.Charset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    // Longer names are cut to LF_FACESIZE - 1 characters so the last slot stays the terminating
    // zero.
    std::size_t length = std::min<std::size_t>(desc.Name.size(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, desc.Name.data(), length * sizeof(wchar_t));
    return lf;
}

TFontDesc FontDescOf(const LOGFONTW& logFont, TColor color) {
    TFontDesc desc;
    // One slot beyond LF_FACESIZE stays zero, so the copy is terminated even when the record's
    // name fills its whole array.
    wchar_t face[LF_FACESIZE + 1] = {};
    std::memcpy(face, logFont.lfFaceName, sizeof logFont.lfFaceName);
    // An empty face name keeps TFontDesc's default name.
    if (face[0] != 0)
        desc.Name = FromWide(face);
    desc.Height = logFont.lfHeight;
    desc.Color = color;
    // Weights below FW_BOLD, such as semibold, count as not bold, so a round trip through
    // LogFontOf brings them back as FW_NORMAL.
    if (logFont.lfWeight >= FW_BOLD)
        desc.Style = desc.Style + fsBold;
    if (logFont.lfItalic)
        desc.Style = desc.Style + fsItalic;
    if (logFont.lfUnderline)
        desc.Style = desc.Style + fsUnderline;
    if (logFont.lfStrikeOut)
        desc.Style = desc.Style + fsStrikeOut;
    desc.Charset = logFont.lfCharSet;
    return desc;
}

TFontHandle CreateFontHandle(const TFontDesc& desc) {
    LOGFONTW lf = LogFontOf(desc);
    TFontHandle font(::CreateFontIndirectW(&lf));
    // A null HFONT means the system refused; RaiseLastOSError reports the system's last error.
    if (!font.Valid())
        RaiseLastOSError();
    return font;
}

// --- TFont -----------------------------------------------------------------------------------

TFont::TFont() : m_pixelsPerInch(ScreenPixelsPerInch()) {}

void TFont::SetDesc(const TFontDesc& desc) {
    // Empty names are refused as in SetName, and an equal description does nothing, so OnChange
    // fires only for real changes.
    if (desc == m_desc || desc.Name.empty())
        return;
    // Taken before the assignment because it compares against the old description; a colour-only
    // change keeps the handle.
    const bool face = !desc.SameFace(m_desc);
    m_desc = desc;
    Changed(face);
}

void TFont::SetName(const String& name) {
    if (name.empty() || name == m_desc.Name)
        return;
    m_desc.Name = name;
    Changed(true);
}

void TFont::SetHeight(int height) {
    if (height == m_desc.Height)
        return;
    m_desc.Height = height;
    Changed(true);
}

int TFont::GetSize() const {
    return m_desc.GetSize(m_pixelsPerInch);
}

void TFont::SetSize(int size) {
    // The scratch copy turns the size into a height, and SetHeight then does the comparing and
    // notifying: size 8 at 96 dpi gives height -11.
    TFontDesc desc = m_desc;
    desc.SetSize(size, m_pixelsPerInch);
    SetHeight(desc.Height);
}

void TFont::SetStyle(TFontStyles style) {
    if (style == m_desc.Style)
        return;
    m_desc.Style = style;
    Changed(true);
}

void TFont::SetColor(TColor color) {
    if (color == m_desc.Color)
        return;
    m_desc.Color = color;
    Changed(false);
}

void TFont::SetCharset(int charset) {
    if (charset == m_desc.Charset)
        return;
    m_desc.Charset = static_cast<std::uint8_t>(charset);
    Changed(true);
}

// Values below 1 are ignored. Height stays as it is, so GetSize reports a different point size
// afterwards, and nothing is notified.
void TFont::SetPixelsPerInch(int pixelsPerInch) {
    if (pixelsPerInch > 0)
        m_pixelsPerInch = pixelsPerInch;
}

// Const, yet it fills the mutable handle on first use; CreateFontHandle raises when the system
// refuses.
HFONT TFont::Handle() const {
    if (!m_handle.Valid())
        m_handle = CreateFontHandle(m_desc);
    return m_handle.Get();
}

void TFont::Assign(const TPersistent* source) {
    const auto* font = dynamic_cast<const TFont*>(source);
    if (!font) {
        // Anything that is not a TFont, null included, goes to the base class.
        TPersistent::Assign(source);
        return;
    }
    if (font == this)
        return;
    // Both flags are taken before copying: face decides whether the handle is dropped, any whether
    // listeners hear anything, a resolution-only difference included.
    const bool face = !m_desc.SameFace(font->m_desc);
    const bool any = m_desc != font->m_desc || m_pixelsPerInch != font->m_pixelsPerInch;
    m_desc = font->m_desc;
    m_pixelsPerInch = font->m_pixelsPerInch;
    if (any)
        Changed(face);
}

void TFont::Changed(bool faceChanged) {
    // The colour is not part of the GDI font, so a colour change keeps the handle.
    if (faceChanged)
        m_handle.Reset();
    // Listeners run after the handle is dropped, so a Handle() call from them builds the new font.
    OnChange.Fire(this);
}

// --- TIcon -----------------------------------------------------------------------------------

namespace {

// Streams with more bytes left than this are refused before anything is read.
constexpr std::int64_t MaxIconFileSize = 16 * 1024 * 1024;

// Reports 0 x 0 when the icon's information can't be read; with a 32 x 64 mask and no colour
// bitmap it gives 32 x 32.
void IconSize(HICON icon, int& width, int& height) {
    width = height = 0;
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info))
        return;
    // GetIconInfo hands out copies of the bitmaps: they are ours to delete.
    TBitmapHandle color(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    if (color.Valid() && ::GetObjectW(color, sizeof bm, &bm)) {
        width = bm.bmWidth;
        height = bm.bmHeight;
    } else if (mask.Valid() && ::GetObjectW(mask, sizeof bm, &bm)) {
        // A monochrome icon keeps AND and XOR masks stacked in one bitmap.
        width = bm.bmWidth;
        height = bm.bmHeight / 2;
    }
}

} // namespace

void TIcon::LoadFromFile(const String& fileName, int size) {
    TFileStream stream(fileName, fmOpenRead);
    LoadFromStream(stream, size);
}

void TIcon::LoadFromStream(TStream& stream, int size) {
    // Only the bytes from the current position onward are read.
    std::int64_t available = stream.GetSize() - stream.GetPosition();
    if (available <= 0 || available > MaxIconFileSize)
        throw EInvalidGraphic(u"Icon image is not valid");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(available));
    stream.ReadBuffer(data.data(), available);

    // A size of 0 or below asks for the system's large icon width.
    if (size <= 0)
        size = ::GetSystemMetrics(SM_CXICON);
    // The chosen entry's Offset and Bytes locate its image inside the buffered data.
    const std::vector<TIconEntry> entries = ReadIconDirectory(data);
    const TIconEntry& entry = ChooseIconEntry(entries, size);
    TIconHandle icon(::CreateIconFromResourceEx(data.data() + entry.Offset, entry.Bytes, TRUE,
                                                0x00030000, entry.Width, entry.Height,
                                                LR_DEFAULTCOLOR));
    if (!icon.Valid())
        throw EInvalidGraphic(u"Icon image is not valid");
    // The old handle is replaced only here, after every check above passed, so any failure leaves
    // the icon as it was.
    m_handle = std::move(icon);
    IconSize(m_handle, m_width, m_height);
    Changed();
}

void TIcon::Assign(const TPersistent* source) {
    // Null empties this icon, unlike TFont::Assign, which hands null to the base class.
    if (!source) {
        SetHandle(nullptr);
        return;
    }
    const auto* other = dynamic_cast<const TIcon*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    if (other->Empty()) {
        SetHandle(nullptr);
        return;
    }
    // The copy gives this icon a handle of its own, so either icon can later be destroyed without
    // the other.
    HICON copy = ::CopyIcon(other->Handle());
    if (!copy)
        RaiseLastOSError();
    SetHandle(copy);
}

void TIcon::SetHandle(HICON icon) {
    // Setting the handle already held does nothing; otherwise Reset destroys the old one.
    if (icon == m_handle.Get())
        return;
    m_handle.Reset(icon);
    if (icon)
        IconSize(icon, m_width, m_height);
    else
        m_width = m_height = 0;
    Changed();
}

HICON TIcon::ReleaseHandle() {
    // Detach empties the member without destroying the icon, and listeners are told as for any
    // other change.
    HICON icon = m_handle.Detach();
    m_width = m_height = 0;
    Changed();
    return icon;
}

void TIcon::Changed() {
    OnChange.Fire(this);
}

} // namespace qvx
