/*
 * Implements a task dialog component that fills a configuration record in the platform's layout
 * from its properties, runs it through the selected dialog provider, and routes the provider's
 * notifications back to events. Property setters write the component's own field and the record
 * together. While a dialog window is known they also send a control message so the running dialog
 * follows; SendDialogMessage drops these messages when there is no handle or a navigation is being
 * prepared. Button and radio items live in owned collections and reach the component through their
 * collection's owner; their default state is stored only in the record. Execute and Navigate
 * rebuild the button arrays, re-encode flags and icons, then hand the record over. The static
 * Callback turns the record's callback data back into the component, and Dispatch maps each
 * notification to a Do* method that fires the matching event.
 */
#include <taskdialog/QVXTaskDlg.h>

#include <taskdialog/QVXTaskDialogTemplate.h>

#include <platform/controls/Application.h>
#include <platform/controls/Barrier.h>
#include <platform/controls/Forms.h>
#include <platform/system/WinError.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace qvx {

// --- Encodings ---------------------------------------------------------------------------------

DWORD EncodeFlags(TQVXTaskDialogFlags flags) {
    return flags.Mask();
}

DWORD EncodeCommonButtons(TQVXTaskDialogCommonButtons buttons) {
    // Keeps the low six bits, one for each member of the six-member common button enumeration, so
    // no bit beyond tdcbClose reaches the record.
    return buttons.Mask() & 0x3F;
}

// Platform numbers come from a table indexed by the icon's ordinal, so the table needs one entry
// per member in member order. For the emulation the number is 100 plus the ordinal: tdiWarning (1)
// gives 101 and tdiShield (6) gives 106.
UINT EncodeIcon(TQVXTaskDlgIcon icon, bool platformDialog) {
    static constexpr UINT kPlatformIcons[] = {0, 65535, 32514, 65534, 65533, 0, 65532};
    return platformDialog ? kPlatformIcons[icon] : 100u + icon;
}

namespace {
// CommonButtonResultId indexes this table and CommonButtonFromResultId searches it, so its order
// must match TQVXTaskDialogCommonButton. For example tdcbNo, ordinal 2, gives 7.
constexpr int kCommonButtonResultIds[] = {1, 6, 7, 2, 4, IDCLOSE}; // by member ordinal

// An element code that no live message uses: the property changes only the record.
constexpr WPARAM kNoLiveElement = ~WPARAM(0);

// Carries the icon number in the record's pointer-typed field, as MAKEINTRESOURCEW does for
// resource identifiers; the value is not a real string.
PCWSTR IconField(UINT value) {
    return MAKEINTRESOURCEW(value);
}
} // namespace

int CommonButtonResultId(TQVXTaskDialogCommonButton button) {
    return kCommonButtonResultIds[button];
}

// A linear search over the ordinals tdcbOk..tdcbClose. For example, 7 finds tdcbNo. An identifier
// of 3 matches nothing, leaves button untouched and returns false.
bool CommonButtonFromResultId(int resultId, TQVXTaskDialogCommonButton& button) {
    for (int member = tdcbOk; member <= tdcbClose; ++member)
        if (kCommonButtonResultIds[member] == resultId) {
            button = static_cast<TQVXTaskDialogCommonButton>(member);
            return true;
        }
    return false;
}

// --- Button items --------------------------------------------------------------------------------

TQVXTaskDlgBaseButton::TQVXTaskDlgBaseButton(TCollection* collection, int firstId)
    : TCollectionItem(collection), m_buttonId(firstId + GetID()) {}

// Walks from the item to its collection and then to the collection's owner. The result is null
// when the collection is not an owned collection or its owner is not a task dialog, and then Send,
// IsDefaultIn and StoreIsDefault do nothing.
TQVXTaskDialog* TQVXTaskDlgBaseButton::Dialog() const {
    auto* buttons = dynamic_cast<TOwnedCollection*>(GetCollection());
    return buttons ? dynamic_cast<TQVXTaskDialog*>(buttons->Owner()) : nullptr;
}

// Returns -1 both when there is no owning component and when SendDialogMessage itself declines to
// send.
LRESULT TQVXTaskDlgBaseButton::Send(UINT message, LPARAM lParam) const {
    TQVXTaskDialog* dialog = Dialog();
    return dialog ? dialog->SendDialogMessage(message, static_cast<WPARAM>(m_buttonId), lParam)
                  : -1;
}

// The state is stored first and sent second, so a change made while no dialog runs is kept in
// m_enabled and pushed later by ApplyToDialog. An unchanged value sends nothing.
void TQVXTaskDlgBaseButton::StoreEnabled(bool enabled, UINT message) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Send(message, enabled);
}

// Default state lives only in the record field, not in the item, so at most one item per field is
// default. Making another item default replaces this one.
bool TQVXTaskDlgBaseButton::IsDefaultIn(int TASKDIALOGCONFIG::*field) const {
    const TQVXTaskDialog* dialog = Dialog();
    return dialog && dialog->Config().*field == m_buttonId;
}

void TQVXTaskDlgBaseButton::StoreIsDefault(int TASKDIALOGCONFIG::*field, bool isDefault) {
    TQVXTaskDialog* dialog = Dialog();
    if (!dialog)
        return;
    int& defaultId = dialog->Config().*field;
    // Clearing resets the field to 0 only when it names this item, so clearing a non-default item
    // leaves another item's default in place.
    if (isDefault)
        defaultId = m_buttonId;
    else if (defaultId == m_buttonId)
        defaultId = 0;
}

// ButtonId is copied before SetIsDefault, so the record's default field is set to, or compared
// with, the new identifier. The enabled state goes through the virtual setter so that a running
// dialog is told.
void TQVXTaskDlgBaseButton::AssignCommon(const TQVXTaskDlgBaseButton& other) {
    m_caption = other.m_caption;
    SetEnabled(other.m_enabled);
    m_buttonId = other.m_buttonId;
    SetIsDefault(other.GetIsDefault());
}

// Push button identifiers are the item's ID offset by 200, while radio items use 300.
TQVXTaskDlgButton::TQVXTaskDlgButton(TCollection* collection)
    : TQVXTaskDlgBaseButton(collection, 200) {}

bool TQVXTaskDlgButton::GetIsDefault() const {
    return IsDefaultIn(&TASKDIALOGCONFIG::nDefaultButton);
}

void TQVXTaskDlgButton::SetIsDefault(bool isDefault) {
    StoreIsDefault(&TASKDIALOGCONFIG::nDefaultButton, isDefault);
}

void TQVXTaskDlgButton::SetEnabled(bool enabled) {
    StoreEnabled(enabled, TDM_ENABLE_BUTTON);
}

// Stores and then sends, like StoreEnabled. wParam is the button identifier and lParam the new
// state.
void TQVXTaskDlgButton::SetIsElevationButton(bool value) {
    if (value == m_isElevationButton)
        return;
    m_isElevationButton = value;
    Send(TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, value);
}

// Sends both states unconditionally, so values set before the window existed still reach it.
// InitTaskDialog calls this for every item when the dialog is created.
void TQVXTaskDlgButton::ApplyToDialog() {
    Send(TDM_ENABLE_BUTTON, m_enabled);
    Send(TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, m_isElevationButton);
}

// Asks the running dialog to press this button, which comes back as TDN_BUTTON_CLICKED through
// Dispatch. Does nothing when no dialog runs.
void TQVXTaskDlgButton::Click() {
    Send(TDM_CLICK_BUTTON, 0);
}

// A handler that sets noCloseDialog makes DoButtonClicked return true, so the callback returns
// S_FALSE and the dialog stays open.
void TQVXTaskDlgButton::DoClick(TObject* sender, bool& noCloseDialog) {
    if (OnClick)
        OnClick(sender, noCloseDialog);
}

// A source of another type goes to the base Assign. Otherwise all state and the handler are
// copied, through the setters, so a running dialog follows.
void TQVXTaskDlgButton::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TQVXTaskDlgButton*>(source);
    if (!other) {
        TQVXTaskDlgBaseButton::Assign(source);
        return;
    }
    AssignCommon(*other);
    SetIsElevationButton(other->m_isElevationButton);
    OnClick = other->OnClick;
}

TQVXTaskDlgRadioButton::TQVXTaskDlgRadioButton(TCollection* collection)
    : TQVXTaskDlgBaseButton(collection, 300) {}

bool TQVXTaskDlgRadioButton::GetIsDefault() const {
    return IsDefaultIn(&TASKDIALOGCONFIG::nDefaultRadioButton);
}

void TQVXTaskDlgRadioButton::SetIsDefault(bool isDefault) {
    StoreIsDefault(&TASKDIALOGCONFIG::nDefaultRadioButton, isDefault);
}

void TQVXTaskDlgRadioButton::SetEnabled(bool enabled) {
    StoreEnabled(enabled, TDM_ENABLE_RADIO_BUTTON);
}

// Radio items have only an enabled state, so that is all that is pushed on creation.
void TQVXTaskDlgRadioButton::ApplyToDialog() {
    Send(TDM_ENABLE_RADIO_BUTTON, m_enabled);
}

void TQVXTaskDlgRadioButton::Click() {
    Send(TDM_CLICK_RADIO_BUTTON, 0);
}

// The sender is whatever DoRadioButtonClicked passes, which is the component.
void TQVXTaskDlgRadioButton::DoClick(TObject* sender) {
    OnClick.Fire(sender);
}

void TQVXTaskDlgRadioButton::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TQVXTaskDlgRadioButton*>(source);
    if (!other) {
        TQVXTaskDlgBaseButton::Assign(source);
        return;
    }
    AssignCommon(*other);
    OnClick = other->OnClick;
}

// --- Button collections --------------------------------------------------------------------------

void TQVXButtonArrayFree::operator()(TASKDIALOG_BUTTON* array) const noexcept {
    // delete[] matches the new[] in CreateButtonArray.
    delete[] array;
}

TQVXTaskDlgButtons::TQVXTaskDlgButtons(TQVXTaskDialog* owner, ItemFactory factory)
    : TOwnedCollection(owner, std::move(factory)) {}

TQVXTaskDlgBaseButton* TQVXTaskDlgButtons::GetButton(int index) const {
    return static_cast<TQVXTaskDlgBaseButton*>(GetItem(index));
}

// An empty collection gives null, which pairs with a zero count in the record. For three items the
// array holds three records of identifier and caption text. The text pointers refer into the
// items' captions, so the array is usable only while those items and captions stay unchanged.
TQVXButtonArray TQVXTaskDlgButtons::CreateButtonArray() const {
    if (Count() == 0)
        return nullptr;
    TQVXButtonArray array(new TASKDIALOG_BUTTON[static_cast<std::size_t>(Count())]);
    for (int i = 0; i < Count(); ++i) {
        const TQVXTaskDlgBaseButton* item = GetButton(i);
        array[static_cast<std::size_t>(i)] = {item->GetButtonId(), AsWide(item->GetCaption())};
    }
    return array;
}

// --- Progress settings ---------------------------------------------------------------------------

void TQVXTaskProgressBar::SendRange() {
    // Min goes in the low word and max in the high word, each cut to 16 bits. Min 0 and max 100
    // give 0x00640000, and a min of -1 contributes 0xFFFF.
    const LPARAM range = static_cast<LPARAM>((static_cast<DWORD>(m_max & 0xFFFF) << 16) |
                                             static_cast<DWORD>(m_min & 0xFFFF));
    m_owner->SendDialogMessage(TDM_SET_PROGRESS_BAR_RANGE, 0, range);
}

void TQVXTaskProgressBar::SendMarquee() {
    // wParam carries the on/off state and lParam the speed. Both setters resend the pair together.
    m_owner->SendDialogMessage(TDM_SET_PROGRESS_BAR_MARQUEE, m_marquee, m_marqueeSpeed);
}

void TQVXTaskProgressBar::SetMarquee(bool value) {
    if (value == m_marquee)
        return;
    m_marquee = value;
    SendMarquee();
}

void TQVXTaskProgressBar::SetMarqueSpeed(int value) {
    if (value == m_marqueeSpeed)
        return;
    m_marqueeSpeed = value;
    SendMarquee();
}

void TQVXTaskProgressBar::SetState(TQVXTaskDlgProgressState value) {
    if (value == m_state)
        return;
    m_state = value;
    // The message value is the ordinal plus one: tdpsNormal sends 1, tdpsError 2 and tdsPaused 3.
    m_owner->SendDialogMessage(TDM_SET_PROGRESS_BAR_STATE, static_cast<WPARAM>(m_state) + 1, 0);
}

// Each bound change resends the whole range, using the other bound's stored value.
void TQVXTaskProgressBar::SetMin(int value) {
    if (value == m_min)
        return;
    m_min = value;
    SendRange();
}

void TQVXTaskProgressBar::SetMax(int value) {
    if (value == m_max)
        return;
    m_max = value;
    SendRange();
}

void TQVXTaskProgressBar::SetPosition(int value) {
    if (value == m_position)
        return;
    m_position = value;
    m_owner->SendDialogMessage(TDM_SET_PROGRESS_BAR_POS, static_cast<WPARAM>(m_position), 0);
}

// Pushes every setting whether or not it changed. The range is sent before the position, so the
// position is set against the new range.
void TQVXTaskProgressBar::ApplyToDialog() {
    SendMarquee();
    SendRange();
    m_owner->SendDialogMessage(TDM_SET_PROGRESS_BAR_POS, static_cast<WPARAM>(m_position), 0);
    m_owner->SendDialogMessage(TDM_SET_PROGRESS_BAR_STATE, static_cast<WPARAM>(m_state) + 1, 0);
}

// Copies through the setters so that each changed value is also sent to a running dialog. Min is
// set before max, so two range messages may go out.
void TQVXTaskProgressBar::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TQVXTaskProgressBar*>(source);
    if (!other) {
        TQVXTaskDlgControl::Assign(source);
        return;
    }
    SetMin(other->m_min);
    SetMax(other->m_max);
    SetPosition(other->m_position);
    SetState(other->m_state);
    SetMarquee(other->m_marquee);
    SetMarqueSpeed(other->m_marqueeSpeed);
}

// --- The component -------------------------------------------------------------------------------

TQVXTaskDialog::TQVXTaskDialog(TComponent* owner)
    : TQVXCustomComponent(owner), m_progressBar(std::make_unique<TQVXTaskProgressBar>(this)),
      m_customFooterIcon(std::make_unique<TIcon>()), m_customMainIcon(std::make_unique<TIcon>()),
      m_radioButtons(std::make_unique<TQVXTaskDlgButtonList<TQVXTaskDlgRadioButton>>(this)),
      m_buttons(std::make_unique<TQVXTaskDlgButtonList<TQVXTaskDlgButton>>(this)) {
    // The first component selects the provider, as the program's start-up would.
    EnsureTaskDialogProviders();
    // Every notification comes back through the static Callback with this pointer as its data,
    // which is how Dispatch finds the component.
    m_config.pfCallback = &TQVXTaskDialog::Callback;
    m_config.lpCallbackData = reinterpret_cast<LONG_PTR>(this);
    // m_commonButtons starts empty, so this call differs from it and writes the OK bit into the
    // record. SetFlags here only fills the record, since no window exists yet.
    SetCommonButtons({tdcbOk});
    SetFlags({tdfEnableHyperlinks, tdfExpandFooterArea, tdfNoDefaultRadioButton});
}

TQVXTaskDialog::~TQVXTaskDialog() {
    // The collections go before the arrays that point into their captions.
    m_buttons.reset();
    m_radioButtons.reset();
}

// SendMessageW is synchronous, so the dialog's handling has run by the time this returns.
LRESULT TQVXTaskDialog::SendDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_isNavigate || !m_handle)
        return -1;
    return SendMessageW(m_handle, message, wParam, lParam);
}

// The record field points at the stored String's wide text, so it stays valid until the next
// change of that property. An unchanged value returns before storing or sending. Only texts with a
// live element code are sent; the others reach the dialog at the next Execute or Navigate.
void TQVXTaskDialog::SetText(String& field, PCWSTR& recordField, const String& value,
                             WPARAM element, bool live) {
    if (value == field)
        return;
    field = value;
    recordField = AsWide(field);
    if (live)
        SendDialogMessage(TDM_SET_ELEMENT_TEXT, element, reinterpret_cast<LPARAM>(recordField));
}

void TQVXTaskDialog::SetTitle(const String& value) {
    SetText(m_title, m_config.pszWindowTitle, value, kNoLiveElement, false);
}
void TQVXTaskDialog::SetMainInstruction(const String& value) {
    SetText(m_mainInstruction, m_config.pszMainInstruction, value, TDE_MAIN_INSTRUCTION, true);
}
void TQVXTaskDialog::SetContent(const String& value) {
    SetText(m_content, m_config.pszContent, value, TDE_CONTENT, true);
}
void TQVXTaskDialog::SetVerificationText(const String& value) {
    SetText(m_verificationText, m_config.pszVerificationText, value, kNoLiveElement, false);
}
void TQVXTaskDialog::SetExpandedInformation(const String& value) {
    SetText(m_expandedInformation, m_config.pszExpandedInformation, value, TDE_EXPANDED_INFORMATION,
            true);
}
void TQVXTaskDialog::SetExpandedControlText(const String& value) {
    SetText(m_expandedControlText, m_config.pszExpandedControlText, value, kNoLiveElement, false);
}
void TQVXTaskDialog::SetCollapsedControlText(const String& value) {
    SetText(m_collapsedControlText, m_config.pszCollapsedControlText, value, kNoLiveElement, false);
}
void TQVXTaskDialog::SetFooterText(const String& value) {
    SetText(m_footerText, m_config.pszFooter, value, TDE_FOOTER, true);
}

// When the handle flag is set, the record's union holds an icon handle, so the number is neither
// stored nor written. With the flag clear, the number is encoded for the current provider and sent
// as TDM_UPDATE_ICON. For example, tdiWarning under the emulation gives 101.
void TQVXTaskDialog::SetIcon(TQVXTaskDlgIcon& stored, TQVXTaskDlgIcon value,
                             TQVXTaskDialogFlag handleFlag, PCWSTR& field, WPARAM element) {
    if (m_flags.Contains(handleFlag))
        return;
    stored = value;
    const UINT encoded = EncodeIcon(value, PlatformTaskDialogInUse);
    field = IconField(encoded);
    SendDialogMessage(TDM_UPDATE_ICON, element, static_cast<LPARAM>(encoded));
}

void TQVXTaskDialog::SetMainIcon(TQVXTaskDlgIcon value) {
    SetIcon(m_mainIcon, value, tdfUseHiconMain, m_config.pszMainIcon, TDIE_ICON_MAIN);
}

void TQVXTaskDialog::SetFooterIcon(TQVXTaskDlgIcon value) {
    SetIcon(m_footerIcon, value, tdfUseHiconFooter, m_config.pszFooterIcon, TDIE_ICON_FOOTER);
}

// Assigning the owned icon to itself is skipped. The icon is always copied into the component's
// own TIcon, whose handle is what the record and the message carry. The record's union is written
// and the dialog told only when the handle flag is set.
void TQVXTaskDialog::SetCustomIcon(TIcon& own, const TIcon* value, TQVXTaskDialogFlag handleFlag,
                                   HICON& field, WPARAM element) {
    if (value == &own)
        return;
    own.Assign(value);
    if (!m_flags.Contains(handleFlag))
        return;
    field = own.Handle();
    SendDialogMessage(TDM_UPDATE_ICON, element, reinterpret_cast<LPARAM>(field));
}

void TQVXTaskDialog::SetCustomMainIcon(const TIcon* value) {
    SetCustomIcon(*m_customMainIcon, value, tdfUseHiconMain, m_config.hMainIcon, TDIE_ICON_MAIN);
}

void TQVXTaskDialog::SetCustomFooterIcon(const TIcon* value) {
    SetCustomIcon(*m_customFooterIcon, value, tdfUseHiconFooter, m_config.hFooterIcon,
                  TDIE_ICON_FOOTER);
}

// Called by Execute and Navigate just before the record is handed over.
void TQVXTaskDialog::EncodeIcons() {
    // Icon numbers depend on the provider, which may have changed since the setters ran.
    if (!m_flags.Contains(tdfUseHiconMain))
        m_config.pszMainIcon = IconField(EncodeIcon(m_mainIcon, PlatformTaskDialogInUse));
    if (!m_flags.Contains(tdfUseHiconFooter))
        m_config.pszFooterIcon = IconField(EncodeIcon(m_footerIcon, PlatformTaskDialogInUse));
}

// There is no equality check: every call re-encodes the whole set and, outside navigation, sends
// TDM_SET_FLAGS.
void TQVXTaskDialog::SetFlags(TQVXTaskDialogFlags value) {
    m_flags = value;
    m_config.dwFlags = EncodeFlags(m_flags);
    if (!m_isNavigate)
        SendDialogMessage(TDM_SET_FLAGS, 0, static_cast<LPARAM>(m_config.dwFlags));
}

// Common buttons change only the record, so the change shows at the next Execute or Navigate.
void TQVXTaskDialog::SetCommonButtons(TQVXTaskDialogCommonButtons value) {
    if (value == m_commonButtons)
        return;
    m_commonButtons = value;
    m_config.dwCommonButtons = EncodeCommonButtons(value);
}

void TQVXTaskDialog::SetThemeMode(TQVXThemeMode value) {
    if (value == m_themeMode)
        return;
    m_themeMode = value;
    UpdateDialogProvider();
}

// With m_themeGlobalMode set, the application's mode overrides the component's own. Re-running the
// icon setters with the current values re-encodes the icon numbers for the provider just selected.
void TQVXTaskDialog::UpdateDialogProvider() {
    const TQVXThemeMode effective =
        m_themeGlobalMode ? QVXApplication().GetThemeGlobalMode() : m_themeMode;
    if (effective == ttmPlatform)
        SelectPlatformProvider();
    else
        SelectEmulatedProvider();
    SetMainIcon(m_mainIcon);
    SetFooterIcon(m_footerIcon);
}

// Returns the shared TaskDialogCustomizeHandler, not state held by this component.
TQVXTaskDlgCustomizationEvent TQVXTaskDialog::GetOnCustomize() const {
    return TaskDialogCustomizeHandler;
}

void TQVXTaskDialog::SetOnCustomize(const TQVXTaskDlgCustomizationEvent& handler) {
    TaskDialogCustomizeHandler = handler;
}

// Flags are assigned before the icons, so the icon setters see the source's handle flags and fill
// the matching union member. The text setters point the record at this component's own strings.
void TQVXTaskDialog::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TQVXTaskDialog*>(source);
    if (!other) {
        TQVXCustomComponent::Assign(source);
        return;
    }
    SetMainInstruction(other->m_mainInstruction);
    SetContent(other->m_content);
    m_progressBar->Assign(other->m_progressBar.get());
    m_radioButtons->Assign(other->m_radioButtons.get());
    m_buttons->Assign(other->m_buttons.get());
    SetVerificationText(other->m_verificationText);
    SetCollapsedControlText(other->m_collapsedControlText);
    SetExpandedControlText(other->m_expandedControlText);
    SetFlags(other->m_flags);
    SetCommonButtons(other->m_commonButtons);
    SetTitle(other->m_title);
    SetExpandedInformation(other->m_expandedInformation);
    SetFooterText(other->m_footerText);
    SetMainIcon(other->m_mainIcon);
    SetCustomMainIcon(other->m_customMainIcon.get());
    SetFooterIcon(other->m_footerIcon);
    SetCustomFooterIcon(other->m_customFooterIcon.get());
    SetWidth(other->GetWidth());
    SetDefaultButton(other->GetDefaultButton());
}

// The new arrays are built and the record is pointed at them before the swap. The old arrays go
// back to the caller, who keeps them alive until it is done, so arrays the dialog may still read
// are not freed early. An empty collection leaves a count of 0 and a null pointer.
std::pair<TQVXButtonArray, TQVXButtonArray> TQVXTaskDialog::ReplaceButtonArrays() {
    TQVXButtonArray buttons = m_buttons->CreateButtonArray();
    TQVXButtonArray radios = m_radioButtons->CreateButtonArray();
    m_config.cButtons = static_cast<UINT>(m_buttons->Count());
    m_config.pButtons = buttons.get();
    m_config.cRadioButtons = static_cast<UINT>(m_radioButtons->Count());
    m_config.pRadioButtons = radios.get();
    std::swap(buttons, m_buttonArray);
    std::swap(radios, m_radioArray);
    return {std::move(buttons), std::move(radios)};
}

bool TQVXTaskDialog::Execute() {
    // A non-form owner or no owner gives a null parent.
    auto* form = dynamic_cast<TCustomForm*>(Owner());
    return Execute(form ? form->Handle() : nullptr);
}

bool TQVXTaskDialog::Execute(HWND parent) {
    // The record is completed for this run: its size, the parent window and no instance.
    m_config.cbSize = sizeof(TASKDIALOGCONFIG);
    m_config.hwndParent = parent;
    m_config.hInstance = nullptr;
    // The previous run's arrays are released when this function leaves, however it leaves.
    const auto previous = ReplaceButtonArrays();
    m_config.dwFlags = EncodeFlags(m_flags);
    EncodeIcons();

    int button = 0;
    int radioButton = 0;
    BOOL verification = FALSE;
    // The provider pointer is read once. Without a provider the run fails with
    // kEmulationUnavailable and raises like a provider failure.
    const TQVXTaskDialogIndirectFunc provider = TaskDialogIndirectProc;
    HRESULT result = provider ? provider(&m_config, &button, &radioButton, &verification)
                              : kEmulationUnavailable;
    // The window is gone: later changes must not reach whatever reuses its handle.
    m_handle = nullptr;
    m_isNavigate = false;
    // On failure an exception is raised and the results of the previous run are left as they were.
    if (result != S_OK)
        RaiseOSError(static_cast<DWORD>(result));
    m_resultButtonId = button;
    m_resultRadioButtonId = radioButton;
    m_resultVerificationState = verification != FALSE;
    // True for every result except the cancel identifier 2; pressing Yes returns 6 and true.
    return m_resultButtonId != kTaskDialogCancelId;
}

// Clears the flag first, since SendDialogMessage drops every message while it is set. Properties
// changed after BeginNavigate reach the window only through the record sent here. The old arrays
// in previous outlive the synchronous TDM_NAVIGATE_PAGE.
void TQVXTaskDialog::Navigate() {
    m_isNavigate = false;
    const auto previous = ReplaceButtonArrays();
    EncodeIcons();
    SendDialogMessage(TDM_NAVIGATE_PAGE, 0, reinterpret_cast<LPARAM>(&m_config));
}

// wParam is the check state and lParam says whether the check box takes the focus.
void TQVXTaskDialog::VerificationClick(bool checked, bool setFocusToCheckBox) {
    SendDialogMessage(TDM_CLICK_VERIFICATION, checked, setFocusToCheckBox);
}

// Progress settings are pushed only when one of the two progress flags is set. Every button and
// radio item then pushes its own state.
void TQVXTaskDialog::InitTaskDialog() {
    if (m_flags.Contains(tdfShowProgressBar) || m_flags.Contains(tdfShowMarqueeProgressBar))
        m_progressBar->ApplyToDialog();
    for (int i = 0; i < m_buttons->Count(); ++i)
        m_buttons->GetButton(i)->ApplyToDialog();
    for (int i = 0; i < m_radioButtons->Count(); ++i)
        m_radioButtons->GetButton(i)->ApplyToDialog();
}

HRESULT CALLBACK TQVXTaskDialog::Callback(HWND hwndDlg, UINT msg, WPARAM wp, LPARAM lp,
                                          LONG_PTR refData) {
    if (refData == 0)
        return static_cast<HRESULT>(0x80004005L); // E_FAIL
    auto* dialog = reinterpret_cast<TQVXTaskDialog*>(refData);
    // No exception may cross the provider: a handler's exception goes to the application.
    return ExceptionBarrier(dialog, S_OK, [&] { return dialog->Dispatch(hwndDlg, msg, wp, lp); });
}

// The handle is taken from every notification, so it is known from the first one on and live
// updates work inside any handler.
HRESULT TQVXTaskDialog::Dispatch(HWND hwndDlg, UINT msg, WPARAM wp, LPARAM lp) {
    m_handle = hwndDlg;
    switch (msg) {
    case TDN_CREATED:
        DoCreated();
        break;
    case TDN_NAVIGATED:
        DoNavigated();
        break;
    case TDN_BUTTON_CLICKED:
        // S_FALSE keeps the dialog open when a handler asked for that.
        return DoButtonClicked(static_cast<int>(wp)) ? S_FALSE : S_OK;
    case TDN_HYPERLINK_CLICKED:
        DoHyperlinkClicked(FromWide(reinterpret_cast<PCWSTR>(lp)));
        break;
    case TDN_TIMER: {
        DoTimer(static_cast<std::uint32_t>(wp));
        // Calling ResetTimer during the OnTimer handler sets the flag. It is consumed here, so
        // only that one tick returns S_FALSE.
        const bool reset = m_resetTimer;
        m_resetTimer = false;
        return reset ? S_FALSE : S_OK;
    }
    case TDN_DESTROYED:
        DoDestroyed();
        // Cleared after OnDestroyed fires, so the handler can still send, and nothing is sent
        // afterwards to a handle that may be reused.
        m_handle = nullptr;
        break;
    case TDN_RADIO_BUTTON_CLICKED:
        DoRadioButtonClicked(static_cast<int>(wp));
        break;
    case TDN_DIALOG_CONSTRUCTED:
        DoDialogConstructed();
        break;
    case TDN_VERIFICATION_CLICKED:
        // Only a wParam of exactly 1 counts as checked.
        DoVerificationClicked(wp == 1);
        break;
    case TDN_HELP:
        DoHelp();
        break;
    case TDN_EXPANDO_BUTTON_CLICKED:
        DoExpandoButtonClicked(wp != 0);
        break;
    default:
        break;
    }
    return S_OK;
}

// A common identifier counts only when that button is in the current set; for example, 2 with
// tdcbCancel set goes to OnCommonButtonClick. Otherwise the first custom button with that
// identifier gets the click. An unknown identifier returns false and lets the dialog close.
bool TQVXTaskDialog::DoButtonClicked(int buttonId) {
    bool noClose = false;
    TQVXTaskDialogCommonButton common;
    if (CommonButtonFromResultId(buttonId, common) && m_commonButtons.Contains(common)) {
        DoCommonButtonClick(this, common, noClose);
        return noClose;
    }
    for (int i = 0; i < m_buttons->Count(); ++i) {
        TQVXTaskDlgButton* item = m_buttons->GetItem(i);
        if (item->GetButtonId() == buttonId) {
            item->DoClick(this, noClose);
            break;
        }
    }
    return noClose;
}

// Item states are pushed before OnCreated, so the handler sees them in the window and can change
// them.
void TQVXTaskDialog::DoCreated() {
    InitTaskDialog();
    OnCreated.Fire(this);
}

void TQVXTaskDialog::DoRadioButtonClicked(int radioId) {
    // Every item with the identifier; a handler may rebuild the collection, so look up by index
    // each time.
    for (int i = 0; i < m_radioButtons->Count(); ++i) {
        TQVXTaskDlgRadioButton* item = m_radioButtons->GetItem(i);
        if (item->GetButtonId() == radioId)
            item->DoClick(this);
    }
}

void TQVXTaskDialog::DoHyperlinkClicked(const String& href) {
    OnHyperlink.Fire(this, href);
}
void TQVXTaskDialog::DoNavigated() {
    OnNavigated.Fire(this);
}
void TQVXTaskDialog::DoTimer(std::uint32_t tickCount) {
    OnTimer.Fire(this, tickCount);
}
void TQVXTaskDialog::DoDestroyed() {
    OnDestroyed.Fire(this);
}
void TQVXTaskDialog::DoDialogConstructed() {
    OnDialogConstructed.Fire(this);
}
void TQVXTaskDialog::DoVerificationClicked(bool checked) {
    OnVerificationClicked.Fire(this, checked);
}
void TQVXTaskDialog::DoHelp() {
    OnHelp.Fire(this);
}
void TQVXTaskDialog::DoExpandoButtonClicked(bool expanded) {
    OnExpandoButtonClicked.Fire(this, expanded);
}
// Without a handler, noCloseDialog stays false and the dialog closes.
void TQVXTaskDialog::DoCommonButtonClick(TObject* sender, TQVXTaskDialogCommonButton button,
                                         bool& noCloseDialog) {
    if (OnCommonButtonClick)
        OnCommonButtonClick(sender, button, noCloseDialog);
}

} // namespace qvx
