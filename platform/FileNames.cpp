/*
 * Converts file names between bytes and UTF-16 so that any byte string comes back unchanged from
 * the round trip. Valid UTF-8 sequences decode to code points, and each byte of an invalid one
 * becomes the lone unit 0xDC00 plus that byte. FileNameToBytes reverses this: surrogate pairs and
 * other units encode as UTF-8, lone units from U+DC80 to U+DCFF give back their byte, and any
 * other lone surrogate throws EConvertError.
 */
#include <platform/FileNames.h>

#include <platform/Exceptions.h>

namespace qvx {

namespace {

// An invalid byte b, always 0x80 or above, becomes 0xDC00 + b, from U+DC80 to U+DCFF: low
// surrogates that decoding valid UTF-8 never leaves standing alone.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at text[i] (1 to 4) and its code point, or 0.
int DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    int extra = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 could only begin overlong two-byte forms, and leads from 0xF5 up only values
    // past U+10FFFF, so they fail at once.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        min = 0x10000;
    } else {
        return 0;
    }
    // Every continuation byte must lie inside text: a lead at the last byte with extra 1 leaves
    // size - i equal to 1 and fails.
    if (text.size() - i <= static_cast<std::size_t>(extra))
        return 0;
    // Keeps the lead's payload bits with mask 0x1F, 0x0F or 0x07; e.g. E2 82 AC gives 0x2, then
    // 0x82, then 0x20AC.
    char32_t value = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8: their bytes are
    // escaped one by one, which keeps them apart from the characters they would spell.
    if (value < min || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    cp = value;
    return extra + 1;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

String FileNameFromBytes(std::string_view bytes) {
    String out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int length = DecodeUtf8(bytes, i, cp);
        if (length == 0) {
            // Only bytes from 0x80 on can be invalid: ASCII always decodes.
            out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // Supplementary code points become a surrogate pair: U+1F600 leaves 0xF600, giving
            // 0xD83D from its top ten bits and 0xDE00 from the low ten.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string FileNameToBytes(StringView name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i];
        // The pair test comes first, so the low half of a pair, which may lie in U+DC80..U+DCFF,
        // is not read back as an escaped byte.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            // An unpaired escape gives back its byte; lone units from U+DC00 to U+DC7F are not
            // escapes and throw below.
            out += static_cast<char>(unit - kEscapeBase);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            throw EConvertError(u"The file name holds the lone surrogate U+" + FromUtf8([&] {
                                    static const char digits[] = "0123456789ABCDEF";
                                    std::string hex;
                                    for (int shift = 12; shift >= 0; shift -= 4)
                                        hex += digits[(unit >> shift) & 0xF];
                                    return hex;
                                }()) +
                                u", which no file name on this system can hold");
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace qvx
