// XML documents over the platform's DOM (MSXML through COM; Windows only).
//
//   EXMLDocError      a document that cannot be made, read or written; a name or a text that
//                     an XML document cannot hold; a refused document type declaration
//   EDOMParseError    a document that is not well-formed: the parser's reason and position
//   IsXmlName         whether a text is an element name (no namespace prefix)
//   IsXmlText         whether every character of a text may stand in an XML document
//   TXmlNode          a node of a document (a shared reference; null when empty)
//   TXmlDocument      a DOM document: new, or read from bytes or a file, or saved to them
//
// Reading never processes a document type declaration: a document that carries one is refused
// before the parser sees it, so no external entity or DTD is ever fetched. Whitespace inside
// elements is kept as it was read; saving lays out element-only content one element per line
// (two blanks per level) when node indentation is on, and writes UTF-8 unless the document's
// declaration names another encoding.
#pragma once

#include <platform/base/Exceptions.h>
#include <platform/base/Strings.h>
#include <platform/system/ComObj.h>

#include <msxml2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qvx {

QVX_DECLARE_EXCEPTION(EXMLDocError, Exception);

class EDOMParseError : public EXMLDocError {
public:
    EDOMParseError(const String& source, const String& reason, long line, long column);
    const String& Reason() const noexcept { return m_reason; }
    long Line() const noexcept { return m_line; }
    long Column() const noexcept { return m_column; }
    const char* ClassName() const noexcept override { return "EDOMParseError"; }

private:
    String m_reason;
    long m_line;
    long m_column;
};

bool IsXmlName(StringView name);
bool IsXmlText(StringView text);

class TXmlNode {
public:
    TXmlNode() = default;
    TXmlNode(std::shared_ptr<TComApartment> apartment, TComPtr<IXMLDOMNode> node);

    bool IsNull() const noexcept { return !m_node; }
    explicit operator bool() const noexcept { return static_cast<bool>(m_node); }
    IXMLDOMNode* Get() const noexcept { return m_node.Get(); }
    // Whether both refer to the same node of the same document.
    bool SameNode(const TXmlNode& other) const;

    String GetNodeName() const;
    bool IsElement() const;
    // The text of the node and everything below it.
    String GetText() const;
    // Replaces the node's children by one text. Characters XML cannot hold raise EXMLDocError.
    void SetText(const String& text);

    // The element children in order (whitespace and other nodes are left out).
    std::vector<TXmlNode> ChildElements() const;
    // The first element child named exactly name; null when there is none.
    TXmlNode FindChildElement(StringView name) const;
    // A new element appended after the existing children; an invalid name raises EXMLDocError.
    TXmlNode AddChildElement(const String& name);
    void RemoveChild(const TXmlNode& child);
    // Removes every child (elements, text and the rest).
    void ClearChildren();

private:
    std::shared_ptr<TComApartment> m_apartment; // outlives m_node
    TComPtr<IXMLDOMNode> m_node;
};

class TXmlDocument {
public:
    // An empty document (no declaration, no element). Raises EOleSysError when the platform
    // has no XML DOM.
    TXmlDocument();
    TXmlDocument(const TXmlDocument&) = delete;
    TXmlDocument& operator=(const TXmlDocument&) = delete;
    ~TXmlDocument();

    // Adds the declaration <?xml version="1.0" encoding="UTF-8"?> in front of the content.
    void AddXmlDeclaration();

    // Replaces the content with the document in the bytes (encoding as its byte-order mark or
    // declaration says). A refused or malformed document raises EXMLDocError / EDOMParseError
    // and leaves the content as it was. source names the bytes in messages.
    void LoadFromBytes(const std::string& bytes, const String& source);
    // Raises EFOpenError when the file cannot be opened.
    void LoadFromFile(const String& fileName);

    // The document as the platform writes it, laid out when node indentation is on.
    std::string SaveToBytes() const;
    // Written to a new file beside fileName, which then replaces it: a failed save leaves the
    // old file whole.
    void SaveToFile(const String& fileName) const;

    bool GetNodeIndent() const noexcept { return m_nodeIndent; }
    void SetNodeIndent(bool indent) noexcept { m_nodeIndent = indent; }

    // Null when the document has none.
    TXmlNode DocumentElement() const;
    // A new document element named name, replacing the old one (and all below it).
    TXmlNode SetDocumentElement(const String& name);

    IXMLDOMDocument2* Get() const noexcept { return m_document.Get(); }

private:
    std::shared_ptr<TComApartment> m_apartment; // outlives m_document
    TComPtr<IXMLDOMDocument2> m_document;
    bool m_nodeIndent = false;
};

} // namespace qvx
