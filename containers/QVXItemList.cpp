/*
 * Keeps a component's ordered list of items as raw pointers, each linked to the owner by free
 * notification and made by the m_itemClass factory. Single-item edits check their indexes before
 * changing anything. Bulk replacement goes through TQVXOwnedItems, whose unique_ptrs free any
 * partly built copies or loaded items if building fails. The current items are swapped out only
 * when ReplaceAll runs, which Read reaches only after ReadFromStream returns. Forget drops items
 * that are being destroyed elsewhere. The container-file helpers wrap a write or read callback
 * with the signature of the given kind.
 */
#include <containers/QVXItemList.h>

#include <containers/QVXCustomContainer.h>

#include <algorithm>
#include <limits>

namespace qvx {

// Gives error context such as "item 1 of 3".
String ItemIndexText(int index, std::size_t count) {
    return u"item " + IntToStr(index) + u" of " + IntToStr(std::int64_t(count));
}

// Only read errors are wrapped with the context; container errors from deeper checks pass through
// as they are.
void ReadItemRecord(TQVXListItem& item, TByteReader& reader, const String& context) {
    try {
        item.ReadItem(reader);
    } catch (const EReadError& e) {
        throw EQVXContainerError(context + u": " + e.Message());
    }
}

// Hands over ownership in list order. Clearing Items afterwards keeps the emptied unique_ptrs from
// being used again.
std::vector<TQVXListItem*> TQVXOwnedItems::Release() {
    std::vector<TQVXListItem*> raw;
    raw.reserve(Items.size());
    for (auto& item : Items)
        raw.push_back(item.release());
    Items.clear();
    return raw;
}

TQVXItemList::TQVXItemList(TComponent& owner, TQVXListItemFactory itemClass)
    : m_owner(owner), m_itemClass(std::move(itemClass)) {}

TQVXItemList::~TQVXItemList() {
    // Set first, so Forget ignores the notifications that arrive while the items are freed. The
    // swap also leaves m_items empty during the freeing.
    m_destroying = true;
    std::vector<TQVXListItem*> items;
    items.swap(m_items);
    FreeAll(items);
}

TQVXListItem* TQVXItemList::Get(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
    return m_items[static_cast<std::size_t>(index)];
}

// Returns the first item whose description matches exactly, or nullptr when none does.
TQVXListItem* TQVXItemList::ByName(const String& name) const {
    for (TQVXListItem* item : m_items)
        if (item->GetDescription() == name)
            return item;
    return nullptr;
}

int TQVXItemList::IndexOf(const TQVXListItem* item) const {
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

TQVXListItem* TQVXItemList::NewItem(TComponent* owner) const {
    if (!m_itemClass)
        throw EInvalidOperation(u"The list " + FromUtf8(m_owner.ClassName()) +
                                u" has no item class");
    return m_itemClass(owner);
}

void TQVXItemList::Adopt(TQVXListItem* item) {
    // Free notification in both directions: whoever goes first unlinks the other, so an item
    // freed elsewhere leaves the list instead of dangling in it.
    m_owner.FreeNotification(item);
}

void TQVXItemList::FreeAll(std::vector<TQVXListItem*>& items) {
    // Last first: the owner's component list then gives up its last entry each time, which
    // keeps freeing n items linear.
    while (!items.empty()) {
        TQVXListItem* item = items.back();
        items.pop_back();
        // The notification link is dropped before the delete, so an item that has already left the
        // list is not reported to the owner.
        m_owner.RemoveFreeNotification(item);
        delete item;
    }
}

void TQVXItemList::Insert(int index, TQVXListItem* item,
                          const std::function<bool(const TQVXListItem*)>& accepts) {
    // An index equal to Count appends. Duplicates are refused, and the accepts filter applies only
    // to items passed in, not to ones the list creates.
    if (index < 0 || index > Count())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
    if (item && IndexOf(item) >= 0)
        throw EListError(u"The item is already in the list");
    if (item && accepts && !accepts(item))
        throw EInvalidOperation(u"A " + FromUtf8(item->ClassName()) + u" cannot join a " +
                                FromUtf8(m_owner.ClassName()));
    // created owns a new item until it is in the vector; if the insert throws, the item is freed,
    // and the release afterwards hands it to the list.
    std::unique_ptr<TQVXListItem> created;
    if (!item) {
        created.reset(NewItem(&m_owner));
        item = created.get();
    } else if (!item->Owner()) {
        // An item nobody owns becomes the owner's, as one the list made itself.
        m_owner.InsertComponent(item);
    }
    m_items.insert(m_items.begin() + index, item);
    created.release();
    Adopt(item);
}

void TQVXItemList::Delete(int index) {
    // Get checks the index before anything is erased.
    TQVXListItem* item = Get(index);
    m_items.erase(m_items.begin() + index);
    m_owner.RemoveFreeNotification(item);
    delete item;
}

void TQVXItemList::Clear() {
    // Swapping first leaves the list empty while its items are freed.
    std::vector<TQVXListItem*> items;
    items.swap(m_items);
    FreeAll(items);
}

bool TQVXItemList::Move(int oldIndex, int newIndex) {
    if (oldIndex == newIndex)
        return false;
    TQVXListItem* item = Get(oldIndex);
    // Also checks newIndex, so both indexes must name existing items before anything moves. With
    // [a,b,c], Move(0,2) gives [b,c,a].
    Get(newIndex);
    m_items.erase(m_items.begin() + oldIndex);
    m_items.insert(m_items.begin() + newIndex, item);
    return true;
}

// Each copy is made with no owner and filled by Assign. If one Assign throws, the copies made so
// far are freed and this list is unchanged.
TQVXOwnedItems TQVXItemList::CopiesOf(const TQVXItemList& other) const {
    TQVXOwnedItems copies;
    copies.Items.reserve(other.m_items.size());
    for (const TQVXListItem* source : other.m_items) {
        copies.Items.emplace_back(NewItem(nullptr));
        copies.Items.back()->Assign(source);
    }
    return copies;
}

void TQVXItemList::Append(TQVXOwnedItems items) {
    m_items.reserve(m_items.size() + items.Items.size());
    for (TQVXListItem* item : items.Release()) {
        // Each released item joins the owner's components, the end of the list and free
        // notification.
        m_owner.InsertComponent(item);
        m_items.push_back(item);
        Adopt(item);
    }
}

void TQVXItemList::ReplaceAll(TQVXOwnedItems items) {
    Clear();
    Append(std::move(items));
}

void TQVXItemList::FreeAllData() {
    // Empties each item's data but keeps the items in the list.
    for (TQVXListItem* item : m_items)
        item->FreeData();
}

TQVXOwnedItems TQVXItemList::ReadItems(TByteReader& reader, bool withIndex,
                                       std::int64_t streamBase) const {
    if (!reader.CanRead(4))
        throw EQVXContainerError(u"the item count is cut off");
    const std::int32_t count = reader.I32();
    if (count < 0)
        throw EQVXContainerError(u"negative item count " + IntToStr(count));
    // Every record takes at least its flags byte.
    if (static_cast<std::uint64_t>(count) * (withIndex ? 5 : 1) > reader.Remaining())
        throw EQVXContainerError(u"the data is too short for " + IntToStr(count) + u" items: " +
                                 IntToStr(std::int64_t(reader.Remaining())) +
                                 u" bytes follow the count");
    // The table is not needed to read every record in turn, but each record must end where
    // the table starts the next: single-item loading reads the record at its offset, and both
    // must find the same item.
    std::vector<std::int32_t> offsets;
    if (withIndex) {
        offsets.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            offsets.push_back(reader.I32());
        // Offsets are stream positions, so streamBase turns reader positions into them. With base
        // 8 and 2 items, records may start no earlier than 8 + 4 + 8 = 20.
        CheckContainerOffsets(offsets, streamBase + 4 + 4 * std::int64_t(count),
                              streamBase + std::int64_t(reader.Size()));
    }
    TQVXOwnedItems loaded;
    loaded.Items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        loaded.Items.emplace_back(NewItem(nullptr));
        ReadItemRecord(*loaded.Items.back(), reader, ItemIndexText(i, std::size_t(count)));
        if (withIndex)
            CheckContainerRecordEnd(offsets, std::size_t(i),
                                    streamBase + std::int64_t(reader.Position()));
    }
    return loaded;
}

void TQVXItemList::Read(TStream& stream, bool withIndex) {
    TQVXOwnedItems loaded;
    // The stream position before the count, which is where the reader's position 0 lies.
    const std::int64_t base = stream.GetPosition();
    ReadFromStream(stream,
                   [&](TByteReader& reader) { loaded = ReadItems(reader, withIndex, base); });
    ReplaceAll(std::move(loaded));
}

void TQVXItemList::Write(TStream& stream, bool withIndex) const {
    const auto count = static_cast<std::int32_t>(m_items.size());
    WriteInt32(stream, count);
    // With no table, or with no items, only the count and the records are written, so an indexed
    // empty list is just its count.
    if (!withIndex || count == 0) {
        for (TQVXListItem* item : m_items)
            item->WriteItem(stream);
        return;
    }
    // The table is reserved with zeros and filled in once every item's start is known. The
    // position then goes back to the end, so later writes append.
    const std::int64_t table = stream.GetPosition();
    const std::vector<std::uint8_t> zeros(std::size_t(count) * 4, 0);
    stream.WriteBuffer(zeros.data(), std::int64_t(zeros.size()));
    std::vector<std::int32_t> offsets;
    offsets.reserve(m_items.size());
    for (TQVXListItem* item : m_items) {
        const std::int64_t position = stream.GetPosition();
        // Offsets are stored in 32 bits, so an item that would start past the int32 range raises
        // before it is written; items written before it stay in the stream.
        if (position > std::numeric_limits<std::int32_t>::max())
            throw EWriteError(u"A container file's offsets are 32-bit: item " +
                              IntToStr(std::int64_t(offsets.size())) + u" would start at byte " +
                              IntToStr(position));
        offsets.push_back(static_cast<std::int32_t>(position));
        item->WriteItem(stream);
    }
    const std::int64_t end = stream.GetPosition();
    stream.SetPosition(table);
    for (std::int32_t offset : offsets)
        WriteInt32(stream, offset);
    stream.SetPosition(end);
}

bool TQVXItemList::Forget(TComponent* component) {
    // Ignores notifications during this list's own destruction and for components that are not
    // being destroyed. A found item is only unlinked, never deleted, since it is already going
    // away.
    if (m_destroying || !component->IsDestroying())
        return false;
    const auto found = std::find(m_items.begin(), m_items.end(), component);
    if (found == m_items.end())
        return false;
    m_items.erase(found);
    return true;
}

void SaveContainerFile(const String& fileName, TQVXListItemClassType kind,
                       const std::function<void(TStream&)>& write) {
    // The whole file is built in memory and saved in one call, so a write callback that throws
    // leaves no file written.
    TMemoryStream data;
    const auto& signature = ContainerSignature(kind);
    data.WriteBuffer(signature.data(), ContainerSignatureSize);
    write(data);
    data.SaveToFile(fileName);
}

void LoadContainerFile(const String& fileName, TQVXListItemClassType kind, const String& className,
                       const std::function<void(TStream&)>& read) {
    TMemoryStream data;
    data.LoadFromFile(fileName);
    const auto& signature = ContainerSignature(kind);
    // A file that is too short or has a different signature raises the className message before
    // the callback runs.
    if (data.GetSize() < ContainerSignatureSize ||
        !std::equal(signature.begin(), signature.end(), data.Memory()))
        throw EQVXContainerError(u"Cannot open file %s: " + className);
    data.SetPosition(ContainerSignatureSize);
    try {
        read(data);
    } catch (const EQVXContainerError& e) {
        // Container errors gain the file name as a prefix; any other exception passes through
        // unchanged.
        throw EQVXContainerError(fileName + u": " + e.Message());
    }
}

} // namespace qvx
