// Where painting puts the items of a laid-out text, computed from the items and the fixed
// measurer alone (no window): mixed fonts and baselines, scripts, alignment, list marks and
// indents, pictures, rules, inputs in tall lines; and the hit test at the edges of items.
#include "HTMLTestSupport.h"

#include <html/QVXHTMLLayout.h>

using namespace qvx;
using namespace qvx::test;

namespace {

std::string Rect(const TRect& r) {
    return std::to_string(r.Left) + ',' + std::to_string(r.Top) + ',' + std::to_string(r.Right) +
           ',' + std::to_string(r.Bottom);
}

// One placement per entry: "text"@rect/baseline, o@rect (bullet), "3."@rect/baseline (number),
// IMG<src>@rect, HR@rect (">" when it runs to the area's edge), IN<name>@rect, CTL@rect.
std::string Placements(const TQVXHTMLData& data, std::int32_t areaWidth) {
    std::string out;
    for (const TQVXHTMLPlacement& p : QVXHTMLPlaceAll(data, areaWidth)) {
        if (!out.empty())
            out += ' ';
        switch (p.Kind) {
        case pkText:
            out += '"' + U8(p.Item->GetText()) + "\"@" + Rect(p.Rect) + '/' +
                   std::to_string(p.BaseLineY);
            break;
        case pkListBullet:
            out += "o@" + Rect(p.Rect);
            break;
        case pkListNumber:
            out += '"' + U8(p.Number) + "\"@" + Rect(p.Rect) + '/' + std::to_string(p.BaseLineY);
            break;
        case pkPicture:
            out += "IMG" + U8(p.Item->GetText()) + '@' + Rect(p.Rect);
            break;
        case pkRule:
            out += "HR@" + Rect(p.Rect) + (p.ToRightEdge ? ">" : "");
            break;
        case pkInput:
            out += "IN" + U8(static_cast<const TQVXHTMLInputItem*>(p.Item)->GetName()) + '@' +
                   Rect(p.Rect);
            break;
        case pkControl:
            out += "CTL@" + Rect(p.Rect);
            break;
        }
    }
    return out;
}

} // namespace

using HTMLLayout = HTMLFixture;

// The fixed measurer: a -11 font advances 5 per character, is 13 high with descent 2 (average
// width 5, widest 10); a run is one pixel wider than its characters.
TEST_F(HTMLLayout, PlacementsOfItems) {
    struct Row {
        const char16_t* text;
        const char* lines;
        const char* placements;
    };
    const Row rows[] = {
        {u"abc", "16x13/2", "\"abc\"@0,0,16,13/11"},
        // Mixed fonts share the line's baseline (the largest descent up from the bottom); each
        // run's rectangle is its own font's cell around it.
        {u"a<font size=20px>B</font>c", "23x25/5",
         "\"a\"@0,9,6,22/20 \"B\"@6,0,17,25/20 \"c\"@17,9,23,22/20"},
        // A superscript is raised by half its height, a subscript lowered by a quarter.
        {u"x<sup>2</sup><sub>3</sub>", "16x18/4",
         "\"x\"@0,3,6,16/14 \"2\"@6,0,11,11/9 \"3\"@11,7,16,18/16"},
        // Alignment in an area 101 wide: (101 - 11 - 1) div 2, and 101 - 11 - 1.
        {u"<p align=center>ab", "11x13/2", "\"ab\"@44,0,55,13/11"},
        {u"<p align=right>ab", "11x13/2", "\"ab\"@89,0,100,13/11"},
        // Lists: the text starts at the indent (the widest character, 10); a bullet is an
        // average character (5) wide, left of the text and 5 further left, centred on the line
        // from its baseline up; a number moves the text by its width.
        {u"<ul><li>one<li>two</ul>", "0x0/0 20x0/0 31x13/2 31x13/2 0x0/0",
         "o@-1,5,4,10 \"one\"@10,0,26,13/11 o@-1,18,4,23 \"two\"@10,13,26,26/24"},
        {u"<ol><li>one<li>two</ol>", "0x0/0 20x0/0 31x13/2 31x13/2 0x0/0",
         "\"1.\"@10,0,20,13/11 \"one\"@20,0,36,13/11 \"2.\"@10,13,20,26/24 "
         "\"two\"@20,13,36,26/24"},
        // A nested list indents by its own widest character again.
        {u"<ul><li>a<ul><li>b</ul></ul>", "0x0/0 20x0/0 21x13/2 30x0/0 31x13/2 0x0/0",
         "o@-1,5,4,10 \"a\"@10,0,16,13/11 o@9,18,14,23 \"b\"@20,13,26,26/24"},
        // A transparent picture sits at the top of its line, any other at the bottom; the text
        // goes on one pixel after a picture.
        {u"<img src=p width=20 height=30>x<img src=q width=5 height=6 transparent=solid>y",
         "37x30/2", "IMGp@0,0,20,30 \"x\"@21,17,27,30/28 IMGq@27,24,32,30 \"y\"@33,17,39,30/28"},
        // A rule without a width runs to the area's edge, one with a width is that wide; both
        // two pixels high in the middle of their line.
        {u"a<hr>b<hr width=9>", "6x13/2 0x0/0 6x13/2 9x0/0 0x0/0",
         "\"a\"@0,0,6,13/11 HR@0,13,101,15> \"b\"@0,13,6,26/24 HR@0,26,9,28"},
        // Inputs stand on the line's bottom, also in a line taller than they are.
        {u"a<input type=checkbox name=c>", "23x17/2", "\"a\"@0,4,6,17/15 INc@6,0,23,17"},
        {u"<font size=40px>X</font><input type=checkbox name=c>", "38x50/10",
         "\"X\"@0,0,21,50/40 INc@21,33,38,50"},
        // Indents move on, an absolute one goes to its position.
        {u" a<br> b<ind width=7> c", "11x13/2 29x13/2",
         "\" a\"@0,0,11,13/11 \" b\"@0,13,11,26/24 \" c\"@18,13,29,26/24"},
        {u"aa<ind width=30 pos=abs>b", "36x13/2", "\"aa\"@0,0,11,13/11 \"b\"@30,0,36,13/11"},
    };
    for (const Row& row : rows) {
        Parse(row.text);
        EXPECT_EQ(Lines(Data()), row.lines) << U8(row.text);
        EXPECT_EQ(Placements(Data(), 101), row.placements) << U8(row.text);
    }
}

TEST_F(HTMLLayout, TheLineGapLiftsPicturesAndInputs) {
    // Every height carries the gap: the line is 33 high; a transparent picture starts the gap
    // below the line's top, the others end the gap below its bottom, an input on the bottom.
    Data().SetLineGap(3);
    Parse(u"<img src=p width=4 height=30><img src=q width=4 height=30 transparent=solid>"
          u"<input type=checkbox name=c>");
    EXPECT_EQ(Lines(Data()), "25x33/0");
    EXPECT_EQ(Placements(Data(), 101), "IMGp@0,3,4,33 IMGq@5,3,9,36 INc@10,16,27,33");
}

TEST_F(HTMLLayout, LeadingSpacesAreLeftOutOnlyAtTheVeryStartOfALine) {
    Parse(u" a<p indent=4> b<br><b> c</b>");
    std::vector<bool> skipped;
    for (const TQVXHTMLPlacement& p : QVXHTMLPlaceAll(Data(), 100))
        skipped.push_back(p.SkipLeadingSpaces);
    // The indented paragraph and its following line start at 4, not 0.
    EXPECT_EQ(skipped, (std::vector<bool>{true, false, false}));
}

TEST_F(HTMLLayout, AlignmentTakesTheWiderOfTheAreaAndTheLineBefore) {
    struct Row {
        const char16_t* text;
        std::int32_t areaWidth;
        std::int32_t x; // of the last line
    };
    const Row rows[] = {
        // A centred line 100 wide in an area 201 wide starts at 50.
        {u"<p align=center><ind width=100>", 201, 50},
        // Wider than the area: negative only when the line before is narrower than the area.
        {u"a<p align=right><ind width=150>", 101, -50},
        {u"<ind width=200><p align=right><ind width=150>", 101, 49},
        // The first line measures against itself.
        {u"<p align=right><ind width=150>", 101, -1},
        {u"<p align=center><ind width=150>", 101, 0}, // -1 div 2, cut toward zero
    };
    for (const Row& row : rows) {
        Parse(row.text);
        const TQVXHTMLBreakItem* last = nullptr;
        std::int32_t previousWidth = 0;
        for (TQVXHTMLItem* item : Data().Items()) {
            if (!item->IsBreak())
                continue;
            previousWidth = last != nullptr ? last->GetLayoutWidth() : item->GetLayoutWidth();
            last = static_cast<const TQVXHTMLBreakItem*>(item);
        }
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(QVXHTMLLineX(*last, row.areaWidth, previousWidth, 0), row.x) << U8(row.text);
    }
    // Alignments outside left, center and right keep x where it was.
    TQVXHTMLBreakItem odd(&Data(), hitPara);
    odd.SetAlignment(7);
    EXPECT_EQ(QVXHTMLLineX(odd, 100, 0, 33), 33);
}

TEST_F(HTMLLayout, PlacingStopsAtTheFirstLineBelowTheLimit) {
    Parse(u"a<br>b<br>c<br>d");
    auto count = [&](std::int32_t stopBelow) {
        TQVXHTMLPlacer placer(Data(), 100, stopBelow);
        TQVXHTMLPlacement placement;
        int placed = 0;
        while (placer.Next(placement))
            ++placed;
        return placed;
    };
    // Lines start at 0, 13, 26 and 39: a line starting exactly at the limit is still visited.
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(count(13), 2);
    EXPECT_EQ(count(25), 2);
    EXPECT_EQ(count(39), 4);
    EXPECT_EQ(count(-1), 0);
}

TEST_F(HTMLLayout, NothingToPlaceInAnEmptyText) {
    Parse(u"");
    EXPECT_EQ(Placements(Data(), 100), "");
    EXPECT_EQ(QVXHTMLItemAt(Data(), {0, 0}, {0, 0}, {0, 0, 100, 100}), nullptr);
}

// --- hit test --------------------------------------------------------------------------------

namespace {

std::string Hit(const TQVXHTMLData& data, TPoint point, TPoint srcPoint = {0, 0},
                TRect r = {0, 0, 100, 100}) {
    const TQVXHTMLItem* item = QVXHTMLItemAt(data, point, srcPoint, r);
    if (item == nullptr)
        return "-";
    if (item->GetItemType() == hitInput)
        return "IN" + U8(static_cast<const TQVXHTMLInputItem*>(item)->GetName());
    return '"' + U8(item->GetText()) + '"';
}

} // namespace

TEST_F(HTMLLayout, HitTestAtTheEdgesOfItems) {
    // "" (1 wide, where the link starts) 0..1, "link" 1..22, " text" 22..48; the line 0..13.
    Parse(u"<a href=x>link</a> text<br>next");
    struct Row {
        TPoint point;
        const char* hit;
    };
    const Row rows[] = {
        {{0, 5}, "\"\""},       {{1, 5}, "\"\""}, // edges are shared: the first item wins
        {{2, 5}, "\"link\""},   {{22, 5}, "\"link\""}, {{23, 5}, "\" text\""},
        {{48, 5}, "\" text\""}, {{49, 5}, "-"},        // past the line's last item
        {{5, 0}, "\"link\""},   {{5, 12}, "\"link\""}, // top and bottom rows of the line
        {{5, 13}, "\"next\""},  {{5, 26}, "-"},        // below the last line
        {{-1, 5}, "-"},         {{5, -1}, "-"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Hit(Data(), row.point), row.hit) << row.point.X << ',' << row.point.Y;
    // The scroll offset is added to the point.
    EXPECT_EQ(Hit(Data(), {5, 0}, {0, 13}), "\"next\"");
    EXPECT_EQ(Hit(Data(), {0, 5}, {23, 0}), "\" text\"");
}

TEST_F(HTMLLayout, HitTestInLinesOfMixedHeights) {
    // The line is 25 high: a small run is hit in the cell painting gives it, "a"@0,9,6,22.
    Parse(u"a<font size=20px>B</font>c");
    EXPECT_EQ(Hit(Data(), {3, 8}), "-");
    EXPECT_EQ(Hit(Data(), {3, 9}), "\"a\"");
    EXPECT_EQ(Hit(Data(), {3, 22}), "\"a\"");
    EXPECT_EQ(Hit(Data(), {3, 23}), "-");
    EXPECT_EQ(Hit(Data(), {3, 25}), "-"); // the next line's first row: there is none
    EXPECT_EQ(Hit(Data(), {10, 0}), "\"B\"");
    // A superscript is hit where it is painted, raised: "2"@6,0,11,11 on a line 18 high.
    Parse(u"x<sup>2</sup><sub>3</sub>");
    EXPECT_EQ(Hit(Data(), {8, 0}), "\"2\"");
    EXPECT_EQ(Hit(Data(), {8, 11}), "\"2\"");
    EXPECT_EQ(Hit(Data(), {8, 12}), "-");
    EXPECT_EQ(Hit(Data(), {13, 6}), "-");
    EXPECT_EQ(Hit(Data(), {13, 7}), "\"3\""); // "3"@11,7,16,18, lowered
}

TEST_F(HTMLLayout, HitTestFollowsAlignmentAndPaintingsExtras) {
    // Centred in a rectangle 101 wide (its right edge counted in, as painting does): A = 101,
    // the line 11 wide starts at 44.
    Parse(u"<p align=center>ab");
    EXPECT_EQ(Hit(Data(), {43, 5}, {0, 0}, {0, 0, 100, 50}), "-");
    EXPECT_EQ(Hit(Data(), {44, 5}, {0, 0}, {0, 0, 100, 50}), "\"ab\"");
    // Without a width, the data's last painted rectangle is used.
    Data().SetRect({0, 0, 100, 50});
    EXPECT_EQ(Hit(Data(), {44, 5}, {0, 0}, {7, 0, 7, 0}), "\"ab\"");
    // A list number moves the text: "1."@10,0,20,13 is no item, "one"@20,0,36,13 is.
    Parse(u"<ol><li>one</ol>");
    EXPECT_EQ(Hit(Data(), {12, 5}), "-");
    EXPECT_EQ(Hit(Data(), {30, 5}), "\"one\"");
    EXPECT_EQ(Hit(Data(), {36, 5}), "\"one\"");
    // So does the pixel after a picture: "p"@0,0,20,13, "x"@21,0,27,13.
    Parse(u"<img src=p width=20 height=13>x");
    EXPECT_EQ(Hit(Data(), {20, 5}), "\"p\"");
    EXPECT_EQ(Hit(Data(), {21, 5}), "\"x\"");
    EXPECT_EQ(Hit(Data(), {27, 5}), "\"x\"");
    EXPECT_EQ(Hit(Data(), {28, 5}), "-");
}

TEST_F(HTMLLayout, HitTestFindsInputsOnTheLinesBottom) {
    Parse(u"<font size=40px>X</font><input type=checkbox name=c>");
    EXPECT_EQ(Hit(Data(), {30, 40}), "INc");
    EXPECT_EQ(Hit(Data(), {30, 32}), "-");
}
