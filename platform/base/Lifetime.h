// Whether an object still exists, for code that calls out while the object's own code is on
// the stack (an event handler, a window message) and must not touch it if the call freed it.
//
//   TLifetime     held by the object: ends when the object is destroyed
//   TAliveToken   a copyable observer: Alive() stays true until the lifetime ends
//   TScopedValue  gives a variable a value for the length of a scope, and the old one back
//                 however the scope ends (a re-entrance flag, a "being built" state)
//
// Take a token before the call, test it after: TAliveToken alive = object.AliveToken();
// Fire(...); if (!alive.Alive()) return;
#pragma once

#include <memory>
#include <utility>

namespace qvx {

class TAliveToken {
public:
    TAliveToken() = default;
    bool Alive() const noexcept { return m_alive && *m_alive; }
    explicit operator bool() const noexcept { return Alive(); }

private:
    friend class TLifetime;
    explicit TAliveToken(std::shared_ptr<const bool> alive) : m_alive(std::move(alive)) {}
    std::shared_ptr<const bool> m_alive;
};

class TLifetime {
public:
    TLifetime() : m_alive(std::make_shared<bool>(true)) {}
    TLifetime(const TLifetime&) = delete;
    TLifetime& operator=(const TLifetime&) = delete;
    ~TLifetime() { *m_alive = false; }

    TAliveToken Token() const { return TAliveToken(m_alive); }

private:
    std::shared_ptr<bool> m_alive;
};

template <typename T> class TScopedValue {
public:
    TScopedValue(T& slot, T value) : m_slot(slot), m_old(std::exchange(slot, std::move(value))) {}
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;
    ~TScopedValue() { m_slot = std::move(m_old); }

private:
    T& m_slot;
    T m_old;
};

} // namespace qvx
