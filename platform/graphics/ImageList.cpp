/*
 * Wraps a common-controls image list whose system handle is built on demand from the stored width,
 * height and masked flag. Changing the size or the masking drops the handle, which empties the
 * list, because the next GetHandle creates a fresh one. Adding goes through AddImages, which
 * checks sizes, copies the caller's bitmaps and appends every image the strip has room for. Calls
 * that take an index check it against GetCount, which is 0 while no handle exists, and each change
 * fires OnChange.
 */
#include <platform/graphics/ImageList.h>

#include <platform/base/Exceptions.h>
#include <platform/system/WinError.h>

#include <commctrl.h>

namespace qvx {

void DestroyImageListHandle(HIMAGELIST handle) noexcept {
    ::ImageList_Destroy(handle);
}

namespace {

// Zero or negative sizes are refused in the constructor as well as in SetSize, before any state
// changes.
void CheckSize(int width, int height) {
    if (width < 1 || height < 1)
        throw EInvalidOperation(u"Invalid image list size " + IntToStr(width) + u" x " +
                                IntToStr(height));
}

} // namespace

TImageList::TImageList(TComponent* owner, int width, int height)
    : TComponent(owner), m_width(width), m_height(height) {
    CheckSize(width, height);
}

void TImageList::SetSize(int width, int height) {
    CheckSize(width, height);
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    m_handle.Reset();
    Changed();
}

void TImageList::SetMasked(bool masked) {
    if (masked == m_masked)
        return;
    m_masked = masked;
    m_handle.Reset();
    Changed();
}

HIMAGELIST TImageList::GetHandle() {
    if (!m_handle.Valid()) {
        m_handle.Reset(
            ::ImageList_Create(m_width, m_height, ILC_COLOR32 | (m_masked ? ILC_MASK : 0), 4, 4));
        if (!m_handle.Valid())
            RaiseLastOSError();
    }
    return m_handle.Get();
}

int TImageList::GetCount() const {
    // Without a handle there are no images; asking for the count does not create one.
    return m_handle.Valid() ? ::ImageList_GetImageCount(m_handle) : 0;
}

void TImageList::CheckIndex(int index) const {
    // Because GetCount is 0 without a handle, every index raises until something is added.
    if (index < 0 || index >= GetCount())
        throw EListError(u"Image index out of range (" + IntToStr(index) + u")");
}

int TImageList::Add(const TBitmap& image, const TBitmap* mask) {
    return AddImages(image, mask, nullptr);
}

int TImageList::AddMasked(const TBitmap& image, TColor maskColor) {
    // clNone takes the opaque path, with neither a mask bitmap nor a mask colour.
    if (maskColor == clNone)
        return AddImages(image, nullptr, nullptr);
    return AddImages(image, nullptr, &maskColor);
}

int TImageList::AddImages(const TBitmap& image, const TBitmap* mask, const TColor* maskColor) {
    // Wider strips are allowed but the height must match: a 48 x 16 bitmap in a 16 x 16 list adds
    // three images.
    if (image.GetHeight() != m_height || image.GetWidth() < m_width)
        throw EInvalidOperation(u"Image size " + IntToStr(image.GetWidth()) + u" x " +
                                IntToStr(image.GetHeight()) + u" does not fit an image list of " +
                                IntToStr(m_width) + u" x " + IntToStr(m_height));
    if (mask && (mask->GetWidth() != image.GetWidth() || mask->GetHeight() != image.GetHeight()))
        throw EInvalidOperation(u"The mask's size differs from the image's");
    // The handle is created only after the sizes are accepted.
    HIMAGELIST list = GetHandle();
    // The system copies the pixels; it refuses bitmaps a DC holds, and masked adding blackens
    // the masked pixels of the bitmap it is given: it gets a copy.
    TBitmap copy;
    copy.Assign(&image);
    copy.FreeCanvasContext();
    int first = -1;
    if (maskColor) {
        first = ::ImageList_AddMasked(list, copy.GetHandle(),
                                      static_cast<COLORREF>(ColorToRGB(*maskColor)));
    } else {
        TBitmap maskCopy;
        if (mask) {
            maskCopy.Assign(mask);
            // The monochrome conversion is done on the copy, so the caller's mask is left as it
            // was.
            maskCopy.SetMonochrome(true);
            maskCopy.FreeCanvasContext();
        }
        first = ::ImageList_Add(list, copy.GetHandle(), mask ? maskCopy.GetHandle() : nullptr);
    }
    // A negative index from the system means nothing was added.
    if (first < 0)
        RaiseLastOSError();
    Changed();
    return first;
}

void TImageList::Delete(int index) {
    CheckIndex(index);
    ::ImageList_Remove(m_handle, index);
    Changed();
}

void TImageList::Clear() {
    // With nothing to clear nothing fires; -1 removes every image but keeps the handle, size and
    // masking.
    if (m_handle.Valid() && GetCount() > 0) {
        ::ImageList_Remove(m_handle, -1);
        Changed();
    }
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) {
    CheckIndex(index);
    ::ImageList_Draw(m_handle, index, canvas.GetHandle(), x, y,
                     m_masked ? ILD_TRANSPARENT : ILD_NORMAL);
}

void TImageList::StretchDraw(TCanvas& canvas, const TRect& r, int index) {
    CheckIndex(index);
    // A rectangle of exactly the image size takes the plain Draw path and keeps its transparency
    // flag.
    if (r.Width() == m_width && r.Height() == m_height) {
        Draw(canvas, r.Left, r.Top, index);
        return;
    }
    // Other sizes go through a temporary icon taken from the list, which DrawIconEx scales into r;
    // the wrapper destroys it when the method returns.
    TIconHandle icon(::ImageList_GetIcon(m_handle, index, ILD_NORMAL));
    if (!icon.Valid())
        RaiseLastOSError();
    ::DrawIconEx(canvas.GetHandle(), r.Left, r.Top, icon, r.Width(), r.Height(), 0, nullptr,
                 DI_NORMAL);
}

void TImageList::Changed() {
    OnChange.Fire(this);
}

} // namespace qvx
