// The records of bitmap and image-list items over portable pictures: what the bitmap and image
// lists store, read and written without drawing. The lists convert between these pictures and
// the platform's bitmaps.
//
//   QVXMaxStripWidth             the widest image strip (32768 pixels)
//   TQVXBitmapItemRecord         common fields, pixel format and the bitmap of a bitmap item
//   TQVXImageListItemRecord      common fields, pixel format, cell size, allocation step,
//                                masking, image count and the image and mask strips
//   Write/Read...Record          the item records (the "Internal" property and container files)
//   WriteImageItemFile, ReadImageItemFile   the one-entry image-list file of a single item
//   ImageStripFromBitmap         a bitmap cut into image cells, as an image item loads a strip
//   GrownStripWidth              how wide a strip grows to hold more cells, or "Too many images"
#pragma once

#include <containers/QVXPicture.h>
#include <containers/QVXStreamUtils.h>

namespace qvx {

inline constexpr int QVXMaxStripWidth = 32768;

struct TQVXBitmapItemRecord {
    bool Compressed = false;
    String Description;
    std::uint16_t Ident = 0;
    TQVXSavePixelFormat PixelFormat = spfDefault;
    // Read: whether the record held a bitmap (flags bit 3). Without one a bitmap item keeps
    // the bitmap it had.
    bool HasData = false;
    TQVXPicture Bitmap;
};

// Common flags, the pixel format's bit and bit 3 when the bitmap is not empty.
std::uint8_t BitmapItemFlags(const TQVXBitmapItemRecord& record);
// Header, then the bitmap payload in the record's pixel format when the bitmap is not empty.
void WriteBitmapItemRecord(TStream& stream, const TQVXBitmapItemRecord& record);
// Raises EQVXContainerError for a record that breaks the layout, EQVXInvalidBitmap for a
// payload that is no BMP file image; the reader then stays where it was.
TQVXBitmapItemRecord ReadBitmapItemRecord(TByteReader& reader);

struct TQVXImageListItemRecord {
    bool Compressed = false;
    String Description;
    std::uint16_t Ident = 0;
    TQVXSavePixelFormat PixelFormat = spfDefault;
    std::int32_t Height = 16;
    std::int32_t Width = 16;
    std::int32_t AllocBy = 4;
    bool Masked = false;
    std::int32_t Count = 0;
    // At least Count × Width pixels wide and Height high when Count > 0; the mask only when
    // Masked.
    TQVXPicture Image;
    TQVXPicture Mask;
};

// Common flags and the pixel format's bit; never bit 3.
std::uint8_t ImageListItemFlags(const TQVXImageListItemRecord& record);
// Header; height, width, allocation step (4 bytes each), masked (1 byte), count (4 bytes);
// when Count > 0 the image strip cut to exactly Count cells in the record's pixel format,
// then, when masked, the mask strip cut the same way in the mono format. Sizes the layout
// cannot hold (width or height below 1, allocation step below 1, a negative count, more than
// 32768 pixels of cells, strips smaller than the cells) raise EWriteError before anything is
// written.
void WriteImageListItemRecord(TStream& stream, const TQVXImageListItemRecord& record);
// The same checks on reading raise EQVXContainerError; the reader then stays where it was.
TQVXImageListItemRecord ReadImageListItemRecord(TByteReader& reader);

// A single image item's file: "QVXIML30", count 1, offset 17, the record.
void WriteImageItemFile(TStream& stream, const TQVXImageListItemRecord& record);
// Another signature raises "Cannot open file %s: <className>". The record read is the file's
// first entry, at its checked offset (ReadContainerIndex), so a file of several entries gives
// what an image list takes first from it.
TQVXImageListItemRecord ReadImageItemFile(std::span<const std::uint8_t> file,
                                          const char* className = "TQVXImageListItem");

// Cuts bitmap into count cells of equal width: Height the bitmap's height, Width its width /
// count, the whole bitmap as the image strip; masked, split at the colour of its bottom-left
// pixel (mask white there, image black there). The description is fileName without its
// folder. An empty bitmap, a count below 1 or a width that count does not divide raise
// "Cannot open file %s: <fileName>".
TQVXImageListItemRecord ImageStripFromBitmap(const TQVXPicture& bitmap, int count, bool masked,
                                             const String& fileName);

// The strip width after appending cells one by one to a strip of stripWidth pixels of which
// used are taken: whenever a cell does not fit, the strip grows by allocBy cells. Raises
// EInvalidGraphicOperation "Too many images" when a step, or the used part, would pass
// QVXMaxStripWidth; nothing has changed then, since the caller grows only with the answer.
int GrownStripWidth(int stripWidth, int used, int cellWidth, int allocBy, int cells);

} // namespace qvx
