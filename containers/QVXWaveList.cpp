/*
 * Implements the wave list item and its container. Each item owns one TQVXWave and writes its
 * record as the common header, followed by the wave payload only when the wave has data. Reading
 * builds the whole new state before touching the item. The payload goes into a local wave, and
 * only then are the header and data applied. The container checks kinds with dynamic_cast and
 * casts the base lookups to wave items.
 */
#include <containers/QVXWaveList.h>

namespace qvx {

// --- TQVXWaveListItem ------------------------------------------------------------------------

TQVXWaveListItem::TQVXWaveListItem(TComponent* owner)
    : TQVXListItem(owner), m_wave(std::make_unique<TQVXWave>()) {}

void TQVXWaveListItem::SetWave(const TQVXWave* wave) {
    m_wave->Assign(wave);
}

void TQVXWaveListItem::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TQVXWaveListItem*>(source);
    if (!other) {
        TQVXListItem::Assign(source);
        return;
    }
    if (other == this)
        return;
    InOneUpdate(*this, [&] {
        SetIdent(other->GetIdent());
        SetDescription(other->GetDescription());
        SetCompressed(other->GetCompressed());
        m_wave->Assign(other->m_wave.get());
    });
}

void TQVXWaveListItem::FreeData() {
    m_wave->FreeWave();
}

std::uint8_t TQVXWaveListItem::ItemFlags() const {
    std::uint8_t flags = TQVXListItem::ItemFlags();
    // The data flag and WriteItem test the same condition. ReadItem reads a payload only when the
    // header carries this flag, so the two must agree.
    if (!m_wave->GetEmpty())
        flags |= ItemFlagData;
    return flags;
}

void TQVXWaveListItem::WriteItem(TStream& stream) {
    WriteHeader(stream);
    if (!m_wave->GetEmpty())
        WriteWavePayload(stream, *m_wave, GetCompressed());
}

void TQVXWaveListItem::ReadItem(TByteReader& reader) {
    const std::size_t start = reader.Position();
    const TQVXItemHeader header = ReadHeader(reader);
    // The payload is loaded into a local wave so that a bad payload leaves the item's own wave and
    // header untouched.
    TQVXWave loaded;
    if (header.HasData()) {
        try {
            ReadWavePayload(reader, loaded, header.Compressed());
        } catch (...) {
            // Before rethrowing, the reader goes back to the record's start, so the caller finds
            // it where the record began.
            reader.Seek(start);
            throw;
        }
    }
    // This is reached only after the payload read succeeds. A header without data leaves the local
    // wave empty, and TakeData then empties the item's wave.
    ApplyHeader(header);
    BeginUpdate();
    m_wave->TakeData(loaded);
    EndUpdate(true);
}

// --- TQVXWaveList ----------------------------------------------------------------------------

TQVXWaveList::TQVXWaveList(TComponent* owner)
    : TQVXCustomContainer(owner, ListItemClass<TQVXWaveListItem>(), icWave) {}

TQVXWaveListItem* TQVXWaveList::GetItems(int index) const {
    return static_cast<TQVXWaveListItem*>(GetItem(index));
}

TQVXWaveListItem* TQVXWaveList::GetItemByName(const String& name) const {
    return static_cast<TQVXWaveListItem*>(GetContentsByName(name));
}

bool TQVXWaveList::IsInstanceOfClass(const TPersistent* object) const {
    return dynamic_cast<const TQVXWaveList*>(object) != nullptr;
}

bool TQVXWaveList::AcceptsItem(const TQVXListItem* item) const {
    return dynamic_cast<const TQVXWaveListItem*>(item) != nullptr;
}

} // namespace qvx
