// Settings in XML documents, and objects' published properties in any settings storage.
//
//   FloatToStrDot, StrToFloatDot        the float text form of settings: up to 15 significant
//                                       digits, "." as decimal separator whatever the locale
//   WriteObjectProps, ReadObjectProps   an object's published properties in an INI-like storage
//   (Windows only:)
//   TQVXXmlDocument                     a shared XML settings document
//   NewIniXmlDocument, LoadIniXmlDocument   a new document (with its root element) or one read
//                                       from a file (document type declarations refused)
//   FindSectionNode, FindKeyNode        the section and key elements, found or created
//   WriteXmlValue                       a key element's text, written whole or not at all
//   SectionExistsXml, KeyExistsXml, ClearSectionNode
//   WriteObjectPropsXml, ReadObjectPropsXml   object properties in an XML settings document
//
// The XML settings document: the document element (the root name, "root" by default) holds
// one element per section, each section one element per key with the value as its text.
// Elements are found by exact name among their parent's child elements, the first match
// winning; new ones are appended after the existing children.
//
// Object properties are the published ones with a setter, in their published order: integers,
// characters, enumerations and sets as their ordinal (a set as its bit mask), floats in the
// float text form (the storage's float form for INI-like storage), strings as text. Other kinds
// are left alone. A property that is not stored, or holds what a writer leaves out (its
// declared default, 0.0, the empty text), has its key deleted, so that a value written earlier
// does not come back when the object is read.
#pragma once

#include <platform/base/Classes.h>
#include <platform/base/Strings.h>
#include <platform/system/IniFiles.h>

#ifdef _WIN32
#include <platform/system/XmlDoc.h>

#include <memory>
#endif

namespace qvx {

String FloatToStrDot(double value);
// Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloatDot(StringView text);

void WriteObjectProps(TCustomIniFile& iniFile, const String& section, const TObject& object);
void ReadObjectProps(TCustomIniFile& iniFile, const String& section, TObject& object);

#ifdef _WIN32
using TQVXXmlDocument = std::shared_ptr<TXmlDocument>;

// Node indentation on; with a root name, a document element of that name.
TQVXXmlDocument NewIniXmlDocument(const String& rootName);
// Raises EFOpenError for a file that cannot be opened, EXMLDocError for a refused document
// (document type declaration) and EDOMParseError for a malformed one.
TQVXXmlDocument LoadIniXmlDocument(const String& fileName);

// Null when the document has no such element (or no document element) and create is false.
// Creating raises EXMLDocError for a name that is not an XML element name, or when the
// document has no document element.
TXmlNode FindSectionNode(TXmlDocument& doc, const String& section, bool create);
TXmlNode FindKeyNode(TXmlDocument& doc, const String& section, const String& ident, bool create);
// The key element, created as needed, gets text as its text. A name or text XML cannot hold
// raises EXMLDocError before the document changes.
void WriteXmlValue(TXmlDocument& doc, const String& section, const String& ident,
                   const String& text);
bool SectionExistsXml(TXmlDocument& doc, const String& section);
bool KeyExistsXml(TXmlDocument& doc, const String& section, const String& ident, TXmlNode& node);
void ClearSectionNode(TXmlNode& node);

void WriteObjectPropsXml(TXmlDocument& doc, const String& section, const TObject& object);
// Sets a property only when its key element exists; a key text that cannot be read as the
// property's type raises EConvertError.
void ReadObjectPropsXml(TXmlDocument& doc, const String& section, TObject& object);
#endif

} // namespace qvx
