/*
 * Stack operations over the LIFO buffer's nodes: Pop disposes of the item, Top only peeks.
 */
#include <core/QVXStack.h>

namespace qvx {

TQVXStack::TQVXStack(TPersistent* owner) : TQVXDynLIFOBuffer(owner) {}

void TQVXStack::Pop() {
    TQVXDisposeProc dispose = nullptr;
    void* item = PopNode(dispose);
    // A node with neither an item nor a dispose routine needs no disposal.
    if (item != nullptr || dispose != nullptr)
        DisposeItem(item, dispose);
}

void* TQVXStack::Top() const noexcept {
    const TQVXDynNode* node = TopNode();
    return node != nullptr ? node->item : nullptr;
}

void TQVXStack::DeleteObject(void* item) noexcept {
    delete static_cast<TObject*>(item);
}

} // namespace qvx
