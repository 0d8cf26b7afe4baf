// The renderer's Windows side: the control it is attached to, its hook, and painting.
#include <html/QVXHTMLRender.h>

#include <core/QVXHookComponent.h>
#include <html/QVXHTMLLayout.h>
#include <html/QVXHTMLLook.h>
#include <html/QVXHTMLPainters.h>
#include <platform/controls/Controls.h>
#include <platform/graphics/Bitmaps.h>
#include <platform/graphics/Canvas.h>
#include <platform/graphics/Graphics.h>
#include <platform/system/Handles.h>
#include <themes/QVXGraphics.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace qvx {

namespace {

// Tells the renderer when its control is freed.
class TQVXHTMLControlWatch : public TComponent {
public:
    QVX_CLASS_NAME(TQVXHTMLControlWatch)
    explicit TQVXHTMLControlWatch(std::function<void()> gone)
        : TComponent(nullptr), m_gone(std::move(gone)) {}

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove)
            m_gone();
    }

private:
    std::function<void()> m_gone;
};

// The fonts painting selects, kept from paint to paint: a text uses a handful.
class TQVXHTMLFontCache {
public:
    HFONT Get(const TFontDesc& desc) {
        TKey key{desc.Name, desc.Height, desc.Style.Mask(), desc.Charset};
        if (m_last != nullptr && key == m_lastKey)
            return m_last;
        auto found = m_fonts.find(key);
        if (found == m_fonts.end())
            found = m_fonts.emplace(key, CreateFontHandle(desc)).first;
        m_last = found->second.Get();
        m_lastKey = std::move(key);
        return m_last;
    }
    // Only between paints, when none of them is selected anywhere.
    void Trim() {
        if (m_fonts.size() > kMaxFonts) {
            m_fonts.clear();
            m_last = nullptr;
        }
    }

private:
    static constexpr std::size_t kMaxFonts = 64;
    using TKey = std::tuple<String, std::int32_t, std::uint8_t, std::uint8_t>;
    std::map<TKey, TFontHandle> m_fonts;
    HFONT m_last = nullptr;
    TKey m_lastKey;
};

// Makes the canvas let go of its pen, brush and font when painting ends, before the DC's saved
// state comes back.
class TCanvasRefresh {
public:
    explicit TCanvasRefresh(TCanvas& canvas) : m_canvas(canvas) { m_canvas.Refresh(); }
    TCanvasRefresh(const TCanvasRefresh&) = delete;
    TCanvasRefresh& operator=(const TCanvasRefresh&) = delete;
    ~TCanvasRefresh() { m_canvas.Refresh(); }

private:
    TCanvas& m_canvas;
};

// Draws a picture's bitmap, which the caller keeps: it is only selected into a memory DC of our
// own, so nothing can take it over, convert it or delete it (the bitmap classes' SetHandle
// would). A transparent picture is drawn at its size from the top-left corner of at, the colour
// of its bottom-left pixel left out; any other is stretched into at. A bitmap that cannot be
// selected (one selected into another DC, say) is drawn as nothing.
void DrawBorrowedBitmap(HDC dc, HBITMAP bitmap, const TRect& at, bool transparent, TSize visible) {
    BITMAP info{};
    if (::GetObjectW(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight == 0)
        return;
    const int bitmapHeight = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    const TMemoryDCHandle memory(::CreateCompatibleDC(dc));
    if (!memory)
        return;
    const TSelectObject select(memory.Get(), bitmap);
    if (select.Previous() == nullptr || select.Previous() == HGDI_ERROR)
        return;
    if (transparent) {
        const COLORREF leftOut = ::GetPixel(memory.Get(), 0, bitmapHeight - 1);
        const int w = std::min<int>(visible.cx, info.bmWidth);
        const int h = std::min<int>(visible.cy, bitmapHeight);
        if (w > 0 && h > 0)
            ::GdiTransparentBlt(dc, at.Left, at.Top, w, h, memory.Get(), 0, 0, w, h, leftOut);
    } else {
        const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchBlt(dc, at.Left, at.Top, at.Width(), at.Height(), memory.Get(), 0, 0, info.bmWidth,
                     bitmapHeight, SRCCOPY);
        ::SetStretchBltMode(dc, oldMode);
    }
}

TColor ResolveColor(TColor color) {
    return ColorToRGB(color);
}

StringView WithoutLeadingSpaces(StringView text) {
    const std::size_t first = text.find_first_not_of(u' ');
    return first == StringView::npos ? StringView() : text.substr(first);
}

} // namespace

// What painting keeps from paint to paint. A paint holds it while it runs, so that a handler
// that frees the renderer meanwhile frees neither the bitmap drawn on nor a selected font.
struct TQVXHTMLPaintResources {
    std::unique_ptr<TMemoryCanvas> Buffer;
    TQVXHTMLFontCache Fonts;
};

// What the hosted controls were last placed for.
struct TControlPlacementKey {
    const TQVXHTMLData* Data = nullptr;
    std::uint64_t Generation = 0;
    TRect Area;
    TPoint SrcPoint;
    friend bool operator==(const TControlPlacementKey&, const TControlPlacementKey&) = default;
};

struct TQVXHTMLRender::TWindowState {
    explicit TWindowState(TQVXHTMLRender& render)
        : Hook(nullptr), Watch([&render] { render.ControlGone(); }) {}

    TQVXHookComponent Hook;
    TQVXHTMLControlWatch Watch;
    TControl* Control = nullptr;
    std::unique_ptr<TQVXHTMLPaintResources> Paint;
    TControlPlacementKey PlacedFor;
};

void TQVXHTMLRender::TWindowStateDelete::operator()(TWindowState* state) const noexcept {
    delete state;
}

TQVXHTMLRender::TWindowState& TQVXHTMLRender::Window() {
    if (!m_window) {
        m_window.reset(new TWindowState(*this));
        m_window->Hook.OnBeforeProcess =
            MakeMethod<TQVXHookEvent>(this, &TQVXHTMLRender::HookMessage);
    }
    return *m_window;
}

// --- the attached control --------------------------------------------------------------------

TControl* TQVXHTMLRender::GetControl() const noexcept {
    return m_window ? m_window->Control : nullptr;
}

HWND TQVXHTMLRender::GetControlWindow() const noexcept {
    return m_window ? m_window->Hook.GetControl() : nullptr;
}

void TQVXHTMLRender::SetControl(TControl* control) {
    TWindowState& window = Window();
    if (control == window.Control)
        return;
    window.Hook.SetActive(false);
    window.Hook.SetControl(nullptr);
    if (window.Control != nullptr)
        window.Control->RemoveFreeNotification(&window.Watch);
    window.Control = control;
    if (control == nullptr)
        return;
    control->FreeNotification(&window.Watch);
    window.Hook.SetActive(true);
    HookWhenReady();
}

void TQVXHTMLRender::HookWhenReady() {
    if (!m_window)
        return;
    auto* windowed = dynamic_cast<TWinControl*>(m_window->Control);
    if (windowed == nullptr || !windowed->HandleAllocated())
        return;
    // A window made again after the old one was destroyed is hooked anew; the hook went
    // inactive when the old window went.
    const HWND handle = windowed->Handle();
    if (m_window->Hook.GetControl() != handle) {
        m_window->Hook.SetControl(handle);
        m_window->Hook.SetActive(true);
    }
}

void TQVXHTMLRender::ControlGone() noexcept {
    // The window went first (the hook let go of it then); only the pointer is left to drop.
    m_window->Hook.SetControl(nullptr);
    m_window->Control = nullptr;
}

void TQVXHTMLRender::HookMessage(TObject*, TQVXHookMessage& message, bool&) {
    if (m_data == nullptr)
        return;
    switch (message.Msg) {
    case WM_KEYDOWN: {
        auto key = static_cast<std::uint16_t>(message.WParam);
        TShiftState shift = KeyboardShiftState();
        if ((message.LParam & (1 << 29)) != 0)
            shift = shift + ssAlt;
        KeyDownTransfer(key, shift);
        break;
    }
    case WM_MOUSEMOVE: {
        TShiftState shift;
        if ((message.WParam & MK_SHIFT) != 0)
            shift = shift + ssShift;
        if ((message.WParam & MK_CONTROL) != 0)
            shift = shift + ssCtrl;
        if (::GetKeyState(VK_MENU) < 0)
            shift = shift + ssAlt;
        MouseMoveTransfer(shift, static_cast<short>(LOWORD(message.LParam)),
                          static_cast<short>(HIWORD(message.LParam)), m_data->GetRect());
        break;
    }
    case WM_LBUTTONUP:
        ClickTransfer(static_cast<short>(LOWORD(message.LParam)),
                      static_cast<short>(HIWORD(message.LParam)), m_data->GetRect());
        break;
    default:
        break;
    }
}

// --- painting --------------------------------------------------------------------------------

void TQVXHTMLRender::DrawText(TCanvas& canvas, TPoint srcPoint, const TRect& r,
                              TColor adjustFromColor) {
    DrawTextEx(canvas, srcPoint, r, false, 0, 0, 0, 0, adjustFromColor);
}

void TQVXHTMLRender::DrawTextEx(TCanvas& canvas, TPoint srcPoint, const TRect& r,
                                bool useOverColors, TColor color, TColor bkColor, TColor selColor,
                                TColor selBkColor, TColor adjustFromColor) {
    TQVXHTMLData* const data = m_data;
    if (data == nullptr)
        return;
    HookWhenReady();
    TWindowState& window = Window();
    const TQVXHTMLPaintColors colors{useOverColors, color,      bkColor,
                                     selColor,      selBkColor, adjustFromColor};
    // The rectangle counts its right and bottom edges in, as the painting has always done.
    const std::int32_t width = QVXClampToInt32(static_cast<std::int64_t>(r.Right) - r.Left + 1);
    const std::int32_t height = QVXClampToInt32(static_cast<std::int64_t>(r.Bottom) - r.Top + 1);
    data->SetRect(r);

    // Event handlers (pictures, control placement) may parse the text again, free the data or
    // the renderer: painting then stops, as what it walks is gone.
    const TAliveToken renderAlive = AliveToken();
    const TAliveToken dataAlive = data->AliveToken();
    auto intactSince = [&](std::uint64_t generation) {
        return renderAlive && dataAlive && data->GetGeneration() == generation && m_data == data;
    };

    // Hosted controls are windows of their own: they move when their placements change (a new
    // layout, another rectangle or scroll position), not with every paint.
    const TControlPlacementKey key{data, data->GetGeneration(), r, srcPoint};
    if (!(key == window.PlacedFor)) {
        window.PlacedFor = key;
        PlaceControls(*data, srcPoint);
        if (!intactSince(key.Generation))
            return;
    }

    std::unique_ptr<TQVXHTMLPaintResources> resources = std::move(window.Paint);
    if (!resources)
        resources = std::make_unique<TQVXHTMLPaintResources>();
    resources->Fonts.Trim();

    const bool doubleBuffered = m_doubleBuffered;
    TCanvas* target = &canvas;
    // Where r's top-left corner is on the target.
    TPoint origin{r.Left, r.Top};
    if (doubleBuffered) {
        std::unique_ptr<TMemoryCanvas>& buffer = resources->Buffer;
        if (!buffer)
            buffer = std::make_unique<TMemoryCanvas>(width, height, canvas.GetHandle());
        else if (buffer->GetWidth() != std::max(width, 1) ||
                 buffer->GetHeight() != std::max(height, 1))
            buffer->SetSize(width, height);
        ::BitBlt(buffer->GetHandle(), 0, 0, width, height, canvas.GetHandle(), r.Left, r.Top,
                 SRCCOPY);
        buffer->GetBrush()->SetColor(canvas.GetBrush()->GetColor());
        target = buffer.get();
        origin = {0, 0};
    }

    const std::uint64_t generation = data->GetGeneration();
    bool finished = false;
    {
        HDC dc = target->GetHandle();
        const TSavedDC saved(dc);
        const TCanvasRefresh refresh(*target);
        // The one place content coordinates become the target's: scrolled by srcPoint, moved to
        // the origin, and nothing drawn outside r.
        const std::int64_t dx = static_cast<std::int64_t>(origin.X) - srcPoint.X;
        const std::int64_t dy = static_cast<std::int64_t>(origin.Y) - srcPoint.Y;
        const auto onTarget = [&](const TRect& box) {
            return TRect{QVXClampToInt32(box.Left + dx), QVXClampToInt32(box.Top + dy),
                         QVXClampToInt32(box.Right + dx), QVXClampToInt32(box.Bottom + dy)};
        };
        // The buffer is r's size: its own edges clip (and a clip region costs each paint).
        if (!doubleBuffered)
            ::IntersectClipRect(dc, origin.X, origin.Y,
                                QVXClampToInt32(static_cast<std::int64_t>(origin.X) + width),
                                QVXClampToInt32(static_cast<std::int64_t>(origin.Y) + height));
        ::SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
        const std::int32_t gap = data->GetLineGap();
        auto drawText = [&](const TFontDesc& font, TColor textColor, TColor background,
                            const TQVXHTMLPlacement& placement, StringView text) {
            ::SelectObject(dc, resources->Fonts.Get(font));
            ::SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(textColor)));
            if (background == clNone) {
                ::SetBkMode(dc, TRANSPARENT);
            } else {
                ::SetBkMode(dc, OPAQUE);
                ::SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(background)));
            }
            ::ExtTextOutW(dc, QVXClampToInt32(placement.Rect.Left + dx),
                          QVXClampToInt32(placement.BaseLineY + dy), 0, nullptr,
                          reinterpret_cast<const wchar_t*>(text.data()),
                          static_cast<UINT>(std::min<std::size_t>(text.size(), INT32_MAX)),
                          nullptr);
        };

        const std::int32_t stopBelow =
            QVXClampToInt32(static_cast<std::int64_t>(height) + srcPoint.Y);
        TQVXHTMLPlacer placer(*data, width, stopBelow);
        TQVXHTMLPlacement placement;
        while (placer.Next(placement)) {
            TQVXHTMLItem& item = *placement.Item;
            switch (placement.Kind) {
            case pkText: {
                const TQVXHTMLLookColors look = QVXHTMLTextLook(*data, item, colors, &ResolveColor);
                TFontDesc font = item.MeasuringFont();
                font.Style = look.Style;
                StringView text = item.GetText();
                if (placement.SkipLeadingSpaces)
                    text = WithoutLeadingSpaces(text);
                if (!text.empty())
                    drawText(font, look.Color, look.BgColor, placement, text);
                break;
            }
            case pkListNumber: {
                const TQVXHTMLLookColors look = QVXHTMLMarkLook(item, colors);
                drawText(item.MeasuringFont(), item.GetFontColor(), look.BgColor, placement,
                         placement.Number);
                break;
            }
            case pkListBullet: {
                const TQVXHTMLLookColors look = QVXHTMLMarkLook(item, colors);
                target->GetBrush()->SetColor(look.Color);
                target->GetBrush()->SetStyle(bsSolid);
                target->Ellipse(onTarget(placement.Rect));
                break;
            }
            case pkRule: {
                TRect bevel = onTarget(placement.Rect);
                // A rule without a width runs to the area's right edge, which does not scroll.
                if (placement.ToRightEdge)
                    bevel.Right =
                        QVXClampToInt32(static_cast<std::int64_t>(origin.X) + placement.Rect.Right);
                DrawBevel(*target, bevel, 2, 1, clBtnFace, clBtnShadow);
                break;
            }
            case pkInput: {
                auto& input = static_cast<TQVXHTMLInputItem&>(item);
                if (TQVXHTMLControlPainter* painter = input.GetControlPainter())
                    painter->PaintTo(*target, onTarget(placement.Rect));
                break;
            }
            case pkControl:
                // A window of its own, placed above.
                break;
            case pkPicture: {
                TQVXHTMLPicture requested;
                const TQVXHTMLPicture* picture = DoImageNeeded(item.GetText(), requested);
                if (!intactSince(generation) || picture == nullptr ||
                    picture->GetBitmap() == nullptr)
                    break;
                DrawBorrowedBitmap(dc, picture->GetBitmap(), onTarget(placement.Rect),
                                   item.GetTransparent(),
                                   {item.GetLayoutWidth(), item.GetLayoutHeight() - gap});
                break;
            }
            }
            if (!intactSince(generation))
                break;
        }
        finished = intactSince(generation);
    }
    if (!renderAlive)
        return;
    if (finished && doubleBuffered)
        ::BitBlt(canvas.GetHandle(), r.Left, r.Top, width, height, resources->Buffer->GetHandle(),
                 0, 0, SRCCOPY);
    if (!window.Paint)
        window.Paint = std::move(resources);
}

} // namespace qvx
