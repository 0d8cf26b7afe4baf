// The portable part of QVXXmlUtils: the float text form and object properties over INI-like
// storage.
#include <settings/QVXXmlUtils.h>

#include <settings/QVXObjectProps.h>

#include <platform/text/Formats.h>

namespace qvx {

// Shares TFormatSettings::Invariant with StrToFloatDot, so any text one produces the other reads
// back under any locale.
String FloatToStrDot(double value) {
    return FloatToStr(value, TFormatSettings::Invariant());
}

double StrToFloatDot(StringView text) {
    return StrToFloat(text, TFormatSettings::Invariant());
}

// Each property goes through StoredPropOf, so this writer and the XML writer choose the same kinds
// and skip the same properties; a Skipped one has its key deleted rather than its default written.
void WriteObjectProps(TCustomIniFile& iniFile, const String& section, const TObject& object) {
    for (const TPropInfo* prop : GetPropList(object)) {
        const TStoredProp stored = StoredPropOf(object, *prop);
        switch (stored.Kind) {
        case TStoredKind::Ignored:
            break;
        case TStoredKind::Skipped:
            iniFile.DeleteKey(section, prop->Name());
            break;
        case TStoredKind::Ordinal:
            iniFile.WriteInteger(section, prop->Name(), stored.Ordinal);
            break;
        case TStoredKind::Float:
            iniFile.WriteFloat(section, prop->Name(), stored.Float);
            break;
        case TStoredKind::Text:
            iniFile.WriteString(section, prop->Name(), stored.Text);
            break;
        }
    }
}

void ReadObjectProps(TCustomIniFile& iniFile, const String& section, TObject& object) {
    for (const TPropInfo* prop : GetPropList(object)) {
        switch (ReadableKindOf(*prop)) {
        case TStoredKind::Ordinal: {
            // The property's current value is the fallback, so a missing key, for example one
            // deleted as Skipped, leaves the property as it is; an unsigned 0xFFFFFFFF goes out
            // and comes back as -1, which the setter wraps again.
            const auto current = static_cast<std::int32_t>(GetOrdProp(object, *prop));
            SetOrdProp(object, *prop, iniFile.ReadInteger(section, prop->Name(), current));
            break;
        }
        case TStoredKind::Float:
            // Floats and strings fall back to their current value the same way.
            SetFloatProp(object, *prop,
                         iniFile.ReadFloat(section, prop->Name(), GetFloatProp(object, *prop)));
            break;
        case TStoredKind::Text:
            SetStrProp(object, *prop,
                       iniFile.ReadString(section, prop->Name(), GetStrProp(object, *prop)));
            break;
        default:
            break;
        }
    }
}

} // namespace qvx
