// The object callers hold to turn marked-up text into laid-out items.
//
//   event types          variable, picture, link click, tag found, input changed, and the
//                        hosted-control events (created, position, visibility)
//   TQVXHTMLRender       owns its data and its measurer; PrepareText / PrepareToData parse
//                        (wrapping while they read) and lay out; AsText; the events through
//                        which a caller supplies pictures, variables and control placement
//
// Parsing never raises: any failure (a conversion error, a raising event handler, memory)
// leaves the data empty. Painting and interaction build on the same object in the Windows
// build.
#pragma once

#include <html/QVXHTMLItems.h>
#include <html/QVXHTMLMeasurer.h>
#include <html/QVXHTMLPicture.h>
#include <platform/Classes.h>
#include <platform/Method.h>
#include <platform/StringList.h>

#include <cstdint>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qvx {

class TControl;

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
    void Attach(TQVXHTMLData* data);
    void Detach(TQVXHTMLData* data) noexcept;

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
};

} // namespace qvx
