// The painters of input items.
//
//   TQVXHTMLControlPainter    base: paints an input item into a rectangle (nothing here)
//   TQVXHTMLCheckBoxPainter   check boxes and radio buttons: themed through the theme services
//                             when the platform's themes are enabled, the platform's classic
//                             frame control otherwise, and a focus rectangle around the
//                             selected one (painting: Windows only)
//   QVXHTMLCheckBoxState      the themed button state of an input: type, checked, under the
//                             mouse
#pragma once

#include <html/QVXHTMLItems.h>
#include <platform/base/Classes.h>
#include <platform/base/Geometry.h>
#include <platform/graphics/ThemedElements.h>

namespace qvx {

class TCanvas;

class TQVXHTMLControlPainter : public TObject {
public:
    QVX_CLASS_NAME(TQVXHTMLControlPainter)
    explicit TQVXHTMLControlPainter(TQVXHTMLInputItem* inputItem) : m_inputItem(inputItem) {}

    TQVXHTMLInputItem* GetInputItem() const noexcept { return m_inputItem; }
    // Paints the item into r of canvas; the base class has nothing to paint.
    virtual void PaintTo(TCanvas& /*canvas*/, const TRect& /*r*/) {}

private:
    TQVXHTMLInputItem* m_inputItem;
};

class TQVXHTMLCheckBoxPainter : public TQVXHTMLControlPainter {
public:
    QVX_CLASS_NAME(TQVXHTMLCheckBoxPainter)
    using TQVXHTMLControlPainter::TQVXHTMLControlPainter;

    // Of the item now: its type, checked state, and whether it is the data's active item.
    TThemedButton ThemedState() const;
#ifdef _WIN32
    // Themed when the theme services report the platform's themes enabled: DrawElement with
    // ThemedState into r. Otherwise the classic check box or radio button of the platform
    // (DrawFrameControl) drawn off screen at r's size and copied to r. The selected item gets
    // a focus rectangle around r.
    void PaintTo(TCanvas& canvas, const TRect& r) override;
#endif
};

// Check box or radio button, unchecked or checked, normal or hot (under the mouse).
TThemedButton QVXHTMLCheckBoxState(TQVXHTMLInputType type, bool checked, bool active);

} // namespace qvx
