// The platform's control kinds, driven in-process with real window messages: the non-windowed
// control on its parent's canvas (painting, mouse routing, enter and leave, capture, cursor),
// the self-painting windowed control, labels, panels, images, check boxes, radio buttons, edit
// boxes, progress bars, timers, image lists, dialog characters and a change of resolution.
#include <capture/WindowCapture.h>
#include <platform/controls/Application.h>
#include <platform/controls/CheckBox.h>
#include <platform/controls/CustomControl.h>
#include <platform/controls/Edit.h>
#include <platform/controls/Forms.h>
#include <platform/controls/GraphicControl.h>
#include <platform/controls/Image.h>
#include <platform/controls/Label.h>
#include <platform/controls/Panel.h>
#include <platform/controls/ProgressBar.h>
#include <platform/controls/RadioButton.h>
#include <platform/controls/Timer.h>
#include <platform/graphics/ImageList.h>
#include <platform/graphics/StyleServices.h>
#include <platform/graphics/WindowDpi.h>

#include "DrawingSupport.h"
#include "PumpMessages.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace qvx;
using test::PumpUntil;

namespace {

// Packs red into the low byte and blue into the third, the layout TColor uses for plain colours,
// so Rgb(240, 240, 240) compares directly with painted pixels.
constexpr TColor Rgb(int r, int g, int b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// What a control was told, as "kind(arguments)" lines.
using TLog = std::vector<std::string>;

// A non-windowed control that fills itself with its colour and records what reaches it.
class TProbe : public TGraphicControl {
public:
    // Named so that each log line starts with the control's name; red is the colour the form's
    // picture shows where it is painted.
    TProbe(TComponent* owner, const char16_t* name, TLog& log)
        : TGraphicControl(owner), m_log(log) {
        SetName(name);
        SetColor(clRed);
    }
    // Counts Paint calls, so a test can pump messages until a repaint has happened.
    int Paints = 0;

protected:
    // Fills its whole client rectangle with the canvas's current brush, so its pixels show its
    // colour.
    void Paint(TCanvas& canvas) override {
        ++Paints;
        canvas.FillRect(GetClientRect());
    }
    // Logs "name.down(button,x,y)" with the button as its integer value, so a right press shows as
    // 1 and a left as 0 in the tests. The base class is still called, so capture and click
    // handling go on.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        m_log.push_back(ToUtf8(GetName()) + ".down(" + std::to_string(button) + "," +
                        std::to_string(x) + "," + std::to_string(y) + ")");
        TGraphicControl::MouseDown(button, shift, x, y);
    }
    // Logs "name.up(x,y)" in the control's own coordinates, then hands the release on to the base
    // class.
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
        m_log.push_back(ToUtf8(GetName()) + ".up(" + std::to_string(x) + "," + std::to_string(y) +
                        ")");
        TGraphicControl::MouseUp(button, shift, x, y);
    }
    void MouseMove(TShiftState shift, int x, int y) override {
        // The system's own move for a cursor the test put somewhere repeats the test's.
        const std::string entry =
            ToUtf8(GetName()) + ".move(" + std::to_string(x) + "," + std::to_string(y) + ")";
        // Skips an entry equal to the last logged one, so the test's move and the system's move to
        // the same point log once.
        if (m_log.empty() || m_log.back() != entry)
            m_log.push_back(entry);
        TGraphicControl::MouseMove(shift, x, y);
    }
    // Logged before the base class runs, so a click shows between the press and the release in the
    // log.
    void Click() override {
        m_log.push_back(ToUtf8(GetName()) + ".click");
        TGraphicControl::Click();
    }
    // Logs entering, leaving and resizing. For WM_SIZE, LOWORD of LParam is the width and HIWORD
    // the height. Every message is passed on to the base class after logging.
    void WndProc(TMessage& message) override {
        if (message.Msg == CM_MOUSEENTER)
            m_log.push_back(ToUtf8(GetName()) + ".enter");
        else if (message.Msg == CM_MOUSELEAVE)
            m_log.push_back(ToUtf8(GetName()) + ".leave");
        else if (message.Msg == WM_SIZE)
            m_log.push_back(ToUtf8(GetName()) + ".size(" + std::to_string(LOWORD(message.LParam)) +
                            "," + std::to_string(HIWORD(message.LParam)) + ")");
        TGraphicControl::WndProc(message);
    }

private:
    TLog& m_log;
};

// A self-painting windowed control that records what reaches it.
class TPainted : public TCustomControl {
public:
    // Lime is the colour its background is erased with, which is what the picture shows outside
    // the painted corner.
    TPainted(TComponent* owner, TLog& log) : TCustomControl(owner), m_log(log) { SetColor(clLime); }
    int Paints = 0;
    // When false, Paint paints nothing, so a test can see only what background erasing did.
    bool FillInPaint = true;
    using TCustomControl::SetControlStyle;

protected:
    // Paints a blue 10x10 square at the top-left corner; everything else shows the erased
    // background.
    void Paint(TCanvas& canvas) override {
        ++Paints;
        if (FillInPaint) {
            canvas.GetBrush()->SetColor(clBlue);
            canvas.FillRect({0, 0, 10, 10});
        }
    }
    // Logs each control message of interest and then always passes the message on to the base
    // class. For CM_DIALOGCHAR the character is WParam cast to a single char, which is enough for
    // the ASCII keys the tests send.
    void WndProc(TMessage& message) override {
        switch (message.Msg) {
        case CM_MOUSEENTER:
            m_log.push_back("enter");
            break;
        case CM_MOUSELEAVE:
            m_log.push_back("leave");
            break;
        case CM_TEXTCHANGED:
            m_log.push_back("text");
            break;
        case CM_FONTCHANGED:
            m_log.push_back("font");
            break;
        case CM_DIALOGCHAR:
            m_log.push_back("dialogchar(" + std::string(1, static_cast<char>(message.WParam)) +
                            ")");
            break;
        default:
            break;
        }
        TCustomControl::WndProc(message);
    }
    // Logged as "focus" and "blur" on getting and losing the focus.
    void DoEnter() override {
        m_log.push_back("focus");
        TCustomControl::DoEnter();
    }
    void DoExit() override {
        m_log.push_back("blur");
        TCustomControl::DoExit();
    }

private:
    TLog& m_log;
};

// The pixels a control paints (window, background, children), as RGB colours, rows top first.
struct TPicture32 {
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Pixels;
    // Row-major: pixel (x, y) sits at y * Width + x.
    TColor At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
};

// Paints the control and its children with PaintTo onto a bitmap its own size, filled with the
// background colour first. The bitmap's canvas context is freed before PixelsOf reads the pixels.
// No messages are pumped, so the picture reflects the current state at once.
TPicture32 PictureOf(TWinControl& control, TColor background = clBlack) {
    auto bitmap = test::MakeBitmap(control.GetWidth(), control.GetHeight(), background);
    control.PaintTo(bitmap->GetCanvas().GetHandle(), 0, 0);
    bitmap->FreeCanvasContext();
    return {control.GetWidth(), control.GetHeight(), test::PixelsOf(*bitmap)};
}

// Packs client coordinates into an LPARAM the way mouse messages carry them.
LPARAM At(int x, int y) {
    return TWMMouse::Pack(x, y);
}

// Puts the real cursor on the client point of the control's window (so that the system's leave
// tracking agrees), lets the system tell its own move, then tells the window the mouse moved
// there.
void MoveMouse(TWinControl& window, int x, int y, WPARAM keys = 0) {
    // keys is sent as the WPARAM of WM_MOUSEMOVE, so a drag passes MK_LBUTTON.
    const TPoint screen = window.ClientToScreen({x, y});
    ::SetCursorPos(screen.X, screen.Y);
    Application()->ProcessMessages();
    ::SendMessageW(window.Handle(), WM_MOUSEMOVE, keys, At(x, y));
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes answer IDOK at once, so no dialog can block a test. Exceptions the
        // application reports are collected in Reported, which TearDown requires to be empty.
        Application()->Initialize();
        Application()->MessageBoxHandler = [](const String&, const String&, unsigned) {
            return IDOK;
        };
        Application()->OnException = [this](TObject*, const std::exception& e) {
            Reported.push_back(e.what());
        };
        Form = std::make_unique<TForm>(nullptr);
        // A borderless form at (100,100), 400x300; without a border, a child's bounds are also its
        // place in the form's picture.
        Form->SetBounds(100, 100, 400, 300);
        Form->SetBorderStyle(bsNone);
        Form->SetColor(clWhite);
    }
    void TearDown() override {
        // The form is destroyed before messages are pumped, so whatever its destruction posts is
        // handled while OnException still records into Reported.
        Form.reset();
        Application()->ProcessMessages();
        Application()->OnException = nullptr;
        EXPECT_TRUE(Reported.empty()) << Reported.front();
    }
    // What the controls heard while they were set up (sizes, fonts) is not what the tests
    // look at: the log starts here.
    void ShowForm() {
        Form->Show();
        ::SetForegroundWindow(Form->Handle());
        // Update paints synchronously, so the first paints have happened before the log is
        // cleared.
        Form->Update();
        Log.clear();
    }

    // Owns the form; controls created with it as owner are freed with it, which is why the tests
    // create them with a bare new.
    std::unique_ptr<TForm> Form;
    TLog Log;
    std::vector<std::string> Reported;
};

// --- non-windowed controls -----------------------------------------------------------------

TEST_F(Controls, GraphicControlPaintsOnItsParentAndRepaintsWhereItWas) {
    auto* probe = new TProbe(Form.get(), u"probe", Log);
    probe->SetParent(Form.get());
    probe->SetBounds(10, 20, 30, 40);
    ShowForm();
    // PumpUntil processes messages until the condition holds; the test stops if the first paint
    // never comes.
    ASSERT_TRUE(PumpUntil([&] { return probe->Paints > 0; }));

    // The probe at (10,20), 30x40, covers x 10 to 39 and y 20 to 59; just right of it and just
    // left of it the form's white shows.
    TPicture32 picture = PictureOf(*Form);
    EXPECT_EQ(picture.At(10, 20), clRed);
    EXPECT_EQ(picture.At(39, 59), clRed);
    EXPECT_EQ(picture.At(40, 59), clWhite);
    EXPECT_EQ(picture.At(9, 20), clWhite);

    // A change invalidates its area of the parent, which repaints it.
    const int before = probe->Paints;
    // Changing the colour does not paint at once; the test waits for the probe's Paint count to
    // rise.
    probe->SetColor(clBlue);
    ASSERT_TRUE(PumpUntil([&] { return probe->Paints > before; }));
    EXPECT_EQ(PictureOf(*Form).At(15, 25), clBlue);

    // Moved away, its old place shows the form again; hidden, it is not painted.
    probe->SetLeft(200);
    // PictureOf paints the form afresh, so the old place shows white without pumping.
    picture = PictureOf(*Form);
    EXPECT_EQ(picture.At(15, 25), clWhite);
    EXPECT_EQ(picture.At(205, 25), clBlue);
    probe->Hide();
    EXPECT_EQ(PictureOf(*Form).At(205, 25), clWhite);
}

TEST_F(Controls, GraphicControlHearsOfItsSize) {
    auto* probe = new TProbe(Form.get(), u"probe", Log);
    probe->SetParent(Form.get());
    // The log is cleared after SetParent so that only the size changes below are seen.
    Log.clear();
    probe->SetBounds(10, 20, 30, 40);
    // A move with the same size sends no WM_SIZE: two calls log two sizes, 30x40 and then 31x40.
    probe->SetBounds(11, 21, 30, 40); // moved only
    probe->SetWidth(31);
    EXPECT_EQ(Log, (TLog{"probe.size(30,40)", "probe.size(31,40)"}));
}

TEST_F(Controls, MouseGoesToTheTopmostGraphicChildUnderIt) {
    auto* a = new TProbe(Form.get(), u"a", Log);
    a->SetParent(Form.get());
    a->SetBounds(10, 10, 50, 50);
    auto* b = new TProbe(Form.get(), u"b", Log);
    b->SetParent(Form.get());
    // Created later, b lies above a, so the overlap from (40,40) to (59,59) belongs to b.
    b->SetBounds(40, 40, 50, 50); // overlaps a, and lies above it
    TLog formLog;
    Form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        formLog.push_back("form.down(" + std::to_string(x) + "," + std::to_string(y) + ")");
    };
    ShowForm();
    // Mouse messages go to the form's window; the form passes each to the topmost enabled
    // non-windowed child under the point, in that child's coordinates.
    HWND window = Form->Handle();

    ::SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, At(20, 30));
    ::SendMessageW(window, WM_RBUTTONUP, 0, At(20, 30));
    ::SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, At(45, 45));
    ::SendMessageW(window, WM_RBUTTONUP, 0, At(45, 45));
    ::SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, At(200, 200));
    ::SendMessageW(window, WM_RBUTTONUP, 0, At(200, 200));
    // Coordinates are the child's own; a right click is no click.
    EXPECT_EQ(Log, (TLog{"a.down(1,10,20)", "a.up(10,20)", "b.down(1,5,5)", "b.up(5,5)"}));
    // Only the press at (200,200), where no child lies, reaches the form's own handler.
    EXPECT_EQ(formLog, (TLog{"form.down(200,200)"}));

    // A disabled child lets the mouse through to what lies below it.
    Log.clear();
    // With b disabled, (45,45) reaches a at (35,35), and a left press and release over it give a
    // click between them.
    b->SetEnabled(false);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(45, 45));
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(45, 45));
    EXPECT_EQ(Log, (TLog{"a.down(0,35,35)", "a.click", "a.up(35,35)"}));
}

// Two separate probes, so leaving one and entering the other can be told apart in the log.
TEST_F(Controls, GraphicChildrenHearTheMouseComeAndGo) {
    auto* a = new TProbe(Form.get(), u"a", Log);
    a->SetParent(Form.get());
    a->SetBounds(10, 10, 50, 50);
    auto* b = new TProbe(Form.get(), u"b", Log);
    b->SetParent(Form.get());
    b->SetBounds(100, 10, 50, 50);
    ShowForm();

    // The first move to (200,200) is over no child and logs nothing. The rest trace: (20,20)
    // enters a at (10,10), (25,20) moves it to (15,10), (110,20) leaves a and enters b at (10,10),
    // and (200,200) leaves b.
    MoveMouse(*Form, 200, 200);
    MoveMouse(*Form, 20, 20);
    MoveMouse(*Form, 25, 20);
    EXPECT_TRUE(a->MouseInControl());
    MoveMouse(*Form, 110, 20);
    MoveMouse(*Form, 200, 200);
    EXPECT_EQ(Log, (TLog{"a.enter", "a.move(10,10)", "a.move(15,10)", "a.leave", "b.enter",
                         "b.move(10,10)", "b.leave"}));
    EXPECT_FALSE(a->MouseInControl());
    EXPECT_FALSE(b->MouseInControl());

    // Leaving the form's window leaves the child too (the system's leave tracking).
    Log.clear();
    // The cursor is then moved off the form without any message from the test, so only the
    // system's leave tracking can end the hover.
    MoveMouse(*Form, 20, 20);
    ::SetCursorPos(5, 1000);
    ASSERT_TRUE(PumpUntil([&] { return !a->MouseInControl(); }));
    EXPECT_EQ(Log, (TLog{"a.enter", "a.move(10,10)", "a.leave"}));
    EXPECT_FALSE(Form->MouseInControl());
}

TEST_F(Controls, PressedGraphicChildKeepsTheMouseUntilReleased) {
    auto* a = new TProbe(Form.get(), u"a", Log);
    a->SetParent(Form.get());
    a->SetBounds(10, 10, 50, 50);
    auto* b = new TProbe(Form.get(), u"b", Log);
    b->SetParent(Form.get());
    b->SetBounds(100, 10, 50, 50);
    ShowForm();
    HWND window = Form->Handle();

    // The mouse is put over a first so that a has already been entered before the press.
    MoveMouse(*Form, 20, 20);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
    // The press gives a the mouse capture, which the form holds for it as the system's capture on
    // its window.
    EXPECT_TRUE(a->GetMouseCapture());
    EXPECT_EQ(::GetCapture(), window);
    // Over b, the moves still go to a; the release there is no click.
    MoveMouse(*Form, 110, 20, MK_LBUTTON);
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(110, 20));
    // The release ends the capture both in the control and in the system. In the log, a leaves and
    // b enters as the mouse crosses, but the move and release go to a in a's coordinates,
    // (100,10), and no click is logged.
    EXPECT_FALSE(a->GetMouseCapture());
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(Log, (TLog{"a.enter", "a.move(10,10)", "a.down(0,10,10)", "a.leave", "b.enter",
                         "a.move(100,10)", "a.up(100,10)"}));

    // Pressed and released over it: a click, before the release is told.
    Log.clear();
    // Coming back over a first leaves b. A press at (20,20) and a release at (21,21), both over a,
    // log a click just before the release.
    MoveMouse(*Form, 20, 20);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(21, 21));
    EXPECT_EQ(Log, (TLog{"b.leave", "a.enter", "a.move(10,10)", "a.down(0,10,10)", "a.click",
                         "a.up(11,11)"}));

    // The capture taken away (another window, a menu) cancels the click.
    Log.clear();
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
    ::ReleaseCapture();
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(20, 20));
    // After ReleaseCapture the release is still told to a, but no click.
    EXPECT_EQ(Log, (TLog{"a.down(0,10,10)", "a.up(10,10)"}));
}

TEST_F(Controls, CursorOfTheGraphicChildUnderTheMouse) {
    auto* a = new TProbe(Form.get(), u"a", Log);
    a->SetParent(Form.get());
    a->SetBounds(10, 10, 50, 50);
    a->SetCursor(crHandPoint);
    ShowForm();
    HWND window = Form->Handle();
    const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR beam = ::LoadCursorW(nullptr, IDC_IBEAM);
    // Sends WM_SETCURSOR the way the system does for a mouse move over the client area; the form
    // chooses the cursor of the child under the last mouse position.
    auto setCursor = [&] {
        return ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                              MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };

    MoveMouse(*Form, 20, 20);
    setCursor();
    // crHandPoint shows as the system's hand cursor.
    EXPECT_EQ(::GetCursor(), hand);
    // A new cursor shows at once while the mouse is over the control.
    a->SetCursor(crIBeam);
    EXPECT_EQ(::GetCursor(), beam);
    // Away from the child, with no cursor set on the form, the arrow shows.
    MoveMouse(*Form, 200, 200);
    setCursor();
    EXPECT_EQ(::GetCursor(), arrow);
    // The form's own cursor where no child has one.
    Form->SetCursor(crCross);
    setCursor();
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_CROSS));
    MoveMouse(*Form, 20, 20);
    // Over a again, but with a back at crDefault, the form's cross shows.
    a->SetCursor(crDefault);
    setCursor();
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_CROSS));
}

// --- self-painting windowed controls -------------------------------------------------------

TEST_F(Controls, CustomControlPaintsAndReallyInvalidates) {
    // A windowed child, unlike TProbe, so it has a window of its own and its own update region.
    auto* control = new TPainted(Form.get(), Log);
    control->SetParent(Form.get());
    control->SetBounds(10, 10, 40, 30);
    ShowForm();
    ASSERT_TRUE(PumpUntil([&] { return control->Paints > 0; }));
    TPicture32 picture = PictureOf(*control);
    EXPECT_EQ(picture.At(2, 2), clBlue);   // Paint
    // Outside the corner square, the background is erased in the control's lime.
    EXPECT_EQ(picture.At(20, 20), clLime); // the background in its colour

    // Drains pending paints so that the update region is empty before Invalidate.
    Application()->ProcessMessages();
    const int before = control->Paints;
    control->Invalidate();
    RECT update{};
    // Invalidate puts an area in the window's update region at once; pumping paints it and empties
    // the region.
    EXPECT_TRUE(::GetUpdateRect(control->Handle(), &update, FALSE));
    ASSERT_TRUE(PumpUntil([&] { return control->Paints > before; }));
    EXPECT_FALSE(::GetUpdateRect(control->Handle(), &update, FALSE));

    // Text and font changes are told, and repaint.
    Log.clear();
    // SetText invalidates without pumping; the messages are then processed so the next check sees
    // only the font change.
    control->SetText(u"new");
    EXPECT_TRUE(::GetUpdateRect(control->Handle(), &update, FALSE));
    Application()->ProcessMessages();
    TFont font;
    font.SetHeight(-20);
    control->SetFont(&font);
    EXPECT_TRUE(::GetUpdateRect(control->Handle(), &update, FALSE));
    // CM_TEXTCHANGED and CM_FONTCHANGED each arrive once, in the order of the changes.
    EXPECT_EQ(Log, (TLog{"text", "font"}));
}

TEST_F(Controls, OpaqueControlIsNotErasedFirst) {
    auto* control = new TPainted(Form.get(), Log);
    control->SetParent(Form.get());
    control->SetBounds(10, 10, 40, 30);
    control->FillInPaint = false;
    // Makes the window without showing the form, which is enough for sending it WM_ERASEBKGND.
    control->HandleNeeded();
    // Erases a fuchsia bitmap through the control and returns its top-left pixel; the control must
    // answer 1 either way.
    auto erase = [&] {
        auto bitmap = test::MakeBitmap(40, 30, clFuchsia);
        const LRESULT result =
            ::SendMessageW(control->Handle(), WM_ERASEBKGND,
                           reinterpret_cast<WPARAM>(bitmap->GetCanvas().GetHandle()), 0);
        bitmap->FreeCanvasContext();
        EXPECT_EQ(result, 1);
        return test::PixelsOf(*bitmap)[0];
    };
    // By default erasing fills with the control's lime.
    EXPECT_EQ(erase(), clLime);
    // Adding csOpaque to the control style stops erasing from painting, so the fuchsia stays.
    control->SetControlStyle(control->GetControlStyle() + csOpaque);
    EXPECT_EQ(erase(), clFuchsia);
}

TEST_F(Controls, DoubleBufferedControlPaintsTheSame) {
    auto* control = new TPainted(Form.get(), Log);
    control->SetParent(Form.get());
    control->SetBounds(10, 10, 40, 30);
    // Paints through an offscreen buffer; the result on the screen must match the direct paint.
    control->SetDoubleBuffered(true);
    ShowForm();
    ASSERT_TRUE(PumpUntil([&] { return control->Paints > 0; }));
    // On the screen: the blue corner over the lime background.
    HDC screen = ::GetDC(nullptr);
    // Screen pixels are read at the control's client points (2,2), inside the blue corner, and
    // (20,20), on the lime background.
    const TPoint origin = control->ClientToScreen({0, 0});
    const COLORREF corner = ::GetPixel(screen, origin.X + 2, origin.Y + 2);
    const COLORREF middle = ::GetPixel(screen, origin.X + 20, origin.Y + 20);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(static_cast<TColor>(corner), clBlue);
    EXPECT_EQ(static_cast<TColor>(middle), clLime);
}

TEST_F(Controls, CustomControlHearsTheMouseComeAndGo) {
    auto* control = new TPainted(Form.get(), Log);
    control->SetParent(Form.get());
    control->SetBounds(10, 10, 40, 30);
    ShowForm();

    // Two moves inside the window log only one enter; TPainted logs no moves.
    MoveMouse(*control, 5, 5);
    MoveMouse(*control, 6, 6);
    EXPECT_TRUE(control->MouseInControl());
    ::SetCursorPos(5, 1000);
    // Waits for the system's leave tracking to report the cursor moved away.
    ASSERT_TRUE(PumpUntil([&] { return !control->MouseInControl(); }));
    EXPECT_EQ(Log, (TLog{"enter", "leave"}));

    // Pressed, it has the mouse captured: leaving it is seen in the moves.
    Log.clear();
    // Pressed at (5,5), the control captures the mouse, so the move to (100,5), outside its 40x30
    // client area, still reaches it and is seen as leaving; the move back to (6,5) enters again.
    MoveMouse(*control, 5, 5);
    ::SendMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    MoveMouse(*control, 100, 5, MK_LBUTTON);
    EXPECT_FALSE(control->MouseInControl());
    MoveMouse(*control, 6, 5, MK_LBUTTON);
    EXPECT_TRUE(control->MouseInControl());
    ::SendMessageW(control->Handle(), WM_LBUTTONUP, 0, At(6, 5));
    EXPECT_EQ(Log, (TLog{"enter", "leave", "enter"}));
}

TEST_F(Controls, CustomControlHearsOfTheFocus) {
    auto* control = new TPainted(Form.get(), Log);
    control->SetParent(Form.get());
    control->SetBounds(10, 10, 40, 30);
    // Tab stop on, so the control can take the focus.
    control->SetTabStop(true);
    auto* other = new TEdit(Form.get());
    other->SetParent(Form.get());
    other->SetBounds(10, 100, 100, 20);
    ::SetCursorPos(5, 1000); // the mouse away: only the focus is heard of
    // The focus changes are followed by pumping until Focused reports them, since the focus
    // messages arrive through the loop.
    ShowForm();
    // The form gives its first control the focus when shown: start from the other one.
    other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return other->Focused(); }));
    // Cleared after the first focus change, so only control's gaining and losing the focus are
    // logged.
    Log.clear();
    control->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return control->Focused(); }));
    other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return other->Focused(); }));
    EXPECT_EQ(Log, (TLog{"focus", "blur"}));
}

// --- labels --------------------------------------------------------------------------------

// The extent DrawText gives the font for the text (flags as the label measures).
TSize Measured(const TFont& font, const String& text, UINT flags, int width = 0) {
    // Measures on a canvas over the screen DC with the label's font, using DT_CALCRECT so nothing
    // is drawn. With DT_WORDBREAK, width is the wrap width; the rectangle's final width and height
    // are the result.
    TWindowDC screen(nullptr);
    TCanvas canvas(screen);
    canvas.SetFont(&font);
    TRect r{0, 0, width, 0};
    canvas.DrawText(text, r, flags | DT_CALCRECT);
    return {r.Width(), r.Height()};
}

// One row of the label sizing table: the test's name, the caption, the border width and the
// alignment.
struct TLabelSizeCase {
    const char* name;
    const char16_t* text;
    int borderWidth;
    TAlignment alignment;
};

class LabelAutoSizeOnScreen : public Controls,
                              public ::testing::WithParamInterface<TLabelSizeCase> {};

// An auto-sizing label measures its caption with DT_EXPANDTABS and adds the border on each side:
// with Border5 the width is the text's width plus 10.
TEST_P(LabelAutoSizeOnScreen, TakesTheMeasuredTextAndTheBorder) {
    const TLabelSizeCase& c = GetParam();
    auto* label = new TLabel(Form.get());
    label->SetParent(Form.get());
    label->SetBounds(100, 50, 200, 40);
    label->SetAlignment(c.alignment);
    label->SetBorderWidth(c.borderWidth);
    label->SetCaption(c.text);
    // An empty caption is measured as a single space, so the expected height is still one line.
    const TSize text = Measured(*label->GetFont(), *c.text ? c.text : u" ", DT_EXPANDTABS);
    EXPECT_EQ(label->GetWidth(), text.cx + 2 * c.borderWidth);
    EXPECT_EQ(label->GetHeight(), text.cy + 2 * c.borderWidth);
    EXPECT_GT(label->GetHeight(), 2 * c.borderWidth); // an empty label keeps a line
    EXPECT_EQ(label->GetTop(), 50);
    // A right-justified label keeps its right edge where it was, 100 + 200 = 300; the others keep
    // their left edge at 100.
    if (c.alignment == taRightJustify)
        EXPECT_EQ(label->GetLeft() + label->GetWidth(), 300);
    else
        EXPECT_EQ(label->GetLeft(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelAutoSizeOnScreen,
    ::testing::Values(TLabelSizeCase{"Plain", u"Hello, world", 0, taLeftJustify},
                      TLabelSizeCase{"Border5", u"Hello, world", 5, taLeftJustify},
                      TLabelSizeCase{"Tabs", u"a\tb", 2, taCenter},
                      TLabelSizeCase{"TwoLines", u"first\r\nsecond line", 3, taLeftJustify},
                      TLabelSizeCase{"Empty", u"", 4, taLeftJustify},
                      TLabelSizeCase{"RightKeepsRightEdge", u"Hello", 0, taRightJustify},
                      TLabelSizeCase{"RightWithBorder", u"Hello", 6, taRightJustify}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, WrappingLabelKeepsItsWidthAndTakesTheLines) {
    auto* label = new TLabel(Form.get());
    label->SetParent(Form.get());
    // Sized while empty, a wrapping label would shrink to a blank: the width comes first.
    label->SetAutoSize(false);
    // With AutoSize off, the bounds hold, so the wrap width is 100 before the caption arrives.
    label->SetBounds(10, 10, 100, 17);
    label->SetWordWrap(true);
    const String text = u"the quick brown fox jumps over the lazy dog";
    label->SetCaption(text);
    // Switched on afterwards, AutoSize measures with DT_WORDBREAK at the width of 100 the label
    // already has.
    label->SetAutoSize(true);
    const TSize oneLine = Measured(*label->GetFont(), u"x", 0);
    // Measured with the same flags and the same 100-pixel width as the label; the wrapped text
    // must take at least three lines of the font's height.
    const TSize wrapped = Measured(*label->GetFont(), text, DT_WORDBREAK | DT_EXPANDTABS, 100);
    EXPECT_LE(label->GetWidth(), 100);
    EXPECT_EQ(label->GetWidth(), wrapped.cx);
    EXPECT_EQ(label->GetHeight(), wrapped.cy);
    EXPECT_GE(label->GetHeight(), 3 * oneLine.cy);

    // Without AutoSize the label keeps its size, whatever the text.
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 100, 17);
    label->SetCaption(text + u" and more");
    // Bounds of (10,10), 100x17, are the rectangle (10,10) to (110,27).
    EXPECT_EQ(label->GetBoundsRect(), (TRect{10, 10, 110, 27}));
    // A bigger font makes an auto-sizing label bigger.
    label->SetAutoSize(true);
    label->SetWordWrap(false);
    const int width = label->GetWidth();
    // Wrapping off, a larger font widens the auto-sizing label at once.
    label->GetFont()->SetHeight(-24);
    EXPECT_GT(label->GetWidth(), width);
}

TEST_F(Controls, LabelDrawsPlainTextWhereItsLayoutSays) {
    auto* label = new TLabel(Form.get());
    label->SetParent(Form.get());
    // A fixed 120x60 label at the form's origin, so its area in the form's picture is (0,0) to
    // (119,59).
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 120, 60);
    label->SetColor(clYellow);
    label->GetFont()->SetColor(clBlack);
    label->SetCaption(u"Xy");
    ShowForm();
    // The first and last rows with ink (anything but the label's colour) in its area.
    auto inkRows = [&] {
        const TPicture32 picture = PictureOf(*Form);
        int first = -1, last = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                if (picture.At(x, y) != clYellow) {
                    if (first < 0)
                        first = y;
                    last = y;
                }
        return std::pair{first, last};
    };
    // Opaque: the far corner (100,50), away from the text, shows the label's colour.
    EXPECT_EQ(PictureOf(*Form).At(100, 50), clYellow); // opaque
    const auto top = inkRows();
    ASSERT_GE(top.first, 0);
    EXPECT_LT(top.first, 15);
    label->SetLayout(tlBottom);
    const auto bottom = inkRows();
    // Bottom layout: the ink starts below row 40 and ends inside the label.
    EXPECT_GT(bottom.first, 40);
    EXPECT_LT(bottom.second, 60);
    label->SetLayout(tlCenter);
    const auto centre = inkRows();
    // Centred ink starts more than 15 rows below the top-laid ink and ends more than 15 rows above
    // the bottom-laid ink.
    EXPECT_GT(centre.first, top.first + 15);
    EXPECT_LT(centre.second, bottom.second - 15);
    // The border moves top-laid text down and right.
    label->SetLayout(tlTop);
    label->SetBorderWidth(10);
    // A border of 10 shifts top-laid text down by exactly 10 rows.
    EXPECT_EQ(inkRows().first, top.first + 10);
    // Transparent: the form shows behind the text.
    label->SetTransparent(true);
    EXPECT_EQ(PictureOf(*Form).At(100, 50), clWhite);
    // A negative border width throws.
    EXPECT_THROW(label->SetBorderWidth(-1), EInvalidOperation);
}

TEST_F(Controls, LabelAcceleratorCharacter) {
    auto* label = new TLabel(Form.get());
    label->SetParent(Form.get());
    label->SetCaption(u"&File");
    // With ShowAccelChar on, '&' marks the accelerator and is not drawn, so the width equals that
    // of "File".
    const int shown = label->GetWidth();
    EXPECT_EQ(shown, Measured(*label->GetFont(), u"File", 0).cx);
    label->SetShowAccelChar(false);
    // With ShowAccelChar off, the '&' is drawn as text, measured with DT_NOPREFIX, so the label
    // widens.
    EXPECT_EQ(label->GetWidth(), Measured(*label->GetFont(), u"&File", DT_NOPREFIX).cx);
    EXPECT_GT(label->GetWidth(), shown);
}

// --- panels --------------------------------------------------------------------------------

TEST_F(Controls, PanelEdgesTakeTheirSideOfTheClientArea) {
    auto* panel = new TPanel(Form.get());
    panel->SetParent(Form.get());
    panel->SetBounds(0, 100, 300, 50);
    panel->SetBevelOuter(bvNone);
    // A flat bevel on the top edge only takes one pixel from the top, leaving a 300x49 client
    // area.
    panel->SetBevelKind(bkFlat);
    panel->SetBevelEdges({beTop});
    // The client rectangle is computed the same way before the panel has a window as after.
    EXPECT_EQ(panel->GetClientRect(), (TRect{0, 0, 300, 49})); // before its window exists
    ShowForm();
    EXPECT_EQ(panel->GetClientRect(), (TRect{0, 0, 300, 49}));
    RECT frame{};
    ::GetWindowRect(panel->Handle(), &frame);
    // The client origin lies one pixel below the top of the window rectangle, where the edge is
    // drawn.
    EXPECT_EQ(panel->ClientToScreen({0, 0}).Y, frame.top + 1);

    panel->SetBevelKind(bkTile);
    // Tiled edges on all four sides take 2 pixels each: 300 - 4 = 296 by 50 - 4 = 46, and
    // EdgeSizes reports them as left, top, right and bottom.
    panel->SetBevelEdges({beLeft, beTop, beRight, beBottom});
    EXPECT_EQ(panel->GetClientRect(), (TRect{0, 0, 296, 46}));
    EXPECT_EQ(panel->EdgeSizes(), (TRect{2, 2, 2, 2}));
    panel->SetBevelKind(bkNone);
    EXPECT_EQ(panel->GetClientRect(), (TRect{0, 0, 300, 50}));
}

TEST_F(Controls, PanelColourOrItsParentsBackground) {
    // The form is red so that the panel's parent background can be told from the panel's own
    // colour.
    Form->SetColor(clRed);
    auto* panel = new TPanel(Form.get());
    panel->SetParent(Form.get());
    panel->SetBounds(0, 100, 300, 50);
    panel->SetBevelOuter(bvNone);
    panel->SetBevelKind(bkFlat);
    panel->SetBevelEdges({beTop});
    panel->SetColor(Rgb(240, 240, 240));
    // With ParentBackground off, the panel fills with its own colour.
    panel->SetParentBackground(false);
    ShowForm();
    TPicture32 picture = PictureOf(*panel);
    EXPECT_EQ(picture.At(150, 25), Rgb(240, 240, 240));
    // The top edge: one line in the shadow colour, none on the other sides.
    EXPECT_EQ(picture.At(150, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(picture.At(0, 25), Rgb(240, 240, 240));
    EXPECT_EQ(picture.At(299, 49), Rgb(240, 240, 240));

    // With ParentBackground on, the form's red shows through the middle.
    panel->SetParentBackground(true);
    picture = PictureOf(*panel);
    EXPECT_EQ(picture.At(150, 25), clRed);
}

TEST_F(Controls, PanelBevelsAndCaption) {
    auto* panel = new TPanel(Form.get());
    panel->SetParent(Form.get());
    panel->SetBounds(10, 10, 100, 40);
    panel->SetParentBackground(false);
    panel->SetColor(Rgb(240, 240, 240));
    // With a raised outer bevel and width 2, the top two rows (0 and 1) are the highlight colour,
    // row 2 is the panel's colour, and the bottom row (39) and right column (99) are the shadow
    // colour.
    panel->SetBevelWidth(2);
    ShowForm();
    TPicture32 picture = PictureOf(*panel);
    const TColor light = ColorToRGB(clBtnHighlight);
    const TColor dark = ColorToRGB(clBtnShadow);
    EXPECT_EQ(picture.At(50, 0), light);
    EXPECT_EQ(picture.At(50, 1), light);
    EXPECT_EQ(picture.At(50, 2), Rgb(240, 240, 240));
    EXPECT_EQ(picture.At(50, 39), dark);
    EXPECT_EQ(picture.At(99, 20), dark);
    // A lowered bevel swaps the colours: dark on top, light at the bottom.
    panel->SetBevelOuter(bvLowered);
    picture = PictureOf(*panel);
    EXPECT_EQ(picture.At(50, 0), dark);
    EXPECT_EQ(picture.At(50, 39), light);

    panel->SetBevelOuter(bvNone);
    panel->GetFont()->SetColor(clBlack);
    // The black caption must leave more than 10 black pixels.
    panel->SetCaption(u"WWW");
    picture = PictureOf(*panel);
    int ink = 0;
    for (TColor c : picture.Pixels)
        ink += c == clBlack;
    EXPECT_GT(ink, 10);
    // A bevel width of 0 and a negative border width both throw.
    EXPECT_THROW(panel->SetBevelWidth(0), EInvalidOperation);
    EXPECT_THROW(panel->SetBorderWidth(-1), EInvalidOperation);
}

// --- images --------------------------------------------------------------------------------

TEST_F(Controls, ImageShowsItsPictureAndSizesItself) {
    auto* image = new TImage(Form.get());
    image->SetParent(Form.get());
    image->SetBounds(10, 10, 100, 100);
    // AutoSize fits the image to its picture: the 20x16 bitmap makes the bounds (10,10) to
    // (30,26).
    image->SetAutoSize(true);
    auto bitmap = test::MakeBitmap(20, 16, clBlue);
    bitmap->GetCanvas().GetBrush()->SetColor(clLime);
    bitmap->GetCanvas().FillRect({0, 8, 20, 16}); // the bottom half is the transparent colour
    image->GetPicture()->Assign(bitmap.get());
    EXPECT_EQ(image->GetBoundsRect(), (TRect{10, 10, 30, 26}));
    ShowForm();
    TPicture32 picture = PictureOf(*Form);
    EXPECT_EQ(picture.At(15, 12), clBlue);
    // (15,20) lies 10 rows down the image, in the lime bottom half.
    EXPECT_EQ(picture.At(15, 20), clLime);
    // Transparent: the lime bottom half is left out and the form's white shows there, while the
    // blue top stays.
    image->SetTransparent(true);
    picture = PictureOf(*Form);
    EXPECT_EQ(picture.At(15, 12), clBlue);
    EXPECT_EQ(picture.At(15, 20), clWhite);
    // A bitmap the picture gets later is transparent too.
    image->GetPicture()->Assign(bitmap.get());
    // The bitmap assigned again is already marked transparent, since the image keeps its
    // transparency.
    EXPECT_TRUE(image->GetPicture()->GetBitmap()->GetTransparent());
    image->Hide();
    EXPECT_EQ(PictureOf(*Form).At(15, 12), clWhite);

    // An icon, with its mask.
    image->Show();
    TIcon icon;
    icon.SetHandle(::CopyIcon(::LoadIconW(nullptr, IDI_WARNING)));
    // An icon sizes the auto-sizing image to the icon's own size.
    image->GetPicture()->Assign(&icon);
    EXPECT_TRUE(image->GetPicture()->HasIcon());
    EXPECT_EQ(image->GetWidth(), icon.GetWidth());
    picture = PictureOf(*Form);
    EXPECT_EQ(picture.At(10, 10), clWhite); // the icon's corner is transparent
    int painted = 0;
    for (int y = 10; y < 10 + icon.GetHeight(); ++y)
        for (int x = 10; x < 10 + icon.GetWidth(); ++x)
            painted += picture.At(x, y) != clWhite;
    // More than 50 pixels of the icon's square must show something other than white.
    EXPECT_GT(painted, 50);

    TFont font;
    // Assigning a font to the picture throws EConvertError; assigning null empties it.
    EXPECT_THROW(image->GetPicture()->Assign(&font), EConvertError);
    image->GetPicture()->Assign(nullptr);
    EXPECT_TRUE(image->GetPicture()->Empty());
}

// --- check boxes, radio buttons, edit boxes ------------------------------------------------

TEST_F(Controls, CheckBoxTogglesAndTellsEveryChange) {
    auto* box = new TCheckBox(Form.get());
    box->SetParent(Form.get());
    box->SetCaption(u"Check");
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    HWND window = box->Handle();
    ::SendMessageW(window, BM_CLICK, 0, 0);
    EXPECT_TRUE(box->GetChecked());
    EXPECT_EQ(::SendMessageW(window, BM_GETCHECK, 0, 0), BST_CHECKED);
    ::SendMessageW(window, BM_CLICK, 0, 0);
    EXPECT_FALSE(box->GetChecked());
    EXPECT_EQ(clicks, 2);

    // A change from code fires OnClick too; setting the same value again fires nothing and leaves
    // the window checked.
    box->SetChecked(true); // the program's change is told as well
    EXPECT_EQ(clicks, 3);
    box->SetChecked(true);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(::SendMessageW(window, BM_GETCHECK, 0, 0), BST_CHECKED);

    // With AllowGrayed, starting unchecked, three clicks cycle through grayed, checked and
    // unchecked.
    box->SetAllowGrayed(true);
    box->SetChecked(false);
    std::vector<TCheckBoxState> states;
    for (int i = 0; i < 3; ++i) {
        ::SendMessageW(window, BM_CLICK, 0, 0);
        states.push_back(box->GetState());
    }
    EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));

    EXPECT_FALSE(::GetWindowLongPtrW(window, GWL_STYLE) & BS_MULTILINE);
    // WordWrap maps to BS_MULTILINE on the live window.
    box->SetWordWrap(true);
    EXPECT_TRUE(::GetWindowLongPtrW(window, GWL_STYLE) & BS_MULTILINE);
}

TEST_F(Controls, RadioButtonsOfOneParentFormAGroup) {
    auto* panel = new TPanel(Form.get());
    panel->SetParent(Form.get());
    panel->SetBounds(200, 0, 150, 100);
    std::vector<TRadioButton*> radios;
    TLog clicks;
    for (int i = 0; i < 4; ++i) {
        auto* radio = new TRadioButton(Form.get());
        // Three radios share the form as parent; the fourth sits on the panel, so it forms a group
        // of its own.
        radio->SetParent(i < 3 ? static_cast<TWinControl*>(Form.get()) : panel);
        // i % 3 puts the panel's radio at the panel's top row, like the first.
        radio->SetBounds(10, 10 + 20 * (i % 3), 100, 17);
        radio->SetName(u"r" + IntToStr(i));
        radio->OnClick = [&](TObject* sender) {
            clicks.push_back(ToUtf8(static_cast<TComponent*>(sender)->GetName()));
        };
        radios.push_back(radio);
    }
    ShowForm();
    // SetChecked fires OnClick, so r0 and r3 are logged first. The first click on r1 unchecks r0
    // but leaves r3; the second click on r1 changes nothing and logs nothing.
    radios[0]->SetChecked(true);
    radios[3]->SetChecked(true); // another parent, another group
    ::SendMessageW(radios[1]->Handle(), BM_CLICK, 0, 0);
    ::SendMessageW(radios[1]->Handle(), BM_CLICK, 0, 0); // already checked: nothing new
    EXPECT_FALSE(radios[0]->GetChecked());
    EXPECT_TRUE(radios[1]->GetChecked());
    EXPECT_FALSE(radios[2]->GetChecked());
    EXPECT_TRUE(radios[3]->GetChecked());
    EXPECT_EQ(::SendMessageW(radios[0]->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(clicks, (TLog{"r0", "r3", "r1"}));
    // The group's way in for Tab is its checked button.
    EXPECT_TRUE(radios[1]->GetTabStop());
    EXPECT_FALSE(radios[0]->GetTabStop());

    radios[2]->SetWordWrap(true);
    EXPECT_TRUE(::GetWindowLongPtrW(radios[2]->Handle(), GWL_STYLE) & BS_MULTILINE);
}

// --- check-mark glyphs drawn by the control ------------------------------------------------

const wchar_t kThemeManagerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

// The control's pixels as it shows them on the screen.
struct TShown {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
    // Row-major, like TPicture32, but holding the captured screen values.
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
    // The columns [left, right) of every row.
    std::vector<std::uint32_t> Columns(int left, int right) const {
        std::vector<std::uint32_t> part;
        for (int y = 0; y < Height; ++y)
            for (int x = left; x < right; ++x)
                part.push_back(At(x, y));
        return part;
    }
};

// Pumps messages so pending paints are done, then captures the control's window as it shows on the
// screen.
TShown Shown(TWinControl& control) {
    Application()->ProcessMessages();
    TCapturedWindow c = CaptureWindow(control.Handle());
    return {c.width, c.height, std::move(c.pixels)};
}

// Compares the three low bytes of each value; two pixels differ only when some channel is more
// than 16 apart, so 0x101010 and 0x202020 count as alike.
bool Differs(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > 16)
            return true;
    return false;
}

// The box of the pixels left of column right that differ from the background (the top-left
// pixel); empty when there are none.
TRect InkBox(const TShown& shown, int right) {
    // The top-left pixel is taken as the background. The box starts inverted (Left at Width, Right
    // at 0), so the first differing pixel sets all four sides.
    const std::uint32_t background = shown.At(0, 0);
    TRect box{shown.Width, shown.Height, 0, 0};
    for (int y = 0; y < shown.Height; ++y)
        for (int x = 0; x < std::min(right, shown.Width); ++x)
            if (Differs(shown.At(x, y), background)) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    // When nothing differs, Right stays 0 and an empty rectangle is returned.
    return box.Right > box.Left ? box : TRect{};
}

// A check box and a radio button on a tinted form (the classic glyph's white edges show on
// it), each with the glyph size given, checked.
template <typename TKind> TKind* GlyphButton(TForm& form, int top, int glyph) {
    // The button is glyph + 10 high; the second glyph value is the size plus a third of it, so 26
    // gives 34.
    auto* button = new TKind(&form);
    button->SetParent(&form);
    button->SetCaption(u"Glyph");
    button->SetBounds(10, top, 150, glyph + 10);
    button->SetGlyphSize(glyph, glyph + glyph / 3);
    button->SetChecked(true);
    return button;
}

void ExpectGlyphsTakeTheGivenSize(TForm& form) {
    // The tint is Rgb(190, 210, 230); the captured value of it is checked as 0xBED2E6, the order
    // in which the capture holds the channels.
    form.SetColor(Rgb(190, 210, 230));
    form.Show();
    for (const int glyph : {13, 16, 20, 26, 39}) {
        // Each size gets a fresh check box at top 10 and radio button at top 70, deleted at the
        // end of the pass.
        TCheckBox* check = GlyphButton<TCheckBox>(form, 10, glyph);
        TRadioButton* radio = GlyphButton<TRadioButton>(form, 70, glyph);
        for (TButtonControl* button :
             {static_cast<TButtonControl*>(check), static_cast<TButtonControl*>(radio)}) {
            const TShown shown = Shown(*button);
            ASSERT_EQ(shown.At(0, 0), 0xBED2E6u) << "the form's colour behind the control";
            // The search stops one column before the caption, so it sees the glyph only.
            const TRect box = InkBox(shown, button->GetCaptionLeft() - 1);
            // The glyph is centred vertically: for glyph 13 the button is 23 high and the square
            // starts at row (23 - 13) / 2 = 5.
            const int top = (button->GetHeight() - glyph) / 2;
            const TRect square{0, top, glyph, top + glyph};
            const std::string where =
                std::string(button->ClassName()) + " " + std::to_string(glyph) + ": (" +
                std::to_string(box.Left) + "," + std::to_string(box.Top) + " - " +
                std::to_string(box.Right) + "," + std::to_string(box.Bottom) + ")";
            if (button == radio && !StyleServices().Enabled()) {
                // The classic radio glyph is a circle a little inside its square.
                EXPECT_TRUE(box.Left >= 0 && box.Top >= top && box.Right <= glyph &&
                            box.Bottom <= top + glyph)
                    << where;
                // The classic circle must stay inside the square and span at least glyph - glyph /
                // 8 each way: for 39, at least 35.
                EXPECT_GE(box.Width(), glyph - glyph / 8) << where;
                EXPECT_GE(box.Height(), glyph - glyph / 8) << where;
            } else {
                // Every other glyph fills exactly its square.
                EXPECT_EQ(box, square) << where;
            }
            // The caption starts where it was told to.
            const TRect caption =
                InkBox(TShown{shown.Width - button->GetCaptionLeft(), shown.Height,
                              shown.Columns(button->GetCaptionLeft(), shown.Width)},
                       shown.Width);
            // The ink must start within a column of where the caption is said to begin.
            EXPECT_LE(caption.Left, 1) << glyph;
            EXPECT_GT(caption.Width(), 0) << glyph;
        }
        // Freed by hand so that the next size starts with fresh buttons in the same places.
        delete check;
        delete radio;
    }
}

// Each state a button can be in, as pictures of the button, by name. (A theme may draw a
// state's glyph as another's: Wine's does so for the disabled, unchecked check box, whose
// caption alone is grey.)
struct TGlyphStates {
    // Pictures in the order they were added, each with its state's name.
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> Pictures;
    // Captures the button as it shows on the screen at that moment.
    void Add(const std::string& name, TButtonControl& button) {
        Pictures.emplace_back(name, Shown(button).Pixels);
    }
    // Every two pictures differ, but for the pair named alike (both names), which must not.
    void ExpectAllDifferent(const std::pair<std::string, std::string>& alike = {}) const {
        for (std::size_t i = 0; i < Pictures.size(); ++i)
            for (std::size_t j = i + 1; j < Pictures.size(); ++j) {
                const auto& [a, pictureA] = Pictures[i];
                const auto& [b, pictureB] = Pictures[j];
                // Pairs are compared both ways, so the order of the two names in alike does not
                // matter.
                if ((a == alike.first && b == alike.second) ||
                    (a == alike.second && b == alike.first))
                    EXPECT_EQ(pictureA, pictureB) << a << " and " << b;
                else
                    EXPECT_NE(pictureA, pictureB) << a << " looks like " << b;
            }
    }
};

} // namespace

TEST_F(Controls, CheckMarkGlyphsTakeTheGivenSize) {
    ExpectGlyphsTakeTheGivenSize(*Form);
}

TEST_F(Controls, WithoutAThemeCheckMarkGlyphsAreTheClassicOnesAtTheGivenSize) {
    // Sets ThemeActive to 0 for the current user, then runs the ControlsThemeOff tests, disabled
    // here, in a child process; exit code 0 means they all passed.
    test::TUserRegistryValue off(kThemeManagerKey, L"ThemeActive", String(u"0"));
    EXPECT_EQ(test::RunDisabledTestsInChild(u"ControlsThemeOff.*"), 0);
}

namespace {

// The same fixture under its own name, so the child's filter picks these tests alone.
class ControlsThemeOff : public Controls {};

} // namespace

// The DISABLED_ prefix keeps this out of the normal run; it only runs in the child, where no theme
// may be active.
TEST_F(ControlsThemeOff, DISABLED_CheckMarkGlyphsTakeTheGivenSize) {
    ASSERT_FALSE(StyleServices().Enabled());
    ExpectGlyphsTakeTheGivenSize(*Form);
}

namespace {

void ExpectEveryStateShows(TForm& form) {
    auto* check = new TCheckBox(&form);
    check->SetParent(&form);
    check->SetCaption(u"Check");
    check->SetBounds(10, 10, 150, 34);
    // A large 26-pixel glyph, so states that differ in small details still differ in the capture.
    check->SetGlyphSize(26, 34);
    check->SetAllowGrayed(true);
    auto* radio = new TRadioButton(&form);
    radio->SetParent(&form);
    radio->SetCaption(u"Radio");
    radio->SetBounds(10, 60, 150, 34);
    radio->SetGlyphSize(26, 34);
    // A panel far from both buttons, where the mouse is parked so that neither button is hot.
    auto* away = new TPanel(&form);
    away->SetParent(&form);
    away->SetBounds(200, 200, 50, 50);
    form.Show();
    ::SetForegroundWindow(form.Handle());
    MoveMouse(*away, 5, 5);

    for (TButtonControl* button :
         {static_cast<TButtonControl*>(check), static_cast<TButtonControl*>(radio)}) {
        const bool isCheck = button == check;
        TGlyphStates states;
        for (const int checked : {0, 1, 2}) {
            // A radio button has no mixed state, so its loop ends after two states.
            if (checked == 2 && !isCheck)
                break;
            const std::string name = checked == 0   ? "unchecked"
                                     : checked == 1 ? "checked"
                                                    : "mixed";
            // For the check box, checked is cast to TCheckBoxState: 0, 1 and 2 are named
            // unchecked, checked and mixed.
            if (isCheck)
                check->SetState(static_cast<TCheckBoxState>(checked));
            else
                radio->SetChecked(checked == 1);
            states.Add(name, *button);
            ::SendMessageW(button->Handle(), BM_SETSTATE, TRUE, 0);
            states.Add(name + " pressed", *button);
            ::SendMessageW(button->Handle(), BM_SETSTATE, FALSE, 0);
            // Hot looks are only captured when a theme is active.
            if (StyleServices().Enabled()) {
                // The classic glyph has no hot look.
                MoveMouse(*button, 5, 5);
                states.Add(name + " hot", *button);
                MoveMouse(*away, 5, 5);
            }
            // The disabled look is captured last, and the button is enabled again before the next
            // state.
            button->SetEnabled(false);
            states.Add(name + " disabled", *button);
            button->SetEnabled(true);
        }
        SCOPED_TRACE(button->ClassName());
        // Themed, every state must look different; classic, the disabled checked and disabled
        // mixed check boxes must look the same.
        if (StyleServices().Enabled())
            states.ExpectAllDifferent();
        else // the classic frame control greys both the same way, as the platform's does
            states.ExpectAllDifferent({"checked disabled", "mixed disabled"});
    }
}

} // namespace

TEST_F(Controls, CheckMarkGlyphShowsEveryState) {
    ExpectEveryStateShows(*Form);
}

TEST_F(ControlsThemeOff, DISABLED_CheckMarkGlyphShowsEveryState) {
    ASSERT_FALSE(StyleServices().Enabled());
    ExpectEveryStateShows(*Form);
}

TEST_F(Controls, CheckMarkButtonsDrawingThemselvesKeepTheirKeysAndFocus) {
    auto* check = new TCheckBox(Form.get());
    check->SetParent(Form.get());
    check->SetCaption(u"Check");
    check->SetBounds(10, 10, 150, 34);
    check->SetGlyphSize(26, 34);
    auto* radio = new TRadioButton(Form.get());
    radio->SetParent(Form.get());
    radio->SetCaption(u"Radio");
    radio->SetBounds(10, 60, 150, 34);
    radio->SetGlyphSize(26, 34);
    // The form's UI state is then cleared of UISF_HIDEFOCUS, so focus rectangles are drawn.
    ShowForm();
    ::SendMessageW(Form->Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);

    for (TButtonControl* button :
         {static_cast<TButtonControl*>(check), static_cast<TButtonControl*>(radio)}) {
        SCOPED_TRACE(button->ClassName());
        // Captures the caption area, from two columns before the caption's start to the right
        // edge.
        const auto caption = [&] {
            return Shown(*button).Columns(button->GetCaptionLeft() - 2, button->GetWidth());
        };
        TButtonControl* other = button == check ? static_cast<TButtonControl*>(radio) : check;
        // The focus goes to the other button first, so the caption is captured unfocused.
        other->SetFocus();
        const std::vector<std::uint32_t> unfocused = caption();
        button->SetFocus();
        ASSERT_EQ(::GetFocus(), button->Handle());
        // The focus rectangle round the caption.
        EXPECT_NE(caption(), unfocused);
        // The space bar still clicks the system's button.
        ::SendMessageW(button->Handle(), WM_KEYDOWN, VK_SPACE, 0x00390001);
        ::SendMessageW(button->Handle(), WM_KEYUP, VK_SPACE, 0xC0390001);
        // The space key's messages are sent directly; pumping lets the click they cause finish. A
        // checked result means the system's button still handles the key and the control's state
        // agrees.
        Application()->ProcessMessages();
        EXPECT_EQ(::SendMessageW(button->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_TRUE(button == check ? check->GetChecked() : radio->GetChecked());
    }
}

namespace {

// Children placed while their windows are deferred get each window once, where they ended up,
// in tab order; left without End(), nothing is made until a window is asked for.
TEST_F(Controls, DeferredChildWindowsAreMadeInTheirFinalPlace) {
    // The form has its window already, so without the deferral each child would get one as soon as
    // it was placed.
    Form->HandleNeeded();
    auto* panel = new TPanel(Form.get());
    std::vector<TRadioButton*> radios;
    {
        TChildHandlesDeferral deferral(*Form);
        panel->SetParent(Form.get());
        panel->SetBounds(0, 0, 10, 10);
        for (int i = 0; i < 3; ++i) {
            auto* radio = new TRadioButton(Form.get());
            radio->SetParent(i < 2 ? static_cast<TWinControl*>(Form.get()) : panel);
            radio->SetBounds(0, 0, 50, 17);
            radios.push_back(radio);
        }
        // Checked while no window exists; the window made at End shows it checked.
        radios[1]->SetChecked(true);
        // The layout moves everything once more: still no window anywhere.
        panel->SetBounds(200, 10, 150, 100);
        for (int i = 0; i < 3; ++i)
            radios[static_cast<std::size_t>(i)]->SetBounds(10, 10 + 20 * i, 100, 17);
        EXPECT_FALSE(panel->HandleAllocated());
        EXPECT_FALSE(radios[0]->HandleAllocated());
        EXPECT_TRUE(Form->ChildHandlesDeferred());
        EXPECT_TRUE(panel->ChildHandlesDeferred()); // a parent's deferral holds for its children
        // End makes all deferred windows at once, and the form stops deferring.
        deferral.End();
        EXPECT_FALSE(Form->ChildHandlesDeferred());
    }
    ASSERT_TRUE(panel->HandleAllocated());
    for (TRadioButton* radio : radios)
        ASSERT_TRUE(radio->HandleAllocated());
    RECT r{};
    ::GetWindowRect(radios[2]->Handle(), &r);
    ::MapWindowPoints(HWND_DESKTOP, panel->Handle(), reinterpret_cast<POINT*>(&r), 2);
    // The third radio sits on the panel at (10, 10 + 20 * 2), that is (10,50), in the panel's
    // client coordinates.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(::GetParent(radios[2]->Handle()), panel->Handle());
    EXPECT_EQ(::SendMessageW(radios[1]->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Windows in tab order from the top: the panel, then the two radio buttons.
    EXPECT_EQ(::GetWindow(Form->Handle(), GW_CHILD), panel->Handle());
    EXPECT_EQ(::GetWindow(panel->Handle(), GW_HWNDNEXT), radios[0]->Handle());
    EXPECT_EQ(::GetWindow(radios[0]->Handle(), GW_HWNDNEXT), radios[1]->Handle());

    auto* late = new TRadioButton(Form.get());
    {
        // Destroyed without End, as after an exception: no windows are made.
        TChildHandlesDeferral abandoned(*Form);
        late->SetParent(Form.get());
    } // as an exception would leave it
    EXPECT_FALSE(late->HandleAllocated());
    EXPECT_FALSE(Form->ChildHandlesDeferred());
    // Asking for the handle makes the window on demand, under the form.
    EXPECT_NE(late->Handle(), nullptr);
    EXPECT_EQ(::GetParent(late->Handle()), Form->Handle());
}

TEST_F(Controls, EditBoxTellsChangesOfItsText) {
    auto* edit = new TEdit(Form.get());
    edit->SetParent(Form.get());
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    // OnChange fires even when the text is set before the edit has a window.
    edit->SetText(u"before the window");
    EXPECT_EQ(changes, 1);
    ShowForm();
    // The text set before the window survives into it.
    EXPECT_EQ(edit->GetText(), u"before the window");
    edit->SetText(u"abc");
    EXPECT_EQ(changes, 2);
    edit->SetFocus();
    ::SendMessageW(edit->Handle(), EM_SETSEL, 3, 3);
    ::SendMessageW(edit->Handle(), WM_CHAR, 'd', 1);
    // A typed character changes the text through the window and fires OnChange a third time.
    EXPECT_EQ(edit->GetText(), u"abcd");
    EXPECT_EQ(changes, 3);

    // With the maximum length 4 the text is full, so 'e' is refused.
    edit->SetMaxLength(4);
    ::SendMessageW(edit->Handle(), WM_CHAR, 'e', 1);
    EXPECT_EQ(edit->GetText(), u"abcd");
    edit->SetReadOnly(true);
    EXPECT_TRUE(::GetWindowLongPtrW(edit->Handle(), GWL_STYLE) & ES_READONLY);
    edit->SelectAll();
    // SelectAll selects all 4 characters from position 0.
    EXPECT_EQ(edit->GetSelStart(), 0);
    EXPECT_EQ(edit->GetSelLength(), 4);
    // A negative maximum length throws.
    EXPECT_THROW(edit->SetMaxLength(-1), EInvalidOperation);
}

// --- progress bars -------------------------------------------------------------------------

TEST_F(Controls, ProgressBarRangeAndPosition) {
    auto* bar = new TProgressBar(Form.get());
    bar->SetParent(Form.get());
    bar->SetRange(10, 20);
    bar->SetPosition(15);
    ShowForm();
    HWND window = bar->Handle();
    // The window made later takes what was set before.
    EXPECT_EQ(::SendMessageW(window, PBM_GETRANGE, TRUE, 0), 10);
    EXPECT_EQ(::SendMessageW(window, PBM_GETRANGE, FALSE, 0), 20);
    EXPECT_EQ(::SendMessageW(window, PBM_GETPOS, 0, 0), 15);

    // Positions are clamped to the range: 99 becomes 20, and lowering the maximum to 17 pulls the
    // position down to 17, in the window too.
    bar->SetPosition(99);
    EXPECT_EQ(bar->GetPosition(), 20);
    bar->SetMax(17);
    EXPECT_EQ(bar->GetPosition(), 17);
    EXPECT_EQ(::SendMessageW(window, PBM_GETPOS, 0, 0), 17);
    // -5 is clamped up to the minimum 10.
    bar->SetPosition(-5);
    EXPECT_EQ(bar->GetPosition(), 10);
    // A range with its minimum above its maximum throws, and so does a minimum above the current
    // maximum of 17; the range is left as it was.
    EXPECT_THROW(bar->SetRange(5, 1), EInvalidOperation);
    EXPECT_THROW(bar->SetMin(18), EInvalidOperation);
    EXPECT_EQ(bar->GetMin(), 10);
    EXPECT_EQ(bar->GetMax(), 17);

    bar->SetStep(4);
    // 10 + 4 = 14.
    bar->StepIt();
    EXPECT_EQ(bar->GetPosition(), 14);
    bar->StepIt(); // 18 is past the maximum: back to the minimum
    EXPECT_EQ(bar->GetPosition(), 10);
    // StepBy adds its own amount: 10 + 3 = 13.
    bar->StepBy(3);
    EXPECT_EQ(bar->GetPosition(), 13);
    bar->SetSmooth(true);
    EXPECT_TRUE(::GetWindowLongPtrW(window, GWL_STYLE) & PBS_SMOOTH);
}

// --- timers --------------------------------------------------------------------------------

TEST_F(Controls, TimerTicksWhileEnabled) {
    // An enabled timer starts running as soon as it has an interval.
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
    };
    EXPECT_TRUE(timer.Running());
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Running());
    // Stopping takes back the ticks already waiting too.
    const int stopped = ticks;
    Application()->ProcessMessages();
    EXPECT_EQ(ticks, stopped);
    // An interval of 0 keeps an enabled timer from running.
    timer.SetInterval(0);
    timer.SetEnabled(true);
    EXPECT_FALSE(timer.Running());
}

// The handler deletes its own timer on the first tick; further pumping must neither tick again nor
// touch the freed timer.
TEST_F(Controls, TimerHandlerMayFreeItsTimer) {
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(10);
    int ticks = 0;
    timer->OnTimer = [&](TObject* sender) {
        ++ticks;
        delete static_cast<TTimer*>(sender);
    };
    ASSERT_TRUE(PumpUntil([&] { return ticks == 1; }));
    Application()->ProcessMessages();
    EXPECT_EQ(ticks, 1);
}

// An exception thrown by OnTimer goes to the application's OnException, which this fixture
// collects in Reported.
TEST_F(Controls, TimerHandlerExceptionIsReported) {
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject*) { throw EInvalidOperation(u"tick failed"); };
    ASSERT_TRUE(PumpUntil([&] { return !Reported.empty(); }));
    timer.SetEnabled(false);
    EXPECT_EQ(Reported.front(), "tick failed");
    // Cleared so that TearDown, which expects no reports, passes.
    Reported.clear();
}

// --- image lists ---------------------------------------------------------------------------

TEST_F(Controls, ImageListCutsAStripAndDrawsByIndex) {
    // An image list of 8x8 images; the 24x8 strip is cut into three.
    TImageList list(nullptr, 8, 8);
    auto strip = test::MakeBitmap(24, 8, clWhite);
    TCanvas& canvas = strip->GetCanvas();
    canvas.GetBrush()->SetColor(clRed);
    canvas.FillRect({1, 1, 7, 7});
    canvas.GetBrush()->SetColor(clBlue);
    canvas.FillRect({9, 1, 15, 7});
    canvas.GetBrush()->SetColor(clLime);
    canvas.FillRect({17, 1, 23, 7});
    // AddMasked returns the index of the first image it adds: 0 for the first strip, 3 for the
    // second. clNone adds no mask; clWhite masks out white.
    EXPECT_EQ(list.AddMasked(*strip, clNone), 0);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.AddMasked(*strip, clWhite), 3);
    EXPECT_EQ(list.GetCount(), 6);
    // The caller's bitmap keeps its white.
    EXPECT_EQ(strip->GetPixel(0, 0), clWhite);

    auto target = test::MakeBitmap(20, 10, clYellow);
    // Index 1 is the blue image without a mask, so its white corner is drawn; index 5 is the lime
    // image with a mask, so its corner shows the yellow target.
    list.Draw(target->GetCanvas(), 0, 0, 1);  // opaque: white corners drawn
    list.Draw(target->GetCanvas(), 10, 0, 5); // masked: the white is left out
    target->FreeCanvasContext();
    EXPECT_EQ(target->GetPixel(0, 0), clWhite);
    EXPECT_EQ(target->GetPixel(4, 4), clBlue);
    EXPECT_EQ(target->GetPixel(10, 0), clYellow);
    EXPECT_EQ(target->GetPixel(14, 4), clLime);

    auto big = test::MakeBitmap(32, 32, clYellow);
    // Index 0 stretched from 8x8 to 32x32 scales by 4: (16,16) comes from the red (4,4), and (1,1)
    // from the white (0,0).
    list.StretchDraw(big->GetCanvas(), {0, 0, 32, 32}, 0);
    big->FreeCanvasContext();
    EXPECT_EQ(big->GetPixel(16, 16), clRed);
    EXPECT_EQ(big->GetPixel(1, 1), clWhite);

    // Indexes outside 0 to 5 throw EListError.
    EXPECT_THROW(list.Draw(target->GetCanvas(), 0, 0, 6), EListError);
    EXPECT_THROW(list.Draw(target->GetCanvas(), 0, 0, -1), EListError);
    // A strip 9 high does not match the list's height of 8 and throws; so does a list of width 0.
    auto wrong = test::MakeBitmap(24, 9, clWhite);
    EXPECT_THROW(list.AddMasked(*wrong, clNone), EInvalidOperation);
    EXPECT_THROW(TImageList(nullptr, 0, 8), EInvalidOperation);
    // Delete removes one image, 6 - 1 = 5; Clear removes all.
    list.Delete(0);
    EXPECT_EQ(list.GetCount(), 5);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(Controls, ImageListsLeakNoHandles) {
    auto strip = test::MakeBitmap(64, 16, clWhite);
    auto target = test::MakeBitmap(16, 16, clWhite);
    // Each pass makes, fills, draws and destroys a 16x16 list.
    auto once = [&] {
        TImageList list(nullptr, 16, 16);
        list.AddMasked(*strip, clNone);
        list.AddMasked(*strip, clWhite);
        list.Draw(target->GetCanvas(), 0, 0, 2);
        list.StretchDraw(target->GetCanvas(), {0, 0, 8, 8}, 5);
    };
    // The first pass runs before counting, so objects made once are not counted as leaked; 300
    // more passes may add at most 5 GDI objects.
    once();
    const int before = test::GdiObjectCount();
    for (int i = 0; i < 300; ++i)
        once();
    EXPECT_LE(test::GdiObjectCount(), before + 5);
}

// --- dialog characters ---------------------------------------------------------------------

TEST_F(Controls, DialogCharactersReachTheControlsUnlessTakenAsText) {
    auto* control = new TPainted(Form.get(), Log);
    control->SetParent(Form.get());
    control->SetBounds(10, 10, 40, 30);
    control->SetTabStop(true);
    auto* edit = new TEdit(Form.get());
    edit->SetParent(Form.get());
    edit->SetBounds(10, 100, 100, 20);
    ShowForm();
    // Through the message loop, where the application offers characters to the form.
    auto type = [&](HWND target, UINT msg, char16_t ch) {
        ::PostMessageW(target, msg, ch, msg == WM_SYSCHAR ? (1 | (1 << 29)) : 1);
        Application()->ProcessMessages();
    };

    control->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return control->Focused(); }));
    Log.clear();
    type(control->Handle(), WM_CHAR, u's');
    type(control->Handle(), WM_SYSCHAR, u'x');
    // The focused self-painting control takes no text, so both the plain and the Alt character
    // reach it as CM_DIALOGCHAR.
    EXPECT_EQ(Log, (TLog{"dialogchar(s)", "dialogchar(x)"}));

    // The edit box takes plain characters as text; Alt+key still goes round.
    edit->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return edit->Focused(); }));
    Log.clear();
    type(edit->Handle(), WM_CHAR, u's');
    type(edit->Handle(), WM_SYSCHAR, u'y');
    // The edit box keeps the plain 's' as text, so only the Alt+y reaches the other control as a
    // dialog character.
    EXPECT_EQ(edit->GetText(), u"s");
    EXPECT_EQ(Log, (TLog{"dialogchar(y)"}));
}

// --- resolution ----------------------------------------------------------------------------

TEST_F(Controls, FormStartsWithTheMessageFontAtItsResolution) {
    TForm form(nullptr);
    // A new form's font is the system message font at the form's own resolution, which starts as
    // the system resolution.
    EXPECT_EQ(form.GetFont()->GetDesc(), MessageFontDesc(form.GetCurrentPPI()));
    EXPECT_EQ(form.GetCurrentPPI(), SystemDpi());
}

TEST_F(Controls, ResolutionChangeScalesTheFormAndItsControls) {
    auto* label = new TLabel(Form.get());
    label->SetParent(Form.get());
    label->SetAutoSize(false);
    label->SetBounds(10, 20, 100, 16);
    auto* panel = new TPanel(Form.get());
    panel->SetParent(Form.get());
    panel->SetBounds(0, 100, 200, 40);
    auto* inner = new TEdit(Form.get());
    inner->SetParent(panel);
    inner->SetBounds(4, 6, 80, 20);
    TFont own;
    own.SetHeight(-12);
    inner->SetFont(&own);
    Form->GetFont()->SetHeight(-11);
    ShowForm();
    const int ppi = Form->GetCurrentPPI();
    // The scaled numbers below assume 96 dpi to start with, so the change to 144 scales by 1.5.
    ASSERT_EQ(ppi, 96) << "the expectations below are for a 96-dpi display";

    // The suggested window rectangle, 600x450 at (50,60), becomes the form's bounds.
    RECT suggested{50, 60, 50 + 600, 60 + 450};
    ::SendMessageW(Form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                   reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(Form->GetCurrentPPI(), 144);
    EXPECT_EQ(label->GetCurrentPPI(), 144);
    EXPECT_EQ(inner->GetCurrentPPI(), 144);
    EXPECT_EQ(Form->GetBoundsRect(), (TRect{50, 60, 650, 510}));
    // Each control's bounds scale by 1.5: the label's (10,20), 100x16, becomes (15,30), 150x24, so
    // (15,30) to (165,54).
    EXPECT_EQ(label->GetBoundsRect(), (TRect{15, 30, 165, 54}));
    EXPECT_EQ(panel->GetBoundsRect(), (TRect{0, 150, 300, 210}));
    // The inner edit's (4,6), 80x20, becomes (6,9), 120x30, in the panel's coordinates.
    EXPECT_EQ(inner->GetBoundsRect(), (TRect{6, 9, 126, 39}));
    EXPECT_EQ(Form->GetFont()->GetHeight(), -17); // 16.5, away from zero
    // The label still follows its parent's font and so takes its scaled height; the inner edit's
    // own -12 scales to -18.
    EXPECT_TRUE(label->GetParentFont());
    EXPECT_EQ(label->GetFont()->GetHeight(), -17);
    EXPECT_EQ(inner->GetFont()->GetHeight(), -18);
    // A control put on the form afterwards comes to its resolution.
    auto* late = new TLabel(nullptr);
    late->SetAutoSize(false);
    late->SetBounds(2, 2, 20, 10);
    late->SetParent(Form.get());
    // A label given the form as parent after the change is scaled on arrival: (2,2), 20x10,
    // becomes (3,3), 30x15.
    EXPECT_EQ(late->GetBoundsRect(), (TRect{3, 3, 33, 18}));
}

} // namespace
