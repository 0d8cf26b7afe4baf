/*
 * Tests a doubly linked list that keeps a cursor on one of its nodes. Items are fixed addresses in
 * an alphabet, and State renders a list as its letters with the cursor's letter in brackets, or
 * with a trailing '|' when there is no cursor. RunSteps builds a fresh list for each table row,
 * optionally moves the cursor with To, runs one operation, and then checks the rendering, the
 * returned item and GetCount. The remaining tests cover lists without a cursor, Seek across sizes,
 * OnDestroyItem, MaxEntries and the nesting update counter.
 */
#include <core/QVXList.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qvx;

namespace {

// Items are the letters of a fixed alphabet; the state of a list reads as its letters with the
// cursor's letter in brackets, "a[b]c", or "abc|" when there is no cursor.
const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
// Each letter maps to one fixed address inside kLetters, so items compare by identity and equal
// letters are the same item. Only 'a' to 'z' are valid arguments.
void* L(char c) {
    return const_cast<char*>(kLetters + (c - 'a'));
}
// '-' stands for null, which matches the convention of Step::result.
char Letter(const void* item) {
    return item ? *static_cast<const char*>(item) : '-';
}

// The cursor is recognised by comparing item pointers, so in a list with repeated letters the
// first node holding the cursor's item would get the brackets.
std::string State(TQVXList& list) {
    std::string out;
    bool cursorSeen = false;
    const void* cursorItem = list.Item();
    // Walk the nodes without moving the cursor: by the last node backwards.
    std::vector<TQVXBiDynNode*> nodes;
    // The walk follows only prev links from LastItem and inserts each node at the front, which
    // yields first-to-last order without calling First or Next, since those would move the cursor
    // being rendered.
    for (TQVXBiDynNode* n = list.LastItem(); n != nullptr; n = n->prev)
        nodes.insert(nodes.begin(), n);
    for (TQVXBiDynNode* n : nodes) {
        const bool isCursor = !cursorSeen && cursorItem != nullptr && n->item == cursorItem;
        if (isCursor) {
            cursorSeen = true;
            out += '[';
            out += Letter(n->item);
            out += ']';
        } else {
            out += Letter(n->item);
        }
    }
    // Both a missing cursor and a null cursor item end up here.
    if (!cursorSeen)
        out += '|';
    return out;
}

void Fill(TQVXList& list, const std::string& letters) {
    for (char c : letters)
        list.Put(L(c));
}

struct Step {
    const char* what;
    std::string start; // letters put into a fresh list (cursor then on the first)
    std::function<void(TQVXList&)> prepare; // moves the cursor before the operation
    std::function<void*(TQVXList&)> operation;
    std::string state; // the list and cursor afterwards
    char result;       // the item returned, '-' for null or none
};

void RunSteps(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        TQVXList list;
        Fill(list, step.start);
        if (step.prepare)
            step.prepare(list);
        void* result = step.operation(list);
        EXPECT_EQ(State(list), step.state) << step.what;
        EXPECT_EQ(Letter(result), step.result) << step.what;
        // The count is derived from the rendering: two characters are removed for the brackets and
        // one for '|'. For example, "a[b]c" gives 5 - 2 = 3 and "ab|" gives 3 - 1 = 2.
        EXPECT_EQ(list.GetCount(), static_cast<std::int32_t>(step.state.size()) -
                                       (step.state.find('[') != std::string::npos ? 2 : 1))
            << step.what;
    }
}

// Wraps an operation that returns nothing so that its row expects '-' as the result.
auto Do(std::function<void(TQVXList&)> f) {
    return [f](TQVXList& l) -> void* {
        f(l);
        return nullptr;
    };
}
// Seek positions are 1-based: To(1) puts the cursor on the first node, as the rows below show.
auto To(int position) {
    return [position](TQVXList& l) { l.Seek(position); };
}
} // namespace

TEST(QVXList, CursorMovesTable) {
    RunSteps({
        {"Put into an empty list puts the cursor on the item",
         "",
         {},
         Do([](auto& l) { l.Put(L('a')); }),
         "[a]",
         '-'},
        {"Put into a list keeps the cursor",
         "ab",
         {},
         Do([](auto& l) { l.Put(L('c')); }),
         "[a]bc",
         '-'},
        {"Next on the last node stays", "abc", To(3), Do([](auto& l) { l.Next(); }), "ab[c]", '-'},
        {"Prev on the first node stays", "abc", To(1), Do([](auto& l) { l.Prev(); }), "[a]bc", '-'},
        {"Next and Prev step", "abc", To(2), Do([](auto& l) {
             // The cursor goes from b forward to c, back to b, and then back to a.
             l.Next();
             l.Prev();
             l.Prev();
         }),
         "[a]bc", '-'},
        {"Get on the last node leaves no cursor", "abc", To(3), [](auto& l) { return l.Get(); },
         "ab|", 'c'},
        {"Get then Next goes to the first node", "abc", To(3),
         [](auto& l) {
             // Once Get has taken the last node no cursor remains, and Next then restarts at the
             // first node instead of doing nothing.
             l.Get();
             l.Next();
             return l.Item();
         },
         "[a]b", 'a'},
        {"Get in the middle moves to the follower", "abc", To(2), [](auto& l) { return l.Get(); },
         "a[c]", 'b'},
        {"Get of the only node empties", "a", {}, [](auto& l) { return l.Get(); }, "|", 'a'},
        {"Extract is Get", "abc", To(1), [](auto& l) { return l.Extract(); }, "[b]c", 'a'},
        {"Seek forward half", "abcdef", To(1), Do([](auto& l) { l.Seek(2); }), "a[b]cdef", '-'},
        {"Seek backward half", "abcdef", To(1), Do([](auto& l) { l.Seek(5); }), "abcd[e]f", '-'},
        {"Seek 0 stays", "abc", To(2), Do([](auto& l) { l.Seek(0); }), "a[b]c", '-'},
        {"Seek Count+1 stays", "abc", To(2), Do([](auto& l) { l.Seek(4); }), "a[b]c", '-'},
        {"GetItemByNr(0) is null and stays", "abc", To(2), [](auto& l) { return l.GetItemByNr(0); },
         "a[b]c", '-'},
        {"GetItemByNr(Count+1) is null and stays", "abc", To(2),
         [](auto& l) { return l.GetItemByNr(4); }, "a[b]c", '-'},
        {"GetItemByNr moves", "abc", To(2), [](auto& l) { return l.GetItemByNr(3); }, "ab[c]", 'c'},
        {"ExtractByNr", "abcd", To(4), [](auto& l) { return l.ExtractByNr(2); }, "a[c]d", 'b'},
        {"ExtractByNr outside does nothing", "abc", To(2), [](auto& l) { return l.ExtractByNr(4); },
         "a[b]c", '-'},
        {"SetItem replaces", "abc", To(1), Do([](auto& l) { l.SetItem(3, L('z')); }), "ab[z]", '-'},
        {"IndexOf of a one-item list",
         "a",
         {},
         [](auto& l) { return l.IndexOf(L('a')) == 0 ? L('y') : nullptr; },
         "[a]",
         'y'},
        {"IndexOf leaves the cursor on the node found", "abc", To(1),
         [](auto& l) { return l.IndexOf(L('b')) == 1 ? L('y') : nullptr; }, "a[b]c", 'y'},
        {"IndexOf of an absent item walks off the end", "abc", To(1),
         [](auto& l) { return l.IndexOf(L('z')) == -1 ? L('y') : nullptr; }, "abc|", 'y'},
        {"Remove takes the node", "abc", To(3), Do([](auto& l) { l.Remove(L('b')); }), "a[c]", '-'},
        {"Remove of an absent item changes nothing", "abc", To(3),
         Do([](auto& l) { l.Remove(L('z')); }), "ab[c]", '-'},
        {"Insert after the cursor", "abc", To(1), Do([](auto& l) { l.Insert(L('x')); }), "[a]xbc",
         '-'},
        {"Insert after the last node", "abc", To(3), Do([](auto& l) {
             // Insert leaves the cursor on c, so the following Next is what reaches the new x.
             l.Insert(L('x'));
             l.Next();
         }),
         "abc[x]", '-'},
        {"Add into an empty list", "", {}, Do([](auto& l) { l.Add(L('a')); }), "[a]", '-'},
        {"Add leaves the cursor on the former last node", "ab", To(1),
         Do([](auto& l) { l.Add(L('c')); }), "a[b]c", '-'},
        {"Prepend keeps the cursor", "ab", To(2), Do([](auto& l) { l.Prepend(L('x')); }), "xa[b]",
         '-'},
        {"Prepend into an empty list", "", {}, Do([](auto& l) { l.Prepend(L('x')); }), "[x]", '-'},
        {"InsertAt 0 prepends", "ab", To(2), Do([](auto& l) { l.InsertAt(L('x'), 0); }), "xa[b]",
         '-'},
        {"InsertAt -3 prepends", "ab", To(2), Do([](auto& l) { l.InsertAt(L('x'), -3); }), "xa[b]",
         '-'},
        {"InsertAt 1 makes item 2", "abc", To(3), Do([](auto& l) { l.InsertAt(L('x'), 1); }),
         "[a]xbc", '-'},
        {"InsertAt Count appends", "abc", To(1), Do([](auto& l) { l.InsertAt(L('x'), 3); }),
         "ab[c]x", '-'},
        {"First, Last", "abc", To(2), Do([](auto& l) { l.Last(); }), "ab[c]", '-'},
        {"Clear", "abc", To(2), Do([](auto& l) { l.Clear(); }), "|", '-'},
    });
}

// Checks how operations behave on lists whose cursor has been cleared, and on a list that is
// empty.
TEST(QVXList, NoCursorCases) {
    // A list without a cursor: its last node was taken with Get.
    auto without = [](const std::string& letters) {
        // A trailing 'z' is appended and then taken off with Last and Get, which leaves exactly
        // the given letters with no cursor.
        auto list = std::make_unique<TQVXList>();
        Fill(*list, letters + "z");
        list->Last();
        list->Get();
        return list;
    };
    {
        auto l = without("ab");
        EXPECT_EQ(State(*l), "ab|");
        EXPECT_EQ(l->Item(), nullptr);
        EXPECT_EQ(l->Get(), nullptr);
        // Neither Delete nor Prev has a node to act on, so the rendering stays "ab|".
        l->Delete();
        l->Prev();
        EXPECT_EQ(State(*l), "ab|");
        // A non-empty list without a cursor is not "last", whereas the empty list below reports
        // IsLast as true.
        EXPECT_FALSE(l->IsLast());
    }
    {
        auto l = without("ab");
        l->Insert(L('c')); // as Put: appended, cursor stays off
        EXPECT_EQ(State(*l), "abc|");
        l->SetItem(7, L('q')); // nothing to replace
        EXPECT_EQ(State(*l), "abc|");
        l->InsertAt(L('d'), 9); // Seek does nothing, Insert appends
        EXPECT_EQ(State(*l), "abcd|");
    }
    {
        TQVXList l;
        EXPECT_TRUE(l.IsLast());
        EXPECT_TRUE(l.IsEmpty());
        l.First();
        l.Next();
        EXPECT_EQ(l.Item(), nullptr);
        EXPECT_EQ(l.IndexOf(L('a')), -1);
        EXPECT_EQ(l.LastItem(), nullptr);
    }
}

// GetItemByNr counts from 1 while IndexOf counts from 0, so item i is expected at index i - 1.
TEST(QVXList, SeekReachesEveryPosition) {
    for (int count = 1; count <= 7; ++count) {
        TQVXList list;
        Fill(list, std::string(kLetters, static_cast<std::size_t>(count)));
        for (int i = 1; i <= count; ++i) {
            EXPECT_EQ(Letter(list.GetItemByNr(i)), kLetters[i - 1]) << count << ":" << i;
            EXPECT_EQ(list.IndexOf(L(kLetters[i - 1])), i - 1);
        }
        list.Seek(1);
        // After Seek(1), IsLast holds only when the list has a single node.
        EXPECT_EQ(list.IsLast(), count == 1);
    }
}

// Delete passes the removed item to OnDestroyItem with the list as sender, while Get and Clear
// remove nodes without calling it, so only "b" is reported.
TEST(QVXList, DeleteHandsTheItemToOnDestroyItem) {
    TQVXList list;
    Fill(list, "abc");
    std::string destroyed;
    list.OnDestroyItem = [&](TObject* sender, void* item) {
        EXPECT_EQ(sender, &list);
        destroyed += Letter(item);
    };
    list.Seek(2);
    list.Delete();
    EXPECT_EQ(State(list), "a[c]");
    list.Get();
    list.Delete(); // no cursor: nothing removed, nothing destroyed
    list.Clear();  // Clear disposes of nothing
    EXPECT_EQ(destroyed, "b");
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(QVXList, MaxEntriesRefusesAdditions) {
    TQVXList list;
    // With a limit of 2, the third Put is refused, and every later addition in this test is
    // refused as well.
    list.SetMaxEntries(2);
    Fill(list, "abc");
    EXPECT_EQ(State(list), "[a]b");
    EXPECT_TRUE(list.IsFull());
    list.Insert(L('x'));
    list.Add(L('x'));
    list.Prepend(L('x'));
    list.InsertAt(L('x'), 0);
    EXPECT_EQ(State(list), "a[b]"); // Add's Last still moved the cursor
    // The value -1 lifts the limit.
    list.SetMaxEntries(-1);
    EXPECT_FALSE(list.IsFull());
}

// The final BeginUpdate reports Updating again, which shows that the surplus EndUpdate left no
// negative count that a single BeginUpdate would merely cancel.
TEST(QVXList, UpdateCounterNests) {
    TQVXList list;
    EXPECT_FALSE(list.Updating());
    list.BeginUpdate();
    list.BeginUpdate();
    list.EndUpdate();
    EXPECT_TRUE(list.Updating());
    list.EndUpdate();
    list.EndUpdate();
    EXPECT_FALSE(list.Updating());
    list.BeginUpdate();
    EXPECT_TRUE(list.Updating());
}
