// The object model the library's classes stand on.
//
//   TObject            root with a class name and its published properties
//   TPersistent        assignable objects: Assign / AssignTo, "Cannot assign a X to a Y"
//   TComponent         components with an owner that frees what it owns, names, free
//                      notification, and an alive token
//   TCollection        owned list of items with running item IDs that are never reused
//   TCollectionItem    an item of a collection
//   TOwnedCollection   a collection that knows its owner
#pragma once

#include <platform/base/Exceptions.h>
#include <platform/base/Lifetime.h>
#include <platform/base/Method.h>
#include <platform/base/Strings.h>

#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

namespace qvx {

// Every class that callers may see by name declares it with this macro.
#define QVX_CLASS_NAME(Name)                                                                       \
    const char* ClassName() const noexcept override {                                              \
        return #Name;                                                                              \
    }

class TPublishedClass;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
    virtual const char* ClassName() const noexcept { return "TObject"; }
    // The properties the object's class publishes (platform/base/Properties.h); null for none.
    virtual const TPublishedClass* PublishedClass() const noexcept { return nullptr; }
};

class TPersistent : public TObject {
public:
    QVX_CLASS_NAME(TPersistent)
    // Copies source into this object; source may be null. Classes that know the source's class
    // override Assign; otherwise the source's AssignTo gets a chance, and then it fails.
    virtual void Assign(const TPersistent* source);

protected:
    virtual void AssignTo(TPersistent& dest) const;
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

class TComponent;

enum class TOperation { opInsert, opRemove };

// Components in the order they were added, with adding, finding and removing one in constant
// time: a container of n items links each item to itself both ways, so anything slower makes
// loading and freeing the container quadratic.
class TComponentLinks {
public:
    bool Empty() const noexcept { return m_order.empty(); }
    bool Contains(TComponent* component) const { return m_where.count(component) != 0; }
    // Appends component unless it is there already.
    void Add(TComponent* component);
    void Remove(TComponent* component);
    // Takes the most recently added component out.
    TComponent* TakeLast();

private:
    std::list<TComponent*> m_order;
    std::unordered_map<TComponent*, std::list<TComponent*>::iterator> m_where;
};

class TComponent : public TPersistent {
public:
    QVX_CLASS_NAME(TComponent)
    // With an owner the owner frees this component; without one the caller does.
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const noexcept { return m_owner; }
    const String& GetName() const noexcept { return m_name; }
    void SetName(const String& name);

    int ComponentCount() const noexcept { return static_cast<int>(m_components.size()); }
    TComponent* GetComponent(int index) const;
    TComponent* FindComponent(const String& name) const;

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // component is told through Notification(this, opRemove) when this component goes.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    bool IsDestroying() const noexcept { return m_destroying; }
    // Tells code that calls out from inside the component (an event, a message) whether the
    // call freed it.
    TAliveToken AliveToken() const { return m_lifetime.Token(); }

protected:
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void DestroyComponents();
    void RemoveNotifier(TComponent* component);

    TComponent* m_owner = nullptr;
    String m_name;
    std::vector<TComponent*> m_components;
    TComponentLinks m_freeNotifies;
    bool m_destroying = false;
    TLifetime m_lifetime;
};

class TCollection;

class TCollectionItem : public TPersistent {
public:
    QVX_CLASS_NAME(TCollectionItem)
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;

    TCollection* GetCollection() const noexcept { return m_collection; }
    // Running number given by the collection when the item joined it.
    int GetID() const noexcept { return m_id; }
    int GetIndex() const;
    void SetIndex(int index);
    virtual String GetDisplayName() const;

protected:
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* m_collection = nullptr;
    int m_id = 0;
};

class TCollection : public TPersistent {
public:
    QVX_CLASS_NAME(TCollection)
    using ItemFactory = std::function<TCollectionItem*(TCollection*)>;

    explicit TCollection(ItemFactory factory);
    ~TCollection() override;

    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int Count() const noexcept { return static_cast<int>(m_items.size()); }
    TCollectionItem* GetItem(int index) const;
    TCollectionItem* FindItemID(int id) const;
    // The ID the next added item gets.
    int NextID() const noexcept { return m_nextId; }

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const noexcept { return m_updateCount; }

    // Copies the items of another collection (new items, new IDs).
    void Assign(const TPersistent* source) override;

    TMethod<void(TCollection*, TCollectionItem*)> OnUpdate;

protected:
    // Called after a change; item is null when the whole collection changed.
    virtual void Update(TCollectionItem* item);
    virtual TPersistent* GetOwner() const { return nullptr; }

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
    void Changed();
    void CheckIndex(int index) const;

    ItemFactory m_factory;
    std::vector<TCollectionItem*> m_items;
    int m_nextId = 0;
    int m_updateCount = 0;
};

class TOwnedCollection : public TCollection {
public:
    QVX_CLASS_NAME(TOwnedCollection)
    TOwnedCollection(TPersistent* owner, ItemFactory factory);
    TPersistent* Owner() const noexcept { return m_owner; }

protected:
    TPersistent* GetOwner() const override { return m_owner; }

private:
    TPersistent* m_owner;
};

// Factory for collections of one item class.
template <typename Item> TCollection::ItemFactory ItemClass() {
    return [](TCollection* collection) -> TCollectionItem* { return new Item(collection); };
}

// Runs body inside one update of owner (anything with BeginUpdate and EndUpdate), which then
// notifies once at the end. A failure closes the update and is passed on; an owner whose
// EndUpdate takes whether to notify is not asked to then.
template <typename Owner, typename Body> void InOneUpdate(Owner& owner, Body&& body) {
    owner.BeginUpdate();
    try {
        body();
    } catch (...) {
        if constexpr (requires { owner.EndUpdate(false); })
            owner.EndUpdate(false);
        else
            owner.EndUpdate();
        throw;
    }
    if constexpr (requires { owner.EndUpdate(true); })
        owner.EndUpdate(true);
    else
        owner.EndUpdate();
}

} // namespace qvx
