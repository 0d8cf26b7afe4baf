// TQVXDynLIFOBuffer: a singly linked last-in-first-out buffer with an optional capacity.
//
//   TQVXDynNode          a stack node: the item, the node below, and how to dispose of the item
//   TQVXDisposeProc      a disposal function for one item
//   TQVXDynLIFOBuffer    the buffer: when full, Put drops the oldest entry to make room
//
// Disposing of an item calls OnDestroyItem when it is assigned; otherwise the disposal
// function that came with the item runs. Put stores raw blocks from std::malloc (released with
// std::free); TQVXStack (core/QVXStack.h) also takes objects and typed records, each disposed
// of by its own type, so a record with members is never released as raw memory.
#pragma once

#include <core/QVXBuffer.h>

namespace qvx {

using TQVXDisposeProc = void (*)(void* item);

// Releases a raw block from std::malloc.
void QVXFreeRawBlock(void* item) noexcept;

struct TQVXDynNode {
    void* item = nullptr;
    TQVXDynNode* next = nullptr;  // the node below (older)
    TQVXDynNode* above = nullptr; // the node above (newer): walks run from the bottom up
    TQVXDisposeProc dispose = nullptr;
};

class TQVXDynLIFOBuffer : public TQVXBuffer {
public:
    QVX_CLASS_NAME(TQVXDynLIFOBuffer)
    explicit TQVXDynLIFOBuffer(TPersistent* owner = nullptr);
    ~TQVXDynLIFOBuffer() override;

    bool IsEmpty() const override { return m_top == nullptr; }
    bool IsFull() const override;
    // Pushes a raw block. When full, MaxEntries 1 clears the buffer, any other limit disposes of
    // the oldest entry (a limit of 0 thus behaves as 1 once an entry is held).
    void Put(void* item) override;
    // Pops the top item without disposing of it; null when empty.
    void* Get() override;
    // Disposes of every item from the top down.
    void Clear() override;

protected:
    void PutWith(void* item, TQVXDisposeProc dispose);
    // Pops the top node; its item's disposal function goes to dispose.
    void* PopNode(TQVXDisposeProc& dispose);
    void DisposeItem(void* item, TQVXDisposeProc dispose);
    TQVXDynNode* TopNode() const noexcept { return m_top; }

    bool PutReplacesWhenFull() const override { return true; }
    void GetFirstNode(Node& node) const override { node = m_bottom; }
    void GetNextNode(Node& node) const override;
    void* GetNodeItem(Node node) const override { return static_cast<TQVXDynNode*>(node)->item; }
    bool IsEndNode(Node node) const override { return node == nullptr; }

private:
    void DropBottom();

    TQVXDynNode* m_top = nullptr;
    TQVXDynNode* m_bottom = nullptr;
    // Set at creation and never cleared: a full buffer makes room instead of refusing.
    bool m_circle = true;
};

} // namespace qvx
