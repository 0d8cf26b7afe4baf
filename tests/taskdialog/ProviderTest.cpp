// Choosing between the platform's task dialog and the emulation.
#include "RecordingProvider.h"

#include <taskdialog/QVXTaskDialogTemplate.h>

#include <gtest/gtest.h>

using namespace qvx;
using namespace qvxtest;

namespace {
// Restores the start-up state after each test.
class Provider : public ::testing::Test {
protected:
    // Taken when the fixture is built, before the test changes anything, so it holds what start-up
    // found. TearDown restores it, sets the application's global mode back to ttmPlatform and
    // re-selects, so the next test starts on the platform again.
    TQVXPlatformTaskDialog saved = PlatformTaskDialogEntryPoints();
    void TearDown() override {
        SetPlatformTaskDialogEntryPoints(saved);
        QVXApplication().SetThemeGlobalMode(ttmPlatform);
        SelectPlatformProvider();
    }
};
} // namespace

TEST_F(Provider, StartUpFindsThePlatformFunctions) {
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    // Both pointers are cast to void* so the FARPROC and the component's function type can be
    // compared: the indirect entry point must be comctl32's own export.
    EXPECT_EQ(reinterpret_cast<void*>(saved.indirect),
              reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")));
    EXPECT_NE(saved.indirect, nullptr);
    EXPECT_NE(saved.simple, nullptr);
    EXPECT_TRUE(PlatformTaskDialogInUse);
    EXPECT_EQ(TaskDialogIndirectProc, saved.indirect);
    EXPECT_EQ(TaskDialogProc, saved.simple);
}

TEST_F(Provider, MissingExportsSelectTheEmulationForThatForm) {
    struct Row {
        TQVXPlatformTaskDialog platform;
        TQVXTaskDialogIndirectFunc indirect;
        TQVXTaskDialogFunc simple;
        bool inUse;
    };
    // Each row gives the entry points handed in, which function each form must end up on, and
    // whether the platform counts as in use. A missing export falls back to the emulated function
    // for that form only, and in use needs both exports.
    const Row rows[] = {
        {{nullptr, nullptr}, EmulatedTaskDialogIndirect, EmulatedTaskDialog, false},
        {{RecordingTaskDialogIndirect, nullptr},
         RecordingTaskDialogIndirect,
         EmulatedTaskDialog,
         false},
        {{nullptr, RecordingTaskDialog}, EmulatedTaskDialogIndirect, RecordingTaskDialog, false},
        {{RecordingTaskDialogIndirect, RecordingTaskDialog},
         RecordingTaskDialogIndirect,
         RecordingTaskDialog,
         true},
    };
    for (const Row& row : rows) {
        SetPlatformTaskDialogEntryPoints(row.platform);
        SelectPlatformProvider();
        EXPECT_EQ(TaskDialogIndirectProc, row.indirect);
        EXPECT_EQ(TaskDialogProc, row.simple);
        EXPECT_EQ(PlatformTaskDialogInUse, row.inUse);
    }
    // Without the platform's functions icons get the emulation's numbers.
    SetPlatformTaskDialogEntryPoints({});
    SelectPlatformProvider();
    TQVXTaskDialog dialog(nullptr);
    dialog.SetMainIcon(tdiQuestion);
    // 102 is 100 plus tdiQuestion's ordinal, the emulation's encoding, and not the platform's
    // question icon 32514.
    EXPECT_EQ(dialog.Config().pszMainIcon, MAKEINTRESOURCEW(102));
}

TEST_F(Provider, OneComponentsThemeModeSwitchesEveryComponent) {
    TQVXTaskDialog first(nullptr), second(nullptr);
    second.SetFooterIcon(tdiWarning);
    // The selection is shared by all components: ttmNone on first moves TaskDialogIndirectProc to
    // the emulation for second as well.
    first.SetThemeMode(ttmNone);
    EXPECT_EQ(TaskDialogIndirectProc, EmulatedTaskDialogIndirect);
    EXPECT_FALSE(PlatformTaskDialogInUse);
    // The component whose mode changed re-encodes its icons at once.
    first.SetMainIcon(tdiShield);
    EXPECT_EQ(first.Config().pszMainIcon, MAKEINTRESOURCEW(106));
    // ttmNative still keeps the emulation. Only ttmPlatform brings back the saved platform
    // functions, and it re-encodes first's shield as the platform's 65532.
    first.SetThemeMode(ttmNative);
    EXPECT_FALSE(PlatformTaskDialogInUse);
    first.SetThemeMode(ttmPlatform);
    EXPECT_TRUE(PlatformTaskDialogInUse);
    EXPECT_EQ(TaskDialogIndirectProc, saved.indirect);
    EXPECT_EQ(first.Config().pszMainIcon, MAKEINTRESOURCEW(65532));

    // Emulation selected: the emulated window runs the dialog.
    second.SetThemeMode(ttmNone);
    second.SetCommonButtons({tdcbOk, tdcbCancel});
    // The cancel click is posted from the created event, so the emulated window's own loop handles
    // it. Execute then returns false with IDCANCEL as the result.
    second.OnCreated = [&](TObject*) {
        PostMessageW(second.GetHandle(), TDM_CLICK_BUTTON, IDCANCEL, 0);
    };
    EXPECT_FALSE(second.Execute(nullptr));
    EXPECT_EQ(second.GetResultButtonId(), IDCANCEL);
}

TEST_F(Provider, GlobalModeComesFromTheApplicationObject) {
    TQVXTaskDialog dialog(nullptr);
    EXPECT_EQ(QVXApplication().GetThemeGlobalMode(), ttmPlatform);
    // With the global mode on, the selection follows the application's mode and not the
    // component's own. ttmNative still gives the emulation under ttmNone, and ttmNone gives the
    // platform under ttmPlatform.
    dialog.SetThemeGlobalMode(true);
    QVXApplication().SetThemeGlobalMode(ttmNone);
    dialog.SetThemeMode(ttmNative); // a change re-selects, by the application's mode
    EXPECT_FALSE(PlatformTaskDialogInUse);
    QVXApplication().SetThemeGlobalMode(ttmPlatform);
    dialog.SetThemeMode(ttmNone);
    EXPECT_TRUE(PlatformTaskDialogInUse);
}
