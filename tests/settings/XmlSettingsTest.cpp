/*
 * Tests the INI-style XML settings helpers: sections are children of the root element and keys are
 * children of sections, holding text. The tests check the saved layout byte for byte, round trips
 * of awkward texts through a file, refusal of names and characters XML cannot hold, refusal of
 * document type declarations, errors for bad or missing files, object properties written and read
 * as keys, and COM lifetimes across scope and threads. Each test builds its own document, and the
 * file tests use a ScratchFolder that is removed afterwards.
 */
#include <settings/QVXXmlUtils.h>

#include <platform/base/Exceptions.h>
#include <platform/system/XmlDoc.h>

#include <gtest/gtest.h>

#include "SampleObjects.h"
#include "ScratchFolder.h"

#include <thread>
#include <vector>

using namespace qvx;
using qvxtest::ScratchFolder;

namespace {

// Only element children are listed, in document order; text and comments are skipped.
std::vector<String> ChildNames(const TXmlNode& node) {
    std::vector<String> names;
    for (const TXmlNode& child : node.ChildElements())
        names.push_back(child.GetNodeName());
    return names;
}

// Writes little-endian UTF-16 without a byte order mark. For example u'Ω' (0x03A9) becomes the
// bytes 0xA9 then 0x03.
std::string Utf16Bytes(const String& text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

TEST(XmlSettings, LayoutOfANewDocument) {
    const TQVXXmlDocument doc = NewIniXmlDocument(u"root");
    FindKeyNode(*doc, u"Main", u"A", true).SetText(u"1");
    FindKeyNode(*doc, u"Main", u"B", true).SetText(u"two words");
    FindKeyNode(*doc, u"Other", u"C", true).SetText(u"x");
    // A second write finds the element made by the first.
    FindKeyNode(*doc, u"Main", u"A", true).SetText(u"one");
    // The saved form starts with an XML declaration naming UTF-8, indents two spaces per level,
    // and ends each line, including the last, with a newline.
    EXPECT_EQ(doc->SaveToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<root>\n"
                                  "  <Main>\n"
                                  "    <A>one</A>\n"
                                  "    <B>two words</B>\n"
                                  "  </Main>\n"
                                  "  <Other>\n"
                                  "    <C>x</C>\n"
                                  "  </Other>\n"
                                  "</root>\n");
    // Erasing keeps the section element, so the section is still listed.
    TXmlNode main = FindSectionNode(*doc, u"Main", false);
    ClearSectionNode(main);
    EXPECT_TRUE(SectionExistsXml(*doc, u"Main"));
    EXPECT_EQ(ChildNames(doc->DocumentElement()), (std::vector<String>{u"Main", u"Other"}));
    // The cleared section is saved as an empty element.
    EXPECT_NE(doc->SaveToBytes().find("<Main/>"), std::string::npos);
    // Lookups without creation create nothing.
    TXmlNode node;
    EXPECT_FALSE(KeyExistsXml(*doc, u"Main", u"A", node));
    // A failed lookup also leaves the out-node null, not pointing at a stale element.
    EXPECT_TRUE(node.IsNull());
    EXPECT_FALSE(KeyExistsXml(*doc, u"Nowhere", u"A", node));
    EXPECT_FALSE(SectionExistsXml(*doc, u"Nowhere"));
    EXPECT_EQ(ChildNames(doc->DocumentElement()), (std::vector<String>{u"Main", u"Other"}));
    // Mixed content keeps its text when the document is laid out.
    doc->LoadFromBytes("<root><Main><A>lead <b>bold</b> tail</A></Main></root>", u"test");
    // Laying out the document adds no indentation inside an element that mixes text and elements.
    EXPECT_NE(doc->SaveToBytes().find("<A>lead <b>bold</b> tail</A>"), std::string::npos);
}

TEST(XmlSettings, TextsSurviveTheFile) {
    ScratchFolder folder;
    // The cases are padding, a text of spaces only, a character outside the Basic Multilingual
    // Plane, all three line-ending forms, markup characters, a tab and the empty text.
    const std::vector<String> texts = {u"  padded  ", u"   ",       u"Ω and 😀", u"a\r\nb\nc\rd",
                                       u"<&>\"'",     u"tab\there", u""};
    {
        const TQVXXmlDocument doc = NewIniXmlDocument(u"root");
        for (std::size_t i = 0; i < texts.size(); ++i)
            FindKeyNode(*doc, u"S", u"K" + IntToStr(static_cast<int>(i)), true).SetText(texts[i]);
        doc->SaveToFile(folder.File("t.xml"));
    }
    // Saving writes through a file with ".saving" added to the name, and that file must be gone
    // afterwards.
    EXPECT_FALSE(folder.Exists("t.xml.saving"));
    // Read, saved again and read again: the layout does not grow and the values stay.
    const TQVXXmlDocument first = LoadIniXmlDocument(folder.File("t.xml"));
    // Bytes equal after load, save and load again prove that a second layout adds no whitespace.
    first->SaveToFile(folder.File("t.xml"));
    const std::string once = folder.ReadBytes("t.xml");
    const TQVXXmlDocument doc = LoadIniXmlDocument(folder.File("t.xml"));
    EXPECT_EQ(doc->SaveToBytes(), once);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        TXmlNode node;
        // ASSERT stops this case before GetText runs on a missing key; streaming i names the
        // failing case.
        ASSERT_TRUE(KeyExistsXml(*doc, u"S", u"K" + IntToStr(static_cast<int>(i)), node)) << i;
        EXPECT_EQ(node.GetText(), texts[i]) << i;
    }
}

TEST(XmlSettings, NamesAndTextsXmlCannotHold) {
    const TQVXXmlDocument doc = NewIniXmlDocument(u"root");
    // Refused names: a space, a leading digit, the empty name, a colon, a leading hyphen, a slash
    // and a less-than sign.
    for (const char16_t* bad : {u"a b", u"1a", u"", u"x:y", u"-x", u"a/b", u"a<b"})
        EXPECT_THROW(FindSectionNode(*doc, bad, true), EXMLDocError) << ToUtf8(bad);
    // A dot, an underscore, a non-ASCII letter, and a hyphen or digit after the first character
    // are all accepted.
    for (const char16_t* good : {u"bob.Main", u"_x", u"Ωmega", u"a-1", u"Item0"})
        EXPECT_NO_THROW(FindKeyNode(*doc, u"Good", good, true)) << ToUtf8(good);
    EXPECT_EQ(ChildNames(doc->DocumentElement()), (std::vector<String>{u"Good"}));

    TXmlNode key = FindKeyNode(*doc, u"Good", u"Item0", true);
    key.SetText(u"kept");
    // A lone high surrogate, which is not valid UTF-16 text.
    const String lone(1, static_cast<char16_t>(0xD800));
    // The length 5 keeps the embedded NUL in the string. U+FFFE is a noncharacter that XML does
    // not allow.
    for (const String& bad : {String(u"ctl\x01"), String(u"nul\0x", 5), lone, String(u"\uFFFE")})
        EXPECT_THROW(key.SetText(bad), EXMLDocError);
    // Every refused SetText leaves the earlier text in place.
    EXPECT_EQ(key.GetText(), u"kept");
    EXPECT_THROW(doc->SetDocumentElement(u"not valid"), EXMLDocError);
    // A refused write leaves no new section or key element behind.
    EXPECT_THROW(WriteXmlValue(*doc, u"New", u"bad name", u"x"), EXMLDocError);
    EXPECT_THROW(WriteXmlValue(*doc, u"New", u"Key", u"ctl\x01"), EXMLDocError);
    EXPECT_EQ(ChildNames(doc->DocumentElement()), (std::vector<String>{u"Good"}));
    WriteXmlValue(*doc, u"New", u"Key", u"fine");
    EXPECT_EQ(FindKeyNode(*doc, u"New", u"Key", false).GetText(), u"fine");
}

// A settings file must not make the parser fetch anything: a document type declaration is
// refused before parsing, and the document in hand stays as it was.
TEST(XmlSettings, DocumentTypeDeclarationsAreRefused) {
    ScratchFolder folder;
    folder.WriteBytes("secret.txt", "secret");
    // The entity would pull secret.txt into the value of A if the parser were allowed to read it.
    const std::string external = "<?xml version=\"1.0\"?>\n"
                                 "<!DOCTYPE root [<!ENTITY ext SYSTEM \"secret.txt\">]>\n"
                                 "<root><Main><A>&ext;</A></Main></root>\n";
    folder.WriteBytes("external.xml", external);
    try {
        LoadIniXmlDocument(folder.File("external.xml"));
        FAIL() << "no error";
    } catch (const EXMLDocError& e) {
        EXPECT_NE(e.Message().find(u"document type declaration"), String::npos);
        // The message names both the reason and the file.
        EXPECT_NE(e.Message().find(folder.File("external.xml")), String::npos);
    }

    const TQVXXmlDocument doc = NewIniXmlDocument(u"root");
    FindKeyNode(*doc, u"Main", u"A", true).SetText(u"mine");
    const std::string before = doc->SaveToBytes();
    // A declaration is found after a byte order mark, comments, processing instructions and
    // whitespace. A bare ENTITY declaration is also refused, as is UTF-16 text with or without a
    // byte order mark.
    const std::vector<std::string> refused = {
        external,
        "<!DOCTYPE root SYSTEM \"http://example.invalid/x.dtd\"><root/>",
        "\xEF\xBB\xBF<!-- c --><?pi x?>\n <!DOCTYPE root><root/>",
        "<!ENTITY x \"y\"><root/>",
        "\xFF\xFE" + Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE r><r/>"),
        Utf16Bytes(u"<!DOCTYPE r><r/>"),
    };
    for (const std::string& bytes : refused) {
        EXPECT_THROW(doc->LoadFromBytes(bytes, u"test"), EXMLDocError) << bytes;
        // Each refusal leaves the earlier document unchanged.
        EXPECT_EQ(doc->SaveToBytes(), before);
    }
    // The same text elsewhere than in the prolog is only text.
    doc->LoadFromBytes("<root><!-- <!DOCTYPE x> --><Main><A>&lt;!DOCTYPE&gt;</A></Main></root>",
                       u"test");
    // The escaped text comes back unescaped as a plain value, and the commented-out declaration is
    // ignored.
    EXPECT_EQ(FindKeyNode(*doc, u"Main", u"A", false).GetText(), u"<!DOCTYPE>");
}

TEST(XmlSettings, MalformedAndMissingFiles) {
    ScratchFolder folder;
    // Main is never closed.
    folder.WriteBytes("bad.xml", "<root>\n  <Main>\n</root>\n");
    try {
        LoadIniXmlDocument(folder.File("bad.xml"));
        FAIL() << "no error";
    } catch (const EDOMParseError& e) {
        // Wine's parser names no position (line 0); the file is always named.
        EXPECT_NE(e.Message().find(folder.File("bad.xml")), String::npos);
        EXPECT_FALSE(e.Reason().empty());
        // The line is checked only when the parser reports one.
        if (e.Line() > 0) {
            EXPECT_NE(e.Message().find(u"line " + IntToStr(e.Line())), String::npos);
        }
    }
    folder.WriteBytes("empty.xml", "");
    // An empty file is a parse error, while a file that does not exist is an open error.
    EXPECT_THROW(LoadIniXmlDocument(folder.File("empty.xml")), EDOMParseError);
    EXPECT_THROW(LoadIniXmlDocument(folder.File("none.xml")), EFOpenError);
    // A save that cannot be written leaves no file behind.
    const TQVXXmlDocument doc = NewIniXmlDocument(u"root");
    EXPECT_THROW(doc->SaveToFile(folder.File("no-folder/x.xml")), Exception);
    // The failed save does not create the missing folder either.
    EXPECT_FALSE(folder.Exists("no-folder"));
}

TEST(XmlSettings, ObjectProperties) {
    using namespace qvxtest;
    const TQVXXmlDocument doc = NewIniXmlDocument(u"root");
    TShape shape;
    shape.SetWidth(7);
    shape.SetRatio(1.5);
    shape.SetCaption(u"c");
    shape.SetOptions({soShadow});
    WriteObjectPropsXml(*doc, u"Shape", shape);
    const TXmlNode section = FindSectionNode(*doc, u"Shape", false);
    // Color32 holds its default, 0.
    EXPECT_EQ(ChildNames(section),
              (std::vector<String>{u"Width", u"Options", u"Ratio", u"Caption", u"Letter"}));
    EXPECT_EQ(FindKeyNode(*doc, u"Shape", u"Ratio", false).GetText(), u"1.5");
    // Options is stored as its bit mask: {soShadow} is 1 << 1, which is 2.
    EXPECT_EQ(FindKeyNode(*doc, u"Shape", u"Options", false).GetText(), u"2");

    TShape back;
    // With skSquare, IsCaptionStored is false, yet the read below still fills in Caption.
    back.SetKind(skSquare);
    ReadObjectPropsXml(*doc, u"Shape", back);
    EXPECT_EQ(back.GetWidth(), 7);
    EXPECT_EQ(back.GetRatio(), 1.5);
    EXPECT_EQ(back.GetCaption(), u"c");
    EXPECT_EQ(back.GetOptions(), TShapeOptions{soShadow});
    EXPECT_EQ(back.GetKind(), skSquare); // no key element: left alone

    // Back to defaults: the key elements go.
    shape.SetWidth(64);
    shape.SetRatio(0);
    // Writing again removes the keys of properties now at their defaults, not just skips them.
    WriteObjectPropsXml(*doc, u"Shape", shape);
    EXPECT_TRUE(FindKeyNode(*doc, u"Shape", u"Width", false).IsNull());
    EXPECT_TRUE(FindKeyNode(*doc, u"Shape", u"Ratio", false).IsNull());

    // A comma as the decimal separator is refused, so reading does not follow a locale that would
    // accept it.
    FindKeyNode(*doc, u"Shape", u"Ratio", true).SetText(u"1,5");
    EXPECT_THROW(ReadObjectPropsXml(*doc, u"Shape", back), EConvertError);
}

TEST(XmlSettings, ComLifetimes) {
    // A node outlives its document: it keeps the document's object and the thread's COM alive.
    TXmlNode node;
    {
        const TQVXXmlDocument doc = NewIniXmlDocument(u"root");
        node = FindKeyNode(*doc, u"Main", u"A", true);
        node.SetText(u"still here");
    }
    // The node is still usable after the document variable has gone out of scope.
    EXPECT_EQ(node.GetNodeName(), u"A");
    EXPECT_EQ(node.GetText(), u"still here");
    // A thread whose program set up a multithreaded apartment uses it as it is.
    bool worked = false;
    std::thread other([&] {
        // S_OK means this thread set up COM itself, as a multithreaded apartment, before making
        // any document.
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            const TQVXXmlDocument doc = NewIniXmlDocument(u"root");
            FindKeyNode(*doc, u"Main", u"A", true).SetText(u"x");
            worked = doc->SaveToBytes().find("<A>x</A>") != std::string::npos;
        }
        ::CoUninitialize();
    });
    other.join();
    // The join orders the thread's write to worked before this read.
    EXPECT_TRUE(worked);
}
