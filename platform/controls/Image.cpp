/*
 * Holds a picture of at most one graphic, a bitmap or an icon, and an image control that repaints
 * and optionally resizes when the picture changes. Each graphic the picture owns has its OnChange
 * bound to Changed, which fires the picture's OnChange. TImage binds that event to PictureChanged,
 * which applies the transparency setting to a bitmap, takes the picture's size under AutoSize, and
 * invalidates. Asking for the kind of graphic the picture lacks, or assigning one, first drops the
 * graphic it holds.
 */
#include <platform/controls/Image.h>

#include <platform/base/Exceptions.h>

namespace qvx {

// --- TPicture ----------------------------------------------------------------------------

TPicture::~TPicture() {
    // The graphics must not call back into a picture that is going.
    if (m_bitmap)
        m_bitmap->OnChange = nullptr;
    if (m_icon)
        m_icon->OnChange = nullptr;
}

TBitmap* TPicture::GetBitmap() {
    if (!m_bitmap) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->OnChange = MakeMethod<TNotifyEvent>(this, &TPicture::Changed);
        // Drops any icon, since the picture holds at most one graphic. The change then fires even
        // though the new bitmap is empty.
        Clear();
        m_bitmap = std::move(bitmap);
        Changed();
    }
    return m_bitmap.get();
}

TIcon* TPicture::GetIcon() {
    if (!m_icon) {
        auto icon = std::make_unique<TIcon>();
        icon->OnChange = MakeMethod<TNotifyEvent>(this, &TPicture::Changed);
        // The same as for a bitmap: a held bitmap is dropped and the change fires for the new
        // empty icon.
        Clear();
        m_icon = std::move(icon);
        Changed();
    }
    return m_icon.get();
}

void TPicture::Clear() {
    m_bitmap.reset();
    m_icon.reset();
}

bool TPicture::Empty() const noexcept {
    // A picture with neither graphic is empty; otherwise the graphic decides, so a fresh bitmap
    // from GetBitmap counts as empty.
    if (m_bitmap)
        return m_bitmap->Empty();
    if (m_icon)
        return m_icon->Empty();
    return true;
}

int TPicture::GetWidth() const noexcept {
    return m_bitmap ? m_bitmap->GetWidth() : m_icon ? m_icon->GetWidth() : 0;
}

int TPicture::GetHeight() const noexcept {
    return m_bitmap ? m_bitmap->GetHeight() : m_icon ? m_icon->GetHeight() : 0;
}

void TPicture::Assign(const TPersistent* source) {
    if (source == this)
        return;
    if (!source) {
        Clear();
        Changed();
    } else if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
        // Re-enters Assign with the other picture's graphic, so copying a picture goes through the
        // bitmap and icon branches below; an empty source empties this one.
        if (picture->m_bitmap)
            Assign(picture->m_bitmap.get());
        else if (picture->m_icon)
            Assign(picture->m_icon.get());
        else
            Assign(nullptr);
    } else if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        // Copied first: a failing copy leaves the picture as it was.
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(bitmap);
        copy->OnChange = MakeMethod<TNotifyEvent>(this, &TPicture::Changed);
        // Only after the copy succeeded is the old graphic dropped.
        Clear();
        m_bitmap = std::move(copy);
        Changed();
    } else if (const auto* icon = dynamic_cast<const TIcon*>(source)) {
        auto copy = std::make_unique<TIcon>();
        copy->Assign(icon);
        copy->OnChange = MakeMethod<TNotifyEvent>(this, &TPicture::Changed);
        Clear();
        m_icon = std::move(copy);
        Changed();
    } else {
        TPersistent::Assign(source);
    }
}

void TPicture::Draw(TCanvas& canvas, int x, int y) const {
    if (m_bitmap)
        canvas.Draw(x, y, *m_bitmap);
    else if (m_icon)
        canvas.Draw(x, y, *m_icon);
}

void TPicture::Changed(TObject*) {
    OnChange.Fire(this);
}

// --- TImage ------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 105, 105);
    m_picture.OnChange = MakeMethod<TNotifyEvent>(this, &TImage::PictureChanged);
}

void TImage::SetAutoSize(bool autoSize) {
    if (autoSize == m_autoSize)
        return;
    m_autoSize = autoSize;
    // Reruns the picture handling, so turning AutoSize on takes the picture's size at once.
    PictureChanged(nullptr);
}

void TImage::SetTransparent(bool transparent) {
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    // Applies the new setting to the bitmap held now; later bitmaps get it in PictureChanged.
    PictureChanged(nullptr);
}

void TImage::PictureChanged(TObject*) {
    // Making the bitmap transparent changes it, which calls back here.
    if (m_inPictureChanged)
        return;
    TScopedValue<bool> inside(m_inPictureChanged, true);
    // Tested with HasBitmap because GetBitmap would create a bitmap and drop an icon.
    if (m_picture.HasBitmap())
        m_picture.GetBitmap()->SetTransparent(m_transparent);
    if (m_autoSize && !m_picture.Empty())
        SetBounds(GetLeft(), GetTop(), m_picture.GetWidth(), m_picture.GetHeight());
    // SetBounds above repaints only when the size changes, so this covers a repaint at the same
    // size.
    Invalidate();
}

void TImage::Paint(TCanvas& canvas) {
    m_picture.Draw(canvas, 0, 0);
}

} // namespace qvx
