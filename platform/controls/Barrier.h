// The exception barrier: the one way the library's code runs inside a callback of the system
// (window procedures, hooks, timers, dialog callbacks, enumeration callbacks, the message
// loop) (Windows only).
//
//   ExceptionBarrier(sender, body)            runs body; an exception is reported
//   ExceptionBarrier(sender, fallback, body)  the same for a body with a result, which is
//                                             fallback when body raised
//   ObjectExceptionBarrier(object, fallback, body)  the same for a sender that is no
//                                             component: it has no lifetime to watch, so it
//                                             must outlive the body
//
// The one policy: any exception, of any type, goes to Application()->HandleException with the
// sender (OnException, or an error box), and the callback returns normally. A C++ exception that
// reached the system would end the process. The sender is reported only while it still
// exists: a body may free it and then fail.
#pragma once

#include <platform/base/Classes.h>

#include <utility>

namespace qvx {

// Hands the exception being handled to the application object. Never raises.
void ReportCallbackException(TObject* sender) noexcept;

template <typename Body> void ExceptionBarrier(TComponent* sender, Body&& body) noexcept {
    TAliveToken alive;
    try {
        if (sender)
            alive = sender->AliveToken();
        std::forward<Body>(body)();
    } catch (...) {
        ReportCallbackException(alive ? sender : nullptr);
    }
}

template <typename Result, typename Body>
Result ExceptionBarrier(TComponent* sender, Result fallback, Body&& body) noexcept {
    TAliveToken alive;
    try {
        if (sender)
            alive = sender->AliveToken();
        return std::forward<Body>(body)();
    } catch (...) {
        ReportCallbackException(alive ? sender : nullptr);
    }
    return fallback;
}

template <typename Result, typename Body>
Result ObjectExceptionBarrier(TObject* sender, Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        ReportCallbackException(sender);
    }
    return fallback;
}

} // namespace qvx
