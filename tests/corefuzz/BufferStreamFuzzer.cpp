// Loads arbitrary bytes as a buffer stream, with and without a valid header in front, into a
// list and a stack: a load either succeeds or raises a stream error, never allocates what a
// damaged size asks for, and leaves the buffer unchanged when it fails.
#include <core/QVXDynLIFOBuffer.h>
#include <core/QVXList.h>

#include <platform/base/Exceptions.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace qvx;

namespace {

void FreeList(TQVXList& list) {
    list.First();
    while (!list.IsEmpty())
        std::free(list.Get());
}

void Load(TQVXBuffer& buffer, TMemoryStream& stream, std::int32_t countBefore) {
    stream.SetPosition(0);
    try {
        buffer.LoadFromStream(stream);
    } catch (const EStreamError&) {
        if (buffer.GetCount() != countBefore)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (int withHeader = 0; withHeader < 2; ++withHeader) {
        TMemoryStream stream;
        if (withHeader) {
            stream.WriteValue<std::int32_t>(TQVXBuffer::kStreamMarkerLength);
            stream.WriteBuffer(TQVXBuffer::kStreamMarker, TQVXBuffer::kStreamMarkerLength * 2);
        }
        stream.WriteBuffer(data, static_cast<std::int64_t>(size));

        TQVXList list; // its Clear releases no items: the one it held is ours again
        void* held = std::malloc(8);
        list.Put(held);
        Load(list, stream, 1);
        if (list.IndexOf(held) < 0)
            std::free(held);
        FreeList(list);

        TQVXDynLIFOBuffer stack; // frees its raw blocks itself
        stack.SetMaxEntries(size > 0 ? data[0] % 4 - 1 : -1);
        stack.Put(std::malloc(4));
        Load(stack, stream, 1);
    }
    return 0;
}
