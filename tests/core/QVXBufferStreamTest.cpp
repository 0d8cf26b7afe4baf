/*
 * Tests the stream format that lists and LIFO stacks save and load: a 4-byte marker length of 22,
 * a 44-byte UTF-16 marker, then each entry as a 4-byte size followed by that many raw bytes. The
 * helpers make malloc'd text blocks, report their size through OnGetItemSize, free items through
 * OnDestroyItem and read list contents back. Bytes writes hand-made streams field by field. The
 * tests cover round trips, entry limits, foreign markers, malformed input that must throw
 * EReadError and leave the buffer unchanged, impossible sizes on save, and files.
 */
#include <core/QVXDynLIFOBuffer.h>
#include <core/QVXList.h>

#include <platform/base/Exceptions.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace qvx;

namespace {

// Copies the text together with its terminator into a malloc block, so every test item can later
// be released with free.
void* Block(const std::string& text) {
    void* block = std::malloc(text.size() + 1);
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

// Items are zero-terminated texts in raw blocks; their size includes the terminator.
void SizeOfText(TObject*, void* item, std::int32_t& size) {
    size = static_cast<std::int32_t>(std::strlen(static_cast<char*>(item)) + 1);
}

// The handler is set before any deletion so that each removed block is freed; Delete is called
// from the first item until the list is empty.
void FreeAll(TQVXList& list) {
    list.OnDestroyItem = [](TObject*, void* item) { std::free(item); };
    list.First();
    while (!list.IsEmpty())
        list.Delete();
}

// Items are numbered from 1 through GetCount; a null item, as loaded from a size-0 entry, is shown
// as "<null>".
std::vector<std::string> Texts(TQVXList& list) {
    std::vector<std::string> out;
    for (std::int32_t i = 1; i <= list.GetCount(); ++i) {
        auto* item = static_cast<const char*>(list.GetItemByNr(i));
        out.push_back(item ? item : "<null>");
    }
    return out;
}

// A stream assembled field by field.
struct Bytes {
    TMemoryStream stream;
    Bytes& Int(std::int32_t v) {
        stream.WriteValue(v);
        return *this;
    }
    // The default is the marker the loader accepts; each char16_t unit is written as 2 bytes, so
    // 22 units give 44 bytes.
    Bytes& Marker(const char16_t* text = u"@QVXBufferStream-V0.1@") {
        const std::size_t n = std::char_traits<char16_t>::length(text);
        stream.WriteBuffer(text, static_cast<std::int64_t>(n * 2));
        return *this;
    }
    Bytes& Raw(const std::string& bytes) {
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        return *this;
    }
    // Rewinds so that LoadFromStream reads from the first field.
    TMemoryStream& Rewound() {
        stream.SetPosition(0);
        return stream;
    }
};

} // namespace

TEST(QVXBufferStream, ListRoundTripAndLayout) {
    TQVXList list;
    list.OnGetItemSize = &SizeOfText;
    list.Put(Block("one"));
    list.Put(Block(""));
    list.Put(Block("three"));
    TMemoryStream stream;
    list.SaveToStream(stream);

    // 4 + 44 header bytes, then 4 + 4, 4 + 1, 4 + 6.
    ASSERT_EQ(stream.GetSize(), 48 + 8 + 5 + 10);
    // Byte 0 is the low byte of the length 22, and bytes 4 and 5 are the UTF-16 '@' in
    // little-endian order; the first entry starts at offset 48 with size 4, then "one" and its
    // terminator.
    const std::uint8_t* p = stream.Memory();
    EXPECT_EQ(p[0], 22);
    EXPECT_EQ(p[4], '@');
    EXPECT_EQ(p[5], 0);
    EXPECT_EQ(std::memcmp(p + 48, "\x04\0\0\0one\0", 8), 0);

    TQVXList copy;
    copy.Put(Block("replaced"));
    // Loading must not dispose the copy's old item, so the handler fails the test if it is called,
    // and the old block is freed by hand afterwards.
    copy.OnDestroyItem = [](TObject*, void*) { ADD_FAILURE() << "Clear must not dispose"; };
    void* old = copy.GetItemByNr(1);
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    std::free(old);
    EXPECT_STREQ(static_cast<char*>(copy.Item()), "one"); // loading ends with First
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_FALSE(copy.Updating());
    FreeAll(copy);
    FreeAll(list);
}

// With no size handler, each entry is saved as a size of 0 with no bytes, so two entries give 48 +
// 2 × 4 = 56 bytes.
TEST(QVXBufferStream, WithoutSizeHandlerEntriesAreEmpty) {
    TQVXList list;
    int a = 1;
    list.Put(&a);
    list.Put(&a);
    TMemoryStream stream;
    list.SaveToStream(stream);
    EXPECT_EQ(stream.GetSize(), 48 + 8);
    TQVXList copy;
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetItemByNr(1), nullptr); // a size of 0 loads as no block
}

// The stack saves from the bottom up, so "bottom" follows the first size field at offset 52; the
// reloaded stack pops "top" first.
TEST(QVXBufferStream, StackSavesBottomUpAndReloadsInOrder) {
    TQVXDynLIFOBuffer stack;
    stack.OnGetItemSize = &SizeOfText;
    stack.Put(Block("bottom"));
    stack.Put(Block("middle"));
    stack.Put(Block("top"));
    TMemoryStream stream;
    stack.SaveToStream(stream);
    EXPECT_EQ(std::memcmp(stream.Memory() + 48 + 4, "bottom", 6), 0);

    TQVXDynLIFOBuffer copy;
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    ASSERT_EQ(copy.GetCount(), 3);
    for (const char* expected : {"top", "middle", "bottom"}) {
        void* item = copy.Get();
        EXPECT_STREQ(static_cast<char*>(item), expected);
        std::free(item);
    }
}

// One stream of three entries is loaded into a list and a stack, each limited to two entries.
TEST(QVXBufferStream, LimitedBuffersKeepTheirRules) {
    TQVXList source;
    source.OnGetItemSize = &SizeOfText;
    for (const char* t : {"a", "b", "c"})
        source.Put(Block(t));
    TMemoryStream stream;
    source.SaveToStream(stream);
    FreeAll(source);

    TQVXList list; // refuses beyond two: the third block is released, not leaked
    list.SetMaxEntries(2);
    stream.SetPosition(0);
    list.LoadFromStream(stream);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b"}));
    FreeAll(list);

    // After the oldest entry is dropped, "c" is still on top.
    TQVXDynLIFOBuffer stack; // drops the oldest
    stack.SetMaxEntries(2);
    stream.SetPosition(0);
    stack.LoadFromStream(stream);
    EXPECT_EQ(stack.GetCount(), 2);
    void* top = stack.Get();
    EXPECT_STREQ(static_cast<char*>(top), "c");
    std::free(top);
}

// A marker with the right length but different text loads nothing and raises nothing, so the
// existing item stays.
TEST(QVXBufferStream, ForeignMarkerTextIsIgnored) {
    TQVXList list;
    list.Put(Block("kept"));
    Bytes bytes;
    bytes.Int(22).Marker(u"@QVXBufferStream-V0.2@").Int(1).Raw("x");
    list.LoadFromStream(bytes.Rewound());
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"kept"}));
    FreeAll(list);
}

// A damaged or hostile stream must neither allocate what it asks for nor change the buffer.
TEST(QVXBufferStream, MalformedStreamsRaiseAndLeaveTheBufferAsItWas) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> build;
    };
    // Each case writes one damaged stream. The "good entry, then a bad one" case shows that a
    // valid entry is not kept when a later entry fails.
    const Case cases[] = {
        {"huge marker length", [](Bytes& b) { b.Int(0x7FFFFFFF).Marker(); }},
        {"negative marker length", [](Bytes& b) { b.Int(-22).Marker(); }},
        {"short marker length", [](Bytes& b) { b.Int(21).Marker(); }},
        {"truncated marker", [](Bytes& b) { b.Int(22).Raw("@\0Q\0"); }},
        {"empty stream", [](Bytes&) {}},
        {"negative entry size", [](Bytes& b) { b.Int(22).Marker().Int(-1); }},
        {"entry size beyond the stream", [](Bytes& b) { b.Int(22).Marker().Int(5).Raw("abcd"); }},
        {"huge entry size", [](Bytes& b) { b.Int(22).Marker().Int(0x7FFFFFF0).Raw("ab"); }},
        {"good entry, then a bad one",
         [](Bytes& b) { b.Int(22).Marker().Int(2).Raw("ok").Int(100).Raw("x"); }},
        {"truncated entry size", [](Bytes& b) { b.Int(22).Marker().Int(1).Raw("a").Raw("\1\0"); }},
    };
    for (const auto& c : cases) {
        TQVXList list;
        list.Put(Block("before"));
        list.Put(Block("kept"));
        // Puts the current position on the second item, so the test also sees whether a failed
        // load moves it.
        list.Seek(2);
        Bytes bytes;
        c.build(bytes);
        EXPECT_THROW(list.LoadFromStream(bytes.Rewound()), EReadError) << c.what;
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"before", "kept"})) << c.what;
        EXPECT_FALSE(list.Updating()) << c.what;
        FreeAll(list);

        TQVXDynLIFOBuffer stack;
        stack.Put(Block("held"));
        // The same bytes are rewound and loaded into a stack holding one item, which must also
        // throw and keep its count.
        EXPECT_THROW(stack.LoadFromStream(bytes.Rewound()), EReadError) << c.what;
        EXPECT_EQ(stack.GetCount(), 1) << c.what;
    }
}

TEST(QVXBufferStream, MarkerLengthErrorIsClear) {
    TQVXList list;
    Bytes bytes;
    bytes.Int(1000).Marker();
    try {
        list.LoadFromStream(bytes.Rewound());
        FAIL() << "no error";
    } catch (const EReadError& e) {
        // The message gives both the length that was read and the expected 22.
        EXPECT_EQ(e.Message(), u"Buffer stream: marker length 1000 instead of 22");
    }
}

// Saving fails with EWriteError when a null item is reported as 4 bytes long, and also when any
// size is negative.
TEST(QVXBufferStream, SaveRejectsImpossibleSizes) {
    TQVXList list;
    list.Put(nullptr);
    list.OnGetItemSize = [](TObject*, void*, std::int32_t& size) { size = 4; };
    TMemoryStream stream;
    EXPECT_THROW(list.SaveToStream(stream), EWriteError);
    list.OnGetItemSize = [](TObject*, void*, std::int32_t& size) { size = -1; };
    EXPECT_THROW(list.SaveToStream(stream), EWriteError);
}

TEST(QVXBufferStream, Files) {
    // The non-ASCII character checks that file names are passed through intact.
    const String name = FromUtf8(::testing::TempDir()) + u"qvx_buffer_\u00e4.bin";
    TQVXList list;
    list.OnGetItemSize = &SizeOfText;
    list.Put(Block("file entry"));
    list.SaveToFile(name);
    TQVXList copy;
    copy.LoadFromFile(name);
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"file entry"}));
    FreeAll(copy);
    FreeAll(list);
    EXPECT_TRUE(RemoveFile(name));
    // The file was removed, so opening it must raise EFOpenError.
    EXPECT_THROW(copy.LoadFromFile(name), EFOpenError);
}
