/*
 * A single-line edit box over the system EDIT class. Read-only and the maximum length are kept in
 * fields, so they hold across window creation. CreateParams puts read-only into the style and
 * HandleCreated sends the length limit, while the setters send the same messages only when a
 * window exists. OnChange fires through Change: from EN_CHANGE while there is a window, and from
 * CM_TEXTCHANGED while there is none, so each change is reported once.
 */
#include <platform/controls/Edit.h>

#include <platform/base/Exceptions.h>

namespace qvx {

const TMessageMap& TEdit::ClassMessageMap() {
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {
                                     QVX_MESSAGE(CN_COMMAND, TEdit, CNCommand),
                                     QVX_MESSAGE(CM_TEXTCHANGED, TEdit, CMTextChanged),
                                 });
    return map;
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
}

void TEdit::CreateParams(TCreateParams& params) const {
    TWinControl::CreateParams(params);
    params.Style |= ES_AUTOHSCROLL | ES_LEFT;
    if (m_readOnly)
        params.Style |= ES_READONLY;
    params.ExStyle |= WS_EX_CLIENTEDGE;
    params.WindowClass = &TWindowClassOf<TEdit>::Instance(L"QVXEdit", L"EDIT", 0);
}

// Applies the stored limit to each new window; an m_maxLength of 0 sends 0, which the header calls
// no limit.
void TEdit::HandleCreated() {
    ::SendMessageW(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(m_maxLength), 0);
}

void TEdit::SetReadOnly(bool readOnly) {
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    if (HandleAllocated())
        ::SendMessageW(Handle(), EM_SETREADONLY, readOnly, 0);
}

void TEdit::SetMaxLength(int maxLength) {
    if (maxLength < 0)
        throw EInvalidOperation(u"An edit box's maximum length cannot be negative (" +
                                IntToStr(maxLength) + u")");
    if (maxLength == m_maxLength)
        return;
    m_maxLength = maxLength;
    if (HandleAllocated())
        ::SendMessageW(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength), 0);
}

void TEdit::SelectAll() {
    // Start 0 and end -1 select the whole text; without a window nothing happens.
    if (HandleAllocated())
        ::SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

// Without a window there is no selection, so 0; with one, the selection is read back from the
// window on each call.
int TEdit::GetSelStart() const {
    if (!HandleAllocated())
        return 0;
    DWORD start = 0, end = 0;
    ::SendMessageW(const_cast<TEdit*>(this)->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

int TEdit::GetSelLength() const {
    if (!HandleAllocated())
        return 0;
    DWORD start = 0, end = 0;
    ::SendMessageW(const_cast<TEdit*>(this)->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    // For a selection from 3 to 8 the length is 8 - 3 = 5.
    return static_cast<int>(end - start);
}

void TEdit::Change() {
    OnChange.Fire(this);
}

void TEdit::CNCommand(TMessage& message) {
    // The user's typing, and the program's SetText through the window.
    if (TWMCommand(message).NotifyCode == EN_CHANGE && HandleAllocated())
        Change();
}

void TEdit::CMTextChanged(TMessage&) {
    // Without a window no EN_CHANGE comes: the program's change is told here.
    if (!HandleAllocated())
        Change();
}

} // namespace qvx
