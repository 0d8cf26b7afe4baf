// The object callers hold to turn marked-up text into laid-out items, paint them and let a
// person use their links and inputs.
//
//   event types          variable, picture, link click, tag found, input changed, and the
//                        hosted-control events (created, position, visibility)
//   TQVXHTMLRender       owns its data and its measurer; PrepareText / PrepareToData parse
//                        (wrapping while they read) and lay out; AsText; the hit test, links,
//                        selection, the mouse and key handling (portable); in the Windows
//                        build the painting (DrawText / DrawTextEx, double-buffered), the
//                        control it is attached to (its messages come through a control
//                        hook) and the hosted controls
//
// Parsing never raises: any failure (a conversion error, a raising event handler, memory)
// leaves the data empty. Event handlers may parse the text again or free the renderer: the
// renderer touches nothing of the old text, nor itself when it is gone, after an event.
//
// Keys: Tab selects the next focusable item (the first item of a link, an input, a hosted
// control), wrapping from the last to the first; Shift+Tab the one before, wrapping from the
// first to the last; any Tab then fires OnChange (Ctrl+Tab too, which selects nothing). Space on
// a selected input toggles a check box and checks a radio button. Return on a selected link
// fires OnLinkClick with its target, as a click on it does.
#pragma once

#include <html/QVXHTMLItems.h>
#include <html/QVXHTMLMeasurer.h>
#include <html/QVXHTMLPicture.h>
#include <platform/base/Classes.h>
#include <platform/base/Colors.h>
#include <platform/base/Geometry.h>
#include <platform/base/Lifetime.h>
#include <platform/base/Method.h>
#include <platform/controls/ShiftState.h>
#include <platform/text/StringList.h>

#include <cstdint>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qvx {

class TCanvas;
class TControl;
struct TQVXHookMessage;

// aVarValue comes preset to "~~"; whatever it holds afterwards is shown.
using TQVXHTMLVariableNeededEvent =
    TMethod<void(TObject* sender, const String& aVarName, String& aVarValue)>;
// Fills the picture the engine passes in.
using TQVXHTMLImageNeededEvent =
    TMethod<void(TObject* sender, const String& sourceName, TQVXHTMLPicture& image)>;
// Points image (preset to null) at a picture the caller keeps.
using TQVXHTMLImageLookupEvent =
    TMethod<void(TObject* sender, const String& sourceName, const TQVXHTMLPicture*& image)>;
using TQVXHTMLLinkClickEvent = TMethod<void(TObject* sender, const String& hRef)>;
using TQVXHTMLControlCreatedEvent = TMethod<void(TObject* sender, TControl* aControl)>;
using TQVXHTMLControlPositionNeededEvent = TMethod<void(
    TObject* sender, TControl* aControl, void* aData, std::int32_t& x, std::int32_t& y)>;
using TQVXHTMLControlVisibilityNeededEvent =
    TMethod<void(TObject* sender, TControl* aControl, void* aData, bool& aVisible)>;
// For every tag. The handler may rename the tag (the new name is looked up instead), change the
// current item (its style or text; it stays the parser's item), and replace or create the
// attribute list (params is null for a tag without attributes).
using TQVXHTMLTagFoundEvent =
    TMethod<void(TObject* sender, String& tag, TQVXHTMLItem& item,
                 std::unique_ptr<TStringList>& params, bool aClosing, bool aSupported)>;
using TQVXHTMLInputItemChangedEvent = TMethod<void(TObject* sender, TQVXHTMLInputItem* inputItem)>;

class TQVXHTMLRender : public TObject {
public:
    QVX_CLASS_NAME(TQVXHTMLRender)
    // Measures with the platform's measurer (QVXCreateDefaultMeasurer).
    TQVXHTMLRender();
    explicit TQVXHTMLRender(std::unique_ptr<IQVXHTMLMeasurer> measurer);
    ~TQVXHTMLRender() override;

    // The current data: the own data, or one set with SetData; null after the current data was
    // destroyed, until SetData.
    TQVXHTMLData* GetData() const noexcept { return m_data; }
    // Null selects the own data. The data measures with this renderer from now on.
    void SetData(TQVXHTMLData* data);
    // A data of this renderer that the caller owns. Destroying it while it is the current data
    // leaves the renderer without current data; destroying the renderer first leaves it without
    // renderer.
    std::unique_ptr<TQVXHTMLData> CreateData();

    IQVXHTMLMeasurer& GetMeasurer() const noexcept { return *m_measurer; }
    // Takes effect at the next parse; null is ignored.
    void SetMeasurer(std::unique_ptr<IQVXHTMLMeasurer> measurer);
#ifdef _WIN32
    // Measures for another device (a printer's DC, say) from the next parse on; null is ignored.
    void SetDC(HDC dc);
#endif

    // The number the next numbered list item gets; kept from parse to parse.
    std::int32_t GetCurListItem() const noexcept {
        return m_curListItem;
    }
    void SetCurListItem(std::int32_t value) noexcept {
        m_curListItem = value;
    }

    // PrepareToData into the current data (nothing without one).
    void PrepareText(const String& text, std::int32_t maxWidth, bool autoWrap);
    // Parses text into curData, wrapping lines at maxWidth when autoWrap is set, and lays it
    // out. curData is the current data while this runs; the previous current data comes back
    // afterwards. A data that is being parsed already (from an event of its parse) is left
    // alone.
    void PrepareToData(const String& text, std::int32_t maxWidth, bool autoWrap,
                       TQVXHTMLData& curData);

    // Plain text of the current data: text runs, CR LF per line break, two per paragraph after
    // the first item, "- " per list item.
    String AsText() const;

    // Fires OnChange.
    void Change();

    // --- the laid-out text under the mouse and the keys (rules in QVXHTMLLayout.h) ----------
    // The item at point (relative to r's top-left corner) of the text shown from srcPoint on in
    // r (the last painted rectangle when r has no width), or null.
    TQVXHTMLItem* ItemAt(TPoint point, TPoint srcPoint, const TRect& r) const;
    // Whether the item there is part of a link; href receives its target ("" when not).
    bool IsCursorOverLink(TPoint point, TPoint srcPoint, const TRect& r, String& href) const;
    // The item there (any, or none) becomes the selected item; a control item's control does
    // not get the focus from this.
    void SelectLinkAt(TPoint point, TPoint srcPoint, const TRect& r);
    // The input item under (x, y) of the text shown in r becomes the active item (none over
    // anything else); a change fires OnChange.
    void MouseMoveTransfer(TShiftState shift, std::int32_t x, std::int32_t y, const TRect& r);
    // A click at (x, y) of the text shown in r: the selection is cleared; an input item there
    // is selected and clicked (toggled), a link selected when LinkSelect is set; then OnChange,
    // and for a link OnLinkClick with its target. Nothing more where there is no item.
    void ClickTransfer(std::int32_t x, std::int32_t y, const TRect& r);
    // Tab, Shift+Tab, Space and Return as the header says. key is never cleared.
    void KeyDownTransfer(std::uint16_t& key, TShiftState shift);
    // The next (previous) item of the item list that is part of a link becomes the selected
    // item, from the selected one on; none left: nothing (no wrapping). Without a selected
    // item the next link is looked for from the first item, the previous one not at all.
    void SelectNextLink();
    void SelectPrevLink();
    // The focusable item after (before) the selected one becomes the selected item, wrapping
    // at the ends; from the first (last) one when none is selected. A control item's control
    // gets the focus.
    void SelectNextSuitableItem();
    void SelectPrevSuitableItem();
    // The first input item of the focusable list after findFrom (from the start when null or
    // not listed) whose name is name (case-sensitive: parsed names are lower case).
    TQVXHTMLInputItem* FindInputItemByName(const String& name,
                                           const TQVXHTMLItem* findFrom = nullptr) const;

    // Whether the renderer still exists, for code that calls out of it.
    TAliveToken AliveToken() const {
        return m_lifetime.Token();
    }

#ifdef _WIN32
    // --- Windows: the attached control and painting ----------------------------------------
    // The control whose messages the renderer takes (mouse moves, left-button releases, key
    // presses: MouseMoveTransfer, ClickTransfer, KeyDownTransfer with the data's last painted
    // rectangle) through a control hook, without the control's cooperation; it also owns the
    // controls texts host. A windowed control is hooked once its window exists (now, or at
    // the next paint). The renderer forgets a control that is freed.
    TControl* GetControl() const noexcept;
    void SetControl(TControl* control);
    // The window hooked now, if any.
    HWND GetControlWindow() const noexcept;

    // DrawTextEx without override colours (UseOverColors false, selection background 0).
    void DrawText(TCanvas& canvas, TPoint srcPoint, const TRect& r, TColor adjustFromColor);
    // Paints the current data into r of canvas, the text shown from srcPoint (its content
    // coordinates at r's top-left corner) on; lines starting below r are not visited. With
    // DoubleBuffered the text is drawn off screen over a copy of what canvas shows at r
    // ((width + 1) x (height + 1) pixels) and copied there in one go; otherwise directly on
    // canvas with r's top-left corner as origin. Either way nothing is drawn outside r, and
    // everything (text, marks, rules, inputs, pictures) goes where the layout's placements put
    // it (QVXHTMLLayout.h), which the hit test reads too. A picture's bitmap is only borrowed.
    // Colours: QVXHTMLLook.h. Hosted controls are placed (in the control's client coordinates,
    // r's top-left corner as origin) and shown through OnAdjustControlPosition and
    // OnSetControlVisibility when their placements change: a new layout, another r or
    // srcPoint. Nothing without data.
    void DrawTextEx(TCanvas& canvas, TPoint srcPoint, const TRect& r, bool useOverColors,
                    TColor color, TColor bkColor, TColor selColor, TColor selBkColor,
                    TColor adjustFromColor);
#endif

    bool GetLinkSelect() const noexcept {
        return m_linkSelect;
    }
    void SetLinkSelect(bool value) noexcept {
        m_linkSelect = value;
    }
    bool GetDoubleBuffered() const noexcept {
        return m_doubleBuffered;
    }
    void SetDoubleBuffered(bool value) noexcept {
        m_doubleBuffered = value;
    }

    TQVXHTMLImageLookupEvent OnImageNeeded;
    TQVXHTMLImageNeededEvent OnImageNeededEx;
    TNotifyEvent OnChange;
    TQVXHTMLInputItemChangedEvent OnInputItemChecked;
    TQVXHTMLInputItemChangedEvent OnInputItemTextChanged;
    TQVXHTMLVariableNeededEvent OnVariableNeeded;
    TQVXHTMLControlPositionNeededEvent OnAdjustControlPosition;
    TQVXHTMLControlVisibilityNeededEvent OnSetControlVisibility;
    TQVXHTMLControlCreatedEvent OnControlCreated;
    TQVXHTMLTagFoundEvent OnTagFound;
    // A link clicked (ClickTransfer) or activated with Return, with its target.
    TQVXHTMLLinkClickEvent OnLinkClick;

    // The picture for src: OnImageNeeded first; when it gives none, OnImageNeededEx fills
    // picture (an exception it raises is ignored). Returns the picture to use, or null.
    virtual const TQVXHTMLPicture* DoImageNeeded(const String& src, TQVXHTMLPicture& picture);
    // Asks OnImageNeeded alone (image preset to null); an exception it raises is ignored. Not
    // used by the engine itself.
    virtual const TQVXHTMLPicture* DoImageNeededBitmap(const String& src);
    virtual void DoTagFound(String& tag, TQVXHTMLItem& item, std::unique_ptr<TStringList>& params,
                            bool aClosing, bool aSupported);
    virtual void DoVariableNeeded(const String& name, String& value);

private:
    friend class TQVXHTMLData;
    friend class TQVXHTMLControlItem;
    void Attach(TQVXHTMLData* data);
    void Detach(TQVXHTMLData* data) noexcept;
    // The link's target, then OnLinkClick.
    void LinkClicked(const TQVXHTMLItem& link);
#ifdef _WIN32
    struct TWindowState;
    struct TWindowStateDelete {
        void operator()(TWindowState* state) const noexcept;
    };
    TWindowState& Window();
    void HookWhenReady();
    void ControlGone() noexcept;
    void HookMessage(TObject* sender, TQVXHookMessage& message, bool& handled);
    // Every hosted control of data where its placement puts it (events may change the text:
    // placing stops then).
    void PlaceControls(TQVXHTMLData& data, TPoint srcPoint);
    void PlaceControl(TQVXHTMLControlItem& item, const TRect& r);
    std::unique_ptr<TWindowState, TWindowStateDelete> m_window;
#endif

    std::unique_ptr<IQVXHTMLMeasurer> m_measurer;
    std::int32_t m_curListItem = 0;
    std::unique_ptr<TQVXHTMLData> m_intData;
    TQVXHTMLData* m_data = nullptr;
    // The current data to give back when the parse in progress ends.
    TQVXHTMLData* m_restoreData = nullptr;
    // Every data that measures with this renderer, so that none is left pointing at it.
    std::vector<TQVXHTMLData*> m_attached;
    bool m_linkSelect = false;
    bool m_doubleBuffered = true;
    // Last: events test it after they return.
    TLifetime m_lifetime;
};

} // namespace qvx
