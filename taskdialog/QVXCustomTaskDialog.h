// The library's own task dialog window (Windows only).
//
//   TQVXCustomTaskDialog   a form built from a task dialog record: texts as markup labels,
//                          common and custom push buttons or command links, radio buttons,
//                          the verification check box, the expando button, the progress bar,
//                          icons, footer and expanded-information strips, a 1 ms callback
//                          timer. It answers the task dialog control messages, sends the
//                          record's callback its notifications, navigates to a new record in
//                          place and copies its text on Ctrl+C / Ctrl+Insert. Keys as on the
//                          platform's dialog: Enter presses the focused or default button, Tab
//                          runs through the controls and the links of the texts in reading
//                          order, arrows select within the radio group. Texts are plain unless
//                          the record asks for links; buttons carry their identifiers as
//                          window identifiers. The geometry is one value computed by the
//                          portable layout (QVXTaskDialogLayout.h) from what the page shows;
//                          each control is then moved once to its rectangle. A change of
//                          resolution lays the page out again at the new one.
#pragma once

#include <html/QVXHTMLMeasurer.h>
#include <platform/controls/Button.h>
#include <platform/controls/CheckBox.h>
#include <platform/controls/Forms.h>
#include <platform/controls/Image.h>
#include <platform/controls/Panel.h>
#include <platform/controls/RadioButton.h>
#include <platform/controls/Timer.h>
#include <platform/graphics/Bitmaps.h>
#include <taskdialog/QVXTaskDialogColors.h>
#include <taskdialog/QVXTaskDialogLayout.h>
#include <taskdialog/QVXTaskDlg.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qvx {

class TQVXTaskLabel;
class TQVXProgressBar;
class TQVXCollapseButton;
class TQVXCommandLinkButton;

class TQVXCustomTaskDialog : public TForm {
public:
    QVX_CLASS_NAME(TQVXCustomTaskDialog)
    explicit TQVXCustomTaskDialog(TComponent* owner);
    ~TQVXCustomTaskDialog() override;

    // The window's own copy of the record (texts and arrays stay the caller's).
    const TASKDIALOGCONFIG& GetConfig() const noexcept { return m_config; }
    void SetConfig(const TASKDIALOGCONFIG& config);

    // Builds and lays out everything from the record: buttons, texts, icons, strips; sends
    // dialog constructed first (on a rebuild) and created last.
    void BuildDialog();
    // Measures the page as its controls stand (texts, buttons, flags, resolution) and moves
    // every control to its place; after a text, an icon or the expando button changed.
    void Layout();
    // The geometry of the last layout.
    const TTaskDialogGeometry& Geometry() const noexcept { return m_geometry; }

    // The identifier of the last button whose click was not refused (2 after the close box or
    // Escape), 0 before any.
    int GetResultButton() const noexcept { return m_resultButton; }
    // The identifier of the first checked radio button, 0 when none is.
    int CheckedRadioButton() const;
    bool VerificationChecked() const;

    // The millisecond tick count the timer notification counts from.
    std::uint32_t GetTimerCount() const noexcept { return m_timerCount; }
    void SetTimerCount(std::uint32_t count) noexcept { m_timerCount = count; }

    // The colours the window paints with: the system's (high contrast, theme) when it is
    // made and again after a change of the system's colours or settings, unless a scheme was
    // given here, which then stays.
    const TTaskDialogColors& ColorScheme() const noexcept { return m_colors; }
    void SetColorScheme(const TTaskDialogColors& colors);

    // The text Ctrl+C copies.
    String ClipboardText() const;

    // Parts, for tests and for programs that adjust the window before it is shown.
    TQVXTaskLabel* MainInstructionLabel() const noexcept { return m_mainInstruction; }
    TQVXTaskLabel* ContentLabel() const noexcept { return m_content; }
    TQVXTaskLabel* ExpandedTextLabel() const noexcept { return m_expandText; }
    TQVXTaskLabel* FooterLabel() const noexcept { return m_footerText; }
    TQVXProgressBar* ProgressBar() const noexcept { return m_progressBar; }
    TPanel* ButtonPanel() const noexcept { return m_buttonPanel; }
    TPanel* FooterPanel() const noexcept { return m_footerPanel; }
    TPanel* ExpandedInfoPanel() const noexcept { return m_expandedInfo; }
    TCheckBox* VerificationCheckBox() const noexcept { return m_verification; }
    TQVXCollapseButton* ExpandoButton() const noexcept { return m_collapse; }
    TImage* MainIcon() const noexcept { return m_mainIcon; }
    TImage* FooterIcon() const noexcept { return m_footerIcon; }
    TTimer* CallbackTimer() const noexcept { return m_callbackTimer; }
    const std::vector<TButton*>& CommonButtons() const noexcept { return m_commonButtons; }
    // Push buttons or command links, in record order.
    const std::vector<TWinControl*>& Buttons() const noexcept { return m_buttons; }
    const std::vector<TRadioButton*>& RadioButtons() const noexcept { return m_radioButtons; }
    // Controls replaced by the last navigation, hidden until the next one frees them.
    const std::vector<TWinControl*>& GarbageControls() const noexcept { return m_garbage; }

    QVX_DECLARE_MESSAGE_MAP()

protected:
    virtual void NotifyCreated();
    virtual void NotifyNavigated();
    virtual void NotifyDialogConstructed();
    virtual void RadioButtonClick(TObject* sender);
    virtual void ButtonClick(TObject* sender);
    virtual void CallbackTimerTick(TObject* sender);
    virtual void LinkClick(TObject* sender, const String& href);
    virtual void CollapseClick(TObject* sender);
    virtual void BuildRadioButtons();
    virtual void BuildProgressBar();
    virtual void BuildContent();
    virtual void BuildMainInstruction();

    void Paint(TCanvas& canvas) override;
    void ChangeScale(int multiplier, int divisor) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;

    // The control messages.
    void TDMNavigatePage(TMessage& message);
    void TDMClickButton(TMessage& message);
    void TDMSetProgressBarRange(TMessage& message);
    void TDMSetProgressBarPos(TMessage& message);
    void TDMSetElementText(TMessage& message);
    void TDMClickRadioButton(TMessage& message);
    void TDMEnableButton(TMessage& message);
    void TDMEnableRadioButton(TMessage& message);
    void TDMClickVerification(TMessage& message);
    void TDMSetElevationRequired(TMessage& message);
    void TDMUpdateIcon(TMessage& message);
    void TDMSetFlags(TMessage& message);
    void WMClose(TMessage& message);
    // A change of the system's colours, settings (high contrast) or visual style.
    void WMSystemColorsChanged(TMessage& message);
    void WMCommand(TMessage& message);
    void DMGetDefID(TMessage& message);
    void WMDpiChanged(TMessage& message);

private:
    bool HasFlag(DWORD bits) const noexcept { return (m_config.dwFlags & bits) != 0; }
    bool UsesCommandLinks() const noexcept;
    bool HasButtons() const noexcept;
    bool HasRadioButtons() const noexcept;
    // The common buttons shown: those asked for, or OK when no button at all is.
    DWORD EffectiveCommonButtons() const noexcept;
    int Scaled(int pixels) const;
    // Sends a notification under the sending rule; 0 when it is not sent.
    HRESULT Notify(UINT code, WPARAM wp, LPARAM lp);
    void BuildCommonButtons();
    void BuildPushButtons();
    void BuildCommandLinks();
    void BuildMainIcon();
    void BuildFooterIcon();
    void SetIconImage(TImage& image, bool byHandle, ULONG_PTR value, bool large);
    void FreeListControls();
    // Ends the dialog as the Cancel button would (the close box, Escape without one).
    void CancelDialog();
    void ChooseDefaultButton();
    // What the page shows, in the layout's terms.
    TTaskDialogDescription Describe();
    void Place(const TTaskDialogGeometry& geometry);
    IQVXHTMLMeasurer& Measurer();
    // A text of the record into one of the four labels: markup with tdfEnableHyperlinks only.
    void SetLabelText(TQVXTaskLabel& label, const String& text);
    // The name windows of the texts at their labels, shown where the label is.
    void PlaceTextNames();
    // The control Enter presses now: the focused push button or command link, else the
    // default button; null when it cannot be pressed.
    TWinControl* EnterTarget() const;
    void PressEnter();
    void PressButton(TWinControl* button);
    // The controls Tab visits, in reading order; Tab and Shift+Tab move through them.
    std::vector<TWinControl*> TabStops() const;
    // A stop of Tab: a control, or a link of a text label.
    struct TTabStop {
        TWinControl* Control = nullptr;
        TQVXTaskLabel* Label = nullptr;
        int Link = -1;
        bool operator==(const TTabStop&) const = default;
    };
    // Every stop in reading order: the links of the texts among the controls.
    std::vector<TTabStop> KeyboardStops() const;
    void FocusStop(const TTabStop& stop);
    void ClearLinkFocus();
    // Shows the focus rectangles (and accelerator marks) from now on.
    void ShowKeyboardCues(WORD cues);
    void ActivateFocusedLink();
    void WMSetFocus(TMessage& message);
    void WMKillFocus(TMessage& message);
    void WMGetDlgCode(TMessage& message);
    std::vector<TWinControl*> TabStopsOf(bool all) const;
    void AssignWindowIDs();
    void ApplyTabOrder();
    bool MoveFocus(bool forward);
    // The arrow keys within the radio group (moving and selecting) and among the command
    // links (Up and Down); false when the focus is in neither.
    bool MoveInGroup(bool forward, bool vertical);
    void CopyToClipboard();
    // m_colors onto the window and its parts.
    void ApplyColors();
    TWinControl* FindButton(int id) const;

    // Between the start and the end of a build.
    bool m_building = false;
    // The resolution changed during the build.
    bool m_rescaled = false;
    TTaskDialogGeometry m_geometry;
    // Measures for the layout as the labels paint: the platform's text extents.
    std::unique_ptr<IQVXHTMLMeasurer> m_measurer;
    TQVXTaskLabel* m_mainInstruction = nullptr;
    TQVXTaskLabel* m_content = nullptr;
    TQVXTaskLabel* m_expandText = nullptr;
    TQVXTaskLabel* m_footerText = nullptr;
    TQVXProgressBar* m_progressBar = nullptr;
    TPanel* m_buttonPanel = nullptr;
    TPanel* m_footerPanel = nullptr;
    TPanel* m_expandedInfo = nullptr;
    std::vector<TButton*> m_commonButtons;
    std::vector<TWinControl*> m_buttons;
    std::vector<TRadioButton*> m_radioButtons;
    std::vector<TWinControl*> m_garbage;
    TTimer* m_callbackTimer = nullptr;
    std::uint32_t m_timerCount = 0;
    TASKDIALOGCONFIG m_config{};
    TCheckBox* m_verification = nullptr;
    TQVXCollapseButton* m_collapse = nullptr;
    TImage* m_footerIcon = nullptr;
    TImage* m_mainIcon = nullptr;
    int m_resultButton = 0;
    // The text whose link has the focus (the window itself holds it), and which link.
    TQVXTaskLabel* m_linkLabel = nullptr;
    int m_link = -1;
    // Each text label and the window that carries its name.
    std::vector<std::pair<TQVXTaskLabel*, TWinControl*>> m_textNames;
    // The button Enter presses while no button has the focus (one of the list controls).
    TWinControl* m_defaultButton = nullptr;
    TTaskDialogColors m_colors;
    bool m_colorsGiven = false;
    // The standard picture (101 to 106) each icon image shows, 0 for none.
    int m_mainIconPicture = 0;
    int m_footerIconPicture = 0;
    // Whether the first build has run (the window exists from then on).
    bool m_built = false;
};

} // namespace qvx
