/*
 * Implements change links and the controller that tells them of changes. RegisterChanges points a
 * link's Sender at the controller and appends it, and UnRegisterChanges undoes both. Change fires
 * the controller's own OnChange before it calls each registered link. Each side's destructor
 * unregisters, so neither keeps a pointer to the other once it is gone.
 */
#include <containers/QVXBaseController.h>

#include <algorithm>

namespace qvx {

// --- TQVXChangeLink --------------------------------------------------------------------------

TQVXChangeLink::~TQVXChangeLink() {
    // This is null once the controller has unregistered the link, which the controller's
    // destructor does for every link.
    if (m_sender)
        m_sender->UnRegisterChanges(this);
}

void TQVXChangeLink::Change() {
    OnChange.Fire(m_sender);
}

// --- TQVXBaseController ----------------------------------------------------------------------

TQVXBaseController::TQVXBaseController(TComponent* owner) : TQVXCustomComponent(owner) {}

TQVXBaseController::~TQVXBaseController() {
    while (!m_clients.empty())
        UnRegisterChanges(m_clients.back());
    // This is set only after the list is empty, so any later UnRegisterChanges call returns at
    // once.
    m_clientsGone = true;
}

void TQVXBaseController::RegisterChanges(TQVXChangeLink* link) {
    if (!link)
        return;
    link->SetSender(this);
    m_clients.push_back(link);
}

void TQVXBaseController::UnRegisterChanges(TQVXChangeLink* link) {
    if (m_clientsGone)
        return;
    const auto found = std::find(m_clients.begin(), m_clients.end(), link);
    if (found == m_clients.end())
        return;
    m_clients.erase(found);
    link->SetSender(nullptr);
}

void TQVXBaseController::Change() {
    if (IsUpdating() || IsLoading())
        return;
    TQVXCustomComponent::Change();
    // A snapshot: handlers may change the registrations while the links are told.
    const std::vector<TQVXChangeLink*> links = m_clients;
    for (TQVXChangeLink* link : links) {
        if (std::find(m_clients.begin(), m_clients.end(), link) != m_clients.end())
            link->Change();
    }
}

} // namespace qvx
