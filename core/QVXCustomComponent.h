// TQVXCustomComponent: base of the library's non-visual components (nesting BeginUpdate /
// EndUpdate batches OnChange), and the marker interface IQVXComponent.
#pragma once

#include <platform/base/Classes.h>

#include <cstdint>

namespace qvx {

// Marker of library components; holding or dropping it never frees the component.
class IQVXComponent {
public:
    static constexpr const char* IID = "{F8D333DC-E875-490D-913E-88E9B7E81676}";

protected:
    ~IQVXComponent() = default;
};

class TQVXCustomComponent : public TComponent, public IQVXComponent {
public:
    QVX_CLASS_NAME(TQVXCustomComponent)
    explicit TQVXCustomComponent(TComponent* owner);

    void BeginUpdate() noexcept { ++m_updateCount; }
    // Closes one level; at depth 0 with change set, raises OnChange (even when unmatched).
    void EndUpdate(bool change);
    bool IsUpdating() const noexcept { return m_updateCount != 0; }

    virtual void Change();
    virtual void Changed(TObject* sender);

    TNotifyEvent OnChange;

private:
    std::uint16_t m_updateCount = 0;
};

// True when the object is a library component.
inline bool SupportsQVXComponent(const TObject* object) {
    return dynamic_cast<const IQVXComponent*>(object) != nullptr;
}

} // namespace qvx
