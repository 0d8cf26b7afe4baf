// Feeds arbitrary text to the readers of stored values: none may fail other than with a
// conversion error, and what the writers produce reads back unchanged.
#include <core/QVXProcs.h>
#include <core/QVXStrings.h>

#include <platform/base/Exceptions.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Both readings of the input: 8-bit text and UTF-16 units.
    const String ansi = FromAnsi(bytes);
    String units(size / 2, u'\0');
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = static_cast<char16_t>(data[i] | data[i + 1] << 8);

    for (const String& text : {ansi, units}) {
        try {
            const String decoded = DecodePrintable(text);
            if (ToAnsi(decoded).size() > text.size())
                std::abort();
        } catch (const EConvertError&) {
        }
        try {
            StrToInt(text);
        } catch (const EConvertError&) {
        }
        HexStrToIntDef(text, 0);
        StrToRect(text);
        StrToPoint(text);
        TFontDesc font;
        try {
            StrToFont(text, font);
        } catch (const EConvertError&) {
        }
        try {
            StringToColor(text);
        } catch (const EConvertError&) {
        }
        if (UpperText(text).size() != text.size() || LowerText(text).size() != text.size())
            std::abort();
        ReplaceAllText(text, text.substr(0, text.size() % 3), u"<br>");

        // Writers and readers agree.
        const String ansiForm = FromAnsi(ToAnsi(text));
        if (DecodePrintable(EncodePrintable(text)) != ansiForm)
            std::abort();
        const auto key = static_cast<std::uint16_t>(size * 31);
        if (DecodeKeyed(EncodeKeyed(text, key), key) != ansiForm)
            std::abort();
    }
    try {
        HexStrToInt(bytes);
    } catch (const EConvertError&) {
    }
    return 0;
}
