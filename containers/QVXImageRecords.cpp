/*
 * Converts bitmap-item and image-list-item records to and from their stored byte layout, wraps one
 * image-list record in a one-entry container file, cuts a loaded bitmap into cells, and works out
 * how far a strip must grow. ImageRecordFault and StripFault hold the size checks that the write
 * and read paths share. Each writer builds its payload in a memory stream and writes the header
 * only once that payload is done, so a failed check or payload write puts nothing into the target
 * stream. Each reader notes the reader's position and seeks back to it before rethrowing any
 * failure.
 */
#include <containers/QVXImageRecords.h>

#include <algorithm>
#include <vector>

namespace qvx {

namespace {

// Every read-side layout fault goes through here, so readers raise a single type,
// EQVXContainerError.
[[noreturn]] void Damaged(const String& what) {
    throw EQVXContainerError(what);
}

// The checks both directions share; an empty text means the record is sound.
String ImageRecordFault(std::int32_t height, std::int32_t width, std::int32_t allocBy,
                        std::int32_t count) {
    // The order of the checks decides which fault is reported: a width of 0 is named as a bad cell
    // size, not as a count problem.
    if (width <= 0 || height <= 0)
        return u"an image list's cells of " + IntToStr(width) + u" x " + IntToStr(height) +
               u" pixels";
    if (allocBy < 1)
        return u"an image list's allocation step " + IntToStr(allocBy);
    if (count < 0)
        return u"an image list's negative image count " + IntToStr(count);
    // The product is taken in 64 bits, so any int32 count times any width cannot overflow. For
    // example, 2048 cells of 16 pixels come to exactly 32768 and pass, while 2049 come to 32784
    // and fail.
    if (std::int64_t(count) * width > QVXMaxStripWidth)
        return IntToStr(count) + u" images of " + IntToStr(width) +
               u" pixels pass the widest strip of 32768 pixels";
    return String();
}

String StripFault(const char16_t* which, const TQVXPicture& strip, std::int32_t height,
                  std::int32_t width, std::int32_t count) {
    // A strip may be wider than its cells, since growth adds whole allocation steps; only a
    // smaller one is a fault. For example, 3 cells of 16 need 48 pixels, and a 64-wide strip
    // passes.
    if (std::int64_t(strip.Width()) < std::int64_t(count) * width || strip.Height() < height)
        return String(which) + u" strip of " + IntToStr(strip.Width()) + u" x " +
               IntToStr(strip.Height()) + u" pixels is smaller than " + IntToStr(count) +
               u" cells of " + IntToStr(width) + u" x " + IntToStr(height);
    return String();
}

// Keeps what follows the last '/', '\\' or ':', so "C:\\img\\a.bmp" gives "a.bmp". A name with no
// separator comes back whole.
String FileTitle(const String& fileName) {
    const std::size_t slash = fileName.find_last_of(u"/\\:");
    return slash == String::npos ? fileName : fileName.substr(slash + 1);
}

} // namespace

// --- Bitmap items ----------------------------------------------------------------------------

std::uint8_t BitmapItemFlags(const TQVXBitmapItemRecord& record) {
    // The data bit is set only when a bitmap payload follows, and the reader decides from that bit
    // whether to read one.
    std::uint8_t flags = ItemHeaderFlags(record.Compressed, record.Description, record.Ident) |
                         PixelFormatFlag(record.PixelFormat);
    if (!record.Bitmap.Empty())
        flags |= ItemFlagData;
    return flags;
}

void WriteBitmapItemRecord(TStream& stream, const TQVXBitmapItemRecord& record) {
    // The payload first, into memory: a bitmap that cannot be written leaves nothing behind.
    TMemoryStream payload;
    if (!record.Bitmap.Empty())
        WriteBitmapData(payload, record.Bitmap, record.Compressed,
                        PixelFormatColorCode(record.PixelFormat));
    // The flags come from the same record that decided the payload, so the header's data bit
    // always matches what follows it.
    WriteItemHeader(stream, BitmapItemFlags(record), record.Description, record.Ident);
    payload.SaveToStream(stream);
}

TQVXBitmapItemRecord ReadBitmapItemRecord(TByteReader& reader) {
    const std::size_t start = reader.Position();
    try {
        const TQVXItemHeader header = ReadItemHeader(reader);
        TQVXBitmapItemRecord record;
        record.Compressed = header.Compressed();
        record.Description = header.Description;
        record.Ident = header.Ident;
        record.PixelFormat = header.PixelFormat();
        record.HasData = header.HasData();
        // Without the data bit, Bitmap stays default-constructed and HasData tells the caller to
        // keep its current bitmap.
        if (record.HasData)
            record.Bitmap = ReadBitmapData(reader, record.Compressed);
        return record;
    } catch (...) {
        reader.Seek(start);
        throw;
    }
}

// --- Image-list items ------------------------------------------------------------------------

std::uint8_t ImageListItemFlags(const TQVXImageListItemRecord& record) {
    // No data bit here: whether strips follow is carried by Count in the fields.
    return ItemHeaderFlags(record.Compressed, record.Description, record.Ident) |
           PixelFormatFlag(record.PixelFormat);
}

void WriteImageListItemRecord(TStream& stream, const TQVXImageListItemRecord& record) {
    // All checks run before any byte is written. The strips are checked only when Count > 0,
    // because an empty list stores no strips.
    String fault = ImageRecordFault(record.Height, record.Width, record.AllocBy, record.Count);
    if (fault.empty() && record.Count > 0) {
        fault = StripFault(u"the image", record.Image, record.Height, record.Width, record.Count);
        if (fault.empty() && record.Masked)
            fault = StripFault(u"the mask", record.Mask, record.Height, record.Width, record.Count);
    }
    if (!fault.empty())
        throw EWriteError(u"Cannot write " + fault);

    TMemoryStream fields;
    WriteInt32(fields, record.Height);
    WriteInt32(fields, record.Width);
    WriteInt32(fields, record.AllocBy);
    fields.WriteValue(static_cast<std::uint8_t>(record.Masked ? 1 : 0));
    WriteInt32(fields, record.Count);
    if (record.Count > 0) {
        // This cannot overflow, because it was checked against 32768 above. Cropping drops the
        // unused room past the cells: 3 cells of 16 on a 64-wide strip store 48 pixels, and the
        // reader then gets a strip exactly Count × Width wide.
        const int stripWidth = record.Count * record.Width;
        const TQVXPicture image = CropPicture(record.Image, 0, 0, stripWidth, record.Height);
        WriteBitmapData(fields, image, record.Compressed, PixelFormatColorCode(record.PixelFormat));
        if (record.Masked) {
            const TQVXPicture mask = CropPicture(record.Mask, 0, 0, stripWidth, record.Height);
            // The mask is always stored mono, whatever pixel format the record asks for.
            WriteBitmapData(fields, mask, record.Compressed, PixelFormatColorCode(spfMono));
        }
    }
    WriteItemHeader(stream, ImageListItemFlags(record), record.Description, record.Ident);
    fields.SaveToStream(stream);
}

TQVXImageListItemRecord ReadImageListItemRecord(TByteReader& reader) {
    const std::size_t start = reader.Position();
    try {
        const TQVXItemHeader header = ReadItemHeader(reader);
        TQVXImageListItemRecord record;
        record.Compressed = header.Compressed();
        record.Description = header.Description;
        record.Ident = header.Ident;
        record.PixelFormat = header.PixelFormat();
        // The 17 bytes are three 4-byte sizes, the masked byte and the 4-byte count.
        if (!reader.CanRead(17))
            Damaged(u"an image list's fields are cut off");
        record.Height = reader.I32();
        record.Width = reader.I32();
        record.AllocBy = reader.I32();
        record.Masked = reader.U8() != 0;
        record.Count = reader.I32();
        // The sizes are checked before any strip is read, so a damaged count or width never drives
        // ReadBitmapData.
        const String fault =
            ImageRecordFault(record.Height, record.Width, record.AllocBy, record.Count);
        if (!fault.empty())
            Damaged(fault);
        if (record.Count > 0) {
            record.Image = ReadBitmapData(reader, record.Compressed);
            String strip =
                StripFault(u"the image", record.Image, record.Height, record.Width, record.Count);
            if (!strip.empty())
                Damaged(strip);
            if (record.Masked) {
                // A mask payload follows the image only when the masked byte was non-zero, which
                // mirrors the writer.
                record.Mask = ReadBitmapData(reader, record.Compressed);
                strip =
                    StripFault(u"the mask", record.Mask, record.Height, record.Width, record.Count);
                if (!strip.empty())
                    Damaged(strip);
            }
        }
        return record;
    } catch (...) {
        reader.Seek(start);
        throw;
    }
}

void WriteImageItemFile(TStream& stream, const TQVXImageListItemRecord& record) {
    // The record goes into memory first, so a record that fails its checks raises before the
    // signature reaches the stream.
    TMemoryStream body;
    WriteImageListItemRecord(body, record);
    const auto& signature = ContainerSignature(icImageList);
    stream.WriteBuffer(signature.data(), ContainerSignatureSize);
    WriteInt32(stream, 1);
    // The single offset points just past the header and this one 4-byte table entry, where the
    // body begins.
    WriteInt32(stream, ContainerHeaderSize + 4);
    body.SaveToStream(stream);
}

TQVXImageListItemRecord ReadImageItemFile(std::span<const std::uint8_t> file,
                                          const char* className) {
    const auto& signature = ContainerSignature(icImageList);
    // A wrong signature is reported as an unopenable file named by className, not as damage.
    if (file.size() < ContainerSignatureSize ||
        !std::equal(signature.begin(), signature.end(), file.begin()))
        throw EQVXContainerError(u"Cannot open file %s: " + FromUtf8(className));
    if (file.size() < ContainerHeaderSize + 4)
        Damaged(u"the file ends inside its count and offset");
    // The item is the file's first entry, found through the checked table: a file of several
    // entries gives the item that an image list reading the file takes first.
    std::int32_t count = 0;
    std::vector<std::int32_t> offsets;
    ReadContainerIndex(file, count, &offsets);
    // offsets[0] is used only after the table has been read and holds at least one entry.
    if (count < 1)
        Damaged(u"the file holds no image list item");
    TByteReader reader(file);
    reader.Seek(static_cast<std::size_t>(offsets[0]));
    try {
        TQVXImageListItemRecord record = ReadImageListItemRecord(reader);
        // The record must end where the table says entry 0 ends, the same check an image list
        // makes when it reads the whole file.
        CheckContainerRecordEnd(offsets, 0, std::int64_t(reader.Position()));
        return record;
    } catch (const EQVXContainerError&) {
        throw;
    } catch (const EReadError& e) {
        throw EQVXContainerError(e.Message());
    }
}

TQVXImageListItemRecord ImageStripFromBitmap(const TQVXPicture& bitmap, int count, bool masked,
                                             const String& fileName) {
    // A count of 0 would divide by zero: it is refused like any strip that cannot be cut.
    if (bitmap.Empty() || count < 1 || bitmap.Width() % count != 0)
        throw EQVXInvalidBitmap(u"Cannot open file %s: " + fileName);
    TQVXImageListItemRecord record;
    record.Height = bitmap.Height();
    // For example, a 64-wide bitmap with count 4 gives cells 16 wide, while count 3 is refused
    // above because 64 % 3 is not 0.
    record.Width = bitmap.Width() / count;
    record.Count = count;
    record.Masked = masked;
    record.Description = FileTitle(fileName);
    // This uses the record's default allocation step of 4 and also catches strips that are too
    // wide: a 40000-pixel bitmap with count 1 is refused here.
    const String fault = ImageRecordFault(record.Height, record.Width, record.AllocBy, count);
    if (!fault.empty())
        throw EQVXInvalidBitmap(u"Cannot open file %s: " + fileName + u" (" + fault + u")");
    if (masked)
        SplitMaskedPicture(bitmap, bitmap.GetPixel(0, bitmap.Height() - 1), record.Image,
                           record.Mask);
    else
        record.Image = bitmap;
    return record;
}

// Simulates appending one cell at a time in 64-bit arithmetic. For example, with strip 64, used
// 48, cellWidth 16, allocBy 4 and cells 2, the first cell fits (taken becomes 64); the second does
// not, so the width grows to 128, which is returned.
int GrownStripWidth(int stripWidth, int used, int cellWidth, int allocBy, int cells) {
    std::int64_t width = stripWidth;
    std::int64_t taken = used;
    for (int i = 0; i < cells; ++i) {
        // The used part has the same limit: a strip widened by Delete has room past it, but a
        // record cannot hold more than 32768 pixels of cells.
        if (taken + cellWidth > QVXMaxStripWidth)
            throw EInvalidGraphicOperation(u"Too many images");
        if (width < taken + cellWidth) {
            width += std::int64_t(allocBy) * cellWidth;
            // A growth step can fail even when the cell alone would fit. With strip and used both
            // 32752, cell 16 and allocBy 4, taken reaches 32768, which is fine, but the width
            // would become 32816, so the call throws.
            if (width > QVXMaxStripWidth)
                throw EInvalidGraphicOperation(u"Too many images");
        }
        taken += cellWidth;
    }
    // After the checks the width is at most 32768, so it fits an int.
    return static_cast<int>(width);
}

} // namespace qvx
