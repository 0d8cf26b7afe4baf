// What the HTML engine's tests share.
//
//   Describe       the items of a data object on one line: P paragraph, S soft break, B line
//                  break, LI<n> list item, UL, OL, HR, IND<width>, IMG<source>, IN<name>,
//                  CTL<class>, {value} for a variable, "text" for a run (a tab stop shows as
//                  "" with its width: ""20)
//   Lines          the line metrics after layout: "<width>x<height>/<baseline>" per break item
//   TMeasurerKind  the measurers the suites run against: the fixed one everywhere, the
//                  platform's (GDI) in the Windows build
//   TReMeasuring   wraps a measurer and measures whole texts every time (no ExtendWidth):
//                  the reference the incremental measuring must match
//   TCounting      wraps a measurer and counts its calls
#pragma once

#include <html/QVXHTMLUnit.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qvx::test {

std::string Describe(const TQVXHTMLData& data);
std::string Lines(const TQVXHTMLData& data);
inline std::string U8(StringView text) {
    return ToUtf8(text);
}

enum class TMeasurerKind { Fixed, Gdi };
std::vector<TMeasurerKind> MeasurerKinds();
std::unique_ptr<IQVXHTMLMeasurer> MakeMeasurer(TMeasurerKind kind);
std::string KindName(const ::testing::TestParamInfo<TMeasurerKind>& info);

class TReMeasuring : public IQVXHTMLMeasurer {
public:
    explicit TReMeasuring(std::unique_ptr<IQVXHTMLMeasurer> inner) : m_inner(std::move(inner)) {}
    std::int32_t TextWidth(const TFontDesc& font, StringView text) override {
        return m_inner->TextWidth(font, text);
    }
    TQVXTextMetrics Metrics(const TFontDesc& font) override { return m_inner->Metrics(font); }
    std::int32_t PixelsPerInch() const override { return m_inner->PixelsPerInch(); }

private:
    std::unique_ptr<IQVXHTMLMeasurer> m_inner;
};

class TCounting : public IQVXHTMLMeasurer {
public:
    explicit TCounting(std::unique_ptr<IQVXHTMLMeasurer> inner) : m_inner(std::move(inner)) {}
    std::int32_t TextWidth(const TFontDesc& font, StringView text) override {
        ++TextWidthCalls;
        MeasuredUnits += text.size();
        return m_inner->TextWidth(font, text);
    }
    std::int32_t ExtendWidth(const TFontDesc& font, StringView head, std::int32_t headWidth,
                             StringView tail) override {
        ++ExtendWidthCalls;
        MeasuredUnits += tail.size();
        return m_inner->ExtendWidth(font, head, headWidth, tail);
    }
    TQVXTextMetrics Metrics(const TFontDesc& font) override { return m_inner->Metrics(font); }
    std::int32_t PixelsPerInch() const override { return m_inner->PixelsPerInch(); }

    int TextWidthCalls = 0;
    int ExtendWidthCalls = 0;
    std::size_t MeasuredUnits = 0;

private:
    std::unique_ptr<IQVXHTMLMeasurer> m_inner;
};

// A renderer on the fixed measurer and a parse helper.
class HTMLFixture : public ::testing::Test {
protected:
    TQVXHTMLRender Render{std::make_unique<TQVXFixedMeasurer>()};
    TQVXHTMLData& Data() { return *Render.GetData(); }
    std::string Parse(StringView text, std::int32_t maxWidth = 0, bool autoWrap = false) {
        Render.PrepareText(String(text), maxWidth, autoWrap);
        return Describe(Data());
    }
};

} // namespace qvx::test
