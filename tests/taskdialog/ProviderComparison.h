// One behaviour, two providers: what a run of the component left behind, the events it
// reported (logged in front of any handler already there), and the differences the emulated
// window has on purpose, each with its name. Used by every test that runs one scenario on the
// platform's task dialog and on the emulated one and compares them.
#pragma once

#include <taskdialog/QVXTaskDlg.h>

#include <string>
#include <vector>

namespace qvxtest {

enum class TProvider { Platform, Emulated };

void SelectProvider(TProvider provider);

// What one run left behind.
struct Outcome {
    std::vector<std::string> events;
    bool executed = false;
    int button = -1;
    int radio = -1;
    bool verification = false;
    int defaultRadio = 0; // the radio button checked by default, 0 for none
    // The radio button marked default on a page that asks for none (tdfNoDefaultRadioButton).
    int unwantedDefaultRadio = 0;
    // The radio button the last click-radio message clicked, 0 for none: it is selected then,
    // except that Wine's dialog reports the earlier selection (a named defect of the peer).
    int radioClickedByMessage = 0;
};

// Every event of the dialog is logged into outcome ("created", "timer", "common 4", ...), each
// before the handler it had.
void LogEvents(qvx::TQVXTaskDialog& dialog, Outcome& outcome);
// The clicks of the dialog's button and radio items ("button 200", "radio 301"), each before
// the item's own handler. Items added later are not logged.
void LogItemClicks(qvx::TQVXTaskDialog& dialog, Outcome& outcome);
// The results of the run that just ended.
void TakeResults(const qvx::TQVXTaskDialog& dialog, bool executed, Outcome& outcome);

// The events without those the deliberate differences account for.
std::vector<std::string> WithoutDeliberateDifferences(const Outcome& outcome, TProvider provider);
// The names of the deliberate differences and of the peer's known defects, for a failure's
// message.
std::string DeliberateDifferenceNames();

// Expects the same events (but for the deliberate differences) and the same results.
void ExpectSameBehaviour(const Outcome& platform, const Outcome& emulated);

} // namespace qvxtest
