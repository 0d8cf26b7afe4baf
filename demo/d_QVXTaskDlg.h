// TForm1: the demo's main window "TaskDialog demo", its five buttons, the five task dialogs
// they run, and the dialogs' event handlers.
#pragma once

#include <platform/controls/Button.h>
#include <platform/controls/Forms.h>
#include <taskdialog/QVXTaskDlg.h>

namespace qvx {

// A form whose buttons and dialogs are plain public pointer fields; its paused state is private
// and can only be read from outside, through GetPaused.
class TForm1 : public TForm {
public:
    QVX_CLASS_NAME(TForm1)
    explicit TForm1(TComponent* owner);

    TButton* Button1;
    TButton* Button2;
    TButton* Button3;
    TButton* Button4;
    TButton* Button5;
    TQVXTaskDialog* tadComplex;
    TQVXTaskDialog* tadIcons;
    TQVXTaskDialog* tadCommonButtons;
    TQVXTaskDialog* tadProgressBar;
    TQVXTaskDialog* tadException;

    void Button1Click(TObject* sender);
    void Button2Click(TObject* sender);
    void Button3Click(TObject* sender);
    void Button4Click(TObject* sender);
    void Button5Click(TObject* sender);
    // The dialog's timer handlers receive the tick count as an unsigned 32-bit value.
    void tadComplexTimer(TObject* sender, std::uint32_t tickCount);
    void tadProgressBarTimer(TObject* sender, std::uint32_t tickCount);
    // noCloseDialog is passed by reference, so whatever the handler writes to it is what the
    // dialog reads back after the call.
    void QVXTaskDialog3Buttons0Click(TObject* sender, bool& noCloseDialog);
    void tadExceptionButtons0Click(TObject* sender, bool& noCloseDialog);
    void QVXTaskDialog1RadioButtons0Click(TObject* sender);
    void QVXTaskDialog1RadioButtons1Click(TObject* sender);
    void QVXTaskDialog1RadioButtons2Click(TObject* sender);
    void QVXTaskDialog1RadioButtons3Click(TObject* sender);
    void QVXTaskDialog1RadioButtons4Click(TObject* sender);
    void QVXTaskDialog1RadioButtons5Click(TObject* sender);
    void tadIconsRadioButtons6Click(TObject* sender);

    // Reports FPaused as it stands; it is false until one of TForm1's own members changes it.
    bool GetPaused() const noexcept { return FPaused; }

    // The files the progress demo pretends to copy.
    static constexpr const char16_t* kProjectFile = u"C:\\Project1.vcxproj";
    // These are static constexpr members, so they are implicitly inline and need no definition
    // outside the class.
    static constexpr const char16_t* kUnitSourceFile = u"C:\\Unit1.cpp";
    static constexpr const char16_t* kUnitFormFile = u"C:\\Unit1.rc";

private:
    // click has the same member-function signature as Button1Click to Button5Click, so any of
    // those handlers can be passed here along with the button's top position and caption.
    TButton* MakeButton(int top, const char16_t* caption, void (TForm1::*click)(TObject*));
    void ShowStandardIcon(TQVXTaskDlgIcon icon);
    void DesignComplex();
    void DesignIcons();
    void DesignProgressBar();
    void ShowAbandonedMessage();

    // Private, and no setter is declared, so only TForm1's members can change it.
    bool FPaused = false;
};

} // namespace qvx
