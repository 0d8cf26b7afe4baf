/*
 * Checks at compile time that the component's own task dialog records have the platform's size and
 * field offsets, and that its message values match. At run time it checks that its encoders turn
 * flag sets, common buttons and icons into the values the platform or the emulation expects, and
 * that result ids map back to common buttons.
 */
#include <taskdialog/QVXTaskDlg.h>

#include <commctrl.h>
#include <gtest/gtest.h>

using namespace qvx;

// Our record must be the platform's, byte for byte.
static_assert(sizeof(qvx::TASKDIALOGCONFIG) == sizeof(::TASKDIALOGCONFIG));
static_assert(sizeof(qvx::TASKDIALOG_BUTTON) == sizeof(::TASKDIALOG_BUTTON));
static_assert(offsetof(qvx::TASKDIALOG_BUTTON, pszButtonText) ==
              offsetof(::TASKDIALOG_BUTTON, pszButtonText));
// Offsets of fields spread over the whole record, so a missing or reordered field before them
// fails even when the two sizes happen to agree.
static_assert(offsetof(qvx::TASKDIALOGCONFIG, lpCallbackData) ==
              offsetof(::TASKDIALOGCONFIG, lpCallbackData));
static_assert(offsetof(qvx::TASKDIALOGCONFIG, pszFooter) ==
              offsetof(::TASKDIALOGCONFIG, pszFooter));
static_assert(offsetof(qvx::TASKDIALOGCONFIG, cxWidth) == offsetof(::TASKDIALOGCONFIG, cxWidth));
static_assert(offsetof(qvx::TASKDIALOGCONFIG, pfCallback) ==
              offsetof(::TASKDIALOGCONFIG, pfCallback));
static_assert(UINT{qvx::TDM_SET_ELEMENT_TEXT} == UINT{::TDM_SET_ELEMENT_TEXT});
static_assert(UINT{qvx::TDM_UPDATE_ICON} == UINT{::TDM_UPDATE_ICON});
static_assert(UINT{qvx::TDM_NAVIGATE_PAGE} == UINT{::TDM_NAVIGATE_PAGE});
static_assert(qvx::TDM_SET_FLAGS == 1154);

TEST(Record, FlagSetsEncodeByOrdinal) {
    // Each flag becomes one bit chosen by its ordinal. The platform's TDF_ENABLE_HYPERLINKS,
    // TDF_EXPAND_FOOTER_AREA and TDF_NO_DEFAULT_RADIO_BUTTON are 1, 64 and 16384, so the set gives
    // 16449.
    EXPECT_EQ(EncodeFlags({tdfEnableHyperlinks, tdfExpandFooterArea, tdfNoDefaultRadioButton}),
              16449u);
    EXPECT_EQ(EncodeFlags({tdfCanBeMinimized}), 32768u);
    EXPECT_EQ(EncodeFlags({}), 0u);
    EXPECT_EQ(EncodeFlags({tdfUseHiconMain, tdfCallbackTimer}),
              static_cast<DWORD>(TDF_USE_HICON_MAIN | TDF_CALLBACK_TIMER));
}

TEST(Record, CommonButtonsEncodeAndMapToResultIds) {
    // OK 1, Yes 2, No 4, Cancel 8, Retry 16, Close 32: all six give 63, and OK with Cancel gives 1
    // + 8 = 9.
    EXPECT_EQ(EncodeCommonButtons({tdcbOk, tdcbYes, tdcbNo, tdcbCancel, tdcbRetry, tdcbClose}),
              63u);
    EXPECT_EQ(EncodeCommonButtons({tdcbOk, tdcbCancel}), 9u);
    struct Row {
        TQVXTaskDialogCommonButton member;
        int resultId;
        DWORD platformBit;
    };
    const Row rows[] = {
        {tdcbOk, IDOK, TDCBF_OK_BUTTON},          {tdcbYes, IDYES, TDCBF_YES_BUTTON},
        {tdcbNo, IDNO, TDCBF_NO_BUTTON},          {tdcbCancel, IDCANCEL, TDCBF_CANCEL_BUTTON},
        {tdcbRetry, IDRETRY, TDCBF_RETRY_BUTTON}, {tdcbClose, IDCLOSE, TDCBF_CLOSE_BUTTON}};
    // Each member maps to its result id and back, and on its own encodes to exactly its platform
    // bit.
    for (const Row& row : rows) {
        EXPECT_EQ(CommonButtonResultId(row.member), row.resultId);
        EXPECT_EQ(EncodeCommonButtons({row.member}), row.platformBit);
        TQVXTaskDialogCommonButton back{};
        ASSERT_TRUE(CommonButtonFromResultId(row.resultId, back));
        EXPECT_EQ(back, row.member);
    }
    TQVXTaskDialogCommonButton unused{};
    EXPECT_FALSE(CommonButtonFromResultId(IDABORT, unused)); // 3 is no common button's
    // IDIGNORE (5) and 200, the id of a custom button, are refused too.
    EXPECT_FALSE(CommonButtonFromResultId(5, unused));
    EXPECT_FALSE(CommonButtonFromResultId(200, unused));
}

TEST(Record, IconsEncodeByProvider) {
    struct Row {
        TQVXTaskDlgIcon icon;
        UINT platform;
    };
    // The platform values are the system's icon resources: warning, error, information and shield
    // run from 65535 down to 65532, question is 32514, and both blank members give 0.
    const Row rows[] = {{tdiBlank, 0},     {tdiWarning, 65535},     {tdiQuestion, 32514},
                        {tdiError, 65534}, {tdiInformation, 65533}, {tdiBlankAgain, 0},
                        {tdiShield, 65532}};
    for (const Row& row : rows) {
        EXPECT_EQ(EncodeIcon(row.icon, true), row.platform);
        // The emulation uses 100 plus the member's ordinal instead, so the shield gives 106, as
        // ProviderTest also expects.
        EXPECT_EQ(EncodeIcon(row.icon, false), 100u + row.icon);
    }
    EXPECT_EQ(EncodeIcon(tdiInformation, true),
              static_cast<UINT>(reinterpret_cast<UINT_PTR>(TD_INFORMATION_ICON)));
}
