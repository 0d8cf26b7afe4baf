/*
 * Measures text widths and reads font metrics through GDI on a memory DC. Select creates one font
 * for each key (face name, height, style mask, charset) and caches it with its metrics and an
 * allowance. It keeps that font selected into the DC through m_selection and empties the whole
 * cache once kMaxFonts fonts are held. TextWidth and ExtendWidth both call Select first and then
 * measure with Extent. ExtendWidth adds a tail's width to a head width already known and remembers
 * the advance of single characters. SetBitmap, which also lives here, sizes a picture from its
 * bitmap.
 */
#include <html/QVXHTMLGdiMeasurer.h>

#include <html/QVXHTMLPicture.h>
#include <platform/graphics/Graphics.h>
#include <platform/system/WinError.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace qvx {

namespace {

// Falls back to 100 when there is no screen DC or it reports a resolution that is not positive.
std::int32_t ScreenResolution() {
    TWindowDC screen(nullptr);
    if (!screen.Valid())
        return 100;
    const int value = ::GetDeviceCaps(screen, LOGPIXELSY);
    return value > 0 ? value : 100;
}

TFontHandle MakeFont(const TFontDesc& font) {
    const LOGFONTW lf = LogFontOf(font);
    TFontHandle handle(::CreateFontIndirectW(&lf));
    if (!handle.Valid())
        RaiseLastOSError();
    return handle;
}

} // namespace

// The resolution comes from the screen, not from compatibleWith. Failing to create the DC raises
// the last OS error.
TQVXGdiMeasurer::TQVXGdiMeasurer(HDC compatibleWith)
    : m_dc(::CreateCompatibleDC(compatibleWith)), m_pixelsPerInch(ScreenResolution()) {
    if (!m_dc.Valid())
        RaiseLastOSError();
}

// The body runs before any member is destroyed, so the font is deselected before the fonts and the
// DC go, whatever order they are declared in.
TQVXGdiMeasurer::~TQVXGdiMeasurer() {
    m_selection.reset();
}

TQVXGdiMeasurer::TFontEntry& TQVXGdiMeasurer::Select(const TFontDesc& font) {
    // The face name is cut to LF_FACESIZE - 1 characters, so two names that differ only after that
    // share one entry.
    TKey key{font.Name.substr(0, LF_FACESIZE - 1), font.Height, font.Style.Mask(), font.Charset};
    // Asking again for the font selected last changes nothing in the DC.
    if (m_selectedEntry != nullptr && key == m_selectedKey)
        return *m_selectedEntry;
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) {
        if (m_fonts.size() >= kMaxFonts) {
            // Put the DC's own font back before the kept ones go.
            m_selection.reset();
            // Cleared because it would otherwise point into the map that is being emptied.
            m_selectedEntry = nullptr;
            m_fonts.clear();
        }
        TFontEntry entry;
        entry.Font = MakeFont(font);
        found = m_fonts.emplace(key, std::move(entry)).first;
        // The previous selection is undone before the new font goes into the DC.
        m_selection.reset();
        m_selection.emplace(m_dc.Get(), found->second.Font.Get());
        TEXTMETRICW tm{};
        ::GetTextMetricsW(m_dc, &tm);
        found->second.Metrics = {static_cast<std::int32_t>(tm.tmHeight),
                                 static_cast<std::int32_t>(tm.tmDescent),
                                 static_cast<std::int32_t>(tm.tmAveCharWidth),
                                 static_cast<std::int32_t>(tm.tmMaxCharWidth)};
        // Each extent call includes a fixed extra amount once. If "0" measures 8 and "00" measures
        // 15, the allowance is 2*8-15 = 1.
        found->second.Allowance = 2 * Extent(u"0", 0) - Extent(u"00", 0);
    } else {
        m_selection.reset();
        m_selection.emplace(m_dc.Get(), found->second.Font.Get());
    }
    m_selectedEntry = &found->second;
    m_selectedKey = std::move(key);
    return found->second;
}

// Texts are measured in pieces of 2^20 characters, so each count fits an int. If a call fails, the
// total measured so far is returned. The sum is formed in 64 bits and clamped to int32.
std::int32_t TQVXGdiMeasurer::Extent(StringView text, std::int32_t allowance) const {
    SIZE size{};
    std::int32_t total = 0;
    // The platform counts in int: very long texts are measured in pieces, each piece after the
    // first without the allowance its extent includes.
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t start = 0; start < text.size(); start += kPiece) {
        const std::size_t count = std::min(kPiece, text.size() - start);
        if (!::GetTextExtentPoint32W(m_dc, reinterpret_cast<const wchar_t*>(text.data() + start),
                                     static_cast<int>(count), &size))
            return total;
        total = QVXClampToInt32(static_cast<std::int64_t>(total) + size.cx -
                                (start > 0 ? allowance : 0));
    }
    return total;
}

std::int32_t TQVXGdiMeasurer::TextWidth(const TFontDesc& font, StringView text) {
    if (text.empty())
        return 0;
    // An empty text returns 0 without selecting a font.
    return Extent(text, Select(font).Allowance);
}

std::int32_t TQVXGdiMeasurer::ExtendWidth(const TFontDesc& font, StringView head,
                                          std::int32_t headWidth, StringView tail) {
    if (head.empty())
        return TextWidth(font, tail);
    // An empty tail returns headWidth unchanged. headWidth is taken as given and head itself is
    // never measured.
    if (tail.empty())
        return headWidth;
    TFontEntry& entry = Select(font);
    // Single characters below kKeptAdvances keep their advance in a table for each font, where -1
    // means not yet measured. With a head width of 40, an extent of 9 and an allowance of 1, the
    // result is 48. The table is lost when the cache is emptied.
    if (tail.size() == 1 && tail[0] < kKeptAdvances) {
        if (entry.Advances.empty())
            entry.Advances.assign(kKeptAdvances, -1);
        std::int32_t& advance = entry.Advances[tail[0]];
        if (advance < 0)
            advance = Extent(tail, entry.Allowance) - entry.Allowance;
        return QVXClampToInt32(static_cast<std::int64_t>(headWidth) + advance);
    }
    return QVXClampToInt32(static_cast<std::int64_t>(headWidth) + Extent(tail, entry.Allowance) -
                           entry.Allowance);
}

TQVXTextMetrics TQVXGdiMeasurer::Metrics(const TFontDesc& font) {
    return Select(font).Metrics;
}

std::unique_ptr<IQVXHTMLMeasurer> QVXCreateDefaultMeasurer() {
    return std::make_unique<TQVXGdiMeasurer>();
}

// --- pictures --------------------------------------------------------------------------------

void TQVXHTMLPicture::SetBitmap(TBitmapHandle bitmap) {
    BITMAP info{};
    // An invalid handle, or a query that fails, gives a size of 0×0. The bitmap is taken over by
    // move either way.
    if (bitmap.Valid() && ::GetObjectW(bitmap.Get(), sizeof(info), &info) == sizeof(info))
        SetSize(info.bmWidth, info.bmHeight);
    else
        SetSize(0, 0);
    m_bitmap = std::move(bitmap);
}

} // namespace qvx
