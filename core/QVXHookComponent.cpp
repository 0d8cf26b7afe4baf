#include <core/QVXHookComponent.h>

#include <core/QVXObjectList.h>
#include <platform/controls/Barrier.h>

#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qvx {

namespace {

void DebugOutput(const String& text) {
    OutputDebugStringW(AsWide(text));
}

} // namespace

// One per hooked window: the window procedure it replaced and the components attached.
class TCtlHook : public TObject {
public:
    QVX_CLASS_NAME(TCtlHook)
    explicit TCtlHook(HWND control) : m_control(control) {}
    ~TCtlHook() override;

    HWND Control() const noexcept { return m_control; }
    // Whether the hook's procedure is in the window's chain of procedures.
    bool Hooked() const noexcept { return m_oldWndProc != nullptr; }
    bool Contains(const TQVXCustomHookComponent* component) const noexcept {
        return m_hooks.IndexOf(component) >= 0;
    }
    void AddComponent(TQVXCustomHookComponent* component);
    void RemoveComponent(TQVXCustomHookComponent* component);
    bool Empty() const noexcept { return m_hooks.GetCount() == 0; }
    // Out of the list (its window is gone, or it is empty and out of the window's chain) and
    // no message of it is still being handled: it can go.
    bool Finished() const noexcept { return m_retired && m_running == 0; }

    static LRESULT CALLBACK WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    LRESULT Dispatch(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    void ControlGone();
    void Unhook() noexcept;

    TQVXObjectList m_hooks; // components, not owned
    HWND m_control;
    WNDPROC m_oldWndProc = nullptr;
    bool m_destroying = false;
    int m_running = 0; // messages of the window being handled, nested
    bool m_retired = false;
    friend class TQVXHookList;
};

// The process-wide list of window records, created by the first activation. Records are found
// by window handle; the record of a destroyed window is freed once its last message is done.
class TQVXHookList {
public:
    TQVXHookList() = default;
    TQVXHookList(const TQVXHookList&) = delete;
    TQVXHookList& operator=(const TQVXHookList&) = delete;
    ~TQVXHookList() {
        // Records first, while the list can still be asked for them.
        auto records = std::move(m_records);
        records.clear();
        m_gone.clear();
    }

    TCtlHook* Find(HWND control) const {
        if (control == nullptr)
            return nullptr;
        const auto it = m_records.find(control);
        return it == m_records.end() ? nullptr : it->second.get();
    }
    TCtlHook* FindOrAdd(HWND control) {
        auto& slot = m_records[control];
        if (!slot)
            slot = std::make_unique<TCtlHook>(control);
        return slot.get();
    }
    // Takes the record out of the list: its window is destroyed (the handle may name a new
    // window from now on, which gets a record of its own), or nothing is left of it to keep.
    // It is freed once its last message is done.
    void Retire(TCtlHook* record) {
        const auto it = m_records.find(record->Control());
        if (it == m_records.end() || it->second.get() != record)
            return;
        record->m_retired = true;
        m_gone.push_back(std::move(it->second));
        m_records.erase(it);
        FreeFinished();
    }
    void FreeFinished() {
        if (!m_gone.empty())
            std::erase_if(
                m_gone, [](const std::unique_ptr<TCtlHook>& record) { return record->Finished(); });
    }
    int Count() const noexcept { return static_cast<int>(m_records.size() + m_gone.size()); }

private:
    std::unordered_map<HWND, std::unique_ptr<TCtlHook>> m_records;
    std::vector<std::unique_ptr<TCtlHook>> m_gone;
};

namespace {

std::unique_ptr<TQVXHookList>& HookListSlot() {
    // Freed when the program's statics go; a failure then can only be reported.
    struct Holder {
        std::unique_ptr<TQVXHookList> list;
        ~Holder() {
            try {
                list.reset();
            } catch (const std::exception& e) {
                DebugOutput(u"ERROR finalization QVXHookComponent: " + FromUtf8(e.what()));
            } catch (...) {
                DebugOutput(u"ERROR finalization QVXHookComponent: unknown exception");
            }
        }
    };
    static Holder holder;
    return holder.list;
}

TQVXHookList* HookList() {
    return HookListSlot().get();
}

TQVXHookList& HookListNeeded() {
    auto& slot = HookListSlot();
    if (!slot)
        slot = std::make_unique<TQVXHookList>();
    return *slot;
}

WNDPROC CurrentWndProc(HWND window) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

} // namespace

int QVXHookRecordCount() {
    const TQVXHookList* list = HookList();
    return list ? list->Count() : 0;
}

TCtlHook::~TCtlHook() {
    m_destroying = true;
    m_hooks.Clear();
    if (m_control != nullptr && IsWindow(m_control))
        Unhook();
    m_oldWndProc = nullptr;
}

void TCtlHook::AddComponent(TQVXCustomHookComponent* component) {
    m_hooks.Add(static_cast<TObject*>(component));
    if (!Hooked() && m_control != nullptr) {
        m_oldWndProc = CurrentWndProc(m_control);
        SetWindowLongPtrW(m_control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProc));
    }
}

void TCtlHook::RemoveComponent(TQVXCustomHookComponent* component) {
    m_hooks.Remove(static_cast<TObject*>(component));
    if (m_hooks.GetCount() == 0 && Hooked()) {
        // A window that is gone keeps nothing to put back: the saved procedure is dropped.
        if (IsWindow(m_control))
            Unhook();
        else
            m_oldWndProc = nullptr;
    }
}

void TCtlHook::Unhook() noexcept {
    // Only while the hook's procedure is the window's current one. Code that subclassed the
    // window after the hook saved the hook's procedure as its "previous" one and calls it: the
    // hook then stays in the chain and passes every message on, as if it were not there, until
    // the window goes or a component comes back.
    if (CurrentWndProc(m_control) != &WndProc)
        return;
    SetWindowLongPtrW(m_control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldWndProc));
    m_oldWndProc = nullptr;
}

LRESULT CALLBACK TCtlHook::WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ExceptionBarrier(nullptr, LRESULT{0}, [&]() -> LRESULT {
        TQVXHookList* list = HookList();
        TCtlHook* record = list ? list->Find(window) : nullptr;
        if (record == nullptr || !record->Hooked())
            return DefWindowProcW(window, msg, wParam, lParam);
        const LRESULT result = record->Dispatch(window, msg, wParam, lParam);
        // The record of a destroyed window goes when the outermost of its messages is done,
        // which need not be WM_NCDESTROY itself (a handler may destroy its own window).
        list->FreeFinished();
        return result;
    });
}

LRESULT TCtlHook::Dispatch(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    struct TRunning {
        int& depth;
        explicit TRunning(int& d) : depth(d) { ++depth; }
        ~TRunning() { --depth; }
    } running(m_running);

    // A handler may remove any component, the last one included, which puts the old procedure
    // back into the window and clears it here: this message still goes to the procedure saved
    // when it arrived, and to the components attached then that are still attached.
    const WNDPROC oldWndProc = m_oldWndProc;
    std::vector<TQVXCustomHookComponent*> snapshot;
    snapshot.reserve(static_cast<std::size_t>(m_hooks.GetCount()));
    for (std::int32_t i = 0; i < m_hooks.GetCount(); ++i)
        snapshot.push_back(
            static_cast<TQVXCustomHookComponent*>(static_cast<TObject*>(m_hooks.Get(i))));

    TQVXHookMessage message{msg, wParam, lParam, 0};
    bool handled = false;
    if (msg != WM_QUIT && !m_destroying) {
        for (auto it = snapshot.rbegin(); it != snapshot.rend() && !handled; ++it) {
            if (Contains(*it))
                ExceptionBarrier(*it, [&] { (*it)->DoBeforeProcess(message, handled); });
        }
    }
    // A before-handler may have destroyed the window: its procedure is not called for a window
    // that no longer exists.
    if (!handled && m_control == window)
        message.Result =
            CallWindowProcW(oldWndProc, window, message.Msg, message.WParam, message.LParam);
    handled = false;
    for (auto it = snapshot.rbegin(); it != snapshot.rend() && !handled; ++it) {
        if (Contains(*it))
            ExceptionBarrier(*it, [&] { (*it)->DoAfterProcess(message, handled); });
    }
    if (msg == WM_NCDESTROY && m_control == window)
        ControlGone();
    return message.Result;
}

void TCtlHook::ControlGone() {
    // The window is gone: nothing may be put back into it, and its handle may be reused.
    m_oldWndProc = nullptr;
    while (m_hooks.GetCount() > 0) {
        auto* component = static_cast<TQVXCustomHookComponent*>(
            static_cast<TObject*>(m_hooks.Get(m_hooks.GetCount() - 1)));
        m_hooks.Delete(m_hooks.GetCount() - 1);
        component->ControlDestroyed();
    }
    if (TQVXHookList* list = HookList())
        list->Retire(this);
    m_control = nullptr;
}

TQVXCustomHookComponent::TQVXCustomHookComponent(TComponent* owner) : TQVXCustomComponent(owner) {}

TQVXCustomHookComponent::~TQVXCustomHookComponent() {
    m_destroying = true;
    SetControl(nullptr);
}

void TQVXCustomHookComponent::SetActive(bool value) {
    if (value == m_active)
        return;
    if (!value) {
        if (TQVXHookList* list = HookList()) {
            if (TCtlHook* record = list->Find(m_control)) {
                record->RemoveComponent(this);
                // Out of the window's chain, an empty record would never hear of the window's
                // end: it goes now, and the next component makes a new one.
                if (record->Empty() && !record->Hooked())
                    list->Retire(record);
            }
        }
        m_active = false;
        UnhookControl();
    } else {
        m_active = true;
        if (m_control != nullptr) {
            HookListNeeded().FindOrAdd(m_control)->AddComponent(this);
            HookControl();
        }
    }
}

void TQVXCustomHookComponent::SetControl(HWND value) {
    if (value == m_control)
        return;
    const bool wasActive = m_active;
    SetActive(false);
    m_control = value;
    if (value != nullptr)
        SetActive(wasActive);
}

void TQVXCustomHookComponent::ControlDestroyed() {
    // Already out of the record; what is left is the free notification's "Control := nil".
    m_control = nullptr;
    if (m_active) {
        m_active = false;
        UnhookControl();
    }
}

void TQVXCustomHookComponent::DoBeforeProcess(TQVXHookMessage& message, bool& handled) {
    const TQVXHookEvent handler = OnBeforeProcess; // kept alive if the handler replaces itself
    handler.Fire(this, message, handled);
}

void TQVXCustomHookComponent::DoAfterProcess(TQVXHookMessage& message, bool& handled) {
    const TQVXHookEvent handler = OnAfterProcess; // kept alive if the handler replaces itself
    handler.Fire(this, message, handled);
}

TQVXHookComponent::TQVXHookComponent(TComponent* owner) : TQVXCustomHookComponent(owner) {}

void TQVXHookComponent::DoBeforeProcess(TQVXHookMessage& message, bool& handled) {
    TQVXCustomHookComponent::DoBeforeProcess(message, handled);
    const TQVXHookEvent handler = OnMessage; // kept alive if the handler replaces itself
    handler.Fire(this, message, handled);
}

} // namespace qvx
