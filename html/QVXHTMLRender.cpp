#include <html/QVXHTMLRender.h>

#include <html/QVXHTMLParser.h>

#ifdef _WIN32
#include <html/QVXHTMLGdiMeasurer.h>
#endif

#include <algorithm>

namespace qvx {

TQVXHTMLRender::TQVXHTMLRender() : TQVXHTMLRender(QVXCreateDefaultMeasurer()) {}

TQVXHTMLRender::TQVXHTMLRender(std::unique_ptr<IQVXHTMLMeasurer> measurer)
    : m_measurer(measurer ? std::move(measurer) : QVXCreateDefaultMeasurer()) {
    m_intData = std::make_unique<TQVXHTMLData>(this);
    m_data = m_intData.get();
}

TQVXHTMLRender::~TQVXHTMLRender() {
    m_intData.reset();
    // Data objects the caller still holds measure with nothing from now on.
    for (TQVXHTMLData* data : m_attached)
        data->SetRender(nullptr);
    m_attached.clear();
}

void TQVXHTMLRender::Attach(TQVXHTMLData* data) {
    if (data->GetRender() == this)
        return;
    if (data->GetRender() != nullptr)
        data->GetRender()->Detach(data);
    m_attached.push_back(data);
    data->SetRender(this);
}

void TQVXHTMLRender::Detach(TQVXHTMLData* data) noexcept {
    std::erase(m_attached, data);
    if (m_data == data)
        m_data = nullptr;
    if (m_restoreData == data)
        m_restoreData = nullptr;
    data->SetRender(nullptr);
}

void TQVXHTMLRender::SetData(TQVXHTMLData* data) {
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
    if (curData.IsParsing())
        return;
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
    try {
        TQVXHTMLParser parser(*this, curData, maxWidth, autoWrap);
        parser.Run(text);
    } catch (...) {
        // Whatever failed, the caller gets an empty text rather than an exception.
        curData.ClearLists();
        curData.m_selectedItem = nullptr;
    }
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

const TQVXHTMLPicture* TQVXHTMLRender::DoImageNeeded(const String& src, TQVXHTMLPicture& picture) {
    if (OnImageNeeded) {
        const TQVXHTMLPicture* image = nullptr;
        OnImageNeeded(this, src, image);
        if (image != nullptr)
            return image;
    }
    if (!OnImageNeededEx)
        return nullptr;
    try {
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
