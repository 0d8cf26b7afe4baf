#include <core/QVXTimerPool.h>

#include <platform/controls/Barrier.h>
#include <platform/controls/WindowClass.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace qvx {

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr wchar_t kWindowClass[] = L"QVXTimerPoolWindow";

std::int32_t NextCount(std::int32_t value) {
    return value == INT_MAX ? 0 : value + 1;
}

} // namespace

// --- TQVXTimerItem ---------------------------------------------------------------------------

TQVXTimerItem::TQVXTimerItem(TQVXTimerPool* owner, std::vector<TQVXTimerItem*>* list,
                             std::uint16_t ident)
    : m_ident(ident), m_list(list), m_owner(owner) {
    if (owner == nullptr || list == nullptr)
        throw EInvalidOperation(FromUtf8(ClassName()) + u": Invalid Owner or List");
    m_internal = m_interval / owner->GetMinInterval();
    list->push_back(this);
}

TQVXTimerItem::~TQVXTimerItem() {
    if (m_list != nullptr) {
        auto it = std::find(m_list->begin(), m_list->end(), this);
        if (it != m_list->end())
            m_list->erase(it);
    }
}

void TQVXTimerItem::Timer() {
    if (!m_enabled)
        return;
    m_counter = NextCount(m_counter);
    if (m_counter == m_callCount)
        m_enabled = false; // directly: the counter is kept
    // Copies: a handler may remove this item, which clears the handler while it runs.
    if (const TNotifyEvent handler = OnTimer) {
        handler(m_owner);
    } else if (const TQVXTimerPoolEvent poolHandler = m_owner->OnTimer) {
        poolHandler(m_owner, m_ident, m_counter);
    }
}

void TQVXTimerItem::SetCallCount(std::int32_t value) {
    m_callCount = value < -1 ? -1 : value;
    if (m_callCount == 0)
        m_enabled = false;
}

void TQVXTimerItem::SetEnabled(bool value) {
    if (value == m_enabled || (value && m_callCount == 0))
        return;
    m_enabled = value;
    m_counter = 0;
}

void TQVXTimerItem::SetInterval(std::uint16_t value) {
    const TQVXTimerInterval minimum = m_owner->GetMinInterval();
    if (value == 0)
        value = minimum;
    if (value == m_interval || value % minimum != 0)
        return;
    m_interval = value;
    m_internal = value / minimum;
    m_counter = 0;
}

// --- TQVXTimerPool ---------------------------------------------------------------------------

TQVXTimerPool::TQVXTimerPool(TComponent* owner) : TQVXTimerPool(owner, 1000) {}

TQVXTimerPool::TQVXTimerPool(TComponent* owner, TQVXTimerInterval minInterval)
    : TQVXCustomComponent(owner), m_interval(minInterval == 0 ? 1 : minInterval) {}

TQVXTimerPool::~TQVXTimerPool() {
    try {
        ClearTimers();
    } catch (...) {
        // A destructor cannot report; the window goes below all the same.
    }
    FreeRemoved();
    // The window may be handling this pool's tick right now (a handler freed the pool): it
    // must no longer find the pool. It is destroyed with its owner.
    if (m_window.Valid())
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
}

void TQVXTimerPool::SetMinInterval(TQVXTimerInterval) {
    // Components are not streamed from a form design here, so there is no loading state in
    // which the value could change.
}

int TQVXTimerPool::IndexOf(std::uint16_t ident) const noexcept {
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        if (m_list[i]->m_ident == ident)
            return static_cast<int>(i);
    }
    return -1;
}

TQVXTimerItem* TQVXTimerPool::GetTimer(std::uint16_t ident) const noexcept {
    const int index = IndexOf(ident);
    return index >= 0 ? m_list[static_cast<std::size_t>(index)] : nullptr;
}

int TQVXTimerPool::GetActiveTimers() const noexcept {
    return static_cast<int>(
        std::count_if(m_list.begin(), m_list.end(), [](auto* item) { return item->m_enabled; }));
}

int TQVXTimerPool::AddTimer(std::uint16_t ident, std::uint16_t interval, TNotifyEvent callProc) {
    if (IndexOf(ident) >= 0)
        throw Exception(u"Timer " + IntToStr(ident) + u" already exists in the pool");
    if (interval < m_interval || interval % m_interval != 0)
        throw Exception(u"Interval not compatible with MinInterval property!");
    auto item = std::make_unique<TQVXTimerItem>(this, &m_list, ident);
    TQVXTimerItem* added = item.release(); // the list holds it now
    added->SetInterval(interval);
    added->OnTimer = std::move(callProc);
    UpdateTimer(true);
    return IndexOf(ident);
}

int TQVXTimerPool::AddTimerExt(std::uint16_t ident, std::uint16_t interval, std::int32_t callCount,
                               bool enabled, TNotifyEvent callProc) {
    const int index = AddTimer(ident, interval, std::move(callProc));
    TQVXTimerItem* item = m_list[static_cast<std::size_t>(index)];
    item->SetCallCount(callCount);
    item->SetEnabled(enabled);
    return index;
}

void TQVXTimerPool::ReleaseItem(TQVXTimerItem* item) {
    item->m_enabled = false;
    item->OnTimer = nullptr;
    if (m_flag) {
        // A tick is running over these items: unlink now, free when it is done.
        auto it = std::find(m_list.begin(), m_list.end(), item);
        if (it != m_list.end())
            m_list.erase(it);
        item->m_list = nullptr;
        m_removed.push_back(item);
    } else {
        delete item;
    }
}

void TQVXTimerPool::FreeRemoved() {
    std::vector<TQVXTimerItem*> removed;
    removed.swap(m_removed);
    for (TQVXTimerItem* item : removed)
        delete item;
}

void TQVXTimerPool::RemoveTimer(std::uint16_t ident) {
    TQVXTimerItem* item = GetTimer(ident);
    if (item == nullptr)
        return;
    m_update = 1;
    ReleaseItem(item);
    m_update = 0;
    if (m_list.empty())
        UpdateTimer(false);
}

void TQVXTimerPool::ClearTimers() {
    UpdateTimer(false);
    while (!m_list.empty())
        ReleaseItem(m_list.back());
}

void TQVXTimerPool::CreateWindowNeeded() {
    if (m_window.Valid())
        return;
    m_window.Reset(THiddenWindowOf<TQVXTimerPool>::Make(kWindowClass, this));
    if (!m_window.Valid())
        throw EOutOfResources(u"Not enough timers available");
}

void TQVXTimerPool::UpdateTimer(bool start) {
    m_active = false;
    if (!m_window.Valid() && !start)
        return; // nothing was ever started
    CreateWindowNeeded();
    KillTimer(m_window, kTimerId);
    if (start && GetActiveTimers() > 0) {
        if (SetTimer(m_window, kTimerId, m_interval, nullptr) == 0)
            throw EOutOfResources(u"Not enough timers available");
        m_pCounter = 1;
        m_active = true;
    }
}

void TQVXTimerPool::Tick(const TAliveToken& alive) {
    if (m_update != 0)
        return;
    // Handlers may add, remove or clear items: walk the items of this tick's start, skipping
    // those removed meanwhile (they stay allocated until the tick is over). A handler may also
    // free the pool, and the items with it.
    const std::vector<TQVXTimerItem*> items = m_list;
    const std::int32_t counter = m_pCounter;
    for (TQVXTimerItem* item : items) {
        if (item->m_list == nullptr || !item->m_enabled || item->m_internal <= 0)
            continue;
        if (counter % item->m_internal == 0) {
            item->Timer();
            if (!alive)
                return;
        }
    }
    m_pCounter = NextCount(m_pCounter);
}

void TQVXTimerPool::TimerTick() {
    if (m_flag)
        return;
    const TAliveToken alive = AliveToken();
    m_flag = true;
    ExceptionBarrier(this, [&] { Tick(alive); });
    if (!alive)
        return;
    m_flag = false;
    FreeRemoved();
}

bool TQVXTimerPool::HiddenWindowMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    if (msg != WM_TIMER || wParam != kTimerId)
        return false;
    TimerTick();
    result = 0;
    return true;
}

} // namespace qvx
