// Controls hosted in texts (Windows only): made by the control items from their attributes,
// placed and shown where the text puts them whenever their placements change.
#include <core/QVXStrings.h>
#include <html/QVXHTMLAttributes.h>
#include <html/QVXHTMLControls.h>
#include <html/QVXHTMLItems.h>
#include <html/QVXHTMLLayout.h>
#include <html/QVXHTMLRender.h>
#include <platform/controls/Button.h>
#include <platform/controls/CheckBox.h>
#include <platform/controls/Controls.h>
#include <platform/controls/Edit.h>
#include <platform/controls/RadioButton.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qvx {

namespace {

// Returns the properties registered for the class name, or null when no class of that name was
// registered; callers then neither set nor read any property.
const TQVXHTMLControlProperties* PropertiesOf(const String& controlClass) {
    const TQVXHTMLControlClass* registered = QVXHTMLFindControlClass(controlClass);
    return registered != nullptr ? &registered->Properties : nullptr;
}

// A property that texts may set on a hosted control, by its attribute name.
template <typename TControlClass> struct TQVXHTMLProperty {
    // Matched against attribute names with SameText in FindProperty, so the case of the attribute
    // in the text does not matter.
    const char16_t* Name;
    // May throw on a value the property cannot take; ApplyToControl catches that per attribute, so
    // one bad value does not stop the rest.
    void (*Set)(TControlClass& control, StringView value);
    // Gives back the control's current value as text; AsHTML writes it inside quotes as the
    // attribute's value.
    String (*Get)(const TControlClass& control);
};

// The spelling used for every Boolean property that AsHTML writes back into the text.
String BoolText(bool value) {
    return value ? u"True" : u"False";
}

// The properties every control has.
template <typename TControlClass>
const std::vector<TQVXHTMLProperty<TControlClass>> kControlProperties = {
    {u"caption", [](TControlClass& c, StringView v) { c.SetCaption(String(v)); },
     [](const TControlClass& c) { return c.GetCaption(); }},
    {u"height", [](TControlClass& c, StringView v) { c.SetHeight(StrToInt(v)); },
     [](const TControlClass& c) { return IntToStr(c.GetHeight()); }},
    {u"width", [](TControlClass& c, StringView v) { c.SetWidth(StrToInt(v)); },
     [](const TControlClass& c) { return IntToStr(c.GetWidth()); }},
    {u"enabled", [](TControlClass& c, StringView v) { c.SetEnabled(QVXHTMLStrToBool(v)); },
     [](const TControlClass& c) { return BoolText(c.GetEnabled()); }},
    {u"tag", [](TControlClass& c, StringView v) { c.SetTag(StrToInt(v)); },
     [](const TControlClass& c) { return IntToStr(static_cast<std::int64_t>(c.GetTag())); }},
};

// Searched after the common table for buttons, so these names only add to what every control has.
const std::vector<TQVXHTMLProperty<TButton>> kButtonProperties = {
    {u"default", [](TButton& c, StringView v) { c.SetDefault(QVXHTMLStrToBool(v)); },
     [](const TButton& c) { return BoolText(c.GetDefault()); }},
    {u"cancel", [](TButton& c, StringView v) { c.SetCancel(QVXHTMLStrToBool(v)); },
     [](const TButton& c) { return BoolText(c.GetCancel()); }},
};

const std::vector<TQVXHTMLProperty<TEdit>> kEditProperties = {
    {u"readonly", [](TEdit& c, StringView v) { c.SetReadOnly(QVXHTMLStrToBool(v)); },
     [](const TEdit& c) { return BoolText(c.GetReadOnly()); }},
};

// Shared by check boxes and radio buttons, which both have SetChecked and GetChecked.
template <typename TCheckedClass>
const std::vector<TQVXHTMLProperty<TCheckedClass>> kCheckedProperties = {
    {u"checked", [](TCheckedClass& c, StringView v) { c.SetChecked(QVXHTMLStrToBool(v)); },
     [](const TCheckedClass& c) { return BoolText(c.GetChecked()); }},
};

// Tables in search order: the common table first, then the class's own.
template <typename TControlClass>
using TQVXHTMLPropertyTables = std::vector<const std::vector<TQVXHTMLProperty<TControlClass>>*>;

template <typename TControlClass>
const TQVXHTMLProperty<TControlClass>*
FindProperty(const TQVXHTMLPropertyTables<TControlClass>& tables, StringView name) {
    // The first match wins across the tables in order: for a TButton, "caption" comes from the
    // common table, "default" from the button table, and an unknown name such as "color" gives
    // null.
    for (const auto* table : tables)
        for (const auto& property : *table)
            if (SameText(property.Name, name))
                return &property;
    return nullptr;
}

// The registration of a class from its property tables: only plain values, nothing that
// reaches further into the program.
template <typename TControlClass>
TQVXHTMLControlClass ControlClassOf(TQVXHTMLPropertyTables<TControlClass> tables) {
    TQVXHTMLControlClass registered;
    // The caller owns the new control; CreateControl holds it in a unique_ptr until it is set up.
    registered.Create = [](TComponent* owner) -> TControl* { return new TControlClass(owner); };
    // The tables are captured by value, so the lambda keeps its own list of pointers to the static
    // tables after the argument is gone.
    registered.Properties.Set = [tables](TControl& control, StringView name, StringView value) {
        // A control of another class gets false, the same as an unknown name, so the caller cannot
        // tell the two apart.
        auto* typed = dynamic_cast<TControlClass*>(&control);
        const auto* property = typed != nullptr ? FindProperty(tables, name) : nullptr;
        if (property == nullptr)
            return false;
        property->Set(*typed, value);
        return true;
    };
    // Null for an unknown name or a control of another class; AsHTML then leaves that attribute
    // out.
    registered.Properties.Get = [tables](TControl& control,
                                         StringView name) -> std::optional<String> {
        auto* typed = dynamic_cast<TControlClass*>(&control);
        const auto* property = typed != nullptr ? FindProperty(tables, name) : nullptr;
        if (property == nullptr)
            return std::nullopt;
        return property->Get(*typed);
    };
    return registered;
}

// The library's control classes that texts may host, given their factories when the unit
// starts.
template <typename TControlClass>
void RegisterHostedClass(const char16_t* name, TQVXHTMLPropertyTables<TControlClass> tables) {
    // The registration is split into its factory and its property accessors, each moved into the
    // registry.
    TQVXHTMLControlClass registered = ControlClassOf<TControlClass>(std::move(tables));
    QVXHTMLRegisterControlClass(name, std::move(registered.Create),
                                std::move(registered.Properties));
}

// Called once while the unit's statics are initialised, so the four classes are known before any
// text is parsed.
const bool kPlatformControlsRegistered = [] {
    RegisterHostedClass<TButton>(u"TButton", {&kControlProperties<TButton>, &kButtonProperties});
    RegisterHostedClass<TEdit>(u"TEdit", {&kControlProperties<TEdit>, &kEditProperties});
    RegisterHostedClass<TCheckBox>(
        u"TCheckBox", {&kControlProperties<TCheckBox>, &kCheckedProperties<TCheckBox>});
    RegisterHostedClass<TRadioButton>(
        u"TRadioButton", {&kControlProperties<TRadioButton>, &kCheckedProperties<TRadioButton>});
    return true;
}();

} // namespace

// --- TQVXHTMLControlItem ---------------------------------------------------------------------

TQVXHTMLControlItem::~TQVXHTMLControlItem() {
    // One shown without a parent is left to its owner, which frees it in any case.
    TControl* control = GetControl();
    // GetControl is null once the control was freed elsewhere, so a control already gone is not
    // deleted again.
    if (control != nullptr && (!control->GetVisible() || control->GetParent() != nullptr))
        delete control;
}

TControl* TQVXHTMLControlItem::GetControl() const noexcept {
    // The token turns false when the control is destroyed by someone else (its owner, say), so the
    // raw pointer is never handed out after that.
    return m_controlAlive ? m_control : nullptr;
}

// Deletes only a control still alive, then clears both the pointer and the token so later calls
// see no control.
void TQVXHTMLControlItem::DestroyControl() noexcept {
    delete GetControl();
    m_control = nullptr;
    m_controlAlive = TAliveToken();
}

void TQVXHTMLControlItem::CreateControl() {
    // A control needs the renderer's attached control as its host; without a host or a registered
    // factory the item stays without a control.
    TQVXHTMLRender* render = GetOwner() != nullptr ? GetOwner()->GetRender() : nullptr;
    TControl* host = render != nullptr ? render->GetControl() : nullptr;
    const TQVXHTMLControlFactory* factory = QVXHTMLFindControlFactory(m_controlClass);
    if (host == nullptr || factory == nullptr)
        return;
    // Owned by the host; freed here again should anything below fail.
    std::unique_ptr<TControl> control((*factory)(host));
    if (!control)
        return;
    // Hidden until PlaceControl first puts it where the text places it.
    control->SetVisible(false);
    control->SetBounds(0, 0, control->GetWidth(), control->GetHeight());
    auto* parent = dynamic_cast<TWinControl*>(host);
    // The host when it is windowed, otherwise the host's own parent, since only a windowed control
    // can be a parent.
    control->SetParent(parent != nullptr ? parent : host->GetParent());
    // The layout reserves the control's default size until width or height attributes give
    // another.
    SetGivenWidth(control->GetWidth());
    SetGivenHeight(control->GetHeight());
    // The token is taken while the unique_ptr still owns the control; release comes last, so
    // nothing is leaked if taking the token throws.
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
        // GetControl is checked each round because a setter may free the control; the loop then
        // stops instead of using a freed control.
        for (int i = 0; i < params.Count() && GetControl() != nullptr; ++i) {
            const String name = params.GetName(i);
            if (name.empty())
                continue;
            try {
                // Values are unquoted first, so caption="OK" sets the caption to OK, not to "OK"
                // with quotes.
                properties->Set(*control, name, QVXHTMLUnquote(params.GetValueFromIndex(i)));
            } catch (const Exception&) {
                // A value the property cannot take is skipped; the others still apply.
            }
        }
    }
    // Read again: a setter may have destroyed the control after the loop's last check.
    control = GetControl();
    if (control == nullptr)
        return;
    // Hosted windowed controls are kept out of the tab order; SetSelectedItem focuses them through
    // FocusControl instead.
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
        windowed->SetTabStop(false);
    // Fired each time the attributes are applied, not only when the control is first made, and
    // after the properties are set so handlers see their values.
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
    // AsHTML writes back only the attributes the tag listed (m_propList), each with the control's
    // current value: a tag with caption and width whose caption was later changed to OK gives
    // <control vclclass="TButton" caption="OK" width="75" >.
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

// --- placing them where the text puts them ---------------------------------------------------

void TQVXHTMLRender::PlaceControls(TQVXHTMLData& data, TPoint srcPoint) {
    // Nothing is laid out when no item holds a living control.
    bool any = false;
    for (const TQVXHTMLItem* item : data.ControlsArray()) {
        if (item->GetItemType() == hitControl &&
            static_cast<const TQVXHTMLControlItem*>(item)->GetControl() != nullptr) {
            any = true;
            break;
        }
    }
    if (!any)
        return;
    // The placements painting uses, in the attached control's client coordinates: moved to the
    // rectangle's top-left corner and scrolled by srcPoint. Taken first: the events below may
    // change the text.
    const TRect& r = data.GetRect();
    // The rectangle is inclusive, so Left 10 and Right 109 give a width of 100; the sum is done in
    // 64 bits and clamped.
    const std::int32_t width = QVXClampToInt32(static_cast<std::int64_t>(r.Right) - r.Left + 1);
    // With Left 10 and a horizontal scroll of 30, dx is -20: a control at x 50 in the text goes to
    // 30 on screen.
    const std::int64_t dx = static_cast<std::int64_t>(r.Left) - srcPoint.X;
    const std::int64_t dy = static_cast<std::int64_t>(r.Top) - srcPoint.Y;
    // As painting: lines starting below the rectangle are not visited, their controls stay
    // as they are (hidden until first placed).
    const std::int32_t height = QVXClampToInt32(static_cast<std::int64_t>(r.Bottom) - r.Top + 1);
    // In text coordinates: with a height of 200 scrolled down by 50, lines starting below 250 are
    // not visited.
    const std::int32_t stopBelow = QVXClampToInt32(static_cast<std::int64_t>(height) + srcPoint.Y);
    // All places are gathered before any control is moved, since the events PlaceControl fires may
    // change or free the text being walked.
    std::vector<std::pair<TQVXHTMLControlItem*, TRect>> places;
    TQVXHTMLPlacer placer(data, width, stopBelow);
    TQVXHTMLPlacement placement;
    while (placer.Next(placement)) {
        if (placement.Kind != pkControl)
            continue;
        const TRect& box = placement.Rect;
        places.emplace_back(static_cast<TQVXHTMLControlItem*>(placement.Item),
                            TRect{QVXClampToInt32(box.Left + dx), QVXClampToInt32(box.Top + dy),
                                  QVXClampToInt32(box.Right + dx),
                                  QVXClampToInt32(box.Bottom + dy)});
    }
    const TAliveToken alive = AliveToken();
    const TAliveToken dataAlive = data.AliveToken();
    // ClearLists raises the generation, so a text cleared or parsed again by a handler is noticed
    // even when the data object itself survives.
    const std::uint64_t generation = data.GetGeneration();
    for (const auto& [item, at] : places) {
        PlaceControl(*item, at);
        // Stops at once when the renderer or data was freed or the items were replaced: the
        // remaining item pointers may no longer be valid.
        if (!alive || !dataAlive || data.GetGeneration() != generation)
            return;
    }
}

void TQVXHTMLRender::PlaceControl(TQVXHTMLControlItem& item, const TRect& r) {
    TControl* control = item.GetControl();
    // Kept to notice a handler that attaches other data while OnAdjustControlPosition runs.
    TQVXHTMLData* data = m_data;
    if (control == nullptr || data == nullptr)
        return;
    const TAliveToken alive = AliveToken();
    const TAliveToken controlAlive = control->AliveToken();
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Handlers may add an offset to x and y, which both start at 0.
    OnAdjustControlPosition.Fire(this, control, data->GetAuxData(), x, y);
    if (!alive || !controlAlive || m_data != data)
        return;
    // A windowed owner (the host CreateControl used) takes the control directly, offset by the
    // data's horizontal and vertical offsets; otherwise the control goes beside the attached
    // control in that control's parent, offset by its position.
    if (auto* owner = dynamic_cast<TWinControl*>(control->Owner())) {
        control->SetParent(owner);
        control->SetBounds(x + r.Left + data->GetHOffset(), y + r.Top + data->GetVOffset(),
                           control->GetWidth(), control->GetHeight());
    } else if (TControl* hooked = GetControl(); hooked != nullptr && hooked->GetParent()) {
        control->SetParent(hooked->GetParent());
        control->SetBounds(hooked->GetLeft() + x + r.Left, hooked->GetTop() + y + r.Top,
                           control->GetWidth(), control->GetHeight());
    }
    // Shown by default; OnSetControlVisibility may hide it.
    bool visible = true;
    OnSetControlVisibility.Fire(this, control, data->GetAuxData(), visible);
    if (alive && controlAlive)
        control->SetVisible(visible);
}

} // namespace qvx
