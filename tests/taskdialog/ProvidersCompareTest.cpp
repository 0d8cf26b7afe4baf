// One behaviour, two providers: the same scenarios run through the component on the platform's
// task dialog and on the emulated one; the notifications the component reports and the
// results must agree, except for the differences the emulated window has on purpose, each
// listed below by name.
#include <taskdialog/QVXTaskDialogTemplate.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace qvx;

namespace {

enum class TProvider { Platform, Emulated };

// What one run left behind.
struct Outcome {
    std::vector<std::string> events;
    bool executed = false;
    int button = -1;
    int radio = -1;
    bool verification = false;
    int defaultRadio = 0; // the radio button checked by default, 0 for none
};

// A difference the emulated window has on purpose: a name and the events it accounts for.
struct NamedDifference {
    const char* name;
    TProvider provider; // the provider whose events it removes
    std::function<bool(const std::string& event, bool beforeCreated)> matches;
};

const std::vector<NamedDifference>& DeliberateDifferences() {
    static const std::vector<NamedDifference> list = {
        {"no destroyed notification", TProvider::Platform,
         [](const std::string& e, bool) { return e == "destroyed"; }},
        {"no verification notification", TProvider::Platform,
         [](const std::string& e, bool) { return e.rfind("verification", 0) == 0; }},
        {"no expando notification", TProvider::Platform,
         [](const std::string& e, bool) { return e.rfind("expando", 0) == 0; }},
        {"no help notification", TProvider::Platform,
         [](const std::string& e, bool) { return e == "help"; }},
        {"dialog constructed only at a rebuild", TProvider::Platform,
         [](const std::string& e, bool before) { return e == "constructed" && before; }},
    };
    return list;
}

// The default radio button's own notification: the emulated window sends it while it builds
// (before created); the platform's dialog (Wine's) sends it whenever its posted check arrives.
// The first notification for that button is taken out on both sides.
constexpr const char* kDefaultRadioNotification = "radio notification of the default radio button";

std::vector<std::string> WithoutDeliberateDifferences(const std::vector<std::string>& events,
                                                      TProvider provider, int defaultRadio) {
    std::vector<std::string> kept;
    bool created = false;
    bool defaultRadioSeen = defaultRadio == 0;
    for (const std::string& e : events) {
        if (!defaultRadioSeen && e == "radio " + std::to_string(defaultRadio)) {
            defaultRadioSeen = true; // kDefaultRadioNotification
            continue;
        }
        const bool removed =
            std::any_of(DeliberateDifferences().begin(), DeliberateDifferences().end(),
                        [&](const NamedDifference& d) {
                            return d.provider == provider && d.matches(e, !created);
                        });
        // "created again after a navigation": the emulated window sends created at the end of
        // every build, the platform's dialog only once.
        if (e == "created" && created && provider == TProvider::Emulated)
            continue;
        if (e == "created")
            created = true;
        // The timer ticks as often as each provider's timer allows: one entry stands for a run.
        if (e == "timer" && !kept.empty() && kept.back() == "timer")
            continue;
        if (!removed)
            kept.push_back(e);
    }
    return kept;
}

using Scenario = std::function<void(TQVXTaskDialog& dialog, Outcome& outcome)>;

Outcome RunScenario(TProvider provider, const Scenario& scenario) {
    if (provider == TProvider::Platform)
        SelectPlatformProvider();
    else
        SelectEmulatedProvider();
    TQVXTaskDialog dialog(nullptr);
    Outcome outcome;
    auto log = [&outcome](std::string e) { outcome.events.push_back(std::move(e)); };
    dialog.OnCreated = [log](TObject*) { log("created"); };
    dialog.OnNavigated = [log](TObject*) { log("navigated"); };
    dialog.OnDialogConstructed = [log](TObject*) { log("constructed"); };
    dialog.OnDestroyed = [log](TObject*) { log("destroyed"); };
    dialog.OnHelp = [log](TObject*) { log("help"); };
    dialog.OnVerificationClicked = [log](TObject*, bool s) {
        log("verification " + std::to_string(s));
    };
    dialog.OnExpandoButtonClicked = [log](TObject*, bool s) {
        log("expando " + std::to_string(s));
    };
    dialog.OnTimer = [log](TObject*, std::uint32_t) { log("timer"); };
    dialog.OnCommonButtonClick = [log](TObject*, TQVXTaskDialogCommonButton b, bool&) {
        log("common " + std::to_string(CommonButtonResultId(b)));
    };
    scenario(dialog, outcome);
    // Button and radio items log their own clicks.
    for (int i = 0; i < dialog.GetButtons()->Count(); ++i) {
        TQVXTaskDlgButton* item = dialog.GetButtons()->GetItem(i);
        if (!item->OnClick) {
            const int id = item->GetButtonId();
            item->OnClick = [log, id](TObject*, bool&) { log("button " + std::to_string(id)); };
        }
    }
    for (int i = 0; i < dialog.GetRadioButtons()->Count(); ++i) {
        auto* item = static_cast<TQVXTaskDlgRadioButton*>(dialog.GetRadioButtons()->GetButton(i));
        const int id = item->GetButtonId();
        item->OnClick = [log, id](TObject*) { log("radio " + std::to_string(id)); };
    }
    outcome.executed = dialog.Execute(nullptr);
    outcome.button = dialog.GetResultButtonId();
    outcome.radio = dialog.GetResultRadioButtonId();
    outcome.verification = dialog.GetResultVerificationState();
    return outcome;
}

struct ScenarioCase {
    const char* name;
    Scenario scenario;
};

void Post(TQVXTaskDialog& d, UINT message, WPARAM wp, LPARAM lp = 0) {
    PostMessageW(d.GetHandle(), message, wp, lp);
}

const ScenarioCase kScenarios[] = {
    {"CustomButtonCloses",
     [](TQVXTaskDialog& d, Outcome&) {
         d.GetButtons()->Add()->SetCaption(u"&First");
         d.GetButtons()->Add()->SetCaption(u"Second");
         d.SetCommonButtons({tdcbOk, tdcbCancel});
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             Post(d, TDM_CLICK_BUTTON, 201);
         };
     }},
    {"CommonButtonRetry",
     [](TQVXTaskDialog& d, Outcome&) {
         d.SetCommonButtons({tdcbOk, tdcbYes, tdcbNo, tdcbCancel, tdcbRetry, tdcbClose});
         d.OnCreated = [&d, prev = d.OnCreated](TObject* s) {
             prev(s);
             Post(d, TDM_CLICK_BUTTON, IDRETRY);
         };
     }},
    {"CancelGivesFalse",
     [](TQVXTaskDialog& d, Outcome&) {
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
         d.GetRadioButtons()->GetButton(1)->SetIsDefault(true);
         d.SetFlags({}); // the component's defaults include tdfNoDefaultRadioButton
         outcome.defaultRadio = 301;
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
             d.GetButtons()->GetItem(0)->SetEnabled(false);
             d.SetContent(u"Changed content");
             d.SetMainInstruction(u"Changed instruction");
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
             d.VerificationClick(false, true);
             Post(d, TDM_CLICK_BUTTON, IDOK);
         };
     }},
    {"TimerResetThenClose",
     [](TQVXTaskDialog& d, Outcome& outcome) {
         d.SetFlags({tdfCallbackTimer});
         d.SetCommonButtons({tdcbOk});
         auto ticks = std::make_shared<std::vector<std::uint32_t>>();
         d.OnTimer = [&d, &outcome, ticks](TObject*, std::uint32_t elapsed) {
             outcome.events.push_back("timer");
             ticks->push_back(elapsed);
             if (ticks->size() == 1) {
                 d.ResetTimer();
             } else if (ticks->size() == 2) {
                 outcome.events.push_back(elapsed < 1000 ? "restarted" : "not restarted");
                 Post(d, TDM_CLICK_BUTTON, IDOK);
             }
         };
     }},
    {"NavigateTwice",
     [](TQVXTaskDialog& d, Outcome&) {
         d.SetMainInstruction(u"Page one");
         d.SetCommonButtons({tdcbCancel});
         auto* next = d.GetButtons()->Add();
         next->SetCaption(u"Next page");
         auto pages = std::make_shared<int>(1);
         next->OnClick = [&d, pages](TObject*, bool& noClose) {
             noClose = true;
             ++*pages;
             d.BeginNavigate();
             d.SetMainInstruction(*pages == 2 ? u"Page two" : u"Page three");
             d.SetCommonButtons(*pages == 2 ? TQVXTaskDialogCommonButtons{tdcbOk, tdcbCancel}
                                            : TQVXTaskDialogCommonButtons{tdcbClose});
             d.Navigate();
         };
         d.OnNavigated = [&d, pages, prev = d.OnNavigated](TObject* s) {
             prev(s);
             // The Close button's identifier: 8 in the platform's dialog, 3 in the emulated one.
             Post(d, TDM_CLICK_BUTTON, *pages == 2 ? 200 : PlatformTaskDialogInUse ? IDCLOSE : 3);
         };
         d.OnCreated = [&d, pages, prev = d.OnCreated](TObject* s) {
             prev(s);
             if (*pages == 1)
                 Post(d, TDM_CLICK_BUTTON, 200);
         };
     }},
};

class ProvidersCompare : public ::testing::TestWithParam<ScenarioCase> {
protected:
    void TearDown() override { SelectPlatformProvider(); }
};

} // namespace

TEST_P(ProvidersCompare, SameNotificationsAndResults) {
    SelectPlatformProvider();
    ASSERT_TRUE(PlatformTaskDialogInUse) << "the platform's task dialog was not found";
    const Outcome platform = RunScenario(TProvider::Platform, GetParam().scenario);
    const Outcome emulated = RunScenario(TProvider::Emulated, GetParam().scenario);
    EXPECT_EQ(
        WithoutDeliberateDifferences(platform.events, TProvider::Platform, platform.defaultRadio),
        WithoutDeliberateDifferences(emulated.events, TProvider::Emulated, emulated.defaultRadio))
        << "named differences: " << kDefaultRadioNotification << " and "
        << DeliberateDifferences().size() << " more\n"
        << "platform: " << ::testing::PrintToString(platform.events)
        << "\nemulated: " << ::testing::PrintToString(emulated.events);
    EXPECT_EQ(platform.executed, emulated.executed);
    EXPECT_EQ(platform.button == IDCLOSE ? 3 : platform.button, emulated.button);
    EXPECT_EQ(platform.radio, emulated.radio);
    EXPECT_EQ(platform.verification, emulated.verification);
}

INSTANTIATE_TEST_SUITE_P(TaskDialog, ProvidersCompare, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });
