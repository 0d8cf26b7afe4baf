// The emulated task dialog in-process: the real window, driven with the control messages and
// read back through its object; notifications recorded from the record's callback.
#include <platform/controls/Application.h>
#include <taskdialog/QVXCommandLinkButton.h>
#include <taskdialog/QVXCustomTaskDialog.h>
#include <taskdialog/QVXProgressBar.h>
#include <taskdialog/QVXTaskDialogTemplate.h>
#include <taskdialog/QVXTaskLabel.h>

#include <gtest/gtest.h>

#include "DialogTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

using namespace qvx;

namespace {

// Runs the emulated dialog modally through EmulatedTaskDialogIndirect and checks its
// notifications, outputs and control state. The EmulatedDialog fixture fills a config whose
// callback is Recorder::Callback, with the fixture's Recorder as callback data. Each test gives
// that Recorder a script. On TDN_CREATED the script usually inspects the live dialog through
// DialogOf, sends control messages, and posts TDM_CLICK_BUTTON so the dialog closes on its own.
// Execute wraps the modal call in a 20-second QuitWatchdog and returns the result, button, radio
// and verification in a DialogRun. Assertions then compare the recorded Note sequence and those
// outputs.
struct Note {
    UINT code;
    WPARAM wp;
    bool operator==(const Note&) const = default;
};

// Lets gtest print a differing Note as {code, wp} in a failed vector comparison.
std::ostream& operator<<(std::ostream& os, const Note& n) {
    return os << "{" << n.code << ", " << n.wp << "}";
}

// The record's callback: records every notification and lets the test answer it.
struct Recorder {
    std::vector<Note> notes;
    std::function<HRESULT(HWND, UINT, WPARAM, LPARAM)> script;

    // data is the Recorder address that the fixture put in lpCallbackData. Timer ticks are left
    // out of notes so that expected sequences do not depend on timing, but they still reach the
    // script. Without a script every notification is answered S_OK.
    static HRESULT CALLBACK Callback(HWND window, UINT code, WPARAM wp, LPARAM lp, LONG_PTR data) {
        auto* self = reinterpret_cast<Recorder*>(data);
        if (code != TDN_TIMER)
            self->notes.push_back({code, wp});
        return self->script ? self->script(window, code, wp, lp) : S_OK;
    }
};

// FindControl maps the window handle back to its control object; the cast yields null for any
// other kind of control.
TQVXCustomTaskDialog* DialogOf(HWND window) {
    return dynamic_cast<TQVXCustomTaskDialog*>(FindControl(window));
}

// The -7 values are not valid outputs, so a test can tell a field the dialog never wrote from one
// set to 0 or FALSE.
struct DialogRun {
    HRESULT result = E_FAIL;
    int button = -7;
    int radio = -7;
    BOOL verification = -7;
};

class EmulatedDialog : public ::testing::Test {
protected:
    EmulatedDialog() {
        config.cbSize = sizeof(TASKDIALOGCONFIG);
        config.pfCallback = &Recorder::Callback;
        // Points at the fixture's own recorder, which outlives the dialog because Execute returns
        // only after the modal call does.
        config.lpCallbackData = reinterpret_cast<LONG_PTR>(&recorder);
        config.pszWindowTitle = L"Emulated test";
        config.pszMainInstruction = L"Main instruction";
        config.pszContent = L"Content";
    }
    // The watchdog is built before the modal call and destroyed only after Fired is read. A dialog
    // that never closes is ended by the watchdog's quit message after 20 seconds and reported as a
    // failure.
    DialogRun Execute() {
        DialogRun run;
        QuitWatchdog watchdog(std::chrono::seconds(20));
        run.result =
            EmulatedTaskDialogIndirect(&config, &run.button, &run.radio, &run.verification);
        EXPECT_FALSE(watchdog.Fired()) << "the dialog did not close by itself";
        return run;
    }
    TASKDIALOGCONFIG config{};
    Recorder recorder;
};

// Notifications expected with a zero wParam; Clicked and RadioClicked carry the identifier in wp.
constexpr Note kCreated{TDN_CREATED, 0};
constexpr Note kNavigated{TDN_NAVIGATED, 0};
constexpr Note kConstructed{TDN_DIALOG_CONSTRUCTED, 0};
Note Clicked(int id) {
    return {TDN_BUTTON_CLICKED, static_cast<WPARAM>(id)};
}
Note RadioClicked(int id) {
    return {TDN_RADIO_BUTTON_CLICKED, static_cast<WPARAM>(id)};
}

} // namespace

// The click is posted, not sent, so it arrives in the modal loop after the TDN_CREATED callback
// has returned. With no radios and no verification text, the outputs are 0 and FALSE.
TEST_F(EmulatedDialog, CommonButtonClosesWithItsIdentifier) {
    config.dwCommonButtons = 1 | 8; // OK, Cancel
    recorder.script = [](HWND window, UINT code, WPARAM, LPARAM) {
        if (code == TDN_CREATED)
            PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(run.result, S_OK);
    EXPECT_EQ(run.button, IDOK);
    EXPECT_EQ(run.radio, 0);
    EXPECT_EQ(run.verification, FALSE);
    EXPECT_EQ(recorder.notes, (std::vector<Note>{kCreated, Clicked(IDOK)}));
}

// 63 sets all six common buttons, which with two custom buttons makes eight. The expected order
// 200, 201, 1, 6, 7, 2, 4, IDCLOSE puts the custom buttons first, then OK, Yes, No, Cancel, Retry
// and Close.
TEST_F(EmulatedDialog, CommonButtonsReadLeftToRightAndCustomButtonsBeforeThem) {
    config.dwCommonButtons = 63;
    const TASKDIALOG_BUTTON buttons[] = {{200, L"&First"}, {201, L"Second"}};
    config.cButtons = 2;
    config.pButtons = buttons;
    std::vector<int> order;
    String clipboard;
    recorder.script = [&](HWND window, UINT code, WPARAM, LPARAM) {
        if (code == TDN_CREATED) {
            TQVXCustomTaskDialog* dialog = DialogOf(window);
            // Eight buttons take two rows: reading order is row by row, left to right.
            std::vector<std::tuple<int, int, int>> places;
            // Tag holds each button's identifier. Sorting the (top, left, id) tuples orders them
            // by row and then by position in the row.
            for (TWinControl* b : dialog->Buttons())
                places.push_back({b->GetTop(), b->GetLeft(), static_cast<int>(b->GetTag())});
            for (TButton* b : dialog->CommonButtons())
                places.push_back({b->GetTop(), b->GetLeft(), static_cast<int>(b->GetTag())});
            std::sort(places.begin(), places.end());
            for (auto& [top, left, id] : places)
                order.push_back(id);
            clipboard = dialog->ClipboardText();
            PostMessageW(window, TDM_CLICK_BUTTON, 200, 0);
        }
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(run.button, 200);
    EXPECT_EQ(order, (std::vector<int>{200, 201, 1, 6, 7, 2, 4, IDCLOSE}));
    // The clipboard line drops the ampersand of "&First" and lists the buttons in the same reading
    // order.
    EXPECT_NE(clipboard.find(u"\r\nFirst Second OK Yes No Cancel Retry Close\r\n"), String::npos);
}

TEST_F(EmulatedDialog, ClipboardTextHasEverySection) {
    config.dwCommonButtons = 1 | 8;
    const TASKDIALOG_BUTTON buttons[] = {{200, L"&First"}, {201, L"Second"}};
    config.cButtons = 2;
    config.pButtons = buttons;
    config.pszExpandedInformation = L"More";
    config.pszFooter = L"Foot";
    String text;
    recorder.script = [&](HWND window, UINT code, WPARAM, LPARAM) {
        if (code == TDN_CREATED) {
            text = DialogOf(window)->ClipboardText();
            PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
        }
        return S_OK;
    };
    Execute();
    // 27 dashes separate the sections: title, main instruction, content, buttons, expanded
    // information and footer, in that order.
    const String sep(27, u'-');
    EXPECT_EQ(text, sep + u"\r\nEmulated test\r\n" + sep + u"\r\nMain instruction\r\n" + sep +
                        u"\r\nContent\r\n" + sep + u"\r\nFirst Second OK Cancel\r\n" + sep +
                        u"\r\nMore\r\n" + sep + u"\r\nFoot\r\n" + sep);
}

// The close box and Escape report the cancel identifier, through the button notification.
struct CancelCase {
    // The name becomes the instantiated test's suffix; message and wParam are posted to the window
    // on TDN_CREATED.
    const char* name;
    DWORD flags;
    DWORD commonButtons;
    UINT message;
    WPARAM wParam;
};

class CancelPaths : public EmulatedDialog, public ::testing::WithParamInterface<CancelCase> {};

// However the dialog is cancelled, exactly one button notification with IDCANCEL follows
// TDN_CREATED.
TEST_P(CancelPaths, ReportTwo) {
    const CancelCase& c = GetParam();
    config.dwFlags = c.flags;
    config.dwCommonButtons = c.commonButtons;
    recorder.script = [&](HWND window, UINT code, WPARAM, LPARAM) {
        if (code == TDN_CREATED)
            PostMessageW(window, c.message, c.wParam, 0);
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(run.result, S_OK);
    EXPECT_EQ(run.button, IDCANCEL);
    EXPECT_EQ(recorder.notes, (std::vector<Note>{kCreated, Clicked(IDCANCEL)}));
}

// Two cases close through WM_CLOSE and two send Cancel's BN_CLICKED command. Each pair has one
// case with a Cancel button (1 | 8) and one with only OK plus the 0x0008 flag.
INSTANTIATE_TEST_SUITE_P(
    EmulatedDialog, CancelPaths,
    ::testing::Values(CancelCase{"CloseBox", 0x0008, 1, WM_CLOSE, 0},
                      CancelCase{"CloseBoxWithCancelButton", 0x0008, 1 | 8, WM_CLOSE, 0},
                      CancelCase{"EscapeWithCancelButton", 0, 1 | 8, WM_COMMAND,
                                 MAKEWPARAM(IDCANCEL, BN_CLICKED)},
                      CancelCase{"EscapeWithAllowedCancellation", 0x0008, 1, WM_COMMAND,
                                 MAKEWPARAM(IDCANCEL, BN_CLICKED)}),
    [](const auto& info) { return std::string(info.param.name); });

// S_FALSE from the notification for 200 keeps the dialog open. The posted IDOK click then closes
// it, and GetResultButton already reads IDOK while that last notification runs.
TEST_F(EmulatedDialog, CallbackAnsweringOneKeepsTheDialogOpen) {
    config.dwCommonButtons = 1;
    const TASKDIALOG_BUTTON buttons[] = {{200, L"Stay"}};
    config.cButtons = 1;
    config.pButtons = buttons;
    int resultWhileOpen = 0;
    recorder.script = [&](HWND window, UINT code, WPARAM wp, LPARAM) -> HRESULT {
        if (code == TDN_CREATED)
            PostMessageW(window, TDM_CLICK_BUTTON, 200, 0);
        if (code == TDN_BUTTON_CLICKED && wp == 200) {
            PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
            return S_FALSE;
        }
        if (code == TDN_BUTTON_CLICKED && wp == IDOK)
            resultWhileOpen = DialogOf(window)->GetResultButton();
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(run.button, IDOK);
    EXPECT_EQ(resultWhileOpen, IDOK);
    EXPECT_EQ(recorder.notes, (std::vector<Note>{kCreated, Clicked(200), Clicked(IDOK)}));
}

// A custom button and the common OK share IDOK. The wrappers count each OnClick before calling the
// original handler, and TDM_CLICK_BUTTON reaches only the custom one.
TEST_F(EmulatedDialog, ClickButtonPrefersTheCustomButton) {
    config.dwCommonButtons = 1;
    const TASKDIALOG_BUTTON buttons[] = {{IDOK, L"Custom OK"}};
    config.cButtons = 1;
    config.pButtons = buttons;
    int customClicks = 0, commonClicks = 0;
    recorder.script = [&](HWND window, UINT code, WPARAM, LPARAM) {
        if (code == TDN_CREATED) {
            TQVXCustomTaskDialog* dialog = DialogOf(window);
            // count refers to the test's locals, which live until Execute returns and so past
            // every click.
            auto wrap = [](TWinControl* button, int& count) {
                TNotifyEvent original = button->OnClick;
                button->OnClick = [original, &count](TObject* sender) {
                    ++count;
                    original(sender);
                };
            };
            wrap(dialog->Buttons().front(), customClicks);
            wrap(dialog->CommonButtons().front(), commonClicks);
            PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
        }
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(run.button, IDOK);
    EXPECT_EQ(customClicks, 1);
    EXPECT_EQ(commonClicks, 0);
}

// With nDefaultRadioButton left 0, the first radio (300) is checked. Its notification comes before
// TDN_CREATED because it fires during the build.
TEST_F(EmulatedDialog, DefaultRadioButtonIsCheckedAndNotifiedDuringTheBuild) {
    config.dwCommonButtons = 1;
    const TASKDIALOG_BUTTON radios[] = {{300, L"One"}, {301, L"Two"}};
    config.cRadioButtons = 2;
    config.pRadioButtons = radios;
    recorder.script = [](HWND window, UINT code, WPARAM, LPARAM) {
        if (code == TDN_CREATED)
            PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(run.radio, 300);
    EXPECT_EQ(recorder.notes, (std::vector<Note>{RadioClicked(300), kCreated, Clicked(IDOK)}));
}

// The 0x4000 flag wins over nDefaultRadioButton = 301: nothing is checked, no radio notification
// is sent, and the radio output is 0.
TEST_F(EmulatedDialog, NoDefaultRadioButtonLeavesAllUnchecked) {
    config.dwCommonButtons = 1;
    config.dwFlags = 0x4000;
    const TASKDIALOG_BUTTON radios[] = {{300, L"One"}, {301, L"Two"}};
    config.cRadioButtons = 2;
    config.pRadioButtons = radios;
    config.nDefaultRadioButton = 301;
    recorder.script = [](HWND window, UINT code, WPARAM, LPARAM) {
        if (code == TDN_CREATED)
            PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(run.radio, 0);
    EXPECT_EQ(recorder.notes, (std::vector<Note>{kCreated, Clicked(IDOK)}));
}

TEST_F(EmulatedDialog, EveryControlMessage) {
    config.dwCommonButtons = 1 | 8;
    config.dwFlags = 0x0010 | 0x0200; // command links, progress bar
    // For a command link, the text after the line feed becomes the button's note, leaving "First"
    // as its caption.
    const TASKDIALOG_BUTTON buttons[] = {{200, L"First\nNote"}, {201, L"Second"}};
    config.cButtons = 2;
    config.pButtons = buttons;
    const TASKDIALOG_BUTTON radios[] = {{300, L"One"}, {301, L"Two"}};
    config.cRadioButtons = 2;
    config.pRadioButtons = radios;
    config.nDefaultRadioButton = 301;
    config.pszVerificationText = L"Verify";
    config.pszFooter = L"Footer";
    std::vector<Note> notesAfterMessages;
    recorder.script = [&](HWND window, UINT code, WPARAM, LPARAM) {
        if (code != TDN_CREATED)
            return S_OK;
        TQVXCustomTaskDialog* d = DialogOf(window);
        auto* first = dynamic_cast<TQVXCommandLinkButton*>(d->Buttons()[0]);
        EXPECT_EQ(first->GetCaption(), u"First");
        EXPECT_EQ(first->GetNote(), u"Note");

        // The range is packed as low word 10 for the minimum and high word 500 for the maximum.
        SendMessageW(window, TDM_SET_PROGRESS_BAR_RANGE, 0, MAKELPARAM(10, 500));
        EXPECT_EQ(d->ProgressBar()->GetMin(), 10);
        EXPECT_EQ(d->ProgressBar()->GetMax(), 500);
        SendMessageW(window, TDM_SET_PROGRESS_BAR_POS, 30, 0);
        EXPECT_EQ(d->ProgressBar()->GetPosition(), 30);

        const int heightBefore = d->GetClientHeight();
        // A plain text (no tdfEnableHyperlinks): the line feeds break it.
        SendMessageW(window, TDM_SET_ELEMENT_TEXT, TDE_CONTENT,
                     reinterpret_cast<LPARAM>(L"Line one\nline two\nline three"));
        EXPECT_EQ(d->ContentLabel()->GetCaption(), u"Line one\nline two\nline three");
        // Three lines instead of one relay the page out taller, so the client height must grow.
        EXPECT_GT(d->GetClientHeight(), heightBefore);
        SendMessageW(window, TDM_SET_ELEMENT_TEXT, TDE_MAIN_INSTRUCTION,
                     reinterpret_cast<LPARAM>(L"New instruction"));
        EXPECT_EQ(d->MainInstructionLabel()->GetCaption(), u"New instruction");
        SendMessageW(window, TDM_SET_ELEMENT_TEXT, TDE_FOOTER,
                     reinterpret_cast<LPARAM>(L"New footer"));
        EXPECT_EQ(d->FooterLabel()->GetCaption(), u"New footer");
        SendMessageW(window, TDM_SET_ELEMENT_TEXT, TDE_EXPANDED_INFORMATION,
                     reinterpret_cast<LPARAM>(L"New details"));
        EXPECT_EQ(d->ExpandedTextLabel()->GetCaption(), u"New details");

        SendMessageW(window, TDM_ENABLE_BUTTON, 201, FALSE);
        EXPECT_FALSE(d->Buttons()[1]->GetEnabled());
        SendMessageW(window, TDM_ENABLE_BUTTON, IDCANCEL, FALSE);
        EXPECT_FALSE(d->CommonButtons()[0]->GetEnabled()); // Cancel is created first
        SendMessageW(window, TDM_ENABLE_BUTTON, 201, TRUE);
        EXPECT_TRUE(d->Buttons()[1]->GetEnabled());
        SendMessageW(window, TDM_ENABLE_RADIO_BUTTON, 300, FALSE);
        EXPECT_FALSE(d->RadioButtons()[0]->GetEnabled());

        // Click verification: wParam is the state; no notification.
        SendMessageW(window, TDM_CLICK_VERIFICATION, TRUE, TRUE);
        EXPECT_TRUE(d->VerificationChecked());
        SendMessageW(window, TDM_CLICK_VERIFICATION, FALSE, 0);
        EXPECT_FALSE(d->VerificationChecked());

        SendMessageW(window, TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, 200, TRUE);
        EXPECT_TRUE(first->GetIsElevationButton());

        // A 32-pixel icon pushes the content label's left edge past 42.
        SendMessageW(window, TDM_UPDATE_ICON, TDIE_ICON_MAIN, 104);
        EXPECT_TRUE(d->MainIcon()->GetVisible());
        EXPECT_EQ(d->MainIcon()->GetWidth(), 32);
        EXPECT_GT(d->ContentLabel()->GetLeft(), 42);
        SendMessageW(window, TDM_UPDATE_ICON, TDIE_ICON_MAIN, 0);
        EXPECT_FALSE(d->MainIcon()->GetVisible());
        SendMessageW(window, TDM_UPDATE_ICON, TDIE_ICON_FOOTER, 106);
        EXPECT_TRUE(d->FooterIcon()->GetVisible());

        // The flags are replaced, not merged: the command-link and progress-bar bits set in the
        // config are gone and only 0x0800 remains.
        SendMessageW(window, TDM_SET_FLAGS, 0, 0x0800);
        EXPECT_EQ(d->GetConfig().dwFlags, 0x0800u);

        // Click radio: selected and notified, as a user's click.
        SendMessageW(window, TDM_CLICK_RADIO_BUTTON, 300, 0);
        EXPECT_EQ(d->CheckedRadioButton(), 300);
        // Snapshot taken before the closing click is posted, so that click's notification stays
        // out of this comparison.
        notesAfterMessages = recorder.notes;
        PostMessageW(window, TDM_CLICK_BUTTON, 200, 0);
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(run.button, 200);
    EXPECT_EQ(run.radio, 300);
    EXPECT_EQ(run.verification, FALSE);
    // 301 is the build's default and 300 the message's click. The verification clicks added no
    // notes, and the last one left the box unchecked, hence FALSE.
    EXPECT_EQ(notesAfterMessages,
              (std::vector<Note>{RadioClicked(301), kCreated, RadioClicked(300)}));
}

// An icon given to a running page narrows the texts: a main instruction that wraps anew
// pushes the radio buttons down instead of running under them.
TEST_F(EmulatedDialog, IconThatNarrowsTheTextsMovesWhatLiesBelow) {
    config.dwCommonButtons = 1;
    config.dwFlags = 0x4000; // no default radio button
    // One line in the whole column, two beside an icon (the demo's icon page).
    config.pszMainInstruction = L"You can choose which icon should be appears near the text";
    config.pszContent = nullptr;
    const TASKDIALOG_BUTTON radios[] = {{300, L"One"}, {301, L"Two"}};
    config.cRadioButtons = 2;
    config.pRadioButtons = radios;
    int linesBefore = 0, linesAfter = 0;
    bool radioBelowText = false;
    recorder.script = [&](HWND window, UINT code, WPARAM, LPARAM) {
        if (code != TDN_CREATED)
            return S_OK;
        TQVXCustomTaskDialog* d = DialogOf(window);
        TQVXTaskLabel* main = d->MainInstructionLabel();
        // Label heights stand for line counts: one line before the icon, more after.
        linesBefore = main->GetHeight();
        SendMessageW(window, TDM_UPDATE_ICON, TDIE_ICON_MAIN, 104); // information
        linesAfter = main->GetHeight();
        // The first radio must start at or below the instruction's new bottom edge.
        radioBelowText = d->RadioButtons().front()->GetTop() >= main->GetTop() + main->GetHeight();
        PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
        return S_OK;
    };
    Execute();
    EXPECT_GT(linesAfter, linesBefore) << "the instruction did not wrap anew; lengthen it";
    EXPECT_TRUE(radioBelowText);
}

TEST_F(EmulatedDialog, NavigationKeepsReplacedControlsUntilTheNextOne) {
    config.dwCommonButtons = 1 | 8;
    const TASKDIALOG_BUTTON page1[] = {{200, L"Next"}};
    config.cButtons = 1;
    config.pButtons = page1;
    config.pszVerificationText = L"Verify";
    // The copy keeps the callback, recorder, verification text and cButtons = 1, now pointing at
    // button 210, with Cancel as the only common button.
    TASKDIALOGCONFIG second = config;
    second.pszMainInstruction = L"Page two";
    second.dwCommonButtons = 8;
    const TASKDIALOG_BUTTON page2[] = {{210, L"Again"}};
    second.pButtons = page2;
    TASKDIALOGCONFIG third = config;
    third.pszMainInstruction = L"Page three";
    third.dwCommonButtons = 32;
    third.cButtons = 0;
    third.pButtons = nullptr;

    // A token reads false once its control has been destroyed, so the test can watch page one's
    // controls without touching them.
    std::vector<TAliveToken> pageOneControls;
    std::vector<TAliveToken> pageTwoControls;
    std::size_t garbageAfterFirst = 0, garbageAfterSecond = 0;
    bool pageOneAliveAfterFirst = false, pageOneAliveAfterSecond = true;
    bool hiddenAfterFirst = true;
    int checkWidths[3] = {};
    int page = 1;
    recorder.script = [&](HWND window, UINT code, WPARAM wp, LPARAM) -> HRESULT {
        TQVXCustomTaskDialog* d = DialogOf(window);
        if (code == TDN_CREATED)
            checkWidths[page - 1] = d->VerificationCheckBox()->GetWidth();
        if (code == TDN_CREATED && page == 1) {
            for (TWinControl* c : d->Buttons())
                pageOneControls.push_back(c->AliveToken());
            for (TWinControl* c : d->CommonButtons())
                pageOneControls.push_back(c->AliveToken());
            PostMessageW(window, TDM_CLICK_BUTTON, 200, 0);
        }
        if (code == TDN_BUTTON_CLICKED && wp == 200) {
            // From inside the button's own click: its control must survive.
            ++page;
            SendMessageW(window, TDM_NAVIGATE_PAGE, 0, reinterpret_cast<LPARAM>(&second));
            // Page one's button 200 plus OK and Cancel, three controls, are kept hidden while the
            // click that navigated is still on the stack.
            garbageAfterFirst = d->GarbageControls().size();
            pageOneAliveAfterFirst = std::all_of(pageOneControls.begin(), pageOneControls.end(),
                                                 [](const TAliveToken& t) { return bool(t); });
            for (TWinControl* c : d->GarbageControls())
                hiddenAfterFirst = hiddenAfterFirst && !c->GetVisible();
            for (TWinControl* c : d->Buttons())
                pageTwoControls.push_back(c->AliveToken());
            PostMessageW(window, TDM_CLICK_BUTTON, 210, 0);
            // Without S_FALSE, the click on 200 would close the dialog that has just navigated.
            return S_FALSE;
        }
        if (code == TDN_BUTTON_CLICKED && wp == 210) {
            ++page;
            SendMessageW(window, TDM_NAVIGATE_PAGE, 0, reinterpret_cast<LPARAM>(&third));
            // Page two's button 210 and Cancel make two. Page one's three have been destroyed by
            // this second navigation.
            garbageAfterSecond = d->GarbageControls().size();
            pageOneAliveAfterSecond = std::any_of(pageOneControls.begin(), pageOneControls.end(),
                                                  [](const TAliveToken& t) { return bool(t); });
            PostMessageW(window, TDM_CLICK_BUTTON, IDCLOSE, 0);
            return S_FALSE;
        }
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(run.button, IDCLOSE);
    // Each navigation notifies TDN_DIALOG_CONSTRUCTED, TDN_CREATED and TDN_NAVIGATED in that
    // order.
    EXPECT_EQ(recorder.notes, (std::vector<Note>{kCreated, Clicked(200), kConstructed, kCreated,
                                                 kNavigated, Clicked(210), kConstructed, kCreated,
                                                 kNavigated, Clicked(IDCLOSE)}));
    EXPECT_EQ(garbageAfterFirst, 3u);
    EXPECT_TRUE(pageOneAliveAfterFirst);
    EXPECT_TRUE(hiddenAfterFirst);
    EXPECT_EQ(garbageAfterSecond, 2u);
    EXPECT_FALSE(pageOneAliveAfterSecond);
    // Sized from its caption at every build, not widened by each.
    EXPECT_EQ(checkWidths[0], checkWidths[1]);
    EXPECT_EQ(checkWidths[1], checkWidths[2]);
}

TEST_F(EmulatedDialog, TimerCountRestartsAfterAnAnswerOfOne) {
    config.dwCommonButtons = 1;
    // Under this flag the callback receives TDN_TIMER, whose wParam this test treats as the time
    // counted since creation or since the last reset.
    config.dwFlags = 0x0800;
    std::vector<WPARAM> ticks;
    bool reset = false;
    recorder.script = [&](HWND window, UINT code, WPARAM wp, LPARAM) -> HRESULT {
        if (code != TDN_TIMER)
            return S_OK;
        ticks.push_back(wp);
        // The first tick at or past 200 is answered S_FALSE, which restarts the count.
        if (!reset && wp >= 200) {
            reset = true;
            return S_FALSE;
        }
        // True on the first tick after the one that reset, and only then is the closing click
        // posted. For example, ticks 0, 100, 210 (reset), then 100 trigger the click.
        if (reset && ticks.size() >= 2 && ticks[ticks.size() - 2] >= 200) {
            PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
        }
        return S_OK;
    };
    Execute();
    ASSERT_GE(ticks.size(), 2u);
    // The tick after the reset counts from the reset.
    auto at = std::find_if(ticks.begin(), ticks.end(), [](WPARAM t) { return t >= 200; });
    ASSERT_NE(at, ticks.end());
    ASSERT_NE(at + 1, ticks.end());
    EXPECT_LT(*(at + 1), *at);
    // Below the reset tick and below 150, so the count did start again rather than keep running.
    EXPECT_LT(*(at + 1), 150u);
}

TEST_F(EmulatedDialog, NestedDialogsRunOneAfterTheOther) {
    config.dwCommonButtons = 1 | 8;
    Recorder inner;
    // The inner dialog reuses the outer config and callback but records into its own Recorder.
    TASKDIALOGCONFIG innerConfig = config;
    innerConfig.lpCallbackData = reinterpret_cast<LONG_PTR>(&inner);
    innerConfig.pszMainInstruction = L"Inner";
    inner.script = [](HWND window, UINT code, WPARAM, LPARAM) {
        if (code == TDN_CREATED)
            PostMessageW(window, TDM_CLICK_BUTTON, IDCANCEL, 0);
        return S_OK;
    };
    DialogRun innerRun;
    recorder.script = [&](HWND window, UINT code, WPARAM wp, LPARAM) {
        if (code == TDN_CREATED)
            PostMessageW(window, TDM_CLICK_BUTTON, IDCANCEL, 0);
        // innerRun.result starts as E_FAIL, so only the first Cancel click runs the inner dialog.
        // Its modal loop runs inside the outer callback, and S_FALSE keeps the outer dialog open
        // for the posted IDOK.
        if (code == TDN_BUTTON_CLICKED && wp == IDCANCEL && innerRun.result != S_OK) {
            innerRun.result = EmulatedTaskDialogIndirect(&innerConfig, &innerRun.button,
                                                         &innerRun.radio, &innerRun.verification);
            PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
            return S_FALSE;
        }
        return S_OK;
    };
    const DialogRun run = Execute();
    EXPECT_EQ(innerRun.result, S_OK);
    EXPECT_EQ(innerRun.button, IDCANCEL);
    EXPECT_EQ(run.button, IDOK);
    EXPECT_EQ(inner.notes, (std::vector<Note>{kCreated, Clicked(IDCANCEL)}));
}

// The customisation handler throws before the dialog shows. The call returns 0x8007000E, the value
// of E_OUTOFMEMORY, and leaves all three outputs at -7.
TEST_F(EmulatedDialog, ExceptionBeforeShowingGivesOutOfMemoryAndWritesNothing) {
    config.dwCommonButtons = 1;
    TaskDialogCustomizeHandler = [](TObject*, TObject*) {
        throw std::runtime_error("customisation failed");
    };
    const DialogRun run = Execute();
    // The handler is global, so it is cleared for the tests that follow.
    TaskDialogCustomizeHandler = nullptr;
    EXPECT_EQ(run.result, static_cast<HRESULT>(0x8007000EL));
    EXPECT_EQ(run.button, -7);
    EXPECT_EQ(run.radio, -7);
    EXPECT_EQ(run.verification, -7);
}

TEST_F(EmulatedDialog, CustomisationHandlerSeesTheWindowBeforeItShows) {
    config.dwCommonButtons = 1;
    bool sawHiddenDialog = false;
    TaskDialogCustomizeHandler = [&](TObject* sender, TObject* dialog) {
        auto* form = dynamic_cast<TQVXCustomTaskDialog*>(dialog);
        // The handler receives the dialog as both sender and subject while it is still invisible,
        // and posts the closing click from there.
        sawHiddenDialog = form && sender == dialog && !form->GetVisible();
        if (form)
            PostMessageW(form->Handle(), TDM_CLICK_BUTTON, IDOK, 0);
    };
    const DialogRun run = Execute();
    TaskDialogCustomizeHandler = nullptr;
    EXPECT_TRUE(sawHiddenDialog);
    EXPECT_EQ(run.button, IDOK);
}

TEST_F(EmulatedDialog, ExceptionFromTheCallbackStaysInTheDialog) {
    config.dwCommonButtons = 1;
    // Saved and restored around the run, so the counting message box does not leak into other
    // tests.
    TMessageBoxHandler savedBox = Application()->MessageBoxHandler;
    int reported = 0;
    Application()->MessageBoxHandler = [&](const String&, const String&, unsigned) {
        ++reported;
        return IDOK;
    };
    bool thrown = false;
    recorder.script = [&](HWND window, UINT code, WPARAM, LPARAM) -> HRESULT {
        if (code == TDN_CREATED) {
            PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
            return S_OK;
        }
        // The exception thrown on the first button notification is shown once through the message
        // box handler. The dialog still ends with S_OK and IDOK.
        if (code == TDN_BUTTON_CLICKED && !thrown) {
            thrown = true;
            throw std::runtime_error("handler failed");
        }
        return S_OK;
    };
    const DialogRun run = Execute();
    Application()->MessageBoxHandler = savedBox;
    EXPECT_EQ(run.result, S_OK);
    EXPECT_EQ(run.button, IDOK);
    EXPECT_EQ(reported, 1);
}

TEST_F(EmulatedDialog, SimpleEntryPointShowsTheInformationIcon) {
    int button = -7;
    bool iconShown = false;
    size_t buttons = 99;
    TaskDialogCustomizeHandler = [&](TObject*, TObject* dialog) {
        auto* form = dynamic_cast<TQVXCustomTaskDialog*>(dialog);
        iconShown = form->MainIcon()->GetVisible();
        buttons = form->CommonButtons().size() + form->Buttons().size();
        PostMessageW(form->Handle(), TDM_CLICK_BUTTON, IDYES, 0);
    };
    // 2 | 4 are the Yes and No bits, giving exactly two buttons, and resource 104 makes the main
    // icon visible.
    const HRESULT result = EmulatedTaskDialog(nullptr, nullptr, L"Title", L"Instruction",
                                              L"Content", 2 | 4, MAKEINTRESOURCEW(104), &button);
    TaskDialogCustomizeHandler = nullptr;
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(button, IDYES);
    EXPECT_TRUE(iconShown);
    EXPECT_EQ(buttons, 2u);
}
