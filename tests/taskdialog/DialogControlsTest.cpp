// The emulated dialog's controls on the screen, driven with real window messages: the command
// link's size rule, looks and accelerator, the expando button's size rule, caption switch and
// looks, the progress bar's marquee messages, and golden pictures of each look.
#include <platform/controls/Application.h>
#include <platform/controls/Forms.h>
#include <taskdialog/QVXCollapseButton.h>
#include <taskdialog/QVXCommandLinkButton.h>
#include <taskdialog/QVXProgressBar.h>

#include "GoldenPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qvx;

namespace {

using TLog = std::vector<std::string>;

// Packs client coordinates into the lParam layout that the mouse messages below carry.
LPARAM At(int x, int y) {
    return TWMMouse::Pack(x, y);
}

// Handles messages until condition() holds or two seconds have passed.
bool PumpUntil(const std::function<bool()>& condition) {
    // The deadline is compared through the signed difference of the unsigned tick counts, so the
    // wait still ends correctly when GetTickCount wraps around.
    const DWORD deadline = ::GetTickCount() + 2000;
    while (!condition()) {
        // On timeout, the condition is tested once more, so a condition that came true during the
        // last wait still counts as met.
        if (static_cast<int>(::GetTickCount() - deadline) >= 0)
            return condition();
        // The short wait returns at the first queued input or after 10 ms, so the loop neither
        // spins the processor nor misses messages for long.
        Application()->ProcessMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Puts the real cursor on the client point of the control (so that the system's leave
// tracking agrees), then tells the window the mouse moved there.
void MoveMouse(TWinControl& window, int x, int y, WPARAM keys = 0) {
    const TPoint screen = window.ClientToScreen({x, y});
    ::SetCursorPos(screen.X, screen.Y);
    // The messages caused by the real cursor move are handled before the synthesized move, so the
    // two arrive in the same order the system would deliver them.
    Application()->ProcessMessages();
    ::SendMessageW(window.Handle(), WM_MOUSEMOVE, keys, At(x, y));
}

// The extent DrawText gives the text in the font (flags as the controls measure).
TSize Measured(const TFontDesc& font, const String& text, UINT flags) {
    // Measures on a screen device context. With DT_CALCRECT, DrawText draws nothing and only
    // widens or lowers the zero rectangle to fit the text, so the result is the text's extent in
    // that font.
    TWindowDC screen(nullptr);
    TCanvas canvas(screen);
    canvas.GetFont()->SetDesc(font);
    TRect r{0, 0, 0, 0};
    canvas.DrawText(text, r, flags | DT_CALCRECT);
    return {r.Width(), r.Height()};
}

TFontDesc PointFont(int points, int ppi) {
    TFontDesc font;
    // The font is sized in points for the given pixels per inch, so its pixel height follows the
    // control's resolution the way the controls' own fonts are expected to.
    font.SetSize(points, ppi);
    return font;
}

class DialogControls : public ::testing::Test {
protected:
    void SetUp() override {
        Application()->Initialize();
        // Exceptions raised inside message handlers are collected here instead of being shown, and
        // TearDown then fails the test if any arrived.
        Application()->OnException = [this](TObject*, const std::exception& e) {
            Reported.push_back(e.what());
        };
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(100, 100, 420, 300);
        Form->SetBorderStyle(bsNone);
        Form->SetColor(clWhite);
    }
    void TearDown() override {
        // Messages left behind by destroying the form are handled before the check, so exceptions
        // raised by them are reported too.
        Form.reset();
        Application()->ProcessMessages();
        Application()->OnException = nullptr;
        // Google Test evaluates the streamed message only when the expectation fails, so front()
        // is never called on an empty vector.
        EXPECT_TRUE(Reported.empty()) << Reported.front();
    }
    void ShowForm() {
        Form->Show();
        ::SetForegroundWindow(Form->Handle());
        Form->Update();
    }
    TQVXCommandLinkButton* NewCommandLink(const String& caption, const String& note = {}) {
        auto* button = new TQVXCommandLinkButton(Form.get());
        button->SetParent(Form.get());
        // The height given here does not stay: the tests expect the size rule to replace it as
        // soon as the caption and the note are set.
        button->SetBounds(10, 10, 300, 41);
        button->SetCaption(caption);
        button->SetNote(note);
        // The looks and accelerator tests count clicks as the number of entries in Log.
        button->OnClick = [this](TObject*) { Log.push_back("click"); };
        return button;
    }
    TQVXCollapseButton* NewCollapseButton() {
        auto* button = new TQVXCollapseButton(Form.get());
        button->SetParent(Form.get());
        button->SetLeft(10);
        button->SetTop(200);
        button->SetColor(Rgb(240, 240, 240));
        button->SetCollapsedText(u"See details");
        button->SetExpandedText(u"Hide details");
        // Setting Checked here gives the button its collapsed caption straight away; the tests
        // expect "See details" right after creation.
        button->SetChecked(false);
        // The handler reads the state and the caption when it runs, so the log shows whether the
        // button had already switched before OnClick was called.
        button->OnClick = [this, button](TObject*) {
            Log.push_back(std::string("click:") +
                          (button->GetChecked() ? "expanded:" : "collapsed:") +
                          ToUtf8(button->GetCaption()));
        };
        return button;
    }
    // The focus to a control outside the pictures: no focus rectangle in them.
    void Unfocus() {
        // The sink is made once, at y 250, below every control the picture tests paint, and it is
        // reused on later calls.
        if (!m_focusSink) {
            m_focusSink = new TQVXCommandLinkButton(Form.get());
            m_focusSink->SetParent(Form.get());
            m_focusSink->SetBounds(10, 250, 100, 41);
        }
        m_focusSink->SetFocus();
        // Focus changes arrive through messages, so the loop waits until the sink really has the
        // focus.
        PumpUntil([&] { return m_focusSink->Focused(); });
    }
    static constexpr TColor Rgb(int r, int g, int b) {
        // Packs the colour in the Windows COLORREF order 0x00BBGGRR; for example, Rgb(240, 240,
        // 240) is 0xF0F0F0.
        return static_cast<TColor>(r | (g << 8) | (b << 16));
    }

    std::unique_ptr<TForm> Form;
    TLog Log;
    std::vector<std::string> Reported;

private:
    TQVXCommandLinkButton* m_focusSink = nullptr;
};

// --- command link: size rule ---------------------------------------------------------------

TEST_F(DialogControls, CommandLinkStartsAtItsLeastHeightWithoutIcon) {
    auto* button = new TQVXCommandLinkButton(Form.get());
    // A new button without a caption keeps its starting height, which must equal the least height,
    // 41 scaled to the button's resolution.
    EXPECT_EQ(button->GetHeight(), button->GetDefaultHeight());
    EXPECT_EQ(button->GetDefaultHeight(), button->ScaleValue(41));
    EXPECT_EQ(button->GetMarginHorizontal(), 10);
    EXPECT_EQ(button->GetMarginVertical(), 10);
    EXPECT_FALSE(button->GetShowIcon());
    EXPECT_EQ(button->GetModalResult(), mrNone);
    EXPECT_FALSE(button->GetIsDefault());
}

struct TNoteCase {
    const char* name;
    const char16_t* note;
    int noteLines; // lines the height rule counts (wrapping is not counted)
};

class CommandLinkHeightOnScreen : public DialogControls,
                                  public ::testing::WithParamInterface<TNoteCase> {};

// The test measures the caption in an 11-point font and one note line as the height of "Ag" in a
// 7-point font, both at the button's own resolution. It then expects the button's height to be the
// larger of these texts plus both margins, and the least height.
TEST_P(CommandLinkHeightOnScreen, FollowsTheMeasuredTexts) {
    const TNoteCase& c = GetParam();
    auto* button = NewCommandLink(u"&Save the document", c.note);
    const int ppi = button->GetCurrentPPI();
    const int captionHeight = Measured(PointFont(11, ppi), u"&Save the document", DT_EXPANDTABS).cy;
    const int lineHeight = Measured(PointFont(7, ppi), u"Ag", DT_EXPANDTABS).cy;
    EXPECT_EQ(button->GetTextRect().Height(), captionHeight);
    const int margin = button->ScaleValue(10);
    const int expected =
        std::max(captionHeight + c.noteLines * lineHeight + 2 * margin, button->GetDefaultHeight());
    EXPECT_EQ(button->GetHeight(), expected);
    // The width plays no part: a narrow button wraps the note when painting, but is no taller.
    button->SetWidth(60);
    // Setting the same caption again makes the button work out its height anew with the narrow
    // width.
    button->SetCaption(button->GetCaption());
    EXPECT_EQ(button->GetHeight(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, CommandLinkHeightOnScreen,
    ::testing::Values(TNoteCase{"NoNote", u"", 0}, TNoteCase{"ShortNote", u"A note", 1},
                      TNoteCase{"LongNoteOnOneLine",
                                u"A note long enough to wrap in any button of the dialog that "
                                u"is narrower than this whole sentence",
                                1},
                      TNoteCase{"TwoLines", u"First line\r\nSecond line", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogControls, CommandLinkMarginsChangeTheHeight) {
    auto* button = NewCommandLink(u"Caption", u"Note");
    const int before = button->GetHeight();
    button->SetMarginVertical(20);
    // At 96 dpi the vertical margin grows from 10 to 20 on both sides, so the button becomes 2 ×
    // 10 = 20 pixels taller.
    EXPECT_EQ(button->GetHeight(), before + 2 * button->ScaleValue(10));
    button->SetMarginVertical(0);
    // With no margin, caption plus note falls below the least height, so the least height applies.
    EXPECT_EQ(button->GetHeight(), button->GetDefaultHeight());
}

// --- command link: looks ---------------------------------------------------------------------

enum class TStep { Enter, Press, MoveOut, MoveBackIn, Release, ReleaseOutside, Leave };

// The state expected after a step: hover, pressed, the icon, and the number of clicks so far.
struct TLookStep {
    TStep step;
    bool mouseInControl;
    bool buttonDown;
    TQVXCommandLinkIcon icon;
    int clicks; // clicks so far
};

// Every mouse message is sent synchronously in client coordinates. MoveOut, MoveBackIn and
// ReleaseOutside keep the left button flag, as a drag would. Leave moves the real cursor far away
// and waits for the system's leave notice instead of sending a message.
void Drive(TWinControl& control, TStep step) {
    switch (step) {
    case TStep::Enter:
        MoveMouse(control, 5, 5);
        break;
    case TStep::Press:
        ::SendMessageW(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
        break;
    case TStep::MoveOut:
        MoveMouse(control, 5, 200, MK_LBUTTON);
        break;
    case TStep::MoveBackIn:
        MoveMouse(control, 6, 5, MK_LBUTTON);
        break;
    case TStep::Release:
        ::SendMessageW(control.Handle(), WM_LBUTTONUP, 0, At(6, 5));
        break;
    case TStep::ReleaseOutside:
        ::SendMessageW(control.Handle(), WM_LBUTTONUP, 0, At(5, 200));
        break;
    case TStep::Leave:
        ::SetCursorPos(5, 1000);
        PumpUntil([&] { return !control.MouseInControl(); });
        break;
    }
}

struct TLookScript {
    const char* name;
    std::vector<TLookStep> steps;
};

class CommandLinkLooks : public DialogControls,
                         public ::testing::WithParamInterface<TLookScript> {};

TEST_P(CommandLinkLooks, FollowTheMouse) {
    auto* button = NewCommandLink(u"&Save", u"Keeps the document");
    button->SetShowIcon(true);
    ShowForm();
    int stepNumber = 0;
    for (const TLookStep& s : GetParam().steps) {
        Drive(*button, s.step);
        // The trace is made inside the loop body, so each failure is labelled with only the
        // current step's number.
        SCOPED_TRACE("step " + std::to_string(stepNumber++));
        EXPECT_EQ(button->MouseInControl(), s.mouseInControl);
        EXPECT_EQ(button->GetButtonDown(), s.buttonDown);
        EXPECT_EQ(button->IconIndex(), s.icon);
        EXPECT_EQ(static_cast<int>(Log.size()), s.clicks);
    }
}

// In BackInWhilePressed, the release after coming back counts as a click even though the button no
// longer shows as pressed.
INSTANTIATE_TEST_SUITE_P(
    Scripts, CommandLinkLooks,
    ::testing::Values(TLookScript{"HoverPressRelease",
                                  {{TStep::Enter, true, false, cliArrowHot, 0},
                                   {TStep::Press, true, true, cliArrow, 0},
                                   {TStep::Release, true, false, cliArrowHot, 1},
                                   {TStep::Leave, false, false, cliArrow, 1}}},
                      // Leaving while pressed drops both the hover and the pressed look; coming
                      // back does not press it again, and a release there is no click.
                      TLookScript{"LeaveWhilePressed",
                                  {{TStep::Enter, true, false, cliArrowHot, 0},
                                   {TStep::Press, true, true, cliArrow, 0},
                                   {TStep::MoveOut, false, false, cliArrow, 0},
                                   {TStep::ReleaseOutside, false, false, cliArrow, 0}}},
                      TLookScript{"BackInWhilePressed",
                                  {{TStep::Enter, true, false, cliArrowHot, 0},
                                   {TStep::Press, true, true, cliArrow, 0},
                                   {TStep::MoveOut, false, false, cliArrow, 0},
                                   {TStep::MoveBackIn, true, false, cliArrowHot, 0},
                                   {TStep::Release, true, false, cliArrowHot, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogControls, CommandLinkIconsOfTheOtherStates) {
    auto* button = NewCommandLink(u"&Save");
    button->SetShowIcon(true);
    ShowForm();
    // Disabled, and with no elevation, the arrow takes its disabled look.
    button->SetEnabled(false);
    EXPECT_EQ(button->IconIndex(), cliArrowDisabled);
    // The shield wins over every other state.
    button->SetIsElevationButton(true);
    EXPECT_EQ(button->IconIndex(), cliShield);
    button->SetEnabled(true);
    Drive(*button, TStep::Enter);
    EXPECT_EQ(button->IconIndex(), cliShield);
}

TEST_F(DialogControls, DisabledCommandLinkTakesNoClick) {
    auto* button = NewCommandLink(u"&Save");
    button->SetEnabled(false);
    ShowForm();
    // Its accelerator goes by it.
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, u's', 0), 0);
    EXPECT_TRUE(Log.empty());
}

TEST_F(DialogControls, CommandLinkClickGivesItsModalResultAfterOnClick) {
    auto* button = NewCommandLink(u"&Retry");
    button->SetModalResult(mrRetry);
    // The handler records the form's result while it runs; the expected 0 shows that OnClick runs
    // before the button's result is handed to the form.
    button->OnClick = [&](TObject*) {
        Log.push_back("click with form result " + std::to_string(Form->GetModalResult()));
    };
    ShowForm();
    Drive(*button, TStep::Enter);
    Drive(*button, TStep::Press);
    Drive(*button, TStep::Release);
    EXPECT_EQ(Log, (TLog{"click with form result 0"}));
    EXPECT_EQ(Form->GetModalResult(), mrRetry);

    // A negative result is not given.
    Form->SetModalResult(mrNone);
    // Click is called directly here, so only the result rule is tested, without the mouse.
    button->SetModalResult(-1);
    button->Click();
    EXPECT_EQ(Form->GetModalResult(), mrNone);
}

TEST_F(DialogControls, CommandLinkOnClickMayFreeTheButton) {
    auto* button = NewCommandLink(u"&Close");
    button->SetModalResult(mrCancel);
    // The button is deleted inside its own handler. The release must then not touch it again:
    // TearDown would report any exception that comes of it.
    button->OnClick = [&](TObject*) { delete button; };
    ShowForm();
    Drive(*button, TStep::Enter);
    Drive(*button, TStep::Press);
    Drive(*button, TStep::Release);
    EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(DialogControls, DefaultCommandLinkBecomesTheActiveControl) {
    auto* first = NewCommandLink(u"&First");
    auto* second = NewCommandLink(u"S&econd");
    second->SetTop(60);
    // Making the button the default also makes it the form's active control, before the form is
    // shown, while the other button stays not default.
    second->SetIsDefault(true);
    EXPECT_TRUE(second->GetIsDefault());
    EXPECT_EQ(Form->GetActiveControl(), second);
    EXPECT_FALSE(first->GetIsDefault());
    ShowForm();
    ASSERT_TRUE(PumpUntil([&] { return second->Focused(); }));
    // Enter presses the focused button.
    ::SendMessageW(second->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(Log, (TLog{"click"}));
}

// --- command link: the accelerator -----------------------------------------------------------

struct TKeyCase {
    const char* name;
    UINT message; // WM_CHAR or WM_SYSCHAR (Alt held)
    char16_t key;
    bool presses;
};

class CommandLinkAccelerator : public DialogControls,
                               public ::testing::WithParamInterface<TKeyCase> {};

// The key is posted to the other button, not to the one with the accelerator. It goes through the
// application's message loop, which offers characters to the form, so the press can only come from
// the accelerator search.
TEST_P(CommandLinkAccelerator, OnlyTheCaptionsCharacterPressesIt) {
    const TKeyCase& c = GetParam();
    auto* save = NewCommandLink(u"&Save");
    save->SetModalResult(mrOk);
    // Another focusable control that takes no text, so plain characters go round the dialog.
    auto* other = NewCommandLink(u"&Other");
    other->SetTop(100);
    other->OnClick = [this](TObject*) { Log.push_back("other"); };
    ShowForm();
    other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return other->Focused(); }));
    // Through the message loop, where the application offers characters to the form.
    ::PostMessageW(other->Handle(), c.message, c.key,
                   c.message == WM_SYSCHAR ? (1 | (1 << 29)) : 1);
    Application()->ProcessMessages();
    // The cases expect the match to ignore case and to need no Alt. A plain ampersand or a space
    // presses nothing.
    EXPECT_EQ(Log, c.presses ? TLog{"click"} : TLog{});
    EXPECT_EQ(Form->GetModalResult(), c.presses ? mrOk : mrNone);
}

INSTANTIATE_TEST_SUITE_P(Keys, CommandLinkAccelerator,
                         ::testing::Values(TKeyCase{"AltS", WM_SYSCHAR, u's', true},
                                           TKeyCase{"AltShiftS", WM_SYSCHAR, u'S', true},
                                           TKeyCase{"PlainS", WM_CHAR, u's', true},
                                           TKeyCase{"PlainCapitalS", WM_CHAR, u'S', true},
                                           TKeyCase{"AltA", WM_SYSCHAR, u'a', false},
                                           TKeyCase{"PlainX", WM_CHAR, u'x', false},
                                           TKeyCase{"PlainAmpersand", WM_CHAR, u'&', false},
                                           TKeyCase{"Space", WM_CHAR, u' ', false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogControls, CommandLinkAcceleratorMarksTheCharacterHandled) {
    NewCommandLink(u"&Save");
    // "&&" in a caption is a literal ampersand, so this caption has no accelerator character at
    // all.
    NewCommandLink(u"No accelerator && none")->SetTop(100);
    ShowForm();
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, u's', 0), 1);
    EXPECT_EQ(Log, (TLog{"click"}));
    // Characters that are no accelerator are left to others.
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, u'n', 0), 0);
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, u'&', 0), 0);
    EXPECT_EQ(Log, (TLog{"click"}));
}

// --- expando button --------------------------------------------------------------------------

struct TCaptionCase {
    const char* name;
    const char16_t* caption;
};

class CollapseButtonSize : public DialogControls,
                           public ::testing::WithParamInterface<TCaptionCase> {};

// The text is measured with flags 0 in the button's own font. The button's size must then be the
// scaled 19 of the image plus the scaled 5 of padding plus the text width, by the larger of the
// scaled 19 and the text height.
TEST_P(CollapseButtonSize, ImagePaddingAndCaption) {
    auto* button = NewCollapseButton();
    button->SetCaption(GetParam().caption);
    const TSize text = Measured(button->GetFont()->GetDesc(), GetParam().caption, 0);
    EXPECT_EQ(button->GetTextSize(), text);
    EXPECT_EQ(button->GetWidth(), button->ScaleValue(19) + button->ScaleValue(5) + text.cx);
    EXPECT_EQ(button->GetHeight(), std::max(button->ScaleValue(19), text.cy));
}

INSTANTIATE_TEST_SUITE_P(
    Captions, CollapseButtonSize,
    ::testing::Values(TCaptionCase{"Empty", u""}, TCaptionCase{"Short", u"See details"},
                      TCaptionCase{"Long", u"Show the whole story of what happened"},
                      TCaptionCase{"TwoLines", u"First\nSecond"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogControls, EmptyCollapseButtonIsImageAndPadding) {
    auto* button = new TQVXCollapseButton(Form.get());
    button->SetParent(Form.get());
    // The button is given no caption, so CalcNewSize leaves only the image and the padding: 19 + 5
    // = 24 by 19 at 96 dpi.
    button->CalcNewSize();
    ASSERT_EQ(button->GetCurrentPPI(), 96) << "the sizes below are at 96 dpi";
    EXPECT_EQ(button->GetWidth(), 24);
    EXPECT_EQ(button->GetHeight(), 19);
}

// The button switches to expanded, with the caption "Hide details", before OnClick runs. Just
// after the click the mouse is still over it, so the image is index 1, the expanded hot one. The
// space key makes it look pressed on key down and clicks it only on key up.
TEST_F(DialogControls, CollapseButtonSwitchesBeforeOnClick) {
    auto* button = NewCollapseButton();
    ShowForm();
    EXPECT_EQ(button->GetCaption(), u"See details");
    EXPECT_EQ(button->ImageIndex(), 3);
    Drive(*button, TStep::Enter);
    Drive(*button, TStep::Press);
    Drive(*button, TStep::Release);
    EXPECT_EQ(Log, (TLog{"click:expanded:Hide details"}));
    EXPECT_EQ(button->ImageIndex(), 1); // up chevron, hot
    button->Click();
    EXPECT_EQ(Log, (TLog{"click:expanded:Hide details", "click:collapsed:See details"}));
    // The space bar clicks it too, on release.
    ::SendMessageW(button->Handle(), WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_TRUE(button->GetDown());
    ::SendMessageW(button->Handle(), WM_KEYUP, VK_SPACE, 1);
    EXPECT_EQ(Log.back(), "click:expanded:Hide details");
}

TEST_F(DialogControls, CollapseButtonTextsShowAtTheNextSwitch) {
    auto* button = NewCollapseButton();
    button->SetChecked(true);
    EXPECT_EQ(button->GetCaption(), u"Hide details");
    // Changing the text of the state it is in leaves the caption as it is until the button next
    // switches to that state.
    button->SetExpandedText(u"Fewer details");
    EXPECT_EQ(button->GetCaption(), u"Hide details");
    button->Click();
    EXPECT_EQ(button->GetCaption(), u"See details");
    button->Click();
    EXPECT_EQ(button->GetCaption(), u"Fewer details");
    // Checked set to the value it has shows that state's caption.
    button->SetCollapsedText(u"More");
    button->SetExpandedText(u"Less");
    // Setting Checked to the value it already has still applies that state's caption, here the new
    // "Less", and sizes the button to it.
    button->SetChecked(true);
    EXPECT_EQ(button->GetCaption(), u"Less");
    const int lessWidth = button->GetWidth();
    button->SetChecked(false);
    EXPECT_EQ(button->GetCaption(), u"More");
    EXPECT_NE(button->GetWidth(), lessWidth); // resized to the new caption
}

struct TCollapseStep {
    TStep step;
    // The expected collapsed image; expanded images are 3 lower, so hot 4 becomes 1 and pressed 5
    // becomes 2.
    int collapsedImage; // the same less 3 when expanded
};

TEST_F(DialogControls, CollapseButtonLooksFollowTheMouse) {
    auto* button = NewCollapseButton();
    // No clicks here: the state stays, the looks change.
    button->OnClick = nullptr;
    ShowForm();
    for (bool expanded : {false, true}) {
        button->SetChecked(expanded);
        const int shift = expanded ? 3 : 0;
        // The pressed image stays while the mouse is out with the button held. A release outside
        // returns to the normal image without a switch, which the check of Checked after the loop
        // confirms.
        const std::vector<TCollapseStep> steps{{TStep::Enter, 4},   {TStep::Press, 5},
                                               {TStep::MoveOut, 5}, {TStep::ReleaseOutside, 3},
                                               {TStep::Enter, 4},   {TStep::Leave, 3}};
        int stepNumber = 0;
        for (const TCollapseStep& s : steps) {
            Drive(*button, s.step);
            SCOPED_TRACE(std::string(expanded ? "expanded" : "collapsed") + " step " +
                         std::to_string(stepNumber++));
            EXPECT_EQ(button->ImageIndex(), s.collapsedImage - shift);
        }
        EXPECT_EQ(button->GetChecked(), expanded);
    }
}

// --- progress bar ----------------------------------------------------------------------------

// A progress bar that records the marquee messages its window gets.
class TRecordingBar : public TQVXProgressBar {
public:
    // The bar keeps a reference to the log, so the log must outlive the bar; the fixture's Log
    // does.
    TRecordingBar(TComponent* owner, TLog& log) : TQVXProgressBar(owner), m_log(log) {}

protected:
    void WndProc(TMessage& message) override {
        // WM_USER + 10 is PBM_SETMARQUEE in the common controls. WParam turns the marquee on or
        // off and LParam gives the speed in milliseconds.
        if (message.Msg == WM_USER + 10)
            m_log.push_back("marquee(" + std::to_string(message.WParam) + "," +
                            std::to_string(message.LParam) + ")");
        // Every message, recorded or not, still goes on to the bar, so recording changes nothing
        // it does.
        TQVXProgressBar::WndProc(message);
    }

private:
    TLog& m_log;
};

bool HasMarqueeStyle(TWinControl& control) {
    // 0x08 is PBS_MARQUEE, the progress bar style that the marquee mode needs.
    return (::GetWindowLongPtrW(control.Handle(), GWL_STYLE) & 0x08) != 0;
}

TEST_F(DialogControls, ProgressBarSendsTheMarqueeOnlyOnChange) {
    auto* bar = new TRecordingBar(Form.get(), Log);
    bar->SetParent(Form.get());
    bar->SetBounds(10, 10, 200, 16);
    EXPECT_FALSE(bar->GetMarquee());
    EXPECT_EQ(bar->GetMarqueeSpeed(), 60u);
    // Making the window with the marquee off sends nothing.
    bar->HandleNeeded();
    ASSERT_TRUE(Log.empty());

    bar->SetMarquee(false); // as it is: nothing
    bar->SetMarqueeSpeed(60);
    EXPECT_EQ(Log, TLog{});
    bar->SetMarquee(true);
    EXPECT_TRUE(HasMarqueeStyle(*bar));
    bar->SetMarquee(true);
    bar->SetMarqueeSpeed(30);
    bar->SetMarqueeSpeed(30);
    bar->SetMarquee(false);
    EXPECT_FALSE(HasMarqueeStyle(*bar));
    // Only changes reach the window. The speed is not sent while the marquee is off. Turning it
    // off sends 0 with the last speed, 30.
    EXPECT_EQ(Log, (TLog{"marquee(1,60)", "marquee(1,30)", "marquee(0,30)"}));
}

TEST_F(DialogControls, MarqueeBarTellsEveryNewWindow) {
    auto* bar = new TRecordingBar(Form.get(), Log);
    bar->SetParent(Form.get());
    bar->SetBounds(10, 10, 200, 16);
    // Without a window nothing is sent; the window, when made, gets the mode and the speed.
    bar->SetMarquee(true);
    EXPECT_TRUE(Log.empty());
    bar->HandleNeeded();
    EXPECT_TRUE(HasMarqueeStyle(*bar));
    EXPECT_EQ(Log, (TLog{"marquee(1,60)"}));
    // A new window does not keep the old one's mode, so each time the bar makes a window it sends
    // the mode and the speed again.
    bar->DestroyHandle();
    bar->HandleNeeded();
    EXPECT_EQ(Log, (TLog{"marquee(1,60)", "marquee(1,60)"}));
}

// --- golden pictures -------------------------------------------------------------------------

TEST_F(DialogControls, CommandLinkPictures) {
    auto* button = NewCommandLink(u"&Save the document", u"Keeps every change you made");
    button->SetShowIcon(true);
    ShowForm();
    // Moving the focus away first keeps the focus rectangle out of the normal, hot and pressed
    // pictures.
    Unfocus();
    EXPECT_TRUE(test::MatchesGolden(test::PaintedPicture(*button), "commandlink-normal"));
    Drive(*button, TStep::Enter);
    EXPECT_TRUE(test::MatchesGolden(test::PaintedPicture(*button), "commandlink-hot"));
    Drive(*button, TStep::Press);
    EXPECT_TRUE(test::MatchesGolden(test::PaintedPicture(*button), "commandlink-pressed"));
    // Releasing outside and leaving bring back the plain look with no click, before the disabled
    // picture is taken.
    Drive(*button, TStep::ReleaseOutside);
    Drive(*button, TStep::Leave);
    button->SetEnabled(false);
    EXPECT_TRUE(test::MatchesGolden(test::PaintedPicture(*button), "commandlink-disabled"));
    button->SetEnabled(true);
    button->SetIsDefault(true);
    button->SetIsElevationButton(true);
    // Making the button the default makes it the form's active control, so the focus is moved away
    // again before the picture.
    Unfocus();
    EXPECT_TRUE(test::MatchesGolden(test::PaintedPicture(*button), "commandlink-default-shield"));
    // With the focus, a dotted rectangle inside the frame.
    button->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return button->Focused(); }));
    EXPECT_TRUE(test::MatchesGolden(test::PaintedPicture(*button), "commandlink-focused"));
}

TEST_F(DialogControls, CollapseButtonPictures) {
    auto* button = NewCollapseButton();
    button->OnClick = nullptr;
    ShowForm();
    Unfocus();
    // Each state gets a normal, a hot and a pressed picture. With OnClick cleared, the release
    // outside and the leave return to the normal look without switching the state.
    for (bool expanded : {false, true}) {
        button->SetChecked(expanded);
        const std::string state = expanded ? "expanded" : "collapsed";
        EXPECT_TRUE(
            test::MatchesGolden(test::PaintedPicture(*button), ("collapse-" + state).c_str()));
        Drive(*button, TStep::Enter);
        EXPECT_TRUE(test::MatchesGolden(test::PaintedPicture(*button),
                                        ("collapse-" + state + "-hot").c_str()));
        Drive(*button, TStep::Press);
        EXPECT_TRUE(test::MatchesGolden(test::PaintedPicture(*button),
                                        ("collapse-" + state + "-pressed").c_str()));
        Drive(*button, TStep::ReleaseOutside);
        Drive(*button, TStep::Leave);
    }
}

} // namespace
