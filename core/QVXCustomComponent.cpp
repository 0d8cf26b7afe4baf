/*
 * Ends update batches and raises OnChange: EndUpdate closes one nesting level, and Change fires
 * OnChange only when no batch is open.
 */
#include <core/QVXCustomComponent.h>

namespace qvx {

TQVXCustomComponent::TQVXCustomComponent(TComponent* owner) : TComponent(owner) {}

void TQVXCustomComponent::EndUpdate(bool change) {
    // An unmatched EndUpdate leaves the count at zero instead of wrapping the unsigned counter.
    if (m_updateCount > 0)
        --m_updateCount;
    if (m_updateCount == 0 && change)
        Change();
}

void TQVXCustomComponent::Change() {
    if (!IsUpdating())
        OnChange.Fire(this);
}

void TQVXCustomComponent::Changed(TObject*) {
    Change();
}

} // namespace qvx
