// The task label on a real form: markup, automatic size with its border, the hand cursor and
// link clicks from either mouse button.
#include <taskdialog/QVXTaskLabel.h>

#include <platform/controls/Forms.h>

#include <gtest/gtest.h>

#include <memory>

using namespace qvx;

namespace {

class TaskLabel : public ::testing::Test {
protected:
    // The form gets its window handle first, so the label, created with the form as owner and made
    // its child, sits on a real window.
    TaskLabel() {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        form->HandleNeeded();
        label = new TQVXTaskLabel(form.get());
        label->SetParent(form.get());
        label->SetBounds(10, 10, 200, 20);
        label->SetIsHTML(true);
    }
    // A mouse message to the form at a point of the label, as the system would send it.
    void Mouse(UINT message, WPARAM keys, int x, int y) {
        // Coordinates are shifted by the label's position, because the message goes to the form
        // and not to the label.
        form->Perform(message, keys, MAKELPARAM(label->GetLeft() + x, label->GetTop() + y));
    }
    std::unique_ptr<TForm> form;
    TQVXTaskLabel* label = nullptr;
};

} // namespace

TEST_F(TaskLabel, LinkColoursComeAndGoBackToTheEnginesOwn) {
    label->SetCaption(u"see <a href=\"x\">here</a>");
    // The colours before any change are read from the render's data, the same object the later
    // checks read.
    const TQVXHTMLData& data = *label->GetRender().GetData();
    const TColor link = data.GetLinkColor();
    const TColor selected = data.GetHighlightColor();
    const TColor selectedBackground = data.GetHighlightBgColor();
    label->SetLinkColors(clYellow, clAqua, clFuchsia);
    EXPECT_EQ(data.GetLinkColor(), clYellow);
    EXPECT_EQ(data.GetHighlightColor(), clAqua);
    EXPECT_EQ(data.GetHighlightBgColor(), clFuchsia);
    // A scheme that leaves them to the engine again (high contrast switched off).
    label->SetLinkColors(clNone, clNone, clNone);
    EXPECT_EQ(data.GetLinkColor(), link);
    EXPECT_EQ(data.GetHighlightColor(), selected);
    EXPECT_EQ(data.GetHighlightBgColor(), selectedBackground);
}

TEST_F(TaskLabel, CarriageReturnLineFeedBreaksTheLine) {
    label->SetCaption(u"a");
    const int oneLine = label->GetHeight();
    label->SetCaption(u"a\r\nb");
    // Two lines make the label at least twice as tall as one line, less 2 pixels of slack. With a
    // one-line height of 16, that means at least 30.
    EXPECT_GE(label->GetHeight(), 2 * oneLine - 2);
    // A line feed on its own is no break.
    label->SetCaption(u"a\nb");
    EXPECT_LT(label->GetHeight(), 2 * oneLine - 2);
}

TEST_F(TaskLabel, AutoSizeTakesTheTextAndTheBorder) {
    label->SetWordWrap(true);
    label->SetCaption(u"some words");
    // With auto size on, the label takes exactly the measured text size while its border is 0.
    const TQVXTextSize text = label->HTMLTextSize();
    ASSERT_GT(text.cx, 0);
    EXPECT_EQ(label->GetWidth(), text.cx);
    EXPECT_EQ(label->GetHeight(), text.cy);
    // A border of 5 is added on both sides, so width and height each grow by 10.
    label->SetBorderWidth(5);
    EXPECT_EQ(label->GetWidth(), label->HTMLTextSize().cx + 10);
    EXPECT_EQ(label->GetHeight(), label->HTMLTextSize().cy + 10);
}

TEST_F(TaskLabel, WordWrapNarrowsToTheWidestLine) {
    label->SetWordWrap(true);
    label->SetWidth(120);
    label->SetCaption(u"one two three four five six seven eight nine ten eleven twelve");
    EXPECT_LE(label->GetWidth(), 120);
    // It must be taller than one line of the font. A font height may be given as a negative
    // character height, so its absolute value is taken.
    EXPECT_GT(label->GetHeight(), label->GetFont()->GetHeight() < 0
                                      ? -label->GetFont()->GetHeight()
                                      : label->GetFont()->GetHeight());
}

TEST_F(TaskLabel, WithoutAutoSizeTheLabelKeepsItsSize) {
    // With auto size off, the bounds set stay as they are, and the text is wrapped within the
    // width of 150.
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetBounds(10, 10, 150, 40);
    label->SetCaption(u"one two three four five six seven eight nine ten eleven twelve");
    EXPECT_EQ(label->GetWidth(), 150);
    EXPECT_EQ(label->GetHeight(), 40);
    EXPECT_LE(label->HTMLTextSize().cx, 150);
}

TEST_F(TaskLabel, HandCursorOverALinkAndClicksFromEitherButton) {
    label->SetCaption(u"<a href=\"target\">link</a> and more plain text");
    std::vector<String> clicks;
    label->OnLinkClick = [&](TObject* sender, const String& href) {
        EXPECT_EQ(sender, label);
        clicks.push_back(href);
    };
    // Halfway down the label. x = 3 lies on the link, which starts the caption; the width minus 3
    // lies on the plain text after it.
    const int y = label->GetHeight() / 2;
    Mouse(WM_MOUSEMOVE, 0, 3, y);
    EXPECT_EQ(label->GetCursor(), crHandPoint);
    Mouse(WM_MOUSEMOVE, 0, label->GetWidth() - 3, y);
    EXPECT_EQ(label->GetCursor(), crDefault);

    // Left and right clicks on the link each report its href, and the click on plain text reports
    // nothing, so exactly two clicks are expected.
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 3, y);
    Mouse(WM_LBUTTONUP, 0, 3, y);
    Mouse(WM_RBUTTONDOWN, MK_RBUTTON, 3, y);
    Mouse(WM_RBUTTONUP, 0, 3, y);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, label->GetWidth() - 3, y);
    Mouse(WM_LBUTTONUP, 0, label->GetWidth() - 3, y);
    EXPECT_EQ(clicks, (std::vector<String>{u"target", u"target"}));
}

TEST_F(TaskLabel, PlainModeUsesThePlatformLabelsSizing) {
    // In plain mode the tags are measured as text, so the label is wider than when they are read
    // as markup.
    label->SetIsHTML(false);
    label->SetCaption(u"<b>shown as it is</b>");
    const int plainWidth = label->GetWidth();
    label->SetIsHTML(true);
    EXPECT_LT(label->GetWidth(), plainWidth); // the tags are markup now
}
