// The emulated task dialog's expando button (Windows only).
//
//   TQVXCollapseButton   a round chevron image and a caption: a click switches it between
//                        collapsed (down chevron, CollapsedText) and expanded (up chevron,
//                        ExpandedText) before OnClick runs; each state has a normal, a hot
//                        and a pressed look. It sizes itself to image and caption
//                        (QVXCollapseButtonSize).
//
// The images come from the bitmap resource "QVXBMPCOL_BUTTON" (taskdialog/QVXDialogControls.rc,
// which every program linking the library gets). Sizes are scaled from 96 dpi to the control's
// resolution.
#pragma once

#include <platform/controls/Controls.h>
#include <platform/controls/CustomControl.h>
#include <platform/graphics/ImageList.h>
#include <taskdialog/QVXDialogControlsLayout.h>

#include <memory>

namespace qvx {

class TQVXCollapseButton : public TCustomControl {
public:
    QVX_CLASS_NAME(TQVXCollapseButton)
    // Height 19, collapsed, empty texts, a tab stop, double buffered. Raises EResNotFound
    // when the program has no "QVXBMPCOL_BUTTON" resource.
    explicit TQVXCollapseButton(TComponent* owner);
    ~TQVXCollapseButton() override;

    // The caption shown; a change resizes the button.
    const String& GetCaption() const noexcept { return m_caption; }
    void SetCaption(const String& caption);
    // The captions of the two states; a change shows at the next switch or Checked setting.
    const String& GetCollapsedText() const noexcept { return m_collapsedText; }
    void SetCollapsedText(const String& text);
    const String& GetExpandedText() const noexcept { return m_expandedText; }
    void SetExpandedText(const String& text);
    // Expanded. Setting it (even to the value it has) shows the state's caption.
    bool GetChecked() const noexcept { return m_checked; }
    virtual void SetChecked(bool checked);

    // Measures the caption and takes the size of image and caption.
    void CalcNewSize();
    TSize GetTextSize() const noexcept { return {m_textWidth, m_textHeight}; }
    // A mouse button went down on the button and has not come up.
    bool GetDown() const noexcept { return m_down; }
    // The image the button shows in its state now (QVXCollapseImageIndex).
    int ImageIndex() const;

    // Switches the state, then fires OnClick.
    void Click() override;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void ChangeScale(int multiplier, int divisor) override;

    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMTextChanged(TMessage& message);
    void BMGetCheck(TMessage& message);
    void WMUpdateUIState(TMessage& message);
    void CMFontChanged(TMessage& message);
    void WMKeyDown(TMessage& message);
    void WMKeyUp(TMessage& message);

private:
    TQVXCollapseButtonMetrics Metrics() const;

    bool m_checked = false;
    String m_collapsedText;
    String m_expandedText;
    bool m_mouseAbove = false;
    bool m_down = false;
    std::unique_ptr<TImageList> m_images;
    String m_caption;
    int m_textWidth = 0;
    int m_textHeight = 0;
};

} // namespace qvx
