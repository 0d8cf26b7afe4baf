// Container files from arbitrary bytes: the index reader, the record-level file and the wave and
// string lists may refuse them with the library's errors, never crash, leak or loop; what they
// accept must survive being written again.
#include <containers/QVXContainerFile.h>
#include <containers/QVXImageRecords.h>
#include <containers/QVXStringList.h>
#include <containers/QVXWaveList.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace qvx;

namespace {

// Loads a list from the file's bytes behind the signature and checks that writing it and
// reading it back gives the same bytes again.
template <typename List> void ListRoundTrip(const std::uint8_t* data, std::size_t size) {
    TMemoryStream file;
    file.WriteBuffer(data, std::int64_t(size));
    file.SetPosition(ContainerSignatureSize);
    List list(nullptr);
    try {
        list.ReadList(file, true);
    } catch (const Exception&) {
        if (list.GetCount() != 0)
            std::abort(); // a failed load must leave the (empty) list as it was
        return;
    }
    TMemoryStream first;
    try {
        list.SaveToStream(first);
    } catch (const EWriteError&) {
        return; // strings read from a UTF-8 or UTF-16 payload may not fit the 8-bit form
    }
    List again(nullptr);
    first.SetPosition(0);
    again.LoadFromStream(first);
    TMemoryStream second;
    again.SaveToStream(second);
    if (first.GetSize() != second.GetSize() ||
        !std::equal(first.Memory(), first.Memory() + first.GetSize(), second.Memory()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::int32_t count = 0;
    std::vector<std::int32_t> offsets;
    TQVXListItemClassType kind = icInvalid;
    try {
        kind = ReadContainerIndex(bytes, count, &offsets);
    } catch (const EQVXContainerError&) {
        return 0;
    }
    for (std::int32_t offset : offsets)
        if (offset < ContainerHeaderSize || std::size_t(offset) >= size)
            std::abort();

    try {
        const TQVXContainerFile file = TQVXContainerFile::Parse(bytes);
        // What was accepted is written as the layout says and reads back record for record.
        const std::vector<std::uint8_t> saved = file.Save();
        const TQVXContainerFile reread = TQVXContainerFile::Parse(saved);
        if (reread.Count() != file.Count())
            std::abort();
        for (int i = 0; i < file.Count(); ++i) {
            const auto a = file.RecordBytes(i);
            const auto b = reread.RecordBytes(i);
            if (!std::equal(a.begin(), a.end(), b.begin(), b.end()))
                std::abort();
        }
    } catch (const Exception&) {
    }

    switch (kind) {
    case icWave:
        ListRoundTrip<TQVXWaveList>(data, size);
        break;
    case icStringList:
        ListRoundTrip<TQVXStringList>(data, size);
        break;
    case icBitmap:
    case icImageList:
        for (std::int32_t offset : offsets) {
            TByteReader reader(data, size);
            reader.Seek(std::size_t(offset));
            try {
                if (kind == icBitmap)
                    ReadBitmapItemRecord(reader);
                else
                    ReadImageListItemRecord(reader);
            } catch (const Exception&) {
                if (reader.Position() != std::size_t(offset))
                    std::abort(); // a refused record leaves the reader where it was
            }
        }
        break;
    default:
        break;
    }
    return 0;
}
