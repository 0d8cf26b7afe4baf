/*
 * Provides a byte-stream base and two concrete streams. TStream builds size queries, exact-count
 * reads and writes, and copying on top of the virtual Read, Write and Seek. TMemoryStream keeps
 * its bytes in a vector with a position that Seek may move past the end or below zero. TFileStream
 * wraps a C FILE with 64-bit seeks and truncation. TMemoryStream loads and saves files by opening
 * a TFileStream and going through the stream methods.
 */
#include <platform/Streams.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qvx {

// --- TStream ---------------------------------------------------------------------------------

std::int64_t TStream::GetSize() {
    // The size is found by seeking to the end, and the position is then restored. This relies on
    // Seek returning the new absolute position.
    const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // A zero count never calls Read; any short read throws instead of returning a partial count.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(u"Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    // A count of zero means the whole source from its start. For example, a 100-byte source at
    // position 40 is rewound and all 100 bytes are copied.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    // The copy buffer holds min(count, 65536) bytes, so large copies move in 64 KiB steps.
    std::vector<std::uint8_t> chunk(
        static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16)));
    std::int64_t left = count;
    while (left > 0) {
        const std::int64_t n =
            std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
        // ReadBuffer and WriteBuffer throw on a short transfer, so the loop never copies fewer
        // bytes than asked.
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= n;
    }
    return count;
}

// --- TMemoryStream ---------------------------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    const std::int64_t size = GetSize();
    // At or past the end, Read returns 0 rather than failing.
    if (count <= 0 || m_position >= size)
        return 0;
    const std::int64_t n = std::min(count, size - m_position);
    std::memcpy(buffer, m_data.data() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0 || m_position < 0)
        return 0;
    const std::int64_t end = m_position + count;
    // Writing past the end grows the vector; any gap is zero-filled by resize. For example, size
    // 10, position 20 and a 5-byte write give size 25, with bytes 10 to 19 zero.
    if (end > GetSize()) {
        // Grow geometrically so that appending stays linear.
        if (static_cast<std::size_t>(end) > m_data.capacity())
            m_data.reserve(std::max(static_cast<std::size_t>(end), m_data.capacity() * 2));
        m_data.resize(static_cast<std::size_t>(end));
    }
    std::memcpy(m_data.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Seek checks no bounds: Read and Write deal with positions that are negative or past the end.
    switch (origin) {
    case TSeekOrigin::soBeginning:
        m_position = offset;
        break;
    case TSeekOrigin::soCurrent:
        m_position += offset;
        break;
    case TSeekOrigin::soEnd:
        m_position = GetSize() + offset;
        break;
    }
    return m_position;
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0)
        throw EStreamError(u"Invalid stream size");
    m_data.resize(static_cast<std::size_t>(size));
    // The position is clamped so it never points past the new end after a shrink.
    if (m_position > size)
        m_position = size;
}

void TMemoryStream::Clear() {
    m_data.clear();
    // clear alone keeps the allocation, so shrink_to_fit is what releases the memory.
    m_data.shrink_to_fit();
    m_position = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    const std::int64_t size = source.GetSize();
    // The data is read into a temporary vector and then swapped in, so a read error leaves the old
    // contents unchanged.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    source.ReadBuffer(data.data(), size);
    m_data.swap(data);
    m_position = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
    dest.WriteBuffer(m_data.data(), static_cast<std::int64_t>(m_data.size()));
}

void TMemoryStream::LoadFromFile(const String& fileName) {
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const String& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

// --- TFileStream -----------------------------------------------------------------------------

namespace {
std::FILE* OpenFile(const String& fileName, const char* mode) {
#ifdef _WIN32
    // The narrow mode string is widened character by character, which holds for the plain ASCII
    // mode letters used here.
    const String wideMode(mode, mode + std::strlen(mode));
    return _wfopen(AsWide(fileName), AsWide(wideMode));
#else
    return std::fopen(ToUtf8(fileName).c_str(), mode);
#endif
}

String SystemErrorText(int error) {
    return FromUtf8(std::strerror(error));
}
} // namespace

bool RemoveFile(const String& fileName) {
#ifdef _WIN32
    return _wremove(AsWide(fileName)) == 0;
#else
    return std::remove(ToUtf8(fileName).c_str()) == 0;
#endif
}

TFileStream::TFileStream(const String& fileName, unsigned mode) : m_fileName(fileName) {
    // fmCreate is compared for equality, not as a flag. "w+b" creates or truncates the file and
    // opens it for reading and writing.
    if (mode == fmCreate) {
        m_file = OpenFile(fileName, "w+b");
        if (!m_file)
            throw EFCreateError(u"Cannot create file \"" + fileName + u"\". " +
                                SystemErrorText(errno));
        return;
    }
    // Only the low two bits of mode choose the access. fmOpenRead gives read-only; any other value
    // gives read-write on a file that must already exist.
    const char* how = (mode & 3) == fmOpenRead ? "rb" : "r+b";
    m_file = OpenFile(fileName, how);
    if (!m_file)
        throw EFOpenError(u"Cannot open file \"" + fileName + u"\". " + SystemErrorText(errno));
}

TFileStream::~TFileStream() {
    if (m_file)
        std::fclose(m_file);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    return static_cast<std::int64_t>(
        std::fread(buffer, 1, static_cast<std::size_t>(count), m_file));
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    return static_cast<std::int64_t>(
        std::fwrite(buffer, 1, static_cast<std::size_t>(count), m_file));
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
#ifdef _WIN32
    // A failed seek returns -1; otherwise the new absolute position, which GetSize relies on.
    if (_fseeki64(m_file, offset, whence) != 0)
        return -1;
    return _ftelli64(m_file);
#else
    if (fseeko(m_file, offset, whence) != 0)
        return -1;
    return ftello(m_file);
#endif
}

void TFileStream::SetSize(std::int64_t size) {
    // Buffered writes are flushed first, so they are not written back after the descriptor-level
    // size change.
    std::fflush(m_file);
#ifdef _WIN32
    const int failed = _chsize_s(_fileno(m_file), size);
#else
    const int failed = ftruncate(fileno(m_file), size);
#endif
    if (failed != 0)
        throw EStreamError(u"Cannot set the size of \"" + m_fileName + u"\". " +
                           SystemErrorText(errno));
    // The position is clamped, as in TMemoryStream::SetSize.
    if (GetPosition() > size)
        SetPosition(size);
}

} // namespace qvx
