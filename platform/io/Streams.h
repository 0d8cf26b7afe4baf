// Byte streams.
//
//   TStream          abstract stream: Read/Write/Seek plus the raising ReadBuffer/WriteBuffer
//   TMemoryStream    a growable block of memory; positions are never negative and every size
//                    is checked before it is used; loads read to the end of their source
//   TFileStream      a file, opened or created by name (UTF-16 names on every system; on POSIX
//                    the name's bytes, see FileNames.h), and what kind of file it is
//   DefaultLoadLimit the most bytes a load takes unless told otherwise
//   RemoveFile       deletes a file by its UTF-16 name
#pragma once

#include <platform/base/Classes.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace qvx {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    QVX_CLASS_NAME(TStream)
    // Read and Write move up to count bytes and return how many moved.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    virtual std::int64_t GetSize();
    virtual void SetSize(std::int64_t size) = 0;

    // Move exactly count bytes or raise EReadError "Stream read error" /
    // EWriteError "Stream write error".
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);

    // Copies count bytes from source's position (count 0: all of source from its start).
    std::int64_t CopyFrom(TStream& source, std::int64_t count);

    template <typename T> T ReadValue() {
        T value{};
        ReadBuffer(&value, sizeof value);
        return value;
    }
    template <typename T> void WriteValue(const T& value) { WriteBuffer(&value, sizeof value); }
};

// A load takes at most this many bytes unless its caller gives another bound: a file that
// never ends (a device) or lies about its size must not exhaust the memory.
inline constexpr std::int64_t DefaultLoadLimit = std::int64_t{1} << 30;

class TMemoryStream : public TStream {
public:
    QVX_CLASS_NAME(TMemoryStream)
    std::int64_t Read(void* buffer, std::int64_t count) override;
    // Writing past the end grows the stream (a gap reads as zeros). Raises EStreamError
    // "Out of memory while expanding memory stream" when the end would pass what memory can
    // address.
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // Any position from 0 on is allowed, also past the end. A seek to a negative position or
    // one that overflows raises EStreamError "Invalid stream position" and moves nothing.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(m_data.size()); }
    void SetSize(std::int64_t size) override;

    void Clear();
    std::uint8_t* Memory() noexcept { return m_data.data(); }
    const std::uint8_t* Memory() const noexcept { return m_data.data(); }
    // Replaces the contents with source's bytes from its start (or from where it is, when it
    // cannot seek) to its end: the size a source reports is only a hint, so pipes, devices and
    // files that report no size load whole. More than limit bytes raise EReadError and leave
    // the stream as it was.
    void LoadFromStream(TStream& source, std::int64_t limit = DefaultLoadLimit);
    void SaveToStream(TStream& dest) const;
    // Loads a regular file (anything else raises EFOpenError naming it) to its end, at most
    // limit bytes, as LoadFromStream does.
    void LoadFromFile(const String& fileName, std::int64_t limit = DefaultLoadLimit);
    void SaveToFile(const String& fileName) const;

private:
    // Enlarges the block to size bytes (zeros), or raises EStreamError.
    void Grow(std::int64_t size);

    std::vector<std::uint8_t> m_data;
    std::int64_t m_position = 0;
};

enum TFileMode : unsigned {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmCreate = 0xFF00,
};

// What an open file is. Only a regular file has a size that says how much it holds.
enum class TFileKind { fkRegular, fkPipe, fkDevice, fkOther };

class TFileStream : public TStream {
public:
    QVX_CLASS_NAME(TFileStream)
    // Raises EFOpenError "Cannot open file ..." or EFCreateError "Cannot create file ...",
    // also for a directory, which has no bytes to read or write.
    TFileStream(const String& fileName, unsigned mode);
    ~TFileStream() override;

    // A failing device raises EReadError naming the file; 0 is the end of the file.
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    const String& FileName() const noexcept { return m_fileName; }
    TFileKind Kind() const noexcept { return m_kind; }

private:
    String m_fileName;
    std::FILE* m_file = nullptr;
    TFileKind m_kind = TFileKind::fkOther;
};

// Deletes a file by its UTF-16 name; false when it could not be deleted.
bool RemoveFile(const String& fileName);

// The bytes from the stream's position to its end.
std::string ReadRestBytes(TStream& stream);

} // namespace qvx
