// The task dialog component and the record it fills.
//
//   TASKDIALOGCONFIG, TASKDIALOG_BUTTON   the platform's records (96/8 bytes on 32-bit
//                                         Windows, 160/12 on 64-bit)
//   TQVXTaskDialogFlag(s), TQVXTaskDialogCommonButton(s), TQVXTaskDlgIcon,
//   TQVXTaskDlgProgressState              the component's enumerations and their encodings
//   TQVXTaskDialogCallBack, TDN_* codes, TDM_* messages, TDE_* element codes
//   TQVXTaskDlgBaseButton, TQVXTaskDlgButton, TQVXTaskDlgRadioButton, TQVXTaskDlgButtons
//   TQVXTaskDlgControl, TQVXTaskProgressBar
//   TQVXTaskDialog                       properties, Execute, events, live updates, navigation
#pragma once

#include <core/QVXClass.h>
#include <core/QVXCustomComponent.h>
#include <platform/base/Sets.h>
#include <platform/graphics/Graphics.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qvx {

// --- The record ------------------------------------------------------------------------------

using TQVXTaskDialogCallBack = HRESULT(CALLBACK*)(HWND hwndDlg, UINT msg, WPARAM wp, LPARAM lp,
                                                  LONG_PTR refData);

// The platform's headers pack both records to one byte. On 32-bit Windows that changes
// nothing; on 64-bit Windows it leaves the pointers unaligned after the leading 32-bit fields.
#pragma pack(push, 1)
struct TASKDIALOG_BUTTON {
    // The identifier reported when the button is pressed. The items set it to their collection ID
    // plus 200 or 300.
    int nButtonID;
    // Points into an item's caption text; see CreateButtonArray.
    PCWSTR pszButtonText;
};

// The component holds one of these in m_config and hands its address to the provider. Its text and
// array pointers refer to the component's own strings and button arrays.
struct TASKDIALOGCONFIG {
    // Written by Execute before each run and zero until then.
    UINT cbSize;
    HWND hwndParent;
    HINSTANCE hInstance;
    DWORD dwFlags;
    DWORD dwCommonButtons;
    PCWSTR pszWindowTitle;
    union { // an icon handle with tdfUseHiconMain, otherwise an icon number
        HICON hMainIcon;
        PCWSTR pszMainIcon;
    };
    PCWSTR pszMainInstruction;
    PCWSTR pszContent;
    // The count and pointer pairs for buttons and radios are written together by
    // ReplaceButtonArrays; a count of 0 comes with a null pointer.
    UINT cButtons;
    const TASKDIALOG_BUTTON* pButtons;
    // The items' IsDefault reads and writes this field, as does SetDefaultButton. A value of 0
    // means no item is default.
    int nDefaultButton;
    UINT cRadioButtons;
    const TASKDIALOG_BUTTON* pRadioButtons;
    int nDefaultRadioButton;
    PCWSTR pszVerificationText;
    PCWSTR pszExpandedInformation;
    PCWSTR pszExpandedControlText;
    PCWSTR pszCollapsedControlText;
    union { // governed by tdfUseHiconFooter
        HICON hFooterIcon;
        PCWSTR pszFooterIcon;
    };
    PCWSTR pszFooter;
    // Set by the constructor to TQVXTaskDialog::Callback, with lpCallbackData holding the
    // component.
    TQVXTaskDialogCallBack pfCallback;
    LONG_PTR lpCallbackData;
    // Backs the Width property, which reads and writes it as an int.
    UINT cxWidth;
};
#pragma pack(pop)

using TQVXTaskButtonArray = TASKDIALOG_BUTTON[];
using PQVXTaskButtonArray = TASKDIALOG_BUTTON*;

namespace record_layout {
constexpr std::size_t P = sizeof(void*); // pointers, handles and LONG_PTR
// The packing shows in the button record: 4 bytes of identifier, then a pointer with no padding,
// giving 4 + 8 = 12 on 64-bit rather than 16.
static_assert(sizeof(TASKDIALOG_BUTTON) == (P == 4 ? 8 : 12));
static_assert(offsetof(TASKDIALOG_BUTTON, pszButtonText) == 4);
// The record ends with the 4-byte cxWidth, so its size is 32 + 16P: 96 for 4-byte pointers and 160
// for 8-byte ones.
static_assert(sizeof(TASKDIALOGCONFIG) == (P == 4 ? 96 : 160));
// Each offset counts 4 bytes per preceding 32-bit field plus P per preceding pointer or handle.
// For example, pszWindowTitle follows three 32-bit fields and two handles, giving 12 + 2P.
static_assert(offsetof(TASKDIALOGCONFIG, hwndParent) == 4);
static_assert(offsetof(TASKDIALOGCONFIG, hInstance) == 4 + P);
static_assert(offsetof(TASKDIALOGCONFIG, dwFlags) == 4 + 2 * P);
static_assert(offsetof(TASKDIALOGCONFIG, dwCommonButtons) == 8 + 2 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszWindowTitle) == 12 + 2 * P);
// Both union members share one offset, so writing either replaces the other.
static_assert(offsetof(TASKDIALOGCONFIG, hMainIcon) == 12 + 3 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszMainIcon) == 12 + 3 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszMainInstruction) == 12 + 4 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszContent) == 12 + 5 * P);
static_assert(offsetof(TASKDIALOGCONFIG, cButtons) == 12 + 6 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pButtons) == 16 + 6 * P);
static_assert(offsetof(TASKDIALOGCONFIG, nDefaultButton) == 16 + 7 * P);
static_assert(offsetof(TASKDIALOGCONFIG, cRadioButtons) == 20 + 7 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pRadioButtons) == 24 + 7 * P);
static_assert(offsetof(TASKDIALOGCONFIG, nDefaultRadioButton) == 24 + 8 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszVerificationText) == 28 + 8 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszExpandedInformation) == 28 + 9 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszExpandedControlText) == 28 + 10 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszCollapsedControlText) == 28 + 11 * P);
static_assert(offsetof(TASKDIALOGCONFIG, hFooterIcon) == 28 + 12 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszFooterIcon) == 28 + 12 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pszFooter) == 28 + 13 * P);
static_assert(offsetof(TASKDIALOGCONFIG, pfCallback) == 28 + 14 * P);
static_assert(offsetof(TASKDIALOGCONFIG, lpCallbackData) == 28 + 15 * P);
static_assert(offsetof(TASKDIALOGCONFIG, cxWidth) == 28 + 16 * P);
} // namespace record_layout

// Entry points of a dialog provider (the platform's or the emulation). The verification result
// is a 32-bit BOOL: the platform writes four bytes there.
using TQVXTaskDialogIndirectFunc = HRESULT(WINAPI*)(const TASKDIALOGCONFIG* config, int* button,
                                                    int* radioButton, BOOL* verificationChecked);
using TQVXTaskDialogFunc = HRESULT(WINAPI*)(HWND owner, HINSTANCE instance, PCWSTR windowTitle,
                                            PCWSTR mainInstruction, PCWSTR content,
                                            DWORD commonButtons, PCWSTR icon, int* button);

// --- Enumerations and their encodings ---------------------------------------------------------

enum TQVXTaskDialogFlag : std::uint8_t {
    // The ordinal is the record's bit, so members must keep this order. tdfEnableHyperlinks is 0x1
    // and tdfCanBeMinimized is 0x8000, which is why a 16-bit set holds them.
    tdfEnableHyperlinks,
    tdfUseHiconMain,
    tdfUseHiconFooter,
    tdfAllowDialogCancellation,
    tdfUseCommandLinks,
    tdfUseCommandLinksNoIcon,
    tdfExpandFooterArea,
    tdfExpandedByDefault,
    tdfVerificationFlagChecked,
    tdfShowProgressBar,
    tdfShowMarqueeProgressBar,
    tdfCallbackTimer,
    tdfPositionRelativeToWindow,
    tdfRtlLayout,
    tdfNoDefaultRadioButton,
    tdfCanBeMinimized,
};
using TQVXTaskDialogFlags = TSet<TQVXTaskDialogFlag, std::uint16_t>;
// The record's bit of a flag: the members stand in the order of the record's bits.
constexpr DWORD TaskDialogFlagBit(TQVXTaskDialogFlag flag) {
    return DWORD{1} << flag;
}

// The order indexes the result identifier table and fixes the bits EncodeCommonButtons keeps: six
// members for the mask 0x3F.
enum TQVXTaskDialogCommonButton : std::uint8_t {
    tdcbOk,
    tdcbYes,
    tdcbNo,
    tdcbCancel,
    tdcbRetry,
    tdcbClose,
};
using TQVXTaskDialogCommonButtons = TSet<TQVXTaskDialogCommonButton, std::uint8_t>;

// The ordinal indexes the platform table and is added to 100 for the emulation. There tdiBlank
// gives 100 and tdiBlankAgain 105, while under the platform both map to 0.
enum TQVXTaskDlgIcon : std::uint8_t {
    tdiBlank,
    tdiWarning,
    tdiQuestion,
    tdiError,
    tdiInformation,
    tdiBlankAgain,
    tdiShield,
};

// Sent to the dialog as the ordinal plus one.
enum TQVXTaskDlgProgressState : std::uint8_t { tdpsNormal, tdpsError, tdsPaused };

// The set's mask becomes the record's value unchanged.
DWORD EncodeFlags(TQVXTaskDialogFlags flags);
DWORD EncodeCommonButtons(TQVXTaskDialogCommonButtons buttons);
// The icon field's value: the platform's resource number, or 100 + ordinal for the emulation.
UINT EncodeIcon(TQVXTaskDlgIcon icon, bool platformDialog);
// The identifier both providers report for a common button (1 OK, 6 Yes, 7 No, 2 Cancel,
// 4 Retry, 8 Close, as IDOK .. IDCLOSE), and back; false for an identifier that is no common
// button.
int CommonButtonResultId(TQVXTaskDialogCommonButton button);
bool CommonButtonFromResultId(int resultId, TQVXTaskDialogCommonButton& button);

// Execute returns false when a run ends with this identifier, which is the one tdcbCancel reports.
constexpr int kTaskDialogCancelId = 2;

// Notification codes of the callback.
enum : UINT {
    // Dispatch maps each code to a Do* method; other codes are ignored and answered with S_OK.
    TDN_CREATED = 0,
    TDN_NAVIGATED = 1,
    TDN_BUTTON_CLICKED = 2,
    TDN_HYPERLINK_CLICKED = 3,
    TDN_TIMER = 4,
    TDN_DESTROYED = 5,
    TDN_RADIO_BUTTON_CLICKED = 6,
    TDN_DIALOG_CONSTRUCTED = 7,
    TDN_VERIFICATION_CLICKED = 8,
    TDN_HELP = 9,
    TDN_EXPANDO_BUTTON_CLICKED = 10,
};

// Control messages to a running dialog.
enum : UINT {
    // All of these go through SendDialogMessage to the component's window handle.
    TDM_NAVIGATE_PAGE = WM_USER + 101,
    TDM_CLICK_BUTTON = WM_USER + 102,
    TDM_SET_PROGRESS_BAR_STATE = WM_USER + 104,
    TDM_SET_PROGRESS_BAR_RANGE = WM_USER + 105,
    TDM_SET_PROGRESS_BAR_POS = WM_USER + 106,
    TDM_SET_PROGRESS_BAR_MARQUEE = WM_USER + 107,
    TDM_SET_ELEMENT_TEXT = WM_USER + 108,
    TDM_CLICK_RADIO_BUTTON = WM_USER + 110,
    TDM_ENABLE_BUTTON = WM_USER + 111,
    TDM_ENABLE_RADIO_BUTTON = WM_USER + 112,
    TDM_CLICK_VERIFICATION = WM_USER + 113,
    TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE = WM_USER + 115,
    TDM_UPDATE_ICON = WM_USER + 116,
    TDM_SET_FLAGS = WM_USER + 130, // the library's own; the platform's dialog ignores it
};

// Element codes of TDM_SET_ELEMENT_TEXT and of TDM_UPDATE_ICON.
enum : WPARAM {
    // Only these four texts are updated live. The other texts use kNoLiveElement and change only
    // the record.
    TDE_CONTENT = 0,
    TDE_EXPANDED_INFORMATION = 1,
    TDE_FOOTER = 2,
    TDE_MAIN_INSTRUCTION = 3,
};
// Used as the wParam of TDM_UPDATE_ICON for the main and footer icon.
enum : WPARAM { TDIE_ICON_MAIN = 0, TDIE_ICON_FOOTER = 1 };

// --- Event types -------------------------------------------------------------------------------

using TQVXOnTaskDialogHyperlink = TMethod<void(TObject* sender, const String& href)>;
using TQVXOnTaskDialogTimer = TMethod<void(TObject* sender, std::uint32_t tickCount)>;
using TQVXOnTaskDialogChecked = TMethod<void(TObject* sender, bool state)>;
using TQVXOnTaskDialogButtonClick = TMethod<void(TObject* sender, bool& noCloseDialog)>;
using TQVXOnTaskDialogCommonButtonClick =
    TMethod<void(TObject* sender, TQVXTaskDialogCommonButton button, bool& noCloseDialog)>;
using TQVXTaskDlgCustomizationEvent = TMethod<void(TObject* sender, TObject* dialog)>;

class TQVXTaskDialog;

// --- Button collections ------------------------------------------------------------------------

class TQVXTaskDlgBaseButton : public TCollectionItem {
public:
    QVX_CLASS_NAME(TQVXTaskDlgBaseButton)
    int GetButtonId() const noexcept { return m_buttonId; }
    // Changes only the field; the dialog sees it in the next array built by Execute or Navigate.
    void SetButtonId(int id) noexcept { m_buttonId = id; }
    const String& GetCaption() const noexcept { return m_caption; }
    // Sends nothing; the caption reaches the dialog through the next array that CreateButtonArray
    // builds.
    void SetCaption(const String& caption) { m_caption = caption; }
    bool GetEnabled() const noexcept { return m_enabled; }

    // Reads the owning component's record, so it is false for an item with no owning task dialog.
    virtual bool GetIsDefault() const = 0;
    // Pushes the item's state to a running dialog.
    virtual void ApplyToDialog() = 0;
    // The implementations store the state and send it with their own enable message.
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetIsDefault(bool isDefault) = 0;
    // Asks the running dialog to press the item, as if the user had.
    virtual void Click() = 0;

protected:
    // firstId is added to the item's collection ID to form the identifier.
    TQVXTaskDlgBaseButton(TCollection* collection, int firstId);
    // The component that owns the item's collection, or null.
    TQVXTaskDialog* Dialog() const;
    // Sends message with wParam = ButtonId under the component's send rule.
    LRESULT Send(UINT message, LPARAM lParam) const;
    void StoreEnabled(bool enabled, UINT message);
    // The item is the default when the record's field (default button or radio) names it.
    bool IsDefaultIn(int TASKDIALOGCONFIG::*field) const;
    void StoreIsDefault(int TASKDIALOGCONFIG::*field, bool isDefault);
    // Caption, Enabled, ButtonId and IsDefault of another item.
    void AssignCommon(const TQVXTaskDlgBaseButton& other);

    // The identifier placed in the record and compared with the callback's wParam.
    int m_buttonId;
    String m_caption;
    // Starts enabled; ApplyToDialog still pushes this initial value on creation.
    bool m_enabled = true;
};

class TQVXTaskDlgButton : public TQVXTaskDlgBaseButton {
public:
    QVX_CLASS_NAME(TQVXTaskDlgButton)
    explicit TQVXTaskDlgButton(TCollection* collection);

    bool GetIsDefault() const override;
    void SetIsDefault(bool isDefault) override;
    void SetEnabled(bool enabled) override;
    bool GetIsElevationButton() const noexcept { return m_isElevationButton; }
    void SetIsElevationButton(bool value);
    void ApplyToDialog() override;
    void Click() override;
    // Called by the component on TDN_BUTTON_CLICKED for the first item whose identifier matches.
    virtual void DoClick(TObject* sender, bool& noCloseDialog);
    void Assign(const TPersistent* source) override;

    // Called with the component as sender; setting noCloseDialog keeps the dialog open.
    TQVXOnTaskDialogButtonClick OnClick;

private:
    // Pushed to the dialog on creation and whenever it changes.
    bool m_isElevationButton = false;
};

class TQVXTaskDlgRadioButton : public TQVXTaskDlgBaseButton {
public:
    QVX_CLASS_NAME(TQVXTaskDlgRadioButton)
    explicit TQVXTaskDlgRadioButton(TCollection* collection);

    bool GetIsDefault() const override;
    void SetIsDefault(bool isDefault) override;
    void SetEnabled(bool enabled) override;
    void ApplyToDialog() override;
    void Click() override;
    // Called for every item whose identifier matches the clicked radio.
    virtual void DoClick(TObject* sender);
    void Assign(const TPersistent* source) override;

    TNotifyEvent OnClick;
};

// An owned array of button records; its texts point into the items' captions.
struct TQVXButtonArrayFree {
    void operator()(TASKDIALOG_BUTTON* array) const noexcept;
};
using TQVXButtonArray = std::unique_ptr<TASKDIALOG_BUTTON[], TQVXButtonArrayFree>;

// Collection owned by the component; Dialog() relies on that ownership to reach the component from
// an item.
class TQVXTaskDlgButtons : public TOwnedCollection {
public:
    QVX_CLASS_NAME(TQVXTaskDlgButtons)
    TQVXTaskDlgButtons(TQVXTaskDialog* owner, ItemFactory factory);
    // The static_cast holds because items come from the factory given to the constructor.
    TQVXTaskDlgBaseButton* GetButton(int index) const;
    // Null for an empty collection; the array is valid while the captions are unchanged.
    TQVXButtonArray CreateButtonArray() const;
};

// A button collection of one item class, with typed access.
template <typename Item> class TQVXTaskDlgButtonList : public TQVXTaskDlgButtons {
public:
    // ItemClass<Item>() makes the collection create Item objects, which is what makes the
    // static_casts below hold.
    explicit TQVXTaskDlgButtonList(TQVXTaskDialog* owner)
        : TQVXTaskDlgButtons(owner, ItemClass<Item>()) {}
    Item* Add() { return static_cast<Item*>(TCollection::Add()); }
    Item* GetItem(int index) const { return static_cast<Item*>(TCollection::GetItem(index)); }
};

// --- Progress settings ---------------------------------------------------------------------------

class TQVXTaskDlgControl : public TPersistent {
public:
    QVX_CLASS_NAME(TQVXTaskDlgControl)
    explicit TQVXTaskDlgControl(TQVXTaskDialog* owner) : m_owner(owner) {}
    virtual void ApplyToDialog() = 0;

protected:
    TQVXTaskDialog* m_owner;
};

// Each setter stores the new value and then sends it to a running dialog, but only when the value
// changed.
class TQVXTaskProgressBar : public TQVXTaskDlgControl {
public:
    QVX_CLASS_NAME(TQVXTaskProgressBar)
    explicit TQVXTaskProgressBar(TQVXTaskDialog* owner) : TQVXTaskDlgControl(owner) {}

    bool GetMarquee() const noexcept { return m_marquee; }
    void SetMarquee(bool value);
    int GetMarqueSpeed() const noexcept { return m_marqueeSpeed; }
    void SetMarqueSpeed(int value);
    TQVXTaskDlgProgressState GetState() const noexcept { return m_state; }
    void SetState(TQVXTaskDlgProgressState value);
    int GetMin() const noexcept { return m_min; }
    void SetMin(int value);
    int GetMax() const noexcept { return m_max; }
    void SetMax(int value);
    int GetPosition() const noexcept { return m_position; }
    void SetPosition(int value);

    void ApplyToDialog() override;
    void Assign(const TPersistent* source) override;

private:
    void SendRange();
    void SendMarquee();

    // The defaults give a 0..100 range at position 0.
    int m_min = 0;
    int m_position = 0;
    int m_max = 100;
    TQVXTaskDlgProgressState m_state = tdpsNormal;
    bool m_marquee = false;
    int m_marqueeSpeed = 0;
};

// --- The component -----------------------------------------------------------------------------

class TQVXTaskDialog : public TQVXCustomComponent {
public:
    QVX_CLASS_NAME(TQVXTaskDialog)
    explicit TQVXTaskDialog(TComponent* owner);
    ~TQVXTaskDialog() override;

    void Assign(const TPersistent* source) override;

    // Runs the dialog modally; owned by a form (any TCustomForm), the form's window is the
    // parent.
    bool Execute();
    // Raises on provider failure and returns false only for the cancel result. The results stay
    // readable afterwards.
    bool Execute(HWND parent);

    // Non-null only from the first notification until TDN_DESTROYED or the end of Execute.
    HWND GetHandle() const noexcept { return m_handle; }
    bool HandleAllocated() const noexcept { return m_handle != nullptr; }
    // These are set only after a successful Execute.
    int GetResultButtonId() const noexcept { return m_resultButtonId; }
    int GetResultRadioButtonId() const noexcept { return m_resultRadioButtonId; }
    bool GetResultVerificationState() const noexcept { return m_resultVerificationState; }

    // Called on TDN_CREATED; pushes progress and item states that were set before the window
    // existed.
    void InitTaskDialog();
    // Suppresses live messages, so the property changes that follow build the next page only in
    // the record. Navigate and Execute clear it.
    void BeginNavigate() noexcept { m_isNavigate = true; }
    void Navigate();
    // Makes the current TDN_TIMER return S_FALSE, so it has an effect only when called from an
    // OnTimer handler.
    void ResetTimer() noexcept { m_resetTimer = true; }
    void VerificationClick(bool checked, bool setFocusToCheckBox);

    // The send rule: nothing is sent while a navigation is prepared or no dialog runs (-1).
    LRESULT SendDialogMessage(UINT message, WPARAM wParam, LPARAM lParam);

    const String& GetTitle() const noexcept { return m_title; }
    void SetTitle(const String& value);
    const String& GetMainInstruction() const noexcept { return m_mainInstruction; }
    void SetMainInstruction(const String& value);
    const String& GetContent() const noexcept { return m_content; }
    void SetContent(const String& value);
    const String& GetVerificationText() const noexcept { return m_verificationText; }
    void SetVerificationText(const String& value);
    const String& GetExpandedInformation() const noexcept { return m_expandedInformation; }
    void SetExpandedInformation(const String& value);
    const String& GetExpandedControlText() const noexcept { return m_expandedControlText; }
    void SetExpandedControlText(const String& value);
    const String& GetCollapsedControlText() const noexcept { return m_collapsedControlText; }
    void SetCollapsedControlText(const String& value);
    const String& GetFooterText() const noexcept { return m_footerText; }
    void SetFooterText(const String& value);

    TQVXTaskDlgIcon GetMainIcon() const noexcept { return m_mainIcon; }
    void SetMainIcon(TQVXTaskDlgIcon value);
    TQVXTaskDlgIcon GetFooterIcon() const noexcept { return m_footerIcon; }
    void SetFooterIcon(TQVXTaskDlgIcon value);
    TIcon* GetCustomMainIcon() const noexcept { return m_customMainIcon.get(); }
    void SetCustomMainIcon(const TIcon* value);
    TIcon* GetCustomFooterIcon() const noexcept { return m_customFooterIcon.get(); }
    void SetCustomFooterIcon(const TIcon* value);

    TQVXTaskDialogFlags GetFlags() const noexcept { return m_flags; }
    void SetFlags(TQVXTaskDialogFlags value);
    TQVXTaskDialogCommonButtons GetCommonButtons() const noexcept { return m_commonButtons; }
    void SetCommonButtons(TQVXTaskDialogCommonButtons value);
    int GetDefaultButton() const noexcept { return m_config.nDefaultButton; }
    // Writes the record's field directly; the items' IsDefault shares this field.
    void SetDefaultButton(int value) noexcept { m_config.nDefaultButton = value; }
    int GetWidth() const noexcept { return static_cast<int>(m_config.cxWidth); }
    void SetWidth(int value) noexcept { m_config.cxWidth = static_cast<UINT>(value); }

    TQVXTaskProgressBar* GetProgressBar() const noexcept { return m_progressBar.get(); }
    // Copies the given settings; the component keeps its own progress object.
    void SetProgressBar(const TQVXTaskProgressBar* value) { m_progressBar->Assign(value); }
    TQVXTaskDlgButtonList<TQVXTaskDlgButton>* GetButtons() const noexcept {
        return m_buttons.get();
    }
    void SetButtons(const TQVXTaskDlgButtons* value) { m_buttons->Assign(value); }
    TQVXTaskDlgButtonList<TQVXTaskDlgRadioButton>* GetRadioButtons() const noexcept {
        return m_radioButtons.get();
    }
    void SetRadioButtons(const TQVXTaskDlgButtons* value) { m_radioButtons->Assign(value); }

    TQVXThemeMode GetThemeMode() const noexcept { return m_themeMode; }
    void SetThemeMode(TQVXThemeMode value);
    bool GetThemeGlobalMode() const noexcept { return m_themeGlobalMode; }
    // Does not reselect the provider. That happens in UpdateDialogProvider, which SetThemeMode
    // runs.
    void SetThemeGlobalMode(bool value) noexcept { m_themeGlobalMode = value; }

    // Shared by every component: the last assignment wins.
    TQVXTaskDlgCustomizationEvent GetOnCustomize() const;
    void SetOnCustomize(const TQVXTaskDlgCustomizationEvent& handler);

    // The record as it stands (read by the button items and by tests).
    const TASKDIALOGCONFIG& Config() const noexcept { return m_config; }
    TASKDIALOGCONFIG& Config() noexcept { return m_config; }

    TNotifyEvent OnCreated, OnHelp, OnNavigated, OnDestroyed, OnDialogConstructed;
    TQVXOnTaskDialogHyperlink OnHyperlink;
    TQVXOnTaskDialogTimer OnTimer;
    TQVXOnTaskDialogChecked OnVerificationClicked, OnExpandoButtonClicked;
    TQVXOnTaskDialogCommonButtonClick OnCommonButtonClick;

protected:
    // Returns true to keep the dialog open.
    virtual bool DoButtonClicked(int buttonId);
    // Selects the provider from the theme settings, then re-encodes the icon numbers for it.
    virtual void UpdateDialogProvider();
    virtual void DoCreated();
    virtual void DoRadioButtonClicked(int radioId);
    virtual void DoHyperlinkClicked(const String& href);
    virtual void DoNavigated();
    virtual void DoTimer(std::uint32_t tickCount);
    virtual void DoDestroyed();
    virtual void DoDialogConstructed();
    virtual void DoVerificationClicked(bool checked);
    virtual void DoHelp();
    virtual void DoExpandoButtonClicked(bool expanded);
    virtual void DoCommonButtonClick(TObject* sender, TQVXTaskDialogCommonButton button,
                                     bool& noCloseDialog);

private:
    // Static so its address fits the record's callback field; the component is recovered from
    // refData.
    static HRESULT CALLBACK Callback(HWND hwndDlg, UINT msg, WPARAM wp, LPARAM lp,
                                     LONG_PTR refData);
    HRESULT Dispatch(HWND hwndDlg, UINT msg, WPARAM wp, LPARAM lp);
    void SetText(String& field, PCWSTR& recordField, const String& value, WPARAM element,
                 bool live);
    void SetIcon(TQVXTaskDlgIcon& stored, TQVXTaskDlgIcon value, TQVXTaskDialogFlag handleFlag,
                 PCWSTR& field, WPARAM element);
    void SetCustomIcon(TIcon& own, const TIcon* value, TQVXTaskDialogFlag handleFlag, HICON& field,
                       WPARAM element);
    void EncodeIcons();
    // Builds this page's button arrays; returns the previous ones for the caller to release.
    std::pair<TQVXButtonArray, TQVXButtonArray> ReplaceButtonArrays();

    // Set from each callback and cleared on destroy and after Execute; SendDialogMessage sends
    // only while it is non-null.
    HWND m_handle = nullptr;
    // Value-initialised, so every field starts at zero or null before the constructor fills the
    // callback fields.
    TASKDIALOGCONFIG m_config{};
    bool m_resetTimer = false;
    // Set by BeginNavigate and cleared by Navigate and Execute.
    bool m_isNavigate = false;
    std::unique_ptr<TQVXTaskProgressBar> m_progressBar;
    // Kept alongside dwFlags; the icon setters test it to choose which union member to write.
    TQVXTaskDialogFlags m_flags;
    TQVXTaskDlgIcon m_footerIcon = tdiBlank;
    TQVXTaskDlgIcon m_mainIcon = tdiBlank;
    // Owned icons whose handles the record carries when the handle flags are set.
    std::unique_ptr<TIcon> m_customFooterIcon;
    std::unique_ptr<TIcon> m_customMainIcon;
    std::unique_ptr<TQVXTaskDlgButtonList<TQVXTaskDlgRadioButton>> m_radioButtons;
    std::unique_ptr<TQVXTaskDlgButtonList<TQVXTaskDlgButton>> m_buttons;
    // The arrays the record currently points to; they are replaced before each run or navigation.
    TQVXButtonArray m_buttonArray;
    TQVXButtonArray m_radioArray;
    int m_resultRadioButtonId = 0;
    int m_resultButtonId = 0;
    bool m_resultVerificationState = false;
    // The record's text fields point into these, so they must live as long as the record is in
    // use.
    String m_title, m_mainInstruction, m_content, m_verificationText, m_expandedInformation,
        m_expandedControlText, m_collapsedControlText, m_footerText;
    // Starts empty; the constructor sets it to {tdcbOk}.
    TQVXTaskDialogCommonButtons m_commonButtons;
    // Used unless m_themeGlobalMode selects the application's mode instead.
    TQVXThemeMode m_themeMode = ttmPlatform;
    bool m_themeGlobalMode = false;
};

} // namespace qvx
