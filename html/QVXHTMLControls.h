// The control classes that marked-up text may host ("control" tags), and nothing else.
//
//   TQVXHTMLControlFactory          makes a control of a registered class for an owner
//   QVXHTMLRegisterControlClass     admits a class (by its name) to texts
//   QVXHTMLUnregisterControlClass   takes it out again
//   QVXHTMLIsControlClassRegistered whether a "vclclass" value names an admitted class
//   QVXHTMLFindControlFactory       the factory of an admitted class
//
// A text may only name the classes registered here: the library admits its edit, button, check
// box and radio button classes ("TEdit", "TButton", "TCheckBox", "TRadioButton") when the unit
// starts, so that a text can never instantiate an arbitrary class of the program. Names compare
// case-insensitively. A class may be admitted before a factory exists for it: its tags then
// give placeholders of the given size. The factories are filled by the part of the library that
// creates controls in windows; setting a control's properties from the tag's attributes is
// limited there to scalar, set and string properties.
#pragma once

#include <platform/Strings.h>

#include <functional>

namespace qvx {

class TComponent;
class TControl;

using TQVXHTMLControlFactory = std::function<TControl*(TComponent* owner)>;

// Replaces the factory of a class already registered.
void QVXHTMLRegisterControlClass(const String& className, TQVXHTMLControlFactory factory = {});
void QVXHTMLUnregisterControlClass(StringView className);
bool QVXHTMLIsControlClassRegistered(StringView className);
// Null when the class is not registered or has no factory yet.
const TQVXHTMLControlFactory* QVXHTMLFindControlFactory(StringView className);

} // namespace qvx
