/*
 * Runs the same task dialog script under the platform and the emulated provider and checks that
 * both behave alike. LogEvents and LogItemClicks wrap each handler so that it first appends a
 * short name to the outcome's event list and then calls the handler it replaced. TakeResults
 * copies the results once Execute has returned. WithoutDeliberateDifferences strips each log of
 * the differences listed here, and ExpectSameBehaviour compares the stripped logs and the results.
 * On a mismatch it prints both raw logs and every difference name.
 */
#include "ProviderComparison.h"

#include <taskdialog/QVXTaskDialogTemplate.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace qvx;

namespace qvxtest {

namespace {

// A difference the emulated window has on purpose: a name and the events it accounts for.
struct NamedDifference {
    const char* name;
    // Only events logged under this provider are removed.
    TProvider provider; // the provider whose events it removes
    // Receives the event name and whether no created event has been seen yet in the log.
    std::function<bool(const std::string& event, bool beforeCreated)> matches;
};

const std::vector<NamedDifference>& DeliberateDifferences() {
    // Built once on first use and shared by every later call.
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
// The emulated window sends created at the end of every build, the platform's dialog once.
constexpr const char* kCreatedAgain = "created again after a navigation";

// Defects of the peer, not differences of ours; taken out only where the peer is Wine's.
constexpr const char* kWineSelectsTheDefaultRadio =
    "Wine's dialog selects and reports the default radio button of a page that asks for none";
constexpr const char* kWineClickRadioSelectsNothing =
    "Wine's dialog reports the radio button selected before a click-radio message";

// Wine's ntdll exports wine_get_version, and native Windows has no such export.
bool PeerIsWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

void SelectProvider(TProvider provider) {
    if (provider == TProvider::Platform)
        SelectPlatformProvider();
    else
        SelectEmulatedProvider();
}

// The wrappers keep a reference to the outcome, so it must outlive the dialog's run. Each call
// wraps the handlers once more, so calling it twice logs each event twice.
void LogEvents(TQVXTaskDialog& dialog, Outcome& outcome) {
    auto log = [&outcome](std::string e) { outcome.events.push_back(std::move(e)); };
    auto notify = [log](TNotifyEvent& event, const char* name) {
        event = [log, name, before = event](TObject* sender) {
            log(name);
            before.Fire(sender);
        };
    };
    notify(dialog.OnCreated, "created");
    notify(dialog.OnNavigated, "navigated");
    notify(dialog.OnDialogConstructed, "constructed");
    notify(dialog.OnDestroyed, "destroyed");
    notify(dialog.OnHelp, "help");
    auto checked = [log](TQVXOnTaskDialogChecked& event, const char* name) {
        event = [log, name, before = event](TObject* sender, bool state) {
            // For example, checking the verification box logs "verification 1".
            log(std::string(name) + " " + std::to_string(state));
            before.Fire(sender, state);
        };
    };
    checked(dialog.OnVerificationClicked, "verification");
    checked(dialog.OnExpandoButtonClicked, "expando");
    dialog.OnTimer = [log, before = dialog.OnTimer](TObject* sender, std::uint32_t tick) {
        log("timer");
        before.Fire(sender, tick);
    };
    dialog.OnCommonButtonClick = [log, before = dialog.OnCommonButtonClick](
                                     TObject* sender, TQVXTaskDialogCommonButton button,
                                     bool& noClose) {
        log("common " + std::to_string(CommonButtonResultId(button)));
        before.Fire(sender, button, noClose);
    };
}

// Wraps only the items present at the time of the call, so buttons must be added first. Each id is
// read now and not at click time.
void LogItemClicks(TQVXTaskDialog& dialog, Outcome& outcome) {
    auto log = [&outcome](std::string e) { outcome.events.push_back(std::move(e)); };
    for (int i = 0; i < dialog.GetButtons()->Count(); ++i) {
        TQVXTaskDlgButton* item = dialog.GetButtons()->GetItem(i);
        const int id = item->GetButtonId();
        item->OnClick = [log, id, before = item->OnClick](TObject* sender, bool& noClose) {
            log("button " + std::to_string(id));
            before.Fire(sender, noClose);
        };
    }
    for (int i = 0; i < dialog.GetRadioButtons()->Count(); ++i) {
        auto* item = static_cast<TQVXTaskDlgRadioButton*>(dialog.GetRadioButtons()->GetButton(i));
        const int id = item->GetButtonId();
        item->OnClick = [log, id, before = item->OnClick](TObject* sender) {
            log("radio " + std::to_string(id));
            before.Fire(sender);
        };
    }
}

void TakeResults(const TQVXTaskDialog& dialog, bool executed, Outcome& outcome) {
    outcome.executed = executed;
    outcome.button = dialog.GetResultButtonId();
    outcome.radio = dialog.GetResultRadioButtonId();
    outcome.verification = dialog.GetResultVerificationState();
}

// Radio entries are named by id, so with defaultRadio 3 only the first "radio 3" is dropped. A
// zero id means there is nothing to drop. Worked example for Platform: constructed, created,
// timer, timer, destroyed gives created, timer. The constructed before created and the destroyed
// are removed, and the two timers become one.
std::vector<std::string> WithoutDeliberateDifferences(const Outcome& outcome, TProvider provider) {
    std::vector<std::string> kept;
    bool created = false;
    bool defaultRadioSeen = outcome.defaultRadio == 0;
    // Starts as already seen, so nothing is dropped, unless the run is the platform's and the peer
    // is Wine.
    bool unwantedRadioSeen =
        outcome.unwantedDefaultRadio == 0 || provider != TProvider::Platform || !PeerIsWine();
    for (const std::string& e : outcome.events) {
        if (!unwantedRadioSeen && e == "radio " + std::to_string(outcome.unwantedDefaultRadio)) {
            unwantedRadioSeen = true; // kWineSelectsTheDefaultRadio
            continue;
        }
        if (!defaultRadioSeen && e == "radio " + std::to_string(outcome.defaultRadio)) {
            defaultRadioSeen = true; // kDefaultRadioNotification
            continue;
        }
        // Evaluated before created is updated, so a constructed that comes before the first
        // created is judged as before it.
        const bool removed =
            std::any_of(DeliberateDifferences().begin(), DeliberateDifferences().end(),
                        [&](const NamedDifference& d) {
                            return d.provider == provider && d.matches(e, !created);
                        });
        if (e == "created" && created && provider == TProvider::Emulated)
            continue; // kCreatedAgain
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

// The four fixed names come first, then each list entry, all joined by ", ".
std::string DeliberateDifferenceNames() {
    std::string names = std::string(kDefaultRadioNotification) + ", " + kCreatedAgain + ", " +
                        kWineSelectsTheDefaultRadio + ", " + kWineClickRadioSelectsNothing;
    for (const NamedDifference& d : DeliberateDifferences())
        names += std::string(", ") + d.name;
    return names;
}

void ExpectSameBehaviour(const Outcome& platform, const Outcome& emulated) {
    EXPECT_EQ(WithoutDeliberateDifferences(platform, TProvider::Platform),
              WithoutDeliberateDifferences(emulated, TProvider::Emulated))
        << "named differences: " << DeliberateDifferenceNames() << "\n"
        << "platform: " << ::testing::PrintToString(platform.events)
        << "\nemulated: " << ::testing::PrintToString(emulated.events);
    EXPECT_EQ(platform.executed, emulated.executed);
    EXPECT_EQ(platform.button, emulated.button);
    // When the emulated run records a radio selected by message and the peer is Wine, only the
    // emulated selection is checked against that id. The platform's radio is not compared.
    if (emulated.radioClickedByMessage != 0 && PeerIsWine()) {
        // kWineClickRadioSelectsNothing: the emulated dialog selects as the message asks.
        EXPECT_EQ(emulated.radio, emulated.radioClickedByMessage);
    } else {
        EXPECT_EQ(platform.radio, emulated.radio);
    }
    EXPECT_EQ(platform.verification, emulated.verification);
}

} // namespace qvxtest
