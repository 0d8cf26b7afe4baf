// Method values: the event type of the library.
//
//   TMethod<R(Args...)>   an event slot; empty (unassigned), bound to an object's member
//                          function, or holding any callable.
//   TNotifyEvent          the common (Sender) event.
//
// Two method values bound with MakeMethod compare equal when they name the same member function
// of the same object, as the library's receiver lists need.  Values holding a plain callable
// compare equal only to copies of themselves.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace qvx {

class TObject;

template <typename Signature> class TMethod;

template <typename R, typename... Args> class TMethod<R(Args...)> {
public:
    TMethod() = default;
    TMethod(std::nullptr_t) {}

    // Any callable; identity is the callable held (copies of this value compare equal).
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TMethod> &&
                                                      std::is_invocable_r_v<R, F&, Args...>>>
    TMethod(F&& callable)
        : m_call(std::make_shared<std::function<R(Args...)>>(std::forward<F>(callable))) {}

    // Bound member function: compares by (object, member).
    template <typename T, typename M> static TMethod Bind(T* object, M member) {
        static_assert(sizeof(M) <= sizeof(Code), "member function pointer too large");
        TMethod m;
        m.m_call = std::make_shared<std::function<R(Args...)>>([object, member](Args... args) -> R {
            return (object->*member)(std::forward<Args>(args)...);
        });
        m.m_object = object;
        std::memcpy(m.m_code.bytes, &member, sizeof(M));
        m.m_codeSize = sizeof(M);
        return m;
    }

    bool Assigned() const { return static_cast<bool>(m_call); }
    explicit operator bool() const { return Assigned(); }

    // Both calls hold their own reference to the callable while it runs: a handler may clear
    // or reassign the slot it was called from, or free the object that holds the slot (an item
    // whose handler clears its own collection), and its captures must outlive that.
    R operator()(Args... args) const {
        const auto call = m_call;
        return (*call)(std::forward<Args>(args)...);
    }

    // Calls the event when it is assigned; an unassigned event is skipped.
    void Fire(Args... args) const {
        if (const auto call = m_call)
            (*call)(std::forward<Args>(args)...);
    }

    const void* Object() const { return m_object; }

    friend bool operator==(const TMethod& a, const TMethod& b) {
        if (!a.m_call || !b.m_call)
            return !a.m_call && !b.m_call;
        if (a.m_codeSize != 0 || b.m_codeSize != 0)
            return a.m_object == b.m_object && a.m_codeSize == b.m_codeSize &&
                   std::memcmp(a.m_code.bytes, b.m_code.bytes, a.m_codeSize) == 0;
        return a.m_call == b.m_call;
    }

private:
    struct Code {
        unsigned char bytes[2 * sizeof(void*) + sizeof(std::ptrdiff_t)] = {};
    };
    std::shared_ptr<std::function<R(Args...)>> m_call;
    const void* m_object = nullptr;
    Code m_code;
    std::size_t m_codeSize = 0;
};

// Binds a member function of an object as a method value: MakeMethod<TNotifyEvent>(this, &T::OnX).
template <typename Event, typename T, typename M> Event MakeMethod(T* object, M member) {
    return Event::Bind(object, member);
}

using TNotifyEvent = TMethod<void(TObject* sender)>;

} // namespace qvx
