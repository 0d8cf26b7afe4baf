// The emulated task dialog's command link (Windows only).
//
//   TQVXCommandLinkButton   a large flat button: an arrow (or, elevated, the shield) icon, a
//                           caption in a big font and a note in a small one below it. Looks:
//                           normal, hot (mouse over), pressed, disabled, with the default
//                           frame, elevated; the icon may be left out. Its height follows its
//                           texts (QVXCommandLinkHeight); a click gives its ModalResult to its
//                           form; its caption's accelerator character presses it.
//
// The icons come from the bitmap resource "QVXBMPCL_ARROWS" (taskdialog/QVXDialogControls.rc,
// which every program linking the library gets). Margins are pixels at 96 dpi, scaled to the
// control's resolution, as are the fonts (points).
#pragma once

#include <platform/controls/Controls.h>
#include <platform/controls/CustomControl.h>
#include <platform/graphics/FontDesc.h>
#include <platform/graphics/ImageList.h>
#include <taskdialog/QVXDialogControlsLayout.h>
#include <taskdialog/QVXTaskDialogColors.h>

#include <memory>

namespace qvx {

class TQVXCommandLinkButton : public TCustomControl {
public:
    QVX_CLASS_NAME(TQVXCommandLinkButton)
    // Height 41, margins 10 and 10, no icon, no modal result, a tab stop, double buffered.
    // Raises EResNotFound when the program has no "QVXBMPCL_ARROWS" resource.
    explicit TQVXCommandLinkButton(TComponent* owner);
    ~TQVXCommandLinkButton() override;

    const String& GetCaption() const noexcept { return m_caption; }
    // Recomputes the height (which repaints only when the height changes).
    virtual void SetCaption(const String& caption);
    const String& GetNote() const noexcept { return m_note; }
    void SetNote(const String& note);
    // The dialog's default button: a blue frame; setting it makes the button its form's
    // active control.
    bool GetIsDefault() const noexcept { return m_isDefault; }
    void SetIsDefault(bool isDefault);
    // The shield instead of the arrow.
    bool GetIsElevationButton() const noexcept { return m_isElevationButton; }
    void SetIsElevationButton(bool elevation);
    // Draw the icon and indent the texts by its width.
    bool GetShowIcon() const noexcept { return m_showIcon; }
    void SetShowIcon(bool showIcon);
    int GetMarginVertical() const noexcept { return m_marginVertical; }
    void SetMarginVertical(int margin);
    int GetMarginHorizontal() const noexcept { return m_marginHorizontal; }
    void SetMarginHorizontal(int margin);
    // Given to the form after OnClick unless negative.
    TModalResult GetModalResult() const noexcept { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }

    // Background, texts and frames; the dialog gives its scheme's (high contrast).
    const TQVXCommandLinkColors& GetColors() const noexcept { return m_colors; }
    void SetColors(const TQVXCommandLinkColors& colors);

    // The least height (41 at 96 dpi) at the control's resolution.
    int GetDefaultHeight() const;
    // The caption's extent on one line from (0, 0), as last measured.
    TRect GetTextRect() const noexcept { return m_textRect; }
    // The left mouse button went down on the button and has not come up or left it.
    bool GetButtonDown() const noexcept { return m_buttonDown; }
    // The icon the button shows in its state now.
    TQVXCommandLinkIcon IconIndex() const;

    // OnClick, then the modal result to the form.
    void Click() override;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    void Paint(TCanvas& canvas) override;
    void EraseBackground(HDC dc) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void ChangeScale(int multiplier, int divisor) override;

    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMDialogChar(TMessage& message);
    void CMTextChanged(TMessage& message);
    void UpdateWindowText();
    void WMUpdateUIState(TMessage& message);
    void WMGetDlgCode(TMessage& message);
    void WMKeyDown(TMessage& message);
    void WMKeyUp(TMessage& message);
    void CNCommand(TMessage& message);

private:
    // The caption and note fonts at the control's resolution.
    TFontDesc CaptionFont() const;
    TFontDesc NoteFont() const;
    void RecalculateHeight();
    TQVXCommandLinkMetrics Metrics() const;

    bool m_isDefault = false;
    bool m_isElevationButton = false;
    TModalResult m_modalResult = mrNone;
    String m_note;
    bool m_showIcon = false;
    String m_caption;
    // Set while the window's text follows the caption and note (no caption change from it).
    bool m_settingWindowText = false;
    int m_marginVertical = 10;
    int m_marginHorizontal = 10;
    TRect m_textRect;
    bool m_buttonDown = false;
    std::unique_ptr<TImageList> m_images;
    TQVXCommandLinkColors m_colors;
};

} // namespace qvx
