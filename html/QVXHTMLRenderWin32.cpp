// The renderer's Windows side: the control it is attached to, its hook, and painting.
#include <html/QVXHTMLRender.h>

#include <core/QVXHookComponent.h>
#include <html/QVXHTMLLayout.h>
#include <html/QVXHTMLLook.h>
#include <html/QVXHTMLPainters.h>
#include <platform/Bitmaps.h>
#include <platform/Canvas.h>
#include <platform/Controls.h>
#include <platform/Graphics.h>
#include <themes/QVXGraphics.h>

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

// A picture's bitmap lent to the drawing helpers, which take a TBitmap; the picture keeps it.
class TLentBitmap {
public:
    explicit TLentBitmap(HBITMAP bitmap) { m_bitmap.SetHandle(bitmap); }
    TLentBitmap(const TLentBitmap&) = delete;
    TLentBitmap& operator=(const TLentBitmap&) = delete;
    ~TLentBitmap() { static_cast<void>(m_bitmap.ReleaseHandle()); }
    TBitmap& Get() noexcept { return m_bitmap; }

private:
    TBitmap m_bitmap;
};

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

struct TQVXHTMLRender::TWindowState {
    explicit TWindowState(TQVXHTMLRender& render)
        : Hook(nullptr), Watch([&render] { render.ControlGone(); }) {}

    TQVXHookComponent Hook;
    TQVXHTMLControlWatch Watch;
    TControl* Control = nullptr;
    std::unique_ptr<TQVXHTMLPaintResources> Paint;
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
    // A window made again after the old one was destroyed is hooked anew.
    const HWND handle = windowed->Handle();
    if (m_window->Hook.GetControl() != handle)
        m_window->Hook.SetControl(handle);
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
    std::unique_ptr<TQVXHTMLPaintResources> resources = std::move(window.Paint);
    if (!resources)
        resources = std::make_unique<TQVXHTMLPaintResources>();
    resources->Fonts.Trim();
    const TQVXHTMLPaintColors colors{useOverColors, color,      bkColor,
                                     selColor,      selBkColor, adjustFromColor};
    // The rectangle counts its right and bottom edges in, as the painting has always done.
    const std::int32_t width = QVXClampToInt32(static_cast<std::int64_t>(r.Right) - r.Left + 1);
    const std::int32_t height = QVXClampToInt32(static_cast<std::int64_t>(r.Bottom) - r.Top + 1);
    data->SetRect(r);

    const bool doubleBuffered = m_doubleBuffered;
    TCanvas* target = &canvas;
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

    // Event handlers (pictures, control placement) may parse the text again, free the data or
    // the renderer: painting then stops, as what it walks is gone.
    const TAliveToken renderAlive = AliveToken();
    const TAliveToken dataAlive = data->AliveToken();
    const std::uint64_t generation = data->GetGeneration();
    auto intact = [&] {
        return renderAlive && dataAlive && data->GetGeneration() == generation && m_data == data;
    };

    bool finished = false;
    {
        HDC dc = target->GetHandle();
        const TSavedDC saved(dc);
        const TCanvasRefresh refresh(*target);
        ::SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
        const std::int32_t gap = data->GetLineGap();
        const auto toX = [&](std::int32_t x) {
            return QVXClampToInt32(static_cast<std::int64_t>(x) - srcPoint.X);
        };
        const auto toY = [&](std::int32_t y) {
            return QVXClampToInt32(static_cast<std::int64_t>(y) - srcPoint.Y);
        };
        const auto onTarget = [&](const TRect& box) {
            return TRect{origin.X + toX(box.Left), origin.Y + toY(box.Top),
                         origin.X + toX(box.Right), origin.Y + toY(box.Bottom)};
        };
        // Inputs, hosted controls and stretched pictures are placed without the drawing origin.
        const auto scrolled = [&](const TRect& box) {
            return TRect{toX(box.Left), toY(box.Top), toX(box.Right), toY(box.Bottom)};
        };
        auto drawText = [&](const TFontDesc& font, TColor textColor, TColor background,
                            std::int32_t x, std::int32_t y, StringView text) {
            ::SelectObject(dc, resources->Fonts.Get(font));
            ::SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(textColor)));
            if (background == clNone) {
                ::SetBkMode(dc, TRANSPARENT);
            } else {
                ::SetBkMode(dc, OPAQUE);
                ::SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(background)));
            }
            ::ExtTextOutW(dc, origin.X + x, origin.Y + y, 0, nullptr,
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
                    drawText(font, look.Color, look.BgColor, toX(placement.Rect.Left),
                             toY(placement.BaseLineY), text);
                break;
            }
            case pkListNumber: {
                const TQVXHTMLLookColors look = QVXHTMLMarkLook(item, colors);
                drawText(item.MeasuringFont(), item.GetFontColor(), look.BgColor,
                         toX(placement.Rect.Left), toY(placement.BaseLineY), placement.Number);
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
                if (placement.ToRightEdge)
                    bevel.Right = origin.X + placement.Rect.Right;
                DrawBevel(*target, bevel, 2, 1, clBtnFace, clBtnShadow);
                break;
            }
            case pkInput: {
                auto& input = static_cast<TQVXHTMLInputItem&>(item);
                if (TQVXHTMLControlPainter* painter = input.GetControlPainter())
                    painter->PaintTo(*target, scrolled(placement.Rect));
                break;
            }
            case pkControl:
                PlaceControl(static_cast<TQVXHTMLControlItem&>(item), scrolled(placement.Rect));
                break;
            case pkPicture: {
                TQVXHTMLPicture requested;
                const TQVXHTMLPicture* picture = DoImageNeeded(item.GetText(), requested);
                if (!intact() || picture == nullptr || picture->GetBitmap() == nullptr)
                    break;
                TLentBitmap bitmap(picture->GetBitmap());
                if (item.GetTransparent()) {
                    // The bottom-left pixel's colour is left out.
                    const TColor transparent =
                        bitmap.Get().GetPixel(0, bitmap.Get().GetHeight() - 1);
                    bitmap.Get().FreeCanvasContext();
                    const TRect at = onTarget(placement.Rect);
                    DrawTransparentBitmap(
                        dc, bitmap.Get(), at.Left, at.Top,
                        {0, 0, item.GetLayoutWidth(), item.GetLayoutHeight() - gap}, transparent);
                } else {
                    target->StretchDraw(scrolled(placement.Rect), bitmap.Get());
                }
                break;
            }
            }
            if (!intact())
                break;
        }
        finished = intact();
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
