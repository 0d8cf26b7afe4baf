// Bitmap lists (Windows only): each item holds one bitmap.
//
//   TQVXBitmapListItem   a bitmap with description, identifier, compression switch and the
//                        pixel format its record stores; owned by a container, it loads its
//                        bitmap on first use from the container's source
//   TQVXBitmapList       the list of bitmap items (kind icBitmap, signature "QVXBML30"); its
//                        items never load on demand, as the list is no container
//   LibraryBitmapFileName   the file a library or path source names for an identifier
#pragma once

#include <containers/QVXCustomImageList.h>
#include <containers/QVXImageRecords.h>

#include <memory>

namespace qvx {

class TQVXBitmapListItem : public TQVXListItem {
public:
    QVX_CLASS_NAME(TQVXBitmapListItem)
    explicit TQVXBitmapListItem(TComponent* owner);
    ~TQVXBitmapListItem() override;

    // The bitmap; when it is empty and the owner is a container that is neither loading nor
    // being designed, it is first loaded from the container's Source (see LoadOnDemand).
    // Load failures reach the caller; the item is then as before.
    TBitmap* GetBitmap();
    // The bitmap as held, never loading.
    const TBitmap& StoredBitmap() const noexcept { return *m_bitmap; }
    // Assigns into the owned bitmap.
    void SetBitmap(const TBitmap* bitmap);
    TQVXSavePixelFormat GetPixelFormat() const noexcept { return m_pixelFormat; }
    void SetPixelFormat(TQVXSavePixelFormat format);

    void Assign(const TPersistent* source) override;
    void FreeData() override;
    bool GetEmpty() const override { return m_bitmap->Empty(); }
    std::uint8_t ItemFlags() const override;
    void WriteItem(TStream& stream) override;
    void ReadItem(TByteReader& reader) override;
    void SetParentComponent(TComponent* parent) override;

private:
    // sdFile: entry Ident of the bitmap-list file FileName under FilePrefix's folder;
    // sdAppResource: bitmap resource Ident of the program; sdPath: the file that
    // LibraryBitmapFileName names; sdLibResource: nothing, since loading a library runs its
    // entry code and nothing is taken from it; sdComponent: nothing.
    void LoadOnDemand(const TQVXCustomContainer& container);

    std::unique_ptr<TBitmap> m_bitmap;
    TQVXSavePixelFormat m_pixelFormat = spfDefault;
    bool m_loading = false;
};

// The folder (fileName's own for ppFixed, else the prefix's), the first three characters of
// fileName's name, ident in decimal and ".bmp".
String LibraryBitmapFileName(const String& fileName, TQVXPathPrefix prefix, std::uint16_t ident);

class TQVXBitmapList : public TQVXCustomImageList {
public:
    QVX_CLASS_NAME(TQVXBitmapList)
    explicit TQVXBitmapList(TComponent* owner);

    TQVXBitmapListItem* GetItems(int index) const;
    TQVXBitmapListItem* GetItemByName(const String& name) const;
    // The bitmap of the entry at Index.
    TBitmap* GetItem() const { return GetItems(GetIndex())->GetBitmap(); }
    using TQVXCustomImageList::GetItem;

    TCanvas* BmpCanvas(int index) override;
    TRect ItemRect(int index, int item) override;
    int Dimensions(int index, int tp) override;
    // 1 for an entry with a bitmap, else 0.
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
