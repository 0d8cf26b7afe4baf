// Each demonstration of the demo on the platform's task dialog and on the emulated one: the
// form's own button starts it, the same drive answers its notifications, and the notifications
// and results must agree but for the differences the emulated window has on purpose.
#include "d_QVXTaskDlg.h"

#include "taskdialog/ProviderComparison.h"

#include <platform/controls/Application.h>
#include <taskdialog/QVXTaskDialogTemplate.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>

using namespace qvx;
using namespace qvxtest;

namespace {

void Post(TQVXTaskDialog& d, UINT message, WPARAM wp, LPARAM lp = 0) {
    PostMessageW(d.GetHandle(), message, wp, lp);
}

struct RadioSearch {
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK FindRadio(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<RadioSearch*>(data);
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 63);
    const LONG_PTR kind = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    if (wcscmp(text, search->caption) == 0 &&
        (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Clicks the dialog's radio button with that caption as a user would, on either dialog: the
// radio-click message leaves the selection to the caller in the emulated window.
void ClickRadio(TQVXTaskDialog& d, const wchar_t* caption) {
    RadioSearch search{caption, nullptr};
    EnumChildWindows(d.GetHandle(), FindRadio, reinterpret_cast<LPARAM>(&search));
    ASSERT_NE(search.found, nullptr) << "no radio button captioned " << caption;
    SendMessageW(search.found, BM_CLICK, 0, 0);
}

// Adds action after what the event did so far (the log and the form's own handler).
void AfterCreated(TQVXTaskDialog& d, std::function<void()> action) {
    d.OnCreated = [before = d.OnCreated, action](TObject* sender) {
        before.Fire(sender);
        action();
    };
}
void AfterTimer(TQVXTaskDialog& d, std::function<void()> action) {
    d.OnTimer = [before = d.OnTimer, action](TObject* sender, std::uint32_t tick) {
        before.Fire(sender, tick);
        action();
    };
}

struct DemoCase {
    const char* name;
    TButton* TForm1::*button;
    TQVXTaskDialog* TForm1::*dialog;
    // Answers the dialog's notifications until it closes.
    std::function<void(TQVXTaskDialog& d)> drive;
};

const DemoCase kDemos[] = {
    {"Complex", &TForm1::Button1, &TForm1::tadComplex,
     [](TQVXTaskDialog& d) {
         auto ticks = std::make_shared<int>(0);
         AfterTimer(d, [&d, ticks] {
             if (++*ticks != 1)
                 return;
             ClickRadio(d, L"First");
             Post(d, TDM_CLICK_VERIFICATION, FALSE);
             Post(d, TDM_CLICK_BUTTON, 200);
         });
     }},
    {"Icons", &TForm1::Button2, &TForm1::tadIcons,
     [](TQVXTaskDialog& d) {
         AfterCreated(d, [&d] {
             ClickRadio(d, L"tdiError");
             ClickRadio(d, L"Custom Icon"); // the icon from setup.ico
             Post(d, TDM_CLICK_BUTTON, IDOK);
         });
     }},
    {"CommonButtons", &TForm1::Button3, &TForm1::tadCommonButtons,
     [](TQVXTaskDialog& d) { AfterCreated(d, [&d] { Post(d, TDM_CLICK_BUTTON, IDRETRY); }); }},
    // Enter, as a key posted to the dialog window: the default button, OK of all six.
    {"CommonButtonsEnter", &TForm1::Button3, &TForm1::tadCommonButtons,
     [](TQVXTaskDialog& d) { AfterCreated(d, [&d] { Post(d, WM_KEYDOWN, VK_RETURN); }); }},
    // Close reports IDCLOSE on both.
    {"CommonButtonsClose", &TForm1::Button3, &TForm1::tadCommonButtons,
     [](TQVXTaskDialog& d) { AfterCreated(d, [&d] { Post(d, TDM_CLICK_BUTTON, IDCLOSE); }); }},
    {"ProgressBarPauseThenCancel", &TForm1::Button4, &TForm1::tadProgressBar,
     [](TQVXTaskDialog& d) {
         auto ticks = std::make_shared<int>(0);
         AfterTimer(d, [&d, ticks] {
             ++*ticks;
             if (*ticks == 1)
                 Post(d, TDM_CLICK_BUTTON, 200); // Pause
             else if (*ticks == 2)
                 Post(d, TDM_CLICK_BUTTON, IDCANCEL);
         });
     }},
    {"ExceptionSentReport", &TForm1::Button5, &TForm1::tadException,
     [](TQVXTaskDialog& d) {
         auto pages = std::make_shared<int>(0);
         AfterCreated(d, [&d, pages] {
             if (++*pages == 1)
                 Post(d, TDM_CLICK_BUTTON, d.GetButtons()->GetItem(0)->GetButtonId());
         });
         d.OnNavigated = [&d, before = d.OnNavigated](TObject* sender) {
             before.Fire(sender);
             Post(d, TDM_CLICK_BUTTON, IDCANCEL);
         };
     }},
};

Outcome RunDemo(TProvider provider, const DemoCase& demo) {
    SelectProvider(provider);
    Application()->Initialize();
    const std::unique_ptr<TForm1> form = std::make_unique<TForm1>(nullptr);
    form->Show();
    TQVXTaskDialog& dialog = *(form.get()->*demo.dialog);
    Outcome outcome;
    LogEvents(dialog, outcome);
    // Some demonstrations make their items in the button's handler: logged once they exist.
    auto itemsLogged = std::make_shared<bool>(false);
    AfterCreated(dialog, [&dialog, &outcome, itemsLogged] {
        if (!*itemsLogged)
            LogItemClicks(dialog, outcome);
        *itemsLogged = true;
    });
    // Asked for no default radio button but given one: see the peer's defects.
    if (dialog.GetFlags().Contains(tdfNoDefaultRadioButton)) {
        for (int i = 0; i < dialog.GetRadioButtons()->Count(); ++i)
            if (dialog.GetRadioButtons()->GetButton(i)->GetIsDefault())
                outcome.unwantedDefaultRadio =
                    dialog.GetRadioButtons()->GetButton(i)->GetButtonId();
    }
    demo.drive(dialog);
    SendMessageW((form.get()->*demo.button)->Handle(), BM_CLICK, 0, 0);
    // The form keeps Execute's answer to itself; the results tell the same.
    TakeResults(dialog, dialog.GetResultButtonId() != IDCANCEL, outcome);
    return outcome;
}

class DemoOnBothProviders : public ::testing::TestWithParam<DemoCase> {
protected:
    void TearDown() override { SelectPlatformProvider(); }
};

} // namespace

TEST_P(DemoOnBothProviders, SameNotificationsAndResults) {
    SelectPlatformProvider();
    ASSERT_TRUE(PlatformTaskDialogInUse) << "the platform's task dialog was not found";
    const Outcome platform = RunDemo(TProvider::Platform, GetParam());
    const Outcome emulated = RunDemo(TProvider::Emulated, GetParam());
    EXPECT_GT(platform.events.size(), 1u) << "the demonstration did not run";
    ExpectSameBehaviour(platform, emulated);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoOnBothProviders, ::testing::ValuesIn(kDemos),
                         [](const auto& info) { return std::string(info.param.name); });
