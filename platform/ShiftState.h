// The modifier keys a key or mouse handler sees, portable (the keyboard's current state is read
// in Controls.h).
//
//   TShiftStateMember   ssShift, ssAlt, ssCtrl
//   TShiftState         a set of them
#pragma once

#include <platform/Sets.h>

#include <cstdint>

namespace qvx {

enum TShiftStateMember : unsigned { ssShift, ssAlt, ssCtrl };
using TShiftState = TSet<TShiftStateMember, std::uint8_t>;

} // namespace qvx
