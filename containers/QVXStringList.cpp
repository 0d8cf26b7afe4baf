/*
 * Wraps a string list as a container item and provides a container that holds only such items. The
 * item owns its list and copies into it on every assignment. Its flags mark a payload only while
 * the list has lines. Writing builds the payload in memory before the header goes out. Reading
 * parses the header and payload into locals and applies them only at the end, rewinding the reader
 * when the payload fails.
 */
#include <containers/QVXStringList.h>

namespace qvx {

// --- TQVXStringListItem ----------------------------------------------------------------------

TQVXStringListItem::TQVXStringListItem(TComponent* owner) : TQVXListItem(owner) {}

void TQVXStringListItem::SetItems(const TStringList& strings) {
    m_strings.Assign(&strings);
}

void TQVXStringListItem::Assign(const TPersistent* source) {
    // A plain string list replaces only the lines; the description, identifier and flags stay as
    // they are.
    if (const auto* strings = dynamic_cast<const TStringList*>(source)) {
        m_strings.Assign(strings);
        return;
    }
    const auto* other = dynamic_cast<const TQVXStringListItem*>(source);
    if (!other) {
        TQVXListItem::Assign(source);
        return;
    }
    // Self-assignment returns before the update, so it causes no change notification.
    if (other == this)
        return;
    InOneUpdate(*this, [&] {
        AssignCommon(*other);
        m_strings.Assign(&other->m_strings);
    });
}

void TQVXStringListItem::FreeData() {
    m_strings.Clear();
}

std::uint8_t TQVXStringListItem::ItemFlags() const {
    std::uint8_t flags = TQVXListItem::ItemFlags();
    // The data bit follows the lines: an empty list writes no payload, and ReadItem then reads
    // none, which gives an empty list.
    if (!m_strings.Empty())
        flags |= ItemFlagData;
    return flags;
}

void TQVXStringListItem::WriteItem(TStream& stream) {
    // The payload is checked before the header goes out: a list that cannot be written leaves
    // nothing half-written behind.
    TMemoryStream payload;
    if (!m_strings.Empty())
        WriteStringsData(payload, m_strings, GetCompressed());
    WriteHeader(stream);
    payload.SaveToStream(stream);
}

void TQVXStringListItem::ReadItem(TByteReader& reader) {
    // The record's start is kept so that a failing payload read puts the reader back at the
    // record's head.
    const std::size_t start = reader.Position();
    const TQVXItemHeader header = ReadHeader(reader);
    TStringList loaded;
    if (header.HasData()) {
        try {
            ReadStringsData(reader, loaded, header.Compressed());
        } catch (...) {
            reader.Seek(start);
            throw;
        }
    }
    // The item changes only after the whole record has been read, so the header fields and the
    // lines are applied together or not at all.
    ApplyHeader(header);
    m_strings.Assign(&loaded);
    Change();
}

// --- TQVXStringList --------------------------------------------------------------------------

TQVXStringList::TQVXStringList(TComponent* owner)
    : TQVXCustomContainer(owner, ListItemClass<TQVXStringListItem>(), icStringList) {}

TQVXStringListItem* TQVXStringList::GetItems(int index) const {
    return static_cast<TQVXStringListItem*>(GetItem(index));
}

TQVXStringListItem* TQVXStringList::GetItemByName(const String& name) const {
    return static_cast<TQVXStringListItem*>(GetContentsByName(name));
}

bool TQVXStringList::IsInstanceOfClass(const TPersistent* object) const {
    return dynamic_cast<const TQVXStringList*>(object) != nullptr;
}

bool TQVXStringList::AcceptsItem(const TQVXListItem* item) const {
    return dynamic_cast<const TQVXStringListItem*>(item) != nullptr;
}

} // namespace qvx
