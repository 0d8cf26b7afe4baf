/*
 * Turns parsed items into short strings the tests compare, and picks the measurers the
 * parameterised tests run with. Describe gives every item a token in item order. Lines reports
 * only breaks as width, height and baseline. The measurer helpers add GDI only in Windows builds,
 * so other builds run with the fixed measurer alone.
 */
#include "HTMLTestSupport.h"

#include <core/QVXStrings.h>

namespace qvx::test {

// Tokens are space-separated in item order. Text items are quoted, images and variables show their
// text, list items show their number, indents their width, inputs their name and controls their
// class.
std::string Describe(const TQVXHTMLData& data) {
    std::string out;
    for (const TQVXHTMLItem* item : data.Items()) {
        if (!out.empty())
            out += ' ';
        switch (item->GetItemType()) {
        case hitChar:
            out += '"' + U8(item->GetText()) + '"';
            // Only empty text items show their width, giving tokens like "\"\"14" for a tab or
            // "\"\"1" at a link start. Unmeasured items show no width.
            if (item->GetText().empty() && item->GetTextWidthCache() != kQVXHTMLNotMeasured)
                out += std::to_string(item->GetTextWidthCache());
            break;
        case hitSoftBreak:
            out += "S";
            break;
        case hitBreak:
            out += "B";
            break;
        case hitPara:
            out += "P";
            break;
        case hitBitmap:
            out += "IMG" + U8(item->GetText());
            break;
        case hitHR:
            out += "HR";
            break;
        case hitLI:
            out +=
                "LI" + std::to_string(static_cast<const TQVXHTMLBreakItem*>(item)->GetListItemN());
            break;
        case hitUL:
            out += "UL";
            break;
        case hitOL:
            out += "OL";
            break;
        case hitIndent:
            out += "IND" + std::to_string(item->GetGivenWidth());
            break;
        case hitInput:
            out += "IN" + U8(static_cast<const TQVXHTMLInputItem*>(item)->GetName());
            break;
        case hitControl:
            out += "CTL" + U8(static_cast<const TQVXHTMLControlItem*>(item)->GetControlClass());
            break;
        case hitVar:
            out += '{' + U8(item->GetText()) + '}';
            break;
        }
    }
    return out;
}

// Items other than breaks are skipped. Each break prints as width "x" height "/" baseline.
std::string Lines(const TQVXHTMLData& data) {
    std::string out;
    for (const TQVXHTMLItem* item : data.Items()) {
        if (!item->IsBreak())
            continue;
        if (!out.empty())
            out += ' ';
        out += std::to_string(item->GetLayoutWidth()) + 'x' +
               std::to_string(item->GetLayoutHeight()) + '/' +
               std::to_string(static_cast<const TQVXHTMLBreakItem*>(item)->GetBaseLine());
    }
    return out;
}

std::vector<TMeasurerKind> MeasurerKinds() {
#ifdef _WIN32
    return {TMeasurerKind::Fixed, TMeasurerKind::Gdi};
#else
    return {TMeasurerKind::Fixed};
#endif
}

std::unique_ptr<IQVXHTMLMeasurer> MakeMeasurer(TMeasurerKind kind) {
#ifdef _WIN32
    if (kind == TMeasurerKind::Gdi)
        return std::make_unique<TQVXGdiMeasurer>();
#endif
    (void)kind;
    return std::make_unique<TQVXFixedMeasurer>();
}

// Gives gtest a readable suffix for each measurer parameter.
std::string KindName(const ::testing::TestParamInfo<TMeasurerKind>& info) {
    return info.param == TMeasurerKind::Gdi ? "Gdi" : "Fixed";
}

} // namespace qvx::test
