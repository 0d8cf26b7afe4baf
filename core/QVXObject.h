// TQVXObject: base of the library's persistent sub-objects (an owner, OnChange, and a
// non-nesting update flag that batches changes into one OnChange).
#pragma once

#include <platform/base/Classes.h>

#include <cstdint>

namespace qvx {

class TQVXObject : public TPersistent {
public:
    QVX_CLASS_NAME(TQVXObject)
    explicit TQVXObject(TPersistent* owner);

    TPersistent* Owner() const noexcept { return m_owner; }

    // Updates do not nest: a second BeginUpdate changes nothing, the first EndUpdate closes.
    void BeginUpdate() noexcept { m_update = 1; }
    void EndUpdate(bool change);
    bool IsUpdating() const noexcept { return m_update != 0; }

    virtual String GetSetStr() const { return String(); }

    // Raises OnChange unless an update is open.
    virtual void Change();
    // Fits an OnChange of a sub-object, so that its changes reach this object's OnChange.
    virtual void Changed(TObject* sender);

    TNotifyEvent OnChange;

private:
    TPersistent* m_owner;
    std::uint8_t m_update = 0;
};

} // namespace qvx
