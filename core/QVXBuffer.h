// TQVXBuffer: abstract base of the library's node-based containers.
//
//   TQVXDestroyItemEvent   asked to dispose of an item
//   TQVXGetItemSizeEvent   asked for an item's byte size when the buffer is saved
//   TQVXBuffer             count, capacity limit, nesting update counter, the two events and
//                          the buffer stream format
//
// Stream format (little-endian): a 32-bit count 22, the 22 UTF-16 units of
// "@QVXBufferStream-V0.1@", then per entry a 32-bit byte size and that many bytes. Loaded
// entries are raw blocks from std::malloc (an entry of size 0 loads as a null item); a buffer
// that disposes of items without an OnDestroyItem handler releases them with std::free.
#pragma once

#include <core/QVXObject.h>
#include <platform/io/Streams.h>

#include <cstdint>

namespace qvx {

using TQVXDestroyItemEvent = TMethod<void(TObject* sender, void* item)>;
using TQVXGetItemSizeEvent = TMethod<void(TObject* sender, void* item, std::int32_t& size)>;

class TQVXBuffer : public TQVXObject {
public:
    QVX_CLASS_NAME(TQVXBuffer)
    static constexpr char16_t kStreamMarker[] = u"@QVXBufferStream-V0.1@";
    static constexpr std::int32_t kStreamMarkerLength = 22;

    explicit TQVXBuffer(TPersistent* owner);

    std::int32_t GetCount() const noexcept { return m_count; }
    // -1 (the initial value) means unlimited.
    std::int32_t GetMaxEntries() const noexcept { return m_maxEntries; }
    void SetMaxEntries(std::int32_t value) noexcept { m_maxEntries = value; }

    // Nesting update counter of its own (the base object's flag does not nest).
    void BeginUpdate() noexcept { ++m_updateCount; }
    void EndUpdate() noexcept {
        if (m_updateCount > 0)
            --m_updateCount;
    }
    bool Updating() const noexcept { return m_updateCount > 0; }

    virtual bool IsEmpty() const = 0;
    virtual bool IsFull() const = 0;
    virtual void Put(void* item) = 0;
    virtual void* Get() = 0;
    virtual void Clear() = 0;

    void SaveToStream(TStream& stream);
    // A header whose marker text differs leaves the buffer unchanged. A marker length other
    // than 22, an entry size below 0 or beyond the bytes left, or a truncated stream raises
    // EReadError and also leaves the buffer unchanged: entries are read in full before the
    // buffer is cleared and refilled.
    virtual void LoadFromStream(TStream& stream);
    void SaveToFile(const String& fileName);
    void LoadFromFile(const String& fileName);

    TQVXDestroyItemEvent OnDestroyItem;
    TQVXGetItemSizeEvent OnGetItemSize;

protected:
    using Node = void*;
    // The nodes in the order in which saving writes them and loading puts them back.
    virtual void GetFirstNode(Node& node) const = 0;
    virtual void GetNextNode(Node& node) const = 0;
    virtual void* GetNodeItem(Node node) const = 0;
    virtual bool IsEndNode(Node node) const = 0;

    // Whether Put on a full buffer still stores the item (by making room); a loaded entry that
    // a full buffer would refuse is released instead of leaking.
    virtual bool PutReplacesWhenFull() const { return false; }

    // OnDestroyItem when assigned, else the raw release of a non-null block.
    void DisposeRawItem(void* item);

    std::int32_t m_count = 0;

private:
    std::int32_t m_updateCount = 0;
    std::int32_t m_maxEntries = -1;
};

} // namespace qvx
