// The platform's measurer of the HTML engine (Windows only).
//
//   TQVXGdiMeasurer   measures on a memory device context compatible with the screen: text
//                     extents and text metrics of a font, the screen's pixels per inch
//
// Fonts are made on first use and kept (a bounded number of them) with their metrics; the
// font selected into the device context is always put back before a font is freed.
#pragma once

#include <html/QVXHTMLMeasurer.h>
#include <platform/system/Handles.h>

#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace qvx {

class TQVXGdiMeasurer : public IQVXHTMLMeasurer {
public:
    // compatibleWith: the device context to measure for (a printer's, say); null: the screen.
    explicit TQVXGdiMeasurer(HDC compatibleWith = nullptr);
    ~TQVXGdiMeasurer() override;
    TQVXGdiMeasurer(const TQVXGdiMeasurer&) = delete;
    TQVXGdiMeasurer& operator=(const TQVXGdiMeasurer&) = delete;

    // GetTextExtentPoint32 of the text in the font.
    std::int32_t TextWidth(const TFontDesc& font, StringView text) override;
    // The platform's extents are sums of the characters' advances plus one allowance per text
    // (the overhang of synthesised bold and italic raster fonts, say): the width of head and
    // tail is their widths less that allowance, which is measured once per font.
    std::int32_t ExtendWidth(const TFontDesc& font, StringView head, std::int32_t headWidth,
                             StringView tail) override;
    TQVXTextMetrics Metrics(const TFontDesc& font) override;
    // The screen's LOGPIXELSY, or 100 when the screen has no device context.
    std::int32_t PixelsPerInch() const override { return m_pixelsPerInch; }

    HDC DC() const noexcept { return m_dc.Get(); }
    std::size_t KeptFonts() const noexcept { return m_fonts.size(); }
    // How many fonts are kept at most.
    static constexpr std::size_t kMaxFonts = 64;

private:
    using TKey = std::tuple<String, std::int32_t, std::uint8_t, std::uint8_t>;
    // Characters below this have their advance kept per font: a run grows a character at a
    // time, and asking the platform for each costs more than all the rest of the parse.
    static constexpr char16_t kKeptAdvances = 0x300;
    struct TFontEntry {
        TFontHandle Font;
        TQVXTextMetrics Metrics;
        std::int32_t Allowance = 0;
        std::vector<std::int32_t> Advances; // -1: not asked yet
    };
    TFontEntry& Select(const TFontDesc& font);
    std::int32_t Extent(StringView text, std::int32_t allowance) const;

    TMemoryDCHandle m_dc;
    std::int32_t m_pixelsPerInch = 100;
    std::map<TKey, TFontEntry> m_fonts;
    TFontEntry* m_selectedEntry = nullptr;
    TKey m_selectedKey;
    // Declared last: destroyed first, so the DC gets its own font back before any is freed.
    std::optional<TSelectObject> m_selection;
};

} // namespace qvx
