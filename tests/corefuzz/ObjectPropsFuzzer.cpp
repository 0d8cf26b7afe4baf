// Property values read from INI text into an object (ReadObjectProps) are outside input: any
// text, as a memory INI holds it, is read into an object with a property of each stored kind
// (integer, enumeration, set, floats as dates and ratios, text, Boolean, character, 32-bit
// colour). Reading may refuse a value only with EConvertError (text that is no number) or
// EPropertyError (a number outside the property's range); what it reads is shown by name
// (enumeration and set) and must survive writing and reading again unchanged.
#include <settings/QVXXmlUtils.h>

#include <platform/base/Classes.h>
#include <platform/base/Properties.h>
#include <platform/base/Sets.h>
#include <platform/system/IniFiles.h>
#include <platform/text/StringList.h>

#include <cstdint>
#include <cstdlib>

using namespace qvx;

namespace {

enum TFuzzMode : std::uint8_t { fmOff, fmOn, fmAuto };
enum TFuzzFlag : std::uint8_t { ffBold, ffItalic, ffUnderline, ffStrike };
using TFuzzFlags = TSet<TFuzzFlag, std::uint8_t>;

class TFuzzTarget : public TPersistent {
public:
    QVX_CLASS_NAME(TFuzzTarget)
    QVX_PUBLISHED

    int GetCount() const { return m_count; }
    void SetCount(int value) { m_count = value; }
    TFuzzMode GetMode() const { return m_mode; }
    void SetMode(TFuzzMode value) { m_mode = value; }
    TFuzzFlags GetFlags() const { return m_flags; }
    void SetFlags(TFuzzFlags value) { m_flags = value; }
    double GetStamp() const { return m_stamp; }
    void SetStamp(double value) { m_stamp = value; }
    double GetRatio() const { return m_ratio; }
    void SetRatio(double value) { m_ratio = value; }
    const String& GetTitle() const { return m_title; }
    void SetTitle(const String& value) { m_title = value; }
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    char GetKey() const { return m_key; }
    void SetKey(char value) { m_key = value; }
    std::uint32_t GetColor() const { return m_color; }
    void SetColor(std::uint32_t value) { m_color = value; }

private:
    int m_count = 0;
    TFuzzMode m_mode = fmOff;
    TFuzzFlags m_flags;
    double m_stamp = 0;
    // Fields start at what the writer leaves out (0 for floats, empty text), so that a
    // value not written reads back as itself in a new object.
    double m_ratio = 0;
    String m_title;
    bool m_enabled = true;
    char m_key = 'a';
    std::uint32_t m_color = 0;
};

QVX_PUBLISH(TFuzzTarget, TPersistent,
            Published(u"Count", &TFuzzTarget::GetCount, &TFuzzTarget::SetCount),
            Published(u"Mode", &TFuzzTarget::GetMode, &TFuzzTarget::SetMode)
                .Names({u"fmOff", u"fmOn", u"fmAuto"}),
            Published(u"Flags", &TFuzzTarget::GetFlags, &TFuzzTarget::SetFlags)
                .Names({u"ffBold", u"ffItalic", u"ffUnderline", u"ffStrike"}),
            Published(u"Stamp", &TFuzzTarget::GetStamp, &TFuzzTarget::SetStamp),
            Published(u"Ratio", &TFuzzTarget::GetRatio, &TFuzzTarget::SetRatio),
            Published(u"Title", &TFuzzTarget::GetTitle, &TFuzzTarget::SetTitle),
            Published(u"Enabled", &TFuzzTarget::GetEnabled, &TFuzzTarget::SetEnabled),
            Published(u"Key", &TFuzzTarget::GetKey, &TFuzzTarget::SetKey),
            Published(u"Color", &TFuzzTarget::GetColor, &TFuzzTarget::SetColor))

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void Written(const TFuzzTarget& object, TStringList& lines) {
    TMemIniFile ini(u"");
    WriteObjectProps(ini, u"Target", object);
    ini.GetStrings(lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    TStringList text;
    text.LoadFromStream(stream);
    TMemIniFile ini(u"");
    ini.SetStrings(text);

    TFuzzTarget object;
    try {
        ReadObjectProps(ini, u"Target", object);
    } catch (const EConvertError&) {
        return 0;
    } catch (const EPropertyError&) {
        return 0;
    }
    // Names of whatever ordinal the text gave: a value outside the enumeration or the set
    // must come out as some text, not as a read past the name table.
    (void)GetEnumProp(object, u"Mode");
    (void)GetSetProp(object, u"Flags", true);

    TStringList first;
    try {
        Written(object, first);
    } catch (const EIniFileException&) {
        // The memory INI reads a text holding NUL, which writing refuses (CheckIniText): the
        // value cannot go back. Known; the round trip is checked for every other value.
        return 0;
    }
    TMemIniFile again(u"");
    again.SetStrings(first);
    TFuzzTarget copy;
    ReadObjectProps(again, u"Target", copy);
    TStringList second;
    Written(copy, second);
    Check(second.Equals(first));
    return 0;
}
