// Controls of the platform layer (Windows only).
//
//   TModalResult, mr...         what a modal form ends with
//   KeyboardShiftState, TKeyEvent, TKeyPressEvent   keys as handlers see them (TShiftState is
//                               in ShiftState.h)
//   TMouseButton, TMouseEvent, TMouseMoveEvent                    the mouse as handlers see it
//   TCursor, cr..., CursorHandle  the system's cursors by the platform's numbers
//   TControlStyle, cs...        what a control does with the mouse and its background
//   TControl                    parent, bounds, text, visibility, enabling, font, colour, tag,
//                               cursor, mouse (down, up, move, enter, leave, capture, click),
//                               resolution, message dispatch
//   TWinControl                 a control with a window: handle made on demand, children, tab
//                               order, focus; its window identifier is unique on its thread.
//                               It paints its non-windowed children on its own canvas, routes
//                               the mouse to them by position and shows their cursor
//   FindControl                 from a window handle to the library's object
//
// Each kind of control has its own source file beside these (Button.h, GraphicControl.h,
// CustomControl.h, Label.h, ...), which also declares its window class (WindowClass.h).
#pragma once

#include <platform/base/Classes.h>
#include <platform/base/Colors.h>
#include <platform/base/Geometry.h>
#include <platform/base/Sets.h>
#include <platform/controls/Messages.h>
#include <platform/controls/ShiftState.h>
#include <platform/controls/WindowClass.h>
#include <platform/graphics/Graphics.h>
#include <platform/system/Handles.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qvx {

class TWinControl;
class TControlIDs;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;

// The modifier keys held now, as the keyboard state of this thread says.
TShiftState KeyboardShiftState();
// The keys and buttons a mouse message reports (its MK_ flags), with Alt from the keyboard.
TShiftState MouseShiftState(WPARAM keys);

using TKeyEvent = TMethod<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = TMethod<void(TObject* sender, char16_t& key)>;

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
using TMouseEvent =
    TMethod<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = TMethod<void(TObject* sender, TShiftState shift, int x, int y)>;

// Cursors by the platform's numbers; crDefault leaves the choice to the parent (and in the end
// to the window class: the arrow).
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
// The shared system cursor of a number (not to be destroyed); null for crNone and crDefault,
// the arrow for a number the platform does not know.
HCURSOR CursorHandle(TCursor cursor);

// csCaptureMouse: a button pressed on the control sends the mouse to it until released.
// csClickEvents: a left click (press and release over the control) runs Click; the second
//                press of a double click counts as a press of its own (with ssDouble).
// csOpaque: the control paints every pixel of itself, so nothing erases behind it first.
// System controls have none of these: their class does it.
enum TControlStyleFlag : unsigned { csCaptureMouse, csClickEvents, csOpaque };
using TControlStyle = TSet<TControlStyleFlag, std::uint8_t>;

class TControl : public TComponent {
public:
    QVX_CLASS_NAME(TControl)
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* GetParent() const noexcept { return m_parent; }
    virtual void SetParent(TWinControl* parent);

    int GetLeft() const noexcept { return m_left; }
    int GetTop() const noexcept { return m_top; }
    int GetWidth() const noexcept { return m_width; }
    int GetHeight() const noexcept { return m_height; }
    void SetLeft(int left) { SetBounds(left, m_top, m_width, m_height); }
    void SetTop(int top) { SetBounds(m_left, top, m_width, m_height); }
    void SetWidth(int width) { SetBounds(m_left, m_top, width, m_height); }
    void SetHeight(int height) { SetBounds(m_left, m_top, m_width, height); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect GetBoundsRect() const { return {m_left, m_top, m_left + m_width, m_top + m_height}; }

    // The client area in the control's own coordinates.
    virtual TRect GetClientRect() const { return {0, 0, m_width, m_height}; }
    int GetClientWidth() const { return GetClientRect().Width(); }
    int GetClientHeight() const { return GetClientRect().Height(); }
    // The outer size changes by what the border takes.
    void SetClientWidth(int width) { SetWidth(width + m_width - GetClientWidth()); }
    void SetClientHeight(int height) { SetHeight(height + m_height - GetClientHeight()); }

    virtual String GetText() const { return m_text; }
    void SetText(const String& text);
    String GetCaption() const { return GetText(); }
    void SetCaption(const String& caption) { SetText(caption); }

    bool GetVisible() const noexcept { return m_visible; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent visible.
    bool Showing() const;

    bool GetEnabled() const noexcept { return m_enabled; }
    void SetEnabled(bool enabled);

    // The control's font; changing it clears ParentFont.
    TFont* GetFont() const noexcept { return m_font.get(); }
    void SetFont(const TFont* font) { m_font->Assign(font); }
    bool GetParentFont() const noexcept { return m_parentFont; }
    void SetParentFont(bool parentFont);

    TColor GetColor() const noexcept { return m_color; }
    void SetColor(TColor color);
    bool GetParentColor() const noexcept { return m_parentColor; }
    void SetParentColor(bool parentColor);

    std::intptr_t GetTag() const noexcept { return m_tag; }
    void SetTag(std::intptr_t tag) { m_tag = tag; }

    // Shown while the mouse is over the control; crDefault takes the parent's.
    TCursor GetCursor() const noexcept { return m_cursor; }
    // Takes effect at once when the mouse is over the control.
    void SetCursor(TCursor cursor);

    TControlStyle GetControlStyle() const noexcept { return m_controlStyle; }
    void SetControlStyle(TControlStyle style) { m_controlStyle = style; }

    // Whether the mouse is over the control now (as its enter and leave messages said).
    bool MouseInControl() const noexcept { return m_mouseInControl; }
    // Sends every mouse message to this control until released (or until the system takes
    // the capture away).
    bool GetMouseCapture() const;
    void SetMouseCapture(bool capture);

    // The resolution the control's pixel values are at: its form's (the window's), or the
    // system's for a control on no form. Constants the library gives at 96 pixels per inch
    // are scaled to it.
    int GetCurrentPPI() const noexcept { return m_currentPPI; }
    // Scales bounds (and a font of its own) from the current resolution to ppi and makes ppi
    // the current one; a windowed control scales its children too.
    virtual void ScaleForPPI(int ppi);
    // A 96-dpi pixel value at the control's resolution.
    int ScaleValue(int value) const;

    // Runs the message through the control's handlers at once, without the message queue.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Finds the handler in the message map; what has none goes to DefaultHandler.
    virtual void WndProc(TMessage& message);
    // Handling of messages that no handler took: nothing, for a control without a window.
    virtual void DefaultHandler(TMessage& message);

    // Marks the control for repainting: its window, or for a control without one its area of
    // the parent's window.
    virtual void Invalidate() {}
    // Invalidate, then paint now.
    virtual void Repaint();

    // The position in the parent's client area (or the screen, without a parent) of a point of
    // the control's client area, and back.
    TPoint ClientToParent(TPoint point) const;
    TPoint ClientToScreen(TPoint point) const;
    TPoint ScreenToClient(TPoint point) const;

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    static const TMessageMap& ClassMessageMap();

protected:
    virtual const TMessageMap& GetMessageMap() const { return ClassMessageMap(); }
    virtual void Click();
    // Called after the stored bounds changed from old.
    virtual void BoundsChanged(const TRect& old) { (void)old; }
    // The bounds (and a font of its own) from multiplier / divisor of the old resolution to the
    // new one; GetCurrentPPI() already answers the new one. Controls with size rules
    // recompute them here.
    virtual void ChangeScale(int multiplier, int divisor);
    // A font of the control's own (not the parent's) scaled by multiplier / divisor.
    void ScaleFont(int multiplier, int divisor);
    // A control without a window paints itself here, on its parent's DC, with the origin at its
    // top-left corner and clipped to its bounds.
    virtual void PaintGraphic(HDC dc) { (void)dc; }

    // After the system's handling of the mouse message (a windowed control's class); the
    // coordinates are the control's client coordinates.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);

    void CMParentFontChanged(TMessage& message);
    void CMParentColorChanged(TMessage& message);
    void WMButtonDown(TMessage& message);
    void WMButtonUp(TMessage& message);
    void WMMouseMove(TMessage& message);
    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);

    // The window's idea of the bounds, taken over without moving anything.
    void UpdateBoundsFields(int left, int top, int width, int height);
    // m_text without CM_TEXTCHANGED: a windowed control keeps it in step with its window.
    String m_text;

private:
    friend class TWinControl;
    void FontChanged(TObject* sender);

    TWinControl* m_parent = nullptr;
    int m_currentPPI;
    TCursor m_cursor = crDefault;
    TControlStyle m_controlStyle;
    bool m_mouseInControl = false;
    // A left press on the control that a release over it will make a click.
    bool m_clicked = false;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    std::unique_ptr<TFont> m_font;
    bool m_parentFont = true;
    bool m_takingParentFont = false;
    TColor m_color = clWindow;
    bool m_parentColor = true;
    std::intptr_t m_tag = 0;
};

class TWinControl : public TControl {
public:
    QVX_CLASS_NAME(TWinControl)
    explicit TWinControl(TComponent* owner);
    // Destroys the window and every child control, whoever owns it.
    ~TWinControl() override;

    // The window, made now if it does not exist yet (with its parent's first).
    HWND Handle();
    HWND GetHandle() { return Handle(); }
    bool HandleAllocated() const noexcept { return m_handle.Valid(); }
    void HandleNeeded() { Handle(); }
    // Destroys the window (and so its children's); the objects stay and can make new ones.
    void DestroyHandle();
    // Whether windowed descendants are kept without windows for now (see
    // TChildHandlesDeferral): set on this control or on one of its parents.
    bool ChildHandlesDeferred() const noexcept;

    int ControlCount() const noexcept { return static_cast<int>(m_controls.size()); }
    TControl* GetControl(int index) const;

    // Position among the parent's windowed children, which Tab follows; -1 without a parent.
    int GetTabOrder() const;
    void SetTabOrder(int order);
    bool GetTabStop() const noexcept { return m_tabStop; }
    void SetTabStop(bool tabStop);
    // Windowed descendants in the order Tab visits them.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The descendant that has (or last had) the focus, kept by a control without a parent (a
    // form): its descendants tell it through CM_FOCUSCHANGED.
    TWinControl* GetActiveControl() const noexcept { return m_activeControl; }
    // The next control after current (or the first when current is null) that can take the
    // focus; with checkTabStop only those with TabStop.
    TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const;

    bool Focused() const;
    virtual bool CanFocus() const;
    virtual void SetFocus();

    TRect GetClientRect() const override;
    void SetBounds(int left, int top, int width, int height) override;
    String GetText() const override;
    void Invalidate() override;
    // Marks r of the client area for repainting (erasing it first when erase is set).
    void InvalidateRect(const TRect& r, bool erase);
    void Update();
    void BringToFront();
    void Repaint() override;

    // Paints the whole window (its frame, background, itself and its children) into dc with
    // its top-left corner at (x, y), whether or not it is on the screen: for pictures of a
    // control in a state it is in now.
    void PaintTo(HDC dc, int x, int y);

    // Paints into a buffer first and copies it in one piece: no flicker where a control
    // paints over its background.
    bool GetDoubleBuffered() const noexcept { return m_doubleBuffered; }
    void SetDoubleBuffered(bool doubleBuffered) { m_doubleBuffered = doubleBuffered; }

    // The topmost visible non-windowed child at point (client coordinates), or null.
    TControl* ControlAtPos(TPoint point) const;

    void WndProc(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    // The brush the control's colour paints with (a shared system brush for system colours).
    HBRUSH GetBrush();

    // Window identifier given to the control's window among its siblings: no two controls of
    // one thread have the same at the same time.
    int GetControlID() const noexcept { return m_controlID; }

    QVX_DECLARE_MESSAGE_MAP()

protected:
    struct TCreateParams {
        String Caption;
        DWORD Style = 0;
        DWORD ExStyle = 0;
        int X = 0;
        int Y = 0;
        int Width = 0;
        int Height = 0;
        HWND WndParent = nullptr;
        TWindowClass* WindowClass = nullptr;
    };
    // What the window will be made with; derived classes add their styles and class.
    virtual void CreateParams(TCreateParams& params) const;
    // Makes the window, then the children's windows.
    virtual void CreateHandle();
    // After the window (and its children's) exist.
    virtual void HandleCreated() {}
    // The window is gone (WM_NCDESTROY); the object lives on.
    virtual void HandleDestroyed() {}
    // Brings the windows' z-order in line with the tab order, which dialog keys follow.
    void UpdateZOrder();
    // Whether the window's class is the library's own (DefWindowProc does the rest) rather than
    // a system class.
    bool OwnWindowClass() const noexcept;
    // Painting of a window of the library's own class: the background (WM_ERASEBKGND), then
    // PaintWindow, then the non-windowed children in their z-order.
    virtual void PaintWindow(HDC dc) { (void)dc; }
    void PaintControls(HDC dc);
    // The background of the client area on dc: the control's colour, nothing for csOpaque.
    virtual void EraseBackground(HDC dc);
    // The non-client area the control draws itself (a panel's bevel edges), in window
    // coordinates; nothing by default.
    virtual void PaintNonClient(HDC dc) { (void)dc; }
    void ChangeScale(int multiplier, int divisor) override;
    // Every child to the control's resolution.
    void ScaleChildren();
    // The client rectangle a window made with these parameters at the control's size has.
    TRect ClientRectOf(const TCreateParams& params) const;
    // The control at the top of this one's parents (the control itself without a parent).
    TWinControl* TopParent() noexcept;

    TWinControl* m_activeControl = nullptr;

    void WMCommand(TMessage& message);
    void WMNotify(TMessage& message);
    void WMCtlColor(TMessage& message);
    void WMScroll(TMessage& message);
    void WMWindowPosChanged(TMessage& message);
    void WMSetFocus(TMessage& message);
    void WMGetFont(TMessage& message);
    void CNCtlColor(TMessage& message);
    void CMEnabledChanged(TMessage& message);
    void CMVisibleChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMColorChanged(TMessage& message);
    void CMDialogChar(TMessage& message);
    void WMPaint(TMessage& message);
    void WMEraseBkgnd(TMessage& message);
    void WMNCPaint(TMessage& message);
    void WMPrintClient(TMessage& message);
    void WMSetCursor(TMessage& message);
    void WMMouseLeave(TMessage& message);
    void WMCaptureChanged(TMessage& message);

private:
    friend class TControl;
    friend class TWindowClass;
    // Sends a mouse message that belongs to a non-windowed child there; true when it did.
    bool RouteMouseToChild(TMessage& message);
    void UpdateMouseControl(TControl* control);
    void TrackMouseLeave();
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void AttachWindow(HWND window, const TWindowClass& windowClass);
    // Unlinks the window from this object (the window stays).
    void ForgetWindow(HWND window) noexcept;
    void DetachWindow();
    void ApplyVisibility();

    friend class TChildHandlesDeferral;
    // Makes the windows of the windowed descendants that have none, each in its place now.
    void CreateMissingChildHandles();

    TWindowHandle m_handle;
    WNDPROC m_defWndProc = nullptr;
    const TWindowClass* m_windowClass = nullptr;
    int m_childHandlesDeferred = 0;
    std::vector<TControl*> m_controls;
    std::vector<TWinControl*> m_tabList;
    bool m_tabStop = false;
    // The identifiers in use on the thread that made this control, which takes its own back.
    std::shared_ptr<TControlIDs> m_controlIDs;
    int m_controlID;
    TBrushHandle m_ownBrush;
    TColor m_brushColor = clNone;
    bool m_doubleBuffered = false;
    // The DC of the buffer being painted: its WM_ERASEBKGND is the one that paints.
    HDC m_bufferDC = nullptr;
    // The non-windowed child under the mouse, and the one that has the mouse captured.
    TControl* m_mouseControl = nullptr;
    TControl* m_captureControl = nullptr;
    bool m_trackingLeave = false;
};

// Keeps the windowed descendants of a control without windows while it lives: neither adding
// one nor making the control's own window makes theirs. End() makes them, each once and with
// the bounds it has by then, so that a window which places many children before it is shown
// moves no window for it. Left without End() (an exception), it makes none; the children get
// theirs when one is asked for.
class TChildHandlesDeferral {
public:
    explicit TChildHandlesDeferral(TWinControl& control) noexcept;
    ~TChildHandlesDeferral();
    TChildHandlesDeferral(const TChildHandlesDeferral&) = delete;
    TChildHandlesDeferral& operator=(const TChildHandlesDeferral&) = delete;

    void End();

private:
    TWinControl* m_control;
};

// The library's control behind a window, or null.
TWinControl* FindControl(HWND window);

} // namespace qvx
