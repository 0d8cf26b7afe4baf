/*
 * Implements by-name access to an object's published properties. Each TPropInfo holds getter and
 * setter closures that turn values into and out of TPropValue. TPublishedClass builds a flat list
 * from its parent's list and its own entries. The free accessors look up a TPropInfo through the
 * object's published class, check its kind, then call Read or Write, which refuse a missing getter
 * or setter. Enumeration and set accessors translate between member identifiers and ordinals or
 * bit masks using MemberNames().
 */
#include <platform/base/Properties.h>

#include <algorithm>

namespace qvx {

namespace {

[[noreturn]] void RaiseInvalidType(const TPropInfo& prop) {
    throw EPropertyError(u"Invalid property type: " + prop.Name());
}

// Throws instead of returning null, so every by-name overload below fails the same way on an
// unknown name.
const TPropInfo& Require(const TObject& object, StringView name) {
    const TPropInfo* prop = GetPropInfo(object, name);
    if (!prop)
        throw EPropertyError(u"Property " + String(name) + u" does not exist");
    return *prop;
}

// GetValue quietly returns monostate without a getter, and the std::get calls in the callers would
// then throw bad_variant_access; this check raises EPropertyError instead.
TPropValue Read(const TObject& object, const TPropInfo& prop) {
    if (!prop.HasGetter())
        throw EPropertyError(u"Property " + prop.Name() + u" is write-only");
    return prop.GetValue(object);
}

// SetValue quietly does nothing without a setter, so this check is what makes writing a read-only
// property an error.
void Write(TObject& object, const TPropInfo& prop, const TPropValue& value) {
    if (!prop.HasSetter())
        throw EPropertyError(u"Property " + prop.Name() + u" is read-only");
    prop.SetValue(object, value);
}

bool IsOrdinalProp(const TPropInfo& prop) {
    return IsOrdinalKind(prop.Kind());
}

// Case-insensitive linear search; with duplicate names the lowest ordinal wins, and -1 means no
// match.
int MemberIndex(const TPropInfo& prop, StringView identifier) {
    const auto& names = prop.MemberNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (SameText(names[i], identifier))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

namespace properties_detail {
void RaiseWrongValue(const char* expected) {
    throw EPropertyError(u"Invalid property value: expected " + FromUtf8(expected));
}
} // namespace properties_detail

bool IsOrdinalKind(TTypeKind kind) {
    return kind == TTypeKind::tkInteger || kind == TTypeKind::tkChar ||
           kind == TTypeKind::tkEnumeration || kind == TTypeKind::tkSet ||
           kind == TTypeKind::tkWChar;
}

bool IsStringKind(TTypeKind kind) {
    return kind == TTypeKind::tkString || kind == TTypeKind::tkLString ||
           kind == TTypeKind::tkWString || kind == TTypeKind::tkUString;
}

// --- TPropInfo -------------------------------------------------------------------------------

TPropInfo::TPropInfo(String name, TTypeKind kind, Getter getter, Setter setter)
    : m_name(std::move(name)), m_kind(kind), m_getter(std::move(getter)),
      m_setter(std::move(setter)) {}

TPropValue TPropInfo::GetValue(const TObject& object) const {
    return m_getter ? m_getter(object) : TPropValue();
}

void TPropInfo::SetValue(TObject& object, const TPropValue& value) const {
    if (!m_setter)
        return;
    // Boolean properties are left out because any non-zero ordinal should read as True; with names
    // {False, True}, the check would reject 5. For names {a,b,c}, 3 or -1 throws and 2 passes. A
    // value that is not int64 skips the check and reaches the setter.
    if (m_kind == TTypeKind::tkEnumeration && !m_boolean && !m_names.empty()) {
        // An enumeration holds only its own values; stored data may say anything.
        const auto* ordinal = std::get_if<std::int64_t>(&value);
        if (ordinal && (*ordinal < 0 || *ordinal >= static_cast<std::int64_t>(m_names.size())))
            throw EPropertyError(u"Value " + IntToStr(*ordinal) +
                                 u" is out of range for property " + m_name);
    }
    m_setter(object, value);
}

TPropInfo&& TPropInfo::Names(std::initializer_list<const char16_t*> names) && {
    m_names.assign(names.begin(), names.end());
    return std::move(*this);
}

TPropInfo&& TPropInfo::Boolean() && {
    // Overwrites any names given earlier in the builder chain, and a later Names() call replaces
    // these, so the order of builder calls matters.
    m_names = {u"False", u"True"};
    m_boolean = true;
    return std::move(*this);
}

TPropInfo&& TPropInfo::Stored(bool stored) && {
    m_stored = [stored](const TObject&) { return stored; };
    return std::move(*this);
}

// --- TPublishedClass -------------------------------------------------------------------------

TPublishedClass::TPublishedClass(const char* className, const TPublishedClass* parent,
                                 std::vector<TPropInfo> own)
    : m_className(className), m_parent(parent), m_own(std::move(own)) {
    // Starting from a copy of the parent's pointer list keeps the inherited properties first and
    // in their order. These pointers refer into the parent's m_own, so the parent must outlive
    // this class.
    if (m_parent)
        m_all = m_parent->Properties();
    for (const TPropInfo& prop : m_own) {
        // An own entry whose name matches an inherited one (case-insensitively) takes its slot.
        // Parent [Width, Height] with own [width, Color] gives [own width, Height, Color]. m_own
        // is not resized after this loop, so the pointers taken into it stay valid.
        auto same = std::find_if(m_all.begin(), m_all.end(), [&](const TPropInfo* inherited) {
            return SameText(inherited->Name(), prop.Name());
        });
        if (same != m_all.end())
            *same = &prop;
        else
            m_all.push_back(&prop);
    }
}

const TPropInfo* TPublishedClass::Find(StringView name) const {
    for (const TPropInfo* prop : m_all) {
        if (SameText(prop->Name(), name))
            return prop;
    }
    return nullptr;
}

// --- access ----------------------------------------------------------------------------------

const TPublishedClass* GetPublishedClass(const TObject& object) {
    return object.PublishedClass();
}

std::vector<const TPropInfo*> GetPropList(const TObject& object) {
    const TPublishedClass* info = object.PublishedClass();
    return info ? info->Properties() : std::vector<const TPropInfo*>();
}

const TPropInfo* GetPropInfo(const TObject& object, StringView name) {
    const TPublishedClass* info = object.PublishedClass();
    return info ? info->Find(name) : nullptr;
}

bool IsPublishedProp(const TObject& object, StringView name) {
    return GetPropInfo(object, name) != nullptr;
}

bool IsStoredProp(const TObject& object, const TPropInfo& prop) {
    return prop.IsStored(object);
}

// An ordinal property without a declared default is never treated as default, so writers always
// store it.
bool IsDefaultPropValue(const TObject& object, const TPropInfo& prop) {
    if (!prop.HasGetter())
        return false;
    const TPropValue value = prop.GetValue(object);
    // Assumes the getter returns the alternative that matches the kind; any other alternative
    // makes std::get throw bad_variant_access.
    if (IsOrdinalProp(prop))
        return prop.DefaultValue() && std::get<std::int64_t>(value) == *prop.DefaultValue();
    if (prop.Kind() == TTypeKind::tkFloat)
        return std::get<double>(value) == 0;
    if (IsStringKind(prop.Kind()))
        return std::get<String>(value).empty();
    return false;
}

std::int64_t GetOrdProp(const TObject& object, const TPropInfo& prop) {
    if (!IsOrdinalProp(prop))
        RaiseInvalidType(prop);
    return std::get<std::int64_t>(Read(object, prop));
}

void SetOrdProp(TObject& object, const TPropInfo& prop, std::int64_t value) {
    if (!IsOrdinalProp(prop))
        RaiseInvalidType(prop);
    Write(object, prop, value);
}

double GetFloatProp(const TObject& object, const TPropInfo& prop) {
    if (prop.Kind() != TTypeKind::tkFloat)
        RaiseInvalidType(prop);
    return std::get<double>(Read(object, prop));
}

void SetFloatProp(TObject& object, const TPropInfo& prop, double value) {
    if (prop.Kind() != TTypeKind::tkFloat)
        RaiseInvalidType(prop);
    Write(object, prop, value);
}

String GetStrProp(const TObject& object, const TPropInfo& prop) {
    if (!IsStringKind(prop.Kind()))
        RaiseInvalidType(prop);
    return std::get<String>(Read(object, prop));
}

void SetStrProp(TObject& object, const TPropInfo& prop, const String& value) {
    if (!IsStringKind(prop.Kind()))
        RaiseInvalidType(prop);
    Write(object, prop, value);
}

TObject* GetObjectProp(const TObject& object, const TPropInfo& prop) {
    if (prop.Kind() != TTypeKind::tkClass)
        RaiseInvalidType(prop);
    return std::get<TObject*>(Read(object, prop));
}

void SetObjectProp(TObject& object, const TPropInfo& prop, TObject* value) {
    if (prop.Kind() != TTypeKind::tkClass)
        RaiseInvalidType(prop);
    Write(object, prop, value);
}

String GetEnumProp(const TObject& object, const TPropInfo& prop) {
    if (prop.Kind() != TTypeKind::tkEnumeration)
        RaiseInvalidType(prop);
    const std::int64_t value = std::get<std::int64_t>(Read(object, prop));
    const auto& names = prop.MemberNames();
    // A value with no name comes back as its number: 7 with three names gives "7", and -1 gives
    // "-1".
    if (value >= 0 && value < static_cast<std::int64_t>(names.size()))
        return names[static_cast<std::size_t>(value)];
    return IntToStr(value);
}

void SetEnumProp(TObject& object, const TPropInfo& prop, StringView identifier) {
    if (prop.Kind() != TTypeKind::tkEnumeration)
        RaiseInvalidType(prop);
    // Control characters are trimmed before matching, but the error message quotes the identifier
    // as passed in.
    const int index = MemberIndex(prop, TrimControls(identifier));
    if (index < 0)
        throw EPropertyError(u"Invalid enumeration value '" + String(identifier) +
                             u"' for property " + prop.Name());
    Write(object, prop, static_cast<std::int64_t>(index));
}

String GetSetProp(const TObject& object, const TPropInfo& prop, bool brackets) {
    if (prop.Kind() != TTypeKind::tkSet)
        RaiseInvalidType(prop);
    // The int64 is reinterpreted as unsigned so that bit 63 can be tested without sign issues.
    const auto mask = static_cast<std::uint64_t>(std::get<std::int64_t>(Read(object, prop)));
    const auto& names = prop.MemberNames();
    String out;
    for (unsigned bit = 0; bit < 64; ++bit) {
        if ((mask >> bit & 1u) == 0)
            continue;
        if (!out.empty())
            out += u',';
        // A set bit beyond the named members is written as its bit number: mask 0b101 with names
        // {a,b} gives "a,2".
        out += bit < names.size() ? names[bit] : IntToStr(bit);
    }
    return brackets ? u"[" + out + u"]" : out;
}

void SetSetProp(TObject& object, const TPropInfo& prop, StringView members) {
    if (prop.Kind() != TTypeKind::tkSet)
        RaiseInvalidType(prop);
    String text = TrimControls(members);
    // Brackets are optional, but an opening bracket needs a closing one: "[a" throws, and "[]"
    // leaves empty text, which gives mask 0.
    if (!text.empty() && text.front() == u'[') {
        if (text.back() != u']')
            throw EPropertyError(u"Invalid set value '" + String(members) + u"'");
        text = TrimControls(StringView(text).substr(1, text.size() - 2));
    }
    std::uint64_t mask = 0;
    std::size_t start = 0;
    // Empty text skips the loop and clears every member. After the last piece, end is text.size(),
    // so start goes one past the end and the loop stops. A trailing comma, as in "a,", yields an
    // empty name, which fails lookup unless some member name is empty.
    while (start <= text.size() && !text.empty()) {
        std::size_t end = text.find(u',', start);
        if (end == String::npos)
            end = text.size();
        const String name = TrimControls(StringView(text).substr(start, end - start));
        const int index = MemberIndex(prop, name);
        // Ordinals of 64 or more cannot be shifted into the 64-bit mask, so they are rejected even
        // when a name matches.
        if (index < 0 || index >= 64)
            throw EPropertyError(u"Invalid set member '" + name + u"' for property " + prop.Name());
        // Duplicates are harmless: "a,a" sets the same bit twice.
        mask |= std::uint64_t{1} << index;
        start = end + 1;
    }
    Write(object, prop, static_cast<std::int64_t>(mask));
}

// Each by-name overload resolves the name through Require, then runs the same kind checks as the
// TPropInfo overload.
std::int64_t GetOrdProp(const TObject& object, StringView name) {
    return GetOrdProp(object, Require(object, name));
}
void SetOrdProp(TObject& object, StringView name, std::int64_t value) {
    SetOrdProp(object, Require(object, name), value);
}
double GetFloatProp(const TObject& object, StringView name) {
    return GetFloatProp(object, Require(object, name));
}
void SetFloatProp(TObject& object, StringView name, double value) {
    SetFloatProp(object, Require(object, name), value);
}
String GetStrProp(const TObject& object, StringView name) {
    return GetStrProp(object, Require(object, name));
}
void SetStrProp(TObject& object, StringView name, const String& value) {
    SetStrProp(object, Require(object, name), value);
}
TObject* GetObjectProp(const TObject& object, StringView name) {
    return GetObjectProp(object, Require(object, name));
}
void SetObjectProp(TObject& object, StringView name, TObject* value) {
    SetObjectProp(object, Require(object, name), value);
}
String GetEnumProp(const TObject& object, StringView name) {
    return GetEnumProp(object, Require(object, name));
}
void SetEnumProp(TObject& object, StringView name, StringView identifier) {
    SetEnumProp(object, Require(object, name), identifier);
}
String GetSetProp(const TObject& object, StringView name, bool brackets) {
    return GetSetProp(object, Require(object, name), brackets);
}
void SetSetProp(TObject& object, StringView name, StringView members) {
    SetSetProp(object, Require(object, name), members);
}

} // namespace qvx
