// Forms: the top-level windows of the platform layer (Windows only).
//
//   TCustomForm, TForm   top-level window: border, position, modal showing and results,
//                        closing, key preview, dialog characters, painting, its resolution
//                        (the system's message font at it by default; a change of it scales
//                        the form and its controls), events; Release frees one once the
//                        message being handled is done
//   ShowModal            runs the form's own message loop; a quit message that ends it is
//                        posted again, so that the loop around it (the application's, or a
//                        host program's) ends too
//   GetParentForm        the form a control sits on
#pragma once

#include <platform/controls/Controls.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace qvx {

class TButton;
class TCanvas;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon, std::uint8_t>;
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = TMethod<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = TMethod<void(TObject* sender, bool& canClose)>;

class TCustomForm : public TWinControl {
public:
    QVX_CLASS_NAME(TCustomForm)
    // Hidden, sizeable, all border icons, designed position, clBtnFace.
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Fires OnCreate, once. CreateForm calls it; Show and ShowModal call it when nobody has.
    virtual void AfterConstruction();

    TFormBorderStyle GetBorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons GetBorderIcons() const noexcept { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition GetPosition() const noexcept { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }
    TFormStyle GetFormStyle() const noexcept { return m_formStyle; }
    void SetFormStyle(TFormStyle style);
    bool GetKeyPreview() const noexcept { return m_keyPreview; }
    void SetKeyPreview(bool keyPreview) { m_keyPreview = keyPreview; }

    TModalResult GetModalResult() const noexcept { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }
    bool IsModal() const noexcept { return m_modal; }

    // The control that has (or last had) the focus on this form: GetActiveControl.
    void SetActiveControl(TWinControl* control);

    TRect GetClientRect() const override;

    // Shows the form and brings it to the front.
    void Show();
    // Shows the form with every other window of the thread disabled and runs messages until
    // ModalResult is set, or a quit message arrives meanwhile, or the window is destroyed, or a
    // handler frees the form (all mrCancel). A quit message is posted again, with its exit
    // code, once the form is hidden. Raises EInvalidOperation for a form that is already
    // visible or modal.
    TModalResult ShowModal();
    // A modal form gets mrCancel; any other asks OnCloseQuery and OnClose and then hides, or
    // frees itself, or (the main form) ends the application.
    void Close();
    bool CloseQuery();
    // Frees the form once the message being handled is done (through a posted CM_RELEASE that
    // carries a token: the same message from elsewhere does nothing).
    void Release();

    // The form sees these before the focused control when KeyPreview is set.
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // With KeyPreview, gives a key message meant for one of the form's controls to the form's
    // key events first; true when a handler consumed it (set the key to 0). A handler may also
    // change the key, which msg then carries on.
    bool PreviewKey(MSG& msg);
    // Offers a character to the form's controls as CM_DIALOGCHAR: every Alt+key (WM_SYSCHAR),
    // and a plain character (WM_CHAR) when the window it is meant for wants no characters
    // (an edit box keeps its text). True when a control acted on it.
    bool DialogChar(const MSG& msg);

    // Painted after the background and before the form's non-windowed controls.
    TNotifyEvent OnPaint;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    void CreateHandle() override;
    void HandleCreated() override;

    virtual void DoCreate();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    // The form's own drawing on its client area; fires OnPaint.
    virtual void Paint(TCanvas& canvas);
    void PaintWindow(HDC dc) override;
    // A form keeps its place: only its client size, font and controls scale.
    void ChangeScale(int multiplier, int divisor) override;
    // Moves the form where its Position puts it (nothing for poDesigned); a form without a
    // window yet will have it made there.
    void ApplyPosition();

    void WMClose(TMessage& message);
    void WMDpiChanged(TMessage& message);
    void WMActivate(TMessage& message);
    void WMSetFocus(TMessage& message);
    void WMNextDlgCtl(TMessage& message);
    void WMKeyDown(TMessage& message);
    void WMKeyUp(TMessage& message);
    void WMChar(TMessage& message);
    void DMGetDefID(TMessage& message);
    void WMCommand(TMessage& message);
    void CMVisibleChanged(TMessage& message);
    void CMRelease(TMessage& message);
    void CMFocusChanged(TMessage& message);
    void CMModalResult(TMessage& message);

private:
    // Tells every control of the form which one has the focus now.
    void FocusChanged(TWinControl* control);
    void UpdateStyles();
    void FocusFirst();
    // The first button of the form that can take the focus and passes the test.
    TButton* FindButton(bool (*test)(const TButton&)) const;

    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition m_position = poDesigned;
    TFormStyle m_formStyle = fsNormal;
    bool m_keyPreview = false;
    TModalResult m_modalResult = mrNone;
    bool m_modal = false;
    bool m_created = false;
    // What the CM_RELEASE message of the last Release carries; 0 before any.
    LPARAM m_releaseToken = 0;
};

class TForm : public TCustomForm {
public:
    QVX_CLASS_NAME(TForm)
    using TCustomForm::TCustomForm;
};

// The form the control sits on (the control itself when it is a form), or null.
TCustomForm* GetParentForm(const TControl* control);

} // namespace qvx
