// Image lists over the common controls' HIMAGELIST (Windows only).
//
//   TImageList   images of one size in a system image list: added from bitmaps that hold them
//                side by side (with a mask bitmap, a mask colour, or opaque), drawn by index at
//                their size or stretched
#pragma once

#include <platform/base/Classes.h>
#include <platform/graphics/Bitmaps.h>
#include <platform/system/Handles.h>

namespace qvx {

class TImageList : public TComponent {
public:
    QVX_CLASS_NAME(TImageList)
    // Empty, masked, images of width x height pixels; sizes below 1 raise EInvalidOperation.
    TImageList(TComponent* owner, int width = 16, int height = 16);

    int GetWidth() const noexcept { return m_width; }
    int GetHeight() const noexcept { return m_height; }
    // A new size empties the list.
    void SetSize(int width, int height);
    // With a mask, images may have transparent pixels; a change empties the list.
    bool GetMasked() const noexcept { return m_masked; }
    void SetMasked(bool masked);

    int GetCount() const;
    // The system's image list, made on first use.
    HIMAGELIST GetHandle();

    // Appends the images that image holds side by side (as many as its width has room for)
    // and returns the index of the first. A mask bitmap of the same size marks transparent
    // pixels white. An image whose height is not the list's, or narrower than one image,
    // raises EInvalidOperation.
    int Add(const TBitmap& image, const TBitmap* mask = nullptr);
    // The same, with the pixels of maskColor transparent; with clNone every pixel is drawn.
    // The caller's bitmap is left as it is.
    int AddMasked(const TBitmap& image, TColor maskColor);
    // Indexes outside the list raise EListError.
    void Delete(int index);
    void Clear();

    // The image at its natural size with its top-left corner at (x, y).
    void Draw(TCanvas& canvas, int x, int y, int index);
    // The image stretched into r.
    void StretchDraw(TCanvas& canvas, const TRect& r, int index);

    TNotifyEvent OnChange;

private:
    void CheckIndex(int index) const;
    int AddImages(const TBitmap& image, const TBitmap* mask, const TColor* maskColor);
    void Changed();

    int m_width;
    int m_height;
    bool m_masked = true;
    TImageListHandle m_handle;
};

} // namespace qvx
