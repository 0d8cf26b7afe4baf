// The edit box (Windows only).
//
//   TEdit   a single-line edit box: its text, read-only, a maximum length, selection, and
//           OnChange after every change of the text
#pragma once

#include <platform/controls/Controls.h>

namespace qvx {

class TEdit : public TWinControl {
public:
    QVX_CLASS_NAME(TEdit)
    // 121 x 21, sunken, a tab stop, clWindow.
    explicit TEdit(TComponent* owner);

    bool GetReadOnly() const noexcept { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Characters the user may type; 0 is no limit. Below 0 raises EInvalidOperation.
    int GetMaxLength() const noexcept { return m_maxLength; }
    void SetMaxLength(int maxLength);

    void SelectAll();
    int GetSelStart() const;
    int GetSelLength() const;

    TNotifyEvent OnChange;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    void HandleCreated() override;
    virtual void Change();
    void CNCommand(TMessage& message);
    void CMTextChanged(TMessage& message);

private:
    bool m_readOnly = false;
    int m_maxLength = 0;
};

} // namespace qvx
