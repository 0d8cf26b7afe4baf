// The measurers: the fixed measurer's rules, and the incremental measuring the wrap relies on
// giving exactly the lines a measurement of the whole run at every character gives, against
// the fixed measurer everywhere and the platform's in the Windows build.
#include "HTMLTestSupport.h"

using namespace qvx;
using namespace qvx::test;

// Each row pairs a font height and style with the advance and metrics the fixed measurer must
// give. The font name is set to an arbitrary string, so the results depend on height and style
// alone.
TEST(HTMLFixedMeasurer, Rules) {
    TQVXFixedMeasurer measurer;
    struct Row {
        std::int32_t height;
        TFontStyles style;
        std::int32_t advance;
        TQVXTextMetrics metrics;
    };
    // The rows show that the sign of the height does not matter (-11 and 11 agree), that bold adds
    // one pixel to the advance (5 to 6), and that italic and underline add nothing. The INT32_MIN
    // row checks the extreme height.
    const Row rows[] = {
        {-11, {}, 5, {13, 2, 5, 10}},
        {11, {}, 5, {13, 2, 5, 10}},
        {-11, {fsBold}, 6, {13, 2, 6, 12}},
        {-11, {fsItalic, fsUnderline}, 5, {13, 2, 5, 10}},
        {-26, {}, 13, {32, 6, 13, 26}},
        {-9, {}, 4, {11, 2, 4, 8}},
        {0, {}, 0, {0, 0, 0, 0}},
        {0, {fsBold}, 1, {0, 0, 1, 2}},
        {1, {}, 0, {1, 0, 0, 0}},
        {INT32_MIN, {}, 1073741824, {INT32_MAX, 536870912, 1073741824, INT32_MAX}},
    };
    for (const Row& row : rows) {
        TFontDesc font;
        font.Height = row.height;
        font.Style = row.style;
        font.Name = u"anything";
        EXPECT_EQ(TQVXFixedMeasurer::Advance(font), row.advance) << row.height;
        EXPECT_EQ(measurer.Metrics(font), row.metrics) << row.height;
        // The product is formed in 64 bits because 3 * 1073741824 = 3221225472 would overflow. The
        // expected width is therefore clamped to INT32_MAX rather than wrapped.
        EXPECT_EQ(measurer.TextWidth(font, u"abc"),
                  std::min<std::int64_t>(3ll * row.advance, INT32_MAX));
        EXPECT_EQ(measurer.TextWidth(font, u""), 0);
        // ExtendWidth gets the prefix, the prefix's own width and the appended text. Its result
        // must equal a fresh measurement of the whole run.
        EXPECT_EQ(measurer.ExtendWidth(font, u"ab", measurer.TextWidth(font, u"ab"), u"c"),
                  measurer.TextWidth(font, u"abc"));
    }
    // Without an argument the measurer reports 96 pixels per inch; a value passed to the
    // constructor replaces it.
    EXPECT_EQ(measurer.PixelsPerInch(), 96);
    EXPECT_EQ(TQVXFixedMeasurer(72).PixelsPerInch(), 72);
}

// The suite runs once for each measurer kind that MeasurerKinds() yields; see the instantiation at
// the end.
class HTMLMeasuring : public ::testing::TestWithParam<TMeasurerKind> {};

// The texts mix narrow and wide letters, repeated spaces, quotes and non-ASCII characters. Each
// one is checked in three faces, four style sets and four heights, both positive and negative.
TEST_P(HTMLMeasuring, GrowingARunGivesTheWholeRunsWidth) {
    auto measurer = MakeMeasurer(GetParam());
    const String texts[] = {u"Hello, world",         u"iiiiWWWW", u"a b  c",
                            u"\u00e9t\u00e9 \u20ac", u"x",        u"WAVE fiffl \"quoted\""};
    for (const char16_t* name : {u"MS Sans Serif", u"Tahoma", u"Courier New"}) {
        for (const TFontStyles style : {TFontStyles(), TFontStyles{fsBold}, TFontStyles{fsItalic},
                                        TFontStyles{fsBold, fsItalic}}) {
            for (const std::int32_t height : {-11, -13, 16, -26}) {
                TFontDesc font;
                font.Name = name;
                font.Height = height;
                font.Style = style;
                font.Charset = 0;
                for (const String& text : texts) {
                    std::int32_t width = 0;
                    // At step i the prefix is text[0, i) and width already holds its width, so one
                    // character is appended each time. For u"x" the only step extends the empty
                    // prefix, of width 0, by "x".
                    for (std::size_t i = 0; i < text.size(); ++i)
                        width = measurer->ExtendWidth(font, StringView(text).substr(0, i), width,
                                                      StringView(text).substr(i, 1));
                    EXPECT_EQ(width, measurer->TextWidth(font, text))
                        << U8(name) << " " << height << " " << int(style.Mask()) << " " << U8(text);
                }
            }
        }
    }
}

// The reference render wraps the same kind of measurer in TReMeasuring. For every text and every
// width from 1 to 400, both renders must produce identical items and line sizes.
TEST_P(HTMLMeasuring, WrapsAsMeasuringEveryCharacterWould) {
    TQVXHTMLRender incremental(MakeMeasurer(GetParam()));
    TQVXHTMLRender reference(std::make_unique<TReMeasuring>(MakeMeasurer(GetParam())));
    const char16_t* texts[] = {
        u"The quick brown fox jumps over the lazy dog. Pack my box with five dozen jugs.",
        u"<b>Bold</b> and <i>italic</i> and <font size=+3>large</font> words, "
        u"<a href=x>a link that wraps over several lines</a>, &amp; &#65;&#x42; entities.",
        u"Averyveryverylongwordthatdoesnotfitanywhere and then <sub>sub</sub><sup>sup</sup>.",
        u"<ul><li>one item with text<li>two items with more text</ul><p align=center>centred "
        u"paragraph<br>after a break\tand a tab",
        u"<font face=Tahoma>Tahoma <b>bold</b></font> <font face='Courier New'>mono space</font>",
        u"  spaces   everywhere    collapse  ",
    };
    for (const char16_t* text : texts) {
        for (const std::int32_t width : {1, 20, 45, 80, 120, 200, 400}) {
            incremental.PrepareText(text, width, true);
            reference.PrepareText(text, width, true);
            EXPECT_EQ(Describe(*incremental.GetData()), Describe(*reference.GetData()))
                << U8(text) << " at " << width;
            EXPECT_EQ(Lines(*incremental.GetData()), Lines(*reference.GetData()))
                << U8(text) << " at " << width;
        }
    }
}

TEST_P(HTMLMeasuring, TheWrapPartsOfTheSameStructureOnEveryMeasurer) {
    // Widths taken from the measurer itself, so the structure is the same on each.
    TQVXHTMLRender render(MakeMeasurer(GetParam()));
    TQVXHTMLData& data = *render.GetData();
    TFontDesc font;
    font.Name = data.GetDefaultFont();
    font.Height = data.GetDefaultHeight();
    font.Charset = data.GetCharset();
    IQVXHTMLMeasurer& measurer = render.GetMeasurer();
    // A run is its text width plus 1. This width therefore just holds "aaaa ", and "bbbb" moves to
    // a soft break. With the fixed measurer it is 25 + 1 = 26.
    const std::int32_t firstLine = measurer.TextWidth(font, u"aaaa ") + 1;
    render.PrepareText(u"aaaa bbbb", firstLine, true);
    EXPECT_EQ(Describe(data), "P \"aaaa \" S \"bbbb\"");
    render.PrepareText(u"aaaa bbbb", measurer.TextWidth(font, u"aaaa bbbb") + 1, true);
    EXPECT_EQ(Describe(data), "P \"aaaa bbbb\"");
    // Only four characters fit on a line, so the single word breaks at the fifth. The leading S
    // appears because the first word of a text moves down once.
    const std::int32_t fourChars = measurer.TextWidth(font, u"abcd") + 1;
    render.PrepareText(u"abcdabcd", fourChars, true);
    EXPECT_EQ(Describe(data), "P S \"abcd\" S \"abcd\"");
    // Line metrics come from the measurer's font metrics.
    const TQVXTextMetrics metrics = measurer.Metrics(font);
    // Lines prints each line as width x height / descent. Here the first line is firstLine wide
    // and the second is "bbbb"'s width + 1, with the metrics taken from the measurer.
    render.PrepareText(u"aaaa bbbb", firstLine, true);
    EXPECT_EQ(Lines(data), std::to_string(firstLine) + "x" + std::to_string(metrics.Height) + "/" +
                               std::to_string(metrics.Descent) + " " +
                               std::to_string(measurer.TextWidth(font, u"bbbb") + 1) + "x" +
                               std::to_string(metrics.Height) + "/" +
                               std::to_string(metrics.Descent));
    // A tab stop is measured from the run before it.
    const std::int32_t run = measurer.TextWidth(font, u"abc") + 1;
    // With width 0 and no wrap, the tab's stop fills the run out to the next multiple of 20, the
    // default tab width. With the fixed measurer "abc" is 15 + 1 = 16, so the stop is 4.
    render.PrepareText(u"abc\tx", 0, false);
    EXPECT_EQ(Describe(data), "P \"abc\" \"\"" + std::to_string(20 - run % 20) + " \"x\"");
}

TEST_P(HTMLMeasuring, WrappingMeasuresEachCharacterAFixedNumberOfTimes) {
    auto counting = std::make_unique<TCounting>(MakeMeasurer(GetParam()));
    // The reference is taken before ownership moves into render, and it stays valid for as long as
    // render lives.
    TCounting& calls = *counting;
    TQVXHTMLRender render(std::move(counting));
    String text;
    for (int i = 0; i < 2000; ++i)
        text += i % 7 == 0 ? u"<b>word</b> " : u"word ";
    // The 2000 words give 286 bold ones of 12 characters and 1714 plain ones of 5, which is 12002
    // characters. The 3000 x's then form one word that must break across many lines, for 15002
    // characters in all.
    text += String(3000, u'x');
    render.PrepareText(text, 150, true);
    // This guards that real wrapping took place, so that the bound below is meaningful.
    ASSERT_GT(render.GetData()->LineCount(), 100);
    // Each character is measured when added, once more if its word moves, and once at layout.
    EXPECT_LT(calls.MeasuredUnits, 4 * text.size());
}

// Each kind's test name comes from KindName.
INSTANTIATE_TEST_SUITE_P(Measurers, HTMLMeasuring, ::testing::ValuesIn(MeasurerKinds()), KindName);
