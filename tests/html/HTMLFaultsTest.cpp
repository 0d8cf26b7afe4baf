// The faults this engine mends, each with the smallest text that showed it.
//
// 1. A focusable item destroyed while still listed: the link's first item emptied by a wrap,
//    the items the blank-line removal of lists takes, an empty link item dropped at a flush.
//    Every entry of the focusable list must be a live item of the item list, and a link that
//    still has text must stay focusable (the next item of the link takes the place).
// 2. Widths and heights past 65535 (see HTMLData.WidthsAreThirtyTwoBits).
// 3. The control tag naming any class (see HTMLTags.ControlsAreLimitedToTheAdmittedClasses).
#include "HTMLTestSupport.h"

using namespace qvx;
using namespace qvx::test;

namespace {

// Every focusable entry is an item of the list (under the sanitizers a dangling one would also
// be reported as it is read here).
void ExpectFocusableItemsListed(const TQVXHTMLData& data, const char* text) {
    for (const TQVXHTMLItem* item : data.ControlsArray()) {
        EXPECT_GE(data.IndexOfItem(item), 0) << text;
        EXPECT_TRUE(item->IsLink() || item->GetItemType() == hitInput ||
                    item->GetItemType() == hitControl)
            << text;
    }
}

} // namespace

using HTMLFaults = HTMLFixture;

TEST_F(HTMLFaults, ALinkWhoseFirstItemIsEmptiedByAWrap) {
    // The empty run before the link is 1 pixel wide, so "a" already overflows 5 pixels: the
    // wrap moves it to the next line and discards the link's first item.
    EXPECT_EQ(Parse(u"<a href=x>a", 5, true), "P \"\"1 S \"a\"");
    ExpectFocusableItemsListed(Data(), "wrap");
    ASSERT_EQ(Data().GetControlsCount(), 1);
    EXPECT_EQ(Data().GetControlsItem(1), Data().GetItem(4));
    EXPECT_EQ(Data().GetControlsItem(1)->GetLinkRef(), u"x");

    // Longer: the link split over three lines is one focusable entry.
    Parse(u"<a href=x>aaaa bbbb cccc</a> <a href=y>d</a>", 30, true);
    ExpectFocusableItemsListed(Data(), "three lines");
    ASSERT_EQ(Data().GetControlsCount(), 2);
    EXPECT_EQ(Data().GetControlsItem(1)->GetLinkRef(), u"x");
    EXPECT_EQ(Data().GetControlsItem(2)->GetLinkRef(), u"y");
}

TEST_F(HTMLFaults, ItemsTakenByTheBlankLineRemovalOfLists) {
    EXPECT_EQ(Parse(u"<br><a href=x> </a> <ul>"), "P \" \" UL");
    ExpectFocusableItemsListed(Data(), "blank line");
    EXPECT_EQ(Data().GetControlsCount(), 0);

    // A link still open when its blank line goes stays focusable through its next text.
    EXPECT_EQ(Parse(u"<br><a href=x> <b> <ul>go"), "P \" \" UL \"go\"");
    ExpectFocusableItemsListed(Data(), "open link");
    ASSERT_EQ(Data().GetControlsCount(), 1);
    EXPECT_EQ(Data().GetControlsItem(1), Data().GetItem(2));
}

TEST_F(HTMLFaults, AnEmptyLinkItemDroppedAtAFlush) {
    EXPECT_EQ(Parse(u"<a href=x><b>t"), "P \"\"1 \"t\"");
    ExpectFocusableItemsListed(Data(), "flush");
    ASSERT_EQ(Data().GetControlsCount(), 1);
    EXPECT_EQ(Data().GetControlsItem(1), Data().GetItem(3));

    // In text order among other focusable items, and pictures can stand for a link.
    Parse(u"<a href=x><input type=checkbox name=c><b>t</b></a><a href=y><img src=p></a>");
    ExpectFocusableItemsListed(Data(), "order");
    ASSERT_EQ(Data().GetControlsCount(), 3);
    EXPECT_EQ(Data().GetControlsItem(1)->GetItemType(), hitInput);
    EXPECT_EQ(Data().GetControlsItem(2)->GetText(), u"t");
    EXPECT_EQ(Data().GetControlsItem(3)->GetItemType(), hitBitmap);

    // A link with no text at all is not focusable.
    Parse(u"<a href=x></a>z");
    ExpectFocusableItemsListed(Data(), "empty link");
    EXPECT_EQ(Data().GetControlsCount(), 0);
}

TEST_F(HTMLFaults, EveryFocusableItemIsListedAfterAnyText) {
    // A mix of the three ways, wrapped at several widths.
    const char16_t* texts[] = {
        u"<a href=1>aa</a> <a href=2><i>bb cc dd</i></a><br> <a href=3> </a> <ul><li>x",
        u"<a href=q><b><i><u>w</u></i></b></a><ol><a href=r> <li> <ul></ul>",
        u"x <a href=l>  <sub>  </sub> <ul> <a href=m>n\tn</a><input type=radio name=a>",
    };
    for (const char16_t* text : texts) {
        for (const std::int32_t width : {0, 5, 12, 25, 40, 1000}) {
            Parse(text, width, true);
            ExpectFocusableItemsListed(Data(), U8(text).c_str());
        }
    }
}
