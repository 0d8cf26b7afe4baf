/*
 * Implements the stream classes: the helpers that TStream builds on its virtual Read, Write and
 * Seek, a memory stream backed by a vector, and a file stream backed by stdio. ReadBuffer and
 * WriteBuffer turn short transfers into exceptions. CopyFrom, LoadFromStream and SaveToStream move
 * data between any two streams through those calls. TMemoryStream keeps its position apart from
 * its vector, so the position may lie past the end until a write grows the block. TFileStream owns
 * its FILE*, passes POSIX names through FileNameToBytes, and records the file's kind once, when it
 * opens.
 */
#include <platform/io/Streams.h>

#include <platform/io/FileNames.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qvx {

// --- TStream ---------------------------------------------------------------------------------

std::int64_t TStream::GetSize() {
    // Seeks to the end to learn the size, then goes back to the saved position, so the caller sees
    // no move.
    const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // Read is never called for zero bytes, so an empty request succeeds even on an exhausted
    // stream.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(u"Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    // The source is rewound before its size is taken, so a source left part way through is still
    // copied from its start.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    // The buffer is at most 64 KiB, and smaller for short copies. ReadBuffer raises if the source
    // runs out before count bytes.
    std::vector<std::uint8_t> chunk(
        static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16)));
    std::int64_t left = count;
    while (left > 0) {
        const std::int64_t n =
            std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= n;
    }
    return count;
}

// --- TMemoryStream ---------------------------------------------------------------------------

namespace {

[[noreturn]] void InvalidPosition() {
    throw EStreamError(u"Invalid stream position");
}

// The largest size the block can take here: on a 32-bit system far below what 64 bits count.
std::int64_t MaxMemorySize(const std::vector<std::uint8_t>& data) {
    const std::size_t most = data.max_size();
    // On 64-bit systems max_size can exceed what int64 holds; clamping keeps later comparisons in
    // signed range.
    return most >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(most);
}

} // namespace

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    const std::int64_t size = GetSize();
    // Seek allows positions past the end, and a read from there gets nothing rather than failing.
    if (count <= 0 || m_position >= size)
        return 0;
    const std::int64_t n = std::min(count, size - m_position);
    std::memcpy(buffer, m_data.data() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    std::int64_t end = 0;
    // The overflow test comes first. A position near the int64 maximum plus count would otherwise
    // wrap negative and pass the size test.
    if (__builtin_add_overflow(m_position, count, &end) || end > MaxMemorySize(m_data))
        throw EStreamError(u"Out of memory while expanding memory stream");
    // Resizing value-initialises the new bytes, so a gap between the old end and m_position reads
    // as zeros.
    if (end > GetSize())
        Grow(end);
    std::memcpy(m_data.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning:
        base = 0;
        break;
    case TSeekOrigin::soCurrent:
        base = m_position;
        break;
    case TSeekOrigin::soEnd:
        base = GetSize();
        break;
    }
    std::int64_t position = 0;
    // For example, Seek(-5, soCurrent) at position 3 gives -2 and raises, leaving the position at
    // 3.
    if (__builtin_add_overflow(base, offset, &position) || position < 0)
        InvalidPosition();
    m_position = position;
    return m_position;
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0)
        throw EStreamError(u"Invalid stream size");
    if (size > MaxMemorySize(m_data))
        throw EStreamError(u"Out of memory while expanding memory stream");
    // Only growth needs Grow, for its geometric reservation and its error mapping; shrinking goes
    // straight to resize.
    if (size > GetSize())
        Grow(size);
    else
        m_data.resize(static_cast<std::size_t>(size));
    // The position is pulled back to the new end, though a later Seek may still place it past the
    // end.
    if (m_position > size)
        m_position = size;
}

void TMemoryStream::Grow(std::int64_t size) {
    // Write and SetSize both check size against MaxMemorySize first, so this cast cannot truncate.
    const auto wanted = static_cast<std::size_t>(size);
    try {
        // Geometrically, so that appending stays linear.
        if (wanted > m_data.capacity())
            m_data.reserve(std::max(wanted, std::min(m_data.capacity() * 2, m_data.max_size())));
        m_data.resize(wanted);
    } catch (const std::bad_alloc&) {
        // The standard allocation errors are reported as the stream's own out-of-memory error.
        throw EStreamError(u"Out of memory while expanding memory stream");
    } catch (const std::length_error&) {
        throw EStreamError(u"Out of memory while expanding memory stream");
    }
}

void TMemoryStream::Clear() {
    m_data.clear();
    // clear alone keeps the capacity; shrink_to_fit asks for the memory to be released as well.
    m_data.shrink_to_fit();
    m_position = 0;
}

void TMemoryStream::LoadFromStream(TStream& source, std::int64_t limit) {
    // A stream that cannot seek (a pipe) answers -1 and is read from where it is.
    source.Seek(0, TSeekOrigin::soBeginning);
    const std::int64_t reported = source.Seek(0, TSeekOrigin::soEnd);
    source.Seek(0, TSeekOrigin::soBeginning);

    std::vector<std::uint8_t> data;
    // The minus one leaves room for the extra probing byte, so limit + 1 still fits in the block.
    limit = std::clamp<std::int64_t>(limit, 0, MaxMemorySize(data) - 1);
    // A plausible reported size only sizes the first allocation; the reading goes on to the
    // end whatever it said.
    constexpr std::int64_t kChunk = 1 << 16;
    data.reserve(
        static_cast<std::size_t>(reported > 0 && reported <= limit ? reported + 1 : kChunk));
    for (;;) {
        const auto used = static_cast<std::int64_t>(data.size());
        // One byte past the limit tells a source of exactly limit bytes from a longer one.
        const std::int64_t room = limit + 1 - used;
        // With limit 10, an 11-byte source fills all 11 bytes, room drops to 0 and it raises. A
        // 10-byte source leaves room 1 and ends on a zero read.
        if (room <= 0)
            throw EReadError(u"Stream is larger than the " + IntToStr(limit) +
                             u" bytes that can be loaded");
        const std::int64_t want = std::min(
            room,
            std::max<std::int64_t>(kChunk, static_cast<std::int64_t>(data.capacity()) - used));
        data.resize(static_cast<std::size_t>(used + want));
        const std::int64_t got = source.Read(data.data() + used, want);
        // The vector is cut back to what actually arrived, including when Read answers a negative
        // count.
        data.resize(static_cast<std::size_t>(used + std::max<std::int64_t>(got, 0)));
        if (got <= 0)
            break;
    }
    // The old block leaves with data only here, after the whole source has been read.
    m_data.swap(data);
    m_position = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
    dest.WriteBuffer(m_data.data(), static_cast<std::int64_t>(m_data.size()));
}

void TMemoryStream::LoadFromFile(const String& fileName, std::int64_t limit) {
    TFileStream file(fileName, fmOpenRead);
    // The check comes before reading, because a pipe or device has no size to trust and may never
    // end.
    if (file.Kind() != TFileKind::fkRegular)
        throw EFOpenError(u"Cannot load file \"" + fileName + u"\": it is not a regular file");
    try {
        LoadFromStream(file, limit);
    } catch (const EReadError& e) {
        throw EReadError(u"Cannot load file \"" + fileName + u"\". " + e.Message());
    }
}

void TMemoryStream::SaveToFile(const String& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

// --- TFileStream -----------------------------------------------------------------------------

namespace {

std::FILE* OpenFile(const String& fileName, const char* mode) {
#ifdef _WIN32
    // The mode strings are ASCII, so widening each char gives the same text.
    const String wideMode(mode, mode + std::strlen(mode));
    return _wfopen(AsWide(fileName), AsWide(wideMode));
#else
    // For a name holding a lone surrogate, FileNameToBytes raises EConvertError, which leaves the
    // constructor uncaught.
    return std::fopen(FileNameToBytes(fileName).c_str(), mode);
#endif
}

String SystemErrorText(int error) {
    return FromUtf8(std::strerror(error));
}

bool IsDirectory(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 info {};
    return _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat info {};
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

bool IsDirectoryName(const String& fileName) {
#ifdef _WIN32
    // Not _wstat64, which fails for a name with a trailing backslash.
    const DWORD attributes = ::GetFileAttributesW(AsWide(fileName));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat info {};
    return stat(FileNameToBytes(fileName).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

TFileKind KindOf(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 info {};
    if (_fstat64(_fileno(file), &info) != 0)
        return TFileKind::fkOther;
    switch (info.st_mode & _S_IFMT) {
    case _S_IFREG:
        return TFileKind::fkRegular;
    case _S_IFIFO:
        return TFileKind::fkPipe;
    case _S_IFCHR:
        return TFileKind::fkDevice;
    default:
        return TFileKind::fkOther;
    }
#else
    struct stat info {};
    if (fstat(fileno(file), &info) != 0)
        return TFileKind::fkOther;
    if (S_ISREG(info.st_mode))
        return TFileKind::fkRegular;
    // Sockets are counted as pipes: both deliver bytes with no size and no seeking.
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        return TFileKind::fkPipe;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return TFileKind::fkDevice;
    return TFileKind::fkOther;
#endif
}

} // namespace

bool RemoveFile(const String& fileName) {
#ifdef _WIN32
    return _wremove(AsWide(fileName)) == 0;
#else
    try {
        return std::remove(FileNameToBytes(fileName).c_str()) == 0;
    } catch (const EConvertError&) {
        return false;
    }
#endif
}

TFileStream::TFileStream(const String& fileName, unsigned mode) : m_fileName(fileName) {
    // A directory opens on some systems and then reads as an error or as a huge size; on
    // others it fails with a misleading "permission denied". Either way it is named as such.
    const auto directoryError = [&] { return u"\"" + fileName + u"\". It is a directory"; };
    if (mode == fmCreate) {
        m_file = OpenFile(fileName, "w+b");
        if (!m_file) {
            // errno is saved at once, because IsDirectoryName calls stat, which may change it.
            const int error = errno;
            if (IsDirectoryName(fileName))
                throw EFCreateError(u"Cannot create file " + directoryError());
            throw EFCreateError(u"Cannot create file \"" + fileName + u"\". " +
                                SystemErrorText(error));
        }
    } else {
        // Only the two access bits choose the mode. Write-only and read-write both open with r+b,
        // which requires the file to exist.
        const char* how = (mode & 3) == fmOpenRead ? "rb" : "r+b";
        m_file = OpenFile(fileName, how);
        if (!m_file) {
            const int error = errno;
            if (IsDirectoryName(fileName))
                throw EFOpenError(u"Cannot open file " + directoryError());
            throw EFOpenError(u"Cannot open file \"" + fileName + u"\". " + SystemErrorText(error));
        }
    }
    if (IsDirectory(m_file)) {
        std::fclose(m_file);
        m_file = nullptr;
        throw EFOpenError(u"Cannot open file " + directoryError());
    }
    // The kind is taken once, here; LoadFromFile uses it to refuse anything that is not a regular
    // file.
    m_kind = KindOf(m_file);
}

TFileStream::~TFileStream() {
    if (m_file)
        std::fclose(m_file);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), m_file);
    // Only a read that brings nothing raises. Bytes that arrived before a failure are returned
    // first.
    if (got == 0 && std::ferror(m_file)) {
        const int error = errno;
        // Clearing the error flag keeps a later call from raising again for the same failure.
        std::clearerr(m_file);
        throw EReadError(u"Cannot read file \"" + m_fileName + u"\". " + SystemErrorText(error));
    }
    return static_cast<std::int64_t>(got);
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    // A failed write shows only as a short count; WriteBuffer turns it into EWriteError.
    return static_cast<std::int64_t>(
        std::fwrite(buffer, 1, static_cast<std::size_t>(count), m_file));
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
#ifdef _WIN32
    // A stream that cannot seek answers -1 without moving, and LoadFromStream relies on that for
    // pipes.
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
    // Buffered writes are flushed first, so the new size takes them into account and they are not
    // written out past it afterwards.
    std::fflush(m_file);
#ifdef _WIN32
    const int failed = _chsize_s(_fileno(m_file), size);
#else
    const int failed = ftruncate(fileno(m_file), size);
#endif
    if (failed != 0)
        throw EStreamError(u"Cannot set the size of \"" + m_fileName + u"\". " +
                           SystemErrorText(errno));
    // A position past the new end is clamped, so a later write does not reopen a gap.
    if (GetPosition() > size)
        SetPosition(size);
}

std::string ReadRestBytes(TStream& stream) {
    std::string bytes;
    // Reads in pieces of 16 KiB until Read answers 0 or less. The stream's size is never asked, so
    // pipes work too.
    char chunk[16384];
    for (;;) {
        const std::int64_t got = stream.Read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

} // namespace qvx
