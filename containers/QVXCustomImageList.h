// The base of the bitmap and image lists (Windows only): a platform image list by type, so it
// can stand where one is expected, that keeps its own items instead of the platform's images.
//
//   TQVXCustomImageList   the items and the container's list operations, streams and files;
//                         its own update counter and change notification; and the uniform
//                         query and drawing interface that controls use whatever the list's
//                         kind (an entry is chosen by its list index, an image within an entry
//                         by its item index)
//   PictureOfBitmap       a platform bitmap as a portable picture (through its BMP form)
//   AssignPicture         a portable picture into a platform bitmap
#pragma once

#include <containers/QVXCustomContainer.h>
#include <containers/QVXPicture.h>
#include <core/QVXCustomComponent.h>
#include <platform/graphics/ImageList.h>
#include <themes/QVXGraphics.h>

namespace qvx {

TQVXPicture PictureOfBitmap(const TBitmap& bitmap);
// An empty picture empties the bitmap; monochrome makes it a monochrome mask.
void AssignPicture(TBitmap& bitmap, const TQVXPicture& picture, bool monochrome = false);

class TQVXCustomImageList : public TImageList, public IQVXComponent {
public:
    QVX_CLASS_NAME(TQVXCustomImageList)
    TQVXCustomImageList(TComponent* owner, TQVXListItemFactory itemClass,
                        TQVXListItemClassType listType);
    ~TQVXCustomImageList() override;

    // The list's own counter: EndUpdate closes one level and, at 0 with notify set, notifies.
    void BeginUpdate() noexcept { ++m_updateCount; }
    void EndUpdate(bool notify);
    bool IsUpdating() const noexcept { return m_updateCount != 0; }
    // OnChange, unless updating or being destroyed.
    void Change();

    // Loading and designing, as the containers have them.
    bool IsLoading() const noexcept { return m_loading; }
    void BeginLoading() noexcept { m_loading = true; }
    virtual void Loaded() { m_loading = false; }
    bool IsDesigning() const noexcept { return m_designing; }
    void SetDesigning(bool designing) noexcept { m_designing = designing; }

    // Stored settings; the lists do not apply them to their items.
    bool GetDefaultCompressed() const noexcept { return m_defaultCompressed; }
    void SetDefaultCompressed(bool value) noexcept { m_defaultCompressed = value; }
    TQVXSavePixelFormat GetDefaultPixelFormat() const noexcept { return m_defaultPixel; }
    void SetDefaultPixelFormat(TQVXSavePixelFormat value) noexcept { m_defaultPixel = value; }
    TQVXPathPrefix GetFilePrefix() const noexcept { return m_prefix; }
    void SetFilePrefix(TQVXPathPrefix prefix);
    TQVXContainerSource GetSource() const noexcept { return m_source; }
    // A new source drops every item's data first (unless loading), then notifies.
    void SetSource(TQVXContainerSource source);
    const String& GetFileName() const noexcept { return m_fileName; }
    void SetFileName(const String& fileName) { m_fileName = fileName; }
    TQVXListItemClassType GetListType() const noexcept { return m_listType; }

    // The entry the list's Item property stands for. A value not below Count raises
    // EInvalidGraphicOperation "List index out of bounds (%d)".
    int GetIndex() const noexcept { return m_index; }
    void SetIndex(int index);

    int GetCount() const noexcept { return m_list.Count(); }
    virtual bool GetEmpty() const { return m_list.Empty(); }
    // EListError outside 0..Count - 1.
    virtual TQVXListItem* GetItem(int index) const { return m_list.Get(index); }
    TQVXListItem* GetContents(int index) const { return GetItem(index); }
    TQVXListItem* GetContentsByName(const String& name) const { return m_list.ByName(name); }

    // The container's list operations; each sends one change notification.
    virtual int Add(TQVXListItem* item = nullptr);
    void Insert(int index, TQVXListItem* item = nullptr);
    void Delete(int index);
    void Clear();
    void Move(int oldIndex, int newIndex);
    int IndexOf(const TQVXListItem* item) const { return m_list.IndexOf(item); }
    void AddList(const TQVXCustomImageList& other);
    // From a list of this class (or one it derives from): the items and DefaultCompressed.
    void Assign(const TPersistent* source) override;

    // Streams and files as the containers have them; loading goes into new items that replace
    // the old ones only when every record was read.
    virtual void ReadList(TStream& stream, bool withIndex);
    virtual void WriteList(TStream& stream, bool withIndex);
    void SaveToStream(TStream& stream) { WriteList(stream, false); }
    void LoadFromStream(TStream& stream) { ReadList(stream, false); }
    void SaveToFile(const String& fileName);
    void LoadFromFile(const String& fileName);
    void GetChildren(const std::function<void(TComponent*)>& proc) const;

    // The uniform interface (index: the entry; item: the image within it).
    virtual TCanvas* BmpCanvas(int index) = 0;
    virtual TRect ItemRect(int index, int item) = 0;
    // tp 0 the width, 1 the height; 0 for an entry past the end or another tp.
    virtual int Dimensions(int index, int tp) = 0;
    virtual int ItemCount(int index) = 0;
    virtual bool IsValidItem(int index, int item) = 0;
    virtual void GetBitmapItem(int index, int item, TBitmap* bitmap) = 0;
    virtual bool Masked(int index) = 0;
    virtual HPALETTE Palette(int index) = 0;
    virtual TColor TransparentColor(int index, int item) = 0;
    virtual TColor GetColorAtPoint(TPoint p, int index, int item) = 0;
    virtual void Draw(TCanvas& canvas, int x, int y, int listIndex, int index) = 0;
    virtual TRect DrawExt(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags, int listIndex,
                          int index) = 0;
    virtual void ClipDraw(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags,
                          std::int32_t pos, TColor transColor, int listIndex, int index) = 0;

protected:
    // Whether object is an instance of this list's (most derived) class.
    virtual bool IsInstanceOfClass(const TPersistent* object) const;
    virtual bool AcceptsItem(const TQVXListItem* item) const;
    void Notification(TComponent* component, TOperation operation) override;
    // Whether index names an entry.
    bool IsEntry(int index) const noexcept { return index >= 0 && index < GetCount(); }

private:
    TQVXListItemClassType m_listType;
    TQVXItemList m_list;
    std::uint16_t m_updateCount = 0;
    bool m_defaultCompressed = false;
    TQVXPathPrefix m_prefix = ppProgram;
    TQVXContainerSource m_source = sdComponent;
    String m_fileName;
    int m_index = 0;
    TQVXSavePixelFormat m_defaultPixel = spfDefault;
    bool m_loading = false;
    bool m_designing = false;
};

} // namespace qvx
