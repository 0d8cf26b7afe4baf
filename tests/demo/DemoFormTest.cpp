// The demo's main form driven in-process: buttons pressed by message, dialogs played by the
// recording provider (exact protocol) or shown by the platform's dialog (real runs).
#include "d_QVXTaskDlg.h"

#include "taskdialog/RecordingProvider.h"

#include <platform/controls/Application.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qvx;
using namespace qvxtest;

namespace {

class DemoForm : public ::testing::Test {
protected:
    void SetUp() override {
        Application()->Initialize();
        form = new TForm1(nullptr);
        form->Show();
    }
    void TearDown() override { delete form; }

    // SendMessageW returns only after the button's window procedure has handled the click. The
    // click handler, and any dialog it runs, has therefore finished when Press returns, and each
    // test reads its results straight after.
    static void Press(TButton* button) { SendMessageW(button->Handle(), BM_CLICK, 0, 0); }
    // Notify builds a step that carries a notification code and its two parameters but no action.
    // Do builds the opposite: a step with code 0 whose only content is the action. Tests list
    // these in run.steps, and the run plays them in order.
    static Step Notify(UINT code, WPARAM wp = 0, LPARAM lp = 0) { return Step{code, wp, lp, {}}; }
    static Step Do(std::function<void()> action) { return Step{0, 0, 0, std::move(action)}; }

    TForm1* form = nullptr;
};

// Runs with the recording provider in place of the platform's dialog.
class RecordedDemo : public DemoForm {
protected:
    UseRecordingProvider provider;
    ScriptedRun run;
    // The base SetUp runs first, so the form exists. The global run pointer is then aimed at this
    // fixture's run, and the simple-call list is emptied, because both are globals and would
    // otherwise still hold what an earlier test left.
    void SetUp() override {
        DemoForm::SetUp();
        g_run = &run;
        g_simpleCalls.clear();
    }
    // Keeps only the recorded messages with the given code, in the order they were sent; for
    // example, Sent(TDM_UPDATE_ICON) yields just the icon updates.
    std::vector<SentMessage> Sent(UINT message) const {
        std::vector<SentMessage> out;
        std::copy_if(run.messages.begin(), run.messages.end(), std::back_inserter(out),
                     [message](const SentMessage& m) { return m.message == message; });
        return out;
    }
};

} // namespace

TEST_F(DemoForm, MainWindowAsDesigned) {
    HWND window = form->Handle();
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 63);
    EXPECT_STREQ(caption, L"TaskDialog demo");
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 211);
    EXPECT_EQ(client.bottom, 233);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT frame{};
    GetWindowRect(window, &frame);
    // The window's midpoint may differ from the screen's by at most 2 pixels on each axis, which
    // allows for integer halving of odd sizes.
    const int screenCentreX = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int screenCentreY = GetSystemMetrics(SM_CYSCREEN) / 2;
    EXPECT_LE(std::abs((frame.left + frame.right) / 2 - screenCentreX), 2);
    EXPECT_LE(std::abs((frame.top + frame.bottom) / 2 - screenCentreY), 2);
    EXPECT_EQ(form->GetColor(), clBtnFace);
    EXPECT_EQ(form->GetFont()->GetName(), u"Segoe UI");
    EXPECT_EQ(form->GetFont()->GetHeight(), -11);

    // Every button sits at left 32 and is 145 wide and 25 high. The tops step by 31 (39, 70, 101,
    // 132, 163), and tab order follows the row index, 0 to 4.
    const struct {
        TButton* button;
        int top;
        const char16_t* caption;
    } rows[] = {{form->Button1, 39, u"Complex demo"},
                {form->Button2, 70, u"Icon demo"},
                {form->Button3, 101, u"Common buttons"},
                {form->Button4, 132, u"Progress bar"},
                {form->Button5, 163, u"Exception demo"}};
    for (int i = 0; i < 5; ++i) {
        TButton* b = rows[i].button;
        EXPECT_EQ(b->GetCaption(), rows[i].caption);
        EXPECT_EQ(b->GetBoundsRect(), (TRect{32, rows[i].top, 32 + 145, rows[i].top + 25}));
        EXPECT_EQ(b->GetTabOrder(), i);
    }
}

TEST_F(RecordedDemo, ComplexDemoShowsTheTimerInTheContent) {
    // The timer steps report 2500 and 999 ms. The expected texts show whole seconds rounded down,
    // so 2500 gives 2 s and 999 gives 0 s.
    run.steps = {Notify(TDN_CREATED), Notify(TDN_TIMER, 2500), Notify(TDN_TIMER, 999)};
    Press(form->Button1);
    EXPECT_EQ(run.config.dwFlags, 1u | 8u | 16u | 256u | 512u | 2048u | 16384u);
    EXPECT_EQ(run.config.dwCommonButtons, 9u);
    EXPECT_EQ(run.config.hwndParent, form->Handle());
    EXPECT_EQ(run.config.pszMainIcon, MAKEINTRESOURCEW(65532));
    EXPECT_EQ(run.config.pszFooterIcon, MAKEINTRESOURCEW(65534));
    EXPECT_EQ(run.radioButtons,
              (std::vector<RecordedButton>{{300, u"First"}, {301, u"Second"}, {302, u"Third"}}));
    EXPECT_EQ(run.config.nDefaultRadioButton, 302);
    EXPECT_EQ(run.buttons, (std::vector<RecordedButton>{{200, u"&First"}, {201, u"Second"}}));
    const auto texts = Sent(TDM_SET_ELEMENT_TEXT);
    // Each of the two timer steps produces exactly one text update.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, u"Timer: 2 s (2500 ms)");
    EXPECT_EQ(texts[1].text, u"Timer: 0 s (999 ms)");
    // "Second" is disabled when the dialog reports that it exists; the bar starts at 30.
    const auto enables = Sent(TDM_ENABLE_BUTTON);
    ASSERT_EQ(enables.size(), 2u);
    // Only the second enable message is checked: wParam 201 is the "Second" button, and lParam 0
    // disables it.
    EXPECT_EQ(enables[1].wParam, 201u);
    EXPECT_EQ(enables[1].lParam, 0);
    ASSERT_EQ(Sent(TDM_SET_PROGRESS_BAR_POS).size(), 1u);
    EXPECT_EQ(Sent(TDM_SET_PROGRESS_BAR_POS)[0].wParam, 30u);
}

TEST_F(RecordedDemo, IconDemoHasSevenRadioButtonsEveryTime) {
    for (int press = 0; press < 2; ++press) {
        // Each press gets a fresh run. The second press must still record seven radio buttons, not
        // fourteen, which shows the list is rebuilt rather than appended to.
        run = ScriptedRun{};
        Press(form->Button2);
        ASSERT_EQ(run.radioButtons.size(), 7u) << "press " << press;
        EXPECT_EQ(run.radioButtons[0].text, u"tdiBlank");
        EXPECT_EQ(run.radioButtons[6].text, u"Custom Icon");
        EXPECT_EQ(run.config.dwCommonButtons, 9u);
        EXPECT_EQ(FromWide(run.config.pszWindowTitle), u"Icons Demo");
    }
}

TEST_F(RecordedDemo, IconRadioButtonsSwitchTheIcons) {
    // Radio IDs begin at 300 plus NextID of the icon dialog's radio list. The offsets 1, 6 and 3
    // then pick entries within that list, as the trailing comments name them.
    const int first = 300 + form->tadIcons->GetRadioButtons()->NextID();
    // Messages are cleared right after creation, so only what the three clicks send is counted
    // below.
    run.steps = {Notify(TDN_CREATED), Do([&] { run.messages.clear(); }),
                 Notify(TDN_RADIO_BUTTON_CLICKED, first + 1),  // tdiError
                 Notify(TDN_RADIO_BUTTON_CLICKED, first + 6),  // setup.ico
                 Notify(TDN_RADIO_BUTTON_CLICKED, first + 3)}; // tdiQuestion
    Press(form->Button2);
    const auto icons = Sent(TDM_UPDATE_ICON);
    // Each click sends two updates, the main icon (wParam 0) and then the footer (wParam 1), so
    // three clicks give six.
    ASSERT_EQ(icons.size(), 6u);
    EXPECT_EQ(icons[0].wParam, 0u);
    EXPECT_EQ(icons[0].lParam, 65534);
    EXPECT_EQ(icons[1].wParam, 1u);
    EXPECT_EQ(icons[1].lParam, 65534);
    // The custom icon: both handles are the component's own copies of the loaded icon.
    EXPECT_EQ(icons[2].lParam,
              reinterpret_cast<LPARAM>(form->tadIcons->GetCustomMainIcon()->Handle()));
    EXPECT_EQ(icons[3].lParam,
              reinterpret_cast<LPARAM>(form->tadIcons->GetCustomFooterIcon()->Handle()));
    EXPECT_NE(icons[2].lParam, 0);
    EXPECT_EQ(icons[4].lParam, 32514);
    EXPECT_EQ(icons[5].lParam, 32514);
    EXPECT_FALSE(form->tadIcons->GetFlags().Contains(tdfUseHiconMain));
}

TEST_F(RecordedDemo, MissingIconFileIsReportedAndChangesNoIcon) {
    std::vector<String> shown;
    Application()->MessageBoxHandler = [&](const String& text, const String&, unsigned) {
        shown.push_back(text);
        return IDOK;
    };
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The temporary directory has no setup.ico, so picking the custom icon fails. The directory
    // and the handler are restored before any assertion, so a failing ASSERT cannot leave them
    // changed for later tests.
    SetCurrentDirectoryW(temp); // no setup.ico here
    const int first = 300 + form->tadIcons->GetRadioButtons()->NextID();
    run.steps = {Notify(TDN_RADIO_BUTTON_CLICKED, first + 6), Notify(TDN_TIMER, 10)};
    Press(form->Button2);
    SetCurrentDirectoryW(saved);
    Application()->MessageBoxHandler = nullptr;

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(u"setup.ico"), String::npos);
    // Both scripted steps were answered, so the error did not end the dialog.
    EXPECT_EQ(run.answers.size(), 2u); // the dialog went on after the error
    EXPECT_TRUE(form->tadIcons->GetFlags().Contains(tdfUseHiconMain));
    EXPECT_TRUE(form->tadIcons->GetFlags().Contains(tdfUseHiconFooter));
    EXPECT_TRUE(form->tadIcons->GetCustomMainIcon()->Empty());
    EXPECT_TRUE(Sent(TDM_UPDATE_ICON).empty());
}

TEST_F(RecordedDemo, CommonButtonsDemoShowsAllSix) {
    Press(form->Button3);
    EXPECT_EQ(run.config.dwCommonButtons, 63u);
    EXPECT_EQ(FromWide(run.config.pszMainInstruction), u"Common buttons demo");
    EXPECT_EQ(FromWide(run.config.pszWindowTitle), u"Common buttons");
}

TEST_F(RecordedDemo, ProgressDemoAdvancesPausesAndWraps) {
    TQVXTaskProgressBar& bar = *form->tadProgressBar->GetProgressBar();
    std::vector<String> expanded; // the text after each tick
    // Moves the bar directly, placing it just below each threshold before the next tick crosses
    // it.
    auto setPosition = [&](int position) {
        return Do([&bar, position] { bar.SetPosition(position); });
    };
    // Pairs a timer notification with a step that records ExpandedInformation right after it. The
    // result is one entry per tick: eight ticks give eight entries.
    auto tick = [&](WPARAM ms) {
        return std::vector<Step>{
            Notify(TDN_TIMER, ms),
            Do([&] { expanded.push_back(form->tadProgressBar->GetExpandedInformation()); })};
    };
    auto join = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    run.steps = join({
        {Notify(TDN_CREATED)},
        tick(5),                           // 0 -> 1
        tick(7),                           // not a multiple of 5: stays
        {Notify(TDN_BUTTON_CLICKED, 200)}, // Pause: stays open
        tick(10),                          // paused: stays at 1
        {Notify(TDN_BUTTON_CLICKED, 200)}, // resume
        {setPosition(29)},
        tick(15), // 30: the unit's source
        {setPosition(59)},
        tick(20), // 60: the project
        {setPosition(95)},
        tick(21), // from 90 on nothing changes
        {setPosition(99)},
        tick(25), // 100: wraps to 0 and resets the count
        tick(3),
    });
    Press(form->Button4);
    // There is one answer per Notify step and none per Do step: eleven in all. Both button clicks
    // answer S_FALSE, which keeps the dialog open, and so does the tick at 25 that wraps the bar
    // to 0.
    EXPECT_EQ(run.answers, (std::vector<HRESULT>{S_OK, S_OK, S_OK, S_FALSE, S_OK, S_FALSE, S_OK,
                                                 S_OK, S_OK, S_FALSE, S_OK}));
    const String formFile = TForm1::kUnitFormFile, sourceFile = TForm1::kUnitSourceFile,
                 projectFile = TForm1::kProjectFile;
    // Per tick: the ticks at 5, 7 and 10 leave the form file, 15 switches to the source, 20 and 21
    // show the project, and the wrap at 25 and the tick after it return to the form file.
    EXPECT_EQ(expanded, (std::vector<String>{formFile, formFile, formFile, sourceFile, projectFile,
                                             projectFile, formFile, formFile}));
    // Each assignment that changes the text reaches the dialog; the last one is what it shows.
    ASSERT_FALSE(Sent(TDM_SET_ELEMENT_TEXT).empty());
    EXPECT_EQ(Sent(TDM_SET_ELEMENT_TEXT).back().text, formFile);
    std::vector<WPARAM> states;
    for (const SentMessage& m : Sent(TDM_SET_PROGRESS_BAR_STATE))
        states.push_back(m.wParam);
    EXPECT_EQ(states, (std::vector<WPARAM>{1, 3, 1})); // pushed at creation, paused, normal
    std::vector<WPARAM> positions;
    for (const SentMessage& m : Sent(TDM_SET_PROGRESS_BAR_POS))
        positions.push_back(m.wParam);
    // Direct SetPosition calls send messages too. The list therefore interleaves the test's own
    // moves (29, 59, 95, 99) with the ticks' advances, and it ends with 100 and then 0 from the
    // wrapping tick.
    EXPECT_EQ(positions, (std::vector<WPARAM>{0, 1, 29, 30, 59, 60, 95, 99, 100, 0}));
    EXPECT_FALSE(form->GetPaused());
}

TEST_F(RecordedDemo, ExceptionDemoNavigatesAndReportsAbandonedFeedback) {
    // "Sent report": the page changes in place, with no other message on the way.
    run.steps = {Notify(TDN_CREATED), Do([&] { run.messages.clear(); }),
                 Notify(TDN_BUTTON_CLICKED, 200 + form->tadException->GetButtons()->NextID()),
                 Notify(TDN_NAVIGATED)};
    // This is the button the recorded run reports as pressed when the dialog closes.
    run.button = IDCANCEL;
    Press(form->Button5);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].message, TDM_NAVIGATE_PAGE);
    // The second answer belongs to the "Sent report" click. It is S_FALSE, so the dialog stays
    // open and navigates instead of closing.
    EXPECT_EQ(run.answers[1], S_FALSE);
    const TASKDIALOGCONFIG& page = form->tadException->Config();
    EXPECT_EQ(FromWide(page.pszMainInstruction), u"Sending report");
    EXPECT_EQ(FromWide(page.pszWindowTitle), u"Sending");
    EXPECT_EQ(FromWide(page.pszExpandedInformation), u"4594 bytes send");
    EXPECT_EQ(page.dwFlags, 8u | 512u);
    EXPECT_EQ(page.dwCommonButtons, 8u);
    EXPECT_EQ(page.cButtons, 0u);
    EXPECT_TRUE(g_simpleCalls.empty()); // Cancel is not "No feedback"

    // "No feedback" closes the dialog and shows the message with the information icon.
    run = ScriptedRun{};
    Press(form->Button5);
    ASSERT_EQ(run.buttons.size(), 2u); // rebuilt, not accumulated
    EXPECT_EQ(run.buttons[0].text, u"Sent report");
    EXPECT_EQ(run.buttons[1].text, u"No feedback");
    EXPECT_EQ(FromWide(run.config.pszExpandedInformation),
              u"Call stack:\r\nfunction CalculateAverage\r\nprocedure Form1.Click");
    EXPECT_EQ(run.config.dwFlags, 16u | 256u);
    EXPECT_TRUE(g_simpleCalls.empty());
    run = ScriptedRun{};
    // The button right after "Sent report" is "No feedback", the one that closes the dialog and
    // leads to the simple call.
    run.button = 200 + form->tadException->GetButtons()->NextID() + 1;
    Press(form->Button5);
    ASSERT_EQ(g_simpleCalls.size(), 1u);
    const SimpleCall& call = g_simpleCalls[0];
    EXPECT_EQ(call.owner, nullptr);
    EXPECT_EQ(call.title, u"Abandoned");
    EXPECT_EQ(call.mainInstruction, u"Feedback was abandoned");
    EXPECT_EQ(call.content, u"");
    EXPECT_EQ(call.commonButtons, 1u);
    EXPECT_EQ(call.icon, 65533u); // the platform's information icon
}

// --- Real runs on the platform's dialog ------------------------------------------------------

TEST_F(DemoForm, PauseKeepsTheProgressDialogOpen) {
    // This test and the next drive the platform's own dialog, so they stop here when it is not in
    // use.
    ASSERT_TRUE(PlatformTaskDialogInUse);
    TQVXTaskDialog& dialog = *form->tadProgressBar;
    // The form's handler is kept and called first on every tick, so the demo's own progress logic
    // still sees each tick the test intercepts.
    const TQVXOnTaskDialogTimer formTimer = dialog.OnTimer;
    int ticks = 0, pauses = 0;
    std::vector<bool> pausedAfterClick;
    dialog.OnTimer = [&](TObject* sender, std::uint32_t tick) {
        formTimer(sender, tick);
        ++ticks;
        // The limit of 40 ticks ends the run with Cancel even if the pause clicks never take
        // effect.
        if (ticks > 40 || pauses == 2) { // the bound, or done
            dialog.SendDialogMessage(TDM_CLICK_BUTTON, IDCANCEL, 0);
            return;
        }
        // The state is recorded before this tick's click. It reads false at first, then true,
        // because the previous tick's click paused the bar.
        pausedAfterClick.push_back(form->GetPaused());
        dialog.SendDialogMessage(TDM_CLICK_BUTTON, 200, 0); // "Pause"
        ++pauses;
    };
    Press(form->Button4);
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(ticks, 3); // two ticks that paused and resumed, and the one that closed
    EXPECT_EQ(pausedAfterClick, (std::vector<bool>{false, true}));
    EXPECT_FALSE(form->GetPaused());
    EXPECT_EQ(dialog.GetResultButtonId(), IDCANCEL);
}

TEST_F(DemoForm, SentReportNavigatesTheRealDialog) {
    ASSERT_TRUE(PlatformTaskDialogInUse);
    TQVXTaskDialog& dialog = *form->tadException;
    const int sentReport = 200 + dialog.GetButtons()->NextID();
    int navigated = 0;
    dialog.OnCreated = [&](TObject*) {
        // Posting queues the click, so the dialog handles it from its message loop after the
        // creation notification returns, not inside it.
        PostMessageW(dialog.GetHandle(), TDM_CLICK_BUTTON, sentReport, 0);
    };
    dialog.OnNavigated = [&](TObject*) {
        ++navigated;
        PostMessageW(dialog.GetHandle(), TDM_CLICK_BUTTON, IDCANCEL, 0);
    };
    Press(form->Button5);
    EXPECT_EQ(navigated, 1);
    EXPECT_EQ(dialog.GetResultButtonId(), IDCANCEL);
    // After navigation the component holds the second page's main instruction.
    EXPECT_EQ(dialog.GetMainInstruction(), u"Sending report");
}
