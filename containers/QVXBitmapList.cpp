/*
 * Implements bitmap items and the bitmap list. A bitmap item owns a TBitmap that GetBitmap fills
 * on first use from the owning container's source (a container file, a program resource or a
 * path), inside an update that sends no change. Records are written and read through the bitmap
 * item record helpers, and ReadItem leaves the item as it was when building the bitmap fails. The
 * list passes each drawing and query call to the bitmap of the entry at the list index and ignores
 * the image index, since every entry holds one bitmap.
 */
#include <containers/QVXBitmapList.h>

#include <platform/base/Lifetime.h>

namespace qvx {

namespace {

// Returns the index just past the last backslash, slash or colon, or 0 when there is none. For
// "C:\res\abc.dat" it is 7, where "abc.dat" starts.
std::size_t NameStart(const String& fileName) {
    const std::size_t slash = fileName.find_last_of(u"\\/:");
    return slash == String::npos ? 0 : slash + 1;
}

} // namespace

String LibraryBitmapFileName(const String& fileName, TQVXPathPrefix prefix, std::uint16_t ident) {
    const std::size_t start = NameStart(fileName);
    // ppFixed keeps fileName's own folder with a trailing backslash, or no folder when fileName
    // has none; every other prefix uses PathOfPrefix. For fileName "abcdef.dat", ppFixed and ident
    // 12, the result is "abc12.bmp".
    const String folder =
        prefix == ppFixed ? (start == 0 ? String() : IncludeBackslash(fileName.substr(0, start)))
                          : PathOfPrefix(prefix, true);
    return folder + fileName.substr(start, 3) + IntToStr(ident) + u".bmp";
}

// --- TQVXBitmapListItem ----------------------------------------------------------------------

TQVXBitmapListItem::TQVXBitmapListItem(TComponent* owner)
    : TQVXListItem(owner), m_bitmap(std::make_unique<TBitmap>()) {}

TQVXBitmapListItem::~TQVXBitmapListItem() = default;

TBitmap* TQVXBitmapListItem::GetBitmap() {
    const auto* container = dynamic_cast<const TQVXCustomContainer*>(Owner());
    // The bitmap loads only when it is empty and its owner is a container outside loading and
    // design. m_loading stops a nested GetBitmap during the load from starting another load.
    if (m_bitmap->Empty() && container && !container->IsDesigning() && !container->IsLoading() &&
        !m_loading) {
        // One update without a notification: loading is no change the owner made.
        TScopedValue<bool> loading(m_loading, true);
        BeginUpdate();
        // EndUpdate(false) runs on both the success and the failure path, so a failing load still
        // closes the update it opened.
        try {
            LoadOnDemand(*container);
        } catch (...) {
            EndUpdate(false);
            throw;
        }
        EndUpdate(false);
    }
    return m_bitmap.get();
}

void TQVXBitmapListItem::LoadOnDemand(const TQVXCustomContainer& container) {
    // For sdComponent and sdLibResource the bitmap stays empty, so every later GetBitmap comes
    // back here and returns again.
    switch (container.GetSource()) {
    case sdComponent:
    case sdLibResource:
        return;
    case sdFile: {
        const String path = PathOfPrefix(container.GetFilePrefix(), true) + container.GetFileName();
        // A temporary item with no owner receives the file entry. Only its bitmap is copied, so
        // this item's description, ident and pixel format stay as they were.
        TQVXBitmapListItem loaded(nullptr);
        LoadItemFromContainerFile(path, icBitmap, nullptr, loaded, GetIdent());
        m_bitmap->Assign(loaded.m_bitmap.get());
        return;
    }
    case sdAppResource: {
        TBitmap loaded;
        loaded.LoadFromResourceID(::GetModuleHandleW(nullptr), GetIdent());
        m_bitmap->Assign(&loaded);
        return;
    }
    case sdPath: {
        TBitmap loaded;
        loaded.LoadFromFile(
            LibraryBitmapFileName(container.GetFileName(), container.GetFilePrefix(), GetIdent()));
        m_bitmap->Assign(&loaded);
        return;
    }
    }
}

void TQVXBitmapListItem::SetBitmap(const TBitmap* bitmap) {
    m_bitmap->Assign(bitmap);
    Change();
}

void TQVXBitmapListItem::SetPixelFormat(TQVXSavePixelFormat format) {
    if (format == m_pixelFormat)
        return;
    m_pixelFormat = format;
    Change();
}

void TQVXBitmapListItem::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TQVXBitmapListItem*>(source);
    if (!other) {
        TQVXListItem::Assign(source);
        return;
    }
    if (other == this)
        return;
    // The source's Bitmap may load itself on demand.
    TBitmap* bitmap = const_cast<TQVXBitmapListItem*>(other)->GetBitmap();
    // The header fields, the bitmap and the pixel format are all taken inside one update of this
    // item.
    InOneUpdate(*this, [&] {
        AssignCommon(*other);
        m_bitmap->Assign(bitmap);
        m_pixelFormat = other->m_pixelFormat;
    });
}

void TQVXBitmapListItem::FreeData() {
    // The bitmap is replaced by a new empty one, so an item owned by a container loads it again on
    // its next GetBitmap.
    m_bitmap = std::make_unique<TBitmap>();
}

std::uint8_t TQVXBitmapListItem::ItemFlags() const {
    // Returns the inherited flags plus the pixel-format bit (16, 32, 64 or 128, or none for
    // spfDefault). ItemFlagData is added only for a non-empty bitmap.
    std::uint8_t flags = TQVXListItem::ItemFlags() | PixelFormatFlag(m_pixelFormat);
    if (!m_bitmap->Empty())
        flags |= ItemFlagData;
    return flags;
}

void TQVXBitmapListItem::WriteItem(TStream& stream) {
    TQVXBitmapItemRecord record;
    record.Compressed = GetCompressed();
    record.Description = GetDescription();
    record.Ident = GetIdent();
    record.PixelFormat = m_pixelFormat;
    record.Bitmap = PictureOfBitmap(*m_bitmap);
    WriteBitmapItemRecord(stream, record);
}

void TQVXBitmapListItem::ReadItem(TByteReader& reader) {
    // The start position is kept so that a failure after the record is read sends the reader back
    // to the record's first byte.
    const std::size_t start = reader.Position();
    const TQVXBitmapItemRecord record = ReadBitmapItemRecord(reader);
    try {
        // Without a payload the bitmap stays as it was.
        std::unique_ptr<TBitmap> bitmap;
        if (record.HasData) {
            // The new bitmap is built apart and swapped in last. AssignPicture runs before
            // ApplyHeader, so a picture that fails to convert leaves the header, pixel format and
            // bitmap unchanged.
            bitmap = std::make_unique<TBitmap>();
            AssignPicture(*bitmap, record.Bitmap);
        }
        TQVXItemHeader header;
        // The flags are rebuilt from the record's own fields, so the description and ident bits
        // match the values that are applied.
        header.Flags = ItemHeaderFlags(record.Compressed, record.Description, record.Ident);
        header.Description = record.Description;
        header.Ident = record.Ident;
        ApplyHeader(header);
        m_pixelFormat = record.PixelFormat;
        if (bitmap)
            m_bitmap = std::move(bitmap);
    } catch (...) {
        reader.Seek(start);
        throw;
    }
    // Change runs once, after every field is in place.
    Change();
}

void TQVXBitmapListItem::SetParentComponent(TComponent* parent) {
    // A bitmap list that does not hold this item yet adds it. Any other parent, or a list that
    // already holds the item, goes to the inherited handling.
    auto* list = dynamic_cast<TQVXBitmapList*>(parent);
    if (list && list->IndexOf(this) < 0)
        list->Add(this);
    else
        TQVXListItem::SetParentComponent(parent);
}

// --- TQVXBitmapList --------------------------------------------------------------------------

TQVXBitmapList::TQVXBitmapList(TComponent* owner)
    : TQVXCustomImageList(owner, ListItemClass<TQVXBitmapListItem>(), icBitmap) {}

TQVXBitmapListItem* TQVXBitmapList::GetItems(int index) const {
    return static_cast<TQVXBitmapListItem*>(GetItem(index));
}

TQVXBitmapListItem* TQVXBitmapList::GetItemByName(const String& name) const {
    return static_cast<TQVXBitmapListItem*>(GetContentsByName(name));
}

bool TQVXBitmapList::IsInstanceOfClass(const TPersistent* object) const {
    return dynamic_cast<const TQVXBitmapList*>(object) != nullptr;
}

bool TQVXBitmapList::AcceptsItem(const TQVXListItem* item) const {
    return dynamic_cast<const TQVXBitmapListItem*>(item) != nullptr;
}

// Unlike Dimensions and ItemCount, this method, ItemRect and the draw methods do no IsEntry check
// on index.
TCanvas* TQVXBitmapList::BmpCanvas(int index) {
    return &GetItems(index)->GetBitmap()->GetCanvas();
}

TRect TQVXBitmapList::ItemRect(int index, int) {
    const TBitmap* bitmap = GetItems(index)->GetBitmap();
    return TRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
}

int TQVXBitmapList::Dimensions(int index, int tp) {
    // tp 0 gives the width and tp 1 the height. Any other tp, or an index that is no entry, gives
    // 0.
    if (!IsEntry(index) || tp < 0 || tp > 1)
        return 0;
    const TBitmap* bitmap = GetItems(index)->GetBitmap();
    return tp == 0 ? bitmap->GetWidth() : bitmap->GetHeight();
}

int TQVXBitmapList::ItemCount(int index) {
    if (!IsEntry(index))
        return 0;
    return GetItems(index)->GetBitmap()->Empty() ? 0 : 1;
}

bool TQVXBitmapList::IsValidItem(int index, int) {
    return IsEntry(index) && !GetItems(index)->GetBitmap()->Empty();
}

void TQVXBitmapList::GetBitmapItem(int index, int, TBitmap* bitmap) {
    if (bitmap)
        bitmap->Assign(GetItems(index)->GetBitmap());
}

bool TQVXBitmapList::Masked(int) {
    return false;
}

HPALETTE TQVXBitmapList::Palette(int index) {
    return IsEntry(index) ? GetItems(index)->GetBitmap()->GetPalette() : nullptr;
}

TColor TQVXBitmapList::TransparentColor(int index, int) {
    // An index that is no entry gives clWhite, here and in GetColorAtPoint.
    return IsEntry(index) ? GetItems(index)->GetBitmap()->GetTransparentColor() : clWhite;
}

TColor TQVXBitmapList::GetColorAtPoint(TPoint p, int index, int) {
    return IsEntry(index) ? GetItems(index)->GetBitmap()->GetPixel(p.X, p.Y) : clWhite;
}

void TQVXBitmapList::Draw(TCanvas& canvas, int x, int y, int listIndex, int) {
    const TBitmap& bitmap = *GetItems(listIndex)->GetBitmap();
    TRect drawn{};
    // Draws at the bitmap's own size with transparent colour 0 and flags 0, and discards the
    // rectangle DrawBitmapExt reports.
    DrawBitmapExt(canvas, TRect{x, y, x + bitmap.GetWidth(), y + bitmap.GetHeight()}, bitmap, drawn,
                  0, 0);
}

TRect TQVXBitmapList::DrawExt(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags,
                              int listIndex, int) {
    const TBitmap& bitmap = *GetItems(listIndex)->GetBitmap();
    TRect drawn{};
    // Uses the bitmap's own transparent colour and returns the rectangle DrawBitmapExt reports as
    // drawn.
    DrawBitmapExt(canvas, target, bitmap, drawn, bitmap.GetTransparentColor(), flags);
    return drawn;
}

void TQVXBitmapList::ClipDraw(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags,
                              std::int32_t pos, TColor transColor, int listIndex, int) {
    // Unlike DrawExt, this passes on the caller's transColor.
    ClipDrawBitmap(canvas, target, *GetItems(listIndex)->GetBitmap(), transColor, pos, flags);
}

} // namespace qvx
