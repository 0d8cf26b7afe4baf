// Controls of the platform layer (Windows only).
//
//   TModalResult, mr...         what a modal form ends with
//   KeyboardShiftState, TKeyEvent, TKeyPressEvent   keys as handlers see them
//   TControl                    parent, bounds, text, visibility, enabling, font, colour, tag,
//                               message dispatch
//   TWinControl                 a control with a window: handle made on demand, children, tab
//                               order, focus; its window identifier is unique on its thread
//   FindControl, GetParentForm  from a window handle or a control to the library's objects
//
// Each kind of control has its own source file beside these (Button.h, and those to come),
// which also declares its window class (WindowClass.h).
#pragma once

#include <platform/Classes.h>
#include <platform/Colors.h>
#include <platform/Geometry.h>
#include <platform/Graphics.h>
#include <platform/Handles.h>
#include <platform/Messages.h>
#include <platform/Sets.h>
#include <platform/ShiftState.h>
#include <platform/WindowClass.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qvx {

class TWinControl;
class TCustomForm;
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

using TKeyEvent = TMethod<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = TMethod<void(TObject* sender, char16_t& key)>;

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

    // Runs the message through the control's handlers at once, without the message queue.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Finds the handler in the message map; what has none goes to DefaultHandler.
    virtual void WndProc(TMessage& message);
    // Handling of messages that no handler took: nothing, for a control without a window.
    virtual void DefaultHandler(TMessage& message);

    virtual void Invalidate() {}

    TNotifyEvent OnClick;

    static const TMessageMap& ClassMessageMap();

protected:
    virtual const TMessageMap& GetMessageMap() const { return ClassMessageMap(); }
    virtual void Click();
    // Called after the stored bounds changed.
    virtual void BoundsChanged() {}

    void CMParentFontChanged(TMessage& message);
    void CMParentColorChanged(TMessage& message);

    // The window's idea of the bounds, taken over without moving anything.
    void UpdateBoundsFields(int left, int top, int width, int height);
    // m_text without CM_TEXTCHANGED: a windowed control keeps it in step with its window.
    String m_text;

private:
    friend class TWinControl;
    void FontChanged(TObject* sender);

    TWinControl* m_parent = nullptr;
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

    int ControlCount() const noexcept { return static_cast<int>(m_controls.size()); }
    TControl* GetControl(int index) const;

    // Position among the parent's windowed children, which Tab follows; -1 without a parent.
    int GetTabOrder() const;
    void SetTabOrder(int order);
    bool GetTabStop() const noexcept { return m_tabStop; }
    void SetTabStop(bool tabStop);
    // Windowed descendants in the order Tab visits them.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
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
    void Update();
    void BringToFront();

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

private:
    friend class TControl;
    friend class TWindowClass;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void AttachWindow(HWND window, WNDPROC defaultProc);
    void DetachWindow();
    void ApplyVisibility();

    TWindowHandle m_handle;
    WNDPROC m_defWndProc = nullptr;
    std::vector<TControl*> m_controls;
    std::vector<TWinControl*> m_tabList;
    bool m_tabStop = false;
    // The identifiers in use on the thread that made this control, which takes its own back.
    std::shared_ptr<TControlIDs> m_controlIDs;
    int m_controlID;
    TBrushHandle m_ownBrush;
    TColor m_brushColor = clNone;
};

// The library's control behind a window, or null.
TWinControl* FindControl(HWND window);
// The form the control sits on (the control itself when it is a form), or null.
TCustomForm* GetParentForm(const TControl* control);

// The library's control behind a window, or null.
TWinControl* FindControl(HWND window);
// The form the control sits on (the control itself when it is a form), or null.
TCustomForm* GetParentForm(const TControl* control);

} // namespace qvx
