// Accelerator characters of captions, portable: "&Save" is pressed with S.
//
//   AcceleratorOf   the character an ampersand marks in a caption, or 0
//   IsAccel         whether a typed character is a caption's accelerator (case-insensitive)
//   StripAccelerators   the caption as shown, without the marking ampersands
#pragma once

#include <platform/base/Strings.h>

namespace qvx {

// The character after the first single ampersand ("&&" is a literal ampersand and marks
// nothing); 0 when none is marked.
char16_t AcceleratorOf(StringView caption);
// key is the caption's accelerator, compared by upper case (a typed "s" presses "&Save").
bool IsAccel(char16_t key, StringView caption);
// "&&" becomes "&", a single "&" goes.
String StripAccelerators(StringView caption);

} // namespace qvx
