// The emulated dialog's geometry, without a window: a few pages checked pixel by pixel, then a
// table of pages at four resolutions checked against the rules every page must keep.
#include <taskdialog/QVXTaskDialogLayout.h>

#include <html/QVXHTMLMeasurer.h>
#include <platform/graphics/Dpi.h>
#include <platform/graphics/FontDesc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace qvx;

namespace {

// Widths and heights that scale exactly with the resolution: the font's size at 96 dpi is taken
// back from its height, so a page at 144 dpi measures exactly 1.5 times its 96-dpi self.
// Body text (11 px at 96 dpi): 6 px a character, 12 px a line.
class TScalingMeasurer : public IQVXHTMLMeasurer {
public:
    // The measurer's widths and heights depend only on a font's 96-dpi size and m_dpi. It keeps no
    // other state, so one instance can serve any number of layouts at its resolution.
    explicit TScalingMeasurer(int dpi) : m_dpi(dpi) {}
    // Recovers the font's size at 96 dpi from its pixel height, whatever the height's sign,
    // rounding to the nearest whole pixel: a height of -18 at 144 dpi gives 18 * 96 / 144 = 12.
    int Base(const TFontDesc& font) const {
        return static_cast<int>(std::lround(std::abs(font.Height) * 96.0 / m_dpi));
    }
    // Half the 96-dpi size plus one, then scaled with integer division. The 11-pixel body font
    // gives 6 at 96 dpi, 9 at 144 and 12 at 192. At 120 dpi it gives 6 * 120 / 96 = 7, with the
    // 7.5 truncated. The 15-pixel main instruction font gives 8 at 96 dpi.
    int Advance(const TFontDesc& font) const { return (Base(font) / 2 + 1) * m_dpi / 96; }
    // Every character costs the same advance, so a text's width is its length times that advance;
    // "one two" in the body font is 7 * 6 = 42 pixels at 96 dpi.
    std::int32_t TextWidth(const TFontDesc& font, StringView text) override {
        return Advance(font) * static_cast<std::int32_t>(text.size());
    }
    // The line height is the 96-dpi size plus one, scaled: 12 for the body font and 16 for the
    // main instruction's at 96 dpi, which are the line heights the tests below expect. The other
    // three values are a quarter of that height, the advance and twice the advance.
    TQVXTextMetrics Metrics(const TFontDesc& font) override {
        const int height = (Base(font) + 1) * m_dpi / 96;
        return {height, height / 4, Advance(font), 2 * Advance(font)};
    }
    std::int32_t PixelsPerInch() const override { return m_dpi; }

private:
    int m_dpi;
};

// One common OK button on a 1280 by 1024 work area with a 6 by 25 pixel frame, each scaled by
// integer division. At 120 dpi the frame is therefore 7 by 31, with the 7.5 and 31.25 truncated.
// Fields a test sets afterwards override these.
TTaskDialogDescription Page(int dpi = 96) {
    TTaskDialogDescription d;
    d.Dpi = dpi;
    d.WorkArea = {0, 0, 1280 * dpi / 96, 1024 * dpi / 96};
    d.NonClient = {6 * dpi / 96, 25 * dpi / 96};
    d.CommonButtons = {u"OK"};
    return d;
}

// The rectangles are half-open: their right and bottom edges lie outside. Two rectangles that only
// touch, one's Right equal to the other's Left, do not overlap.
bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
// Inclusive on every side, so a rectangle equal to its container counts as inside.
bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top &&
           inner.Bottom <= outer.Bottom;
}
// A rectangle with zero or negative width or height counts as absent. The layout gives missing
// parts such rectangles (the footer strip without a footer, for instance), and the checks below
// skip them.
bool Empty(const TRect& r) {
    return r.Width() <= 0 || r.Height() <= 0;
}
std::string Show(const TRect& r) {
    return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " - " +
           std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
}

} // namespace

// At 96 dpi, with no width asked for, the client is 444 pixels wide. The text column starts 20
// pixels in and stops 10 short of the right edge, at 434.
TEST(TaskDialogLayout, TextColumnWithAndWithoutMainIcon) {
    TScalingMeasurer m(96);
    TTaskDialogDescription d = Page();
    d.MainInstruction = {u"Main"};
    d.Content = {u"Content"};
    TTaskDialogGeometry g = LayoutTaskDialog(d, m);
    EXPECT_EQ(g.Client.cx, 444);
    EXPECT_EQ(g.MainInstruction.Rect.Left, 20);
    EXPECT_EQ(g.MainInstruction.Rect.Width(), 444 - 30);
    EXPECT_EQ(g.Content.Rect.Left, 20);

    // With the 32-pixel icon at (10,10), the column starts 10 pixels past the icon's right edge,
    // at 52. It still ends at 434, since 52 + 382 = 434.
    d.MainIcon = true;
    g = LayoutTaskDialog(d, m);
    EXPECT_EQ(g.MainIcon, (TRect{10, 10, 42, 42}));
    EXPECT_EQ(g.MainInstruction.Rect.Left, 52);
    EXPECT_EQ(g.MainInstruction.Rect.Width(), 444 - 62);
    // Laid out again, the column stays where it is (it used to creep by the icon's width).
    EXPECT_EQ(LayoutTaskDialog(d, m).Content.Rect, g.Content.Rect);
}

// The button strip leaves one pixel on each side of the 444-pixel client, running from 1 to 443.
// The footer strip sits directly under it with its text inset 10 pixels on both sides, and the
// client ends one pixel below the last strip.
TEST(TaskDialogLayout, StripsAndFooter) {
    TScalingMeasurer m(96);
    TTaskDialogDescription d = Page();
    d.Footer = {u"Footer"};
    TTaskDialogGeometry g = LayoutTaskDialog(d, m);
    EXPECT_EQ(g.ButtonStrip.Left, 1);
    EXPECT_EQ(g.ButtonStrip.Width(), 442);
    EXPECT_EQ(g.FooterStrip.Left, 1);
    EXPECT_EQ(g.FooterStrip.Top, g.ButtonStrip.Bottom);
    EXPECT_EQ(g.FooterText.Rect.Left, 11);
    EXPECT_EQ(g.FooterText.Rect.Right, 443 - 10);
    EXPECT_EQ(g.Client.cy, g.FooterStrip.Bottom + 1);

    // The 16-pixel footer icon takes the text's old start at 11 and pushes the text 10 pixels past
    // the icon's right edge, to 37.
    d.FooterIcon = true;
    g = LayoutTaskDialog(d, m);
    EXPECT_EQ(g.FooterIcon.Left, 11);
    EXPECT_EQ(g.FooterIcon.Width(), 16);
    EXPECT_EQ(g.FooterText.Rect.Left, 11 + 16 + 10);

    // No footer text: no footer strip.
    d.Footer = {};
    g = LayoutTaskDialog(d, m);
    EXPECT_TRUE(Empty(g.FooterStrip));
    EXPECT_EQ(g.Client.cy, g.ButtonStrip.Bottom + 1);
}

// Push buttons and common buttons share one index space: the two custom buttons are 0 and 1, then
// OK and Cancel are 2 and 3. A row lists its indexes left to right.
TEST(TaskDialogLayout, ButtonsReadLeftToRightAndWidenToTheirCaptions) {
    TScalingMeasurer m(96);
    TTaskDialogDescription d = Page();
    d.Buttons = {u"&First", u"Save all changes"};
    d.CommonButtons = {u"OK", u"Cancel"};
    const TTaskDialogGeometry g = LayoutTaskDialog(d, m);
    ASSERT_EQ(g.ButtonRows.size(), 1u);
    EXPECT_EQ(g.ButtonRows[0], (std::vector<int>{0, 1, 2, 3}));
    // 75 pixels at least (50 dialog units of a 6-pixel font); else the caption and 16.
    EXPECT_EQ(g.PushButtons[0].Rect.Width(), 75);
    EXPECT_EQ(g.PushButtons[1].Rect.Width(), 16 * 6 + 16);
    // The rightmost button ends 10 pixels inside the strip's right edge, which is at 443.
    EXPECT_EQ(g.CommonButtons[1].Rect.Right, 443 - 10);
    // The comparisons are strict, so neighbouring buttons leave a gap rather than sharing an edge.
    EXPECT_LT(g.PushButtons[0].Rect.Right, g.PushButtons[1].Rect.Left);
    EXPECT_LT(g.PushButtons[1].Rect.Right, g.CommonButtons[0].Rect.Left);
    EXPECT_LT(g.CommonButtons[0].Rect.Right, g.CommonButtons[1].Rect.Left);
}

// Twelve custom buttons plus OK make 13 indexes. The loop checks that each appears once, in
// reading order, across all the rows.
TEST(TaskDialogLayout, ButtonsThatDoNotFitWrapIntoRows) {
    TScalingMeasurer m(96);
    TTaskDialogDescription d = Page();
    for (int i = 0; i < 12; ++i)
        d.Buttons.push_back(u"Button " + IntToStr(i));
    const TTaskDialogGeometry g = LayoutTaskDialog(d, m);
    // The window keeps its width (it used to grow to 970 pixels); the buttons take rows.
    EXPECT_EQ(g.Client.cx, 444);
    ASSERT_GT(g.ButtonRows.size(), 1u);
    int expected = 0;
    for (const std::vector<int>& row : g.ButtonRows)
        for (const int index : row)
            EXPECT_EQ(index, expected++);
    EXPECT_EQ(expected, 13);
}

// At 96 dpi the vertical gaps are 13 pixels. The instruction's 16-pixel line sits at 10 and the
// content at 39. The content's text is split at the CR LF into two 12-pixel lines, and the strip
// follows 13 pixels below it.
TEST(TaskDialogLayout, VerticalStackAndStrips) {
    TScalingMeasurer m(96);
    TTaskDialogDescription d = Page();
    d.MainInstruction = {u"Main"};
    d.Content = {u"One\r\nTwo"};
    d.ExpandedInformation = {u"More"};
    d.VerificationText = u"Check";
    const TTaskDialogGeometry g = LayoutTaskDialog(d, m);
    EXPECT_EQ(g.MainInstruction.Rect.Top, 10);
    EXPECT_EQ(g.MainInstruction.Rect.Height(), 16); // one line of the 15-pixel font
    EXPECT_EQ(g.Content.Rect.Top, 10 + 16 + 13);
    EXPECT_EQ(g.Content.Lines, (std::vector<String>{u"One", u"Two"}));
    EXPECT_EQ(g.Content.Rect.Height(), 24);
    EXPECT_EQ(g.ButtonStrip.Top, g.Content.Rect.Bottom + 13);
    // The expando button beside the buttons, the check box below it, both clear of them.
    EXPECT_EQ(g.Expando.Left, 11);
    EXPECT_EQ(g.Verification.Rect.Top, g.Expando.Bottom + 5);
    EXPECT_TRUE(Empty(g.ExpandedText.Rect)); // collapsed
}

// The same page is laid out three ways (collapsed, expanded on the form, expanded below the
// footer), and each expanded layout is measured against the collapsed one.
TEST(TaskDialogLayout, ExpandedInformationOnTheFormOrBelowTheFooter) {
    TScalingMeasurer m(96);
    TTaskDialogDescription d = Page();
    d.Content = {u"Content"};
    d.ExpandedInformation = {u"Expanded information"};
    d.Footer = {u"Footer"};
    const TTaskDialogGeometry collapsed = LayoutTaskDialog(d, m);
    d.Expanded = true;
    const TTaskDialogGeometry onForm = LayoutTaskDialog(d, m);
    EXPECT_FALSE(onForm.ExpandedTextInStrip);
    EXPECT_EQ(onForm.ExpandedText.Rect.Top, collapsed.Content.Rect.Bottom + 13);
    // On the form, the expanded text adds a 13-pixel gap and its one 12-pixel line to the client.
    EXPECT_EQ(onForm.Client.cy, collapsed.Client.cy + 13 + 12);

    d.ExpandFooterArea = true;
    const TTaskDialogGeometry below = LayoutTaskDialog(d, m);
    EXPECT_TRUE(below.ExpandedTextInStrip);
    // Below the footer, the expanded strip starts at the collapsed client height minus one. The
    // client grows by one 12-pixel line and 22 pixels of padding, 11 of which are above the text.
    EXPECT_EQ(below.ExpandedStrip.Top, collapsed.Client.cy - 1);
    EXPECT_EQ(below.Client.cy, collapsed.Client.cy + 12 + 22);
    EXPECT_EQ(below.ExpandedText.Rect.Top, below.ExpandedStrip.Top + 11);
    // At the strip's width, not one character a line.
    EXPECT_EQ(below.ExpandedText.Lines, (std::vector<String>{u"Expanded information"}));
}

// The progress bar, and then the first radio button, each follow the previous element with a
// 13-pixel gap; the radio captions' boxes start at 28.
TEST(TaskDialogLayout, RadioButtonsWrapTheirCaptions) {
    TScalingMeasurer m(96);
    TTaskDialogDescription d = Page();
    d.Content = {u"Content"};
    d.ProgressBar = true;
    d.RadioButtons = {u"Short", String(150, u'x'), u"Third"};
    const TTaskDialogGeometry g = LayoutTaskDialog(d, m);
    EXPECT_EQ(g.ProgressBar.Top, g.Content.Rect.Bottom + 13);
    ASSERT_EQ(g.RadioButtons.size(), 3u);
    EXPECT_EQ(g.RadioButtons[0].Rect.Top, g.ProgressBar.Bottom + 13);
    EXPECT_EQ(g.RadioButtons[0].Rect.Left, 28);
    EXPECT_EQ(g.RadioButtons[0].Lines, 1);
    // A one-line radio button is 17 pixels high: the 13-pixel glyph plus 4, which is taller than a
    // 12-pixel line plus 4.
    EXPECT_EQ(g.RadioButtons[0].Rect.Height(), 17);
    // 150 characters of 6 pixels in a 386 - 21 pixel caption: 3 lines.
    EXPECT_EQ(g.RadioButtons[1].Lines, 3);
    // Wrapped captions take 12 pixels a line plus 4, so three lines make 40, and the next radio
    // button starts 5 pixels lower.
    EXPECT_EQ(g.RadioButtons[1].Rect.Height(), 3 * 12 + 4);
    EXPECT_EQ(g.RadioButtons[2].Rect.Top, g.RadioButtons[1].Rect.Bottom + 5);
}

TEST(TaskDialogLayout, WidthInDialogUnits) {
    // 50 dialog units of a font whose letters average 6 pixels are 75 pixels; the window's
    // outer width (6 pixels of frame here) is the record's width, 240 units at least: the
    // platform's dialog under Wine gives these client widths.
    TScalingMeasurer m(96);
    // A dialog unit is 6 / 4 = 1.5 pixels across. So 300 units are 450 outer pixels, giving a
    // 444-pixel client, and 400 units give 600 - 6 = 594. The values 100 and 200 are raised to 240
    // units, that is 360 outer pixels and a 354-pixel client. A width of 0 gives 444.
    const struct {
        int cxWidth, client;
    } rows[] = {{0, 444}, {100, 354}, {200, 354}, {300, 444}, {400, 594}};
    for (const auto& row : rows) {
        TTaskDialogDescription d = Page();
        d.CxWidth = row.cxWidth;
        EXPECT_EQ(LayoutTaskDialog(d, m).Client.cx, row.client) << row.cxWidth;
    }
}

TEST(TaskDialogLayout, APageTallerThanTheWorkAreaCutsItsTallestText) {
    TScalingMeasurer m(96);
    TTaskDialogDescription d = Page();
    d.MainInstruction = {u"Main"};
    String content;
    for (int i = 0; i < 400; ++i)
        content += u"Line of the content\r\n";
    d.Content = {content};
    d.Footer = {u"Footer"};
    const TTaskDialogGeometry g = LayoutTaskDialog(d, m);
    // As wide as the work area first; still too tall: the content gives up the rest.
    EXPECT_EQ(g.Client.cx, 1280 - 6);
    EXPECT_TRUE(g.Content.Cut);
    EXPECT_FALSE(g.MainInstruction.Cut);
    EXPECT_EQ(g.Client.cy, 1024 - 25);
    EXPECT_EQ(g.FooterStrip.Bottom, g.Client.cy - 1);
    EXPECT_EQ(g.ButtonStrip.Top, g.Content.Rect.Bottom + 13);
    EXPECT_EQ(g.Window, (TRect{0, 0, 1280, 1024}));
}

// Each row gives a text, a width in pixels and the lines expected with 6-pixel characters. At 42
// pixels "one two" fits exactly, and at 41 it does not. A longer word breaks between characters, 4
// to a line at 24. CR LF, a lone CR and a lone LF each end a line, and an empty line is kept.
// Leading spaces stay, trailing ones go. An empty text gives one empty line, and width 0 still
// puts one character on a line.
TEST(TaskDialogLayout, PlainTextWraps) {
    TScalingMeasurer m(96);
    const TFontDesc font = TaskDialogFonts(96).Body; // 6 pixels a character
    const struct {
        const char16_t* text;
        int width;
        std::vector<String> lines;
    } rows[] = {
        {u"", 60, {u""}},
        {u"one two three", 60, {u"one two", u"three"}},
        {u"one two three", 42, {u"one two", u"three"}},
        {u"one two three", 41, {u"one", u"two", u"three"}},
        {u"abcdefghij", 24, {u"abcd", u"efgh", u"ij"}},
        {u"a\r\nb\rc\nd", 60, {u"a", u"b", u"c", u"d"}},
        {u"a\r\n\r\nb", 60, {u"a", u"", u"b"}},
        {u"  lead", 60, {u"  lead"}},
        {u"tail   ", 60, {u"tail"}},
        {u"x", 0, {u"x"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WrapTaskDialogText(m, font, row.text, row.width), row.lines)
            << ToUtf8(row.text) << " at " << row.width;
}

// TTaskDialogScale turns a 96-dpi constant into pixels at its dpi, rounding halves away from zero.
TEST(TaskDialogLayout, OtherResolutionsScaleEveryConstant) {
    const TTaskDialogScale s{144};
    EXPECT_EQ(s(10), 15);
    EXPECT_EQ(s(13), 20); // 19.5 rounds away from zero
    TScalingMeasurer m(144);
    TTaskDialogDescription d = Page(144);
    d.MainIcon = true;
    d.MainInstruction = {u"Main"};
    const TTaskDialogGeometry g = LayoutTaskDialog(d, m);
    // The whole page follows the 1.5 factor: the 444-pixel client becomes 666 and the 32-pixel
    // icon becomes 48.
    EXPECT_EQ(g.Client.cx, 666);
    EXPECT_EQ(g.MainInstruction.Rect.Top, 15);
    EXPECT_EQ(g.MainIcon.Width(), 48);
    EXPECT_EQ(g.MainInstruction.Rect.Left, 78);      // 52 at 96 dpi, times 1.5
    EXPECT_EQ(g.CommonButtons[0].Rect.Width(), 113); // 75 x 1.5, rounded up
}

// Icon sizes step with the resolution instead of scaling smoothly. At 120 dpi the large icon stays
// 32, at 192 dpi the small icon stays 24, and 72 dpi keeps the 96-dpi sizes.
TEST(TaskDialogLayout, IconSizesFollowTheResolution) {
    const struct {
        int dpi, large, small;
    } rows[] = {{96, 32, 16}, {120, 32, 20}, {144, 48, 24}, {192, 64, 24}, {72, 32, 16}};
    for (const auto& row : rows) {
        const TTaskDialogIconSizes sizes = TaskDialogIconSizes(row.dpi);
        EXPECT_EQ(sizes.Large, row.large) << row.dpi;
        EXPECT_EQ(sizes.Small, row.small) << row.dpi;
    }
}

TEST(TaskDialogLayout, GlyphsFollowTheResolution) {
    // Side, caption start and the room after the caption, rounded as the platform's MulDiv.
    const struct {
        // MulDiv rounds halves away from zero. So 13 * 144 / 96 = 19.5 gives 20 and 17 * 144 / 96
        // = 25.5 gives 26, while at 120 dpi 16.25 and 21.25 round down to 16 and 21.
        int dpi, size, captionLeft, captionRight;
    } rows[] = {{96, 13, 17, 4}, {120, 16, 21, 5}, {144, 20, 26, 6}, {192, 26, 34, 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dpi);
        const TTaskDialogGlyph glyph = TaskDialogGlyph(row.dpi);
        EXPECT_EQ(glyph.Size, row.size);
        EXPECT_EQ(glyph.CaptionLeft, row.captionLeft);
        EXPECT_EQ(glyph.CaptionRight, row.captionRight);

        // The controls are laid out round the glyph the geometry hands to them.
        TScalingMeasurer m(row.dpi);
        TTaskDialogDescription d = Page(row.dpi);
        d.RadioButtons = {u"Radio"};
        d.VerificationText = u"Check";
        const TTaskDialogGeometry g = LayoutTaskDialog(d, m);
        EXPECT_EQ(g.Glyph.Size, glyph.Size);
        EXPECT_EQ(g.Glyph.CaptionLeft, glyph.CaptionLeft);
        ASSERT_EQ(g.RadioButtons.size(), 1u);
        // The radio button and the verification check box are both laid out as the glyph's caption
        // start, the caption extent and the room after it. Each must also be at least the glyph
        // plus 4 scaled pixels high.
        for (const TTaskDialogCheckBox* box : {&g.RadioButtons[0], &g.Verification}) {
            EXPECT_EQ(box->Rect.Width(), glyph.CaptionLeft + box->Extent.cx + glyph.CaptionRight);
            EXPECT_GE(box->Rect.Height(), glyph.Size + Scale(4, row.dpi));
        }
    }
}

// The clipboard text is a run of sections between lines of 27 dashes, each line ending in CR LF. A
// section with no text stays as an empty line. Button captions lose their & marks and are joined
// by single spaces, and the footer's markup is copied as written.
TEST(TaskDialogLayout, ClipboardText) {
    TTaskDialogTextParts parts;
    parts.Caption = u"Title";
    parts.MainInstruction = u"Main";
    parts.ButtonCaptions = {u"&First", u"Second", u"OK", u"Cancel"};
    parts.Footer = u"<b>f</b>";
    const String sep(27, u'-');
    EXPECT_EQ(TaskDialogClipboardText(parts), sep + u"\r\nTitle\r\n" + sep + u"\r\nMain\r\n" + sep +
                                                  u"\r\n\r\n" + sep +
                                                  u"\r\nFirst Second OK Cancel\r\n" + sep +
                                                  u"\r\n\r\n" + sep + u"\r\n<b>f</b>\r\n" + sep);
}

// --- Every page of the table keeps the rules ----------------------------------------------

namespace {

// A sentence of well over a hundred characters, long enough to wrap at the default width of the
// text column.
const String kLong = u"The quick brown fox jumps over the lazy dog, and then it does it again "
                     u"while the dog keeps sleeping in the warm afternoon sun of the garden.";

// Joins the given number of copies with single spaces, with no space before the first; a count of
// 0 gives an empty string.
String Repeat(const String& s, int times) {
    String r;
    for (int i = 0; i < times; ++i)
        r += (i ? u" " : u"") + s;
    return r;
}

// A named page. Fill changes a description that Page has already set up for one resolution, so
// fills that scale by d.Dpi read the right value.
struct TRecord {
    const char* Name;
    std::function<void(TTaskDialogDescription&)> Fill;
};

// Built once, on first use. Each loop adds one record per value, and each lambda captures its loop
// value by copy so the value is still there when the lambda runs later.
const std::vector<TRecord>& Records() {
    static const std::vector<TRecord> records = [] {
        std::vector<TRecord> r;
        r.push_back({"nothing", [](TTaskDialogDescription&) {}});
        r.push_back({"no button at all", [](TTaskDialogDescription& d) { d.CommonButtons = {}; }});
        r.push_back({"every element", [](TTaskDialogDescription& d) {
                         d.MainIcon = d.FooterIcon = d.ProgressBar = true;
                         d.MainInstruction = {u"Main instruction"};
                         d.Content = {u"Content"};
                         d.ExpandedInformation = {u"Expanded"};
                         d.Footer = {u"Footer"};
                         d.VerificationText = u"Don't ask me again";
                         d.RadioButtons = {u"First", u"Second"};
                         d.Buttons = {u"Yes, do it", u"&No"};
                         d.CommonButtons = {u"OK", u"Cancel"};
                     }});
        // Two records, one for each place the expanded text can go, each with three copies of the
        // long sentence to wrap.
        for (const bool footerArea : {false, true})
            r.push_back({footerArea ? "expanded in the footer area" : "expanded on the form",
                         [footerArea](TTaskDialogDescription& d) {
                             d.ExpandFooterArea = footerArea;
                             d.Expanded = true;
                             d.Content = {u"Content"};
                             d.Footer = {u"Footer"};
                             d.ExpandedInformation = {Repeat(kLong, 3)};
                             d.CollapsedControlText = u"See all the details of it";
                         }});
        r.push_back({"long texts", [](TTaskDialogDescription& d) {
                         d.MainIcon = true;
                         d.MainInstruction = {kLong};
                         d.Content = {Repeat(kLong, 4) + u"\r\n\r\n" + kLong};
                         d.Footer = {Repeat(kLong, 2)};
                         d.FooterIcon = true;
                         d.VerificationText = kLong;
                         d.ExpandedInformation = {kLong};
                     }});
        r.push_back({"markup", [](TTaskDialogDescription& d) {
                         d.MainInstruction = {u"<b>Bold</b> instruction", true};
                         d.Content = {u"A <a href=\"x\">link</a> in " + Repeat(kLong, 2), true};
                         d.Footer = {u"Footer<br>with a break", true};
                         d.Expanded = true;
                         d.ExpandedInformation = {u"<i>More</i> " + kLong, true};
                     }});
        // Texts given but empty, which CheckText expects to lay out as empty rectangles wherever
        // the description counts them as empty.
        r.push_back({"empty texts", [](TTaskDialogDescription& d) {
                         d.MainInstruction = {u""};
                         d.Content = {u""};
                         d.CollapsedControlText = u"";
                         d.ExpandedControlText = u"";
                         d.ExpandedInformation = {u"x"};
                         d.RadioButtons = {u"", u""};
                         d.Buttons = {u""};
                     }});
        // Words of 200 characters are wider than any column. They must break inside the word and
        // still fit, as the wrap test's 24-pixel row shows on a small scale.
        r.push_back({"one word longer than the dialog", [](TTaskDialogDescription& d) {
                         d.Content = {String(200, u'W')};
                         d.RadioButtons = {String(200, u'r')};
                         d.VerificationText = String(200, u'v');
                     }});
        r.push_back({"a long verification text beside many buttons", [](TTaskDialogDescription& d) {
                         d.VerificationText = kLong;
                         d.ExpandedInformation = {u"More"};
                         d.CommonButtons = {u"OK", u"Yes", u"No", u"Cancel", u"Retry", u"Close"};
                     }});
        // Counts run from one button to more than one row can hold. Every third push button has a
        // long caption, and the others carry an & that CheckRules removes before measuring. The
        // command-link records use the same counts, add a note to every other link, and show icons
        // when the count is even.
        for (const int n : {1, 2, 3, 5, 8, 12, 20}) {
            r.push_back({"push buttons", [n](TTaskDialogDescription& d) {
                             for (int i = 0; i < n; ++i)
                                 d.Buttons.push_back(i % 3 == 1 ? u"Save all changes and exit"
                                                                : u"Button &" + IntToStr(i));
                             d.CommonButtons = {u"OK", u"Cancel"};
                             d.VerificationText = u"Check";
                         }});
            r.push_back({"command links", [n](TTaskDialogDescription& d) {
                             d.CommandLinks = true;
                             d.CommandLinkIcons = n % 2 == 0;
                             for (int i = 0; i < n; ++i)
                                 d.Buttons.push_back(u"Link " + IntToStr(i) +
                                                     (i % 2 ? u"\n" + kLong : String()));
                         }});
        }
        // Zero to twenty radio buttons, every fourth of them carrying the long sentence.
        for (const int n : {0, 1, 2, 7, 20})
            r.push_back({"radio buttons", [n](TTaskDialogDescription& d) {
                             d.Content = {u"Pick one"};
                             for (int i = 0; i < n; ++i)
                                 d.RadioButtons.push_back(i % 4 == 3 ? kLong
                                                                     : u"Radio " + IntToStr(i));
                         }});
        // Widths run from 1 unit, below the 240-unit minimum, to 5000, far beyond the work area.
        // CheckRules still requires the window to lie inside the work area.
        for (const int cx : {1, 200, 250, 400, 5000})
            r.push_back({"width asked for", [cx](TTaskDialogDescription& d) {
                             d.CxWidth = cx;
                             d.Content = {kLong};
                             d.Buttons = {u"Save all changes and exit the program"};
                         }});
        // Two hundred copies of the sentence plus twenty long radio buttons exceed the work area
        // at any width, so some text has to be cut to keep the strips inside the client.
        r.push_back({"taller than the work area", [](TTaskDialogDescription& d) {
                         d.Content = {Repeat(kLong, 200)};
                         d.RadioButtons.assign(20, kLong);
                     }});
        // A 640 by 480 work area at (100, 50) at 96 dpi, scaled by the dpi Page stored, with ten
        // buttons to wrap into rows.
        r.push_back({"a small work area", [](TTaskDialogDescription& d) {
                         d.WorkArea = {100 * d.Dpi / 96, 50 * d.Dpi / 96, 740 * d.Dpi / 96,
                                       530 * d.Dpi / 96};
                         d.Content = {Repeat(kLong, 10)};
                         d.Buttons.assign(10, u"Another button");
                     }});
        // The owner lies wholly left of x = 0, off the work area, yet the window must still end up
        // inside the work area.
        r.push_back({"centred on its owner", [](TTaskDialogDescription& d) {
                         d.Owner = TRect{-300 * d.Dpi / 96, 0, 0, 200 * d.Dpi / 96};
                         d.Content = {u"Off the left edge"};
                     }});
        return r;
    }();
    return records;
}

// Everything a page shows that takes room of its own, with a name for the messages.
std::vector<std::pair<std::string, TRect>> Elements(const TTaskDialogGeometry& g) {
    // The fixed order and names let the 144-dpi test pair up the same element in two geometries.
    // Empty rectangles are dropped, so a page without an element just lists fewer entries.
    std::vector<std::pair<std::string, TRect>> all;
    auto add = [&](const std::string& name, const TRect& r) {
        if (!Empty(r))
            all.push_back({name, r});
    };
    add("main icon", g.MainIcon);
    add("main instruction", g.MainInstruction.Rect);
    add("content", g.Content.Rect);
    add("expanded text", g.ExpandedText.Rect);
    add("progress bar", g.ProgressBar);
    for (std::size_t i = 0; i < g.RadioButtons.size(); ++i)
        add("radio " + std::to_string(i), g.RadioButtons[i].Rect);
    for (std::size_t i = 0; i < g.CommandLinks.size(); ++i)
        add("command link " + std::to_string(i), g.CommandLinks[i]);
    for (std::size_t i = 0; i < g.PushButtons.size(); ++i)
        add("push button " + std::to_string(i), g.PushButtons[i].Rect);
    for (std::size_t i = 0; i < g.CommonButtons.size(); ++i)
        add("common button " + std::to_string(i), g.CommonButtons[i].Rect);
    add("expando", g.Expando);
    add("verification", g.Verification.Rect);
    add("footer icon", g.FooterIcon);
    add("footer text", g.FooterText.Rect);
    return all;
}

// Checks one text box against the text it was laid out from. The font must be the one the layout
// used, because the line widths are measured again with it.
void CheckText(IQVXHTMLMeasurer& m, const char* name, const TTaskDialogTextBox& box,
               const TTaskDialogText& text, const TFontDesc& font) {
    if (text.Empty()) {
        EXPECT_TRUE(Empty(box.Rect)) << name;
        return;
    }
    EXPECT_GE(box.Rect.Width(), box.Extent.cx) << name;
    // A cut box only promises one line, so the extent and line checks that follow apply to whole
    // boxes alone.
    if (box.Cut) {
        // Only a page taller than the work area at its widest cuts a text, down to a line.
        EXPECT_GE(box.Rect.Height(), box.LineHeight) << name;
        return;
    }
    EXPECT_GE(box.Rect.Height(), box.Extent.cy) << name;
    if (text.Markup)
        return;
    // Every line fits, and together they are the text (less the spaces a wrap swallowed).
    EXPECT_EQ(box.Rect.Height(), box.LineHeight * static_cast<int>(box.Lines.size())) << name;
    // Both sides drop spaces, and the original also drops CR and LF, because a wrap may swallow
    // spaces at a break and line breaks only separate lines. For example, "One\r\nTwo" gives
    // "OneTwo" either way.
    String joined, original;
    for (const String& line : box.Lines) {
        EXPECT_LE(m.TextWidth(font, line), box.Rect.Width()) << name << ": " << ToUtf8(line);
        joined += line;
    }
    for (const char16_t ch : text.Text)
        if (ch != u' ' && ch != u'\r' && ch != u'\n')
            original += ch;
    joined.erase(std::remove(joined.begin(), joined.end(), u' '), joined.end());
    EXPECT_EQ(joined, original) << name;
}

// These are the rules every page must keep, whatever its content. Every element lies inside the
// client and clear of every other, each part lies inside its strip, and texts are whole or cut
// only as allowed. Buttons are at least their caption plus padding and at least the least width,
// in reading-order rows, and the window lies inside the work area. A failed count assertion stops
// the remaining checks for that page.
void CheckRules(const TTaskDialogDescription& d, const TTaskDialogGeometry& g,
                IQVXHTMLMeasurer& m) {
    const TRect client{0, 0, g.Client.cx, g.Client.cy};
    const auto elements = Elements(g);
    // Each pair is compared once, with j starting after i. The half-open Overlap lets neighbours
    // share an edge.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        EXPECT_TRUE(Inside(elements[i].second, client))
            << elements[i].first << " " << Show(elements[i].second) << " outside the client "
            << Show(client);
        for (std::size_t j = i + 1; j < elements.size(); ++j)
            EXPECT_FALSE(Overlap(elements[i].second, elements[j].second))
                << elements[i].first << " " << Show(elements[i].second) << " overlaps "
                << elements[j].first << " " << Show(elements[j].second);
    }
    // The strips' own parts inside their strips, the strips stacked at the bottom.
    for (const TRect& r : {g.Expando, g.Verification.Rect}) {
        if (!Empty(r)) {
            EXPECT_TRUE(Inside(r, g.ButtonStrip)) << Show(r) << " not in " << Show(g.ButtonStrip);
        }
    }
    for (const TTaskDialogButtonBox& b : g.PushButtons)
        EXPECT_TRUE(Inside(b.Rect, g.ButtonStrip)) << Show(b.Rect);
    for (const TTaskDialogButtonBox& b : g.CommonButtons)
        EXPECT_TRUE(Inside(b.Rect, g.ButtonStrip)) << Show(b.Rect);
    for (const TRect& r : {g.FooterIcon, g.FooterText.Rect}) {
        if (!Empty(r)) {
            EXPECT_TRUE(Inside(r, g.FooterStrip)) << Show(r);
        }
    }
    if (g.ExpandedTextInStrip) {
        EXPECT_TRUE(Inside(g.ExpandedText.Rect, g.ExpandedStrip));
    }
    // A footer strip exists exactly when a footer text was given.
    EXPECT_EQ(d.Footer.Empty(), Empty(g.FooterStrip));

    // Texts: nothing clipped, lines no wider than their rectangle.
    const TTaskDialogFonts fonts = TaskDialogFonts(d.Dpi);
    CheckText(m, "main instruction", g.MainInstruction, d.MainInstruction, fonts.MainInstruction);
    CheckText(m, "content", g.Content, d.Content, fonts.Body);
    CheckText(m, "footer", g.FooterText, d.Footer, fonts.Body);
    if (d.Expanded)
        CheckText(m, "expanded", g.ExpandedText, d.ExpandedInformation, fonts.Body);
    else
        EXPECT_TRUE(Empty(g.ExpandedText.Rect));
    // Radio buttons are always checked, and the verification box only when it has text. Each must
    // hold its glyph (13 pixels at 96 dpi, scaled) beside the caption, and must be two pixels
    // taller than the caption so descenders show.
    std::vector<TTaskDialogCheckBox> checks = g.RadioButtons;
    if (!d.VerificationText.empty())
        checks.push_back(g.Verification);
    for (const TTaskDialogCheckBox& c : checks) {
        EXPECT_GE(c.Rect.Width(), c.Extent.cx + TTaskDialogScale{d.Dpi}(13)) << Show(c.Rect);
        EXPECT_GE(c.Rect.Height(), c.Extent.cy + 2) << "descenders cut " << Show(c.Rect);
        EXPECT_GE(c.Rect.Height(), TTaskDialogScale{d.Dpi}(13)) << "smaller than its box";
    }
    ASSERT_EQ(g.RadioButtons.size(), d.RadioButtons.size());

    // Buttons: caption and padding, the platform's least width, rows within the strip.
    const std::size_t pushes = d.CommandLinks ? 0 : d.Buttons.size();
    ASSERT_EQ(g.PushButtons.size(), pushes);
    ASSERT_EQ(g.CommonButtons.size(), d.CommonButtons.size());
    ASSERT_EQ(g.CommandLinks.size(), d.CommandLinks ? d.Buttons.size() : 0);
    // all and captions line up index for index: push buttons first, then common buttons. This is
    // the same index space that ButtonRows uses.
    std::vector<TTaskDialogButtonBox> all = g.PushButtons;
    all.insert(all.end(), g.CommonButtons.begin(), g.CommonButtons.end());
    std::vector<String> captions(d.Buttons.begin(), d.Buttons.begin() + static_cast<long>(pushes));
    captions.insert(captions.end(), d.CommonButtons.begin(), d.CommonButtons.end());
    EXPECT_GT(g.MinButtonWidth, 0);
    // Captions are measured without their & marks, as they are drawn; "Button &4" is measured as
    // "Button 4".
    for (std::size_t i = 0; i < all.size(); ++i) {
        String shown = captions[i];
        shown.erase(std::remove(shown.begin(), shown.end(), u'&'), shown.end());
        EXPECT_EQ(all[i].CaptionWidth, m.TextWidth(fonts.Body, shown));
        EXPECT_GE(all[i].Rect.Width(), all[i].CaptionWidth + g.ButtonPadding) << ToUtf8(shown);
        EXPECT_GE(all[i].Rect.Width(), g.MinButtonWidth) << ToUtf8(shown);
    }
    // next walks 0, 1, 2 and on across the rows, so each button appears exactly once and in order.
    // Within a row, the members share a top and leave gaps from left to right.
    std::size_t next = 0;
    for (const std::vector<int>& row : g.ButtonRows) {
        ASSERT_FALSE(row.empty());
        for (std::size_t k = 0; k < row.size(); ++k) {
            ASSERT_EQ(static_cast<std::size_t>(row[k]), next++) << "rows out of reading order";
            const TRect& r = all[static_cast<std::size_t>(row[k])].Rect;
            EXPECT_EQ(r.Top, all[static_cast<std::size_t>(row[0])].Rect.Top);
            if (k > 0) {
                EXPECT_LT(all[static_cast<std::size_t>(row[k - 1])].Rect.Right, r.Left);
            }
        }
    }
    EXPECT_EQ(next, all.size());

    // The window on the work area, the client no taller than the work area allows.
    EXPECT_TRUE(Inside(g.Window, d.WorkArea)) << Show(g.Window) << " off " << Show(d.WorkArea);
    // The window is the client plus the description's frame, so with the 96-dpi 6 by 25 frame a
    // 444-pixel client makes a 450-pixel window.
    EXPECT_EQ(g.Window.Width(), g.Client.cx + d.NonClient.cx);
    EXPECT_EQ(g.Window.Height(), g.Client.cy + d.NonClient.cy);
    EXPECT_LE(g.Client.cy, g.NaturalClientHeight);
    EXPECT_LE(g.Client.cy, d.WorkArea.Height() - d.NonClient.cy);
    // Every strip inside the client: the buttons stay reachable however long the texts.
    for (const TRect& strip : {g.ButtonStrip, g.FooterStrip, g.ExpandedStrip})
        if (!Empty(strip)) {
            EXPECT_TRUE(Inside(strip, client)) << Show(strip) << " outside " << Show(client);
        }
    // A text is cut exactly when the page's natural height exceeds the client's. So no page is cut
    // without need, and none overflows uncut.
    const bool cut = g.MainInstruction.Cut || g.Content.Cut || g.ExpandedText.Cut;
    EXPECT_EQ(cut, g.NaturalClientHeight > g.Client.cy);
}

// The 96-dpi value times 1.5, give or take the rounding of the constants summed into it.
void ExpectScaled(const TRect& big, const TRect& small, const std::string& name) {
    // The tolerance is 3 pixels plus 4 percent of the expected value. A 96-dpi edge at 100 expects
    // 150 and accepts anything from 141 to 159.
    auto near = [&](int b, int s, const char* side) {
        const double want = s * 1.5;
        EXPECT_NEAR(b, want, 3 + std::abs(want) * 0.04) << name << " " << side;
    };
    near(big.Left, small.Left, "left");
    near(big.Top, small.Top, "top");
    near(big.Right, small.Right, "right");
    near(big.Bottom, small.Bottom, "bottom");
}

} // namespace

// Every record is checked at four resolutions with the scaling measurer, then once at 96 dpi with
// the fixed measurer. SCOPED_TRACE puts the record and the resolution into each failure message.
TEST(TaskDialogLayoutTable, EveryRecordKeepsTheRulesAtEveryResolution) {
    for (const TRecord& record : Records()) {
        for (const int dpi : {96, 120, 144, 192}) {
            SCOPED_TRACE(std::string(record.Name) + " at " + std::to_string(dpi) + " dpi");
            TScalingMeasurer m(dpi);
            TTaskDialogDescription d = Page(dpi);
            record.Fill(d);
            CheckRules(d, LayoutTaskDialog(d, m), m);
        }
        // The fixed measurer of the HTML engine's tests, whose widths do not scale evenly.
        TQVXFixedMeasurer fixed;
        TTaskDialogDescription d = Page();
        record.Fill(d);
        SCOPED_TRACE(std::string(record.Name) + " with the fixed measurer");
        CheckRules(d, LayoutTaskDialog(d, fixed), fixed);
    }
}

// At 144 dpi the scaling measurer's widths are exactly 1.5 times the 96-dpi ones (9 pixels a
// character against 6), so the layout chooses the same break points. The button rows and content
// lines must therefore be identical, and every edge must fall within the ExpectScaled tolerance.
TEST(TaskDialogLayoutTable, At144DpiEveryRecordIsItself96DpiGeometryScaled) {
    for (const TRecord& record : Records()) {
        SCOPED_TRACE(record.Name);
        TScalingMeasurer m96(96), m144(144);
        TTaskDialogDescription d96 = Page(96), d144 = Page(144);
        record.Fill(d96);
        record.Fill(d144);
        const TTaskDialogGeometry g96 = LayoutTaskDialog(d96, m96);
        const TTaskDialogGeometry g144 = LayoutTaskDialog(d144, m144);
        ExpectScaled({0, 0, g144.Client.cx, g144.Client.cy}, {0, 0, g96.Client.cx, g96.Client.cy},
                     "client");
        ExpectScaled(g144.Window, g96.Window, "window");
        const auto small = Elements(g96);
        const auto big = Elements(g144);
        // The same elements must be present at both resolutions, in the same order, for pairing
        // them by index to hold.
        ASSERT_EQ(small.size(), big.size());
        for (std::size_t i = 0; i < small.size(); ++i) {
            ASSERT_EQ(small[i].first, big[i].first);
            ExpectScaled(big[i].second, small[i].second, small[i].first);
        }
        EXPECT_EQ(g144.ButtonRows, g96.ButtonRows);
        EXPECT_EQ(g144.Content.Lines, g96.Content.Lines);
    }
}
