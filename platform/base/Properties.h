// Published properties: the part of a class that can be read and written by name (settings
// storage, markup attributes, streaming).
//
//   TTypeKind            what a property holds (ordinal kinds, floats, strings, classes, ...)
//   TPropValue           a property's value on its way in or out
//   TPropInfo            one published property: name, kind, member names of an enumeration or
//                        set, declared default, stored test, getter and setter
//   TPublishedClass      the published properties of a class, the inherited ones first
//   QVX_PUBLISHED        declares, inside a class, that the class publishes properties
//   QVX_PUBLISH          defines them (in a source file, or inline in a header)
//   Published(...)       one entry of such a definition, built from a getter and a setter
//   GetPropList, GetPropInfo, IsPublishedProp, IsStoredProp, IsDefaultPropValue
//   Get/SetOrdProp, Get/SetFloatProp, Get/SetStrProp, Get/SetObjectProp,
//   Get/SetEnumProp, Get/SetSetProp        access by name or by TPropInfo
//   EPropertyError       unknown property, wrong kind, no setter, unknown member name
//
// Declaring (the getter's type decides the kind):
//
//   class TShape : public TPersistent {
//   public:
//       QVX_CLASS_NAME(TShape)
//       QVX_PUBLISHED
//       int GetWidth() const;           void SetWidth(int);
//       TAlign GetAlign() const;        void SetAlign(TAlign);
//       ...
//   };
//   // TShape.cpp
//   QVX_PUBLISH(TShape, TPersistent,
//       Published(u"Width", &TShape::GetWidth, &TShape::SetWidth).Default(64),
//       Published(u"Align", &TShape::GetAlign, &TShape::SetAlign).Names(kAlignNames),
//       Published(u"Caption", &TShape::GetCaption, &TShape::SetCaption))
//
// A derived class lists only its own properties; one with the name of an inherited property
// replaces it in its place (to change its default, say).
#pragma once

#include <platform/base/Classes.h>
#include <platform/base/Exceptions.h>
#include <platform/base/Method.h>
#include <platform/base/Sets.h>
#include <platform/base/Strings.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace qvx {

QVX_DECLARE_EXCEPTION(EPropertyError, Exception);

// In the platform's order. A getter of bool gives an enumeration (False, True); char a
// character; char16_t a wide character; integers of up to 32 bits an integer, wider ones
// tkInt64; enumerations and TSet an enumeration and a set; floating types a float; String a
// Unicode string; pointers to TObject classes a class; TMethod an event.
enum class TTypeKind : std::uint8_t {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
};

bool IsOrdinalKind(TTypeKind kind);
bool IsStringKind(TTypeKind kind);

// Ordinal values (integers, characters, enumerations, sets as their bit mask) travel as
// int64; floats as double; strings as String; objects as pointers. Events carry no value.
using TPropValue = std::variant<std::monostate, std::int64_t, double, String, TObject*>;

class TPropInfo {
public:
    using Getter = std::function<TPropValue(const TObject&)>;
    using Setter = std::function<void(TObject&, const TPropValue&)>;
    using StoredTest = std::function<bool(const TObject&)>;

    TPropInfo(String name, TTypeKind kind, Getter getter, Setter setter);

    const String& Name() const noexcept { return m_name; }
    TTypeKind Kind() const noexcept { return m_kind; }
    bool HasGetter() const noexcept { return static_cast<bool>(m_getter); }
    bool HasSetter() const noexcept { return static_cast<bool>(m_setter); }
    // The identifiers of an enumeration's values or a set's members, by ordinal; may be empty.
    const std::vector<String>& MemberNames() const noexcept { return m_names; }
    // The declared default of an ordinal property; none means "always stored".
    const std::optional<std::int64_t>& DefaultValue() const noexcept { return m_default; }
    bool IsStored(const TObject& object) const { return m_stored ? m_stored(object) : true; }

    TPropValue GetValue(const TObject& object) const;
    // An enumeration with member names takes only their ordinals (EPropertyError otherwise).
    void SetValue(TObject& object, const TPropValue& value) const;

    // Builders, used in QVX_PUBLISH lists.
    template <typename V> TPropInfo&& Default(V value) && {
        if constexpr (std::is_enum_v<V>)
            m_default = static_cast<std::int64_t>(value);
        else if constexpr (requires { value.Mask(); })
            m_default = static_cast<std::int64_t>(value.Mask());
        else
            m_default = static_cast<std::int64_t>(value);
        return std::move(*this);
    }
    TPropInfo&& Names(std::initializer_list<const char16_t*> names) &&;
    template <std::size_t N> TPropInfo&& Names(const char16_t* const (&names)[N]) && {
        m_names.assign(names, names + N);
        return std::move(*this);
    }
    TPropInfo&& Stored(bool stored) &&;
    // A Boolean enumeration: values False and True, any non-zero ordinal reads as True.
    TPropInfo&& Boolean() &&;
    bool IsBoolean() const noexcept { return m_boolean; }
    template <typename C> TPropInfo&& Stored(bool (C::*test)() const) && {
        m_stored = [test](const TObject& object) {
            return (static_cast<const C&>(object).*test)();
        };
        return std::move(*this);
    }

private:
    String m_name;
    TTypeKind m_kind;
    Getter m_getter;
    Setter m_setter;
    std::vector<String> m_names;
    std::optional<std::int64_t> m_default;
    StoredTest m_stored;
    bool m_boolean = false;
};

class TPublishedClass {
public:
    TPublishedClass(const char* className, const TPublishedClass* parent,
                    std::vector<TPropInfo> own);
    TPublishedClass(const TPublishedClass&) = delete;
    TPublishedClass& operator=(const TPublishedClass&) = delete;

    const char* ClassName() const noexcept { return m_className; }
    const TPublishedClass* Parent() const noexcept { return m_parent; }
    // Every published property in order: the inherited ones first.
    const std::vector<const TPropInfo*>& Properties() const noexcept { return m_all; }
    // By name, compared case-insensitively; null when there is none.
    const TPropInfo* Find(StringView name) const;

private:
    const char* m_className;
    const TPublishedClass* m_parent;
    std::vector<TPropInfo> m_own;
    std::vector<const TPropInfo*> m_all;
};

namespace properties_detail {

template <typename T> struct IsSet : std::false_type {};
template <typename E, typename B> struct IsSet<TSet<E, B>> : std::true_type {};
template <typename T> struct IsMethod : std::false_type {};
template <typename S> struct IsMethod<TMethod<S>> : std::true_type {};

template <typename T> constexpr TTypeKind KindOf() {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool> || std::is_enum_v<V>)
        return TTypeKind::tkEnumeration;
    else if constexpr (std::is_same_v<V, char>)
        return TTypeKind::tkChar;
    else if constexpr (std::is_same_v<V, char16_t>)
        return TTypeKind::tkWChar;
    else if constexpr (std::is_integral_v<V>)
        return sizeof(V) <= 4 ? TTypeKind::tkInteger : TTypeKind::tkInt64;
    else if constexpr (std::is_floating_point_v<V>)
        return TTypeKind::tkFloat;
    else if constexpr (std::is_same_v<V, String>)
        return TTypeKind::tkUString;
    else if constexpr (IsSet<V>::value)
        return TTypeKind::tkSet;
    else if constexpr (std::is_pointer_v<V> &&
                       std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<V>>>)
        return TTypeKind::tkClass;
    else if constexpr (IsMethod<V>::value)
        return TTypeKind::tkMethod;
    else
        static_assert(sizeof(V) == 0, "this type cannot be published");
}

template <typename V> TPropValue ToValue(const V& value) {
    constexpr TTypeKind kind = KindOf<V>();
    if constexpr (kind == TTypeKind::tkSet)
        return static_cast<std::int64_t>(value.Mask());
    else if constexpr (kind == TTypeKind::tkFloat)
        return static_cast<double>(value);
    else if constexpr (kind == TTypeKind::tkUString)
        return value;
    else if constexpr (kind == TTypeKind::tkClass)
        return static_cast<TObject*>(
            const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>(value));
    else if constexpr (kind == TTypeKind::tkMethod)
        return std::monostate{};
    else
        return static_cast<std::int64_t>(value);
}

[[noreturn]] void RaiseWrongValue(const char* expected);

template <typename V> V FromValue(const TPropValue& value) {
    constexpr TTypeKind kind = KindOf<V>();
    if constexpr (kind == TTypeKind::tkFloat) {
        if (const auto* d = std::get_if<double>(&value))
            return static_cast<V>(*d);
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return static_cast<V>(*i);
        RaiseWrongValue("a number");
    } else if constexpr (kind == TTypeKind::tkUString) {
        if (const auto* s = std::get_if<String>(&value))
            return *s;
        RaiseWrongValue("a string");
    } else if constexpr (kind == TTypeKind::tkClass) {
        if (const auto* o = std::get_if<TObject*>(&value)) {
            using C = std::remove_pointer_t<V>;
            if (*o == nullptr)
                return nullptr;
            if (auto* typed = dynamic_cast<C*>(*o))
                return typed;
            RaiseWrongValue("an object of the property's class");
        }
        RaiseWrongValue("an object");
    } else if constexpr (kind == TTypeKind::tkMethod) {
        RaiseWrongValue("nothing (events are not set by value)");
    } else {
        const auto* i = std::get_if<std::int64_t>(&value);
        if (!i)
            RaiseWrongValue("an ordinal value");
        if constexpr (kind == TTypeKind::tkSet) {
            using Bits = decltype(V().Mask());
            return V::FromMask(static_cast<Bits>(*i));
        } else if constexpr (std::is_same_v<V, bool>) {
            return *i != 0;
        } else {
            // Wraps like the platform's ordinal assignment (a 32-bit unsigned value read back
            // from a signed store comes back whole).
            return static_cast<V>(*i);
        }
    }
}

} // namespace properties_detail

namespace properties_detail {
template <typename V>
TPropInfo MakeProp(String name, TPropInfo::Getter getter, TPropInfo::Setter setter) {
    TPropInfo info(std::move(name), KindOf<V>(), std::move(getter), std::move(setter));
    if constexpr (std::is_same_v<V, bool>)
        return std::move(info).Boolean();
    else
        return info;
}
} // namespace properties_detail

// One published property from a getter and (optionally) a setter of class C.
template <typename C, typename R>
TPropInfo Published(String name, R (C::*getter)() const, std::nullptr_t = nullptr) {
    using V = std::remove_cvref_t<R>;
    return properties_detail::MakeProp<V>(
        std::move(name),
        [getter](const TObject& object) {
            return properties_detail::ToValue<V>((static_cast<const C&>(object).*getter)());
        },
        nullptr);
}

template <typename C, typename R, typename A>
TPropInfo Published(String name, R (C::*getter)() const, void (C::*setter)(A)) {
    using V = std::remove_cvref_t<R>;
    static_assert(std::is_same_v<V, std::remove_cvref_t<A>>,
                  "getter and setter of a property take the same type");
    return properties_detail::MakeProp<V>(
        std::move(name),
        [getter](const TObject& object) {
            return properties_detail::ToValue<V>((static_cast<const C&>(object).*getter)());
        },
        [setter](TObject& object, const TPropValue& value) {
            (static_cast<C&>(object).*setter)(properties_detail::FromValue<V>(value));
        });
}

// The published class of T's parent, or null when the parent publishes nothing itself.
template <typename P> const TPublishedClass* ParentPublishedClass() {
    if constexpr (requires { P::StaticPublishedClass(); })
        return &P::StaticPublishedClass();
    else
        return nullptr;
}

// Inside the class body.
#define QVX_PUBLISHED                                                                              \
    static const ::qvx::TPublishedClass& StaticPublishedClass();                                   \
    const ::qvx::TPublishedClass* PublishedClass() const noexcept override {                       \
        return &StaticPublishedClass();                                                            \
    }

template <typename... P> std::vector<TPropInfo> PropList(P&&... entries) {
    std::vector<TPropInfo> list;
    list.reserve(sizeof...(entries));
    (list.push_back(std::move(entries)), ...);
    return list;
}

// At namespace scope of the class's namespace; the entries are Published(...) values.
#define QVX_PUBLISH(Class, Parent, ...)                                                            \
    const ::qvx::TPublishedClass& Class::StaticPublishedClass() {                                  \
        using ::qvx::Published;                                                                    \
        static const ::qvx::TPublishedClass info(#Class, ::qvx::ParentPublishedClass<Parent>(),    \
                                                 ::qvx::PropList(__VA_ARGS__));                    \
        return info;                                                                               \
    }

// --- access ----------------------------------------------------------------------------------

// Null when the object's class publishes nothing.
const TPublishedClass* GetPublishedClass(const TObject& object);
// Every published property of the object's class in order (empty when there is none).
std::vector<const TPropInfo*> GetPropList(const TObject& object);
// Null when the class has no property of that name.
const TPropInfo* GetPropInfo(const TObject& object, StringView name);
bool IsPublishedProp(const TObject& object, StringView name);
bool IsStoredProp(const TObject& object, const TPropInfo& prop);
// Whether the value equals what a writer may leave out: the declared default of an ordinal
// property, 0 for a float, the empty text for a string. Never true for other kinds.
bool IsDefaultPropValue(const TObject& object, const TPropInfo& prop);

// Every accessor raises EPropertyError for a property of another kind ("Invalid property
// type"), a property without getter or setter, or an unknown name ("Property X does not
// exist"). Ordinal values are integers, characters, enumerations and sets.
std::int64_t GetOrdProp(const TObject& object, const TPropInfo& prop);
void SetOrdProp(TObject& object, const TPropInfo& prop, std::int64_t value);
double GetFloatProp(const TObject& object, const TPropInfo& prop);
void SetFloatProp(TObject& object, const TPropInfo& prop, double value);
String GetStrProp(const TObject& object, const TPropInfo& prop);
void SetStrProp(TObject& object, const TPropInfo& prop, const String& value);
TObject* GetObjectProp(const TObject& object, const TPropInfo& prop);
void SetObjectProp(TObject& object, const TPropInfo& prop, TObject* value);
// The identifier of the enumeration's value (its number when the value has no name).
String GetEnumProp(const TObject& object, const TPropInfo& prop);
// By identifier, compared case-insensitively; an unknown one raises EPropertyError.
void SetEnumProp(TObject& object, const TPropInfo& prop, StringView identifier);
// Members as "a,b" (with brackets: "[a,b]").
String GetSetProp(const TObject& object, const TPropInfo& prop, bool brackets = false);
// Members separated by commas, with or without brackets and blanks.
void SetSetProp(TObject& object, const TPropInfo& prop, StringView members);

std::int64_t GetOrdProp(const TObject& object, StringView name);
void SetOrdProp(TObject& object, StringView name, std::int64_t value);
double GetFloatProp(const TObject& object, StringView name);
void SetFloatProp(TObject& object, StringView name, double value);
String GetStrProp(const TObject& object, StringView name);
void SetStrProp(TObject& object, StringView name, const String& value);
TObject* GetObjectProp(const TObject& object, StringView name);
void SetObjectProp(TObject& object, StringView name, TObject* value);
String GetEnumProp(const TObject& object, StringView name);
void SetEnumProp(TObject& object, StringView name, StringView identifier);
String GetSetProp(const TObject& object, StringView name, bool brackets = false);
void SetSetProp(TObject& object, StringView name, StringView members);

} // namespace qvx
