// The Windows part of QVXXmlUtils: the XML settings document.
#include <settings/QVXXmlUtils.h>

#include <settings/QVXObjectProps.h>

#include <platform/base/Exceptions.h>

namespace qvx {

namespace {

// Parses the key text with TryIniTextToInt and, on failure, raises an EConvertError whose message
// quotes the text, in the manner of StrToFloatDot.
std::int32_t XmlInteger(const TXmlNode& node) {
    const String text = node.GetText();
    std::int32_t value = 0;
    if (!TryIniTextToInt(text, value))
        throw EConvertError(u"'" + text + u"' is not a valid integer value");
    return value;
}

} // namespace

TQVXXmlDocument NewIniXmlDocument(const String& rootName) {
    auto doc = std::make_shared<TXmlDocument>();
    doc->SetNodeIndent(true);
    // The declaration comes before any document element; an empty rootName leaves the document
    // without one, so creating a section raises until it gets one.
    doc->AddXmlDeclaration();
    if (!rootName.empty())
        doc->SetDocumentElement(rootName);
    return doc;
}

TQVXXmlDocument LoadIniXmlDocument(const String& fileName) {
    auto doc = std::make_shared<TXmlDocument>();
    doc->SetNodeIndent(true);
    // If LoadFromFile raises, the new document is released with the exception and nothing is
    // returned.
    doc->LoadFromFile(fileName);
    return doc;
}

TXmlNode FindSectionNode(TXmlDocument& doc, const String& section, bool create) {
    TXmlNode root = doc.DocumentElement();
    // Without a document element, readers get a null node (nothing found) while creating raises,
    // as there is no parent for the section.
    if (root.IsNull()) {
        if (create)
            throw EXMLDocError(u"The XML settings document has no document element");
        return TXmlNode();
    }
    TXmlNode node = root.FindChildElement(section);
    if (node.IsNull() && create)
        node = root.AddChildElement(section);
    return node;
}

TXmlNode FindKeyNode(TXmlDocument& doc, const String& section, const String& ident, bool create) {
    // Checked first, so that a bad key name leaves no new section element behind.
    if (create && !IsXmlName(ident))
        throw EXMLDocError(u"\"" + ident + u"\" is not a valid XML element name");
    // With create false a missing section gives a null key node here, so readers need no separate
    // section check.
    TXmlNode sectionNode = FindSectionNode(doc, section, create);
    if (sectionNode.IsNull())
        return TXmlNode();
    TXmlNode node = sectionNode.FindChildElement(ident);
    if (node.IsNull() && create)
        node = sectionNode.AddChildElement(ident);
    return node;
}

bool SectionExistsXml(TXmlDocument& doc, const String& section) {
    return !FindSectionNode(doc, section, false).IsNull();
}

bool KeyExistsXml(TXmlDocument& doc, const String& section, const String& ident, TXmlNode& node) {
    node = FindKeyNode(doc, section, ident, false);
    return !node.IsNull();
}

void WriteXmlValue(TXmlDocument& doc, const String& section, const String& ident,
                   const String& text) {
    // Checked before FindKeyNode runs, so text XML cannot hold leaves no new section or key
    // element behind.
    if (!IsXmlText(text))
        throw EXMLDocError(u"The value of <" + ident +
                           u"> holds a character that an XML document cannot hold");
    FindKeyNode(doc, section, ident, true).SetText(text);
}

void ClearSectionNode(TXmlNode& node) {
    // Removes the key elements only; the section element itself stays in the document.
    node.ClearChildren();
}

void WriteObjectPropsXml(TXmlDocument& doc, const String& section, const TObject& object) {
    for (const TPropInfo* prop : GetPropList(object)) {
        const TStoredProp stored = StoredPropOf(object, *prop);
        switch (stored.Kind) {
        case TStoredKind::Ignored:
            break;
        case TStoredKind::Skipped: {
            // Looked up without create, so skipping a property never adds a section element.
            TXmlNode sectionNode = FindSectionNode(doc, section, false);
            sectionNode.RemoveChild(sectionNode.FindChildElement(prop->Name()));
            break;
        }
        case TStoredKind::Ordinal:
            // The 32-bit ordinal goes out as decimal text, e.g. a set with mask 5 as "5", and
            // comes back through XmlInteger.
            WriteXmlValue(doc, section, prop->Name(), IntToStr(stored.Ordinal));
            break;
        case TStoredKind::Float:
            WriteXmlValue(doc, section, prop->Name(), FloatToStrDot(stored.Float));
            break;
        case TStoredKind::Text:
            WriteXmlValue(doc, section, prop->Name(), stored.Text);
            break;
        }
    }
}

void ReadObjectPropsXml(TXmlDocument& doc, const String& section, TObject& object) {
    for (const TPropInfo* prop : GetPropList(object)) {
        const TStoredKind kind = ReadableKindOf(*prop);
        if (kind == TStoredKind::Ignored)
            continue;
        // Without create, a missing key leaves the property at its current value rather than
        // resetting it.
        const TXmlNode node = FindKeyNode(doc, section, prop->Name(), false);
        if (node.IsNull())
            continue;
        switch (kind) {
        case TStoredKind::Ordinal:
            // XmlInteger and StrToFloatDot raise before the setter runs, so bad text leaves this
            // property unchanged while properties read earlier keep their new values.
            SetOrdProp(object, *prop, XmlInteger(node));
            break;
        case TStoredKind::Float:
            SetFloatProp(object, *prop, StrToFloatDot(node.GetText()));
            break;
        case TStoredKind::Text:
            SetStrProp(object, *prop, node.GetText());
            break;
        default:
            break;
        }
    }
}

} // namespace qvx
