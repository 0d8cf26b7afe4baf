// A container file taken apart into its records, for tools that list, extract, add and remove
// items without the item classes. Every record is checked as loading it would check it, and
// kept as its own bytes, so a rewritten file carries the other records unchanged.
//
//   TQVXRecordInfo      what one record holds: header, pixel format, payload sizes and data,
//                       picture sizes, image-list fields
//   ScanItemRecord      checks one record of a kind and describes it
//   TQVXContainerFile   a whole file: parse, records, add, remove, the file's bytes
#pragma once

#include <containers/QVXStreamUtils.h>

#include <cstdint>
#include <span>
#include <vector>

namespace qvx {

struct TQVXRecordInfo {
    TQVXItemHeader Header;
    TQVXSavePixelFormat PixelFormat = spfDefault;
    // Whether the record carries data: flags bit 3, or for image lists a count above 0.
    bool HasData = false;
    // The payload data: wave bytes, the strings' text, a BMP file image, an image list's
    // image strip. MaskData is an image list's mask strip.
    std::vector<std::uint8_t> Data;
    std::vector<std::uint8_t> MaskData;
    // Bytes the payloads take in the record, framing included.
    std::int64_t StoredSize = 0;
    // The picture of a bitmap item or the image strip of an image list.
    int PictureWidth = 0;
    int PictureHeight = 0;
    int PictureBits = 0;
    // Image lists.
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t AllocBy = 0;
    std::int32_t ImageCount = 0;
    bool Masked = false;
};

// Reads one record of kind at the reader's position and checks it: layout, payload framing,
// and content (a wave must be RIFF WAVE data, a bitmap a BMP file image). Raises as loading
// the record into an item would; icGeneric has no record layout and raises EQVXContainerError.
TQVXRecordInfo ScanItemRecord(TByteReader& reader, TQVXListItemClassType kind);

class TQVXContainerFile {
public:
    // An empty container of kind (0 to 4).
    explicit TQVXContainerFile(TQVXListItemClassType kind);

    // Parses and checks a whole container file; each record is read at its offset. Raises
    // EQVXContainerError for a file that breaks the layout (an unknown signature among them),
    // and the item errors of ScanItemRecord.
    static TQVXContainerFile Parse(std::span<const std::uint8_t> file);

    TQVXListItemClassType Kind() const noexcept { return m_kind; }
    int Count() const noexcept { return static_cast<int>(m_records.size()); }
    // EListError outside 0..Count - 1.
    const TQVXRecordInfo& Info(int index) const;
    std::span<const std::uint8_t> RecordBytes(int index) const;

    // Appends a record given as its bytes, which must hold exactly one record of the kind.
    void Add(std::vector<std::uint8_t> record);
    void Remove(int index);

    // Signature, count, offsets, then the records one after another.
    std::vector<std::uint8_t> Save() const;

private:
    struct TRecord {
        std::vector<std::uint8_t> Bytes;
        TQVXRecordInfo Info;
    };
    void CheckIndex(int index) const;

    TQVXListItemClassType m_kind;
    std::vector<TRecord> m_records;
};

} // namespace qvx
