/*
 * Holds items in nodes linked both ways, with m_root, m_last and a cursor m_current that most
 * operations move or read. Removal goes through Get, which unlinks the cursor's node and steps the
 * cursor to the following one; Delete, ExtractByNr and Remove build on it, and positional calls
 * first Seek the cursor. Insertion goes through InsertAfter, which keeps m_last on the node
 * without a successor.
 */
#include <core/QVXList.h>

namespace qvx {

TQVXList::TQVXList(TPersistent* owner) : TQVXBuffer(owner) {}

TQVXList::~TQVXList() {
    Clear();
}

void TQVXList::Next() noexcept {
    if (m_current == nullptr)
        First();
    else if (m_current->next != nullptr)
        m_current = m_current->next;
}

void TQVXList::Prev() noexcept {
    if (m_current != nullptr && m_current->prev != nullptr)
        m_current = m_current->prev;
}

void TQVXList::Seek(std::int32_t index) noexcept {
    if (index < 1 || index > m_count)
        return;
    // Walks from the nearer end: with 10 nodes, index 3 starts at m_root and steps twice, while
    // index 5 (not below 10 / 2) starts at m_last and steps back five times.
    if (index < m_count / 2) {
        m_current = m_root;
        for (std::int32_t i = 1; i < index; ++i)
            m_current = m_current->next;
    } else {
        m_current = m_last;
        for (std::int32_t i = m_count; i > index; --i)
            m_current = m_current->prev;
    }
}

bool TQVXList::IsFull() const {
    return GetMaxEntries() != -1 && m_count >= GetMaxEntries();
}

void TQVXList::InsertAfter(TQVXBiDynNode* at, void* item) {
    // The new node's prev is at; a null at puts it in front of m_root.
    auto* node = new TQVXBiDynNode{item, nullptr, at};
    if (at == nullptr) {
        node->next = m_root;
        if (m_root != nullptr)
            m_root->prev = node;
        m_root = node;
    } else {
        node->next = at->next;
        if (at->next != nullptr)
            at->next->prev = node;
        at->next = node;
    }
    // Only a node with no successor becomes m_last, so inserting in the middle leaves the tail
    // alone.
    if (node->next == nullptr)
        m_last = node;
    ++m_count;
}

void TQVXList::Put(void* item) {
    if (IsFull())
        return;
    // Tested before inserting, since InsertAfter makes the list non-empty; only the first item
    // sets the cursor.
    const bool wasEmpty = IsEmpty();
    InsertAfter(m_last, item);
    if (wasEmpty)
        m_current = m_root;
}

void* TQVXList::Get() {
    TQVXBiDynNode* node = m_current;
    if (node == nullptr)
        return nullptr;
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        m_root = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        m_last = node->prev;
    // The cursor takes the successor, so removing the last node leaves no cursor even when nodes
    // remain.
    m_current = node->next;
    void* item = node->item;
    delete node;
    --m_count;
    return item;
}

void TQVXList::Delete() {
    if (m_current == nullptr)
        return;
    void* item = Get();
    if (OnDestroyItem)
        OnDestroyItem(this, item);
}

void* TQVXList::ExtractByNr(std::int32_t index) {
    if (index < 1 || index > m_count)
        return nullptr;
    Seek(index);
    return Get();
}

void* TQVXList::GetItemByNr(std::int32_t index) noexcept {
    // Seek runs first and leaves the cursor alone for a bad index; the range test afterwards only
    // decides the null result.
    Seek(index);
    if (index < 1 || index > m_count)
        return nullptr;
    return m_current->item;
}

void TQVXList::SetItem(std::int32_t index, void* item) noexcept {
    Seek(index);
    if (m_current != nullptr)
        m_current->item = item;
}

std::int32_t TQVXList::IndexOf(const void* item) noexcept {
    // The loop moves the cursor itself, so every search repositions it.
    std::int32_t index = 0;
    for (m_current = m_root; m_current != nullptr; m_current = m_current->next, ++index) {
        if (m_current->item == item)
            return index;
    }
    return -1;
}

void TQVXList::Remove(const void* item) {
    // Saved because a failed IndexOf leaves the cursor null; it is put back so that an absent item
    // changes nothing.
    TQVXBiDynNode* const cursor = m_current;
    if (IndexOf(item) >= 0)
        Get();
    else
        m_current = cursor;
}

void TQVXList::Insert(void* item) {
    if (IsFull())
        return;
    if (m_current == nullptr)
        Put(item);
    else
        InsertAfter(m_current, item);
}

void TQVXList::Add(void* item) {
    Last();
    Insert(item);
}

void TQVXList::Prepend(void* item) {
    if (IsEmpty())
        Put(item);
    else if (!IsFull())
        InsertAfter(nullptr, item);
}

void TQVXList::InsertAt(void* item, std::int32_t index) {
    if (index <= 0) {
        Prepend(item);
    } else {
        // An index above Count leaves the cursor where it was, so the item goes after the current
        // cursor instead.
        Seek(index);
        Insert(item);
    }
}

void TQVXList::Clear() {
    TQVXBiDynNode* node = m_root;
    while (node != nullptr) {
        TQVXBiDynNode* next = node->next;
        delete node;
        node = next;
    }
    m_root = m_last = m_current = nullptr;
    m_count = 0;
}

void TQVXList::LoadFromStream(TStream& stream) {
    InOneUpdate(*this, [&] { TQVXBuffer::LoadFromStream(stream); });
    First();
}

void TQVXList::GetNextNode(Node& node) const {
    if (node != nullptr)
        node = static_cast<TQVXBiDynNode*>(node)->next;
}

} // namespace qvx
