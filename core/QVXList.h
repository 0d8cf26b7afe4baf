// TQVXList: a doubly linked list of untyped items with a built-in cursor.
//
//   TQVXBiDynNode   a list node (item, next, prev); nodes belong to the list, items do not
//   TQVXList        the list: positions are 1-based for Seek, GetItemByNr, ExtractByNr,
//                   SetItem and InsertAt, IndexOf answers 0-based
//
// The list never raises: positions outside 1..Count do nothing or give null, and adding to a
// full list (MaxEntries reached) is ignored. Clear frees the nodes only; Delete is the one
// operation that hands an item to OnDestroyItem.
#pragma once

#include <core/QVXBuffer.h>

namespace qvx {

struct TQVXBiDynNode {
    void* item = nullptr;
    TQVXBiDynNode* next = nullptr;
    TQVXBiDynNode* prev = nullptr;
};

class TQVXList : public TQVXBuffer {
public:
    QVX_CLASS_NAME(TQVXList)
    explicit TQVXList(TPersistent* owner = nullptr);
    ~TQVXList() override;

    // The cursor's item; null when there is no cursor.
    void* Item() const noexcept { return m_current ? m_current->item : nullptr; }

    void First() noexcept { m_current = m_root; }
    // From no cursor to the first node; stays on the last node.
    void Next() noexcept;
    void Last() noexcept { m_current = m_last; }
    // Stays on the first node (and on no cursor).
    void Prev() noexcept;
    // Whether the cursor is on the last node (true on an empty list).
    bool IsLast() const noexcept { return m_current == m_last; }
    // Moves the cursor to position index; any index outside 1..Count leaves it unchanged.
    void Seek(std::int32_t index) noexcept;

    bool IsEmpty() const override { return m_root == nullptr; }
    bool IsFull() const override;
    // Appends; the cursor moves to the new node only when the list was empty.
    void Put(void* item) override;
    // Removes the cursor's node and returns its item (not disposed of); the cursor moves to
    // the following node, or to none. Null and no change without a cursor.
    void* Get() override;
    // Get, then OnDestroyItem for the removed item.
    void Delete();
    void* Extract() { return Get(); }
    void* ExtractByNr(std::int32_t index);
    // Moves the cursor (Seek); the item at index, or null outside 1..Count.
    void* GetItemByNr(std::int32_t index) noexcept;
    // Seek(index), then replaces the cursor's item if there is a cursor. As with Seek, an index
    // outside 1..Count leaves the cursor where it was, and that node's item is replaced.
    void SetItem(std::int32_t index, void* item) noexcept;
    // 0-based position of the first node holding item, -1 if none. The cursor walks: it stays
    // on the node found, and ends on no node when the item is absent.
    std::int32_t IndexOf(const void* item) noexcept;
    // Removes the node holding item as Get does (the cursor moves to the following node);
    // nothing at all changes when item is absent.
    void Remove(const void* item);
    // The last node itself, null on an empty list.
    TQVXBiDynNode* LastItem() const noexcept { return m_last; }
    // The first node, null on an empty list: lets a reader walk the nodes without moving the
    // cursor.
    TQVXBiDynNode* FirstNode() const noexcept { return m_root; }
    // After the cursor (the cursor stays); without a cursor as Put.
    void Insert(void* item);
    // Last, then Insert: appends and leaves the cursor on the node before the new one.
    void Add(void* item);
    // A new first node; the cursor stays. On an empty list as Put.
    void Prepend(void* item);
    // index <= 0: Prepend; else Seek(index) then Insert (the item becomes number index + 1).
    void InsertAt(void* item, std::int32_t index);
    // Frees every node; items are not disposed of.
    void Clear() override;
    // The inherited load between BeginUpdate and EndUpdate, then First.
    void LoadFromStream(TStream& stream) override;

protected:
    void GetFirstNode(Node& node) const override { node = m_root; }
    void GetNextNode(Node& node) const override;
    void* GetNodeItem(Node node) const override { return static_cast<TQVXBiDynNode*>(node)->item; }
    bool IsEndNode(Node node) const override { return node == nullptr; }

private:
    void InsertAfter(TQVXBiDynNode* at, void* item);

    TQVXBiDynNode* m_current = nullptr;
    TQVXBiDynNode* m_last = nullptr;
    TQVXBiDynNode* m_root = nullptr;
};

} // namespace qvx
