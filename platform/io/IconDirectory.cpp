/*
 * Reads the directory at the start of an .ico file into a list of entries, then picks the entry
 * that best fits a wanted size. ReadIconDirectory moves a TByteReader over the 6-byte header and
 * the 16-byte records, and checks each record's byte range against the whole data. ChooseIconEntry
 * works only on that list and returns a reference into it, so the vector must outlive the result.
 */
#include <platform/io/IconDirectory.h>

#include <platform/io/ByteReader.h>

#include <cstdlib>

namespace qvx {

namespace {

[[noreturn]] void InvalidIcon() {
    throw EInvalidGraphic(u"Icon image is not valid");
}

constexpr std::size_t kEntrySize = 16;

} // namespace

std::vector<TIconEntry> ReadIconDirectory(std::span<const std::uint8_t> data) {
    try {
        TByteReader reader(data);
        const std::uint16_t reserved = reader.U16();
        const std::uint16_t type = reader.U16();
        const std::size_t count = reader.U16();
        // The whole table is checked before anything is allocated: 3 entries need 48 bytes after
        // the header. A count cannot overflow, since it is at most 65535.
        if (reserved != 0 || type != 1 || count == 0 || !reader.CanRead(count * kEntrySize))
            InvalidIcon();
        std::vector<TIconEntry> entries;
        entries.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            TIconEntry entry;
            const std::uint8_t width = reader.U8();
            const std::uint8_t height = reader.U8();
            reader.Skip(4); // colour count, reserved, planes
            // The size byte cannot hold 256, so a stored 0 stands for it.
            entry.Width = width ? width : 256;
            entry.Height = height ? height : 256;
            entry.BitCount = reader.U16();
            entry.Bytes = reader.U32();
            entry.Offset = reader.U32();
            // Even the shortest image (a PNG) starts with an 8-byte signature; the system
            // checks the rest when it makes the icon.
            if (entry.Bytes < 8 || entry.Offset > data.size() ||
                entry.Bytes > data.size() - entry.Offset)
                InvalidIcon();
            // PNG images may leave the bit count 0; they are 32-bit in practice.
            if (entry.BitCount == 0)
                entry.BitCount = 32;
            entries.push_back(entry);
        }
        return entries;
    } catch (const EReadError&) {
        InvalidIcon();
    }
}

const TIconEntry& ChooseIconEntry(const std::vector<TIconEntry>& entries, int size) {
    const TIconEntry* best = &entries.front();
    auto distance = [size](const TIconEntry& e) {
        return std::abs(e.Width - size) + std::abs(e.Height - size);
    };
    for (const TIconEntry& e : entries) {
        // The distance adds both axes. For size 32, a 48x48 entry and a 16x16 entry are both 32
        // away, so the tie goes to 48x48. The first entry compared with itself never replaces
        // best, because each test is strict.
        const int d = distance(e), bestD = distance(*best);
        if (d < bestD || (d == bestD && (e.Width > best->Width ||
                                         (e.Width == best->Width && e.BitCount > best->BitCount))))
            best = &e;
    }
    return *best;
}

} // namespace qvx
