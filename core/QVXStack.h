// TQVXStack: the library's stack on top of TQVXDynLIFOBuffer.
//
// Every item is disposed of by its real type: Push of a raw block releases it with std::free,
// Push of an object deletes it through its virtual destructor, and Push of a std::unique_ptr<T>
// deletes it as a T. An OnDestroyItem handler, when assigned, replaces all of these.
#pragma once

#include <core/QVXDynLIFOBuffer.h>

#include <cstddef>
#include <memory>

namespace qvx {

class TQVXStack : public TQVXDynLIFOBuffer {
public:
    QVX_CLASS_NAME(TQVXStack)
    explicit TQVXStack(TPersistent* owner = nullptr);

    void Push(void* item) { Put(item); }
    void Push(std::nullptr_t) { Put(nullptr); }
    void Push(TObject* item) { PutWith(item, &DeleteObject); }
    template <typename T> void Push(std::unique_ptr<T> item) {
        PutWith(item.get(), &DeleteTyped<T>);
        item.release();
    }
    // Pops the top item and disposes of it.
    void Pop();
    // The top item, the stack unchanged; null when empty.
    void* Top() const noexcept;
    // Pops the top item without disposing of it: the caller owns it now.
    void* ExtractTop() { return Get(); }

private:
    static void DeleteObject(void* item) noexcept;
    template <typename T> static void DeleteTyped(void* item) noexcept {
        delete static_cast<T*>(item);
    }
};

} // namespace qvx
