/*
 * Keeps one update flag: Change raises OnChange only outside an update, and EndUpdate may raise it
 * afterwards.
 */
#include <core/QVXObject.h>

namespace qvx {

TQVXObject::TQVXObject(TPersistent* owner) : m_owner(owner) {}

void TQVXObject::EndUpdate(bool change) {
    m_update = 0;
    if (change)
        Change();
}

void TQVXObject::Change() {
    if (m_update != 1)
        OnChange.Fire(this);
}

void TQVXObject::Changed(TObject*) {
    Change();
}

} // namespace qvx
