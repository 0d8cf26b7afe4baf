// The check-box painter's drawing (Windows only).
#include <html/QVXHTMLPainters.h>

#include <platform/graphics/Canvas.h>
#include <themes/QVXThemes.h>

namespace qvx {

void TQVXHTMLCheckBoxPainter::PaintTo(TCanvas& canvas, const TRect& r) {
    const TQVXHTMLInputItem* item = GetInputItem();
    // Raw drawing below selects objects of its own.
    canvas.Refresh();
    TQVXThemeServices& services = QVXThemeServices();
    if (services.ThemesEnabled(ttmPlatform)) {
        services.DrawElement(ttmPlatform, canvas.GetHandle(), ThemedState(), r, nullptr);
    } else if (r.Width() > 0 && r.Height() > 0) {
        // Drawn off screen over what the canvas shows there: a radio button's frame control
        // leaves the corners around its circle as they were.
        TMemoryCanvas box(r.Width(), r.Height(), canvas.GetHandle());
        ::BitBlt(box.GetHandle(), 0, 0, r.Width(), r.Height(), canvas.GetHandle(), r.Left, r.Top,
                 SRCCOPY);
        RECT frame{0, 0, r.Width(), r.Height()};
        UINT state = item->GetInputType() == itRadioButton ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
        if (item->GetChecked())
            state |= DFCS_CHECKED;
        ::DrawFrameControl(box.GetHandle(), &frame, DFC_BUTTON, state);
        box.CopyTo(canvas.GetHandle(), r.Left, r.Top);
    }
    const TQVXHTMLData* data = item->GetOwner();
    if (data != nullptr && data->GetSelectedItem() == item) {
        canvas.GetBrush()->SetStyle(bsSolid);
        canvas.DrawFocusRect(r);
    }
}

} // namespace qvx
