// Window messages as the library's controls see them (Windows only).
//
//   TMessage                  a message and its result
//   CM_ / CN_ messages        the library's own notifications between controls, and the
//                             notifications a parent reflects to the child they concern
//   TWMCommand, TWMKey, TWMMouse, TWMSetCursor, TWMDpiChanged
//                             typed views of the messages handlers read most
//   TMessageMap, QVX_MESSAGE  per-class tables from message number to member handler
//   QVX_DECLARE_MESSAGE_MAP   gives a control class a table of its own
#pragma once

#include <windows.h>

#include <initializer_list>
#include <unordered_map>

namespace qvx {

class TControl;

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// The library's notifications between controls. They travel through Perform and the message
// maps like window messages. A window ignores any that arrive through the system (posted or
// sent by other code), which could otherwise free a form or hand a control a forged pointer;
// only CM_RELEASE comes that way, and it carries its form's token.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 0;
constexpr UINT CM_COLORCHANGED = CM_BASE + 1;
constexpr UINT CM_FONTCHANGED = CM_BASE + 2;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 3;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 4;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 5;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 6;
// lParam: the TWinControl that now has the focus within the form (may be null). A control
// that gets the focus sends it to the control at the top of its parents; a form there keeps it
// as its active control, passes it on to each of its controls and sets Result to 1.
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
// Posted to a form by Release, lParam the form's release token: the form frees itself once
// the handler that asked has returned.
constexpr UINT CM_RELEASE = CM_BASE + 8;
// The mouse came onto the control, or left it (for a windowed control: its client area, not
// counting windowed children). lParam: the control.
constexpr UINT CM_MOUSEENTER = CM_BASE + 9;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 10;
// A character typed while the form is active that no control took as text (any Alt+key, and a
// plain key while the focused control wants no characters): wParam the character, lParam the
// key data. A control that acts on it sets Result to 1, which ends the search.
constexpr UINT CM_DIALOGCHAR = CM_BASE + 11;
// A clicked button's modal result (wParam), sent to the control at the top of its parents: a
// form takes it as its own, which ends its modal loop.
constexpr UINT CM_MODALRESULT = CM_BASE + 12;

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

// CM_ and CN_ messages: the library's own, never the system's.
constexpr bool IsLibraryMessage(UINT msg) {
    return msg >= CM_BASE && msg < 0xC000;
}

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
// Mouse messages: client coordinates, signed (left of or above the window while captured).
struct TWMMouse {
    explicit TWMMouse(const TMessage& m)
        : Keys(m.WParam), X(static_cast<short>(LOWORD(m.LParam))),
          Y(static_cast<short>(HIWORD(m.LParam))) {}
    static LPARAM Pack(int x, int y) {
        return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                          static_cast<WORD>(static_cast<short>(y)));
    }
    WPARAM Keys; // MK_ flags
    int X;
    int Y;
};
struct TWMSetCursor {
    explicit TWMSetCursor(const TMessage& m)
        : CursorWnd(reinterpret_cast<HWND>(m.WParam)),
          HitTest(static_cast<short>(LOWORD(m.LParam))), MouseMsg(HIWORD(m.LParam)) {}
    HWND CursorWnd;
    int HitTest;
    UINT MouseMsg;
};
// WM_DPICHANGED: the new resolution and the window rectangle the system suggests for it.
struct TWMDpiChanged {
    explicit TWMDpiChanged(const TMessage& m)
        : Dpi(HIWORD(m.WParam)), Suggested(reinterpret_cast<const RECT*>(m.LParam)) {}
    int Dpi;
    const RECT* Suggested;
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

} // namespace qvx
