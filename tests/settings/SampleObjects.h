// Objects with published properties of every kind, for the property and settings tests.
//
//   TShape       one property per kind, declared defaults, a stored test, a read-only one
//   TLabelShape  a derived class: redeclares Width with another default, adds Text
#pragma once

#include <platform/base/Classes.h>
#include <platform/base/Method.h>
#include <platform/base/Properties.h>
#include <platform/base/Sets.h>

#include <cstdint>

namespace qvxtest {

using qvx::String;

// The enumerators take the values 0, 1 and 2, in the same order as the names passed to Names for
// the Kind property below.
enum TShapeKind : std::uint8_t { skCircle, skSquare, skTriangle };
// Each option names one bit of TShapeOptions: the ObjectProperties test stores {soShadow} as the
// text "2", the bit 1 << soShadow.
enum TShapeOption : std::uint8_t { soFilled, soShadow, soOutline };
using TShapeOptions = qvx::TSet<TShapeOption, std::uint8_t>;

// Every getter and setter only reads or writes its field. Which of them are published, with what
// default and whether they are stored, is decided by the QVX_PUBLISH list below, not by the class.
class TShape : public qvx::TPersistent {
public:
    QVX_CLASS_NAME(TShape)
    QVX_PUBLISHED

    int GetWidth() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    TShapeKind GetKind() const { return m_kind; }
    void SetKind(TShapeKind kind) { m_kind = kind; }
    TShapeOptions GetOptions() const { return m_options; }
    void SetOptions(TShapeOptions options) { m_options = options; }
    double GetRatio() const { return m_ratio; }
    void SetRatio(double ratio) { m_ratio = ratio; }
    const String& GetCaption() const { return m_caption; }
    void SetCaption(const String& caption) { m_caption = caption; }
    // Caption is stored for every kind but skSquare. In the ObjectProperties test, reading into a
    // square still sets Caption, so this test only affects writing.
    bool IsCaptionStored() const { return m_kind != skSquare; }
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    char GetLetter() const { return m_letter; }
    void SetLetter(char letter) { m_letter = letter; }
    char16_t GetHotKey() const { return m_hotKey; }
    void SetHotKey(char16_t hotKey) { m_hotKey = hotKey; }
    std::uint32_t GetColor32() const { return m_color32; }
    void SetColor32(std::uint32_t color) { m_color32 = color; }
    TShape* GetLink() const { return m_link; }
    void SetLink(TShape* link) { m_link = link; }
    std::int64_t GetBig() const { return m_big; }
    void SetBig(std::int64_t big) { m_big = big; }
    qvx::TNotifyEvent GetOnClick() const { return m_onClick; }
    void SetOnClick(qvx::TNotifyEvent onClick) { m_onClick = onClick; }
    // Width squared, for instance 7 gives 49. It has no setter, so Area is published read-only,
    // and the settings test never finds an Area key among the written ones.
    int GetArea() const { return m_width * m_width; }

private:
    // The starting values equal the declared defaults (Width 64, Kind skCircle, Visible true,
    // Color32 0), so a fresh shape writes none of these properties.
    int m_width = 64;
    TShapeKind m_kind = skCircle;
    TShapeOptions m_options;
    double m_ratio = 0;
    String m_caption;
    bool m_visible = true;
    // Letter has no declared default, so 'a' is written even when it is unchanged. The
    // ObjectProperties test expects a Letter key for exactly this reason.
    char m_letter = 'a';
    char16_t m_hotKey = u'\0';
    std::uint32_t m_color32 = 0;
    TShape* m_link = nullptr;
    std::int64_t m_big = 0;
    qvx::TNotifyEvent m_onClick;
};

// The order of this list is the order in which keys are written: the settings test expects Width,
// Options, Ratio, Caption, Letter. Ratio, Link, Big and OnClick declare no default, yet that test
// sees none of them written while they hold 0, null or nothing.
inline QVX_PUBLISH(TShape, qvx::TPersistent,
                   Published(u"Width", &TShape::GetWidth, &TShape::SetWidth).Default(64),
                   Published(u"Kind", &TShape::GetKind, &TShape::SetKind)
                       .Names({u"skCircle", u"skSquare", u"skTriangle"})
                       .Default(skCircle),
                   Published(u"Options", &TShape::GetOptions, &TShape::SetOptions)
                       .Names({u"soFilled", u"soShadow", u"soOutline"})
                       .Default(TShapeOptions{}),
                   Published(u"Ratio", &TShape::GetRatio, &TShape::SetRatio),
                   Published(u"Caption", &TShape::GetCaption, &TShape::SetCaption)
                       .Stored(&TShape::IsCaptionStored),
                   Published(u"Visible", &TShape::GetVisible, &TShape::SetVisible).Default(true),
                   Published(u"Letter", &TShape::GetLetter, &TShape::SetLetter),
                   Published(u"HotKey", &TShape::GetHotKey, &TShape::SetHotKey).Stored(false),
                   Published(u"Color32", &TShape::GetColor32, &TShape::SetColor32).Default(0),
                   Published(u"Link", &TShape::GetLink, &TShape::SetLink),
                   Published(u"Big", &TShape::GetBig, &TShape::SetBig),
                   Published(u"OnClick", &TShape::GetOnClick, &TShape::SetOnClick),
                   Published(u"Area", &TShape::GetArea))

    class TLabelShape : public TShape {
public:
    QVX_CLASS_NAME(TLabelShape)
    QVX_PUBLISHED

    TLabelShape() { SetWidth(100); }
    const String& GetText() const { return m_text; }
    void SetText(const String& text) { m_text = text; }

private:
    String m_text;
};

// Width is declared again with Default(100), which matches the constructor's SetWidth(100), so a
// fresh label writes no Width. Text has no declared default.
inline QVX_PUBLISH(TLabelShape, TShape,
                   Published(u"Width", &TLabelShape::GetWidth, &TLabelShape::SetWidth).Default(100),
                   Published(u"Text", &TLabelShape::GetText, &TLabelShape::SetText))

} // namespace qvxtest
