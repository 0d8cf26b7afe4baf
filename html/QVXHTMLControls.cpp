#include <html/QVXHTMLControls.h>

#include <html/QVXHTMLAttributes.h>

#include <unordered_map>

namespace qvx {

namespace {

// Keyed by the upper-case name, as the names compare.
using TRegistry = std::unordered_map<String, TQVXHTMLControlFactory>;

TRegistry& Registry() {
    static TRegistry registry = [] {
        TRegistry initial;
        for (const char16_t* name : {u"TEdit", u"TButton", u"TCheckBox", u"TRadioButton"})
            initial.emplace(QVXHTMLUpper(name), TQVXHTMLControlFactory());
        return initial;
    }();
    return registry;
}

} // namespace

void QVXHTMLRegisterControlClass(const String& className, TQVXHTMLControlFactory factory) {
    if (className.empty())
        return;
    Registry()[QVXHTMLUpper(className)] = std::move(factory);
}

void QVXHTMLUnregisterControlClass(StringView className) {
    Registry().erase(QVXHTMLUpper(className));
}

bool QVXHTMLIsControlClassRegistered(StringView className) {
    return !className.empty() && Registry().contains(QVXHTMLUpper(className));
}

const TQVXHTMLControlFactory* QVXHTMLFindControlFactory(StringView className) {
    const auto found = Registry().find(QVXHTMLUpper(className));
    if (found == Registry().end() || !found->second)
        return nullptr;
    return &found->second;
}

} // namespace qvx
