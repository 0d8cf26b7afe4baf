// Pictures and the image control (Windows only).
//
//   TPicture   holds one graphic: a bitmap or an icon (or nothing), with its size and a
//              change event
//   TImage     a non-windowed control that shows a picture at its top-left corner: bitmaps
//              optionally transparent (their transparent colour left out), icons with their
//              mask; optionally sizing itself to the picture
#pragma once

#include <platform/controls/GraphicControl.h>
#include <platform/graphics/Bitmaps.h>

#include <memory>

namespace qvx {

class TPicture : public TPersistent {
public:
    QVX_CLASS_NAME(TPicture)
    TPicture() = default;
    ~TPicture() override;

    // The picture's bitmap; a picture that holds none (or an icon) gets a new, empty one.
    TBitmap* GetBitmap();
    // The picture's icon; a picture that holds none (or a bitmap) gets a new, empty one.
    TIcon* GetIcon();
    bool HasBitmap() const noexcept { return m_bitmap != nullptr; }
    bool HasIcon() const noexcept { return m_icon != nullptr; }
    bool Empty() const noexcept;
    int GetWidth() const noexcept;
    int GetHeight() const noexcept;

    // A copy of a picture, a bitmap or an icon; null empties. Anything else raises EConvertError.
    void Assign(const TPersistent* source) override;
    // At (x, y), natural size.
    void Draw(TCanvas& canvas, int x, int y) const;

    TNotifyEvent OnChange;

private:
    void Changed(TObject* sender = nullptr);
    void Clear();

    std::unique_ptr<TBitmap> m_bitmap;
    std::unique_ptr<TIcon> m_icon;
};

class TImage : public TGraphicControl {
public:
    QVX_CLASS_NAME(TImage)
    // 105 x 105, empty, not sizing itself, opaque bitmaps.
    explicit TImage(TComponent* owner);

    TPicture* GetPicture() noexcept { return &m_picture; }
    void SetPicture(const TPicture* picture) { m_picture.Assign(picture); }

    // The control takes the picture's size whenever the picture changes (an empty picture
    // leaves the size as it is).
    bool GetAutoSize() const noexcept { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    // A bitmap leaves its transparent colour out (TBitmap::SetTransparent), whichever bitmap
    // the picture holds now or later; icons always use their mask.
    bool GetTransparent() const noexcept { return m_transparent; }
    void SetTransparent(bool transparent);

protected:
    void Paint(TCanvas& canvas) override;

private:
    void PictureChanged(TObject* sender);

    TPicture m_picture;
    bool m_autoSize = false;
    bool m_transparent = false;
    bool m_inPictureChanged = false;
};

} // namespace qvx
