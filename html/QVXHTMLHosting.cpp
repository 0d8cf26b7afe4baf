// Controls hosted in texts (Windows only): made by the control items from their attributes,
// placed and shown by the painter.
#include <html/QVXHTMLAttributes.h>
#include <html/QVXHTMLControls.h>
#include <html/QVXHTMLItems.h>
#include <html/QVXHTMLRender.h>
#include <platform/Controls.h>

#include <memory>

namespace qvx {

namespace {

const TQVXHTMLControlProperties* PropertiesOf(const String& controlClass) {
    const TQVXHTMLControlClass* registered = QVXHTMLFindControlClass(controlClass);
    return registered != nullptr ? &registered->Properties : nullptr;
}

} // namespace

// --- TQVXHTMLControlItem ---------------------------------------------------------------------

TQVXHTMLControlItem::~TQVXHTMLControlItem() {
    // One shown without a parent is left to its owner, which frees it in any case.
    TControl* control = GetControl();
    if (control != nullptr && (!control->GetVisible() || control->GetParent() != nullptr))
        delete control;
}

TControl* TQVXHTMLControlItem::GetControl() const noexcept {
    return m_controlAlive ? m_control : nullptr;
}

void TQVXHTMLControlItem::DestroyControl() noexcept {
    delete GetControl();
    m_control = nullptr;
    m_controlAlive = TAliveToken();
}

void TQVXHTMLControlItem::CreateControl() {
    TQVXHTMLRender* render = GetOwner() != nullptr ? GetOwner()->GetRender() : nullptr;
    TControl* host = render != nullptr ? render->GetControl() : nullptr;
    const TQVXHTMLControlFactory* factory = QVXHTMLFindControlFactory(m_controlClass);
    if (host == nullptr || factory == nullptr)
        return;
    // Owned by the host; freed here again should anything below fail.
    std::unique_ptr<TControl> control((*factory)(host));
    if (!control)
        return;
    control->SetVisible(false);
    control->SetBounds(0, 0, control->GetWidth(), control->GetHeight());
    auto* parent = dynamic_cast<TWinControl*>(host);
    control->SetParent(parent != nullptr ? parent : host->GetParent());
    SetGivenWidth(control->GetWidth());
    SetGivenHeight(control->GetHeight());
    m_controlAlive = control->AliveToken();
    m_control = control.release();
}

void TQVXHTMLControlItem::ApplyToControl(const TStringList& params, bool widthGiven) {
    TControl* control = GetControl();
    if (control == nullptr)
        return;
    if (widthGiven)
        control->SetWidth(GetGivenWidth());
    const TQVXHTMLControlProperties* properties = PropertiesOf(m_controlClass);
    if (properties != nullptr && properties->Set) {
        for (int i = 0; i < params.Count() && GetControl() != nullptr; ++i) {
            const String name = params.GetName(i);
            if (name.empty())
                continue;
            try {
                properties->Set(*control, name, QVXHTMLUnquote(params.GetValueFromIndex(i)));
            } catch (const Exception&) {
                // A value the property cannot take is skipped; the others still apply.
            }
        }
    }
    control = GetControl();
    if (control == nullptr)
        return;
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
        windowed->SetTabStop(false);
    if (TQVXHTMLRender* render = GetOwner() != nullptr ? GetOwner()->GetRender() : nullptr)
        render->OnControlCreated.Fire(render, control);
}

void TQVXHTMLControlItem::FocusControl() {
    auto* windowed = dynamic_cast<TWinControl*>(GetControl());
    // Tab must not fail on a control that cannot take the focus (not shown yet, disabled).
    if (windowed != nullptr && windowed->CanFocus())
        windowed->SetFocus();
}

String TQVXHTMLControlItem::AsHTML() const {
    TControl* control = GetControl();
    if (control == nullptr)
        return String();
    String html = u"<control vclclass=\"" + FromUtf8(control->ClassName()) + u"\" ";
    const TQVXHTMLControlProperties* properties = PropertiesOf(m_controlClass);
    if (properties != nullptr && properties->Get) {
        for (int i = 0; i < m_propList.Count(); ++i) {
            const String name = m_propList.GetName(i);
            if (name.empty())
                continue;
            if (const std::optional<String> value = properties->Get(*control, name))
                html += name + u"=\"" + *value + u"\" ";
        }
    }
    html += u">";
    return html;
}

// --- placing them while painting -------------------------------------------------------------

void TQVXHTMLRender::PlaceControl(TQVXHTMLControlItem& item, const TRect& r) {
    TControl* control = item.GetControl();
    TQVXHTMLData* data = m_data;
    if (control == nullptr || data == nullptr)
        return;
    const TAliveToken alive = AliveToken();
    const TAliveToken controlAlive = control->AliveToken();
    std::int32_t x = 0;
    std::int32_t y = 0;
    OnAdjustControlPosition.Fire(this, control, data->GetAuxData(), x, y);
    if (!alive || !controlAlive || m_data != data)
        return;
    if (auto* owner = dynamic_cast<TWinControl*>(control->Owner())) {
        control->SetParent(owner);
        control->SetBounds(x + r.Left + data->GetHOffset(), y + r.Top + data->GetVOffset(),
                           control->GetWidth(), control->GetHeight());
    } else if (TControl* hooked = GetControl(); hooked != nullptr && hooked->GetParent()) {
        control->SetParent(hooked->GetParent());
        control->SetBounds(hooked->GetLeft() + x + r.Left, hooked->GetTop() + y + r.Top,
                           control->GetWidth(), control->GetHeight());
    }
    bool visible = true;
    OnSetControlVisibility.Fire(this, control, data->GetAuxData(), visible);
    if (alive && controlAlive)
        control->SetVisible(visible);
}

} // namespace qvx
