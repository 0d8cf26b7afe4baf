// Byte streams.
//
//   TStream        abstract stream: Read/Write/Seek plus the raising ReadBuffer/WriteBuffer
//   TMemoryStream  a growable block of memory
//   TFileStream    a file, opened or created by name (UTF-16 names on every system)
//   RemoveFile     deletes a file by its UTF-16 name
#pragma once

#include <platform/Classes.h>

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

class TMemoryStream : public TStream {
public:
    QVX_CLASS_NAME(TMemoryStream)
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(m_data.size()); }
    void SetSize(std::int64_t size) override;

    void Clear();
    std::uint8_t* Memory() noexcept { return m_data.data(); }
    const std::uint8_t* Memory() const noexcept { return m_data.data(); }
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& dest) const;
    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName) const;

private:
    std::vector<std::uint8_t> m_data;
    std::int64_t m_position = 0;
};

enum TFileMode : unsigned {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
    QVX_CLASS_NAME(TFileStream)
    // Raises EFOpenError "Cannot open file ..." or EFCreateError "Cannot create file ...".
    TFileStream(const String& fileName, unsigned mode);
    ~TFileStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    const String& FileName() const noexcept { return m_fileName; }

private:
    String m_fileName;
    std::FILE* m_file = nullptr;
};

// Deletes a file by its UTF-16 name; false when it could not be deleted.
bool RemoveFile(const String& fileName);

} // namespace qvx
