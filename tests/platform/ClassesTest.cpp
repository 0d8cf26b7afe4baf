/*
 * Checks component ownership, free notifications, collections and bound methods, mostly through
 * Probe. Each Probe writes its own destruction and every removal notice it hears to a shared log.
 * The tests build owners, children and watchers, delete some of them, and compare the log's order
 * with the order they expect. Probe's destructor body runs before TComponent's destructor, so
 * "free X" always comes before anything the base part does while it is being torn down.
 */
#include <platform/base/Classes.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qvx;

namespace {

// Records its own destruction and the removals it is told about (by name: a component being
// destroyed is no longer a Probe when the news arrives).
class Probe : public TComponent {
public:
    QVX_CLASS_NAME(Probe)
    Probe(TComponent* owner, std::vector<String>* log, String name)
        : TComponent(owner), m_log(log), m_tag(std::move(name)) {
        // Children of one owner get distinct tags here because names must be unique within an
        // owner (see NamesAreUniqueWithinAnOwner); Probes in different owners may share a name.
        SetName(m_tag);
    }
    // Once this body returns the object is only a TComponent, so notices it gets from then on go
    // to the base Notification and are not logged.
    ~Probe() override { m_log->push_back(u"free " + m_tag); }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        // The base handling runs first, so whatever TComponent does with the notice is kept, and
        // the log line follows it.
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove)
            m_log->push_back(m_tag + u" told " + component->GetName());
    }

private:
    // Not owned: the log must outlive every Probe, which is why each test declares it before any
    // Probe.
    std::vector<String>* m_log;
    String m_tag;
};

class Item : public TCollectionItem {
public:
    QVX_CLASS_NAME(Item)
    using TCollectionItem::TCollectionItem;
    // The payload that Assign copies, used to check that items really are copied and kept in
    // order.
    int value = 0;
    // Copies only from another Item and passes any other source to the base.
    void Assign(const TPersistent* source) override {
        if (auto* other = dynamic_cast<const Item*>(source))
            value = other->value;
        else
            TCollectionItem::Assign(source);
    }
};

} // namespace

TEST(Component, OwnerFreesOwnedComponentsLastFirst) {
    std::vector<String> log;
    auto* owner = new Probe(nullptr, &log, u"owner");
    new Probe(owner, &log, u"a");
    auto* b = new Probe(owner, &log, u"b");
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(b->Owner(), owner);
    delete owner;
    // "free owner" comes first because Probe's destructor body runs before TComponent frees the
    // children; b before a shows that the last one added is freed first. There is no "owner told"
    // line, because the owner is no longer a Probe by then.
    EXPECT_EQ(log, (std::vector<String>{u"free owner", u"free b", u"free a"}));
}

TEST(Component, DeletingAnOwnedComponentLeavesItsOwner) {
    std::vector<String> log;
    Probe owner(nullptr, &log, u"owner");
    auto* a = new Probe(&owner, &log, u"a");
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 0);
    // a logs its own destruction, then its removal reaches the owner, which is still a full Probe;
    // GetName still works because the name lives in the TComponent part.
    EXPECT_EQ(log, (std::vector<String>{u"free a", u"owner told a"}));
}

TEST(Component, FreeNotificationReachesTheWatcherOnce) {
    std::vector<String> log;
    Probe watcher(nullptr, &log, u"watcher");
    auto* watched = new Probe(nullptr, &log, u"watched");
    watched->FreeNotification(&watcher);
    // Linking the same watcher twice must not make it hear twice: the log holds one "watcher told
    // watched".
    watched->FreeNotification(&watcher);
    delete watched;
    EXPECT_EQ(log, (std::vector<String>{u"free watched", u"watcher told watched"}));
}

TEST(Component, WatcherThatGoesFirstIsForgotten) {
    std::vector<String> log;
    auto* watched = new Probe(nullptr, &log, u"watched");
    {
        Probe watcher(nullptr, &log, u"watcher");
        watched->FreeNotification(&watcher);
    }
    // The link works both ways: the watched component hears of the watcher's destruction and drops
    // it.
    EXPECT_EQ(log, (std::vector<String>{u"free watcher", u"watched told watcher"}));
    log.clear();
    delete watched; // must not call into the freed watcher
    EXPECT_EQ(log, (std::vector<String>{u"free watched"}));
}

// The links are kept in a structure with constant-time removal: the order of the news, and
// removing a link or a child from the middle, must stay as with a plain list.
TEST(Component, WatchersHearLastAddedFirstAndARemovedOneHearsNothing) {
    std::vector<String> log;
    Probe first(nullptr, &log, u"first");
    Probe second(nullptr, &log, u"second");
    Probe third(nullptr, &log, u"third");
    auto* watched = new Probe(nullptr, &log, u"watched");
    watched->FreeNotification(&first);
    watched->FreeNotification(&second);
    watched->FreeNotification(&third);
    watched->FreeNotification(&first); // already linked: keeps its place
    watched->RemoveFreeNotification(&second);
    delete watched;
    // third then first is the reverse of the order they were added; first keeps its original place
    // despite the second call, and second, once removed, hears nothing.
    EXPECT_EQ(log,
              (std::vector<String>{u"free watched", u"third told watched", u"first told watched"}));
}

TEST(Component, ChildrenFreedFromTheMiddleLeaveTheOthersInOrder) {
    std::vector<String> log;
    auto* owner = new Probe(nullptr, &log, u"owner");
    Probe* children[5];
    for (int i = 0; i < 5; ++i)
        children[i] = new Probe(owner, &log, String(1, char16_t(u'a' + i)));
    delete children[1];
    delete children[3];
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->GetComponent(0), children[0]);
    EXPECT_EQ(owner->GetComponent(1), children[2]);
    EXPECT_EQ(owner->GetComponent(2), children[4]);
    log.clear();
    delete owner;
    // The three that remain are freed in reverse order of adding, e, c, a, with the gaps at b and
    // d closed.
    EXPECT_EQ(log, (std::vector<String>{u"free owner", u"free e", u"free c", u"free a"}));
}

TEST(Component, NamesAreUniqueWithinAnOwner) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName(u"First");
    EXPECT_EQ(owner.FindComponent(u"First"), a);
    // A second "First" under the same owner is refused.
    EXPECT_THROW(b->SetName(u"First"), EComponentError);
    // Only indices 0 and 1 exist among the two children.
    EXPECT_THROW(owner.GetComponent(2), EListError);
}

TEST(Persistent, AssignWithoutSupportRaisesConvertError) {
    TComponent a(nullptr);
    TComponent b(nullptr);
    try {
        a.Assign(&b);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        // The message names the class of the source and then the class of the target.
        EXPECT_EQ(e.Message(), u"Cannot assign a TComponent to a TComponent");
    }
    // A null source is refused the same way.
    EXPECT_THROW(a.Assign(nullptr), EConvertError);
}

TEST(Collection, ItemIdsRunOnAndAreNeverReused) {
    TOwnedCollection items(nullptr, ItemClass<Item>());
    EXPECT_EQ(items.Add()->GetID(), 0);
    EXPECT_EQ(items.Add()->GetID(), 1);
    items.Delete(1);
    // IDs keep counting past deletions: after ids 0 and 1 and the deletion of 1, the next is 2,
    // not 1.
    EXPECT_EQ(items.Add()->GetID(), 2);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    // Clear does not reset the counter either, so the next id is 3.
    EXPECT_EQ(items.Add()->GetID(), 3);
    EXPECT_EQ(items.FindItemID(3), items.GetItem(0));
    EXPECT_THROW(items.GetItem(1), EListError);
}

TEST(Collection, AssignCopiesItemsAndNotifiesOnce) {
    TOwnedCollection source(nullptr, ItemClass<Item>());
    static_cast<Item*>(source.Add())->value = 7;
    static_cast<Item*>(source.Add())->value = 8;
    TOwnedCollection dest(nullptr, ItemClass<Item>());
    dest.Add();
    int updates = 0;
    dest.OnUpdate = [&](TCollection*, TCollectionItem*) { ++updates; };
    // The one item dest already had is replaced, not kept, so the count is 2, and OnUpdate fires
    // once for the whole copy rather than once per item.
    dest.Assign(&source);
    ASSERT_EQ(dest.Count(), 2);
    EXPECT_EQ(static_cast<Item*>(dest.GetItem(1))->value, 8);
    EXPECT_EQ(updates, 1);
}

TEST(Collection, SetIndexMovesItems) {
    TOwnedCollection items(nullptr, ItemClass<Item>());
    auto* first = items.Add();
    auto* second = items.Add();
    // Moving second to index 0 shifts first up to index 1.
    second->SetIndex(0);
    EXPECT_EQ(items.GetItem(0), second);
    EXPECT_EQ(first->GetIndex(), 1);
}

namespace {
// A plain struct, not a TObject, used as the target object of bound member functions.
struct Target {
    int hits = 0;
    void Hit(TObject*) { ++hits; }
    void Other(TObject*) {}
};
} // namespace

TEST(Method, BoundMethodsCompareByObjectAndCode) {
    Target t1, t2;
    auto a = MakeMethod<TNotifyEvent>(&t1, &Target::Hit);
    EXPECT_EQ(a, MakeMethod<TNotifyEvent>(&t1, &Target::Hit));
    EXPECT_FALSE(a == MakeMethod<TNotifyEvent>(&t2, &Target::Hit));
    EXPECT_FALSE(a == MakeMethod<TNotifyEvent>(&t1, &Target::Other));
    TNotifyEvent empty;
    EXPECT_FALSE(empty.Assigned());
    EXPECT_EQ(empty, TNotifyEvent());
    empty.Fire(nullptr); // skipped
    a.Fire(nullptr);
    EXPECT_EQ(t1.hits, 1);
    TNotifyEvent lambda = [](TObject*) {};
    TNotifyEvent copy = lambda;
    EXPECT_EQ(lambda, copy);
    // Two lambdas with the same body are still different callables; only a copy of the same one
    // compares equal.
    EXPECT_FALSE(lambda == TNotifyEvent([](TObject*) {}));
}

// A handler that clears the slot it was called from, or frees the object that holds the slot,
// must still find its own captures: each call holds the callable until it returns. Under
// AddressSanitizer a call in place reads the freed captures.
TEST(Method, HandlerMayClearOrFreeItsOwnSlot) {
    struct THolder {
        TNotifyEvent Event;
        TMethod<int(int)> Function;
    };
    const String text = u"captured text that lives on the heap, longer than any short string";

    auto holder = std::make_unique<THolder>();
    String seen;
    holder->Event = [&holder, &seen, text](TObject*) {
        // Clearing the slot drops the callable that holds text; text is read after this line.
        holder->Event = nullptr;
        seen = text;
    };
    holder->Event.Fire(nullptr);
    EXPECT_EQ(seen, text);
    EXPECT_FALSE(holder->Event.Assigned());

    seen.clear();
    holder->Event = [&holder, &seen, text](TObject*) {
        // Freeing the holder destroys the TNotifyEvent that is being fired, captures included,
        // before text is read.
        holder.reset();
        seen = text;
    };
    holder->Event.Fire(nullptr);
    EXPECT_EQ(seen, text);
    EXPECT_EQ(holder, nullptr);

    holder = std::make_unique<THolder>();
    holder->Function = [&holder, text](int n) {
        holder.reset();
        return n + static_cast<int>(text.size());
    };
    // The result is worked out after the reset from the captured text, 1 + text.size(), so the
    // return path also needs the callable kept alive.
    EXPECT_EQ(holder->Function(1), 1 + static_cast<int>(text.size()));
    EXPECT_EQ(holder, nullptr);
}

// A component whose name clashes in its new owner stays with its old owner, which still frees
// it (LeakSanitizer reports the component otherwise).
TEST(Component, InsertWithAClashingNameKeepsTheOldOwner) {
    std::vector<String> log;
    auto oldOwner = std::make_unique<Probe>(nullptr, &log, u"old");
    auto newOwner = std::make_unique<Probe>(nullptr, &log, u"new");
    auto* moving = new Probe(oldOwner.get(), &log, u"same");
    new Probe(newOwner.get(), &log, u"same");
    // Only what happens from here on is checked.
    log.clear();

    // The name "same" is already taken in newOwner, so the insertion is refused.
    EXPECT_THROW(newOwner->InsertComponent(moving), EComponentError);
    EXPECT_EQ(moving->Owner(), oldOwner.get());
    EXPECT_EQ(oldOwner->FindComponent(u"same"), moving);
    EXPECT_EQ(newOwner->ComponentCount(), 1);
    EXPECT_TRUE(log.empty()) << "nobody was told of a removal";

    // Without a clash the move goes through, and the old owner is told.
    moving->SetName(u"other");
    newOwner->InsertComponent(moving);
    EXPECT_EQ(moving->Owner(), newOwner.get());
    EXPECT_EQ(oldOwner->ComponentCount(), 0);
    // The notice carries the new name "other", because the rename happened before the move.
    EXPECT_EQ(log, (std::vector<String>{u"old told other"}));
}
