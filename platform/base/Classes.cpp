/*
 * Implements the object model. TPersistent assignment tries the destination's Assign first and
 * then the source's AssignTo before it fails. Components form an ownership tree in which an owner
 * deletes its children last-in first-out, and mutual free-notification links live in
 * TComponentLinks. Collection items join their collection in their constructor, which gives each
 * one an ID, and leave it in their destructor. BeginUpdate and EndUpdate fold any number of
 * changes into one OnUpdate.
 */
#include <platform/base/Classes.h>

#include <algorithm>

namespace qvx {

namespace {
String ClassNameOf(const TObject* object) {
    return object ? FromUtf8(object->ClassName()) : String(u"nil");
}
} // namespace

// --- TPersistent -----------------------------------------------------------------------------

void TPersistent::Assign(const TPersistent* source) {
    // A null source is refused at once: on a TComponent, Assign(nullptr) raises Cannot assign a
    // nil to a TComponent.
    if (source)
        source->AssignTo(*this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent& dest) const {
    // The default AssignTo swaps the roles, so the message still names the source class first and
    // the destination second.
    dest.AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
    throw EConvertError(u"Cannot assign a " + ClassNameOf(source) + u" to a " + ClassNameOf(this));
}

// --- TComponentLinks -------------------------------------------------------------------------

void TComponentLinks::Add(TComponent* component) {
    if (Contains(component))
        return;
    // The list entry goes in first because the map stores its iterator. If the map insert throws,
    // the entry is popped so the two containers stay in step; list iterators stay valid as other
    // entries come and go.
    m_order.push_back(component);
    try {
        m_where.emplace(component, std::prev(m_order.end()));
    } catch (...) {
        m_order.pop_back();
        throw;
    }
}

void TComponentLinks::Remove(TComponent* component) {
    const auto found = m_where.find(component);
    if (found == m_where.end())
        return;
    m_order.erase(found->second);
    m_where.erase(found);
}

TComponent* TComponentLinks::TakeLast() {
    // Must not be called on an empty set; the destructor checks Empty() first.
    TComponent* last = m_order.back();
    m_where.erase(last);
    m_order.pop_back();
    return last;
}

// --- TComponent ------------------------------------------------------------------------------

TComponent::TComponent(TComponent* owner) {
    // Runs while only the TComponent part of the new object exists, so the owner's
    // Notification(opInsert) sees it as a plain TComponent. Its name is still empty, so no name
    // clash can be raised here.
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // From here on RemoveComponent skips Notification, so the children freed below do not each
    // notify this dying owner.
    m_destroying = true;
    // Those who asked are told first, while this component is still whole as a TComponent.
    while (!m_freeNotifies.Empty()) {
        TComponent* other = m_freeNotifies.TakeLast();
        // The reverse link is cut before the callback, so the other side never later calls back
        // into this object.
        other->RemoveNotifier(this);
        other->Notification(this, TOperation::opRemove);
    }
    DestroyComponents();
    if (m_owner)
        m_owner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    // Last in, first out; each child removes itself from m_components as it goes.
    while (!m_components.empty()) {
        TComponent* child = m_components.back();
        delete child;
    }
}

void TComponent::SetName(const String& name) {
    if (name == m_name)
        return;
    // Names need only be unique among siblings under one owner and are compared exactly. Empty
    // names never clash, and a component without an owner may take any name.
    if (m_owner && !name.empty()) {
        TComponent* same = m_owner->FindComponent(name);
        if (same && same != this)
            throw EComponentError(u"A component named " + name + u" already exists");
    }
    m_name = name;
}

TComponent* TComponent::GetComponent(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
    return m_components[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const String& name) const {
    if (name.empty())
        return nullptr;
    for (TComponent* c : m_components)
        if (c->m_name == name)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->m_owner == this)
        return;
    // Checked before the old owner lets go, so that a refused component keeps its owner.
    if (!component->m_name.empty() && FindComponent(component->m_name))
        throw EComponentError(u"A component named " + component->m_name + u" already exists");
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    m_components.push_back(component);
    component->m_owner = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    // Searched from the end: children go last first, so freeing all of them stays linear.
    const auto found = std::find(m_components.rbegin(), m_components.rend(), component);
    if (found == m_components.rend())
        return;
    // std::next(found).base() turns the reverse iterator into a forward one at the same element.
    m_components.erase(std::next(found).base());
    component->m_owner = nullptr;
    if (!m_destroying)
        Notification(component, TOperation::opRemove);
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this)
        return;
    // Whether the link already existed is recorded, so a failure on the other side undoes only a
    // link that this call made.
    const bool linked = m_freeNotifies.Contains(component);
    m_freeNotifies.Add(component);
    // Both sides hold each other, so whichever goes first unlinks the other.
    try {
        component->m_freeNotifies.Add(this);
    } catch (...) {
        if (!linked)
            m_freeNotifies.Remove(component);
        throw;
    }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    RemoveNotifier(component);
    if (component)
        component->RemoveNotifier(this);
}

void TComponent::RemoveNotifier(TComponent* component) {
    m_freeNotifies.Remove(component);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // The base behaviour drops any free-notification link to a removed component. It also runs
    // when a child leaves its owner, and it repeats harmlessly after the destructor's own
    // unlinking.
    if (operation == TOperation::opRemove && component)
        RemoveNotifier(component);
}

// --- TCollectionItem -------------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) {
    // Joining gives the item its ID; without a collection the item stays unattached, with index -1
    // and ID 0.
    if (collection)
        collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
    if (m_collection)
        m_collection->RemoveItem(this);
}

int TCollectionItem::GetIndex() const {
    if (!m_collection)
        return -1;
    const auto& items = m_collection->m_items;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int index) {
    const int current = GetIndex();
    if (current < 0 || index == current)
        return;
    // The item is still counted, so the valid range is 0 to Count()-1. With items A, B, C, moving
    // C to 0 erases index 2 to leave A, B, then inserts to give C, A, B.
    m_collection->CheckIndex(index);
    auto& items = m_collection->m_items;
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    // A move shifts the indexes of other items, so the whole collection is reported.
    Changed(true);
}

String TCollectionItem::GetDisplayName() const {
    return FromUtf8(ClassName());
}

void TCollectionItem::Changed(bool allItems) {
    // While an update is open the change is dropped, and EndUpdate later reports the whole
    // collection once.
    if (m_collection && m_collection->m_updateCount == 0)
        m_collection->Update(allItems ? nullptr : this);
}

// --- TCollection -----------------------------------------------------------------------------

TCollection::TCollection(ItemFactory factory) : m_factory(std::move(factory)) {}

TCollection::~TCollection() {
    m_updateCount = 1; // no notifications while going away
    while (!m_items.empty())
        delete m_items.back();
}

TCollectionItem* TCollection::Add() {
    TCollectionItem* item = m_factory(this);
    // The factory must produce an item that joined this collection through its constructor, as
    // ItemClass does; any other item is freed and refused.
    if (item->m_collection != this) {
        delete item;
        throw EInvalidOperation(u"Collection item was not created for this collection");
    }
    Changed();
    return item;
}

TCollectionItem* TCollection::Insert(int index) {
    if (index < 0 || index > Count())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
    TCollectionItem* item = Add();
    // The update holds back SetIndex's own report, so an insert notifies twice: once from Add and
    // once from EndUpdate. With index equal to the old Count, the new item is already in place and
    // SetIndex returns at once.
    BeginUpdate();
    item->SetIndex(index);
    EndUpdate();
    return item;
}

void TCollection::Delete(int index) {
    CheckIndex(index);
    delete m_items[static_cast<std::size_t>(index)];
}

void TCollection::Clear() {
    // Clearing an empty collection sends no notification; otherwise one goes out at EndUpdate.
    if (m_items.empty())
        return;
    BeginUpdate();
    while (!m_items.empty())
        delete m_items.back();
    EndUpdate();
}

TCollectionItem* TCollection::GetItem(int index) const {
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int id) const {
    // IDs are unique because m_nextId only grows, so the first match is the only one.
    for (TCollectionItem* item : m_items)
        if (item->m_id == id)
            return item;
    return nullptr;
}

void TCollection::BeginUpdate() {
    ++m_updateCount;
}

void TCollection::EndUpdate() {
    // An unmatched EndUpdate is ignored, and nested updates report only when the outermost one
    // closes: Begin, Begin, End stays quiet, and the next End notifies.
    if (m_updateCount > 0 && --m_updateCount == 0)
        Changed();
}

void TCollection::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Self-assignment must stop here, because Clear would empty the source before its items were
    // copied.
    if (other == this)
        return;
    // Clear and the copies share one update, so listeners hear a single change. Each copy gets a
    // fresh ID and relies on its item class's Assign.
    InOneUpdate(*this, [&] {
        Clear();
        for (TCollectionItem* item : other->m_items)
            Add()->Assign(item);
    });
}

void TCollection::Update(TCollectionItem* item) {
    OnUpdate.Fire(this, item);
}

void TCollection::InsertItem(TCollectionItem* item) {
    m_items.push_back(item);
    item->m_collection = this;
    // IDs run from 0 and are never reused: after deleting item 0 of two, the next item still gets
    // ID 2.
    item->m_id = m_nextId++;
}

void TCollection::RemoveItem(TCollectionItem* item) {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it != m_items.end())
        m_items.erase(it);
    item->m_collection = nullptr;
    Changed();
}

void TCollection::Changed() {
    if (m_updateCount == 0)
        Update(nullptr);
}

void TCollection::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

// Only the owner pointer is kept; nothing here frees it.
TOwnedCollection::TOwnedCollection(TPersistent* owner, ItemFactory factory)
    : TCollection(std::move(factory)), m_owner(owner) {}

} // namespace qvx
