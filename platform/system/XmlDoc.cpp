/*
 * Wraps the platform's MSXML DOM in TXmlDocument and TXmlNode. Every DOM comes from
 * NewDomDocument, set to load whole and as written, and each TXmlNode holds a COM node together
 * with the shared TComApartment that its document created, so a node keeps that apartment alive.
 * Loading scans the prolog for a DTD, parses into a fresh DOM and checks its doctype, and swaps
 * that DOM in only when both checks pass. Saving can lay out a clone with indentation, writes into
 * a memory stream and returns the bytes. Names and texts are checked against XML's character rules
 * before they reach the DOM, and COM failures surface as exceptions through OleCheck.
 */
#include <platform/system/XmlDoc.h>

#include <platform/io/Streams.h>
#include <platform/system/IniFiles.h>
#include <platform/system/WinError.h>

#include <windows.h>

#include <objidl.h>

#include <cstring>

#include <utility>

namespace qvx {

namespace {

// msxml2.h declares these without the library that defines them.
const GUID kClsidDomDocument60 = {
    0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
// The fallback class: NewDomDocument tries it only when creating the first class fails.
const GUID kClsidDomDocument30 = {
    0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};
const GUID kIidXmlDomDocument2 = {
    0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
const GUID kIidXmlDomNode = {
    0x2933bf80, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// Indent adds this once per nesting level, so children of the root start two spaces in and
// grandchildren four.
constexpr const char16_t* kIndentUnit = u"  ";

// A name may start with a letter, an underscore or a code point in the listed ranges; digits, '-',
// '.' and ':' may not start one, so "1x" and "-x" are rejected here.
bool IsNameStart(char32_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

// Adds digits, '-', '.', U+00B7 and the combining ranges, which may follow the first character:
// "x-1.b" passes, and so does any name that only starts validly. A colon is in neither set, so
// "a:b" is not a name.
bool IsNameChar(char32_t c) {
    return IsNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Code points of s, or false for an unpaired surrogate.
template <typename F> bool ForEachCodePoint(StringView s, F&& visit) {
    // A false from the visitor ends the walk at once and is returned, so the caller's test fails
    // on the first bad code point.
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // A high and low surrogate pair combine: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate at the end or not followed by a low one, or a low surrogate on its
            // own, fails the whole string.
            return false;
        }
        if (!visit(c))
            return false;
    }
    // An empty string visits nothing and passes.
    return true;
}

// The HRESULT's bits are looked up as a system error code; the result is empty when the system has
// no text for it.
String HResultText(HRESULT result) {
    return SystemErrorMessage(static_cast<std::uint32_t>(result));
}

TComPtr<IXMLDOMDocument2> NewDomDocument() {
    TComPtr<IXMLDOMDocument2> document;
    HRESULT result =
        ::CoCreateInstance(kClsidDomDocument60, nullptr, CLSCTX_INPROC_SERVER, kIidXmlDomDocument2,
                           reinterpret_cast<void**>(document.Receive()));
    // Any failure of the first class leads to the second; OleCheck below raises only when both
    // fail, reporting the second result.
    if (FAILED(result))
        result =
            ::CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_INPROC_SERVER,
                               kIidXmlDomDocument2, reinterpret_cast<void**>(document.Receive()));
    OleCheck(result, u"Cannot create an XML document (MSXML 6.0 or 3.0)");
    // Documents are read whole and as they are: nothing fetched, nothing validated, no
    // whitespace dropped from values.
    OleCheck(document->put_async(VARIANT_FALSE), u"Cannot set up the XML document");
    OleCheck(document->put_resolveExternals(VARIANT_FALSE), u"Cannot set up the XML document");
    OleCheck(document->put_validateOnParse(VARIANT_FALSE), u"Cannot set up the XML document");
    OleCheck(document->put_preserveWhiteSpace(VARIANT_TRUE), u"Cannot set up the XML document");
    // Honoured by the platform's MSXML; some DOMs ignore it, which is why reading also checks
    // the prolog itself.
    TVariantValue prohibit;
    prohibit.Get().vt = VT_BOOL;
    prohibit.Get().boolVal = VARIANT_TRUE;
    const TBStr name(u"ProhibitDTD");
    // The result is not checked, so a DOM that rejects the property still yields a document;
    // LoadFromBytes then relies on its own prolog scan and doctype check.
    document->setProperty(name.Get(), prohibit.Get());
    return document;
}

// The text of the bytes' prolog, as code units: UTF-16 in either byte order (by mark or by
// the first "<"), else the bytes themselves (the prolog's markup is ASCII in every encoding
// a declaration may name).
String PrologUnits(const std::string& bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t start = 0;
    int order = 0; // 0: 8-bit, 1: UTF-16LE, 2: UTF-16BE
    // A UTF-8 byte order mark is skipped and the rest read byte by byte, as for any 8-bit
    // encoding.
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        start = 3;
    } else if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        start = 2, order = 1;
    } else if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        start = 2, order = 2;
    } else if (bytes.size() >= 2 && byte(0) == '<' && byte(1) == 0) {
        order = 1;
    } else if (bytes.size() >= 2 && byte(0) == 0 && byte(1) == '<') {
        order = 2;
    }
    String units;
    if (order == 0) {
        // Each byte becomes one code unit, so a multi-byte UTF-8 character becomes several units;
        // the scan only compares ASCII markup, which keeps its value.
        for (std::size_t i = start; i < bytes.size(); ++i)
            units += static_cast<char16_t>(byte(i));
    } else {
        // An odd last byte is dropped; big-endian 0x00 0x3C becomes 0x003C, '<'.
        for (std::size_t i = start; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(order == 1 ? byte(i) | byte(i + 1) << 8
                                                      : byte(i) << 8 | byte(i + 1));
    }
    return units;
}

// Whether the prolog (what may stand before the document element) holds a document type
// declaration. Only declarations, processing instructions, comments and blanks can stand
// there; the scan stops at anything else and leaves it to the parser.
bool HasDocumentType(const std::string& bytes) {
    const String text = PrologUnits(bytes);
    std::size_t at = 0;
    // Example: "<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE r>" skips the declaration, the
    // blanks and the comment and returns true at "<!"; "<r/>" returns false at once.
    for (;;) {
        while (at < text.size() &&
               (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\r' || text[at] == u'\n'))
            ++at;
        const StringView rest = StringView(text).substr(at);
        if (rest.starts_with(u"<?")) {
            const std::size_t end = text.find(u"?>", at + 2);
            // An unterminated instruction or comment gives false: no DTD can follow it, and the
            // parser reports the broken markup.
            if (end == String::npos)
                return false;
            at = end + 2;
        } else if (rest.starts_with(u"<!--")) {
            const std::size_t end = text.find(u"-->", at + 4);
            if (end == String::npos)
                return false;
            at = end + 3;
        } else {
            // "<!DOCTYPE" and every other markup declaration belong to a DTD.
            return rest.starts_with(u"<!");
        }
    }
}

// Raises rather than handing back null, so AddChildElement always has a document to create its
// element in.
TComPtr<IXMLDOMDocument> OwnerDocument(IXMLDOMNode* node) {
    TComPtr<IXMLDOMDocument> owner;
    OleCheck(node->get_ownerDocument(owner.Receive()), u"Cannot reach the node's document");
    if (!owner)
        throw EXMLDocError(u"The node belongs to no document");
    return owner;
}

// Only a text node made of spaces, tabs, CRs and LFs counts, an empty one included; when the type
// cannot be read it stays NODE_INVALID and the node is not whitespace.
bool IsWhitespaceText(IXMLDOMNode* node) {
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    if (type != NODE_TEXT)
        return false;
    TBStr text;
    node->get_text(text.Receive());
    const String value = text.Text();
    for (const char16_t c : value) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

// A snapshot of the children, so callers may remove or insert children while looping without
// breaking the walk along the sibling chain.
std::vector<TComPtr<IXMLDOMNode>> Children(IXMLDOMNode* node) {
    std::vector<TComPtr<IXMLDOMNode>> children;
    TComPtr<IXMLDOMNode> child;
    node->get_firstChild(child.Receive());
    while (child) {
        children.push_back(child);
        TComPtr<IXMLDOMNode> next;
        child->get_nextSibling(next.Receive());
        child = std::move(next);
    }
    return children;
}

bool IsElementNode(IXMLDOMNode* node) {
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    return type == NODE_ELEMENT;
}

TComPtr<IXMLDOMNode> TextNode(IXMLDOMDocument* document, const String& text) {
    TComPtr<IXMLDOMText> node;
    const TBStr value(text);
    OleCheck(document->createTextNode(value.Get(), node.Receive()), u"Cannot create an XML text");
    return TComPtr<IXMLDOMNode>::Share(node.Get());
}

// A null before leaves the reference VARIANT empty, which makes insertBefore append at the end;
// otherwise the VARIANT holds a reference of its own, hence the AddRef.
void InsertBefore(IXMLDOMNode* parent, IXMLDOMNode* node, IXMLDOMNode* before) {
    TVariantValue reference;
    if (before) {
        reference.Get().vt = VT_UNKNOWN;
        reference.Get().punkVal = before;
        before->AddRef();
    }
    TComPtr<IXMLDOMNode> inserted;
    OleCheck(parent->insertBefore(node, reference.Get(), inserted.Receive()),
             u"Cannot lay out the XML document");
}

// Element-only content one element per line: the whitespace between elements is replaced by
// a line break and the indentation of the level. Text content (values) and mixed content are
// left as they are.
void Indent(IXMLDOMDocument* document, IXMLDOMNode* element, const String& indent) {
    // Example with indent "": <a> <b/> <c>x</c></a> loses its whitespace text and becomes <a>\n
    // <b/>\n  <c>x</c>\n</a>; <c> is left alone because its text is not whitespace.
    const auto children = Children(element);
    bool hasElements = false;
    for (const auto& child : children) {
        if (IsElementNode(child.Get())) {
            hasElements = true;
            continue;
        }
        DOMNodeType type = NODE_INVALID;
        child->get_nodeType(&type);
        // Mixed content: its text is data, so its whitespace is left alone.
        if (type != NODE_COMMENT && type != NODE_PROCESSING_INSTRUCTION &&
            !IsWhitespaceText(child.Get()))
            return;
    }
    // An element holding only whitespace, comments or instructions keeps its whitespace as it
    // stands.
    if (!hasElements)
        return;
    for (const auto& child : children) {
        if (IsWhitespaceText(child.Get())) {
            TComPtr<IXMLDOMNode> removed;
            OleCheck(element->removeChild(child.Get(), removed.Receive()),
                     u"Cannot lay out the XML document");
        }
    }
    const String inner = indent + kIndentUnit;
    // The children are read again after the removals, so each break goes before a remaining
    // element, comment or instruction, each on its own line.
    for (const auto& child : Children(element)) {
        InsertBefore(element, TextNode(document, u"\n" + inner).Get(), child.Get());
        if (IsElementNode(child.Get()))
            Indent(document, child.Get(), inner);
    }
    // The closing break uses the parent's indentation, so the end tag lines up with the start tag.
    InsertBefore(element, TextNode(document, u"\n" + indent).Get(), nullptr);
}

// The size comes from Stat, and the stream is rewound before reading so the read starts at the
// first saved byte whatever position the save left.
std::string StreamBytes(IStream* stream) {
    STATSTG stat{};
    OleCheck(stream->Stat(&stat, STATFLAG_NONAME), u"Cannot read the saved XML document");
    LARGE_INTEGER origin{};
    OleCheck(stream->Seek(origin, STREAM_SEEK_SET, nullptr), u"Cannot read the saved XML");
    std::string bytes(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    ULONG got = 0;
    if (!bytes.empty())
        OleCheck(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got),
                 u"Cannot read the saved XML document");
    // Trimmed to the count actually read, should Read deliver fewer bytes than Stat reported.
    bytes.resize(got);
    return bytes;
}

} // namespace

// --- errors and names ------------------------------------------------------------------------

namespace {
String ParseErrorText(const String& source, const String& reason, long line, long column) {
    String text = source + u": " + reason;
    // Some parsers name no position.
    if (line > 0)
        text += u" (line " + IntToStr(line) + u", column " + IntToStr(column) + u")";
    return text;
}
} // namespace

// The reason and position are kept apart from the composed message so callers can read them on
// their own.
EDOMParseError::EDOMParseError(const String& source, const String& reason, long line, long column)
    : EXMLDocError(ParseErrorText(source, reason, line, column)), m_reason(reason), m_line(line),
      m_column(column) {}

// The empty name fails; the first code point is checked against IsNameStart, the others against
// IsNameChar, and an unpaired surrogate fails the name.
bool IsXmlName(StringView name) {
    if (name.empty())
        return false;
    bool first = true;
    return ForEachCodePoint(name, [&](char32_t c) {
        const bool ok = first ? IsNameStart(c) : IsNameChar(c);
        first = false;
        return ok;
    });
}

// Tab, LF and CR are the only controls below 0x20 allowed; U+FFFE and U+FFFF fail; the empty text
// passes.
bool IsXmlText(StringView text) {
    return ForEachCodePoint(text, [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
    });
}

// --- TXmlNode --------------------------------------------------------------------------------

TXmlNode::TXmlNode(std::shared_ptr<TComApartment> apartment, TComPtr<IXMLDOMNode> node)
    : m_apartment(std::move(apartment)), m_node(std::move(node)) {}

// Two null nodes are the same node; a null and a non-null one are not.
bool TXmlNode::SameNode(const TXmlNode& other) const {
    if (!m_node || !other.m_node)
        return !m_node && !other.m_node;
    // Identity of COM objects is the identity of their IUnknown.
    TComPtr<IUnknown> a = m_node.Query<IUnknown>(IID_IUnknown);
    TComPtr<IUnknown> b = other.m_node.Query<IUnknown>(IID_IUnknown);
    return a.Get() == b.Get();
}

String TXmlNode::GetNodeName() const {
    if (!m_node)
        return String();
    TBStr name;
    OleCheck(m_node->get_nodeName(name.Receive()), u"Cannot read an XML node's name");
    return name.Text();
}

bool TXmlNode::IsElement() const {
    return m_node && IsElementNode(m_node.Get());
}

String TXmlNode::GetText() const {
    if (!m_node)
        return String();
    TBStr text;
    OleCheck(m_node->get_text(text.Receive()), u"Cannot read an XML node's text");
    return text.Text();
}

// The checks run before the DOM is touched, so a rejected text leaves the node unchanged.
void TXmlNode::SetText(const String& text) {
    if (!m_node)
        throw EXMLDocError(u"Cannot set the text of a null XML node");
    if (!IsXmlText(text))
        throw EXMLDocError(u"The text for <" + GetNodeName() +
                           u"> holds a character that an XML document cannot hold");
    const TBStr value(text);
    OleCheck(m_node->put_text(value.Get()), u"Cannot set the text of <" + GetNodeName() + u">");
}

// Only element children, in document order; comments, text and instructions are skipped, and a
// null node gives an empty list.
std::vector<TXmlNode> TXmlNode::ChildElements() const {
    std::vector<TXmlNode> elements;
    if (!m_node)
        return elements;
    for (auto& child : Children(m_node.Get())) {
        if (IsElementNode(child.Get()))
            elements.emplace_back(m_apartment, std::move(child));
    }
    return elements;
}

// The first element child whose nodeName equals name exactly, including case and any prefix; a
// null TXmlNode when there is none.
TXmlNode TXmlNode::FindChildElement(StringView name) const {
    if (!m_node)
        return TXmlNode();
    for (auto& child : Children(m_node.Get())) {
        if (!IsElementNode(child.Get()))
            continue;
        TBStr childName;
        child->get_nodeName(childName.Receive());
        if (childName.Text() == name)
            return TXmlNode(m_apartment, std::move(child));
    }
    return TXmlNode();
}

// The new element is created in the node's own document and appended after the existing children;
// the node returned is the one appendChild reports.
TXmlNode TXmlNode::AddChildElement(const String& name) {
    if (!m_node)
        throw EXMLDocError(u"Cannot add <" + name + u"> to a null XML node");
    // The platform's DOM may take any text as a name and write a document nobody can read.
    if (!IsXmlName(name))
        throw EXMLDocError(u"\"" + name + u"\" is not a valid XML element name");
    const TComPtr<IXMLDOMDocument> document = OwnerDocument(m_node.Get());
    TComPtr<IXMLDOMElement> element;
    const TBStr elementName(name);
    OleCheck(document->createElement(elementName.Get(), element.Receive()),
             u"Cannot create the XML element <" + name + u">");
    TComPtr<IXMLDOMNode> added;
    OleCheck(m_node->appendChild(element.Get(), added.Receive()),
             u"Cannot add the XML element <" + name + u">");
    return TXmlNode(m_apartment, std::move(added));
}

// A null on either side does nothing; a child that is not below this node makes removeChild fail
// and OleCheck raise.
void TXmlNode::RemoveChild(const TXmlNode& child) {
    if (!m_node || !child.m_node)
        return;
    TComPtr<IXMLDOMNode> removed;
    OleCheck(m_node->removeChild(child.m_node.Get(), removed.Receive()),
             u"Cannot remove <" + child.GetNodeName() + u"> from <" + GetNodeName() + u">");
}

// Removes every kind of child, text and comments included; the snapshot keeps the removals from
// skipping siblings.
void TXmlNode::ClearChildren() {
    if (!m_node)
        return;
    for (const auto& child : Children(m_node.Get())) {
        TComPtr<IXMLDOMNode> removed;
        OleCheck(m_node->removeChild(child.Get(), removed.Receive()),
                 u"Cannot clear <" + GetNodeName() + u">");
    }
}

// --- TXmlDocument ----------------------------------------------------------------------------

TXmlDocument::TXmlDocument()
    : m_apartment(std::make_shared<TComApartment>()), m_document(NewDomDocument()) {}

TXmlDocument::~TXmlDocument() = default;

// Goes before the current first child, or is appended when the document is empty, so the
// declaration ends up first.
void TXmlDocument::AddXmlDeclaration() {
    TComPtr<IXMLDOMProcessingInstruction> declaration;
    const TBStr target(u"xml");
    const TBStr data(u"version=\"1.0\" encoding=\"UTF-8\"");
    OleCheck(
        m_document->createProcessingInstruction(target.Get(), data.Get(), declaration.Receive()),
        u"Cannot create the XML declaration");
    TComPtr<IXMLDOMNode> first;
    m_document->get_firstChild(first.Receive());
    InsertBefore(m_document.Get(), declaration.Get(), first.Get());
}

void TXmlDocument::LoadFromBytes(const std::string& bytes, const String& source) {
    // The byte scan runs before any parsing, so a DTD is refused whatever the DOM does with
    // ProhibitDTD.
    if (HasDocumentType(bytes))
        throw EXMLDocError(source +
                           u": the document has a document type declaration (DTD); DTDs and "
                           u"external entities are not accepted");
    // Parsed into a new DOM: a failed load throws before m_document is touched and leaves the
    // previous document intact.
    TComPtr<IXMLDOMDocument2> fresh = NewDomDocument();
    // A byte vector of exactly the input's size; an empty input gives a zero-length array, and the
    // copy is skipped.
    TSafeArrayHandle array(::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())));
    if (!array.Valid())
        throw EOleSysError(E_OUTOFMEMORY, u"Cannot hand the XML document to the parser");
    void* data = nullptr;
    OleCheck(::SafeArrayAccessData(array, &data), u"Cannot hand the XML document to the parser");
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    ::SafeArrayUnaccessData(array);
    VARIANT input;
    ::VariantInit(&input);
    input.vt = VT_ARRAY | VT_UI1;
    input.parray = array.Get();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT result = fresh->load(input, &loaded);
    // Success is judged by the loaded flag rather than the HRESULT.
    if (loaded != VARIANT_TRUE) {
        TComPtr<IXMLDOMParseError> error;
        fresh->get_parseError(error.Receive());
        TBStr reason;
        long line = 0, column = 0;
        if (error) {
            error->get_reason(reason.Receive());
            error->get_line(&line);
            error->get_linepos(&column);
        }
        String why = reason.Text();
        // Trailing line breaks and spaces are trimmed so the reason fits inside the exception
        // text.
        while (!why.empty() && (why.back() == u'\n' || why.back() == u'\r' || why.back() == u' '))
            why.pop_back();
        if (why.empty())
            why = FAILED(result) ? HResultText(result) : String(u"not a well-formed document");
        throw EDOMParseError(source, why, line, column);
    }
    TComPtr<IXMLDOMDocumentType> type;
    fresh->get_doctype(type.Receive());
    // A second guard for a DTD that the prolog scan did not see.
    if (type)
        throw EXMLDocError(source + u": the document has a document type declaration (DTD)");
    m_document = std::move(fresh);
}

// The file name is the source named in every parse error.
void TXmlDocument::LoadFromFile(const String& fileName) {
    TFileStream file(fileName, fmOpenRead);
    const std::string bytes = ReadRestBytes(file);
    LoadFromBytes(bytes, fileName);
}

std::string TXmlDocument::SaveToBytes() const {
    // Without indentation the document is saved exactly as it stands, keeping the whitespace it
    // was read with.
    TComPtr<IXMLDOMDocument2> output = m_document;
    if (m_nodeIndent) {
        // Laid out in a copy, so that the document keeps the whitespace it was read with.
        TComPtr<IXMLDOMNode> copy;
        OleCheck(m_document->cloneNode(VARIANT_TRUE, copy.Receive()),
                 u"Cannot copy the XML document");
        output = copy.Query<IXMLDOMDocument2>(kIidXmlDomDocument2);
        if (!output)
            throw EXMLDocError(u"Cannot copy the XML document");
        TComPtr<IXMLDOMElement> root;
        output->get_documentElement(root.Receive());
        // A document without a document element is saved without layout.
        if (root) {
            TComPtr<IXMLDOMNode> rootNode = root.Query<IXMLDOMNode>(kIidXmlDomNode);
            Indent(output.Get(), rootNode.Get(), String());
        }
    }
    TComPtr<IStream> stream;
    // TRUE hands the stream's memory to the stream, so it is freed with the stream.
    OleCheck(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()),
             u"Cannot save the XML document");
    VARIANT target;
    ::VariantInit(&target);
    target.vt = VT_UNKNOWN;
    target.punkVal = stream.Get();
    OleCheck(output->save(target), u"Cannot save the XML document");
    return StreamBytes(stream.Get());
}

// Every byte is produced before the file is touched, so a failure while saving leaves the file as
// it was.
void TXmlDocument::SaveToFile(const String& fileName) const {
    const std::string bytes = SaveToBytes();
    // As every settings file: a save cut off half-way leaves the old file whole.
    try {
        SaveFileReplacing(fileName, bytes);
    } catch (const EIniFileException& e) {
        // The settings-file exception is raised again as EXMLDocError with its message, so callers
        // handle a single exception family.
        throw EXMLDocError(e.Message());
    }
}

// A null TXmlNode for a document that has no element yet.
TXmlNode TXmlDocument::DocumentElement() const {
    TComPtr<IXMLDOMElement> root;
    OleCheck(m_document->get_documentElement(root.Receive()),
             u"Cannot read the XML document element");
    if (!root)
        return TXmlNode();
    return TXmlNode(m_apartment, root.Query<IXMLDOMNode>(kIidXmlDomNode));
}

// Any existing document element is replaced, together with everything below it, by a new, empty
// element.
TXmlNode TXmlDocument::SetDocumentElement(const String& name) {
    if (!IsXmlName(name))
        throw EXMLDocError(u"\"" + name + u"\" is not a valid XML element name");
    TComPtr<IXMLDOMElement> element;
    const TBStr elementName(name);
    OleCheck(m_document->createElement(elementName.Get(), element.Receive()),
             u"Cannot create the XML element <" + name + u">");
    OleCheck(m_document->putref_documentElement(element.Get()),
             u"Cannot set the XML document element <" + name + u">");
    return TXmlNode(m_apartment, element.Query<IXMLDOMNode>(kIidXmlDomNode));
}

} // namespace qvx
