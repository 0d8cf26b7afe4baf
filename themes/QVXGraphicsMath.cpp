/*
 * Colour channel arithmetic and placement geometry, with no GDI calls. Colours are read as packed
 * bytes, red in the lowest; LightenRGB and DarkenRGB shift each channel, and ColorToHLS packs hue,
 * lightness and saturation on a 0 to 252 scale into the same bytes. FitRect and QVXPlacement work
 * out where a source of a given size goes in a target, which DrawCanvasRegion then draws. Round
 * and Single fix the rounding so the results are the same on every build.
 */
#include <themes/QVXGraphicsMath.h>

#include <platform/graphics/FontDesc.h>

#include <algorithm>
#include <cmath>

namespace qvx {

namespace {

int Red(TColor c) {
    return c & 0xFF;
}
int Green(TColor c) {
    return (c >> 8) & 0xFF;
}
int Blue(TColor c) {
    return (c >> 16) & 0xFF;
}
// Each channel is masked to 8 bits, so values outside 0 to 255 wrap instead of clamping.
TColor Rgb(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Rounding to nearest with halves to even, as the platform's Round does.
long Round(double value) {
    // With the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
    return std::lrint(value);
}

// A value held in single precision. The store through volatile rounds it even where the
// compiler keeps floats in wider registers (the 32-bit x87 build), so both builds agree.
double Single(double value) {
    volatile float single = static_cast<float>(value);
    return single;
}

} // namespace

TColor LightenRGB(TColor color, std::uint8_t percent) {
    // Moves each channel percent of the way toward 255, the step rounded by MulDivRound.
    auto lighten = [percent](int c) { return c + MulDivRound(255 - c, percent, 100); };
    return Rgb(lighten(Red(color)), lighten(Green(color)), lighten(Blue(color)));
}

TColor DarkenRGB(TColor color, std::uint8_t percent) {
    // The fraction is single precision; the product of it and a channel is exact in double.
    const double p = Single(percent / 100.0);
    // The amount taken off is the channel's distance to white, not the channel itself. At 20%, 200
    // loses 55×0.2 = 11 and becomes 189, while 0 would lose 51 and is clamped to 0.
    auto darken = [p](int c) { return std::max(c - static_cast<int>(Round((255 - c) * p)), 0); };
    return Rgb(darken(Red(color)), darken(Green(color)), darken(Blue(color)));
}

TColor ColorToHLS(TColor color) {
    // 252 divides evenly by 6, so each sixth of the hue circle is 42; grey colours get hue 168 and
    // saturation 0.
    constexpr int HlsMax = 252;
    constexpr int RgbMax = 255;
    constexpr int UndefinedHue = HlsMax * 2 / 3;
    const int r = Red(color), g = Green(color), b = Blue(color);
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int sum = max + min;
    // White: (510×252+255)/510 = 252.5, which rounds to even 252; black: 0.5, which rounds to 0.
    const long l = Round((static_cast<double>(sum) * HlsMax + RgbMax) / (2.0 * RgbMax));
    long h = UndefinedHue;
    long s = 0;
    if (max != min) {
        const int delta = max - min;
        if (l <= HlsMax / 2)
            s = Round((static_cast<double>(delta) * HlsMax + sum / 2.0) / sum);
        else
            s = Round((static_cast<double>(delta) * HlsMax + (2.0 * RgbMax - sum) / 2.0) /
                      (2.0 * RgbMax - sum));
        // The channel distances are held in single precision.
        auto distance = [&](int channel) {
            return Single((static_cast<double>(max - channel) * HlsMax / 6.0 + delta / 2.0) /
                          delta);
        };
        const double rd = distance(r), gd = distance(g), bd = distance(b);
        // When two channels tie for the maximum, red is preferred, then green; the result is then
        // wrapped into 0 to 252.
        if (r == max)
            h = Round(bd - gd);
        else if (g == max)
            h = Round(HlsMax / 3.0 + rd - bd);
        else
            h = Round(2.0 * HlsMax / 3.0 + gd - rd);
        if (h < 0)
            h += HlsMax;
        if (h > HlsMax)
            h -= HlsMax;
    }
    return static_cast<TColor>(h | (l << 8) | (s << 16));
}

TRect FitRect(const TRect& source, const TRect& bounds) {
    const int sw = source.Width(), sh = source.Height();
    if (sw == 0 || sh == 0)
        return {bounds.Left, bounds.Top, bounds.Left, bounds.Top};
    // The smaller ratio keeps the source's proportions, truncated and anchored top-left: 200 by
    // 100 into 50 by 50 gives k 0.25 and 50 by 25.
    const double k = std::min(static_cast<double>(bounds.Width()) / sw,
                              static_cast<double>(bounds.Height()) / sh);
    const int w = static_cast<int>(std::trunc(sw * k));
    const int h = static_cast<int>(std::trunc(sh * k));
    return {bounds.Left, bounds.Top, bounds.Left + w, bounds.Top + h};
}

TQVXPlacement QVXPlacement(const TRect& target, int sw, int sh, TQVXDrawFlags flags) {
    TQVXPlacement p;
    const int tw = target.Width(), th = target.Height();
    p.Rect = {target.Left, target.Top, target.Left + sw, target.Top + sh};
    // The flags are applied in order, and each later one overwrites Mode: stretch replaces the
    // centred rectangle, and tile keeps whichever rectangle came before.
    if (flags & dfCenter) {
        p.Mode = plCentered;
        // Integer division cuts toward zero, as the placement wants.
        const int x = target.Left + (tw - sw) / 2;
        const int y = target.Top + (th - sh) / 2;
        p.Rect = {x, y, x + sw, y + sh};
    }
    if (flags & dfStretch) {
        p.Mode = plStretched;
        p.Rect = target;
        const bool keepWidth = (flags & dfKeepWidth) != 0;
        const bool keepHeight = (flags & dfKeepHeight) != 0;
        if ((keepWidth || keepHeight) && (sw == 0 || sh == 0)) {
            // The proportion of a source without width or height is not defined.
            p.Rect = {target.Left, target.Top, target.Left, target.Top};
        } else if (keepWidth && keepHeight) {
            const TRect fit = FitRect({0, 0, sw, sh}, {0, 0, tw, th});
            p.Rect = {target.Left, target.Top, target.Left + fit.Width(),
                      target.Top + fit.Height()};
        } else if (keepWidth) {
            // The height follows the width's scale: tw 200, sw 100, sh 30 gives 60.
            const int h = static_cast<int>(Round(static_cast<double>(tw) / sw * sh));
            p.Rect = {target.Left, target.Top, target.Left + tw, target.Top + h};
        } else if (keepHeight) {
            const int w = static_cast<int>(Round(static_cast<double>(th) / sh * sw));
            p.Rect = {target.Left, target.Top, target.Left + w, target.Top + th};
        }
    }
    if (flags & dfTile) {
        p.Mode = plTiled;
        if (sw != 0 && sh != 0) {
            // th 100 and sh 30 give 100/30+2 = 5 rows.
            p.Rows = th / sh + 2;
            p.Columns = tw / sw + 2;
        }
    }
    p.Nothing = sw == 0 || sh == 0 || p.Rect.Width() == 0 || p.Rect.Height() == 0;
    return p;
}

} // namespace qvx
