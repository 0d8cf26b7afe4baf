/*
 * Implements list items and the container that owns them, plus single-record loading from a
 * container file. Each item setter returns early on an equal value; otherwise it calls Change,
 * which also fires the owning container's OnChange with the item as sender. The container hands
 * storage, ownership, copying and record reading to its item list, and sends a change notification
 * after each operation that alters the list. Container files add a signature and offset table
 * around the list stream. LoadItemFromContainerFile checks the offsets and the record's end before
 * the item takes any data.
 */
#include <containers/QVXCustomContainer.h>

#include <containers/QVXContainerFile.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace qvx {

// --- TQVXListItem ----------------------------------------------------------------------------

TQVXListItem::TQVXListItem(TComponent* owner) : TQVXCustomComponent(owner) {}

// Equal values return early so no change notification is sent; SetIdent and SetCompressed follow
// the same rule.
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

// The cast yields null when there is no owner or the owner is not a container, which gives -1.
int TQVXListItem::GetListIndex() const {
    if (const auto* container = dynamic_cast<const TQVXCustomContainer*>(Owner()))
        return container->IndexOf(this);
    return -1;
}

void TQVXListItem::LoadFromStream(TStream& stream) {
    ReadFromStream(stream,
                   [&](TByteReader& reader) { ReadItemRecord(*this, reader, u"item record"); });
}

// Saving writes only what WriteItem writes; in this class that is nothing, so a plain TQVXListItem
// saves no bytes.
void TQVXListItem::SaveToStream(TStream& stream) {
    WriteItem(stream);
}

void TQVXListItem::ReadItem(TByteReader&) {}

void TQVXListItem::WriteItem(TStream&) {}

// ItemHeaderFlags derives the byte from the compression switch, description and ident, and
// WriteHeader writes the same byte.
std::uint8_t TQVXListItem::ItemFlags() const {
    return ItemHeaderFlags(m_compressed, m_description, m_ident);
}

void TQVXListItem::FreeData() {}

// Goes through the setters, so each field that differs sends its own notification: up to three for
// one call.
void TQVXListItem::AssignCommon(const TQVXListItem& source) {
    SetCompressed(source.m_compressed);
    SetDescription(source.m_description);
    SetIdent(source.m_ident);
}

// The inherited change runs first, then the container's OnChange.
void TQVXListItem::Change() {
    TQVXCustomComponent::Change();
    if (auto* container = dynamic_cast<TQVXCustomContainer*>(Owner()))
        container->OnChange.Fire(this);
}

void TQVXListItem::DefineBinaryProperties(TQVXBinaryProperties& properties) {
    properties.push_back({u"Internal", [this](TStream& stream) { LoadFromStream(stream); },
                          [this](TStream& stream) { SaveToStream(stream); }, true});
}

// The IndexOf check stops an item already in the container from being added again, which Add would
// refuse with EListError.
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

// Writing the fields directly skips the setters, so no Change fires. This lets a reader apply a
// header only after the whole record has been read.
void TQVXListItem::ApplyHeader(const TQVXItemHeader& header) {
    m_compressed = header.Compressed();
    m_description = header.Description;
    m_ident = header.Ident;
}

// --- TQVXCustomContainer ---------------------------------------------------------------------

TQVXCustomContainer::TQVXCustomContainer(TComponent* owner, TItemFactory itemClass,
                                         TQVXListItemClassType listType)
    : TQVXBaseController(owner), m_listType(listType), m_list(*this, std::move(itemClass)) {}

TQVXCustomContainer::~TQVXCustomContainer() {
    m_list.SetDestroying();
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
    // While the component is loading, existing item data is kept. Otherwise every item's data is
    // dropped before the new source takes effect.
    if (!IsLoading())
        m_list.FreeAllData();
    m_source = source;
    Change();
}

TQVXListItem* TQVXCustomContainer::GetItem(int index) const {
    return m_list.Get(index);
}

TQVXListItem* TQVXCustomContainer::GetContentsByName(const String& name) const {
    return m_list.ByName(name);
}

TQVXListItem* TQVXCustomContainer::NewItem(TComponent* owner) const {
    return m_list.NewItem(owner);
}

// Appends at the current count: with three items, the new item goes to index 3, and 3 is returned.
int TQVXCustomContainer::Add(TQVXListItem* item) {
    const int index = GetCount();
    Insert(index, item);
    return index;
}

void TQVXCustomContainer::Insert(int index, TQVXListItem* item) {
    // AcceptsItem is passed as the list's admission test; the base accepts every item, and typed
    // containers refuse other item classes.
    m_list.Insert(index, item,
                  [this](const TQVXListItem* joining) { return AcceptsItem(joining); });
    Change();
}

void TQVXCustomContainer::Delete(int index) {
    m_list.Delete(index);
    Change();
}

void TQVXCustomContainer::Clear() {
    m_list.Clear();
    Change();
}

// Notifies only when the list's Move returns true.
void TQVXCustomContainer::Move(int oldIndex, int newIndex) {
    if (m_list.Move(oldIndex, newIndex))
        Change();
}

int TQVXCustomContainer::IndexOf(const TQVXListItem* item) const {
    return m_list.IndexOf(item);
}

void TQVXCustomContainer::AddList(const TQVXCustomContainer& other) {
    // All copies are built before any is appended.
    m_list.Append(m_list.CopiesOf(other.m_list));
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
    // Falls back to the inherited Assign unless the source is a container and either class is an
    // instance of the other's. For example, a derived container can assign from its base class.
    if (!other || !(IsInstanceOfClass(other) || other->IsInstanceOfClass(this))) {
        TQVXBaseController::Assign(source);
        return;
    }
    // Assigning a container to itself does nothing and sends no notification.
    if (other == this)
        return;
    // InOneUpdate groups the list replacement and the flag copy into one update.
    InOneUpdate(*this, [&] {
        // The copies are made before the old items go, so a failing copy loses nothing.
        m_list.ReplaceAll(m_list.CopiesOf(other->m_list));
        m_defaultCompressed = other->m_defaultCompressed;
    });
}

void TQVXCustomContainer::Notification(TComponent* component, TOperation operation) {
    TQVXBaseController::Notification(component, operation);
    // An item freed by someone else (its owner, or a caller) leaves the list.
    if (operation == TOperation::opRemove && m_list.Forget(component))
        Change();
}

void TQVXCustomContainer::ReadList(TStream& stream, bool withIndex) {
    // The read runs inside one update, so replacing the items does not send a notification per
    // item.
    InOneUpdate(*this, [&] { m_list.Read(stream, withIndex); });
}

void TQVXCustomContainer::WriteList(TStream& stream, bool withIndex) {
    m_list.Write(stream, withIndex);
}

void TQVXCustomContainer::SaveToFile(const String& fileName) {
    // Files always carry the offset index (withIndex true), while SaveToStream writes the list
    // without it.
    SaveContainerFile(fileName, m_listType, [this](TStream& data) { WriteList(data, true); });
}

void TQVXCustomContainer::LoadFromFile(const String& fileName) {
    // The class name is passed along for the error raised on a signature mismatch.
    LoadContainerFile(fileName, m_listType, FromUtf8(ClassName()),
                      [this](TStream& data) { ReadList(data, true); });
}

void TQVXCustomContainer::GetChildren(const std::function<void(TComponent*)>& proc) const {
    // Iterates over a local vector taken from the list, not over the list itself.
    const std::vector<TQVXListItem*> items = m_list.Items();
    for (TQVXListItem* item : items)
        proc(item);
}

// --- Single items ----------------------------------------------------------------------------

bool LoadItemFromContainerFile(const String& fileName, TQVXListItemClassType kind,
                               const std::vector<std::int32_t>* offsets, TQVXListItem& item,
                               int index) {
    std::vector<std::int32_t> read;
    // Without offsets, the index is read into a local vector, and the kind it reports must match
    // kind.
    if (!offsets) {
        std::int32_t count = 0;
        if (ReadContainerIndex(fileName, count, &read) != kind)
            throw EQVXContainerError(u"Cannot open file %s: " + fileName);
        offsets = &read;
    }
    // Negative indexes and indexes at or past the table size are refused before the file is
    // opened.
    if (index < 0 || static_cast<std::size_t>(index) >= offsets->size())
        throw EQVXContainerError(fileName + u": " + ItemIndexText(index, offsets->size()) +
                                 u" does not exist");
    TFileStream file(fileName, fmOpenRead);
    const std::int64_t size = file.GetSize();
    try {
        // Offsets handed in are held to the same layout as those read here.
        CheckContainerOffsets(*offsets, ContainerHeaderSize + 4 * std::int64_t(offsets->size()),
                              size);
    } catch (const EQVXContainerError& e) {
        throw EQVXContainerError(fileName + u": " + e.Message());
    }
    const auto at = static_cast<std::size_t>(index);
    const std::int32_t offset = (*offsets)[at];
    // Records follow one another, so this one ends where the next begins.
    const std::int64_t end = at + 1 < offsets->size() ? (*offsets)[at + 1] : size;
    TMemoryStream record;
    // The whole record is copied into memory, so scanning and reading both work on the same bytes.
    record.SetSize(end - offset);
    file.SetPosition(offset);
    file.ReadBuffer(record.Memory(), end - offset);
    try {
        // The last record is not scanned, because its end is the file size itself.
        if (at + 1 < offsets->size()) {
            // The record must end where the next begins, as reading the whole file finds it;
            // checked before the item takes anything, so a refused item stays unchanged.
            TByteReader scan(record.Memory(), std::size_t(record.GetSize()));
            try {
                ScanItemRecord(scan, kind);
            } catch (const EReadError& e) {
                throw EQVXContainerError(ItemIndexText(index, offsets->size()) + u": " +
                                         e.Message());
            }
            // The scanner's position is relative to the record, so adding the record's offset
            // gives the end position in the file.
            CheckContainerRecordEnd(*offsets, at, offset + std::int64_t(scan.Position()));
        }
        ReadFromStream(record, [&](TByteReader& reader) {
            ReadItemRecord(item, reader, ItemIndexText(index, offsets->size()));
        });
    } catch (const EQVXContainerError& e) {
        // Errors from the checks and the reader get the file name as a prefix.
        throw EQVXContainerError(fileName + u": " + e.Message());
    }
    // Failures are raised as exceptions, so a return always means the item was loaded.
    return true;
}

} // namespace qvx
