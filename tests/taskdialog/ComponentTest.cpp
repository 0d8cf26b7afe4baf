// The component's protocol, played through the recording provider.
#include "RecordingProvider.h"

#include <taskdialog/QVXTaskDialogTemplate.h>

#include <platform/controls/Forms.h>

#include <gtest/gtest.h>

using namespace qvx;
using namespace qvxtest;

namespace {

// Each test gets its own recording provider, scripted run and unparented dialog. By declaration
// order the provider is constructed before the run and the dialog, and destroyed after them. Tests
// read back what the provider saw in run.config, run.buttons, run.messages and run.answers.
class Component : public ::testing::Test {
protected:
    UseRecordingProvider provider;
    ScriptedRun run;
    TQVXTaskDialog dialog{nullptr};

    // SetUp runs after the members are built. It points the global g_run at this test's run, so
    // everything the provider records in this test lands in this fixture's run.
    void SetUp() override { g_run = &run; }

    // Notify makes a step that carries a notification code with its wParam and lParam and no
    // action. Do makes a step with code 0 that only runs its action. Tests queue these steps in
    // run.steps, and Execute plays them in order.
    Step Notify(UINT code, WPARAM wp = 0, LPARAM lp = 0) { return Step{code, wp, lp, {}}; }
    Step Do(std::function<void()> action) { return Step{0, 0, 0, std::move(action)}; }
    // The message codes of run.messages, in the order they were sent, without their parameters or
    // texts.
    std::vector<UINT> MessageNumbers() const {
        std::vector<UINT> numbers;
        for (const SentMessage& m : run.messages)
            numbers.push_back(m.message);
        return numbers;
    }
};

} // namespace

TEST_F(Component, NewComponentHasTheDefaultRecord) {
    // 16449 is 0x4041, the bit sum 0x4000 | 0x0040 | 0x0001, and the common-button mask starts as
    // the single bit 1.
    EXPECT_EQ(dialog.Config().dwFlags, 16449u);
    EXPECT_EQ(dialog.Config().dwCommonButtons, 1u);
    EXPECT_EQ(dialog.Config().pfCallback != nullptr, true);
    // The callback's reference data is the component's own address.
    // CallbackWithoutReferenceDataFails shows the callback fails when that data is 0.
    EXPECT_EQ(dialog.Config().lpCallbackData, reinterpret_cast<LONG_PTR>(&dialog));
    EXPECT_EQ(dialog.Config().pszContent, nullptr);
    EXPECT_FALSE(dialog.HandleAllocated());
    dialog.SetContent(u"x"); // no dialog runs: nothing is sent
    EXPECT_TRUE(run.messages.empty());
}

// Execute copies the properties into the record the provider receives. Buttons get ids from 200 in
// the order they were added, and radio buttons from 300. An empty caption is still passed on.
TEST_F(Component, ExecuteFillsTheRecordAndArrays) {
    dialog.SetTitle(u"T");
    dialog.SetContent(u"C");
    dialog.SetCommonButtons({tdcbOk, tdcbCancel});
    dialog.GetButtons()->Add()->SetCaption(u"Line one\nnote");
    dialog.GetButtons()->Add()->SetCaption(u"");
    auto* radio = dialog.GetRadioButtons()->Add();
    radio->SetCaption(u"R");
    radio->SetIsDefault(true);
    dialog.Execute(RecorderWindow());

    EXPECT_EQ(run.config.cbSize, sizeof(::TASKDIALOGCONFIG)); // 96 on 32-bit Windows, 160 on 64-bit
    EXPECT_EQ(run.config.hwndParent, RecorderWindow());
    EXPECT_EQ(run.config.hInstance, nullptr);
    // The set {tdcbOk, tdcbCancel} encodes as 1 | 8 = 9.
    EXPECT_EQ(run.config.dwCommonButtons, 9u);
    EXPECT_EQ(FromWide(run.config.pszWindowTitle), u"T");
    EXPECT_EQ(run.buttons, (std::vector<RecordedButton>{{200, u"Line one\nnote"}, {201, u""}}));
    EXPECT_EQ(run.radioButtons, (std::vector<RecordedButton>{{300, u"R"}}));
    // SetIsDefault on the radio item writes its id, 300, into nDefaultRadioButton.
    EXPECT_EQ(run.config.nDefaultRadioButton, 300);
}

// Ids keep counting after Clear: 200 and 201 are added and cleared, and the next button gets 202.
// Radio buttons have their own sequence starting at 300.
TEST_F(Component, ButtonIdsRunOnAcrossClear) {
    auto* buttons = dialog.GetButtons();
    EXPECT_EQ(buttons->Add()->GetButtonId(), 200);
    EXPECT_EQ(buttons->Add()->GetButtonId(), 201);
    buttons->Clear();
    EXPECT_EQ(buttons->Add()->GetButtonId(), 202);
    EXPECT_EQ(dialog.GetRadioButtons()->Add()->GetButtonId(), 300);

    // Item 0 is the one with id 202. SetIsDefault(false) only resets the default when the item is
    // the current default. So after 999 it stays 999, but after SetIsDefault(true) makes 202 the
    // default, false drops it to 0.
    auto* item = buttons->GetItem(0);
    dialog.SetDefaultButton(999);
    item->SetIsDefault(false); // not the default: unchanged
    EXPECT_EQ(dialog.GetDefaultButton(), 999);
    item->SetIsDefault(true);
    EXPECT_TRUE(item->GetIsDefault());
    item->SetIsDefault(false);
    EXPECT_EQ(dialog.GetDefaultButton(), 0);
}

TEST_F(Component, ExecuteResultFollowsTheCancelIdentifier) {
    struct Row {
        int button;
        bool expected;
    };
    // The same dialog is executed four times. Only button 2 gives false; 1, a custom 200 and 7 all
    // give true. The radio button and verification results are copied from the run on each pass.
    for (const Row row : {Row{2, false}, Row{1, true}, Row{200, true}, Row{7, true}}) {
        run.button = row.button;
        run.radioButton = 301;
        run.verification = TRUE;
        EXPECT_EQ(dialog.Execute(nullptr), row.expected) << row.button;
        EXPECT_EQ(dialog.GetResultButtonId(), row.button);
        EXPECT_EQ(dialog.GetResultRadioButtonId(), 301);
        EXPECT_TRUE(dialog.GetResultVerificationState());
    }
}

// The provider's HRESULT is raised as an EOSError with that code and a system message. The
// thread's last error, set just before, is not the code that is reported.
TEST_F(Component, ProviderFailureRaisesItsOwnCode) {
    dialog.GetButtons()->Add();
    run.result = E_INVALIDARG;
    SetLastError(ERROR_FILE_NOT_FOUND); // an unrelated last error must not be reported
    try {
        dialog.Execute(nullptr);
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), static_cast<std::uint32_t>(E_INVALIDARG));
        EXPECT_FALSE(e.SystemMessage().empty());
    }
    // Usable again afterwards.
    run.result = S_OK;
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(run.buttons.size(), 1u);
}

// Clearing inside the step drops whatever TDN_CREATED itself sent. Then only four texts count as
// live: content, main instruction, expanded information and footer. The repeated content with the
// same text is sent once, and title and verification text send nothing while running.
TEST_F(Component, LiveTextsAreSentOnceAndOnlyWhileRunning) {
    run.steps = {Notify(TDN_CREATED), Do([&] {
                     run.messages.clear();
                     dialog.SetContent(u"Timer: 1 s");
                     dialog.SetContent(u"Timer: 1 s");
                     dialog.SetMainInstruction(u"M");
                     dialog.SetExpandedInformation(u"E");
                     dialog.SetFooterText(u"F");
                     dialog.SetTitle(u"not live");
                     dialog.SetVerificationText(u"not live");
                 })};
    dialog.Execute(nullptr);
    ASSERT_EQ(run.messages.size(), 4u);
    EXPECT_EQ(run.messages[0].message, TDM_SET_ELEMENT_TEXT);
    EXPECT_EQ(run.messages[0].wParam, TDE_CONTENT);
    EXPECT_EQ(run.messages[0].text, u"Timer: 1 s");
    EXPECT_EQ(run.messages[1].wParam, TDE_MAIN_INSTRUCTION);
    EXPECT_EQ(run.messages[2].wParam, TDE_EXPANDED_INFORMATION);
    EXPECT_EQ(run.messages[3].wParam, TDE_FOOTER);

    // After the run the handle is gone: nothing reaches the old window.
    EXPECT_FALSE(dialog.HandleAllocated());
    // Once Execute returns the handle is released, so setters and the progress bar send nothing.
    run.messages.clear();
    dialog.SetContent(u"after");
    dialog.GetProgressBar()->SetPosition(5);
    EXPECT_TRUE(run.messages.empty());
}

// On TDN_CREATED the stored state is pushed in a fixed order: marquee, range, position and state,
// then enable and elevation for each button in id order, then enable for each radio button.
TEST_F(Component, StateIsPushedWhenTheDialogIsCreated) {
    dialog.SetFlags({tdfShowProgressBar});
    dialog.GetProgressBar()->SetPosition(30);
    dialog.GetProgressBar()->SetMax(70000);
    auto* first = dialog.GetButtons()->Add();
    auto* second = dialog.GetButtons()->Add();
    second->SetEnabled(false);
    second->SetIsElevationButton(true);
    dialog.GetRadioButtons()->Add();
    run.steps = {Notify(TDN_CREATED)};
    bool created = false;
    dialog.OnCreated = [&](TObject* sender) {
        EXPECT_EQ(sender, &dialog);
        created = true;
    };
    dialog.Execute(nullptr);
    EXPECT_TRUE(created);
    // The range packs max into the high word and min into the low word, each cut to 16 bits. Max
    // 70000 becomes 70000 - 65536 = 4464, and min 0 stays 0.
    const std::vector<SentMessage> expected = {
        {TDM_SET_PROGRESS_BAR_MARQUEE, 0, 0, {}},
        {TDM_SET_PROGRESS_BAR_RANGE, 0, static_cast<LPARAM>((4464u << 16) | 0u), {}},
        {TDM_SET_PROGRESS_BAR_POS, 30, 0, {}},
        {TDM_SET_PROGRESS_BAR_STATE, 1, 0, {}},
        {TDM_ENABLE_BUTTON, 200, 1, {}},
        {TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, 200, 0, {}},
        {TDM_ENABLE_BUTTON, 201, 0, {}},
        {TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, 201, 1, {}},
        {TDM_ENABLE_RADIO_BUTTON, 300, 1, {}},
    };
    EXPECT_EQ(run.messages, expected);
    (void)first;
}

// A setter sends only when its value changes, so the second SetState(tdsPaused) is silent.
// SetMarquee sends wParam 1 with speed 0, and SetMarqueSpeed resends the marquee message with the
// speed in lParam.
TEST_F(Component, ProgressSettingsSendOnChangeOnly) {
    auto* bar = dialog.GetProgressBar();
    run.steps = {Notify(TDN_CREATED), Do([&] {
                     run.messages.clear();
                     bar->SetState(tdsPaused);
                     bar->SetState(tdsPaused);
                     bar->SetMarquee(true);
                     bar->SetMarqueSpeed(30);
                     bar->SetMin(-1);
                     bar->SetPosition(150); // not clamped
                 })};
    dialog.Execute(nullptr);
    // SetMin(-1) resends the whole range. -1 cut to 16 bits is 0xFFFF, and the high word keeps the
    // default max of 100. Position 150 lies above that max and is sent unchanged.
    const std::vector<SentMessage> expected = {
        {TDM_SET_PROGRESS_BAR_STATE, 3, 0, {}},
        {TDM_SET_PROGRESS_BAR_MARQUEE, 1, 0, {}},
        {TDM_SET_PROGRESS_BAR_MARQUEE, 1, 30, {}},
        {TDM_SET_PROGRESS_BAR_RANGE, 0, static_cast<LPARAM>((100u << 16) | 0xFFFFu), {}},
        {TDM_SET_PROGRESS_BAR_POS, 150, 0, {}},
    };
    EXPECT_EQ(run.messages, expected);
    EXPECT_EQ(bar->GetState(), tdsPaused);
}

// Between BeginNavigate and Navigate every change goes only into the record, and no message is
// sent. Navigate then sends a single TDM_NAVIGATE_PAGE whose lParam is the component's own Config.
// That Config already holds the new single button, and tdiError encoded as 65534.
TEST_F(Component, NavigationSuppressesMessagesUntilNavigate) {
    dialog.GetButtons()->Add()->SetCaption(u"Old");
    run.steps = {Notify(TDN_CREATED), Do([&] {
                     run.messages.clear();
                     dialog.BeginNavigate();
                     dialog.GetButtons()->Clear();
                     dialog.GetButtons()->Add()->SetCaption(u"New");
                     dialog.SetContent(u"changed");
                     dialog.SetMainInstruction(u"changed");
                     dialog.SetFlags({tdfShowProgressBar});
                     dialog.GetProgressBar()->SetPosition(26);
                     dialog.SetMainIcon(tdiError);
                     dialog.GetButtons()->GetItem(0)->SetEnabled(false);
                     EXPECT_TRUE(run.messages.empty());
                     dialog.Navigate();
                 }),
                 Notify(TDN_NAVIGATED)};
    bool navigated = false;
    // OnNavigated fires from the TDN_NAVIGATED step that follows Navigate.
    dialog.OnNavigated = [&](TObject*) { navigated = true; };
    dialog.Execute(nullptr);
    ASSERT_GE(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].message, TDM_NAVIGATE_PAGE);
    EXPECT_EQ(run.messages[0].lParam, reinterpret_cast<LPARAM>(&dialog.Config()));
    EXPECT_EQ(dialog.Config().cButtons, 1u);
    EXPECT_EQ(FromWide(dialog.Config().pButtons[0].pszButtonText), u"New");
    EXPECT_EQ(dialog.Config().pszMainIcon, MAKEINTRESOURCEW(65534));
    EXPECT_TRUE(navigated);
}

// ResetTimer called inside the 200-tick handler makes the callback answer S_FALSE for that tick
// only. The ticks after it answer S_OK again, and every tick still reaches OnTimer.
TEST_F(Component, ResetTimerAnswersExactlyOneTick) {
    std::vector<std::uint32_t> ticks;
    dialog.OnTimer = [&](TObject*, std::uint32_t tick) {
        ticks.push_back(tick);
        if (tick == 200)
            dialog.ResetTimer();
    };
    run.steps = {Notify(TDN_TIMER, 100), Notify(TDN_TIMER, 200), Notify(TDN_TIMER, 0),
                 Notify(TDN_TIMER, 100)};
    dialog.Execute(nullptr);
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{100, 200, 0, 100}));
    EXPECT_EQ(run.answers, (std::vector<HRESULT>{S_OK, S_FALSE, S_OK, S_OK}));
}

TEST_F(Component, ButtonClicksFindTheirItem) {
    dialog.SetCommonButtons({tdcbOk, tdcbCancel});
    auto* keep = dialog.GetButtons()->Add();  // 200
    auto* close = dialog.GetButtons()->Add(); // 201
    int keepClicks = 0, closeClicks = 0;
    keep->OnClick = [&](TObject* sender, bool& noClose) {
        EXPECT_EQ(sender, &dialog);
        ++keepClicks;
        noClose = true;
    };
    close->OnClick = [&](TObject*, bool&) { ++closeClicks; };
    std::vector<TQVXTaskDialogCommonButton> common;
    dialog.OnCommonButtonClick = [&](TObject*, TQVXTaskDialogCommonButton b, bool& noClose) {
        common.push_back(b);
        noClose = b == tdcbCancel;
    };
    // Answers follow noClose. 200 sets it and gives S_FALSE, and 201 leaves it and gives S_OK. 999
    // has no item and gives S_OK. OK clears noClose and gives S_OK, Cancel sets it and gives
    // S_FALSE, and Yes raises no event and gives S_OK.
    run.steps = {Notify(TDN_BUTTON_CLICKED, 200),      Notify(TDN_BUTTON_CLICKED, 201),
                 Notify(TDN_BUTTON_CLICKED, 999),      Notify(TDN_BUTTON_CLICKED, IDOK),
                 Notify(TDN_BUTTON_CLICKED, IDCANCEL), Notify(TDN_BUTTON_CLICKED, IDYES)};
    dialog.Execute(nullptr);
    EXPECT_EQ(run.answers, (std::vector<HRESULT>{S_FALSE, S_OK, S_OK, S_OK, S_FALSE, S_OK}));
    EXPECT_EQ(keepClicks, 1);
    EXPECT_EQ(closeClicks, 1);
    // Yes is not among the dialog's common buttons: no event for it.
    EXPECT_EQ(common, (std::vector<TQVXTaskDialogCommonButton>{tdcbOk, tdcbCancel}));
}

// A button's handler that clears its own collection frees the item, and the event slot the
// handler was called from, while the handler runs: it must still run to its end on its own
// captures (AddressSanitizer shows the same in the native TMethod test).
TEST_F(Component, AButtonHandlerMayClearItsOwnCollection) {
    auto* item = dialog.GetButtons()->Add(); // 200
    const String caption = u"a caption long enough to live on the heap, not inside the string";
    String seen;
    // The caption is captured by value and copied into seen after Clear has freed the item. The
    // check on seen shows the handler's captures stay valid until it returns.
    item->OnClick = [this, caption, &seen](TObject*, bool& noClose) {
        dialog.GetButtons()->Clear();
        seen = caption;
        noClose = true;
    };
    auto* radio = dialog.GetRadioButtons()->Add(); // 300
    int radioClicks = 0;
    // The radio handler clears its collection in the same way. It is counted once, so the handler
    // runs to its end after its item is gone.
    radio->OnClick = [this, &radioClicks](TObject*) {
        dialog.GetRadioButtons()->Clear();
        ++radioClicks;
    };
    // The second click on 200 comes after the first has cleared the buttons.
    run.steps = {Notify(TDN_BUTTON_CLICKED, 200), Notify(TDN_BUTTON_CLICKED, 200),
                 Notify(TDN_RADIO_BUTTON_CLICKED, 300)};
    dialog.Execute(nullptr);
    EXPECT_EQ(seen, caption);
    EXPECT_EQ(run.answers, (std::vector<HRESULT>{S_FALSE, S_OK, S_OK}))
        << "the second click finds no item";
    EXPECT_EQ(radioClicks, 1);
    EXPECT_EQ(dialog.GetButtons()->Count(), 0);
}

// Execute takes its parent from any form that owns it, not only from a TForm.
TEST_F(Component, ExecuteTakesTheWindowOfAnyOwningForm) {
    // A form class that derives from TCustomForm directly, with no TForm in between.
    class TOwnForm : public TCustomForm {
    public:
        using TCustomForm::TCustomForm;
    };
    TOwnForm form(nullptr);
    auto* owned = new TQVXTaskDialog(&form);
    // With no parent given, Execute uses the window handle of the owning form.
    owned->Execute();
    EXPECT_EQ(run.config.hwndParent, form.Handle());

    TComponent notAForm(nullptr);
    // An owner that is not a form gives no parent, so hwndParent stays nullptr.
    auto* loose = new TQVXTaskDialog(&notAForm);
    loose->Execute();
    EXPECT_EQ(run.config.hwndParent, nullptr);
}

TEST_F(Component, OtherNotificationsReachTheirEvents) {
    std::vector<std::string> log;
    dialog.OnHyperlink = [&](TObject*, const String& href) {
        log.push_back("link " + ToUtf8(href));
    };
    dialog.OnVerificationClicked = [&](TObject*, bool s) { log.push_back(s ? "ver 1" : "ver 0"); };
    dialog.OnExpandoButtonClicked = [&](TObject*, bool s) { log.push_back(s ? "exp 1" : "exp 0"); };
    dialog.OnHelp = [&](TObject*) { log.push_back("help"); };
    dialog.OnDialogConstructed = [&](TObject*) { log.push_back("constructed"); };
    dialog.OnDestroyed = [&](TObject*) {
        log.push_back(dialog.HandleAllocated() ? "destroyed with handle" : "destroyed");
    };
    auto* radio = dialog.GetRadioButtons()->Add();
    radio->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &dialog);
        log.push_back("radio");
    };
    static const wchar_t href[] = L"https://example.invalid/x";
    // The expando step passes 5 and logs "exp 1", so any non-zero wParam counts as expanded. Radio
    // 301 has no item and code 77 is unknown; neither adds to the log. OnDestroyed still sees the
    // handle, which is cleared only after the event.
    run.steps = {
        Notify(TDN_DIALOG_CONSTRUCTED),
        Notify(TDN_HYPERLINK_CLICKED, 0, reinterpret_cast<LPARAM>(href)),
        Notify(TDN_VERIFICATION_CLICKED, 1),
        Notify(TDN_VERIFICATION_CLICKED, 0),
        Notify(TDN_EXPANDO_BUTTON_CLICKED, 5),
        Notify(TDN_HELP),
        Notify(TDN_RADIO_BUTTON_CLICKED, 300),
        Notify(TDN_RADIO_BUTTON_CLICKED, 301),
        Notify(77),
        Notify(TDN_DESTROYED),
        Do([&] { log.push_back(dialog.HandleAllocated() ? "handle kept" : "handle cleared"); })};
    dialog.Execute(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"constructed", "link https://example.invalid/x",
                                             "ver 1", "ver 0", "exp 1", "help", "radio",
                                             "destroyed with handle", "handle cleared"}));
}

TEST_F(Component, CallbackWithoutReferenceDataFails) {
    // The callback is called directly with reference data 0. It returns 0x80004005, and the handle
    // stays unallocated.
    const HRESULT result = dialog.Config().pfCallback(RecorderWindow(), TDN_CREATED, 0, 0, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(result), 0x80004005u);
    EXPECT_FALSE(dialog.HandleAllocated());
}

TEST_F(Component, IconsFollowTheHandleFlags) {
    // tdiQuestion encodes as 32514 in pszMainIcon.
    dialog.SetMainIcon(tdiQuestion);
    EXPECT_EQ(dialog.Config().pszMainIcon, MAKEINTRESOURCEW(32514));
    // Adding tdfUseHiconMain to the flags makes SetMainIcon ignore new values until the flag is
    // removed. After that, tdiError is stored and encoded as 65534.
    dialog.SetFlags(dialog.GetFlags() + tdfUseHiconMain);
    dialog.SetMainIcon(tdiError); // ignored while the handle flag is set
    EXPECT_EQ(dialog.GetMainIcon(), tdiQuestion);
    dialog.SetFlags(dialog.GetFlags() - tdfUseHiconMain);
    dialog.SetMainIcon(tdiError);
    EXPECT_EQ(dialog.GetMainIcon(), tdiError);
    EXPECT_EQ(dialog.Config().pszMainIcon, MAKEINTRESOURCEW(65534));
}

TEST_F(Component, IconNumbersFollowTheProviderAtExecute) {
    // The icons of other are set before the provider changes. Switching the theme mode on one
    // component switches the provider for every component, as PlatformTaskDialogInUse shows.
    TQVXTaskDialog other(nullptr);
    other.SetMainIcon(tdiQuestion);
    other.SetFooterIcon(tdiShield);
    // Another component switches the provider; this one's fields were encoded before.
    dialog.SetThemeMode(ttmNone);
    EXPECT_FALSE(PlatformTaskDialogInUse);
    dialog.SetThemeMode(ttmPlatform);
    ASSERT_TRUE(PlatformTaskDialogInUse);
    // The icons are re-encoded at Execute for the provider in use: 32514 and 65532 under the
    // platform provider.
    other.Execute(nullptr);
    EXPECT_EQ(run.config.pszMainIcon, MAKEINTRESOURCEW(32514));
    EXPECT_EQ(run.config.pszFooterIcon, MAKEINTRESOURCEW(65532));

    SelectEmulatedProvider();
    // A failure before the emulated window shows comes back as the platform's error.
    TaskDialogCustomizeHandler = [](TObject*, TObject*) { throw EInvalidOperation(u"stop"); };
    // The customize handler throws before the emulated window shows, and Execute reports it as
    // EOSError. Even so, the record was already re-encoded for the emulated provider, as 102 and
    // 106.
    EXPECT_THROW(other.Execute(nullptr), EOSError);
    // The global handler is cleared so that later Executes run without it.
    TaskDialogCustomizeHandler = nullptr;
    EXPECT_EQ(other.Config().pszMainIcon, MAKEINTRESOURCEW(102));
    EXPECT_EQ(other.Config().pszFooterIcon, MAKEINTRESOURCEW(106));
}

// Assign copies texts, flags, common buttons, icon, width, progress position, buttons with their
// default, and radio captions. Yes | No encodes as 2 | 4 = 6. The copied button keeps id 200, and
// the handler in OnTimer is not copied.
TEST_F(Component, AssignCopiesSettingsButNotEvents) {
    TQVXTaskDialog source(nullptr);
    source.SetTitle(u"Title");
    source.SetMainInstruction(u"Main");
    source.SetFooterText(u"Foot");
    source.SetFlags({tdfCallbackTimer});
    source.SetCommonButtons({tdcbYes, tdcbNo});
    source.SetMainIcon(tdiWarning);
    source.SetWidth(300);
    source.GetProgressBar()->SetPosition(42);
    auto* b = source.GetButtons()->Add();
    b->SetCaption(u"Go");
    b->SetIsDefault(true);
    source.GetRadioButtons()->Add()->SetCaption(u"R1");
    source.OnTimer = [](TObject*, std::uint32_t) {};

    dialog.Assign(&source);
    EXPECT_EQ(dialog.GetTitle(), u"Title");
    EXPECT_EQ(dialog.GetMainInstruction(), u"Main");
    EXPECT_EQ(dialog.GetFooterText(), u"Foot");
    EXPECT_EQ(dialog.GetFlags(), TQVXTaskDialogFlags({tdfCallbackTimer}));
    EXPECT_EQ(dialog.Config().dwCommonButtons, 6u);
    EXPECT_EQ(dialog.GetMainIcon(), tdiWarning);
    EXPECT_EQ(dialog.GetWidth(), 300);
    EXPECT_EQ(dialog.GetProgressBar()->GetPosition(), 42);
    ASSERT_EQ(dialog.GetButtons()->Count(), 1);
    EXPECT_EQ(dialog.GetButtons()->GetItem(0)->GetCaption(), u"Go");
    EXPECT_EQ(dialog.GetButtons()->GetItem(0)->GetButtonId(), 200);
    EXPECT_EQ(dialog.GetDefaultButton(), 200);
    EXPECT_EQ(dialog.GetRadioButtons()->GetItem(0)->GetCaption(), u"R1");
    EXPECT_FALSE(dialog.OnTimer.Assigned());
    // Assigning from an object that is not a task dialog, here the progress bar, throws
    // EConvertError.
    EXPECT_THROW(dialog.Assign(dialog.GetProgressBar()), EConvertError);
}
