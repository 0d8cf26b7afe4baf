// Emulated dialogs give back every GDI and USER object they take: a thousand dialogs, each
// navigated twice and closed, leave the process's counts where they started.
#include <taskdialog/QVXTaskDialogTemplate.h>

#include <gtest/gtest.h>

using namespace qvx;

namespace {

// The three pages the callback navigates through, and how far a run has got; the callback reaches
// them through lpCallbackData.
struct Pages {
    TASKDIALOGCONFIG first{}, second{}, third{};
    int page = 0;
};

HRESULT CALLBACK NavigateTwiceAndClose(HWND window, UINT code, WPARAM, LPARAM, LONG_PTR data) {
    auto* pages = reinterpret_cast<Pages*>(data);
    // The page counter makes this act only once per run, whatever created events may follow.
    if (code == TDN_CREATED && pages->page == 0) {
        pages->page = 1;
        // Both navigations are sent and done before the OK click is posted. The posted click is
        // then handled by the dialog's loop on the third page, which still has OK.
        SendMessageW(window, TDM_NAVIGATE_PAGE, 0, reinterpret_cast<LPARAM>(&pages->second));
        SendMessageW(window, TDM_NAVIGATE_PAGE, 0, reinterpret_cast<LPARAM>(&pages->third));
        PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0);
    }
    return S_OK;
}

} // namespace

TEST(EmulatedDialogResources, AThousandDialogsLeaveNoObjectsBehind) {
    static const TASKDIALOG_BUTTON buttons[] = {{200, L"First\nwith a note"}, {201, L"Second"}};
    static const TASKDIALOG_BUTTON radios[] = {{300, L"One"}, {301, L"Two"}};
    Pages pages;
    TASKDIALOGCONFIG& c = pages.first;
    c.cbSize = sizeof(TASKDIALOGCONFIG);
    c.pszWindowTitle = L"Resources";
    c.pszMainInstruction = L"Main <b>instruction</b>";
    c.pszContent = L"Content with a <a href=\"x\">link</a>";
    // OK and Cancel, so IDOK can be clicked.
    c.dwCommonButtons = 1 | 8;
    c.dwFlags = 0x0010 | 0x0200 | 0x0800; // command links, progress bar, timer
    c.cButtons = 2;
    c.pButtons = buttons;
    c.cRadioButtons = 2;
    c.pRadioButtons = radios;
    c.pszVerificationText = L"Verify";
    c.pszExpandedInformation = L"Details";
    c.pszFooter = L"Footer";
    c.pszMainIcon = MAKEINTRESOURCEW(106);
    c.pszFooterIcon = MAKEINTRESOURCEW(103);
    c.pfCallback = NavigateTwiceAndClose;
    c.lpCallbackData = reinterpret_cast<LONG_PTR>(&pages);
    // The second page drops every flag and changes its main icon. The third keeps only OK and no
    // custom buttons, and all three share the callback and its data.
    pages.second = c;
    pages.second.dwFlags = 0;
    pages.second.pszMainIcon = MAKEINTRESOURCEW(101);
    pages.third = c;
    pages.third.cButtons = 0;
    pages.third.dwCommonButtons = 1;

    auto runOne = [&] {
        pages.page = 0;
        int button = 0, radio = 0;
        BOOL verification = FALSE;
        ASSERT_EQ(EmulatedTaskDialogIndirect(&pages.first, &button, &radio, &verification), S_OK);
        ASSERT_EQ(button, IDOK);
    };
    // The first dialog loads what the process keeps for good (classes, shared icons, fonts).
    runOne();
    HANDLE process = GetCurrentProcess();
    const DWORD gdiBefore = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD userBefore = GetGuiResources(process, GR_USEROBJECTS);
    // HasFatalFailure stops the loop after an ASSERT fails inside runOne, since that failure only
    // leaves the lambda.
    for (int i = 0; i < 1000 && !HasFatalFailure(); ++i)
        runOne();
    // The counts must match exactly: one object left behind by each dialog would show as a
    // difference of a thousand.
    EXPECT_EQ(GetGuiResources(process, GR_GDIOBJECTS), gdiBefore);
    EXPECT_EQ(GetGuiResources(process, GR_USEROBJECTS), userBefore);
}
