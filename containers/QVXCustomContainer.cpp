#include <containers/QVXCustomContainer.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace qvx {

namespace {

String ContextMessage(const String& context, const Exception& e) {
    return context + u": " + e.Message();
}

// Reads one record; a read error of any kind (a record cut off, a damaged block stream)
// becomes the container's read error, with where it happened.
void ReadRecord(TQVXListItem& item, TByteReader& reader, const String& context) {
    try {
        item.ReadItem(reader);
    } catch (const EReadError& e) {
        throw EQVXContainerError(ContextMessage(context, e));
    }
}

String IndexText(int index, std::size_t count) {
    return u"item " + IntToStr(index) + u" of " + IntToStr(std::int64_t(count));
}

} // namespace

// --- TQVXListItem ----------------------------------------------------------------------------

TQVXListItem::TQVXListItem(TComponent* owner) : TQVXCustomComponent(owner) {}

void TQVXListItem::SetDescription(const String& description) {
    if (description == m_description)
        return;
    m_description = description;
    Change();
}

void TQVXListItem::SetIdent(std::uint16_t ident) {
    if (ident == m_ident)
        return;
    m_ident = ident;
    Change();
}

void TQVXListItem::SetCompressed(bool compressed) {
    if (compressed == m_compressed)
        return;
    m_compressed = compressed;
    Change();
}

int TQVXListItem::GetListIndex() const {
    if (const auto* container = dynamic_cast<const TQVXCustomContainer*>(Owner()))
        return container->IndexOf(this);
    return -1;
}

void TQVXListItem::LoadFromStream(TStream& stream) {
    ReadFromStream(stream, [&](TByteReader& reader) { ReadRecord(*this, reader, u"item record"); });
}

void TQVXListItem::SaveToStream(TStream& stream) {
    WriteItem(stream);
}

void TQVXListItem::ReadItem(TByteReader&) {}

void TQVXListItem::WriteItem(TStream&) {}

std::uint8_t TQVXListItem::ItemFlags() const {
    return ItemHeaderFlags(m_compressed, m_description, m_ident);
}

void TQVXListItem::FreeData() {}

void TQVXListItem::AssignCommon(const TQVXListItem& source) {
    SetCompressed(source.m_compressed);
    SetDescription(source.m_description);
    SetIdent(source.m_ident);
}

void TQVXListItem::Change() {
    TQVXCustomComponent::Change();
    if (auto* container = dynamic_cast<TQVXCustomContainer*>(Owner()))
        container->OnChange.Fire(this);
}

void TQVXListItem::DefineBinaryProperties(TQVXBinaryProperties& properties) {
    properties.push_back({u"Internal", [this](TStream& stream) { LoadFromStream(stream); },
                          [this](TStream& stream) { SaveToStream(stream); }, true});
}

void TQVXListItem::SetParentComponent(TComponent* parent) {
    auto* container = dynamic_cast<TQVXCustomContainer*>(parent);
    if (container && container->IndexOf(this) < 0)
        container->Add(this);
}

TQVXItemHeader TQVXListItem::ReadHeader(TByteReader& reader) const {
    return ReadItemHeader(reader);
}

void TQVXListItem::WriteHeader(TStream& stream) const {
    WriteItemHeader(stream, ItemFlags(), m_description, m_ident);
}

void TQVXListItem::ApplyHeader(const TQVXItemHeader& header) {
    m_compressed = header.Compressed();
    m_description = header.Description;
    m_ident = header.Ident;
}

// --- TQVXCustomContainer ---------------------------------------------------------------------

std::vector<TQVXListItem*> TQVXCustomContainer::TLoadedItems::Release() {
    std::vector<TQVXListItem*> raw;
    raw.reserve(Items.size());
    for (auto& item : Items)
        raw.push_back(item.release());
    Items.clear();
    return raw;
}

TQVXCustomContainer::TQVXCustomContainer(TComponent* owner, TItemFactory itemClass,
                                         TQVXListItemClassType listType)
    : TQVXBaseController(owner), m_itemClass(std::move(itemClass)), m_listType(listType) {}

TQVXCustomContainer::~TQVXCustomContainer() {
    m_destroying = true;
    std::vector<TQVXListItem*> items;
    items.swap(m_items);
    FreeAll(items);
}

void TQVXCustomContainer::SetFilePrefix(TQVXPathPrefix prefix) {
    if (prefix == m_prefix)
        return;
    m_prefix = prefix;
    Change();
}

void TQVXCustomContainer::SetSource(TQVXContainerSource source) {
    if (source == m_source)
        return;
    if (!IsLoading())
        for (TQVXListItem* item : m_items)
            item->FreeData();
    m_source = source;
    Change();
}

void TQVXCustomContainer::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

TQVXListItem* TQVXCustomContainer::GetItem(int index) const {
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)];
}

TQVXListItem* TQVXCustomContainer::GetContentsByName(const String& name) const {
    for (TQVXListItem* item : m_items)
        if (item->GetDescription() == name)
            return item;
    return nullptr;
}

TQVXListItem* TQVXCustomContainer::NewItem(TComponent* owner) const {
    if (!m_itemClass)
        throw EInvalidOperation(u"The container " + FromUtf8(ClassName()) + u" has no item class");
    return m_itemClass(owner);
}

void TQVXCustomContainer::Adopt(TQVXListItem* item) {
    // Free notification in both directions: whoever goes first unlinks the other, so an item
    // freed elsewhere leaves the list instead of dangling in it.
    FreeNotification(item);
}

void TQVXCustomContainer::Release(TQVXListItem* item) {
    RemoveFreeNotification(item);
}

void TQVXCustomContainer::FreeAll(std::vector<TQVXListItem*>& items) {
    for (TQVXListItem* item : items) {
        Release(item);
        delete item;
    }
    items.clear();
}

int TQVXCustomContainer::Add(TQVXListItem* item) {
    const int index = GetCount();
    Insert(index, item);
    return index;
}

void TQVXCustomContainer::Insert(int index, TQVXListItem* item) {
    if (index < 0 || index > GetCount())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
    if (item && IndexOf(item) >= 0)
        throw EListError(u"The item is already in the container");
    if (item && !AcceptsItem(item))
        throw EInvalidOperation(u"A " + FromUtf8(item->ClassName()) + u" cannot join a " +
                                FromUtf8(ClassName()));
    std::unique_ptr<TQVXListItem> created;
    if (!item) {
        created.reset(NewItem(this));
        item = created.get();
    } else if (!item->Owner()) {
        // An item nobody owns becomes the container's, as one it made itself.
        InsertComponent(item);
    }
    m_items.insert(m_items.begin() + index, item);
    created.release();
    Adopt(item);
    Change();
}

void TQVXCustomContainer::Delete(int index) {
    CheckIndex(index);
    TQVXListItem* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    Release(item);
    delete item;
    Change();
}

void TQVXCustomContainer::Clear() {
    std::vector<TQVXListItem*> items;
    items.swap(m_items);
    FreeAll(items);
    Change();
}

void TQVXCustomContainer::Move(int oldIndex, int newIndex) {
    if (oldIndex == newIndex)
        return;
    CheckIndex(oldIndex);
    CheckIndex(newIndex);
    TQVXListItem* item = m_items[static_cast<std::size_t>(oldIndex)];
    m_items.erase(m_items.begin() + oldIndex);
    m_items.insert(m_items.begin() + newIndex, item);
    Change();
}

int TQVXCustomContainer::IndexOf(const TQVXListItem* item) const {
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

void TQVXCustomContainer::AddList(const TQVXCustomContainer& other) {
    TLoadedItems copies;
    const int count = other.GetCount();
    for (int i = 0; i < count; ++i) {
        copies.Items.emplace_back(NewItem(nullptr));
        copies.Items.back()->Assign(other.GetItem(i));
    }
    for (TQVXListItem* item : copies.Release()) {
        InsertComponent(item);
        m_items.push_back(item);
        Adopt(item);
    }
    Change();
}

bool TQVXCustomContainer::AcceptsItem(const TQVXListItem*) const {
    return true;
}

bool TQVXCustomContainer::IsInstanceOfClass(const TPersistent* object) const {
    return dynamic_cast<const TQVXCustomContainer*>(object) != nullptr;
}

void TQVXCustomContainer::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TQVXCustomContainer*>(source);
    if (!other || !(IsInstanceOfClass(other) || other->IsInstanceOfClass(this))) {
        TQVXBaseController::Assign(source);
        return;
    }
    if (other == this)
        return;
    BeginUpdate();
    try {
        // The copies are made before the old items go, so a failing copy loses nothing.
        TLoadedItems copies;
        for (int i = 0; i < other->GetCount(); ++i) {
            copies.Items.emplace_back(NewItem(nullptr));
            copies.Items.back()->Assign(other->GetItem(i));
        }
        Clear();
        m_defaultCompressed = other->m_defaultCompressed;
        for (TQVXListItem* item : copies.Release()) {
            InsertComponent(item);
            m_items.push_back(item);
            Adopt(item);
        }
    } catch (...) {
        EndUpdate(false);
        throw;
    }
    EndUpdate(true);
}

void TQVXCustomContainer::Notification(TComponent* component, TOperation operation) {
    TQVXBaseController::Notification(component, operation);
    // An item freed by someone else (its owner, or a caller) leaves the list.
    if (operation != TOperation::opRemove || m_destroying || !component->IsDestroying())
        return;
    const auto found = std::find(m_items.begin(), m_items.end(), component);
    if (found == m_items.end())
        return;
    m_items.erase(found);
    Change();
}

TQVXCustomContainer::TLoadedItems
TQVXCustomContainer::ReadItems(TByteReader& reader, bool withIndex, std::int64_t streamBase) {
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
    if (withIndex) {
        // The table is not needed to read every record, but offsets outside the records mean a
        // damaged file that single-item loading would trip over.
        const std::int64_t firstRecord = streamBase + 4 + 4 * std::int64_t(count);
        const std::int64_t end = streamBase + std::int64_t(reader.Size());
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t offset = reader.I32();
            if (offset < firstRecord || offset >= end)
                throw EQVXContainerError(u"offset " + IntToStr(i) + u" (" + IntToStr(offset) +
                                         u") lies outside the records, which take bytes " +
                                         IntToStr(firstRecord) + u" to " + IntToStr(end));
        }
    }
    TLoadedItems loaded;
    loaded.Items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        loaded.Items.emplace_back(NewItem(nullptr));
        ReadRecord(*loaded.Items.back(), reader, IndexText(i, std::size_t(count)));
    }
    return loaded;
}

void TQVXCustomContainer::ReadList(TStream& stream, bool withIndex) {
    BeginUpdate();
    TLoadedItems loaded;
    try {
        const std::int64_t base = stream.GetPosition();
        ReadFromStream(stream,
                       [&](TByteReader& reader) { loaded = ReadItems(reader, withIndex, base); });
    } catch (...) {
        EndUpdate(false);
        throw;
    }
    std::vector<TQVXListItem*> old;
    old.swap(m_items);
    FreeAll(old);
    for (TQVXListItem* item : loaded.Release()) {
        InsertComponent(item);
        m_items.push_back(item);
        Adopt(item);
    }
    EndUpdate(true);
}

void TQVXCustomContainer::WriteList(TStream& stream, bool withIndex) {
    const auto count = static_cast<std::int32_t>(m_items.size());
    WriteInt32(stream, count);
    if (!withIndex || count == 0) {
        for (TQVXListItem* item : m_items)
            item->WriteItem(stream);
        return;
    }
    const std::int64_t table = stream.GetPosition();
    const std::vector<std::uint8_t> zeros(std::size_t(count) * 4, 0);
    stream.WriteBuffer(zeros.data(), std::int64_t(zeros.size()));
    std::vector<std::int32_t> offsets;
    offsets.reserve(m_items.size());
    for (TQVXListItem* item : m_items) {
        const std::int64_t position = stream.GetPosition();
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

void TQVXCustomContainer::SaveToFile(const String& fileName) {
    TMemoryStream data;
    const auto& signature = ContainerSignature(m_listType);
    data.WriteBuffer(signature.data(), ContainerSignatureSize);
    WriteList(data, true);
    data.SaveToFile(fileName);
}

void TQVXCustomContainer::LoadFromFile(const String& fileName) {
    TMemoryStream data;
    data.LoadFromFile(fileName);
    const auto& signature = ContainerSignature(m_listType);
    if (data.GetSize() < ContainerSignatureSize ||
        !std::equal(signature.begin(), signature.end(), data.Memory()))
        throw EQVXContainerError(u"Cannot open file %s: " + FromUtf8(ClassName()));
    data.SetPosition(ContainerSignatureSize);
    try {
        ReadList(data, true);
    } catch (const EQVXContainerError& e) {
        throw EQVXContainerError(ContextMessage(fileName, e));
    }
}

void TQVXCustomContainer::GetChildren(const std::function<void(TComponent*)>& proc) const {
    const std::vector<TQVXListItem*> items = m_items;
    for (TQVXListItem* item : items)
        proc(item);
}

// --- Single items ----------------------------------------------------------------------------

bool LoadItemFromContainerFile(const String& fileName, TQVXListItemClassType kind,
                               const std::vector<std::int32_t>* offsets, TQVXListItem& item,
                               int index) {
    std::vector<std::int32_t> read;
    if (!offsets) {
        std::int32_t count = 0;
        if (ReadContainerIndex(fileName, count, &read) != kind)
            throw EQVXContainerError(u"Cannot open file %s: " + fileName);
        offsets = &read;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= offsets->size())
        throw EQVXContainerError(fileName + u": " + IndexText(index, offsets->size()) +
                                 u" does not exist");
    TFileStream file(fileName, fmOpenRead);
    const std::int64_t size = file.GetSize();
    const std::int32_t offset = (*offsets)[static_cast<std::size_t>(index)];
    if (offset < ContainerHeaderSize || offset >= size)
        throw EQVXContainerError(fileName + u": the offset " + IntToStr(offset) + u" of " +
                                 IndexText(index, offsets->size()) + u" lies outside the file of " +
                                 IntToStr(size) + u" bytes");
    // Records follow one another, so this one ends where the next begins.
    std::int64_t end = size;
    for (std::int32_t other : *offsets)
        if (other > offset && other < end)
            end = other;
    TMemoryStream record;
    record.SetSize(end - offset);
    file.SetPosition(offset);
    file.ReadBuffer(record.Memory(), end - offset);
    try {
        ReadFromStream(record, [&](TByteReader& reader) {
            ReadRecord(item, reader, IndexText(index, offsets->size()));
        });
    } catch (const EQVXContainerError& e) {
        throw EQVXContainerError(ContextMessage(fileName, e));
    }
    return true;
}

} // namespace qvx
