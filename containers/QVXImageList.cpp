/*
 * Implements the image-list item and the concrete list. Each item keeps its images side by side in
 * one colour strip and, when masked, a matching monochrome mask strip of the same height. m_cells
 * holds each image's x offset and m_used the width filled, while the strips grow ahead of use
 * through GrownStripWidth. Insert, Delete and Move shift strip regions with BitBlt and rebuild the
 * offsets. Records go through ToRecord and FromRecord, which builds the new strips before it
 * touches the item. TQVXImageList forwards the uniform query and drawing interface to the item at
 * a list index.
 */
#include <containers/QVXImageList.h>

#include <algorithm>

namespace qvx {

namespace {

// A flag bit ORed onto the transparent colour that DrawExt passes to DrawCanvasRegion.
constexpr TColor PaletteRelative = 0x02000000;

[[noreturn]] void InvalidImageSize() {
    throw EInvalidGraphicOperation(u"Invalid image size");
}

HDC DcOf(const TBitmap& bitmap) {
    // Each bitmap's canvas supplies the device context that the raw BitBlt and PatBlt calls draw
    // through.
    return bitmap.GetCanvas().GetHandle();
}

// A new strip: the image strip a colour DIB, the mask strip a monochrome bitmap.
std::unique_ptr<TBitmap> NewStrip(bool monochrome, int width, int height) {
    auto strip = std::make_unique<TBitmap>();
    // Monochrome is set before the size, so the strip is created as a 1-bit bitmap; a width of 0
    // gives an empty strip of the given height.
    if (monochrome)
        strip->SetMonochrome(true);
    else
        strip->SetPixelFormat(pf24bit);
    strip->SetSize(width, height);
    return strip;
}

// width × height at (sx, 0) of source, as a bitmap of its own of the same kind.
std::unique_ptr<TBitmap> CutRegion(const TBitmap& source, int sx, int width, int height) {
    auto part = NewStrip(source.GetMonochrome(), width, height);
    // A zero-size region skips the blit and gives an empty bitmap of that size.
    if (width > 0 && height > 0)
        ::BitBlt(DcOf(*part), 0, 0, width, height, DcOf(source), sx, 0, SRCCOPY);
    return part;
}

// width × height from (sx, 0) of source to (dx, 0) of target. Through a copy when both are
// the same strip, so overlapping regions move whole.
void CopyRegion(TBitmap& target, int dx, const TBitmap& source, int sx, int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    if (&target == &source) {
        const auto part = CutRegion(source, sx, width, height);
        ::BitBlt(DcOf(target), dx, 0, width, height, DcOf(*part), 0, 0, SRCCOPY);
        return;
    }
    // A colour picture going into a monochrome mask: white stays white, the rest is black.
    const HDC from = DcOf(source);
    // The old background colour is put back afterwards, so the source DC is left as it was found.
    const COLORREF oldBk = ::SetBkColor(from, RGB(255, 255, 255));
    ::BitBlt(DcOf(target), dx, 0, width, height, from, sx, 0, SRCCOPY);
    ::SetBkColor(from, oldBk);
}

void FillRegion(TBitmap& target, int x, int width, int height, DWORD rop) {
    ::PatBlt(DcOf(target), x, 0, width, height, rop);
}

// The target DC's colours for copying a monochrome mask onto colour pixels: black text and a
// white background, so white stays white and black stays black; restored when done.
class TMaskColours {
public:
    // The previous colours are captured by the member initialisers, in declaration order, so that
    // the destructor can restore them.
    explicit TMaskColours(HDC dc)
        : m_dc(dc), m_text(::SetTextColor(dc, RGB(0, 0, 0))),
          m_back(::SetBkColor(dc, RGB(255, 255, 255))) {}
    ~TMaskColours() {
        ::SetTextColor(m_dc, m_text);
        ::SetBkColor(m_dc, m_back);
    }
    // Copying is deleted so that the old colours are restored exactly once.
    TMaskColours(const TMaskColours&) = delete;
    TMaskColours& operator=(const TMaskColours&) = delete;

private:
    HDC m_dc;
    COLORREF m_text;
    COLORREF m_back;
};

} // namespace

// --- TQVXImageListItem -----------------------------------------------------------------------

TQVXImageListItem::TQVXImageListItem(TComponent* owner)
    : TQVXListItem(owner), m_image(NewStrip(false, 0, 16)), m_mask(NewStrip(true, 0, 16)) {}

TQVXImageListItem::~TQVXImageListItem() = default;

std::unique_ptr<TQVXImageListItem> TQVXImageListItem::CreateSize(int width, int height) {
    // The sizes are stored before the check; if the size is invalid, the throw frees the item
    // through the unique_ptr. For example, CreateSize(16, 0) raises "Invalid image size".
    auto item = std::make_unique<TQVXImageListItem>(nullptr);
    item->m_width = width;
    item->m_height = height;
    if (width <= 0 || height <= 0)
        InvalidImageSize();
    // This rebuilds both strips at the requested height, because the constructor made them 16
    // pixels high.
    item->EmptyStrips();
    return item;
}

void TQVXImageListItem::SetWidth(int width) {
    // A non-positive width is ignored without raising; a real change empties the item, because the
    // old cells no longer fit.
    if (width == m_width || width <= 0)
        return;
    m_width = width;
    Clear();
    Change();
}

void TQVXImageListItem::SetHeight(int height) {
    if (height == m_height || height <= 0)
        return;
    m_height = height;
    Clear();
    Change();
}

void TQVXImageListItem::EmptyStrips() {
    m_image = NewStrip(false, 0, m_height);
    m_mask = NewStrip(true, 0, m_height);
    m_used = 0;
    m_cells.clear();
}

void TQVXImageListItem::Clear() {
    EmptyStrips();
}

void TQVXImageListItem::SetMasked(bool masked) {
    if (masked == m_masked)
        return;
    if (masked) {
        // A new mask is opaque: the images show as they are until masks are given.
        auto mask = NewStrip(true, m_image->GetWidth(), m_height);
        FillRegion(*mask, 0, mask->GetWidth(), m_height, BLACKNESS);
        m_mask = std::move(mask);
    } else {
        // Unmasking drops the mask strip to zero width.
        m_mask = NewStrip(true, 0, m_height);
    }
    m_masked = masked;
    // Cell offsets are recomputed as i × width, so with 16-wide images cell 3 starts at x = 48.
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i] = static_cast<std::uint16_t>(i * std::size_t(m_width));
    Change();
}

void TQVXImageListItem::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount())
        throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

bool TQVXImageListItem::CheckImage(const TBitmap* picture) const {
    // A null picture returns false so that callers skip it quietly. A picture of the wrong height,
    // or whose width is not a whole multiple of the cell width, throws: with 16-wide cells, a
    // width of 48 passes and 40 throws.
    if (!picture)
        return false;
    if (picture->GetHeight() != m_height || picture->GetWidth() <= 0 ||
        picture->GetWidth() % m_width != 0)
        InvalidImageSize();
    return true;
}

void TQVXImageListItem::GrowStrips(int width) {
    // Strips never shrink here; a request at or below the current width does nothing.
    if (m_image->GetWidth() >= width)
        return;
    // Both strips are grown before either is kept, so a failure leaves the item whole.
    auto image = NewStrip(false, width, m_height);
    // The new strip takes the current strip's pixel format rather than NewStrip's 24-bit one.
    image->SetPixelFormat(m_image->GetPixelFormat());
    CopyRegion(*image, 0, *m_image, 0, m_image->GetWidth(), m_height);
    std::unique_ptr<TBitmap> mask;
    if (m_masked) {
        mask = NewStrip(true, width, m_height);
        CopyRegion(*mask, 0, *m_mask, 0, m_mask->GetWidth(), m_height);
    }
    m_image = std::move(image);
    // An unmasked item keeps its empty mask strip.
    if (mask)
        m_mask = std::move(mask);
}

int TQVXImageListItem::AppendCell() {
    // GrownStripWidth works out the width the strips must reach for one more cell, from the
    // current width, the used width, the cell width and m_allocBy.
    GrowStrips(GrownStripWidth(m_image->GetWidth(), m_used, m_width, m_allocBy, 1));
    const int index = GetCount();
    // The new cell's offset is the used width before it, so the third 16-wide cell gets offset 32.
    m_cells.push_back(static_cast<std::uint16_t>(m_used));
    m_used += m_width;
    return index;
}

int TQVXImageListItem::Add(const TBitmap* image, const TBitmap* mask) {
    // With neither bitmap, an empty cell is appended, and whatever the strip already held there
    // becomes its image.
    if (!image && !mask) {
        const int index = AppendCell();
        Change();
        return index;
    }
    // A null image returns -1 with nothing appended, even when a mask is given.
    if (!CheckImage(image))
        return -1;
    // The mask is checked only on a masked item; a mask passed to an unmasked item is ignored.
    if (m_masked && mask)
        CheckImage(mask);
    int index = -1;
    InOneUpdate(*this, [&] {
        // AppendCell itself does not notify; the Change in Replace covers the new cell.
        index = AppendCell();
        Replace(index, image, mask);
    });
    return index;
}

int TQVXImageListItem::AddMasked(const TBitmap* image, TColor maskColor) {
    if (!CheckImage(image))
        return -1;
    // Without a mask strip, maskColor plays no part and the image is added as it is.
    if (!m_masked)
        return Add(image, nullptr);
    TBitmap mask;
    TBitmap copy;
    // The image is split by maskColor into a mask and a copy, and both are then added as one cell.
    CreateMaskedImageFromBitmap(*image, &mask, &copy, maskColor);
    return Add(&copy, &mask);
}

void TQVXImageListItem::Replace(int index, const TBitmap* image, const TBitmap* mask) {
    CheckIndex(index);
    if (!CheckImage(image))
        return;
    if (m_masked && mask)
        CheckImage(mask);
    // x is the cell's left edge; only the first m_width columns of the image are copied, starting
    // at its x 0.
    const int x = m_cells[std::size_t(index)];
    CopyRegion(*m_image, x, *image, 0, m_width, m_height);
    if (m_masked) {
        if (mask) {
            m_mask->SetMonochrome(true);
            CopyRegion(*m_mask, x, *mask, 0, m_width, m_height);
        } else {
            // A masked item given no mask gets an opaque mask cell, as a new mask would.
            FillRegion(*m_mask, x, m_width, m_height, BLACKNESS);
        }
    }
    Change();
}

void TQVXImageListItem::ReplaceMasked(int index, const TBitmap* image, TColor maskColor) {
    if (!CheckImage(image))
        return;
    if (!m_masked) {
        Replace(index, image, nullptr);
        return;
    }
    TBitmap mask;
    TBitmap copy;
    CreateMaskedImageFromBitmap(*image, &mask, &copy, maskColor);
    Replace(index, &copy, &mask);
}

void TQVXImageListItem::Insert(int index, const TBitmap* image, const TBitmap* mask) {
    // An index at or past the end appends instead; a negative index reaches CheckIndex and throws.
    if (index >= GetCount()) {
        Add(image, mask);
        return;
    }
    CheckIndex(index);
    if (!CheckImage(image))
        return;
    if (m_masked && mask)
        CheckImage(mask);
    InOneUpdate(*this, [&] {
        // A cell is appended first to make room, then everything from x to the old end shifts
        // right by one cell. With three 16-wide cells and an insert at index 1: x = 16, m_used
        // becomes 64 and moving = 64 − 16 − 16 = 32, so columns 16..47 go to 32..63.
        AppendCell();
        const int x = m_cells[std::size_t(index)];
        const int moving = m_used - m_width - x;
        CopyRegion(*m_image, x + m_width, *m_image, x, moving, m_height);
        if (m_masked)
            CopyRegion(*m_mask, x + m_width, *m_mask, x, moving, m_height);
        for (std::size_t i = std::size_t(index); i < m_cells.size(); ++i)
            m_cells[i] = static_cast<std::uint16_t>(i * std::size_t(m_width));
        Replace(index, image, mask);
    });
}

void TQVXImageListItem::InsertMasked(int index, const TBitmap* image, TColor maskColor) {
    if (!CheckImage(image))
        return;
    if (!m_masked) {
        Insert(index, image, nullptr);
        return;
    }
    TBitmap mask;
    TBitmap copy;
    CreateMaskedImageFromBitmap(*image, &mask, &copy, maskColor);
    Insert(index, &copy, &mask);
}

void TQVXImageListItem::Delete(int index) {
    // An index past the end is ignored, while a negative one throws in CheckIndex.
    if (index >= GetCount())
        return;
    CheckIndex(index);
    // A full strip gets its spare cells back first, as appending would give them.
    if (m_image->GetWidth() == m_used)
        GrowStrips(m_used + m_allocBy * m_width);
    // Everything to the right of the cell shifts left by one cell. With four 16-wide cells and a
    // delete at index 1: x = 16, m_used becomes 48 and moving = 32, so columns 32..63 go to
    // 16..47.
    const int x = m_cells[std::size_t(index)];
    m_used -= m_width;
    const int moving = m_used - x;
    CopyRegion(*m_image, x, *m_image, x + m_width, moving, m_height);
    if (m_masked)
        CopyRegion(*m_mask, x, *m_mask, x + m_width, moving, m_height);
    m_cells.erase(m_cells.begin() + index);
    for (std::size_t i = std::size_t(index); i < m_cells.size(); ++i)
        m_cells[i] = static_cast<std::uint16_t>(m_cells[i] - m_width);
    Change();
}

void TQVXImageListItem::Move(int oldIndex, int newIndex) {
    if (oldIndex == newIndex)
        return;
    CheckIndex(oldIndex);
    CheckIndex(newIndex);
    const int x = m_cells[std::size_t(oldIndex)];
    // The cell is cut out before Delete, because Delete overwrites its pixels.
    const auto image = CutRegion(*m_image, x, m_width, m_height);
    std::unique_ptr<TBitmap> mask;
    if (m_masked)
        mask = CutRegion(*m_mask, x, m_width, m_height);
    InOneUpdate(*this, [&] {
        // After Delete, the indices above oldIndex drop by one, so newIndex counts in the shorter
        // list; a newIndex that is now at the end appends.
        Delete(oldIndex);
        Insert(newIndex, image.get(), mask.get());
    });
}

void TQVXImageListItem::AddImages(const TQVXImageListItem& other) {
    // Both items must share the cell size; an empty source adds nothing.
    if (other.m_width != m_width || other.m_height != m_height)
        InvalidImageSize();
    if (other.GetEmpty())
        return;
    // The sum is computed in 64 bits, so a large count cannot overflow before the QVXMaxStripWidth
    // check.
    const std::int64_t used = std::int64_t(m_used) + std::int64_t(other.GetCount()) * m_width;
    if (used > QVXMaxStripWidth)
        throw EInvalidGraphicOperation(u"Too many images");
    InOneUpdate(*this, [&] {
        GrowStrips(int(used));
        const int width = other.GetCount() * m_width;
        CopyRegion(*m_image, m_used, *other.m_image, 0, width, m_height);
        // Masks are copied only when both items are masked; a masked item taking unmasked images
        // gets opaque mask cells.
        if (m_masked && other.m_masked)
            CopyRegion(*m_mask, m_used, *other.m_mask, 0, width, m_height);
        else if (m_masked)
            FillRegion(*m_mask, m_used, width, m_height, BLACKNESS);
        for (int i = 0; i < other.GetCount(); ++i)
            m_cells.push_back(static_cast<std::uint16_t>(m_cells.size() * std::size_t(m_width)));
        // m_used is raised last, because the copies above target the old m_used.
        m_used = int(used);
    });
}

void TQVXImageListItem::InsertImages(int index, const TQVXImageListItem& other) {
    if (other.m_width != m_width || other.m_height != m_height)
        InvalidImageSize();
    // The limit is checked for all images before the first goes in.
    GrownStripWidth(m_image->GetWidth(), m_used, m_width, m_allocBy, other.GetCount());
    InOneUpdate(*this, [&] {
        // The images are inserted last first at the same index, so they end up in their original
        // order starting at index.
        for (int i = other.GetCount() - 1; i >= 0; --i) {
            TBitmap image;
            other.GetBitmap(i, &image);
            if (m_masked && other.m_masked) {
                TBitmap mask;
                other.GetMaskBitmap(i, &mask);
                Insert(index, &image, &mask);
            } else if (m_masked) {
                // When the source has no mask, one is derived from each image's transparent
                // colour, its bottom-left pixel.
                InsertMasked(index, &image, other.TransparentColor(i));
            } else {
                Insert(index, &image, nullptr);
            }
        }
    });
}

void TQVXImageListItem::GetBitmap(int index, TBitmap* bitmap) const {
    // A null target is ignored; GetMaskBitmap also leaves the target untouched when the item is
    // unmasked.
    if (!bitmap)
        return;
    CheckIndex(index);
    bitmap->Assign(CutRegion(*m_image, m_cells[std::size_t(index)], m_width, m_height).get());
}

void TQVXImageListItem::GetMaskBitmap(int index, TBitmap* bitmap) const {
    if (!bitmap || !m_masked)
        return;
    CheckIndex(index);
    bitmap->Assign(CutRegion(*m_mask, m_cells[std::size_t(index)], m_width, m_height).get());
}

TRect TQVXImageListItem::GetImageRect(int index) const {
    CheckIndex(index);
    const int x = m_cells[std::size_t(index)];
    return TRect{x, 0, x + m_width, m_height};
}

TColor TQVXImageListItem::TransparentColor(int index) const {
    CheckIndex(index);
    // The transparent colour is the cell's bottom-left pixel, at column x and row height − 1.
    return m_image->GetPixel(m_cells[std::size_t(index)], m_height - 1);
}

TColor TQVXImageListItem::GetColorAtPoint(TPoint p, int index) const {
    CheckIndex(index);
    // p is relative to the cell's top-left corner.
    return m_image->GetPixel(m_cells[std::size_t(index)] + p.X, p.Y);
}

void TQVXImageListItem::MaskedCopy(HDC dc, int x, int y, int index) const {
    // Index is not checked here; Draw checks it before calling. ANDing the mask blackens the
    // target where the mask is black and keeps it where the mask is white. ORing the image then
    // paints the image into the blackened area. The background shows through only where the mask
    // is white and the image is black.
    const int cell = m_cells[std::size_t(index)];
    const TMaskColours colours(dc);
    ::BitBlt(dc, x, y, m_width, m_height, DcOf(*m_mask), cell, 0, SRCAND);
    ::BitBlt(dc, x, y, m_width, m_height, DcOf(*m_image), cell, 0, SRCPAINT);
}

void TQVXImageListItem::Draw(TCanvas& canvas, int x, int y, int index) {
    CheckIndex(index);
    const int cell = m_cells[std::size_t(index)];
    const TRect target{x, y, x + m_width, y + m_height};
    if (!m_masked) {
        canvas.CopyRect(target, m_image->GetCanvas(), TRect{cell, 0, cell + m_width, m_height});
        return;
    }
    // itMask draws the mask itself, in black and white, instead of the image.
    if (m_imageType == itMask) {
        const HDC dc = canvas.GetHandle();
        const TMaskColours colours(dc);
        ::BitBlt(dc, x, y, m_width, m_height, DcOf(*m_mask), cell, 0, SRCCOPY);
        return;
    }
    const bool blended = m_drawingStyle == dsFocus || m_drawingStyle == dsSelected;
    // dsTransparent, and dsNormal with no background colour, draw through the mask straight onto
    // the canvas; every other style is composed off-screen.
    if (m_drawingStyle == dsTransparent || (m_drawingStyle == dsNormal && m_bkColor == clNone)) {
        MaskedCopy(canvas.GetHandle(), x, y, index);
        return;
    }
    // The cell is drawn over m_bkColor in a 24-bit work bitmap, then blended and copied to the
    // canvas as one rectangle.
    TBitmap work;
    work.SetPixelFormat(pf24bit);
    FillBitmap(&work, TRect{0, 0, m_width, m_height}, m_bkColor);
    MaskedCopy(DcOf(work), 0, 0, index);
    if (blended && m_blendColor != clNone) {
        // dsSelected: a checkerboard whose top-left pixel keeps its colour; dsFocus: every
        // pixel but those with both coordinates odd.
        for (int row = 0; row < m_height; ++row)
            for (int column = 0; column < m_width; ++column) {
                // For dsSelected, pixel (1,0) is painted and (1,1) keeps its colour; for dsFocus
                // only pixels such as (1,1), (3,1) and (1,3) keep theirs.
                const bool paint = m_drawingStyle == dsSelected ? ((column ^ row) & 1) != 0
                                                                : (column % 2 == 0 || row % 2 == 0);
                if (paint)
                    work.SetPixel(column, row, m_blendColor);
            }
    }
    canvas.CopyRect(target, work.GetCanvas(), TRect{0, 0, m_width, m_height});
}

TRect TQVXImageListItem::DrawExt(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags,
                                 int index) {
    // GetImageRect both checks the index and gives the cell's source rectangle within the strip.
    const TRect cell = GetImageRect(index);
    TRect drawn{};
    // A masked item passes the mask canvas with dfMasked; an unmasked one passes its cell's
    // transparent colour marked with PaletteRelative.
    if (m_masked)
        DrawCanvasRegion(canvas, target, &m_image->GetCanvas(), drawn, &m_mask->GetCanvas(),
                         nullptr, 0, TQVXDrawFlags(flags | dfMasked), cell);
    else
        DrawCanvasRegion(canvas, target, &m_image->GetCanvas(), drawn, nullptr, nullptr,
                         TransparentColor(index) | PaletteRelative, flags, cell);
    return drawn;
}

void TQVXImageListItem::ClipDraw(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags,
                                 std::int32_t pos, TColor transColor, int index) {
    const TRect cell = GetImageRect(index);
    // This works as DrawExt does, except that an unmasked item's transparent colour comes from the
    // caller.
    if (m_masked)
        ClipDrawCanvas(canvas, target, &m_image->GetCanvas(), &m_mask->GetCanvas(), 0, pos,
                       TQVXDrawFlags(flags | dfMasked), cell);
    else
        ClipDrawCanvas(canvas, target, &m_image->GetCanvas(), nullptr, transColor, pos, flags,
                       cell);
}

bool TQVXImageListItem::LoadFromBitmap(const String& fileName, int count, bool masked) {
    TMemoryStream file;
    file.LoadFromFile(fileName);
    TQVXPicture picture;
    try {
        picture =
            ReadBMP(std::span<const std::uint8_t>(file.Memory(), std::size_t(file.GetSize())));
    } catch (const EQVXInvalidBitmap&) {
        throw EInvalidGraphic(u"Cannot open file %s: " + fileName);
    }
    // Only the strips, size and count come from the picture; the fields set below keep this item's
    // current settings.
    TQVXImageListItemRecord record = ImageStripFromBitmap(picture, count, masked, fileName);
    record.Compressed = GetCompressed();
    record.Ident = GetIdent();
    record.PixelFormat = m_pixelFormat;
    record.AllocBy = m_allocBy;
    FromRecord(record);
    return true;
}

void TQVXImageListItem::SaveToFile(const String& fileName) {
    TMemoryStream file;
    WriteImageItemFile(file, ToRecord());
    file.SaveToFile(fileName);
}

void TQVXImageListItem::LoadFromFile(const String& fileName) {
    TMemoryStream file;
    file.LoadFromFile(fileName);
    FromRecord(ReadImageItemFile(
        std::span<const std::uint8_t>(file.Memory(), std::size_t(file.GetSize())), ClassName()));
}

void TQVXImageListItem::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TQVXImageListItem*>(source);
    // Any other kind of source goes to the base item's Assign. Assigning an item to itself does
    // nothing, which matters because Clear below would also empty the source.
    if (!other) {
        TQVXListItem::Assign(source);
        return;
    }
    if (other == this)
        return;
    InOneUpdate(*this, [&] {
        AssignCommon(*other);
        m_pixelFormat = other->m_pixelFormat;
        m_allocBy = other->m_allocBy;
        m_bkColor = other->m_bkColor;
        m_blendColor = other->m_blendColor;
        m_drawingStyle = other->m_drawingStyle;
        m_height = other->m_height;
        m_imageType = other->m_imageType;
        m_masked = other->m_masked;
        m_shareImages = other->m_shareImages;
        m_width = other->m_width;
        // The cell size is copied before Clear, so the new empty strips get the source's height
        // and AddImages finds matching sizes.
        Clear();
        AddImages(*other);
        Change();
    });
}

std::uint8_t TQVXImageListItem::ItemFlags() const {
    return TQVXListItem::ItemFlags() | PixelFormatFlag(m_pixelFormat);
}

TQVXImageListItemRecord TQVXImageListItem::ToRecord() const {
    TQVXImageListItemRecord record;
    record.Compressed = GetCompressed();
    record.Description = GetDescription();
    record.Ident = GetIdent();
    record.PixelFormat = m_pixelFormat;
    record.Height = m_height;
    record.Width = m_width;
    record.AllocBy = m_allocBy;
    record.Masked = m_masked;
    record.Count = GetCount();
    // An empty item stores no pictures, even if its strips have spare width.
    if (record.Count > 0) {
        record.Image = PictureOfBitmap(*m_image);
        if (m_masked)
            record.Mask = PictureOfBitmap(*m_mask);
    }
    return record;
}

void TQVXImageListItem::FromRecord(const TQVXImageListItemRecord& record) {
    // The strips are made first; the item changes only once they are ready.
    auto image = NewStrip(false, 0, record.Height);
    auto mask = NewStrip(true, 0, record.Height);
    if (record.Count > 0) {
        AssignPicture(*image, record.Image);
        if (record.Masked)
            AssignPicture(*mask, record.Mask, true);
    }
    if (record.Masked && mask->GetWidth() < image->GetWidth()) {
        // Cells past the stored ones have no mask yet: opaque.
        auto wide = NewStrip(true, image->GetWidth(), record.Height);
        FillRegion(*wide, 0, wide->GetWidth(), record.Height, BLACKNESS);
        CopyRegion(*wide, 0, *mask, 0, mask->GetWidth(), record.Height);
        mask = std::move(wide);
    }
    // The offsets are contiguous: cell i starts at i × Width.
    std::vector<std::uint16_t> cells(std::size_t(record.Count));
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<std::uint16_t>(i * std::size_t(record.Width));
    // The fields switch only after the strips are built, so a failure while loading the pictures
    // above leaves the item as it was.
    InOneUpdate(*this, [&] {
        TQVXItemHeader header;
        header.Flags = ItemHeaderFlags(record.Compressed, record.Description, record.Ident);
        header.Description = record.Description;
        header.Ident = record.Ident;
        ApplyHeader(header);
        m_pixelFormat = record.PixelFormat;
        m_height = record.Height;
        m_width = record.Width;
        m_allocBy = record.AllocBy;
        m_masked = record.Masked;
        m_image = std::move(image);
        m_mask = std::move(mask);
        m_cells = std::move(cells);
        // m_used covers only the stored cells; any strip width beyond Count × Width stays spare.
        m_used = record.Count * record.Width;
        Change();
    });
}

void TQVXImageListItem::WriteItem(TStream& stream) {
    WriteImageListItemRecord(stream, ToRecord());
}

void TQVXImageListItem::ReadItem(TByteReader& reader) {
    const std::size_t start = reader.Position();
    const TQVXImageListItemRecord record = ReadImageListItemRecord(reader);
    // If FromRecord fails, the reader is set back to where the record began before the error
    // passes on.
    try {
        FromRecord(record);
    } catch (...) {
        reader.Seek(start);
        throw;
    }
}

void TQVXImageListItem::ReadOldBitmap(TStream& stream) {
    // This reads the Bitmap property: a 32-bit count, then the image strip and, for a masked item,
    // the mask strip, measured against the item's current width and height.
    ReadFromStream(stream, [&](TByteReader& reader) {
        const std::size_t start = reader.Position();
        try {
            if (!reader.CanRead(4))
                throw EQVXContainerError(u"the image count of the Bitmap property is cut off");
            const std::int32_t count = reader.I32();
            TQVXImageListItemRecord record = ToRecord();
            // A negative count is refused, and so is a count whose total width, worked out in 64
            // bits, exceeds QVXMaxStripWidth.
            if (count < 0 || std::int64_t(count) * m_width > QVXMaxStripWidth)
                throw EQVXContainerError(u"the Bitmap property's image count " + IntToStr(count));
            record.Count = count;
            record.Image = TQVXPicture();
            record.Mask = TQVXPicture();
            if (count > 0) {
                record.Image = ReadBitmapData(reader, GetCompressed());
                if (m_masked)
                    record.Mask = ReadBitmapData(reader, GetCompressed());
                // Each strip must hold at least count cells at full height; wider or taller strips
                // are accepted.
                if (record.Image.Width() < count * m_width || record.Image.Height() < m_height ||
                    (m_masked &&
                     (record.Mask.Width() < count * m_width || record.Mask.Height() < m_height)))
                    throw EQVXContainerError(u"the Bitmap property's strips are smaller than " +
                                             IntToStr(count) + u" cells");
            }
            FromRecord(record);
        } catch (...) {
            reader.Seek(start);
            throw;
        }
    });
}

void TQVXImageListItem::DefineBinaryProperties(TQVXBinaryProperties& properties) {
    TQVXListItem::DefineBinaryProperties(properties);
    // The Bitmap property is given a reader and no writer, so it is only read.
    properties.push_back(
        {u"Bitmap", [this](TStream& stream) { ReadOldBitmap(stream); }, nullptr, false});
}

void TQVXImageListItem::SetParentComponent(TComponent* parent) {
    auto* list = dynamic_cast<TQVXImageList*>(parent);
    // When the parent is an image list that does not yet hold this item, the item adds itself; any
    // other parent goes to the base item.
    if (list && list->IndexOf(this) < 0)
        list->Add(this);
    else
        TQVXListItem::SetParentComponent(parent);
}

// --- TQVXImageList ---------------------------------------------------------------------------

TQVXImageList::TQVXImageList(TComponent* owner)
    : TQVXCustomImageList(owner, ListItemClass<TQVXImageListItem>(), icImageList) {}

TQVXImageListItem* TQVXImageList::GetItems(int index) const {
    // The cast relies on AcceptsItem admitting only image-list items.
    return static_cast<TQVXImageListItem*>(GetItem(index));
}

TQVXImageListItem* TQVXImageList::GetItemByName(const String& name) const {
    return static_cast<TQVXImageListItem*>(GetContentsByName(name));
}

void TQVXImageList::Assign(const TPersistent* source) {
    TQVXCustomImageList::Assign(source);
    // Beyond the base Assign, copying from another image list also takes its default pixel format
    // and resets the index to 0.
    if (const auto* other = dynamic_cast<const TQVXImageList*>(source); other && other != this) {
        SetDefaultPixelFormat(other->GetDefaultPixelFormat());
        SetIndex(0);
    }
}

bool TQVXImageList::IsInstanceOfClass(const TPersistent* object) const {
    return dynamic_cast<const TQVXImageList*>(object) != nullptr;
}

bool TQVXImageList::AcceptsItem(const TQVXListItem* item) const {
    return dynamic_cast<const TQVXImageListItem*>(item) != nullptr;
}

TCanvas* TQVXImageList::BmpCanvas(int index) {
    return &GetItems(index)->GetImageBitmap().GetCanvas();
}

TRect TQVXImageList::ItemRect(int index, int item) {
    return GetItems(index)->GetImageRect(item);
}

int TQVXImageList::Dimensions(int index, int tp) {
    // A bad entry or tp gives 0; for example, Dimensions(0, 2) returns 0.
    if (!IsEntry(index) || tp < 0 || tp > 1)
        return 0;
    return tp == 0 ? GetItems(index)->GetWidth() : GetItems(index)->GetHeight();
}

int TQVXImageList::ItemCount(int index) {
    // -1 marks a bad entry, distinct from an entry that holds no images.
    return IsEntry(index) ? GetItems(index)->GetCount() : -1;
}

bool TQVXImageList::IsValidItem(int index, int item) {
    return IsEntry(index) && item >= 0 && item < GetItems(index)->GetCount();
}

void TQVXImageList::GetBitmapItem(int index, int item, TBitmap* bitmap) {
    // There is no IsEntry check here; GetItem raises EListError for a bad index.
    if (bitmap)
        GetItems(index)->GetBitmap(item, bitmap);
}

bool TQVXImageList::Masked(int index) {
    return GetItems(index)->GetMasked();
}

HPALETTE TQVXImageList::Palette(int index) {
    return IsEntry(index) ? GetItems(index)->GetImageBitmap().GetPalette() : nullptr;
}

TColor TQVXImageList::TransparentColor(int index, int item) {
    // A bad entry gives clWhite, but a bad item within a valid entry still throws in CheckIndex.
    return IsEntry(index) ? GetItems(index)->TransparentColor(item) : clWhite;
}

TColor TQVXImageList::GetColorAtPoint(TPoint p, int index, int item) {
    return IsEntry(index) ? GetItems(index)->GetColorAtPoint(p, item) : clWhite;
}

void TQVXImageList::Draw(TCanvas& canvas, int x, int y, int listIndex, int index) {
    // listIndex picks the entry and index picks the image; each is checked by the call it reaches.
    GetItems(listIndex)->Draw(canvas, x, y, index);
}

TRect TQVXImageList::DrawExt(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags,
                             int listIndex, int index) {
    return GetItems(listIndex)->DrawExt(canvas, target, flags, index);
}

void TQVXImageList::ClipDraw(TCanvas& canvas, const TRect& target, TQVXDrawFlags flags,
                             std::int32_t pos, TColor transColor, int listIndex, int index) {
    GetItems(listIndex)->ClipDraw(canvas, target, flags, pos, transColor, index);
}

} // namespace qvx
