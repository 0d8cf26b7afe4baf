/*
 * Keeps items in heap nodes linked both ways: next points down to older entries and above points
 * up, so pops work from m_top while dropping the oldest entry and the bottom-up walk work from
 * m_bottom. Each node carries its item's disposal function; Put pairs raw blocks with std::free.
 * Get returns the item undisposed, while Clear, the destructor and making room route items through
 * DisposeItem.
 */
#include <core/QVXDynLIFOBuffer.h>

#include <cstdlib>

namespace qvx {

void QVXFreeRawBlock(void* item) noexcept {
    std::free(item);
}

TQVXDynLIFOBuffer::TQVXDynLIFOBuffer(TPersistent* owner) : TQVXBuffer(owner) {}

TQVXDynLIFOBuffer::~TQVXDynLIFOBuffer() {
    Clear();
}

bool TQVXDynLIFOBuffer::IsFull() const {
    // -1 means no limit; any other value, 0 included, is compared with the count, so a limit of 0
    // is full from the start.
    return GetMaxEntries() != -1 && m_count >= GetMaxEntries();
}

// An assigned OnDestroyItem replaces the node's disposal function entirely and also receives null
// items; the function runs only for a non-null item.
void TQVXDynLIFOBuffer::DisposeItem(void* item, TQVXDisposeProc dispose) {
    if (OnDestroyItem)
        OnDestroyItem(this, item);
    else if (item != nullptr && dispose != nullptr)
        dispose(item);
}

void TQVXDynLIFOBuffer::DropBottom() {
    TQVXDynNode* node = m_bottom;
    if (node == nullptr)
        return;
    m_bottom = node->above;
    if (m_bottom != nullptr)
        m_bottom->next = nullptr;
    else
        m_top = nullptr;
    --m_count;
    // Unlinked first, so that a disposal handler sees a consistent buffer.
    void* item = node->item;
    const TQVXDisposeProc dispose = node->dispose;
    delete node;
    DisposeItem(item, dispose);
}

void TQVXDynLIFOBuffer::Put(void* item) {
    PutWith(item, &QVXFreeRawBlock);
}

void TQVXDynLIFOBuffer::PutWith(void* item, TQVXDisposeProc dispose) {
    // Room is made only when full: with MaxEntries 3 holding A, B, C, pushing D drops A from the
    // bottom and the count stays 3.
    if (IsFull() && m_circle) {
        if (GetMaxEntries() == 1)
            Clear();
        else
            DropBottom();
    }
    auto* node = new TQVXDynNode{item, m_top, nullptr, dispose};
    if (m_top != nullptr)
        m_top->above = node;
    else
        m_bottom = node;
    m_top = node;
    ++m_count;
}

void* TQVXDynLIFOBuffer::PopNode(TQVXDisposeProc& dispose) {
    TQVXDynNode* node = m_top;
    if (node == nullptr) {
        dispose = nullptr;
        return nullptr;
    }
    m_top = node->next;
    if (m_top != nullptr)
        m_top->above = nullptr;
    else
        m_bottom = nullptr;
    --m_count;
    void* item = node->item;
    dispose = node->dispose;
    delete node;
    return item;
}

void* TQVXDynLIFOBuffer::Get() {
    TQVXDisposeProc dispose = nullptr;
    return PopNode(dispose);
}

void TQVXDynLIFOBuffer::Clear() {
    while (m_top != nullptr) {
        TQVXDisposeProc dispose = nullptr;
        void* item = PopNode(dispose);
        DisposeItem(item, dispose);
    }
    m_count = 0;
}

void TQVXDynLIFOBuffer::GetNextNode(Node& node) const {
    if (node != nullptr)
        node = static_cast<TQVXDynNode*>(node)->above;
}

} // namespace qvx
