// The modifier keys a key or mouse handler sees, portable (the keyboard's current state is read
// in Controls.h).
//
//   TShiftStateMember   ssShift, ssAlt, ssCtrl, and the mouse buttons ssLeft, ssRight, ssMiddle,
//                       ssDouble
//   TShiftState         a set of them
#pragma once

#include <platform/base/Sets.h>

#include <cstdint>

namespace qvx {

enum TShiftStateMember : unsigned { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateMember, std::uint8_t>;

} // namespace qvx
