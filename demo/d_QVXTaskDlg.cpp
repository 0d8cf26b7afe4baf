/*
 * Builds the demo form: five buttons, each running one of five task dialog components, plus the
 * handlers those dialogs call back. The constructor creates the buttons and components and fully
 * designs the complex and progress-bar dialogs. The icon dialog gets only its flags there. The
 * icon, common-buttons and exception dialogs are filled in by their button's click each time they
 * run. The progress bar's timer and its Pause button share FPaused. The exception dialog's first
 * button turns the open dialog into a second page through BeginNavigate and Navigate.
 */
#include "d_QVXTaskDlg.h"

#include <taskdialog/QVXTaskDialogTemplate.h>

#include <cstdio>

namespace qvx {

namespace {
// The settings every component of the form starts from: the component's defaults, and no
// default button.
TQVXTaskDialog* MakeTaskDialog(TComponent* owner, const char16_t* name) {
    auto* dialog = new TQVXTaskDialog(owner);
    dialog->SetName(name);
    dialog->SetDefaultButton(0);
    return dialog;
}

// Event is deduced from the argument, so one helper fills both radio lists (TNotifyEvent) and
// button lists (TQVXOnTaskDialogButtonClick). It returns the item so a caller can read the button
// id the list assigned, as Button5Click does.
template <typename Event, typename Item>
Item* AddItem(TQVXTaskDlgButtonList<Item>* list, const char16_t* caption, Event onClick) {
    Item* item = list->Add();
    item->SetCaption(caption);
    item->OnClick = onClick;
    return item;
}
} // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner) {
    SetName(u"Form1");
    SetCaption(u"TaskDialog demo");
    SetBorderStyle(bsSingle);
    SetBorderIcons({biSystemMenu, biMinimize});
    SetPosition(poScreenCenter);
    // Width and height of zero here only place the form; the client width and height set next give
    // its size.
    SetBounds(177, 140, 0, 0);
    SetClientWidth(211);
    SetClientHeight(233);
    SetColor(clBtnFace);
    GetFont()->SetName(u"Segoe UI");
    GetFont()->SetHeight(-11);

    // The buttons are stacked 31 pixels apart from top 39, in the order that also gives their tab
    // order 0 to 4.
    Button1 = MakeButton(39, u"Complex demo", &TForm1::Button1Click);
    Button2 = MakeButton(70, u"Icon demo", &TForm1::Button2Click);
    Button3 = MakeButton(101, u"Common buttons", &TForm1::Button3Click);
    Button4 = MakeButton(132, u"Progress bar", &TForm1::Button4Click);
    Button5 = MakeButton(163, u"Exception demo", &TForm1::Button5Click);

    tadComplex = MakeTaskDialog(this, u"tadComplex");
    tadIcons = MakeTaskDialog(this, u"tadIcons");
    tadCommonButtons = MakeTaskDialog(this, u"tadCommonButtons");
    tadProgressBar = MakeTaskDialog(this, u"tadProgressBar");
    tadException = MakeTaskDialog(this, u"tadException");
    DesignComplex();
    DesignIcons();
    // An empty set for now; Button3Click sets the six common buttons before every run.
    tadCommonButtons->SetCommonButtons({});
    DesignProgressBar();
}

TButton* TForm1::MakeButton(int top, const char16_t* caption, void (TForm1::*click)(TObject*)) {
    auto* button = new TButton(this);
    button->SetParent(this);
    button->SetBounds(32, top, 145, 25);
    button->SetCaption(caption);
    // After SetParent the new button is the form's last control, so ControlCount() - 1 gives tab
    // orders in creation order: Button1 gets 0 and Button5 gets 4.
    button->SetTabOrder(ControlCount() - 1);
    button->OnClick = MakeMethod<TNotifyEvent>(this, click);
    return button;
}

void TForm1::DesignComplex() {
    TQVXTaskDialog& d = *tadComplex;
    d.SetTitle(u"Title");
    d.SetMainInstruction(u"Main Instruction");
    d.SetContent(u"Content");
    d.SetVerificationText(u"Don't ask me again");
    d.SetExpandedInformation(u"Expanded information");
    d.SetExpandedControlText(u"Expanded");
    d.SetCollapsedControlText(u"Collapsed");
    d.SetFooterText(u"Footer text");
    d.SetMainIcon(tdiShield);
    d.SetFooterIcon(tdiError);
    d.SetFlags({tdfEnableHyperlinks, tdfAllowDialogCancellation, tdfUseCommandLinks,
                tdfVerificationFlagChecked, tdfShowProgressBar, tdfCallbackTimer,
                tdfNoDefaultRadioButton});
    d.GetProgressBar()->SetPosition(30);
    d.SetCommonButtons({tdcbOk, tdcbCancel});
    auto* radios = d.GetRadioButtons();
    for (const char16_t* caption : {u"First", u"Second", u"Third"})
        radios->Add()->SetCaption(caption);
    // Fixed ids: radio buttons 300 to 302 and custom buttons 200 and 201. The second custom button
    // is shown disabled.
    radios->GetItem(0)->SetButtonId(300);
    radios->GetItem(1)->SetButtonId(301);
    radios->GetItem(2)->SetButtonId(302);
    radios->GetItem(2)->SetIsDefault(true);
    auto* buttons = d.GetButtons();
    buttons->Add()->SetCaption(u"&First");
    buttons->Add()->SetCaption(u"Second");
    buttons->GetItem(0)->SetButtonId(200);
    buttons->GetItem(1)->SetButtonId(201);
    buttons->GetItem(1)->SetEnabled(false);
    // The dialog's flags include tdfCallbackTimer, so this handler is called while the dialog is
    // open and rewrites its content.
    d.OnTimer = MakeMethod<TQVXOnTaskDialogTimer>(this, &TForm1::tadComplexTimer);
}

void TForm1::DesignIcons() {
    tadIcons->SetFlags({tdfEnableHyperlinks, tdfAllowDialogCancellation, tdfExpandFooterArea,
                        tdfNoDefaultRadioButton});
}

void TForm1::DesignProgressBar() {
    TQVXTaskDialog& d = *tadProgressBar;
    d.SetTitle(u"Progress bar demo");
    d.SetMainInstruction(u"Copy files");
    // Only the starting text; tadProgressBarTimer replaces it by the bar position on each
    // callback.
    d.SetExpandedInformation(u"C:\\unit1.rc");
    d.SetExpandedControlText(u"Hide details");
    d.SetCollapsedControlText(u"See details");
    d.SetMainIcon(tdiInformation);
    d.SetFlags(
        {tdfEnableHyperlinks, tdfShowProgressBar, tdfCallbackTimer, tdfNoDefaultRadioButton});
    d.SetCommonButtons({tdcbCancel});
    auto* pause = d.GetButtons()->Add();
    pause->SetButtonId(200);
    pause->SetCaption(u"Pause");
    // The Pause button keeps the dialog open and toggles FPaused, which the timer handler reads.
    pause->OnClick =
        MakeMethod<TQVXOnTaskDialogButtonClick>(this, &TForm1::QVXTaskDialog3Buttons0Click);
    d.OnTimer = MakeMethod<TQVXOnTaskDialogTimer>(this, &TForm1::tadProgressBarTimer);
}

// --- Complex demo ----------------------------------------------------------------------------

void TForm1::Button1Click(TObject*) {
    tadComplex->Execute();
}

void TForm1::tadComplexTimer(TObject*, std::uint32_t tickCount) {
    // The longest text, with both numbers at their 32-bit maximum, is well under 64 bytes. For
    // example, tickCount 12345 gives "Timer: 12 s (12345 ms)".
    char text[64];
    std::snprintf(text, sizeof text, "Timer: %u s (%u ms)", static_cast<unsigned>(tickCount / 1000),
                  static_cast<unsigned>(tickCount));
    tadComplex->SetContent(FromUtf8(text));
}

// --- Icon demo -------------------------------------------------------------------------------

void TForm1::Button2Click(TObject*) {
    TQVXTaskDialog& d = *tadIcons;
    d.SetTitle(u"Icons Demo");
    d.SetMainInstruction(u"You can choose which icon should be appears near the text");
    d.SetFooterText(u"Footer Icon");
    d.SetCommonButtons({tdcbOk, tdcbCancel});
    auto* radios = d.GetRadioButtons();
    // The list is rebuilt on every click; without Clear each run would append another seven radio
    // buttons.
    radios->Clear();
    using Handler = void (TForm1::*)(TObject*);
    // Array order is the radio order, so index 6 is the custom icon that
    // tadIconsRadioButtons6Click loads.
    const struct {
        const char16_t* caption;
        Handler click;
    } items[] = {
        {u"tdiBlank", &TForm1::QVXTaskDialog1RadioButtons0Click},
        {u"tdiError", &TForm1::QVXTaskDialog1RadioButtons1Click},
        {u"tdiInformation", &TForm1::QVXTaskDialog1RadioButtons2Click},
        {u"tdiQuestion", &TForm1::QVXTaskDialog1RadioButtons3Click},
        {u"tdiShield", &TForm1::QVXTaskDialog1RadioButtons4Click},
        {u"tdiWarning", &TForm1::QVXTaskDialog1RadioButtons5Click},
        {u"Custom Icon", &TForm1::tadIconsRadioButtons6Click},
    };
    for (const auto& item : items)
        AddItem(radios, item.caption, MakeMethod<TNotifyEvent>(this, item.click));
    d.Execute();
}

void TForm1::ShowStandardIcon(TQVXTaskDlgIcon icon) {
    // The icon setters do nothing while the handle flags are set, so they go first.
    tadIcons->SetFlags(tadIcons->GetFlags() - tdfUseHiconMain);
    tadIcons->SetFlags(tadIcons->GetFlags() - tdfUseHiconFooter);
    tadIcons->SetMainIcon(icon);
    tadIcons->SetFooterIcon(icon);
}

void TForm1::QVXTaskDialog1RadioButtons0Click(TObject*) {
    ShowStandardIcon(tdiBlank);
}
void TForm1::QVXTaskDialog1RadioButtons1Click(TObject*) {
    ShowStandardIcon(tdiError);
}
void TForm1::QVXTaskDialog1RadioButtons2Click(TObject*) {
    ShowStandardIcon(tdiInformation);
}
void TForm1::QVXTaskDialog1RadioButtons3Click(TObject*) {
    ShowStandardIcon(tdiQuestion);
}
void TForm1::QVXTaskDialog1RadioButtons4Click(TObject*) {
    ShowStandardIcon(tdiShield);
}
void TForm1::QVXTaskDialog1RadioButtons5Click(TObject*) {
    ShowStandardIcon(tdiWarning);
}

void TForm1::tadIconsRadioButtons6Click(TObject*) {
    // The handle flags are set before the custom icons are given. If LoadFromFile raises, the
    // flags stay set and neither icon is assigned.
    tadIcons->SetFlags(tadIcons->GetFlags() + tdfUseHiconMain);
    tadIcons->SetFlags(tadIcons->GetFlags() + tdfUseHiconFooter);
    TIcon icon; // freed however the load ends
    icon.LoadFromFile(u"setup.ico");
    tadIcons->SetCustomMainIcon(&icon);
    tadIcons->SetCustomFooterIcon(&icon);
}

// --- Common buttons ----------------------------------------------------------------------------

void TForm1::Button3Click(TObject*) {
    tadCommonButtons->SetMainInstruction(u"Common buttons demo");
    tadCommonButtons->SetTitle(u"Common buttons");
    tadCommonButtons->SetCommonButtons({tdcbOk, tdcbYes, tdcbNo, tdcbCancel, tdcbRetry, tdcbClose});
    tadCommonButtons->Execute();
}

// --- Progress bar ------------------------------------------------------------------------------

void TForm1::Button4Click(TObject*) {
    // Each run starts unpaused with an empty bar, whatever the previous run left.
    FPaused = false;
    tadProgressBar->GetProgressBar()->SetPosition(0);
    tadProgressBar->Execute();
}

void TForm1::tadProgressBarTimer(TObject*, std::uint32_t tickCount) {
    TQVXTaskProgressBar& bar = *tadProgressBar->GetProgressBar();
    // The bar moves only on callbacks whose tickCount is a multiple of 5: 1000 advances it, 1003
    // does not. It stays put while paused.
    if (tickCount % 5 == 0 && !FPaused)
        bar.SetPosition(bar.GetPosition() + 1);
    // At the maximum the timer count restarts and the bar goes back to 0, so the progress loops
    // until the dialog is cancelled.
    if (bar.GetPosition() >= bar.GetMax()) {
        tadProgressBar->ResetTimer();
        bar.SetPosition(0);
    }
    // Independent tests, not an else-chain: below 30 the last one wins.
    if (bar.GetPosition() < 90)
        tadProgressBar->SetExpandedInformation(kProjectFile);
    if (bar.GetPosition() < 60)
        tadProgressBar->SetExpandedInformation(kUnitSourceFile);
    if (bar.GetPosition() < 30)
        tadProgressBar->SetExpandedInformation(kUnitFormFile);
}

void TForm1::QVXTaskDialog3Buttons0Click(TObject*, bool& noCloseDialog) {
    // Setting noCloseDialog keeps the dialog open, so Pause acts as a toggle rather than a closing
    // button.
    noCloseDialog = true;
    FPaused = !FPaused;
    tadProgressBar->GetProgressBar()->SetState(FPaused ? tdsPaused : tdpsNormal);
}

// --- Exception demo ----------------------------------------------------------------------------

void TForm1::Button5Click(TObject*) {
    TQVXTaskDialog& d = *tadException;
    d.SetTitle(u"Exception");
    d.SetMainInstruction(u"Exception raised");
    d.SetContent(u"Cannot divide by zero");
    d.SetExpandedInformation(u"Call stack:\r\nfunction CalculateAverage\r\nprocedure Form1.Click");
    d.SetVerificationText(u"Don't ask me again");
    d.SetFlags({tdfUseCommandLinks, tdfVerificationFlagChecked});
    d.SetCollapsedControlText(u"See details");
    d.SetExpandedControlText(u"Hide details");
    d.SetMainIcon(tdiError);

    auto* buttons = d.GetButtons();
    // Clear keeps repeated runs from piling up copies of the two command buttons.
    buttons->Clear();
    AddItem(buttons, u"Sent report",
            MakeMethod<TQVXOnTaskDialogButtonClick>(this, &TForm1::tadExceptionButtons0Click));
    // This button gets an empty handler. Its id, assigned by the list, is kept to compare with the
    // pressed button after Execute returns.
    const int noFeedbackId =
        AddItem(buttons, u"No feedback", TQVXOnTaskDialogButtonClick())->GetButtonId();
    d.Execute();
    // Only the "No feedback" button leads to the follow-up message; closing in any other way shows
    // nothing more.
    if (d.GetResultButtonId() == noFeedbackId)
        ShowAbandonedMessage();
}

void TForm1::tadExceptionButtons0Click(TObject*, bool& noCloseDialog) {
    TQVXTaskDialog& d = *tadException;
    // The dialog stays open, and every setting changed between BeginNavigate and Navigate makes up
    // its second page: no custom buttons, a progress bar at 26 and only Cancel.
    noCloseDialog = true;
    d.BeginNavigate();
    d.GetButtons()->Clear();
    d.SetExpandedInformation(u"4594 bytes send");
    d.SetMainInstruction(u"Sending report");
    d.SetTitle(u"Sending");
    d.SetContent(u"");
    d.GetProgressBar()->SetPosition(26);
    d.SetFlags({tdfAllowDialogCancellation, tdfShowProgressBar});
    d.SetCommonButtons({tdcbCancel});
    d.SetVerificationText(u"");
    d.Navigate();
}

void TForm1::ShowAbandonedMessage() {
    // The platform's simple function where there is one, else the emulated one; each with the
    // information icon in its own numbering.
    const TQVXTaskDialogFunc platform = PlatformTaskDialogEntryPoints().simple;
    const TQVXTaskDialogFunc show = platform ? platform : EmulatedTaskDialog;
    // The second argument picks the icon numbering that matches the function chosen above,
    // platform or emulated.
    const UINT icon = EncodeIcon(tdiInformation, platform != nullptr);
    int pressed = 0;
    // The dialog has no owner window and empty content; the pressed button written into pressed is
    // not used.
    show(nullptr, nullptr, L"Abandoned", L"Feedback was abandoned", L"",
         EncodeCommonButtons({tdcbOk}), MAKEINTRESOURCEW(icon), &pressed);
}

} // namespace qvx
