/*
 * Tests an indexed list of untyped pointers. It checks bounds errors, which must carry an exact
 * message and leave the contents unchanged, along with capacity growth and shrinking, insertion,
 * removal and moves, searching, Pack, ownership under AutoClearObjects, the OnDelete handler,
 * Assign and sorting. Letters renders the contents with '-' for null, and Fill adds null for '-'.
 * Tracked objects append their name to a shared string when they are destroyed, so the tests can
 * read both whether and in what order objects were freed.
 */
#include <core/QVXObjectList.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qvx;

namespace {

const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
// Each letter has one fixed address, so pointer equality matches letter equality.
void* L(char c) {
    return const_cast<char*>(kLetters + (c - 'a'));
}

std::string Letters(const TQVXObjectList& list) {
    std::string out;
    for (std::int32_t i = 0; i < list.GetCount(); ++i)
        out += list.Get(i) ? *static_cast<const char*>(list.Get(i)) : '-';
    return out;
}

void Fill(TQVXObjectList& list, const std::string& letters) {
    for (char c : letters)
        list.Add(c == '-' ? nullptr : L(c));
}

// The log string must outlive every Tracked object that points to it.
struct Tracked : TObject {
    std::string* log;
    char name;
    Tracked(std::string* l, char n) : log(l), name(n) {}
    ~Tracked() override { *log += name; }
};

// The trailing space is part of the message the list produces.
std::string BoundsMessage(std::int32_t value) {
    return "List index (" + std::to_string(value) + ") out of bounds ";
}

// Runs operation and expects EQVXListError for value, with the list unchanged.
void ExpectBoundsError(TQVXObjectList& list, std::int32_t value,
                       const std::function<void()>& operation, const char* what) {
    // The snapshot lets the check confirm that a failed operation changed nothing. An exception of
    // any other type escapes the test.
    const std::string before = Letters(list);
    try {
        operation();
        ADD_FAILURE() << what << ": no error";
    } catch (const EQVXListError& e) {
        EXPECT_EQ(ToUtf8(e.Message()), BoundsMessage(value)) << what;
    }
    EXPECT_EQ(Letters(list), before) << what;
}

} // namespace

TEST(QVXObjectList, BoundsErrorsTable) {
    TQVXObjectList list;
    Fill(list, "abc");
    struct Case {
        const char* what;
        std::int32_t value;
        std::function<void()> operation;
    };
    // The value is the number quoted in the message. DeleteRange(0, 5) reports the end 5,
    // DeleteRange(2, 0) reports the end 0 that lies below the start, and MoveRange(0, 1, 1)
    // reports the new start 1 because it falls inside the block being moved.
    const Case cases[] = {
        {"Get(-1)", -1, [&] { list.Get(-1); }},
        {"Get(Count)", 3, [&] { list.Get(3); }},
        {"FastGet(7)", 7, [&] { list.FastGet(7); }},
        {"Put(3)", 3, [&] { list.Put(3, L('x')); }},
        {"Insert(-1)", -1, [&] { list.Insert(-1, L('x')); }},
        {"Insert(Count + 1)", 4, [&] { list.Insert(4, L('x')); }},
        {"Delete(3)", 3, [&] { list.Delete(3); }},
        {"DeleteRange start", -2, [&] { list.DeleteRange(-2, 1); }},
        {"DeleteRange end", 5, [&] { list.DeleteRange(0, 5); }},
        {"DeleteRange reversed", 0, [&] { list.DeleteRange(2, 0); }},
        {"Exchange", 9, [&] { list.Exchange(0, 9); }},
        {"Move", 3, [&] { list.Move(3, 0); }},
        {"MoveRange new start inside the block", 1, [&] { list.MoveRange(0, 1, 1); }},
        {"MoveRange end", 4, [&] { list.MoveRange(0, 4, 2); }},
        {"IndexOfFrom", 3, [&] { list.IndexOfFrom(3, L('a')); }},
        {"IndexOfBack", -1, [&] { list.IndexOfBack(-1, L('a')); }},
        {"Capacity below Count", 2, [&] { list.SetCapacity(2); }},
        {"Capacity above the maximum", 134217728, [&] { list.SetCapacity(134217728); }},
        {"Count below 0", -1, [&] { list.SetCount(-1); }},
        {"Count above the maximum", 134217728, [&] { list.SetCount(134217728); }},
    };
    for (const auto& c : cases)
        ExpectBoundsError(list, c.value, c.operation, c.what);

    TQVXObjectList empty;
    ExpectBoundsError(
        empty, 0, [&] { empty.First(); }, "First of an empty list");
    // Last of an empty list returns null, whereas First raises an error quoting index 0.
    EXPECT_EQ(empty.Last(), nullptr);
    EXPECT_EQ(list.First(), L('a'));
    EXPECT_EQ(list.Last(), L('c'));
}

TEST(QVXObjectList, CapacityGrowsAndShrinks) {
    TQVXObjectList list;
    EXPECT_EQ(list.GetCapacity(), 0);
    EXPECT_EQ(list.List(), nullptr);
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list.Add(L('a')), i);
        capacities.push_back(list.GetCapacity());
    }
    // +min(2 * Count + 1, 1280): 0 -> 1 -> 4 -> 13.
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{1, 4, 4, 4, 13, 13}));
    // The list shrinks when the count drops below half the capacity: 5 is less than 13 / 2, so the
    // capacity becomes 6.
    list.Delete(0); // 5 of 13: below half, 6
    EXPECT_EQ(list.GetCapacity(), 6);
    list.Delete(0); // 4 of 6: not below 3
    EXPECT_EQ(list.GetCapacity(), 6);
    list.SetCapacity(list.GetCount()); // to the count is allowed
    EXPECT_EQ(list.GetCapacity(), 4);
    // Expand grows only a full list: at 4 of 4 it adds 9, while the second call at 4 of 13 leaves
    // the capacity as it is.
    EXPECT_EQ(list.Expand(), &list);
    EXPECT_EQ(list.GetCapacity(), 13);
    EXPECT_EQ(list.Expand()->GetCapacity(), 13);

    TQVXObjectList big;
    big.SetCount(2000);
    EXPECT_EQ(big.Get(1999), nullptr);
    big.Grow();
    // At Count 2000, 2 * 2000 + 1 exceeds the cap, so Grow adds exactly 1280.
    EXPECT_EQ(big.GetCapacity(), 2000 + 1280);
    big.SetCount(1);
    EXPECT_EQ(big.GetCount(), 1);
}

TEST(QVXObjectList, InsertRemoveMoveTable) {
    struct Case {
        const char* what;
        std::function<void(TQVXObjectList&)> operation;
        std::string result;
    };
    // Every row starts from "abcdef". For MoveRange, the block lands just before the item that
    // stood at the new start index: moving ab with new start 4 places it before e, giving
    // "cdabef". Move(9, 9) shows that moving an item to its own index needs no bounds check.
    const Case cases[] = {
        {"Insert at 0", [](auto& l) { l.Insert(0, L('x')); }, "xabcdef"},
        {"Insert at Count", [](auto& l) { l.Insert(6, L('x')); }, "abcdefx"},
        {"Put", [](auto& l) { l.Put(2, L('x')); }, "abxdef"},
        {"Delete", [](auto& l) { l.Delete(0); }, "bcdef"},
        {"DeleteRange", [](auto& l) { l.DeleteRange(1, 3); }, "aef"},
        {"DeleteRange of one", [](auto& l) { l.DeleteRange(5, 5); }, "abcde"},
        {"Remove", [](auto& l) { EXPECT_EQ(l.Remove(L('d')), 3); }, "abcef"},
        {"Remove absent", [](auto& l) { EXPECT_EQ(l.Remove(L('z')), -1); }, "abcdef"},
        {"Exchange", [](auto& l) { l.Exchange(0, 5); }, "fbcdea"},
        {"Move forward", [](auto& l) { l.Move(1, 4); }, "acdebf"},
        {"Move back", [](auto& l) { l.Move(4, 1); }, "aebcdf"},
        {"Move to itself", [](auto& l) { l.Move(9, 9); }, "abcdef"},
        {"MoveRange back", [](auto& l) { l.MoveRange(3, 4, 1); }, "adebcf"},
        {"MoveRange forward", [](auto& l) { l.MoveRange(0, 1, 4); }, "cdabef"},
        {"MoveRange forward to the end", [](auto& l) { l.MoveRange(0, 1, 5); }, "cdeabf"},
        {"MoveRange to itself", [](auto& l) { l.MoveRange(2, 3, 2); }, "abcdef"},
        {"AddAndCheckDuplicates present",
         [](auto& l) { EXPECT_EQ(l.AddAndCheckDuplicates(L('c')), 2); }, "abcdef"},
        {"AddAndCheckDuplicates new",
         [](auto& l) { EXPECT_EQ(l.AddAndCheckDuplicates(L('z')), 6); }, "abcdefz"},
        {"SetCount larger", [](auto& l) { l.SetCount(8); }, "abcdef--"},
        {"SetCount smaller", [](auto& l) { l.SetCount(2); }, "ab"},
    };
    for (const auto& c : cases) {
        TQVXObjectList list;
        Fill(list, "abcdef");
        c.operation(list);
        EXPECT_EQ(Letters(list), c.result) << c.what;
    }
}

TEST(QVXObjectList, SearchesAndPack) {
    TQVXObjectList list;
    // The indices are a0 b1 -2 a3 b4 -5 -6 c7 -8. IndexOfFrom searches upward from its start and
    // IndexOfBack searches downward, so IndexOfBack(3) finds b at 1.
    Fill(list, "ab-ab--c-");
    EXPECT_EQ(list.IndexOf(L('b')), 1);
    EXPECT_EQ(list.IndexOfFrom(2, L('b')), 4);
    EXPECT_EQ(list.IndexOfFrom(5, L('b')), -1);
    EXPECT_EQ(list.IndexOfBack(3, L('b')), 1);
    EXPECT_EQ(list.IndexOfBack(0, L('b')), -1);
    EXPECT_EQ(list.IndexOf(L('z')), -1);
    list.Pack();
    EXPECT_EQ(Letters(list), "ababc");
}

// Trace: after Delete(0) the list is r p x y; removing r leaves p x y; Put(0, q) gives q x y and
// frees p; DeleteRange leaves q y; Clear then frees y before q.
TEST(QVXObjectList, OwnershipDeleteFreesRemoveDoesNot) {
    std::string freed;
    TQVXObjectList list;
    list.SetAutoClearObjects(true);
    auto* removed = new Tracked(&freed, 'r');
    list.Add(static_cast<TObject*>(new Tracked(&freed, 'd')));
    list.Add(static_cast<TObject*>(removed));
    list.Add(static_cast<TObject*>(new Tracked(&freed, 'p')));
    list.Add(static_cast<TObject*>(new Tracked(&freed, 'x')));
    list.Add(static_cast<TObject*>(new Tracked(&freed, 'y')));
    list.Delete(0);
    EXPECT_EQ(freed, "d");
    EXPECT_EQ(list.Remove(static_cast<TObject*>(removed)), 0);
    EXPECT_EQ(freed, "d");
    delete removed;
    list.Put(0, static_cast<TObject*>(new Tracked(&freed, 'q'))); // frees p
    EXPECT_EQ(freed, "drp");
    auto* ranged = static_cast<TObject*>(list.Get(1));
    list.DeleteRange(1, 1); // owned objects are not freed by a range
    EXPECT_EQ(freed, "drp");
    list.Clear(); // frees the rest, last to first
    EXPECT_EQ(freed, "drpyq");
    delete ranged; // x left through DeleteRange: the caller's now
    EXPECT_EQ(freed, "drpyqx");
}

// Clear calls OnDelete for each item from last to first. A handler that nulls the reference takes
// the object over, so nothing is freed and the capacity drops to 0.
TEST(QVXObjectList, ClearWithHandlerTakingItemsFreesNothing) {
    std::string freed;
    std::vector<Tracked*> taken;
    {
        TQVXObjectList list;
        list.SetAutoClearObjects(true);
        for (char c : std::string("abc"))
            list.Add(static_cast<TObject*>(new Tracked(&freed, c)));
        std::string order;
        list.OnDelete = [&](TObject* sender, void*& item) {
            EXPECT_EQ(sender, &list);
            auto* t = static_cast<Tracked*>(static_cast<TObject*>(item));
            order += t->name;
            taken.push_back(t);
            item = nullptr;
        };
        list.Clear();
        EXPECT_EQ(order, "cba");
        EXPECT_EQ(freed, "");
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.GetCapacity(), 0);
    }
    EXPECT_EQ(freed, "");
    for (Tracked* t : taken)
        delete t;
    EXPECT_EQ(freed, "cba");
}

// An EListError thrown by the handler is swallowed once the item has been taken, and the deletion
// completes.
TEST(QVXObjectList, OnDeleteErrorsOfTheLibraryAreSwallowed) {
    TQVXObjectList list;
    Fill(list, "abc");
    std::string seen;
    list.OnDelete = [&](TObject*, void*& item) {
        seen += *static_cast<char*>(item);
        if (seen.size() == 1) {
            item = nullptr;
            throw EListError(u"handler failed");
        }
    };
    list.Delete(1); // handler raised after taking the item: the deletion goes on
    EXPECT_EQ(Letters(list), "ac");
    list.OnDelete = [](TObject*, void*&) { throw std::runtime_error("not ours"); };
    // The failed Delete(0) leaves "ac" in place, which is why the later Delete(0) leaves "c" and
    // not an empty list.
    EXPECT_THROW(list.Delete(0), std::runtime_error);
    EXPECT_EQ(seen, "b");
    list.OnDelete = nullptr;
    list.Delete(0); // nil items and no handler
    EXPECT_EQ(Letters(list), "c");
}

// Nulling the reference in OnDelete keeps an owned object from being freed even with
// AutoClearObjects set, so the test frees kept itself.
TEST(QVXObjectList, OnDeleteTakingAnOwnedItemOnDelete) {
    std::string freed;
    TQVXObjectList list;
    list.SetAutoClearObjects(true);
    Tracked* kept = new Tracked(&freed, 'k');
    list.Add(static_cast<TObject*>(kept));
    list.Add(static_cast<TObject*>(new Tracked(&freed, 'f')));
    list.OnDelete = [&](TObject*, void*& item) {
        if (item == static_cast<TObject*>(kept))
            item = nullptr;
    };
    list.Delete(0);
    EXPECT_EQ(freed, "");
    list.Delete(0);
    EXPECT_EQ(freed, "f");
    delete kept;
}

// Assign copies the pointers but not AutoClearObjects, so clearing the copy frees nothing, and s
// is freed only when source is destroyed. Assigning from anything that is not this list type
// raises EConvertError.
TEST(QVXObjectList, AssignSharesPointers) {
    std::string freed;
    TQVXObjectList source;
    source.SetAutoClearObjects(true);
    source.Add(static_cast<TObject*>(new Tracked(&freed, 's')));
    source.Add(nullptr);
    TQVXObjectList copy;
    Fill(copy, "zz");
    copy.Assign(&source);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.Get(0), source.Get(0));
    EXPECT_FALSE(copy.GetAutoClearObjects());
    copy.Clear();
    EXPECT_EQ(freed, "");

    TPersistent other;
    try {
        copy.Assign(&other);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Cannot assign a TPersistent to a TQVXObjectList");
    }
}

namespace {
// Counts its calls through cargo and orders items by the difference of their characters.
std::int32_t CompareLetters(void* a, void* b, void* cargo) {
    ++*static_cast<int*>(cargo);
    return *static_cast<char*>(a) - *static_cast<char*>(b);
}
} // namespace

// Each input is sorted twice, once through a plain function and once through a method bound with
// MakeMethod whose comparison is negated, and the results are checked against std::sort and its
// reverse. The comparer must be called even for the one-item input "a", while the empty input must
// not call it.
TEST(QVXObjectList, SortsTable) {
    const std::string cases[] = {
        "",         "a",        "ba",       "thequickbrownfoxjumps",
        "zzzzaaaa", "abcdefgh", "hgfedcba", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"};
    for (const auto& input : cases) {
        std::string expected = input;
        std::sort(expected.begin(), expected.end());
        TQVXObjectList plain;
        Fill(plain, input);
        int calls = 0;
        plain.Sort(&CompareLetters, &calls);
        EXPECT_EQ(Letters(plain), expected) << input;
        EXPECT_EQ(calls > 0, input.size() > 0);

        TQVXObjectList method;
        Fill(method, input);
        struct Sorter {
            bool descending = true;
            std::int32_t Compare(void* a, void* b, void* cargo) {
                ++*static_cast<int*>(cargo);
                const int d = *static_cast<char*>(a) - *static_cast<char*>(b);
                return descending ? -d : d;
            }
        } sorter;
        int methodCalls = 0;
        method.SortC(MakeMethod<TQVXListSortCompareEx>(&sorter, &Sorter::Compare), &methodCalls);
        std::string descending = expected;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(Letters(method), descending) << input;
    }
}
