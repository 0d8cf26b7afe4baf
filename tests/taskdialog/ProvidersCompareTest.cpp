// One behaviour, two providers: the same scenarios run through the component on the platform's
// task dialog and on the emulated one; the notifications the component reports and the
// results must agree, except for the differences the emulated window has on purpose, each
// named in ProviderComparison.
#include "ProviderComparison.h"

#include <taskdialog/QVXTaskDialogTemplate.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qvx;
using namespace qvxtest;

namespace {

using Scenario = std::function<void(TQVXTaskDialog& dialog, Outcome& outcome)>;

// Runs one scenario on a fresh component. Event logging is hooked first, so handlers the scenario
// chains through prev log before they act. Item clicks are hooked after the scenario, once its
// buttons exist, and TakeResults reads the outcome after Execute's modal run has ended.
Outcome RunScenario(TProvider provider, const Scenario& scenario) {
    SelectProvider(provider);
    TQVXTaskDialog dialog(nullptr);
    Outcome outcome;
    LogEvents(dialog, outcome);
    scenario(dialog, outcome);
    LogItemClicks(dialog, outcome);
    const bool executed = dialog.Execute(nullptr);
    TakeResults(dialog, executed, outcome);
    return outcome;
}

struct ScenarioCase {
    const char* name;
    Scenario scenario;
};

// Posted and not sent, so the message is handled later by the dialog's message loop and not inside
// the handler that posts it.
void Post(TQVXTaskDialog& d, UINT message, WPARAM wp, LPARAM lp = 0) {
    PostMessageW(d.GetHandle(), message, wp, lp);
}

// Each scenario configures the component and, from its events, posts the input that ends the run.
// Every handler it sets keeps the logging handler as prev and calls it first, so the log keeps its
// order.
const ScenarioCase kScenarios[] = {
    {"CustomButtonCloses",
     [](TQVXTaskDialog& d, Outcome&) {
         d.GetButtons()->Add()->SetCaption(u"&First");
         d.GetButtons()->Add()->SetCaption(u"Second");
         d.SetCommonButtons({tdcbOk, tdcbCancel});
         // Custom buttons are numbered from 200 in the order added, so 201 is Second.
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             Post(d, TDM_CLICK_BUTTON, 201);
         };
     }},
    {"CommonButtonRetry",
     [](TQVXTaskDialog& d, Outcome&) {
         // All six common buttons are shown, so Retry has to be picked out by its id.
         d.SetCommonButtons({tdcbOk, tdcbYes, tdcbNo, tdcbCancel, tdcbRetry, tdcbClose});
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             Post(d, TDM_CLICK_BUTTON, IDRETRY);
         };
     }},
    {"CancelGivesFalse",
     [](TQVXTaskDialog& d, Outcome&) {
         // Cancel makes Execute return false, which TakeResults records as executed.
         d.SetCommonButtons({tdcbOk, tdcbCancel});
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             Post(d, TDM_CLICK_BUTTON, IDCANCEL);
         };
     }},
    {"RadioButtonsDefaultAndClick",
     [](TQVXTaskDialog& d, Outcome& outcome) {
         d.SetCommonButtons({tdcbOk});
         for (const char16_t* caption : {u"One", u"Two", u"Three"})
             d.GetRadioButtons()->Add()->SetCaption(caption);
         // Item 1 is Two, id 301. The flags are cleared because the component's default flags ask
         // for no default radio button.
         d.GetRadioButtons()->GetButton(1)->SetIsDefault(true);
         d.SetFlags({}); // the component's defaults include tdfNoDefaultRadioButton
         outcome.defaultRadio = 301;
         // Click on item 0 arrives as a click-radio message for 300, which both providers must
         // then report as selected.
         outcome.radioClickedByMessage = 300;
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             d.SendDialogMessage(TDM_ENABLE_RADIO_BUTTON, 302, FALSE);
             d.GetRadioButtons()->GetButton(0)->Click();
             Post(d, TDM_CLICK_BUTTON, IDOK);
         };
     }},
    {"EnableTextProgressAndIcons",
     [](TQVXTaskDialog& d, Outcome&) {
         d.SetFlags({tdfShowProgressBar});
         d.SetCommonButtons({tdcbOk});
         d.GetButtons()->Add()->SetCaption(u"Disabled");
         d.SetMainIcon(tdiWarning);
         d.SetFooterText(u"Footer");
         d.SetFooterIcon(tdiInformation);
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             // Every change here is made on the live dialog after creation, and both providers
             // must report the same events and results for them.
             d.GetButtons()->GetItem(0)->SetEnabled(false);
             d.SetContent(u"Changed content");
             d.SetMainInstruction(u"Changed instruction");
             // The maximum is set before the position, so 150 already lies within the range when
             // it is set.
             d.GetProgressBar()->SetMax(200);
             d.GetProgressBar()->SetPosition(150);
             d.SetMainIcon(tdiError);
             d.SetFooterIcon(tdiShield);
             Post(d, TDM_CLICK_BUTTON, 200); // disabled: the click message still clicks it
         };
     }},
    {"VerificationMessage",
     [](TQVXTaskDialog& d, Outcome&) {
         d.SetVerificationText(u"Remember");
         d.SetFlags({tdfVerificationFlagChecked});
         d.SetCommonButtons({tdcbOk});
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             // Changes the verification box, which tdfVerificationFlagChecked had checked at
             // start; TakeResults records how it ends up.
             d.VerificationClick(false, true);
             Post(d, TDM_CLICK_BUTTON, IDOK);
         };
     }},
    {"TimerResetThenClose",
     [](TQVXTaskDialog& d, Outcome& outcome) {
         d.SetFlags({tdfCallbackTimer});
         d.SetCommonButtons({tdcbOk});
         // The tick list is held by the handler through shared_ptr, because this setup function
         // has returned before any tick arrives.
         auto ticks = std::make_shared<std::vector<std::uint32_t>>();
         d.OnTimer = [&d, &outcome, ticks](TObject*, std::uint32_t elapsed) {
             outcome.events.push_back("timer");
             ticks->push_back(elapsed);
             // The first tick resets the timer, so the second tick's elapsed milliseconds start
             // again from zero. Below 1000 the log says restarted, and the comparison shows
             // whether both providers reset it.
             if (ticks->size() == 1) {
                 d.ResetTimer();
             } else if (ticks->size() == 2) {
                 outcome.events.push_back(elapsed < 1000 ? "restarted" : "not restarted");
                 Post(d, TDM_CLICK_BUTTON, IDOK);
             }
         };
     }},
    {"NoButtonAskedForGivesOk",
     [](TQVXTaskDialog& d, Outcome&) {
         // With no buttons asked for, Enter sent to the dialog window must end the run with the
         // same result in both providers.
         d.SetCommonButtons({});
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             Post(d, WM_KEYDOWN, VK_RETURN); // to the dialog window itself
         };
     }},
    {"EnterPressesTheDefaultCommonButton",
     [](TQVXTaskDialog& d, Outcome&) {
         // No default button is chosen, so Enter presses whichever common button each provider
         // takes as the default, and the two must agree.
         d.SetCommonButtons({tdcbOk, tdcbYes, tdcbNo, tdcbCancel, tdcbRetry, tdcbClose});
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             Post(d, WM_KEYDOWN, VK_RETURN);
         };
     }},
    {"CloseReportsIdClose",
     [](TQVXTaskDialog& d, Outcome&) {
         // With Close as the only button, Enter must end both runs with IDCLOSE.
         d.SetCommonButtons({tdcbClose});
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             Post(d, WM_KEYDOWN, VK_RETURN);
         };
     }},
    {"ClickRadioSelects",
     [](TQVXTaskDialog& d, Outcome& outcome) {
         d.SetCommonButtons({tdcbOk});
         for (const char16_t* caption : {u"One", u"Two", u"Three"})
             d.GetRadioButtons()->Add()->SetCaption(caption);
         d.SetFlags({});
         // With no default asked for and no flags, the first radio, 300, is expected to be checked
         // by default. 302 is then clicked through a click-radio message.
         outcome.defaultRadio = 300;
         outcome.radioClickedByMessage = 302;
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             d.SendDialogMessage(TDM_CLICK_RADIO_BUTTON, 302, 0);
             Post(d, TDM_CLICK_BUTTON, IDOK);
         };
     }},
    {"NavigateTwice",
     [](TQVXTaskDialog& d, Outcome&) {
         d.SetMainInstruction(u"Page one");
         d.SetCommonButtons({tdcbCancel});
         // The only custom button, id 200, moves to the next page. It sets noClose, so the click
         // does not end the run.
         auto* next = d.GetButtons()->Add();
         next->SetCaption(u"Next page");
         // The page counter shared by the three handlers; it is 1 before any navigation.
         auto pages = std::make_shared<int>(1);
         next->OnClick = [&d, pages](TObject*, bool& noClose) {
             noClose = true;
             ++*pages;
             // The changes made between BeginNavigate and Navigate describe the page navigated to:
             // page 2 gets OK and Cancel, page 3 gets Close.
             d.BeginNavigate();
             d.SetMainInstruction(*pages == 2 ? u"Page two" : u"Page three");
             d.SetCommonButtons(*pages == 2 ? TQVXTaskDialogCommonButtons{tdcbOk, tdcbCancel}
                                            : TQVXTaskDialogCommonButtons{tdcbClose});
             d.Navigate();
         };
         d.OnNavigated = [&d, pages, prev = d.OnNavigated](TObject* s) {
             prev(s);
             // After page 2 the custom button is clicked again to reach page 3. After page 3,
             // Close ends the run.
             Post(d, TDM_CLICK_BUTTON, *pages == 2 ? 200 : IDCLOSE);
         };
         d.OnCreated = [&d, pages, prev = d.OnCreated](TObject* s) {
             prev(s);
             // The guard keeps this click to page one, should the created event come again on a
             // later page.
             if (*pages == 1)
                 Post(d, TDM_CLICK_BUTTON, 200);
         };
     }},
};

class ProvidersCompare : public ::testing::TestWithParam<ScenarioCase> {
protected:
    // RunScenario leaves the emulation selected, so the platform is put back after each case.
    void TearDown() override { SelectPlatformProvider(); }
};

} // namespace

TEST_P(ProvidersCompare, SameNotificationsAndResults) {
    SelectPlatformProvider();
    // Without the platform's task dialog there is nothing to compare against, so the test stops
    // here.
    ASSERT_TRUE(PlatformTaskDialogInUse) << "the platform's task dialog was not found";
    const Outcome platform = RunScenario(TProvider::Platform, GetParam().scenario);
    const Outcome emulated = RunScenario(TProvider::Emulated, GetParam().scenario);
    ExpectSameBehaviour(platform, emulated);
}

// Each scenario becomes its own test, named by its name field.
INSTANTIATE_TEST_SUITE_P(TaskDialog, ProvidersCompare, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });
