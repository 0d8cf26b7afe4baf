#include <taskdialog/QVXTaskDialogLayout.h>

#include <platform/FontDesc.h>

#include <algorithm>
#include <cstdlib>

namespace qvx {

int TTaskDialogScale::operator()(int pixels) const {
    return Dpi == 96 ? pixels : MulDivRound(pixels, Dpi, 96);
}

TTaskDialogIconSizes TaskDialogIconSizes(int dpi) {
    // Rounded to the nearest pixel first, then snapped to the sizes icons come in.
    const double factor = dpi / 96.0;
    const int large = static_cast<int>(factor * 32 + 0.5);
    const int small = static_cast<int>(factor * 16 + 0.5);
    return {large >= 64 ? 64 : large >= 48 ? 48 : 32, small >= 24 ? 24 : small >= 20 ? 20 : 16};
}

TTaskDialogButtonPlacement PlaceTaskDialogButtons(const TTaskDialogButtonInput& input) {
    const TTaskDialogScale& s = input.Scale;
    const int gap = s(5);
    TTaskDialogButtonPlacement placement;
    int edge = input.ClientWidth;
    for (const int width : input.CommonWidths) {
        edge -= width + gap;
        placement.CommonLefts.push_back(edge);
    }
    // Push buttons are placed from the last entry to the first, so they read in record order.
    placement.PushLefts.resize(input.PushWidths.size());
    for (std::size_t i = input.PushWidths.size(); i-- > 0;) {
        edge -= input.PushWidths[i] + gap;
        placement.PushLefts[i] = edge;
    }

    int clientWidth = input.ClientWidth;
    if (input.HasExpandoAndVerification && input.ExpandoAndVerificationRight > edge)
        clientWidth += input.ExpandoAndVerificationRight - edge;
    if (edge < 0)
        clientWidth += -edge + s(10);
    const int shift = std::abs(clientWidth - input.ClientWidth);
    for (int& left : placement.CommonLefts)
        left += shift;
    for (int& left : placement.PushLefts)
        left += shift;
    placement.ClientWidth = clientWidth;
    return placement;
}

TTaskDialogHorizontal LayoutTaskDialogHorizontal(const TTaskDialogHorizontalInput& input) {
    const TTaskDialogScale& s = input.Scale;
    const int padding = s(10);
    TTaskDialogHorizontal out;
    out.LeftMargin = input.LeftMargin;
    if (input.MainIconVisible) {
        out.MainIconLeft = padding;
        out.CalculatedWidth = input.ClientWidth - 2 * padding - input.MainIconWidth;
        if (out.LeftMargin < input.MainIconWidth)
            out.LeftMargin += input.MainIconWidth;
    } else {
        out.CalculatedWidth = input.ClientWidth - 2 * padding;
        out.LeftMargin = padding;
    }
    out.TextLeft = out.LeftMargin + padding;
    out.TextWidth = out.CalculatedWidth - padding;
    out.RadioLeft = out.TextLeft + s(8);
    out.RadioWidth = out.TextWidth;

    // The strips sit inside the window's one-pixel frame.
    out.StripLeft = 1;
    out.StripWidth = input.ClientWidth - 2;

    out.FooterIconLeft = padding;
    out.FooterTextWidth = out.StripWidth - 2 * padding;
    if (input.FooterIconVisible) {
        out.FooterTextLeft = input.FooterIconWidth + 2 * padding;
        out.FooterTextWidth -= input.FooterIconWidth + padding;
    } else {
        out.FooterTextLeft = padding;
    }
    out.ExpandedPanelTextLeft = s(10);
    out.ExpandedPanelTextWidth = out.StripWidth - s(20);
    return out;
}

TTaskDialogVertical LayoutTaskDialogVertical(const TTaskDialogVerticalInput& input) {
    const TTaskDialogScale& s = input.Scale;
    const int gap = s(13);
    TTaskDialogVertical out;
    out.MainIconTop = s(10);
    out.MainInstructionTop = s(10);
    int y = out.MainInstructionTop + input.MainInstructionHeight;

    out.ContentTop = y + gap;
    y = out.ContentTop + input.ContentHeight;

    if (!input.ExpandFooterArea && (input.Expanded || input.ExpandedByDefault)) {
        out.ExpandedTextOnForm = true;
        out.ExpandedTextTop = y + gap;
        y = out.ExpandedTextTop + input.ExpandedTextHeight;
    }
    if (input.ProgressShown) {
        out.ProgressTop = y + gap;
        y = out.ProgressTop + input.ProgressHeight + gap;
    }
    for (const TTaskDialogRadioInput& radio : input.Radios) {
        const int height = radio.SingleLineHeight * (radio.CaptionLength / 70 + 1);
        out.RadioTops.push_back(y);
        out.RadioHeights.push_back(height);
        y += height + s(5);
    }

    out.ButtonPanelHeight = input.ExpandoHeight + input.CheckBoxHeight + s(22);
    y += s(12);
    for (const int height : input.CommandLinkHeights) {
        out.CommandLinkTops.push_back(y);
        y += height;
    }
    out.ButtonTop = s(11);
    out.ButtonPanelTop = y + gap;

    const int checkBoxBlock = input.CheckBoxVisible ? input.CheckBoxHeight + s(5) : 0;
    out.ExpandoTop = (out.ButtonPanelHeight - (input.ExpandoHeight + checkBoxBlock)) / 2;
    out.CheckBoxTop = input.ExpandoVisible ? out.ExpandoTop + input.ExpandoHeight + s(5)
                                           : (out.ButtonPanelHeight - input.CheckBoxHeight) / 2;
    y = out.ButtonPanelTop + out.ButtonPanelHeight;

    if (input.FooterVisible) {
        out.FooterPanelTop = y;
        out.FooterPanelHeight = input.FooterTextHeight + s(22);
        y += out.FooterPanelHeight;
        out.FooterTextTop = (out.FooterPanelHeight - input.FooterTextHeight) / 2;
        out.FooterIconTop = (out.FooterPanelHeight - input.FooterIconHeight) / 2;
    }
    if (input.ExpandFooterArea && input.Expanded) {
        out.ExpandedPanelShown = true;
        out.ExpandedPanelHeight = input.ExpandedTextHeight + s(22);
        out.ExpandedPanelTop = y;
        y += out.ExpandedPanelHeight;
        out.ExpandedPanelTextTop = (out.ExpandedPanelHeight - input.ExpandedTextHeight) / 2;
    }
    out.ClientHeight = y + 1;
    return out;
}

String TaskDialogClipboardText(const TTaskDialogTextParts& parts) {
    const String separator(27, u'-');
    const String newLine = u"\r\n";
    String buttons;
    for (const String& caption : parts.ButtonCaptions) {
        if (!buttons.empty())
            buttons += u' ';
        for (const char16_t ch : caption) {
            if (ch != u'&')
                buttons += ch;
        }
    }
    String text = separator;
    const String& buttonLine = buttons;
    for (const String* section : {&parts.Caption, &parts.MainInstruction, &parts.Content,
                                  &buttonLine, &parts.ExpandedText, &parts.Footer}) {
        text += newLine;
        text += *section;
        text += newLine;
        text += separator;
    }
    return text;
}

} // namespace qvx
