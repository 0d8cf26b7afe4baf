// The control classes that marked-up text may host ("control" tags), and nothing else.
//
//   TQVXHTMLControlFactory          makes a control of a registered class for an owner
//   TQVXHTMLControlProperties       reads and writes a hosted control's properties by name
//   TQVXHTMLControlClass            what is registered for a class: its factory and properties
//   QVXHTMLRegisterControlClass     admits a class (by its name) to texts
//   QVXHTMLUnregisterControlClass   takes it out again
//   QVXHTMLIsControlClassRegistered whether a "vclclass" value names an admitted class
//   QVXHTMLFindControlClass         the registration of an admitted class
//   QVXHTMLFindControlFactory       the factory of an admitted class
//
// A text may only name the classes registered here: the library admits its edit, button, check
// box and radio button classes ("TEdit", "TButton", "TCheckBox", "TRadioButton") when the unit
// starts, so that a text can never instantiate an arbitrary class of the program. Names compare
// case-insensitively. A class may be admitted before a factory exists for it: its tags then
// give placeholders of the given size. The factories are filled by the part of the library that
// creates controls in windows.
//
// The properties a text may set are the registration's: its Set answers false for any name that
// is not a scalar, set or string property of the class (an event, an object, the parent), so
// that attributes cannot reach further into the program than plain values.
#pragma once

#include <platform/base/Strings.h>

#include <functional>
#include <optional>

namespace qvx {

class TComponent;
class TControl;

// The control is owned by owner (the control the text is shown on).
using TQVXHTMLControlFactory = std::function<TControl*(TComponent* owner)>;

struct TQVXHTMLControlProperties {
    // Sets the property called name (an attribute name: lower case) from value. False when the
    // control has no such property that texts may set; raises (the library's exceptions) when
    // the value cannot be converted to the property's type.
    std::function<bool(TControl& control, StringView name, StringView value)> Set;
    // The property's value as text; none when the control has no such property.
    std::function<std::optional<String>(TControl& control, StringView name)> Get;
};

struct TQVXHTMLControlClass {
    TQVXHTMLControlFactory Create;
    TQVXHTMLControlProperties Properties;
};

// Replaces the registration of a class already registered.
void QVXHTMLRegisterControlClass(const String& className, TQVXHTMLControlFactory factory = {},
                                 TQVXHTMLControlProperties properties = {});
void QVXHTMLUnregisterControlClass(StringView className);
bool QVXHTMLIsControlClassRegistered(StringView className);
// Null when the class is not registered.
const TQVXHTMLControlClass* QVXHTMLFindControlClass(StringView className);
// Null when the class is not registered or has no factory yet.
const TQVXHTMLControlFactory* QVXHTMLFindControlFactory(StringView className);

} // namespace qvx
