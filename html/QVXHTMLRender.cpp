/*
 * The portable half of the renderer: it owns a measurer and its own data, keeps every data
 * measuring with it in m_attached so none outlives it pointing back, and parses into any data by
 * making it current around one TQVXHTMLParser run. Hit tests go through QVXHTMLItemAt on the
 * current data; the mouse, click and key handlers select items, click inputs and fire OnChange and
 * OnLinkClick. Tab navigation walks the data's controls list, link navigation its item list.
 * Around handler calls, alive tokens let the code stop before touching a renderer or data a
 * handler freed.
 */
#include <html/QVXHTMLRender.h>

#include <html/QVXHTMLLayout.h>
#include <html/QVXHTMLParser.h>

#ifdef _WIN32
#include <html/QVXHTMLGdiMeasurer.h>
#endif

#include <algorithm>

namespace qvx {

TQVXHTMLRender::TQVXHTMLRender() : TQVXHTMLRender(QVXCreateDefaultMeasurer()) {}

// A null measurer falls back to the platform's default, so m_measurer is never null and
// GetMeasurer can dereference it.
TQVXHTMLRender::TQVXHTMLRender(std::unique_ptr<IQVXHTMLMeasurer> measurer)
    : m_measurer(measurer ? std::move(measurer) : QVXCreateDefaultMeasurer()) {
    m_intData = std::make_unique<TQVXHTMLData>(this);
    m_data = m_intData.get();
}

TQVXHTMLRender::~TQVXHTMLRender() {
    // The own data goes before the loop, so the loop only reaches data the caller still owns; each
    // of those is left with a null renderer.
    m_intData.reset();
    // Data objects the caller still holds measure with nothing from now on.
    for (TQVXHTMLData* data : m_attached)
        data->SetRender(nullptr);
    m_attached.clear();
}

void TQVXHTMLRender::Attach(TQVXHTMLData* data) {
    // Returning early keeps a data listed at most once in m_attached.
    if (data->GetRender() == this)
        return;
    // A data measures with one renderer at a time, so its old renderer forgets it first.
    if (data->GetRender() != nullptr)
        data->GetRender()->Detach(data);
    m_attached.push_back(data);
    data->SetRender(this);
}

void TQVXHTMLRender::Detach(TQVXHTMLData* data) noexcept {
    // Clearing m_data and m_restoreData as well keeps PrepareToData from restoring a data that no
    // longer measures with this renderer.
    std::erase(m_attached, data);
    if (m_data == data)
        m_data = nullptr;
    if (m_restoreData == data)
        m_restoreData = nullptr;
    data->SetRender(nullptr);
}

void TQVXHTMLRender::SetData(TQVXHTMLData* data) {
    // Attach runs before the assignment: if it raises (the vector growing), m_data stays as it
    // was.
    TQVXHTMLData* current = data ? data : m_intData.get();
    Attach(current);
    m_data = current;
}

std::unique_ptr<TQVXHTMLData> TQVXHTMLRender::CreateData() {
    return std::make_unique<TQVXHTMLData>(this);
}

void TQVXHTMLRender::SetMeasurer(std::unique_ptr<IQVXHTMLMeasurer> measurer) {
    if (measurer)
        m_measurer = std::move(measurer);
}

#ifdef _WIN32
void TQVXHTMLRender::SetDC(HDC dc) {
    if (dc != nullptr)
        SetMeasurer(std::make_unique<TQVXGdiMeasurer>(dc));
}
#endif

void TQVXHTMLRender::PrepareText(const String& text, std::int32_t maxWidth, bool autoWrap) {
    if (m_data != nullptr)
        PrepareToData(text, maxWidth, autoWrap, *m_data);
}

void TQVXHTMLRender::PrepareToData(const String& text, std::int32_t maxWidth, bool autoWrap,
                                   TQVXHTMLData& curData) {
    // A handler parsing the same data during its own parse is ignored rather than nested.
    if (curData.IsParsing())
        return;
    // Only Attach's growth of m_attached can fail here; the data is emptied and the caller gets no
    // exception.
    try {
        Attach(&curData);
    } catch (...) {
        curData.ClearLists();
        return;
    }
    // Restored afterwards; an event handler that destroys that data clears it (Detach).
    TQVXHTMLData* const outerRestore = m_restoreData;
    m_restoreData = m_data;
    m_data = &curData;
    // An event handler may free this renderer (and the data it owns) during the parse: the
    // parse stops then, and neither is touched again.
    const TAliveToken alive = AliveToken();
    const TAliveToken dataAlive = curData.AliveToken();
    try {
        TQVXHTMLParser parser(*this, curData, maxWidth, autoWrap);
        parser.Run(text);
    } catch (...) {
        // Whatever failed, the caller gets an empty text rather than an exception.
        if (dataAlive) {
            curData.ClearLists();
            curData.m_selectedItem = nullptr;
        }
    }
    // A freed renderer must not have its members written.
    if (!alive)
        return;
    // m_restoreData is null here if Detach took that data away during the parse.
    m_data = m_restoreData;
    m_restoreData = outerRestore;
}

String TQVXHTMLRender::AsText() const {
    String text;
    if (m_data == nullptr)
        return text;
    bool first = true;
    for (const TQVXHTMLItem* item : m_data->Items()) {
        switch (item->GetItemType()) {
        case hitChar:
            text += item->GetText();
            break;
        case hitBreak:
            text += u"\r\n";
            break;
        // Paragraph breaks add nothing before the first item: items Para, "a", Para, "b" give "a",
        // CR LF twice, "b".
        case hitPara:
            if (!first)
                text += u"\r\n\r\n";
            break;
        case hitLI:
            text += u"- ";
            break;
        default:
            break;
        }
        first = false;
    }
    return text;
}

void TQVXHTMLRender::Change() {
    OnChange.Fire(this);
}

// --- the laid-out text under the mouse and the keys ------------------------------------------

TQVXHTMLItem* TQVXHTMLRender::ItemAt(TPoint point, TPoint srcPoint, const TRect& r) const {
    return m_data != nullptr ? QVXHTMLItemAt(*m_data, point, srcPoint, r) : nullptr;
}

bool TQVXHTMLRender::IsCursorOverLink(TPoint point, TPoint srcPoint, const TRect& r,
                                      String& href) const {
    // Cleared first, so a false result always leaves href empty.
    href.clear();
    const TQVXHTMLItem* item = ItemAt(point, srcPoint, r);
    if (item == nullptr || !item->IsLink())
        return false;
    href = item->GetLinkRef();
    return true;
}

void TQVXHTMLRender::SelectLinkAt(TPoint point, TPoint srcPoint, const TRect& r) {
    if (m_data != nullptr)
        m_data->m_selectedItem = ItemAt(point, srcPoint, r);
}

void TQVXHTMLRender::MouseMoveTransfer(TShiftState /*shift*/, std::int32_t x, std::int32_t y,
                                       const TRect& r) {
    if (m_data == nullptr)
        return;
    TQVXHTMLItem* item = ItemAt({x, y}, {0, 0}, r);
    // Only input items become active; hovering anything else clears the active item.
    m_data->SetActiveItem(item != nullptr && item->GetItemType() == hitInput
                              ? static_cast<TQVXHTMLInputItem*>(item)
                              : nullptr);
}

void TQVXHTMLRender::LinkClicked(const TQVXHTMLItem& link) {
    // A copy: the handler may parse the text again and free the item.
    const String href = link.GetLinkRef();
    OnLinkClick.Fire(this, href);
}

void TQVXHTMLRender::ClickTransfer(std::int32_t x, std::int32_t y, const TRect& r) {
    if (m_data == nullptr)
        return;
    TQVXHTMLItem* item = ItemAt({x, y}, {0, 0}, r);
    // Cleared before the hit check, so a click on empty space deselects.
    m_data->m_selectedItem = nullptr;
    if (item == nullptr)
        return;
    // Click and Change fire events whose handlers may free the renderer or parse again.
    const TAliveToken alive = AliveToken();
    String href;
    // The target is copied before any event, since a reparse frees the item; input items never
    // count as links here.
    const bool link = item->IsLink() && item->GetItemType() != hitInput;
    if (link)
        href = item->GetLinkRef();
    if (item->GetItemType() == hitInput) {
        m_data->m_selectedItem = item;
        static_cast<TQVXHTMLInputItem*>(item)->Click();
        // A renderer freed by the input's events gets neither Change nor a link event.
        if (!alive)
            return;
    } else if (m_linkSelect && link) {
        m_data->m_selectedItem = item;
    }
    Change();
    // OnChange's handler may free the renderer; then the link event is not fired.
    if (link && alive)
        OnLinkClick.Fire(this, href);
}

void TQVXHTMLRender::KeyDownTransfer(std::uint16_t& key, TShiftState shift) {
    if (m_data == nullptr)
        return;
    // Tab with any modifier other than Shift alone selects nothing but still fires OnChange.
    if (key == kQVXKeyTab) {
        if (shift.Empty())
            SelectNextSuitableItem();
        else if (shift == TShiftState{ssShift})
            SelectPrevSuitableItem();
        Change();
        return;
    }
    TQVXHTMLItem* selected = m_data->GetSelectedItem();
    if (selected == nullptr)
        return;
    // Every key other than Tab goes to a selected input; for a link only Return acts.
    if (selected->GetItemType() == hitInput)
        static_cast<TQVXHTMLInputItem*>(selected)->KeyDownTransfer(key, shift);
    else if (key == kQVXKeyReturn && selected->IsLink())
        LinkClicked(*selected);
}

void TQVXHTMLRender::SelectNextLink() {
    if (m_data == nullptr)
        return;
    // From the selected item's node on; from the first node when none is selected.
    const TQVXBiDynNode* node = m_data->FirstItemNode();
    if (m_data->m_selectedItem != nullptr) {
        while (node != nullptr && node->item != m_data->m_selectedItem)
            node = node->next;
        // A selected item missing from the item list restarts the search at the first node.
        node = node != nullptr ? node->next : m_data->FirstItemNode();
    }
    for (; node != nullptr; node = node->next) {
        auto* item = static_cast<TQVXHTMLItem*>(node->item);
        if (item->IsLink()) {
            m_data->m_selectedItem = item;
            return;
        }
    }
}

void TQVXHTMLRender::SelectPrevLink() {
    // Without a selection there is no starting point, so nothing is searched backwards.
    if (m_data == nullptr || m_data->m_selectedItem == nullptr)
        return;
    const TQVXBiDynNode* node = m_data->FirstItemNode();
    while (node != nullptr && node->item != m_data->m_selectedItem)
        node = node->next;
    if (node == nullptr)
        return;
    for (node = node->prev; node != nullptr; node = node->prev) {
        auto* item = static_cast<TQVXHTMLItem*>(node->item);
        if (item->IsLink()) {
            m_data->m_selectedItem = item;
            return;
        }
    }
}

void TQVXHTMLRender::SelectNextSuitableItem() {
    if (m_data == nullptr || m_data->GetControlsCount() == 0)
        return;
    const TQVXBiDynNode* node = m_data->m_controls.FirstNode();
    while (node != nullptr && node->item != m_data->m_selectedItem)
        node = node->next;
    // The controls list is non-empty here, so the fallback to its first node never yields null; an
    // unlisted selection also starts there.
    node = node != nullptr && node->next != nullptr ? node->next : m_data->m_controls.FirstNode();
    m_data->SetSelectedItem(static_cast<TQVXHTMLItem*>(node->item));
}

void TQVXHTMLRender::SelectPrevSuitableItem() {
    if (m_data == nullptr || m_data->GetControlsCount() == 0)
        return;
    const TQVXBiDynNode* node = m_data->m_controls.FirstNode();
    while (node != nullptr && node->item != m_data->m_selectedItem)
        node = node->next;
    // Going back from the first control, or from no listed selection, wraps to the last one.
    node = node != nullptr && node->prev != nullptr ? node->prev : m_data->m_controls.LastItem();
    m_data->SetSelectedItem(static_cast<TQVXHTMLItem*>(node->item));
}

TQVXHTMLInputItem* TQVXHTMLRender::FindInputItemByName(const String& name,
                                                       const TQVXHTMLItem* findFrom) const {
    if (m_data == nullptr)
        return nullptr;
    const TQVXBiDynNode* node = m_data->m_controls.FirstNode();
    // A findFrom not in the controls list leaves the search at the list's start.
    if (findFrom != nullptr) {
        const TQVXBiDynNode* from = node;
        while (from != nullptr && from->item != findFrom)
            from = from->next;
        if (from != nullptr)
            node = from->next;
    }
    for (; node != nullptr; node = node->next) {
        auto* item = static_cast<TQVXHTMLItem*>(node->item);
        if (item->GetItemType() != hitInput)
            continue;
        auto* input = static_cast<TQVXHTMLInputItem*>(item);
        if (input->GetName() == name)
            return input;
    }
    return nullptr;
}

const TQVXHTMLPicture* TQVXHTMLRender::DoImageNeeded(const String& src, TQVXHTMLPicture& picture) {
    if (OnImageNeeded) {
        const TAliveToken alive = AliveToken();
        const TQVXHTMLPicture* image = nullptr;
        // The lookup handler points image at a picture the caller keeps; null falls through to
        // OnImageNeededEx.
        OnImageNeeded(this, src, image);
        // A handler that freed the renderer gets no second event from it.
        if (image != nullptr || !alive)
            return image;
    }
    if (!OnImageNeededEx)
        return nullptr;
    try {
        // OnImageNeededEx fills the engine's own picture, which is returned on success.
        OnImageNeededEx(this, src, picture);
    } catch (...) {
        // A picture that cannot be had is drawn as nothing, not a failure of the text.
        return nullptr;
    }
    return &picture;
}

const TQVXHTMLPicture* TQVXHTMLRender::DoImageNeededBitmap(const String& src) {
    if (!OnImageNeeded)
        return nullptr;
    const TQVXHTMLPicture* image = nullptr;
    try {
        // Unlike DoImageNeeded, no alive token is taken: the result is returned straight away.
        OnImageNeeded(this, src, image);
    } catch (...) {
        return nullptr;
    }
    return image;
}

void TQVXHTMLRender::DoTagFound(String& tag, TQVXHTMLItem& item,
                                std::unique_ptr<TStringList>& params, bool aClosing,
                                bool aSupported) {
    OnTagFound.Fire(this, tag, item, params, aClosing, aSupported);
}

void TQVXHTMLRender::DoVariableNeeded(const String& name, String& value) {
    OnVariableNeeded.Fire(this, name, value);
}

} // namespace qvx
