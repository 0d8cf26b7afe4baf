#include <core/QVXHookComponent.h>

#include <core/QVXObjectList.h>

#include <exception>
#include <memory>
#include <vector>

namespace qvx {

namespace {

void DebugOutput(const String& text) {
    OutputDebugStringW(AsWide(text));
}

void ReportHandlerError(const char* what) {
    DebugOutput(u"QVXHookComponent: a message handler failed: " + FromUtf8(what));
}

} // namespace

// One per hooked window: the window procedure it replaced and the components attached.
class TCtlHook : public TObject {
public:
    QVX_CLASS_NAME(TCtlHook)
    explicit TCtlHook(HWND control) : m_control(control) {}
    ~TCtlHook() override;

    HWND Control() const noexcept { return m_control; }
    bool Hooked() const noexcept { return m_oldWndProc != nullptr; }
    bool Contains(const TQVXCustomHookComponent* component) const noexcept {
        return m_hooks.IndexOf(component) >= 0;
    }
    void AddComponent(TQVXCustomHookComponent* component);
    void RemoveComponent(TQVXCustomHookComponent* component);

    static LRESULT CALLBACK WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    LRESULT Dispatch(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    void ControlGone();

    TQVXObjectList m_hooks; // components, not owned
    HWND m_control;
    WNDPROC m_oldWndProc = nullptr;
    bool m_destroying = false;
};

// The process-wide list of window records, created by the first activation.
class TQVXHookList {
public:
    TQVXHookList() {
        // The list owns its records: its delete notification destroys them.
        m_ctlHooks.OnDelete = [](TObject*, void*& item) {
            delete static_cast<TCtlHook*>(static_cast<TObject*>(item));
            item = nullptr;
        };
    }
    TQVXHookList(const TQVXHookList&) = delete;
    TQVXHookList& operator=(const TQVXHookList&) = delete;
    ~TQVXHookList() { m_ctlHooks.Clear(); }

    TCtlHook* Find(HWND control) const {
        if (control == nullptr)
            return nullptr;
        for (std::int32_t i = 0; i < m_ctlHooks.GetCount(); ++i) {
            auto* record = static_cast<TCtlHook*>(static_cast<TObject*>(m_ctlHooks.Get(i)));
            if (record->Control() == control)
                return record;
        }
        return nullptr;
    }
    TCtlHook* FindOrAdd(HWND control) {
        TCtlHook* record = Find(control);
        if (record == nullptr) {
            auto created = std::make_unique<TCtlHook>(control);
            m_ctlHooks.Add(static_cast<TObject*>(created.get()));
            record = created.release();
        }
        return record;
    }
    int Count() const noexcept { return m_ctlHooks.GetCount(); }

private:
    TQVXObjectList m_ctlHooks;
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

} // namespace

int QVXHookRecordCount() {
    const TQVXHookList* list = HookList();
    return list ? list->Count() : 0;
}

TCtlHook::~TCtlHook() {
    m_destroying = true;
    m_hooks.Clear();
    if (Hooked() && IsWindow(m_control))
        SetWindowLongPtrW(m_control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldWndProc));
    m_oldWndProc = nullptr;
}

void TCtlHook::AddComponent(TQVXCustomHookComponent* component) {
    m_hooks.Add(static_cast<TObject*>(component));
    if (!Hooked() && m_control != nullptr) {
        m_oldWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_control, GWLP_WNDPROC));
        SetWindowLongPtrW(m_control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProc));
    }
}

void TCtlHook::RemoveComponent(TQVXCustomHookComponent* component) {
    m_hooks.Remove(static_cast<TObject*>(component));
    if (m_hooks.GetCount() == 0 && Hooked()) {
        // A window that is gone keeps nothing to put back: the saved procedure is dropped.
        if (IsWindow(m_control))
            SetWindowLongPtrW(m_control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldWndProc));
        m_oldWndProc = nullptr;
    }
}

LRESULT CALLBACK TCtlHook::WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    try {
        TQVXHookList* list = HookList();
        TCtlHook* record = list ? list->Find(window) : nullptr;
        if (record == nullptr || !record->Hooked())
            return DefWindowProcW(window, msg, wParam, lParam);
        return record->Dispatch(window, msg, wParam, lParam);
    } catch (const std::exception& e) {
        ReportHandlerError(e.what());
    } catch (...) {
        ReportHandlerError("unknown exception");
    }
    return 0;
}

LRESULT TCtlHook::Dispatch(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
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
            if (!Contains(*it))
                continue;
            try {
                (*it)->DoBeforeProcess(message, handled);
            } catch (const std::exception& e) {
                ReportHandlerError(e.what());
            } catch (...) {
                ReportHandlerError("unknown exception");
            }
        }
    }
    if (!handled)
        message.Result =
            CallWindowProcW(oldWndProc, window, message.Msg, message.WParam, message.LParam);
    handled = false;
    for (auto it = snapshot.rbegin(); it != snapshot.rend() && !handled; ++it) {
        if (!Contains(*it))
            continue;
        try {
            (*it)->DoAfterProcess(message, handled);
        } catch (const std::exception& e) {
            ReportHandlerError(e.what());
        } catch (...) {
            ReportHandlerError("unknown exception");
        }
    }
    if (msg == WM_NCDESTROY)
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
            if (TCtlHook* record = list->Find(m_control))
                record->RemoveComponent(this);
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
