/*
 * Splits a container file into checked records and writes one back out. Parse reads the index,
 * runs ScanItemRecord at each offset, requires each record to end exactly where the next one
 * begins, and keeps each record's bytes beside its description. Add scans a caller's bytes the
 * same way. Save writes the signature, the count and a newly computed offset table, then copies
 * every record's bytes unchanged, so adding or removing a record never re-encodes the others.
 */
#include <containers/QVXContainerFile.h>

#include <containers/QVXImageRecords.h>
#include <containers/QVXWave.h>

#include <limits>

namespace qvx {

namespace {

// Takes the width, height and bit count of a decoded picture for the record's description.
void DescribePicture(TQVXRecordInfo& info, const TQVXPicture& picture) {
    info.PictureWidth = picture.Width();
    info.PictureHeight = picture.Height();
    info.PictureBits = picture.BitCount();
}

// A payload's data, checked the way the item would check it.
std::vector<std::uint8_t> ScanPayload(TByteReader& reader, bool compressed, std::int64_t& stored) {
    // StoredSize grows by the bytes the payload took in the reader, its length field included, not
    // by the decoded size.
    const std::size_t start = reader.Position();
    std::vector<std::uint8_t> data = ReadPayload(reader, compressed);
    stored += std::int64_t(reader.Position() - start);
    return data;
}

} // namespace

TQVXRecordInfo ScanItemRecord(TByteReader& reader, TQVXListItemClassType kind) {
    const std::size_t start = reader.Position();
    TQVXRecordInfo info;
    try {
        switch (kind) {
        case icImageList:
        case icImageListItem: {
            // The record reader checks sizes and strips; the payloads are read again for their
            // bytes, which the tools hand out unchanged.
            const TQVXImageListItemRecord record = ReadImageListItemRecord(reader);
            // This is the end of the whole record, where the reader is left once the payloads have
            // been scanned again.
            const std::size_t end = reader.Position();
            // Goes back to the record's start to read the header a second time;
            // ReadImageListItemRecord has already checked the whole record.
            reader.Seek(start);
            info.Header = ReadItemHeader(reader);
            info.PixelFormat = info.Header.PixelFormat();
            // Moves 17 bytes on; ScanPayload then reads the image strip's payload from there.
            reader.Skip(17);
            info.Width = record.Width;
            info.Height = record.Height;
            info.AllocBy = record.AllocBy;
            info.ImageCount = record.Count;
            info.Masked = record.Masked;
            // An image list with a count of 0 has no payload, so Data and MaskData stay empty.
            info.HasData = record.Count > 0;
            if (record.Count > 0) {
                info.Data = ScanPayload(reader, record.Compressed, info.StoredSize);
                DescribePicture(info, record.Image);
                // The mask strip follows the image strip and uses the same compression setting.
                if (record.Masked)
                    info.MaskData = ScanPayload(reader, record.Compressed, info.StoredSize);
            }
            // Leaves the reader at the end the record reader found, whatever the rescans consumed.
            reader.Seek(end);
            return info;
        }
        case icBitmap:
        case icWave:
        case icStringList:
            break;
        // Covers icGeneric and any other value; the message names the kind by its number.
        default:
            throw EQVXContainerError(u"items of kind " + IntToStr(int(kind)) +
                                     u" have no record layout to read");
        }
        info.Header = ReadItemHeader(reader);
        info.PixelFormat = info.Header.PixelFormat();
        info.HasData = info.Header.HasData();
        if (!info.HasData)
            return info;
        // The payload's start is kept for the wave check below.
        const std::size_t payload = reader.Position();
        info.Data = ScanPayload(reader, info.Header.Compressed(), info.StoredSize);
        if (kind == icBitmap) {
            // Decoding the BMP image both checks it and supplies its picture sizes.
            DescribePicture(info, ReadBMP(info.Data));
        } else if (kind == icWave) {
            // Read again as a wave item reads it, so the same data passes or fails.
            const std::size_t end = reader.Position();
            reader.Seek(payload);
            TQVXWave wave;
            ReadWavePayload(reader, wave, info.Header.Compressed());
            reader.Seek(end);
        }
        return info;
    } catch (...) {
        // Any failure sends the reader back to the record's start before the error passes on.
        reader.Seek(start);
        throw;
    }
}

// --- TQVXContainerFile -----------------------------------------------------------------------

TQVXContainerFile::TQVXContainerFile(TQVXListItemClassType kind) : m_kind(kind) {
    // Called only for its check: ContainerSignature raises EListError for a kind outside its
    // signature table.
    ContainerSignature(kind); // refuses kinds without a signature
}

TQVXContainerFile TQVXContainerFile::Parse(std::span<const std::uint8_t> file) {
    std::int32_t count = 0;
    std::vector<std::int32_t> offsets;
    // ReadContainerIndex raises for a short file, a bad count or bad offsets. An unknown signature
    // comes back as icInvalid and is reported here.
    const TQVXListItemClassType kind = ReadContainerIndex(file, count, &offsets);
    if (kind == icInvalid)
        throw EQVXContainerError(u"not a container file: its first nine bytes are no known "
                                 u"signature");
    TQVXContainerFile result(kind);
    result.m_records.reserve(offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // Each record gets a fresh reader over the whole file, so it is read from its own offset
        // and not from where the previous scan stopped.
        TByteReader reader(file);
        reader.Seek(static_cast<std::size_t>(offsets[i]));
        TRecord record;
        try {
            record.Info = ScanItemRecord(reader, kind);
            // Item i must end exactly at offset i + 1. The last record has no following offset to
            // match.
            CheckContainerRecordEnd(offsets, i, std::int64_t(reader.Position()));
        } catch (const EReadError& e) {
            throw EQVXContainerError(u"item " + IntToStr(std::int64_t(i)) + u" of " +
                                     IntToStr(count) + u": " + e.Message());
        }
        // The kept bytes run from the record's offset to where the scan stopped.
        const auto bytes = file.subspan(static_cast<std::size_t>(offsets[i]),
                                        reader.Position() - static_cast<std::size_t>(offsets[i]));
        record.Bytes.assign(bytes.begin(), bytes.end());
        result.m_records.push_back(std::move(record));
    }
    return result;
}

void TQVXContainerFile::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

const TQVXRecordInfo& TQVXContainerFile::Info(int index) const {
    CheckIndex(index);
    return m_records[static_cast<std::size_t>(index)].Info;
}

std::span<const std::uint8_t> TQVXContainerFile::RecordBytes(int index) const {
    CheckIndex(index);
    return m_records[static_cast<std::size_t>(index)].Bytes;
}

void TQVXContainerFile::Add(std::vector<std::uint8_t> bytes) {
    TByteReader reader(bytes.data(), bytes.size());
    TRecord record;
    record.Info = ScanItemRecord(reader, m_kind);
    // ScanItemRecord reads exactly one record, so any leftover bytes mean the buffer holds more
    // than one record.
    if (reader.Remaining() != 0)
        throw EQVXContainerError(IntToStr(std::int64_t(reader.Remaining())) +
                                 u" bytes follow the end of the record");
    record.Bytes = std::move(bytes);
    m_records.push_back(std::move(record));
}

void TQVXContainerFile::Remove(int index) {
    CheckIndex(index);
    m_records.erase(m_records.begin() + index);
}

std::vector<std::uint8_t> TQVXContainerFile::Save() const {
    TMemoryStream out;
    const auto& signature = ContainerSignature(m_kind);
    out.WriteBuffer(signature.data(), ContainerSignatureSize);
    WriteInt32(out, Count());
    // The first record's offset is the 13-byte head plus 4 bytes per offset; for 2 records it is
    // 13 + 8 = 21.
    std::int64_t offset = ContainerHeaderSize + 4 * std::int64_t(Count());
    for (const TRecord& record : m_records) {
        // The check runs before each offset is written, so a record starting past 2^31 - 1 raises
        // and no bytes are returned.
        if (offset > std::numeric_limits<std::int32_t>::max())
            throw EWriteError(u"A container file's offsets are 32-bit: the records pass 2 GB");
        WriteInt32(out, static_cast<std::int32_t>(offset));
        offset += std::int64_t(record.Bytes.size());
    }
    for (const TRecord& record : m_records)
        out.WriteBuffer(record.Bytes.data(), std::int64_t(record.Bytes.size()));
    return std::vector<std::uint8_t>(out.Memory(), out.Memory() + out.GetSize());
}

} // namespace qvx
