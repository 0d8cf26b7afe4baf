// Windows and controls of the platform layer (Windows only).
//
//   TMessage, CM_/CN_ messages   a window message as the controls see it; the library's own
//                                notifications and the notifications reflected to the child
//                                control they concern
//   TMessageMap, QVX_MESSAGE     per-class tables from message number to member handler
//   TWindowClass, TWindowClassOf a registered window class with its own static window
//                                procedure; a C++ exception never leaves that procedure
//   TControl                     parent, bounds, text, visibility, enabling, font, colour, tag,
//                                message dispatch
//   TWinControl                  a control with a window: handle made on demand, children, tab
//                                order, focus
//   TCustomForm, TForm           top-level window: border, position, modal showing and
//                                results, closing, key preview, events
//   TButton                      push button: click, modal result, default and cancel buttons
//   FindControl, GetParentForm   from a window handle or a control to the library's objects
// The application object (platform/Application.h) comes with this header, as it belongs to
// the same form library.
#pragma once

#include <platform/Classes.h>
#include <platform/Colors.h>
#include <platform/Geometry.h>
#include <platform/Graphics.h>
#include <platform/Handles.h>
#include <platform/Sets.h>

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qvx {

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// The library's notifications between controls. They travel through Perform and the message
// maps like window messages but never reach the system's window procedures.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 0;
constexpr UINT CM_COLORCHANGED = CM_BASE + 1;
constexpr UINT CM_FONTCHANGED = CM_BASE + 2;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 3;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 4;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 5;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 6;
// lParam: the TWinControl that now has the focus within the form (may be null).
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
// Posted to a form by Release: the form frees itself once the handler that asked has returned.
constexpr UINT CM_RELEASE = CM_BASE + 8;

// A parent receives WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR... and WM_xSCROLL for its children and
// hands them to the child's object as CN_BASE + the message.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;

class TControl;
class TWinControl;
class TCustomForm;
class TButton;

// Message crackers: typed views of the messages handlers read most.
struct TWMCommand {
    explicit TWMCommand(const TMessage& m)
        : ItemID(LOWORD(m.WParam)), NotifyCode(HIWORD(m.WParam)),
          Ctl(reinterpret_cast<HWND>(m.LParam)) {}
    WORD ItemID;
    WORD NotifyCode;
    HWND Ctl;
};
struct TWMKey {
    explicit TWMKey(const TMessage& m) : CharCode(static_cast<WORD>(m.WParam)), KeyData(m.LParam) {}
    WORD CharCode;
    LPARAM KeyData;
};

// A class's table of message handlers, chained to its base class's table. Handlers are member
// functions taking a TMessage; one that wants the base class's handling calls it directly
// (Base::WMSize(m)) or calls DefaultHandler.
class TMessageMap {
public:
    using Handler = void (*)(TControl&, TMessage&);
    struct Entry {
        UINT Msg;
        Handler Call;
    };
    TMessageMap(const TMessageMap* base, std::initializer_list<Entry> entries);
    // The handler of the most derived table that has one, or null.
    Handler Find(UINT msg) const;

private:
    const TMessageMap* m_base;
    std::unordered_map<UINT, Handler> m_entries;
};

template <typename T, void (T::*Member)(TMessage&)>
void CallMessageHandler(TControl& c, TMessage& m) {
    (static_cast<T&>(c).*Member)(m);
}

#define QVX_MESSAGE(msg, Class, Member)                                                            \
    ::qvx::TMessageMap::Entry {                                                                    \
        msg, &::qvx::CallMessageHandler<Class, &Class::Member>                                     \
    }

// In a class body: the class has a message table of its own, defined in its .cpp as
//   const TMessageMap& TX::ClassMessageMap() {
//       static const TMessageMap map(&TBase::ClassMessageMap(), {QVX_MESSAGE(...), ...});
//       return map;
//   }
#define QVX_DECLARE_MESSAGE_MAP()                                                                  \
public:                                                                                            \
    static const ::qvx::TMessageMap& ClassMessageMap();                                            \
                                                                                                   \
protected:                                                                                         \
    const ::qvx::TMessageMap& GetMessageMap() const override {                                     \
        return ClassMessageMap();                                                                  \
    }

// --- window classes --------------------------------------------------------------------------

// One registered window class: either the library's own (base null: DefWindowProc does the
// default handling) or a superclass of a system class (base "BUTTON": the system's procedure
// does it). Each kind has its own static window procedure (TWindowClassOf), which finds the
// control of the window and passes the message on inside an exception barrier.
class TWindowClass {
public:
    TWindowClass(const wchar_t* name, const wchar_t* baseName, UINT style);
    TWindowClass(const TWindowClass&) = delete;
    TWindowClass& operator=(const TWindowClass&) = delete;
    virtual ~TWindowClass() = default;

    const wchar_t* Name() const noexcept { return m_name; }
    // Registers the class on first use; raises EOSError when the system refuses.
    void Register();
    WNDPROC BaseProc() const noexcept { return m_baseProc; }

protected:
    virtual WNDPROC Thunk() const noexcept = 0;
    static LRESULT Dispatch(const TWindowClass& windowClass, HWND window, UINT msg, WPARAM wParam,
                            LPARAM lParam) noexcept;

private:
    const wchar_t* m_name;
    const wchar_t* m_baseName;
    UINT m_style;
    WNDPROC m_baseProc = nullptr;
    bool m_registered = false;
};

// Kind is only a tag that gives every window class its own static procedure. One object per
// Kind, made once and never freed (windows may outlive static destruction order).
template <typename Kind> class TWindowClassOf final : public TWindowClass {
public:
    TWindowClassOf(const wchar_t* name, const wchar_t* baseName, UINT style)
        : TWindowClass(name, baseName, style) {
        s_instance = this;
    }

protected:
    WNDPROC Thunk() const noexcept override { return &WindowProc; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        return Dispatch(*s_instance, window, msg, wParam, lParam);
    }
    static inline TWindowClassOf* s_instance = nullptr;
};

// --- controls --------------------------------------------------------------------------------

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

enum TShiftStateMember : unsigned { ssShift, ssAlt, ssCtrl };
using TShiftState = TSet<TShiftStateMember, std::uint8_t>;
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

    // Window identifier given to the control's window among its siblings.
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
    int m_controlID;
    TBrushHandle m_ownBrush;
    TColor m_brushColor = clNone;
};

// The library's control behind a window, or null.
TWinControl* FindControl(HWND window);
// The form the control sits on (the control itself when it is a form), or null.
TCustomForm* GetParentForm(const TControl* control);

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

    // The control that has (or last had) the focus on this form.
    TWinControl* GetActiveControl() const noexcept { return m_activeControl; }
    void SetActiveControl(TWinControl* control);

    // Shows the form and brings it to the front.
    void Show();
    // Shows the form with every other window of the thread disabled and runs messages until
    // ModalResult is set, or the application is terminated meanwhile, or the window is
    // destroyed (both mrCancel). Raises EInvalidOperation for a form that is already visible or
    // modal.
    TModalResult ShowModal();
    // A modal form gets mrCancel; any other asks OnCloseQuery and OnClose and then hides, or
    // frees itself, or (the main form) ends the application.
    void Close();
    bool CloseQuery();
    // Frees the form once the message being handled is done.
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

    void WMClose(TMessage& message);
    void WMEraseBkgnd(TMessage& message);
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

private:
    friend class TWinControl;
    friend class TButton;
    // Tells every control of the form which one has the focus now.
    void FocusChanged(TWinControl* control);
    void ApplyPosition();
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
    TWinControl* m_activeControl = nullptr;
};

class TForm : public TCustomForm {
public:
    QVX_CLASS_NAME(TForm)
    using TCustomForm::TCustomForm;
};

class TButton : public TWinControl {
public:
    QVX_CLASS_NAME(TButton)
    // 75 x 25, a tab stop.
    explicit TButton(TComponent* owner);

    // Enter presses the default button when the focus is not on another button.
    bool GetDefault() const noexcept { return m_default; }
    void SetDefault(bool isDefault);
    // Escape presses the cancel button.
    bool GetCancel() const noexcept { return m_cancel; }
    void SetCancel(bool isCancel) { m_cancel = isCancel; }
    // Given to the form on a click (before OnClick), which ends a modal form's loop.
    TModalResult GetModalResult() const noexcept { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }

    void Click() override;

    // The button Enter presses now: the focused one, or the default one while the focus is on
    // no button. It has the default frame.
    bool GetActive() const noexcept { return m_active; }

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void CreateParams(TCreateParams& params) const override;
    void CNCommand(TMessage& message);
    void CMFocusChanged(TMessage& message);

private:
    void SetActive(bool active);

    bool m_default = false;
    bool m_cancel = false;
    bool m_active = false;
    TModalResult m_modalResult = mrNone;
};

} // namespace qvx

#include <platform/Application.h>
