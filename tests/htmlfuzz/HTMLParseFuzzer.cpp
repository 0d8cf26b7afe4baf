// Feeds arbitrary text and wrap widths to the HTML parser on the fixed measurer.
//
// Input: one byte of flags (bit 0 wrap, bit 1 read the rest as UTF-16 units, bit 2 answer the
// events), two bytes of signed width, then the text (bytes as Latin-1 characters, or UTF-16).
// Checked: the parse never raises; every focusable entry is a live item of the list; a
// non-empty list starts with a paragraph; growing runs a character at a time wraps exactly as
// measuring whole runs does; the generated markup parses again.
#include <html/QVXHTMLUnit.h>

#include <platform/base/Exceptions.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

using namespace qvx;

namespace {

class TReMeasuring : public TQVXFixedMeasurer {
public:
    // No ExtendWidth: every growth measures the whole run again.
    std::int32_t ExtendWidth(const TFontDesc& font, StringView head, std::int32_t headWidth,
                             StringView tail) override {
        return IQVXHTMLMeasurer::ExtendWidth(font, head, headWidth, tail);
    }
};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

String Describe(const TQVXHTMLData& data) {
    String out;
    for (const TQVXHTMLItem* item : data.Items()) {
        out += static_cast<char16_t>(u'A' + item->GetItemType());
        out += item->GetText();
        out += IntToStr(item->GetLayoutWidth()) + u"x" + IntToStr(item->GetLayoutHeight());
        out += u'|';
    }
    return out;
}

void Answer(TQVXHTMLRender& render) {
    render.OnVariableNeeded = [](TObject*, const String& name, String& value) {
        if (name == u"fail")
            throw std::runtime_error("variable");
        value = name + name;
    };
    render.OnImageNeededEx = [](TObject*, const String& src, TQVXHTMLPicture& picture) {
        picture.SetSize(static_cast<std::int32_t>(src.size()) * 3, 9);
        if (src == u"fail")
            throw std::runtime_error("picture");
    };
    render.OnTagFound = [](TObject*, String& tag, TQVXHTMLItem& item,
                           std::unique_ptr<TStringList>& params, bool, bool) {
        if (tag == u"fail")
            throw EConvertError(u"tag");
        if (tag == u"rename")
            tag = u"b";
        if (tag == u"drop")
            params.reset();
        if (tag == u"grow")
            item.AppendText(u"grown ");
    };
}

void CheckData(const TQVXHTMLData& data) {
    Check(!data.IsParsing());
    for (const TQVXHTMLItem* item : data.ControlsArray())
        Check(data.IndexOfItem(item) >= 0 && item->GetOwner() == &data);
    if (data.GetItemCount() > 0)
        Check(data.GetItem(1)->GetItemType() == hitPara);
    for (const TQVXHTMLItem* item : data.Items())
        Check(item->GetOwner() == &data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 3)
        return 0;
    const std::uint8_t flags = bytes[0];
    const auto width = static_cast<std::int16_t>(bytes[1] | bytes[2] << 8);
    bytes += 3;
    size -= 3;
    String text;
    if (flags & 2) {
        for (std::size_t i = 0; i + 1 < size; i += 2)
            text += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    } else {
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<char16_t>(bytes[i]);
    }
    const bool wrap = (flags & 1) != 0;

    TQVXHTMLRender render(std::make_unique<TQVXFixedMeasurer>());
    TQVXHTMLRender reference(std::make_unique<TReMeasuring>());
    if (flags & 4) {
        Answer(render);
        Answer(reference);
    }
    render.PrepareText(text, width, wrap);
    reference.PrepareText(text, width, wrap);
    CheckData(*render.GetData());
    Check(Describe(*render.GetData()) == Describe(*reference.GetData()));

    const String html = render.GetData()->GenerateHTML();
    render.AsText();
    render.PrepareText(html, width, wrap);
    CheckData(*render.GetData());
    return 0;
}
