// TMessage: a window message as handlers see it, with the platform's field sizes (message
// number, WPARAM, LPARAM and the LRESULT a handler may set), so that portable code can name it.
#pragma once

#include <cstdint>

namespace qvx {

struct TMessage {
    std::uint32_t Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

} // namespace qvx
