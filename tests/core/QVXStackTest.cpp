/*
 * Tests the bounded LIFO buffer and the stack built on it: newest-first retrieval, dropping the
 * oldest item when the buffer is full, and how items are disposed of. An item either goes back to
 * the caller through Get or ExtractTop, or is disposed of by the container on Pop, overflow, Clear
 * or destruction. Disposal goes to OnDestroyItem when it is set; otherwise the container releases
 * the item itself. The alive counters expose leaks and double destruction.
 */
#include <core/QVXStack.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace qvx;

namespace {

// What the HTML parser keeps on its font stack: a record with a string member.
struct FontSettings {
    // Counts live instances, so a test can show that each record pushed was destroyed exactly
    // once.
    static inline int alive = 0;
    String FontName;
    std::int32_t Height = 0;
    explicit FontSettings(String name, std::int32_t height = -12)
        : FontName(std::move(name)), Height(height) {
        ++alive;
    }
    ~FontSettings() { --alive; }
};

struct Counted : TObject {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

// Allocates with malloc so that the block matches the free calls in the handlers and the default
// raw-block release.
void* Block(const char* text) {
    void* block = std::malloc(std::strlen(text) + 1);
    std::strcpy(static_cast<char*>(block), text);
    return block;
}

const char* Text(void* item) {
    return static_cast<const char*>(item);
}

} // namespace

TEST(QVXDynLIFOBuffer, FullBufferDropsTheOldest) {
    TQVXDynLIFOBuffer buffer;
    buffer.SetMaxEntries(3);
    std::string disposed;
    // Taking over disposal means the handler has to free the item itself.
    buffer.OnDestroyItem = [&](TObject* sender, void* item) {
        EXPECT_EQ(sender, &buffer);
        disposed += Text(item);
        std::free(item);
    };
    for (const char* t : {"A", "B", "C"})
        buffer.Put(Block(t));
    EXPECT_TRUE(buffer.IsFull());
    // With at most three entries, the fourth Put disposes of A, the oldest, and then stores D.
    buffer.Put(Block("D"));
    EXPECT_EQ(disposed, "A");
    EXPECT_EQ(buffer.GetCount(), 3);
    std::string popped;
    while (!buffer.IsEmpty()) {
        void* item = buffer.Get();
        popped += Text(item);
        std::free(item);
    }
    EXPECT_EQ(popped, "DCB");
    // An empty buffer returns nullptr rather than raising.
    EXPECT_EQ(buffer.Get(), nullptr);
    EXPECT_EQ(buffer.GetCount(), 0);
}

TEST(QVXDynLIFOBuffer, MaxEntriesOneClearsAndZeroActsAsOne) {
    // A maximum of 0 behaves like 1: each Put disposes of the single item already held, so x and y
    // go and z stays.
    for (std::int32_t max : {1, 0}) {
        TQVXDynLIFOBuffer buffer;
        buffer.SetMaxEntries(max);
        int disposed = 0;
        buffer.OnDestroyItem = [&](TObject*, void* item) {
            ++disposed;
            std::free(item);
        };
        buffer.Put(Block("x"));
        buffer.Put(Block("y"));
        buffer.Put(Block("z"));
        EXPECT_EQ(buffer.GetCount(), 1) << max;
        EXPECT_EQ(disposed, 2) << max;
        // Get hands the item back without disposing of it, so the caller frees z.
        void* top = buffer.Get();
        EXPECT_STREQ(Text(top), "z");
        std::free(top);
    }
}

TEST(QVXDynLIFOBuffer, ClearDisposesRawBlocksByDefault) {
    // Without a handler the raw blocks are released (the sanitizers would report a leak).
    TQVXDynLIFOBuffer buffer;
    buffer.Put(Block("one"));
    buffer.Put(Block("two"));
    // A null item is stored and counted like any other, and Clear copes with it.
    buffer.Put(nullptr);
    buffer.Clear();
    EXPECT_EQ(buffer.GetCount(), 0);
    EXPECT_TRUE(buffer.IsEmpty());
    buffer.Put(Block("left for the destructor"));
}

TEST(QVXStack, PushPopTopExtract) {
    TQVXStack stack;
    EXPECT_EQ(stack.Top(), nullptr);
    stack.Pop(); // empty: nothing
    stack.Push(Block("a"));
    stack.Push(Block("b"));
    EXPECT_STREQ(Text(stack.Top()), "b");
    EXPECT_EQ(stack.GetCount(), 2);
    // Unlike Pop, ExtractTop returns the item without disposing of it.
    void* b = stack.ExtractTop();
    EXPECT_STREQ(Text(b), "b");
    std::free(b);
    stack.Pop();
    EXPECT_TRUE(stack.IsEmpty());
    stack.Push(nullptr);
    EXPECT_EQ(stack.GetCount(), 1);
    stack.Pop();
    EXPECT_EQ(stack.GetCount(), 0);
}

// The stack once released whatever it held as raw memory, so a record with a string member
// leaked its text and freed memory it had not allocated as a block. Each item is now disposed
// of by its own type, whichever way it leaves the stack.
TEST(QVXStack, DisposesOfRecordsAndObjectsByTheirType) {
    FontSettings::alive = 0;
    Counted::alive = 0;
    {
        TQVXStack stack;
        // Names this long keep their text on the heap, so disposing of them the wrong way would
        // show up as a leak.
        stack.Push(std::make_unique<FontSettings>(String(64, u'T')));
        stack.Push(std::make_unique<FontSettings>(u"Arial, a name too long for short strings"));
        stack.Push(new Counted);
        stack.Push(Block("raw"));
        EXPECT_EQ(FontSettings::alive, 2);
        EXPECT_EQ(Counted::alive, 1);

        stack.Pop(); // raw block
        stack.Pop(); // object
        EXPECT_EQ(Counted::alive, 0);
        auto* top = static_cast<FontSettings*>(stack.Top());
        EXPECT_EQ(top->FontName, u"Arial, a name too long for short strings");
        stack.Pop();
        EXPECT_EQ(FontSettings::alive, 1);

        // Dropped as the oldest of a full stack, cleared, and left for the destructor.
        stack.SetMaxEntries(2);
        // The first record is still at the bottom. Two more pushes make three, and the limit of
        // two drops the oldest, leaving two alive.
        stack.Push(std::make_unique<FontSettings>(u"second"));
        stack.Push(std::make_unique<FontSettings>(u"third"));
        EXPECT_EQ(FontSettings::alive, 2);
        stack.Clear();
        EXPECT_EQ(FontSettings::alive, 0);
        stack.Push(std::make_unique<FontSettings>(u"last"));
        stack.Push(new Counted);
    }
    EXPECT_EQ(FontSettings::alive, 0);
    EXPECT_EQ(Counted::alive, 0);
}

TEST(QVXStack, ExtractTopHandsOverOwnership) {
    FontSettings::alive = 0;
    TQVXStack stack;
    stack.Push(std::make_unique<FontSettings>(u"mine"));
    // ExtractTop returns void*, so the caller casts back to the pushed type before taking
    // ownership.
    std::unique_ptr<FontSettings> mine(static_cast<FontSettings*>(stack.ExtractTop()));
    EXPECT_EQ(mine->FontName, u"mine");
    EXPECT_EQ(FontSettings::alive, 1);
    mine.reset();
    EXPECT_EQ(FontSettings::alive, 0);
}

TEST(QVXStack, OnDestroyItemReplacesTheOwnDisposal) {
    TQVXStack stack;
    int handled = 0;
    FontSettings kept(u"on the caller's stack");
    stack.OnDestroyItem = [&](TObject*, void* item) {
        EXPECT_EQ(item, &kept);
        ++handled;
    };
    // The cast to void* makes the item go in as a raw block. The handler then replaces freeing it,
    // which would be wrong for an object on the caller's stack.
    stack.Push(static_cast<void*>(&kept));
    stack.Pop();
    EXPECT_EQ(handled, 1);
}
