/*
 * Keeps one process-wide map from an upper-cased class name to its registration, built on first
 * use with four names whose factory and properties are empty. Every function upper-cases the name
 * it is given, so registering, removing and finding a class ignore case.
 */
#include <html/QVXHTMLControls.h>

#include <html/QVXHTMLAttributes.h>

#include <unordered_map>

namespace qvx {

namespace {

// Keyed by the upper-case name, as the names compare.
using TRegistry = std::unordered_map<String, TQVXHTMLControlClass>;

TRegistry& Registry() {
    // The function-local static is initialized once, on the first call, so the four defaults exist
    // before any registration or lookup.
    static TRegistry registry = [] {
        TRegistry initial;
        for (const char16_t* name : {u"TEdit", u"TButton", u"TCheckBox", u"TRadioButton"})
            initial.emplace(QVXHTMLUpper(name), TQVXHTMLControlClass());
        return initial;
    }();
    return registry;
}

} // namespace

void QVXHTMLRegisterControlClass(const String& className, TQVXHTMLControlFactory factory,
                                 TQVXHTMLControlProperties properties) {
    if (className.empty())
        return;
    // An empty name is ignored without error. operator[] either inserts a new entry or overwrites
    // the one already there.
    Registry()[QVXHTMLUpper(className)] = {std::move(factory), std::move(properties)};
}

void QVXHTMLUnregisterControlClass(StringView className) {
    Registry().erase(QVXHTMLUpper(className));
}

bool QVXHTMLIsControlClassRegistered(StringView className) {
    return !className.empty() && Registry().contains(QVXHTMLUpper(className));
}

const TQVXHTMLControlClass* QVXHTMLFindControlClass(StringView className) {
    const auto found = Registry().find(QVXHTMLUpper(className));
    // The pointer refers to the map's element. It stays valid when other classes are added, but
    // not once this class is unregistered.
    return found == Registry().end() ? nullptr : &found->second;
}

const TQVXHTMLControlFactory* QVXHTMLFindControlFactory(StringView className) {
    const TQVXHTMLControlClass* registered = QVXHTMLFindControlClass(className);
    // A class registered without a factory holds an empty std::function, and gives null here just
    // as an unknown class does.
    if (registered == nullptr || !registered->Create)
        return nullptr;
    return &registered->Create;
}

} // namespace qvx
