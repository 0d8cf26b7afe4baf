// How the settings storage treats an object's published properties (shared by the INI and XML
// writers and readers of QVXXmlUtils).
//
//   TStoredKind      what a property is written as: an ordinal, a float, a text, skipped (its
//                    key is deleted) or ignored (not a kind the storage keeps)
//   TStoredProp      the kind and the value to write
//   StoredPropOf     the writer's view of a property of an object
//   ReadableKindOf   the reader's view of a property
#pragma once

#include <platform/base/Properties.h>

#include <cstdint>

namespace qvx {

enum class TStoredKind { Ignored, Skipped, Ordinal, Float, Text };

struct TStoredProp {
    TStoredKind Kind = TStoredKind::Ignored;
    std::int32_t Ordinal = 0;
    double Float = 0;
    String Text;
};

// The kind a property is kept as, or Ignored: only properties with a getter and a setter, and
// of the integer, character, enumeration, set, float and string kinds.
inline TStoredKind ReadableKindOf(const TPropInfo& prop) {
    if (!prop.HasGetter() || !prop.HasSetter())
        return TStoredKind::Ignored;
    switch (prop.Kind()) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
        return TStoredKind::Ordinal;
    case TTypeKind::tkFloat:
        return TStoredKind::Float;
    default:
        return IsStringKind(prop.Kind()) ? TStoredKind::Text : TStoredKind::Ignored;
    }
}

inline TStoredProp StoredPropOf(const TObject& object, const TPropInfo& prop) {
    TStoredProp stored;
    stored.Kind = ReadableKindOf(prop);
    if (stored.Kind == TStoredKind::Ignored)
        return stored;
    if (!IsStoredProp(object, prop) || IsDefaultPropValue(object, prop)) {
        stored.Kind = TStoredKind::Skipped;
        return stored;
    }
    switch (stored.Kind) {
    case TStoredKind::Ordinal:
        // Ordinals are kept in 32 bits, as the storage's integers are; a 32-bit unsigned value
        // comes back whole because the setter wraps it again.
        stored.Ordinal = static_cast<std::int32_t>(GetOrdProp(object, prop));
        break;
    case TStoredKind::Float:
        stored.Float = GetFloatProp(object, prop);
        break;
    case TStoredKind::Text:
        stored.Text = GetStrProp(object, prop);
        break;
    default:
        break;
    }
    return stored;
}

} // namespace qvx
