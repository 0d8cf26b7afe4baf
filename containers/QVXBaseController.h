// Change links and the controller base of the resource containers.
//
//   TQVXChangeLink       a client's hook into a controller: told of every change it reports
//   TQVXBaseController   a component that keeps a list of change links and tells them, in
//                        the order they registered, after its own OnChange; it also carries
//                        the loading and designing states the containers consult
#pragma once

#include <core/QVXCustomComponent.h>

#include <vector>

namespace qvx {

class TQVXBaseController;

class TQVXChangeLink : public TObject {
public:
    QVX_CLASS_NAME(TQVXChangeLink)
    TQVXChangeLink() = default;
    // Unregisters from the controller it is registered with.
    ~TQVXChangeLink() override;

    // The controller this link is registered with, or null.
    TQVXBaseController* GetSender() const noexcept { return m_sender; }
    void SetSender(TQVXBaseController* sender) noexcept { m_sender = sender; }

    // Calls OnChange(Sender) when assigned.
    virtual void Change();

    TNotifyEvent OnChange;

private:
    TQVXBaseController* m_sender = nullptr;
};

class TQVXBaseController : public TQVXCustomComponent {
public:
    QVX_CLASS_NAME(TQVXBaseController)
    explicit TQVXBaseController(TComponent* owner);
    // Unregisters the links from the last to the first; the links stay alive.
    ~TQVXBaseController() override;

    // Ignored for null; sets the link's Sender and appends it.
    void RegisterChanges(TQVXChangeLink* link);
    // Removes the first registered occurrence and clears its Sender; nothing when absent.
    void UnRegisterChanges(TQVXChangeLink* link);
    int ClientCount() const noexcept { return static_cast<int>(m_clients.size()); }

    // Silent while updating or loading; otherwise OnChange, then every link in registration
    // order. A link handler may register or unregister links: those it removes are skipped,
    // those it adds wait for the next change.
    void Change() override;

    // Loading: set by whoever streams the component in (BeginLoading ... Loaded). The platform
    // has no component state of its own yet, so the containers keep theirs here.
    bool IsLoading() const noexcept { return m_loading; }
    void BeginLoading() noexcept { m_loading = true; }
    virtual void Loaded() { m_loading = false; }
    // Designing: set by a form designer that hosts the component.
    bool IsDesigning() const noexcept { return m_designing; }
    void SetDesigning(bool designing) noexcept { m_designing = designing; }

private:
    std::vector<TQVXChangeLink*> m_clients;
    bool m_clientsGone = false;
    bool m_loading = false;
    bool m_designing = false;
};

} // namespace qvx
