// A picture a caller supplies for an "img" tag.
//
//   TQVXHTMLPicture   its size and, in the Windows build, the bitmap it is drawn from (owned)
//
// A parse only reads the size (the item's width and height default to it); painting asks for
// the picture again each time, so the engine keeps none.
#pragma once

#include <platform/base/Classes.h>

#include <cstdint>

#ifdef _WIN32
#include <platform/system/Handles.h>
#endif

namespace qvx {

class TQVXHTMLPicture : public TObject {
public:
    QVX_CLASS_NAME(TQVXHTMLPicture)
    TQVXHTMLPicture() = default;
    TQVXHTMLPicture(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}

    std::int32_t GetWidth() const noexcept { return m_width; }
    std::int32_t GetHeight() const noexcept { return m_height; }
    void SetSize(std::int32_t width, std::int32_t height) noexcept {
        m_width = width;
        m_height = height;
    }
    bool Empty() const noexcept { return m_width == 0 && m_height == 0; }

#ifdef _WIN32
    HBITMAP GetBitmap() const noexcept {
        return m_bitmap.Get();
    }
    // Takes the bitmap over and takes its size; a null bitmap empties the picture.
    void SetBitmap(TBitmapHandle bitmap);
#endif

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
#ifdef _WIN32
    TBitmapHandle m_bitmap;
#endif
};

} // namespace qvx
