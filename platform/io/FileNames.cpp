#include <platform/io/FileNames.h>

#include <platform/base/Exceptions.h>

namespace qvx {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

} // namespace

String FileNameFromBytes(std::string_view bytes) {
    String out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8: their bytes are
        // escaped one by one, which keeps them apart from the characters they would spell.
        const int length = DecodeUtf8(bytes, i, cp);
        if (length == 0) {
            // Only bytes from 0x80 on can be invalid: ASCII always decodes.
            out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string FileNameToBytes(StringView name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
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
