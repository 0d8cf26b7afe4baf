// The panel (Windows only).
//
//   TPanelBevel, TBevelKind, TBevelEdge(s)   the panel's bevels and its edges
//   TCustomPanel   a container that paints its colour (or, with ParentBackground, what its
//                  parent shows behind it), raised or lowered bevels inside its client area, a
//                  centred caption, and edges of a bevel kind on chosen sides in its
//                  non-client area (so that children and the client size keep clear of them)
//   TPanel         the same, for use as it is
#pragma once

#include <platform/controls/CustomControl.h>
#include <platform/controls/LabelLayout.h>

#include <cstdint>

namespace qvx {

enum TPanelBevel : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
// bkFlat: one line in the shadow colour; bkSoft: an etched (sunk and raised) line pair;
// bkTile: a raised edge of two lines.
enum TBevelKind : std::uint8_t { bkNone, bkTile, bkSoft, bkFlat };
enum TBevelEdge : unsigned { beLeft, beTop, beRight, beBottom };
using TBevelEdges = TSet<TBevelEdge, std::uint8_t>;

class TCustomPanel : public TCustomControl {
public:
    QVX_CLASS_NAME(TCustomPanel)
    // 185 x 41, raised outer bevel of 1 pixel, clBtnFace, caption centred, taking the parent's
    // background, no edges.
    explicit TCustomPanel(TComponent* owner);

    TPanelBevel GetBevelInner() const noexcept { return m_bevelInner; }
    void SetBevelInner(TPanelBevel bevel);
    TPanelBevel GetBevelOuter() const noexcept { return m_bevelOuter; }
    void SetBevelOuter(TPanelBevel bevel);
    // Below 1 raises EInvalidOperation.
    int GetBevelWidth() const noexcept { return m_bevelWidth; }
    void SetBevelWidth(int width);
    // The gap between the outer and the inner bevel; below 0 raises EInvalidOperation.
    int GetBorderWidth() const noexcept { return m_borderWidth; }
    void SetBorderWidth(int width);
    TAlignment GetAlignment() const noexcept { return m_alignment; }
    void SetAlignment(TAlignment alignment);

    TBevelKind GetBevelKind() const noexcept { return m_bevelKind; }
    void SetBevelKind(TBevelKind kind);
    // Default: all four.
    TBevelEdges GetBevelEdges() const noexcept { return m_bevelEdges; }
    void SetBevelEdges(TBevelEdges edges);
    // The pixels the edges take on each side: (left, top, right, bottom).
    TRect EdgeSizes() const;

    // Shows what the parent paints behind the panel instead of the panel's colour.
    bool GetParentBackground() const noexcept { return m_parentBackground; }
    void SetParentBackground(bool parentBackground);

    TRect GetClientRect() const override;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    void Paint(TCanvas& canvas) override;
    void EraseBackground(HDC dc) override;
    void PaintNonClient(HDC dc) override;

    void WMNCCalcSize(TMessage& message);
    void WMNCPaint(TMessage& message);

private:
    void FrameChanged();

    TPanelBevel m_bevelInner = bvNone;
    TPanelBevel m_bevelOuter = bvRaised;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TAlignment m_alignment = taCenter;
    TBevelKind m_bevelKind = bkNone;
    TBevelEdges m_bevelEdges{beLeft, beTop, beRight, beBottom};
    bool m_parentBackground = true;
};

class TPanel : public TCustomPanel {
public:
    QVX_CLASS_NAME(TPanel)
    using TCustomPanel::TCustomPanel;
};

} // namespace qvx
