// qvx_controls_screenshots OUTDIR: saves a PNG picture of each look of the emulated dialog's
// controls into OUTDIR, without a person: the command link (normal, hot, pressed, disabled,
// default, elevated, without icon), the expando button (collapsed and expanded, each normal,
// hot and pressed) and the progress bar (a position, marquee). The looks are reached with the
// window messages the mouse would send; each picture is the control painted into memory.
#include <capture/PngWriter.h>
#include <platform/controls/Application.h>
#include <platform/controls/Forms.h>
#include <platform/graphics/Bitmaps.h>
#include <taskdialog/QVXCollapseButton.h>
#include <taskdialog/QVXCommandLinkButton.h>
#include <taskdialog/QVXProgressBar.h>

#include <cstdio>
#include <exception>

using namespace qvx;

namespace {

constexpr TColor StripGrey = static_cast<TColor>(240 | (240 << 8) | (240 << 16));

String g_outDir;

// The control as it looks now, on its parent's colour.
void Save(TWinControl& control, const char16_t* name) {
    const int width = control.GetWidth();
    const int height = control.GetHeight();
    TBitmap bitmap(width, height, pf32bit);
    TCanvas& canvas = bitmap.GetCanvas();
    canvas.GetBrush()->SetColor(control.GetParent()->GetColor());
    canvas.FillRect({0, 0, width, height});
    control.PaintTo(canvas.GetHandle(), 0, 0);
    bitmap.FreeCanvasContext();
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (TColor rgb : bitmap.Pixels()) {
        const auto c = static_cast<std::uint32_t>(rgb);
        pixels.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
    const String file = g_outDir + u"/" + name + u".png";
    WritePng(file, width, height, pixels);
    std::printf("saved %s\n", ToUtf8(file).c_str());
}

// The mouse over the control: the real cursor there (so the system's leave tracking agrees),
// then the move the window would get.
void Hover(TWinControl& control) {
    const TPoint screen = control.ClientToScreen({5, 5});
    ::SetCursorPos(screen.X, screen.Y);
    Application()->ProcessMessages();
    ::SendMessageW(control.Handle(), WM_MOUSEMOVE, 0, TWMMouse::Pack(5, 5));
}

void Press(TWinControl& control) {
    ::SendMessageW(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, TWMMouse::Pack(5, 5));
}

// Released outside, then the mouse away: no click, the normal look again.
void Away(TWinControl& control) {
    ::SendMessageW(control.Handle(), WM_LBUTTONUP, 0, TWMMouse::Pack(5, 500));
    ::SendMessageW(control.Handle(), WM_MOUSEMOVE, 0, TWMMouse::Pack(5, 500));
    ::SetCursorPos(0, 2000);
    Application()->ProcessMessages();
}

// A control outside the pictures that takes the focus, so that none shows a focus rectangle.
TWinControl* g_focusSink = nullptr;

void Unfocus() {
    g_focusSink->SetFocus();
    Application()->ProcessMessages();
}

void CommandLinks(TForm& form) {
    auto* button = new TQVXCommandLinkButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 10, 380, 41);
    button->SetCaption(u"&Save the document");
    button->SetNote(u"Keeps every change you made since you opened it");
    button->SetShowIcon(true);
    form.Update();
    Save(*button, u"commandlink-normal");
    Hover(*button);
    Save(*button, u"commandlink-hot");
    Press(*button);
    Save(*button, u"commandlink-pressed");
    Away(*button);
    button->SetEnabled(false);
    Save(*button, u"commandlink-disabled");
    button->SetEnabled(true);
    button->SetIsDefault(true);
    Unfocus();
    Save(*button, u"commandlink-default");
    button->SetIsDefault(false); // which makes it the active control again
    Unfocus();
    button->SetIsElevationButton(true);
    Save(*button, u"commandlink-elevated");
    button->SetIsElevationButton(false);
    button->SetShowIcon(false);
    button->SetNote({});
    Save(*button, u"commandlink-no-icon-no-note");
    delete button;
}

void CollapseButtons(TForm& form) {
    auto* button = new TQVXCollapseButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 100, 0, 0);
    button->SetCollapsedText(u"See details");
    button->SetExpandedText(u"Hide details");
    const TColor formColor = form.GetColor();
    form.SetColor(StripGrey);
    for (bool expanded : {false, true}) {
        button->SetChecked(expanded);
        form.Update();
        const String state = expanded ? u"expanded" : u"collapsed";
        Save(*button, (u"collapse-" + state).c_str());
        Hover(*button);
        Save(*button, (u"collapse-" + state + u"-hot").c_str());
        Press(*button);
        Save(*button, (u"collapse-" + state + u"-pressed").c_str());
        Away(*button);
    }
    form.SetColor(formColor);
    delete button;
}

void ProgressBars(TForm& form) {
    auto* bar = new TQVXProgressBar(&form);
    bar->SetParent(&form);
    bar->SetBounds(10, 150, 380, 15);
    bar->SetPosition(30);
    form.Update();
    Save(*bar, u"progress-30");
    delete bar;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qvx_controls_screenshots OUTDIR\n");
        return 2;
    }
    g_outDir = FromUtf8(argv[1]);
    try {
        Application()->Initialize();
        TForm form(nullptr);
        form.SetBorderStyle(bsNone);
        form.SetBounds(50, 50, 400, 360);
        form.SetColor(clWindow);
        auto* sink = new TQVXCommandLinkButton(&form);
        sink->SetParent(&form);
        sink->SetBounds(10, 300, 100, 41);
        g_focusSink = sink;
        form.Show();
        form.Update();
        Unfocus();
        CommandLinks(form);
        CollapseButtons(form);
        ProgressBars(form);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvx_controls_screenshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
