// The timer pool: many timers on one platform timer (Windows only).
//
//   TQVXTimerInterval     milliseconds, 1..65535
//   TQVXTimerPoolEvent    (Sender, Ident, Counter): the pool's own OnTimer
//   EOutOfResources       the platform refused a timer
//   TQVXTimerItem         one timer: fires every HitValue-th tick of the pool, optionally a
//                         limited number of times (CallCount)
//   TQVXTimerPool         the component: one hidden window with one platform timer running
//                         at MinInterval, and the items in the order they were added
//
// A tick's handlers may add, remove or clear timers: items removed during a tick are unlinked
// at once and freed when the tick has finished, so the running tick never touches freed
// items; a handler that pumps messages cannot start a second tick inside the first; and a
// handler may free the pool itself, after which the tick touches nothing of it. An exception
// from a handler ends the tick and goes to the application object with the pool as Sender
// (platform/controls/Barrier.h); the pool keeps ticking.
#pragma once

#include <core/QVXCustomComponent.h>
#include <platform/system/Handles.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace qvx {

template <typename Owner> struct THiddenWindowOf;

using TQVXTimerInterval = std::uint16_t;
using TQVXTimerPoolEvent =
    TMethod<void(TObject* sender, std::uint16_t ident, std::int32_t counter)>;

QVX_DECLARE_EXCEPTION(EOutOfResources, Exception);

class TQVXTimerPool;

class TQVXTimerItem : public TObject {
public:
    QVX_CLASS_NAME(TQVXTimerItem)
    // Appends itself to list; raises EInvalidOperation "TQVXTimerItem: Invalid Owner or List"
    // without a pool or a list.
    TQVXTimerItem(TQVXTimerPool* owner, std::vector<TQVXTimerItem*>* list, std::uint16_t ident);
    // Takes itself out of its list.
    ~TQVXTimerItem() override;

    // One firing: counts, disables itself when Counter reaches CallCount, then calls OnTimer
    // or else the pool's OnTimer. Nothing while disabled.
    void Timer();

    std::int32_t GetCallCount() const noexcept { return m_callCount; }
    // -1 is unlimited (lower values become -1); 0 also disables the item.
    void SetCallCount(std::int32_t value);
    std::int32_t GetCounter() const noexcept { return m_counter; }
    bool GetEnabled() const noexcept { return m_enabled; }
    // Enabling is refused while CallCount is 0; a change resets Counter.
    void SetEnabled(bool value);
    std::uint16_t GetInterval() const noexcept { return m_interval; }
    // 0 means MinInterval; a value that is not a multiple of MinInterval is ignored. A change
    // resets Counter.
    void SetInterval(std::uint16_t value);
    std::uint16_t GetIdent() const noexcept { return m_ident; }
    // The interval in pool ticks.
    std::int32_t GetHitValue() const noexcept { return m_internal; }

    TNotifyEvent OnTimer;

private:
    friend class TQVXTimerPool;
    std::int32_t m_callCount = -1;
    std::int32_t m_counter = 0;
    bool m_enabled = true;
    std::uint16_t m_ident;
    std::uint16_t m_interval = 1000;
    std::int32_t m_internal = 0;
    std::vector<TQVXTimerItem*>* m_list;
    TQVXTimerPool* m_owner;
};

class TQVXTimerPool : public TQVXCustomComponent {
public:
    QVX_CLASS_NAME(TQVXTimerPool)
    // MinInterval 1000.
    explicit TQVXTimerPool(TComponent* owner);
    // The run-time constructor with its own minimum interval (0 counts as 1).
    TQVXTimerPool(TComponent* owner, TQVXTimerInterval minInterval);
    ~TQVXTimerPool() override;

    // Raises Exception for an Ident already in the pool, and "Interval not compatible with
    // MinInterval property!" unless interval is a multiple of MinInterval and not below it.
    // Restarts the platform timer, so every item counts anew; returns the item's index.
    int AddTimer(std::uint16_t ident, std::uint16_t interval, TNotifyEvent callProc);
    int AddTimerExt(std::uint16_t ident, std::uint16_t interval, std::int32_t callCount,
                    bool enabled, TNotifyEvent callProc);
    // Frees the item (an unknown ident is ignored); the last one stops the platform timer.
    void RemoveTimer(std::uint16_t ident);
    // Stops the platform timer and frees every item.
    void ClearTimers();
    int IndexOf(std::uint16_t ident) const noexcept;
    TQVXTimerItem* GetTimer(std::uint16_t ident) const noexcept;
    bool HasTimerProc() const noexcept { return OnTimer.Assigned(); }

    int GetActiveTimers() const noexcept;
    int GetCount() const noexcept { return static_cast<int>(m_list.size()); }
    TQVXTimerItem* GetItem(int index) const { return m_list.at(static_cast<std::size_t>(index)); }
    TQVXTimerInterval GetMinInterval() const noexcept { return m_interval; }
    // Takes effect only while the component is being loaded; at run time the value stays as
    // constructed.
    void SetMinInterval(TQVXTimerInterval value);
    // Whether the platform timer runs.
    bool GetActive() const noexcept { return m_active; }
    // The tick counter: 1 after a restart, one more after every tick.
    std::int32_t GetTickCounter() const noexcept { return m_pCounter; }
    // The hidden window that receives the platform timer; null until the first timer.
    HWND GetHandle() const noexcept { return m_window.Get(); }

    TQVXTimerPoolEvent OnTimer;

protected:
    // One tick of the platform timer, as the hidden window receives it.
    void TimerTick();
    // Starts (true) or stops (false) the platform timer.
    void UpdateTimer(bool start);

private:
    friend class TQVXTimerItem;
    friend struct THiddenWindowOf<TQVXTimerPool>;
    bool HiddenWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Fires the items due; stops as soon as a handler has freed the pool.
    void Tick(const TAliveToken& alive);
    void ReleaseItem(TQVXTimerItem* item);
    void CreateWindowNeeded();
    void FreeRemoved();

    bool m_active = false;
    bool m_flag = false; // a tick is running
    TWindowHandle m_window;
    std::int32_t m_pCounter = 0;
    TQVXTimerInterval m_interval = 1000;
    std::vector<TQVXTimerItem*> m_list;
    std::uint8_t m_update = 0;
    std::vector<TQVXTimerItem*> m_removed; // unlinked during a tick, freed after it
};

} // namespace qvx
