/*
 * Saves and loads a buffer's entries as a stream. The stream holds a 4-byte marker length and the
 * UTF-16 marker, then for each node a 4-byte size and that many raw bytes. Item sizes come only
 * from the OnGetItemSize handler, because the buffer holds untyped blocks. Entries read back are
 * malloc'ed blocks, and an item is released with free unless an OnDestroyItem handler is set.
 */
#include <core/QVXBuffer.h>

#include <platform/base/Exceptions.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qvx {

static_assert(std::endian::native == std::endian::little,
              "the buffer stream is little-endian and is copied as such");

namespace {
struct FreeBlock {
    void operator()(void* block) const noexcept { std::free(block); }
};
using Block = std::unique_ptr<void, FreeBlock>;
} // namespace

TQVXBuffer::TQVXBuffer(TPersistent* owner) : TQVXObject(owner) {}

void TQVXBuffer::DisposeRawItem(void* item) {
    if (OnDestroyItem)
        OnDestroyItem(this, item);
    else
        std::free(item);
}

void TQVXBuffer::SaveToStream(TStream& stream) {
    stream.WriteValue<std::int32_t>(kStreamMarkerLength);
    stream.WriteBuffer(kStreamMarker, kStreamMarkerLength * sizeof(char16_t));
    Node node = nullptr;
    for (GetFirstNode(node); !IsEndNode(node); GetNextNode(node)) {
        void* item = GetNodeItem(node);
        std::int32_t size = 0;
        if (OnGetItemSize)
            OnGetItemSize(this, item, size);
        // A bad size stops the save before any byte of that entry is written. Entries before it
        // are already in the stream.
        if (size < 0 || (size > 0 && item == nullptr))
            throw EWriteError(u"Buffer stream: an entry has no valid size (" + IntToStr(size) +
                              u")");
        stream.WriteValue<std::int32_t>(size);
        if (size > 0)
            stream.WriteBuffer(item, size);
    }
}

void TQVXBuffer::LoadFromStream(TStream& stream) {
    const auto markerLength = stream.ReadValue<std::int32_t>();
    if (markerLength != kStreamMarkerLength)
        throw EReadError(u"Buffer stream: marker length " + IntToStr(markerLength) +
                         u" instead of 22");
    char16_t marker[kStreamMarkerLength];
    stream.ReadBuffer(marker, sizeof marker);
    // A wrong marker returns without an error, leaving the buffer unchanged and the stream just
    // past the marker.
    if (StringView(marker, kStreamMarkerLength) != StringView(kStreamMarker))
        return;

    // Every entry is read before Clear. A truncated or oversized entry throws with the old
    // contents intact, and the blocks read so far are freed by their holders.
    std::vector<Block> entries;
    const std::int64_t size = stream.GetSize();
    while (stream.GetPosition() < size) {
        const auto entrySize = stream.ReadValue<std::int32_t>();
        const std::int64_t left = size - stream.GetPosition();
        // Each size is checked against the bytes still in the stream: a size of 200 with 100 bytes
        // left throws.
        if (entrySize < 0 || entrySize > left)
            throw EReadError(u"Buffer stream: entry size " + IntToStr(entrySize) + u" with " +
                             IntToStr(left) + u" bytes left");
        Block block;
        if (entrySize > 0) {
            block.reset(std::malloc(static_cast<std::size_t>(entrySize)));
            if (!block)
                throw EReadError(u"Buffer stream: out of memory for an entry");
            stream.ReadBuffer(block.get(), entrySize);
        }
        entries.push_back(std::move(block));
    }

    Clear();
    for (Block& entry : entries) {
        // When the buffer is full and Put does not replace, the remaining entries are skipped.
        if (IsFull() && !PutReplacesWhenFull())
            continue; // released with its holder
        // release passes ownership of the block to the buffer.
        Put(entry.release());
    }
}

void TQVXBuffer::SaveToFile(const String& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

void TQVXBuffer::LoadFromFile(const String& fileName) {
    TFileStream stream(fileName, fmOpenRead);
    LoadFromStream(stream);
}

} // namespace qvx
