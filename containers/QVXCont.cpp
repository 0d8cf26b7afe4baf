#include <containers/QVXCont.h>

#include <memory>

namespace qvx {

TQVXContainer::TQVXContainer(TComponent* owner)
    : TQVXBaseController(owner), m_waveList(new TQVXWaveList(this)),
      m_stringList(new TQVXStringList(this)) {
    m_waveList->OnChange = MakeMethod<TNotifyEvent>(this, &TQVXContainer::Changed);
    m_stringList->OnChange = MakeMethod<TNotifyEvent>(this, &TQVXContainer::Changed);
}

TQVXContainer::~TQVXContainer() {
    // The lists are owned components, freed after this body: unhooked first, so that their
    // last notifications do not reach a container that is half gone.
    m_waveList->OnChange = nullptr;
    m_stringList->OnChange = nullptr;
}

void TQVXContainer::SetWaveList(const TQVXWaveList* list) {
    m_waveList->Assign(list);
}

void TQVXContainer::SetStringList(const TQVXStringList* list) {
    m_stringList->Assign(list);
}

void TQVXContainer::Changed(TObject* sender) {
    if (IsDesigning()) {
        TQVXContainer& global = GlobalContainer();
        if (&global != this) {
            if (sender == m_waveList)
                global.GetWaveList()->Assign(m_waveList);
            else if (sender == m_stringList)
                global.GetStringList()->Assign(m_stringList);
        }
    }
    TQVXBaseController::Changed(sender);
}

TQVXContainer& GlobalContainer() {
    static const std::unique_ptr<TQVXContainer> container =
        std::make_unique<TQVXContainer>(nullptr);
    return *container;
}

} // namespace qvx
