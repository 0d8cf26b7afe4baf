// Image lists (Windows only): each item holds many images of one size side by side in one wide
// bitmap, the image strip, with an optional monochrome mask strip.
//
//   TQVXDrawingStyle     dsFocus, dsSelected (blended with BlendColor), dsNormal, dsTransparent
//   TQVXImageType        itImage (the images) or itMask (their masks) for Draw
//   TQVXImageListItem    one strip: its cell records, editing (add, insert, replace, delete,
//                        move, clear, whole strips of other items), masks and transparent
//                        colours, drawing a cell, loading a strip from a BMP file, and its
//                        one-entry "QVXIML30" file
//   TQVXImageList        the list of image items (kind icImageList, signature "QVXIML30")
//
// Strip invariants: the strips are Height high and at least Used wide (never wider than 32768
// pixels by appending); Used = Count × Width; cell i sits at x = i × Width; a masked item's mask
// strip is monochrome and as wide as the image strip, white where the image is transparent,
// and the image is black there.
#pragma once

#include <containers/QVXCustomImageList.h>
#include <containers/QVXImageRecords.h>

#include <memory>
#include <vector>

namespace qvx {

enum TQVXDrawingStyle : std::uint8_t { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TQVXImageType : std::uint8_t { itImage, itMask };

class TQVXImageListItem : public TQVXListItem {
public:
    QVX_CLASS_NAME(TQVXImageListItem)
    // 16 × 16 cells.
    explicit TQVXImageListItem(TComponent* owner);
    // No owner; a size ≤ 0 raises EInvalidGraphicOperation "Invalid image size".
    static std::unique_ptr<TQVXImageListItem> CreateSize(int width, int height);
    ~TQVXImageListItem() override;

    int GetWidth() const noexcept { return m_width; }
    int GetHeight() const noexcept { return m_height; }
    // A new size (≤ 0 and the current one are ignored) empties the strips, then notifies.
    void SetWidth(int width);
    void SetHeight(int height);
    int GetAllocBy() const noexcept { return m_allocBy; }
    // Steps below 1 are 1.
    void SetAllocBy(int allocBy) { m_allocBy = allocBy < 1 ? 1 : allocBy; }
    int GetUsed() const noexcept { return m_used; }
    int GetCount() const noexcept { return static_cast<int>(m_cells.size()); }
    // The x of each cell in the strip.
    const std::vector<std::uint16_t>& GetInfo() const noexcept { return m_cells; }
    bool GetMasked() const noexcept { return m_masked; }
    // Off drops the mask strip; on gives one as wide as the image strip (opaque).
    void SetMasked(bool masked);
    TQVXSavePixelFormat GetPixelFormat() const noexcept { return m_pixelFormat; }
    void SetPixelFormat(TQVXSavePixelFormat format) { m_pixelFormat = format; }
    TColor GetBKColor() const noexcept { return m_bkColor; }
    void SetBKColor(TColor color) { m_bkColor = color; }
    TColor GetBlendColor() const noexcept { return m_blendColor; }
    void SetBlendColor(TColor color) { m_blendColor = color; }
    TQVXDrawingStyle GetDrawingStyle() const noexcept { return m_drawingStyle; }
    void SetDrawingStyle(TQVXDrawingStyle style) { m_drawingStyle = style; }
    TQVXImageType GetImageType() const noexcept { return m_imageType; }
    void SetImageType(TQVXImageType type) { m_imageType = type; }
    bool GetShareImages() const noexcept { return m_shareImages; }
    void SetShareImages(bool share) { m_shareImages = share; }

    // Pictures must be Height high and a multiple of Width wide ("Invalid image size"); only
    // their first cell is used. A null image makes the operation do nothing (-1 from Add),
    // except Add with no pictures at all, which appends a cell as the strip holds it. Strips
    // that would pass 32768 pixels raise "Too many images". A failed check changes nothing.
    // Indexes outside the cells raise EListError.
    int Add(const TBitmap* image, const TBitmap* mask);
    // With the pixels of maskColor transparent (when the item is masked).
    int AddMasked(const TBitmap* image, TColor maskColor);
    // At Count or beyond, Add.
    void Insert(int index, const TBitmap* image, const TBitmap* mask);
    void InsertMasked(int index, const TBitmap* image, TColor maskColor);
    // Without a mask, a masked item's cell becomes opaque.
    void Replace(int index, const TBitmap* image, const TBitmap* mask);
    void ReplaceMasked(int index, const TBitmap* image, TColor maskColor);
    // An index past the last cell does nothing.
    void Delete(int index);
    void Move(int oldIndex, int newIndex);
    void Clear();
    // Appends the images of other, which must have the same cell size; all or nothing.
    void AddImages(const TQVXImageListItem& other);
    // Inserts the images of other at index, in their order; all or nothing.
    void InsertImages(int index, const TQVXImageListItem& other);

    // The cell (its mask) into bitmap, sized to one cell; nothing for null (or not masked).
    void GetBitmap(int index, TBitmap* bitmap) const;
    void GetMaskBitmap(int index, TBitmap* bitmap) const;
    TBitmap& GetImageBitmap() const noexcept { return *m_image; }
    TBitmap& GetImageMaskBitmap() const noexcept { return *m_mask; }
    TRect GetImageRect(int index) const;
    // The cell's bottom-left pixel.
    TColor TransparentColor(int index) const;
    // The pixel at p of the cell.
    TColor GetColorAtPoint(TPoint p, int index) const;

    void Draw(TCanvas& canvas, int x, int y, int index);
    TRect DrawExt(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags, int index);
    void ClipDraw(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags, std::int32_t pos,
                  TColor transColor, int index);

    // Cuts the BMP file into count cells (masked at its bottom-left pixel's colour). A file
    // that cannot be cut raises "Cannot open file %s: <fileName>" and changes nothing.
    bool LoadFromBitmap(const String& fileName, int count, bool masked);
    // The one-entry image-list container file.
    void SaveToFile(const String& fileName);
    void LoadFromFile(const String& fileName);

    void Assign(const TPersistent* source) override;
    void FreeData() override { Clear(); }
    bool GetEmpty() const override { return m_cells.empty(); }
    std::uint8_t ItemFlags() const override;
    void WriteItem(TStream& stream) override;
    void ReadItem(TByteReader& reader) override;
    // "Internal", and "Bitmap" of older streams (read only).
    void DefineBinaryProperties(TQVXBinaryProperties& properties) override;
    void SetParentComponent(TComponent* parent) override;

    // The item as its stored record, and back (all or nothing).
    TQVXImageListItemRecord ToRecord() const;
    void FromRecord(const TQVXImageListItemRecord& record);

private:
    void CheckIndex(int index) const;
    // Whether picture may be used: false for null, "Invalid image size" when it does not fit.
    bool CheckImage(const TBitmap* picture) const;
    int AppendCell();
    void GrowStrips(int width);
    void EmptyStrips();
    void ReadOldBitmap(TStream& stream);
    // The masked copy of a cell at (x, y) of dc.
    void MaskedCopy(HDC dc, int x, int y, int index) const;

    int m_allocBy = 4;
    int m_height = 16;
    int m_width = 16;
    int m_used = 0;
    TQVXSavePixelFormat m_pixelFormat = spfDefault;
    TColor m_bkColor = clNone;
    TColor m_blendColor = clNone;
    TQVXDrawingStyle m_drawingStyle = dsNormal;
    std::unique_ptr<TBitmap> m_image;
    std::unique_ptr<TBitmap> m_mask;
    std::vector<std::uint16_t> m_cells;
    TQVXImageType m_imageType = itImage;
    bool m_masked = false;
    bool m_shareImages = false;
};

class TQVXImageList : public TQVXCustomImageList {
public:
    QVX_CLASS_NAME(TQVXImageList)
    explicit TQVXImageList(TComponent* owner);

    TQVXImageListItem* GetItems(int index) const;
    TQVXImageListItem* GetItemByName(const String& name) const;
    // The entry at Index.
    TQVXImageListItem* GetItem() const { return GetItems(GetIndex()); }
    using TQVXCustomImageList::GetItem;

    // Another image list also gives its DefaultPixelFormat; Index goes back to 0.
    void Assign(const TPersistent* source) override;

    TCanvas* BmpCanvas(int index) override;
    TRect ItemRect(int index, int item) override;
    int Dimensions(int index, int tp) override;
    // -1 for an entry past the end.
    int ItemCount(int index) override;
    bool IsValidItem(int index, int item) override;
    void GetBitmapItem(int index, int item, TBitmap* bitmap) override;
    bool Masked(int index) override;
    HPALETTE Palette(int index) override;
    TColor TransparentColor(int index, int item) override;
    TColor GetColorAtPoint(TPoint p, int index, int item) override;
    void Draw(TCanvas& canvas, int x, int y, int listIndex, int index) override;
    TRect DrawExt(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags, int listIndex,
                  int index) override;
    void ClipDraw(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags, std::int32_t pos,
                  TColor transColor, int listIndex, int index) override;

protected:
    bool IsInstanceOfClass(const TPersistent* object) const override;
    bool AcceptsItem(const TQVXListItem* item) const override;
};

} // namespace qvx
