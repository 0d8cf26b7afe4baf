// What a program written for the platform's dialog and an outside tool find in the dialog:
// the record's size check, the platform's icon numbers, plain texts unless links are asked
// for, the click-radio message, and the windows' identifiers and names. Run on both providers
// where the platform's dialog shows the same thing.
#include <taskdialog/QVXCollapseButton.h>
#include <taskdialog/QVXCommandLinkButton.h>
#include <taskdialog/QVXCustomTaskDialog.h>
#include <taskdialog/QVXTaskDialogTemplate.h>
#include <taskdialog/QVXTaskLabel.h>

#include <gtest/gtest.h>

#include "DialogTestSupport.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace qvx;

namespace {

struct Result {
    HRESULT result = E_FAIL;
    int button = -7;
    int radio = -7;
    BOOL verification = -7;
    std::vector<std::string> notes;
};

using Script = std::function<HRESULT(HWND, UINT, WPARAM, LPARAM, Result&)>;

struct Runner {
    Script script;
    Result* result = nullptr;
    static HRESULT CALLBACK Callback(HWND w, UINT code, WPARAM wp, LPARAM lp, LONG_PTR data) {
        auto* self = reinterpret_cast<Runner*>(data);
        if (code == TDN_BUTTON_CLICKED)
            self->result->notes.push_back("clicked " + std::to_string(wp));
        if (code == TDN_RADIO_BUTTON_CLICKED)
            self->result->notes.push_back("radio " + std::to_string(wp));
        if (code == TDN_NAVIGATED)
            self->result->notes.push_back("navigated");
        if (code == TDN_HYPERLINK_CLICKED)
            self->result->notes.push_back("link");
        return self->script ? self->script(w, code, wp, lp, *self->result) : S_OK;
    }
};

Result Execute(TProviderKind provider, TASKDIALOGCONFIG config, Script script) {
    Result r;
    Runner runner{std::move(script), &r};
    config.pfCallback = &Runner::Callback;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&runner);
    TQVXTaskDialogIndirectFunc entry = provider == TProviderKind::Platform
                                           ? PlatformTaskDialogEntryPoints().indirect
                                           : EmulatedTaskDialogIndirect;
    QuitWatchdog watchdog(std::chrono::seconds(20));
    r.result = entry(&config, &r.button, &r.radio, &r.verification);
    EXPECT_FALSE(watchdog.Fired()) << "the dialog did not close";
    return r;
}

TASKDIALOGCONFIG Base() {
    TASKDIALOGCONFIG c{};
    c.cbSize = sizeof(c);
    c.pszWindowTitle = L"Names";
    c.pszMainInstruction = L"Main instruction";
    c.pszContent = L"Content";
    c.dwCommonButtons = kOk | kCancel;
    return c;
}

TQVXCustomTaskDialog* DialogOf(HWND window) {
    return dynamic_cast<TQVXCustomTaskDialog*>(FindControl(window));
}

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    if (window)
        GetWindowTextW(window, text, 512);
    return text;
}

class BothProviders : public ::testing::TestWithParam<TProviderKind> {
protected:
    void SetUp() override {
        if (GetParam() == TProviderKind::Platform) {
            ASSERT_NE(PlatformTaskDialogEntryPoints().indirect, nullptr);
        }
    }
};

std::string ProviderName(const ::testing::TestParamInfo<TProviderKind>& info) {
    return info.param == TProviderKind::Platform ? "Platform" : "Emulated";
}

} // namespace

// A record of another size is refused before anything of it is read.
TEST_P(BothProviders, RecordOfAnotherSizeIsRefused) {
    for (const UINT size :
         {0u, UINT(sizeof(TASKDIALOGCONFIG) - 1), UINT(sizeof(TASKDIALOGCONFIG) + 1),
          UINT(sizeof(TASKDIALOGCONFIG) / 2)}) {
        TASKDIALOGCONFIG c = Base();
        c.cbSize = size;
        bool shown = false;
        const Result r = Execute(GetParam(), c, [&](HWND w, UINT code, WPARAM, LPARAM, Result&) {
            shown = true;
            if (code == TDN_CREATED)
                PostMessageW(w, TDM_CLICK_BUTTON, IDOK, 0);
            return S_OK;
        });
        EXPECT_EQ(r.result, E_INVALIDARG) << "cbSize " << size;
        EXPECT_FALSE(shown) << "cbSize " << size;
    }
}

// The click-radio message clicks: the button is selected and notified, the others cleared.
TEST_P(BothProviders, ClickRadioSelectsAndNotifies) {
    static const TASKDIALOG_BUTTON radios[] = {{300, L"One"}, {301, L"Two"}, {302, L"Three"}};
    TASKDIALOGCONFIG c = Base();
    c.cRadioButtons = 3;
    c.pRadioButtons = radios;
    c.dwFlags = kNoDefaultRadio;
    const Result r = Execute(GetParam(), c, [](HWND w, UINT code, WPARAM, LPARAM, Result&) {
        if (code == TDN_CREATED) {
            SendMessageW(w, TDM_CLICK_RADIO_BUTTON, 302, 0);
            SendMessageW(w, TDM_CLICK_RADIO_BUTTON, 301, 0);
            PostMessageW(w, TDM_CLICK_BUTTON, IDOK, 0);
        }
        return S_OK;
    });
    EXPECT_EQ(r.radio, 301);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"radio 302", "radio 301", "clicked 1"}));
}

// Every button's window identifier is its button identifier; the radio buttons' too.
TEST_P(BothProviders, ButtonsAreFoundByTheirIdentifiers) {
    static const TASKDIALOG_BUTTON buttons[] = {{200, L"First"}, {201, L"Second"}};
    static const TASKDIALOG_BUTTON radios[] = {{300, L"One"}, {301, L"Two"}};
    TASKDIALOGCONFIG c = Base();
    c.dwCommonButtons = kOk | kClose;
    c.cButtons = 2;
    c.pButtons = buttons;
    c.cRadioButtons = 2;
    c.pRadioButtons = radios;
    std::vector<std::wstring> texts;
    Execute(GetParam(), c, [&](HWND w, UINT code, WPARAM, LPARAM, Result&) {
        if (code == TDN_CREATED) {
            // Without the accelerator mark: the platform's Close is "&Close".
            for (int id : {IDOK, IDCLOSE, 200, 201, 300, 301}) {
                std::wstring text = WindowText(GetDlgItem(w, id));
                std::erase(text, L'&');
                texts.push_back(text);
            }
            PostMessageW(w, TDM_CLICK_BUTTON, IDOK, 0);
        }
        return S_OK;
    });
    EXPECT_EQ(texts,
              (std::vector<std::wstring>{L"OK", L"Close", L"First", L"Second", L"One", L"Two"}));
}

// A command link's window text is its caption and note, as outside tools read them.
TEST_P(BothProviders, CommandLinkNamesHoldCaptionAndNote) {
    static const TASKDIALOG_BUTTON links[] = {{200, L"Install\nAll the files"}, {201, L"Skip"}};
    TASKDIALOGCONFIG c = Base();
    c.dwFlags = kCommandLinks;
    c.cButtons = 2;
    c.pButtons = links;
    std::vector<std::wstring> texts;
    Execute(GetParam(), c, [&](HWND w, UINT code, WPARAM, LPARAM, Result&) {
        if (code == TDN_CREATED) {
            for (int id : {200, 201})
                texts.push_back(WindowText(GetDlgItem(w, id)));
            PostMessageW(w, TDM_CLICK_BUTTON, IDOK, 0);
        }
        return S_OK;
    });
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Install\nAll the files", L"Skip"}));
}

INSTANTIATE_TEST_SUITE_P(TaskDialog, BothProviders,
                         ::testing::Values(TProviderKind::Platform, TProviderKind::Emulated),
                         ProviderName);

// --- The emulated dialog alone: what it shows, read back from its parts --------------------

namespace {

// Runs the emulated dialog; inspect sees the built window, which is closed afterwards.
Result Inspect(TASKDIALOGCONFIG c,
               const std::function<void(HWND, TQVXCustomTaskDialog&)>& inspect) {
    return Execute(TProviderKind::Emulated, c, [&](HWND w, UINT code, WPARAM, LPARAM, Result&) {
        if (code == TDN_CREATED) {
            inspect(w, *DialogOf(w));
            PostMessageW(w, TDM_CLICK_BUTTON, IDOK, 0);
        }
        return S_OK;
    });
}

struct IconCase {
    const char* name;
    ULONG_PTR value;
    bool shown;
    ULONG_PTR sameAs; // the emulated number it stands for, 0 for none
};

const IconCase kIcons[] = {
    {"Warning", 65535, true, 101}, {"Error", 65534, true, 103},  {"Information", 65533, true, 104},
    {"Shield", 65532, true, 106},  {"Unknown", 12345, false, 0}, {"None", 0, false, 0},
};

class PlatformIconNumbers : public ::testing::TestWithParam<IconCase> {};

} // namespace

// The platform's numbers show the icon they name; a number of no icon reserves no room.
TEST_P(PlatformIconNumbers, ShowTheirIconOrTakeNoRoom) {
    const IconCase& ic = GetParam();
    auto measure = [](ULONG_PTR value, bool& visible, int& contentLeft, int& footerLeft) {
        TASKDIALOGCONFIG c = Base();
        c.pszMainIcon = MAKEINTRESOURCEW(value);
        c.pszFooterIcon = MAKEINTRESOURCEW(value);
        c.pszFooter = L"Footer";
        Inspect(c, [&](HWND, TQVXCustomTaskDialog& d) {
            visible = d.MainIcon()->GetVisible() && d.FooterIcon()->GetVisible();
            contentLeft = d.ContentLabel()->GetLeft();
            footerLeft = d.FooterLabel()->GetLeft();
        });
    };
    bool visible = false;
    int contentLeft = 0, footerLeft = 0;
    measure(ic.value, visible, contentLeft, footerLeft);
    EXPECT_EQ(visible, ic.shown);
    bool noneVisible = true, sameVisible = false;
    int noneLeft = 0, noneFooter = 0, sameLeft = 0, sameFooter = 0;
    measure(0, noneVisible, noneLeft, noneFooter);
    if (ic.shown) {
        measure(ic.sameAs, sameVisible, sameLeft, sameFooter);
        EXPECT_EQ(contentLeft, sameLeft);
        EXPECT_EQ(footerLeft, sameFooter);
        EXPECT_GT(contentLeft, noneLeft);
    } else {
        EXPECT_EQ(contentLeft, noneLeft);
        EXPECT_EQ(footerLeft, noneFooter);
    }
}

INSTANTIATE_TEST_SUITE_P(EmulatedDialog, PlatformIconNumbers, ::testing::ValuesIn(kIcons),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct TextCase {
    const char* name;
    const wchar_t* content;
    bool links;            // tdfEnableHyperlinks
    const char16_t* shown; // the label's text as shown (plain)
    bool markup;           // the label reads markup
};

const TextCase kTexts[] = {
    {"AngleBrackets", L"Delete <all> files?", false, u"Delete <all> files?", false},
    {"Comparison", L"if a<b and c>d then", false, u"if a<b and c>d then", false},
    {"Entity", L"Tom &amp; Jerry", false, u"Tom &amp; Jerry", false},
    {"Ampersand", L"Save & quit", false, u"Save & quit", false},
    {"LinkWithoutTheFlag", L"Run <a href=\"file:///c:/evil.exe\">here</a>", false,
     u"Run <a href=\"file:///c:/evil.exe\">here</a>", false},
    {"MarkupWithTheFlag", L"Run <b>this</b> now", true, u"Run this now", true},
};

class PlainTexts : public ::testing::TestWithParam<TextCase> {};

} // namespace

// Without tdfEnableHyperlinks every text is shown exactly as given.
TEST_P(PlainTexts, ShownAsGiven) {
    const TextCase& tc = GetParam();
    TASKDIALOGCONFIG c = Base();
    c.pszContent = tc.content;
    c.pszMainInstruction = tc.content;
    c.pszFooter = tc.content;
    c.pszExpandedInformation = tc.content;
    c.dwFlags = (tc.links ? kHyperlinks : 0) | kExpandedByDefault;
    Inspect(c, [&](HWND, TQVXCustomTaskDialog& d) {
        for (TQVXTaskLabel* label :
             {d.ContentLabel(), d.MainInstructionLabel(), d.FooterLabel(), d.ExpandedTextLabel()}) {
            EXPECT_EQ(label->GetIsHTML(), tc.markup);
            EXPECT_EQ(label->PlainText(), String(tc.shown));
        }
        // The copy is plain text too.
        const String copy = d.ClipboardText();
        EXPECT_NE(copy.find(String(u"\r\n") + tc.shown + u"\r\n"), String::npos);
        if (tc.markup) {
            EXPECT_EQ(copy.find(u"<b>"), String::npos);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(EmulatedDialog, PlainTexts, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// A link in a plain text is no link: a click where it stands reports nothing.
TEST(EmulatedDialogTexts, NoLiveLinkWithoutTheFlag) {
    TASKDIALOGCONFIG c = Base();
    c.pszContent = L"<a href=\"file:///c:/evil.exe\">here</a>";
    const Result r = Inspect(c, [](HWND, TQVXCustomTaskDialog& d) {
        TQVXTaskLabel* label = d.ContentLabel();
        const LPARAM at = MAKELPARAM(label->GetLeft() + 3, label->GetTop() + 3);
        SendMessageW(d.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(d.Handle(), WM_LBUTTONUP, 0, at);
    });
    EXPECT_EQ(r.notes, (std::vector<std::string>{"clicked 1"}));
}

// A lone line feed breaks the line, as CR LF and CR do, in both modes.
TEST(EmulatedDialogTexts, LineFeedBreaksTheLine) {
    for (const bool links : {false, true}) {
        int oneLine = 0;
        std::vector<int> heights;
        for (const wchar_t* text :
             {L"First Second", L"First\nSecond", L"First\r\nSecond", L"First\rSecond"}) {
            TASKDIALOGCONFIG c = Base();
            c.pszContent = text;
            c.dwFlags = links ? kHyperlinks : 0;
            Inspect(c, [&](HWND, TQVXCustomTaskDialog& d) {
                heights.push_back(d.ContentLabel()->GetHeight());
            });
        }
        oneLine = heights[0];
        for (std::size_t i = 1; i < heights.size(); ++i)
            EXPECT_GE(heights[i], oneLine * 2 - 2) << "links " << links << " text " << i;
    }
}

// The expando button's name is its caption and its state reads as a check box's.
TEST(EmulatedDialogNames, ExpandoExposesCaptionAndState) {
    TASKDIALOGCONFIG c = Base();
    c.pszExpandedInformation = L"Details";
    std::wstring before, after;
    LRESULT stateBefore = -1, stateAfter = -1;
    Inspect(c, [&](HWND, TQVXCustomTaskDialog& d) {
        HWND expando = d.ExpandoButton()->Handle();
        before = WindowText(expando);
        stateBefore = SendMessageW(expando, BM_GETCHECK, 0, 0);
        d.ExpandoButton()->Click();
        after = WindowText(expando);
        stateAfter = SendMessageW(expando, BM_GETCHECK, 0, 0);
    });
    EXPECT_EQ(before, L"See details");
    EXPECT_EQ(stateBefore, BST_UNCHECKED);
    EXPECT_EQ(after, L"Hide details");
    EXPECT_EQ(stateAfter, BST_CHECKED);
}

// After a navigation nothing of the replaced page can be seen, focused or found by its
// identifier; a record of another size leaves the page as it is.
TEST(EmulatedDialogNames, ReplacedPageIsOutOfReach) {
    static const TASKDIALOG_BUTTON page1[] = {{200, L"Next"}};
    static const TASKDIALOG_BUTTON page2[] = {{200, L"Again"}};
    TASKDIALOGCONFIG first = Base();
    first.cButtons = 1;
    first.pButtons = page1;
    TASKDIALOGCONFIG second = Base();
    second.pszMainInstruction = L"Page two";
    second.cButtons = 1;
    second.pButtons = page2;
    TASKDIALOGCONFIG wrongSize = second;
    wrongSize.cbSize = sizeof(TASKDIALOGCONFIG) - 4;
    std::wstring okText, customText, instructionAfterWrongSize;
    bool oldOutOfReach = false;
    int visibleOkButtons = 0;
    const Result r =
        Execute(TProviderKind::Emulated, first, [&](HWND w, UINT code, WPARAM wp, LPARAM, Result&) {
            TQVXCustomTaskDialog* d = DialogOf(w);
            if (code == TDN_CREATED && d->GarbageControls().empty())
                PostMessageW(w, TDM_CLICK_BUTTON, 200, 0);
            if (code == TDN_BUTTON_CLICKED && wp == 200 && d->GarbageControls().empty()) {
                // The new page reports to the same callback.
                second.pfCallback = d->GetConfig().pfCallback;
                second.lpCallbackData = d->GetConfig().lpCallbackData;
                wrongSize.pfCallback = second.pfCallback;
                wrongSize.lpCallbackData = second.lpCallbackData;
                SendMessageW(w, TDM_NAVIGATE_PAGE, 0, reinterpret_cast<LPARAM>(&wrongSize));
                instructionAfterWrongSize =
                    std::wstring(AsWide(d->MainInstructionLabel()->GetCaption()));
                SendMessageW(w, TDM_NAVIGATE_PAGE, 0, reinterpret_cast<LPARAM>(&second));
                okText = WindowText(GetDlgItem(w, IDOK));
                customText = WindowText(GetDlgItem(w, 200));
                oldOutOfReach = true;
                for (TWinControl* old : d->GarbageControls()) {
                    HWND h = old->Handle();
                    oldOutOfReach = oldOutOfReach && !IsWindowVisible(h) && !IsWindowEnabled(h) &&
                                    !(GetWindowLongPtrW(h, GWL_STYLE) & WS_TABSTOP) &&
                                    GetDlgCtrlID(h) != 200 && GetDlgCtrlID(h) != IDOK;
                }
                for (HWND child = GetWindow(w, GW_CHILD); child;
                     child = GetWindow(child, GW_HWNDNEXT))
                    if (IsWindowVisible(child) && WindowText(child) == L"OK")
                        ++visibleOkButtons;
                PostMessageW(w, TDM_CLICK_BUTTON, IDOK, 0);
                return S_FALSE;
            }
            return S_OK;
        });
    EXPECT_EQ(instructionAfterWrongSize, L"Main instruction");
    EXPECT_EQ(okText, L"OK");
    EXPECT_EQ(customText, L"Again");
    EXPECT_TRUE(oldOutOfReach);
    EXPECT_EQ(visibleOkButtons, 1);
    EXPECT_EQ(r.button, IDOK);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"clicked 200", "navigated", "clicked 1"}));
}

namespace {

// Shown once the dialog is: the window and each parent below the dialog have WS_VISIBLE (the
// dialog itself is not on the screen yet when it reports "created").
BOOL CALLBACK CollectShownTexts(HWND window, LPARAM data) {
    bool shown = true;
    for (HWND w = window; w && (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD); w = GetParent(w))
        shown = shown && (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE);
    if (shown)
        reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(WindowText(window));
    return TRUE;
}

} // namespace

// Every text shown has a window whose text is the plain text, as outside tools read it; a
// text that is not shown has none among the visible windows.
TEST(EmulatedDialogNames, TextsHaveWindowsWithTheirPlainText) {
    TASKDIALOGCONFIG c = Base();
    c.dwFlags = kHyperlinks;
    c.pszMainInstruction = L"Save <b>changes</b>?";
    c.pszContent = L"The file\nwas changed.";
    c.pszFooter = L"Footer text";
    c.pszExpandedInformation = L"Hidden details";
    std::vector<std::wstring> texts;
    Inspect(c, [&](HWND w, TQVXCustomTaskDialog&) {
        EnumChildWindows(w, CollectShownTexts, reinterpret_cast<LPARAM>(&texts));
    });
    auto has = [&](const std::wstring& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(has(L"Save changes?"));
    EXPECT_TRUE(has(L"The file\r\nwas changed."));
    EXPECT_TRUE(has(L"Footer text"));
    EXPECT_FALSE(has(L"Hidden details"));
    EXPECT_TRUE(has(L"See details"));
}

// Focus rectangles follow the system's keyboard cues: hidden until the keyboard is used.
TEST(EmulatedDialogNames, KeyboardCuesShowOnceTheKeyboardIsUsed) {
    BOOL cues = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    LRESULT before = -1, after = -1;
    Execute(TProviderKind::Emulated, Base(), [&](HWND w, UINT code, WPARAM, LPARAM, Result&) {
        if (code == TDN_CREATED) {
            before = SendMessageW(w, WM_QUERYUISTATE, 0, 0);
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
            PostMessageW(w, TDM_CLICK_BUTTON, IDOK, 0);
        }
        if (code == TDN_BUTTON_CLICKED)
            after = SendMessageW(w, WM_QUERYUISTATE, 0, 0);
        return S_OK;
    });
    EXPECT_EQ((before & UISF_HIDEFOCUS) != 0, !cues);
    EXPECT_EQ(after & UISF_HIDEFOCUS, 0);
}
