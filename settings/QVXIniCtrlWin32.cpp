// The Windows part of QVXIniCtrl: the registry INI object and the settings component.
#include <settings/QVXIniCtrl.h>

#include <core/QVXClass.h>
#include <platform/base/Exceptions.h>

#include <windows.h>

#include <algorithm>
#include <vector>

namespace qvx {

namespace {

// Asks for the module path with a growing buffer. GetModuleFileNameW fills the whole buffer when
// the path does not fit, so a length equal to the size doubles it: a 300-character path takes 260,
// then 520 slots. A zero length gives an empty string.
String ProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return String();
        if (length < buffer.size())
            return FromWide(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// The index just past the last backslash, slash or drive colon, or 0 when there is none;
// "C:\a\b.ini" gives 5.
std::size_t FileNameStart(StringView path) {
    const std::size_t slash = path.find_last_of(u"\\/:");
    return slash == StringView::npos ? 0 : slash + 1;
}

String ExtractFileName(StringView path) {
    return String(path.substr(FileNameStart(path)));
}

// A dot counts only inside the file-name part and with at least one character after it, so
// "dir.x\name" and "name." both have none.
bool HasExtension(StringView path) {
    const std::size_t dot = path.rfind(u'.');
    return dot != StringView::npos && dot >= FileNameStart(path) && dot + 1 < path.size();
}

// Replaces the extension of the file-name part, or appends one when there is none:
// "C:\app\prog.exe" with ".ini" gives "C:\app\prog.ini".
String ChangeFileExt(StringView path, StringView extension) {
    const std::size_t dot = path.rfind(u'.');
    const std::size_t end =
        dot != StringView::npos && dot >= FileNameStart(path) ? dot : path.size();
    return String(path.substr(0, end)) + String(extension);
}

// Empty names stay empty so that the property can be cleared; "settings" becomes "settings.ini",
// while "settings.cfg" stays as it is.
String WithExtension(const String& name, StringView extension) {
    if (name.empty() || HasExtension(name))
        return name;
    return name + String(extension);
}

// A directory of that name does not count as a file.
bool FileExists(const String& fileName) {
    const DWORD attributes = ::GetFileAttributesW(AsWide(fileName));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The scrambler works on 8-bit text: a character outside it would come back as "?".
void CheckEightBit(const String& text) {
    // A round trip through the 8-bit code page changes any character it cannot hold, so an unequal
    // result means scrambling would alter the text.
    if (FromAnsi(ToAnsi(text)) != text)
        throw EConvertError(u"The text cannot be scrambled: it holds characters outside the "
                            u"8-bit code page (Windows-1252)");
}

// Accepts the "True"/"False" that WriteBool stores, in any case, plus integers where nonzero is
// true: " 1 " is trimmed and reads true. Anything else raises EConvertError.
bool XmlBoolean(const String& text) {
    const String trimmed = TrimCtl(text);
    if (SameText(trimmed, u"true"))
        return true;
    if (SameText(trimmed, u"false"))
        return false;
    std::int32_t number = 0;
    if (TryIniTextToInt(trimmed, number))
        return number != 0;
    throw EConvertError(u"'" + text + u"' is not a valid Boolean value");
}

// Raises EConvertError on text that TryIniTextToInt rejects instead of falling back to a default.
std::int32_t XmlInteger(const String& text) {
    std::int32_t value = 0;
    if (!TryIniTextToInt(text, value))
        throw EConvertError(u"'" + text + u"' is not a valid integer value");
    return value;
}

// Replaces the list's lines with the node names inside one update, so listeners of strings see a
// single change.
void NamesOf(const std::vector<TXmlNode>& nodes, TStringList& strings) {
    InOneUpdate(strings, [&] {
        strings.Clear();
        for (const TXmlNode& node : nodes)
            strings.Add(node.GetNodeName());
    });
}

// Names shown for the published enum properties, listed in the order of the enum values.
constexpr const char16_t* kTargetNames[] = {u"itIniFile", u"itRegistry", u"itAuto", u"itMemIniFile",
                                            u"itXml"};
constexpr const char16_t* kRootNames[] = {u"rpClassesRoot", u"rpCurrentUser",   u"rpLocalMachine",
                                          u"rpUsers",       u"rpCurrentConfig", u"rpDynData"};
constexpr const char16_t* kCryptModeNames[] = {u"icmKey", u"icmTextKey", u"icmCustom"};
constexpr const char16_t* kPrefixNames[] = {u"ppWindows", u"ppSystem",  u"ppProgram",
                                            u"ppFixed",   u"ppAppData", u"ppAppDataLocal"};

} // namespace

// Maps each enum value to its predefined root key; any other value falls back to the current
// user's key.
HKEY RegRootKeyOf(TQVXRegRootKey root) {
    switch (root) {
    case rpClassesRoot:
        return HKEY_CLASSES_ROOT;
    case rpCurrentUser:
        return HKEY_CURRENT_USER;
    case rpLocalMachine:
        return HKEY_LOCAL_MACHINE;
    case rpUsers:
        return HKEY_USERS;
    case rpCurrentConfig:
        return HKEY_CURRENT_CONFIG;
    case rpDynData:
        return HKEY_DYN_DATA;
    }
    return HKEY_CURRENT_USER;
}

// --- TQVXRegIniFile --------------------------------------------------------------------------

TQVXRegIniFile::TQVXRegIniFile(HKEY key, bool readOnly, const String& fileName,
                               const String& /*remoteComputer*/)
    : m_fileName(fileName) {
    SetLazyWrite(true);
    SetRootKey(key);
    if (readOnly) {
        SetAccess(KEY_READ);
        // The result is not checked: when the key is missing, no key is open. SectionExists and
        // ValueExists test for that through GetCurrentKey.
        OpenKeyReadOnly(fileName);
    } else {
        SetAccess(KEY_ALL_ACCESS);
        if (!OpenKey(fileName, true))
            throw ERegistryException(u"Failed to create key " + fileName);
    }
}

// --- TQVXIniCtrl: published properties -------------------------------------------------------

QVX_PUBLISH(
    TQVXIniCtrl, TQVXCustomComponent,
    Published(u"Common", &TQVXIniCtrl::GetCommon, &TQVXIniCtrl::SetCommon).Default(true),
    Published(u"NetUser", &TQVXIniCtrl::GetNetUser, &TQVXIniCtrl::SetNetUser).Default(false),
    Published(u"IniFile", &TQVXIniCtrl::GetIniFile, &TQVXIniCtrl::SetIniFile),
    Published(u"User", &TQVXIniCtrl::GetUser, &TQVXIniCtrl::SetUser),
    Published(u"IniPrefix", &TQVXIniCtrl::GetIniPrefix, &TQVXIniCtrl::SetIniPrefix)
        .Names(kPrefixNames)
        .Default(ppWindows),
    Published(u"MemIniUtf8", &TQVXIniCtrl::GetMemIniUtf8, &TQVXIniCtrl::SetMemIniUtf8)
        .Default(false),
    Published(u"RegRoot", &TQVXIniCtrl::GetRegRoot, &TQVXIniCtrl::SetRegRoot)
        .Names(kRootNames)
        .Default(rpCurrentUser),
    Published(u"RegPath", &TQVXIniCtrl::GetRawRegPath, &TQVXIniCtrl::SetRegPath),
    Published(u"XmlFile", &TQVXIniCtrl::GetXmlFile, &TQVXIniCtrl::SetXmlFile),
    Published(u"AlphaCounter", &TQVXIniCtrl::GetAlphaCounter, &TQVXIniCtrl::SetAlphaCounter)
        .Default(false),
    Published(u"MaxEntries", &TQVXIniCtrl::GetMaxEntries, &TQVXIniCtrl::SetMaxEntries).Default(16),
    Published(u"Target", &TQVXIniCtrl::GetTarget, &TQVXIniCtrl::SetTarget)
        .Names(kTargetNames)
        .Default(itAuto),
    Published(u"EncKey", &TQVXIniCtrl::GetEncKey, &TQVXIniCtrl::SetEncKey)
        .Default(kQVXIniDefaultEncKey),
    Published(u"EncMultiplier", &TQVXIniCtrl::GetEncMultiplier, &TQVXIniCtrl::SetEncMultiplier)
        .Default(kQVXKeyedMultiplier),
    Published(u"EncAddend", &TQVXIniCtrl::GetEncAddend, &TQVXIniCtrl::SetEncAddend)
        .Default(kQVXKeyedAddend),
    Published(u"Encoded", &TQVXIniCtrl::GetEncoded, &TQVXIniCtrl::SetEncoded).Default(false),
    Published(u"CryptMode", &TQVXIniCtrl::GetCryptMode, &TQVXIniCtrl::SetCryptMode)
        .Names(kCryptModeNames)
        .Default(icmKey))

// --- TQVXIniCtrl: life and properties --------------------------------------------------------

TQVXIniCtrl::TQVXIniCtrl(TComponent* owner) : TQVXCustomComponent(owner) {}

TQVXIniCtrl::~TQVXIniCtrl() = default;

// The name is copied once, when the property is set. GetSectionName asks the system again on each
// call while NetUser is set.
void TQVXIniCtrl::SetNetUser(bool netUser) {
    m_netUser = netUser;
    if (netUser)
        m_user = GetNetUserName();
}

// Renames the memory INI so that Save writes to the new name. The other targets pick the name up
// on their next call through GetIniName.
void TQVXIniCtrl::SetIniFile(const String& iniFile) {
    m_iniFile = WithExtension(iniFile, u".ini");
    if (m_target == itMemIniFile && m_memIniFile)
        m_memIniFile->Rename(m_iniFile, false);
}

void TQVXIniCtrl::SetXmlFile(const String& xmlFile) {
    m_xmlFile = WithExtension(xmlFile, u".xml");
}

// Rebuilds the memory INI with the other encoding and keeps the XML document (resetXml false).
// Unsaved memory-INI changes are dropped, since the old object is emptied and a new one is made
// from the file.
void TQVXIniCtrl::SetMemIniUtf8(bool utf8) {
    if (utf8 != m_memIniUtf8)
        Rebuild(m_hTarget, utf8, false);
}

// Letters run from A to Z, so turning AlphaCounter on cuts a larger MaxEntries to 26.
void TQVXIniCtrl::SetAlphaCounter(bool alphaCounter) {
    m_alphaCounter = alphaCounter;
    if (alphaCounter && m_maxEntries > 26)
        m_maxEntries = 26;
}

// A value above 26 while AlphaCounter is set is dropped without error, and the old value stays.
void TQVXIniCtrl::SetMaxEntries(std::uint8_t maxEntries) {
    if (maxEntries == m_maxEntries || (m_alphaCounter && maxEntries > 26))
        return;
    m_maxEntries = maxEntries;
}

// Setting the same target again does nothing; to read the file again, call Load.
void TQVXIniCtrl::SetTarget(TQVXIniTarget target) {
    if (target != m_hTarget)
        Rebuild(target, m_memIniUtf8, true);
}

// The new storage is made before anything changes, so that a file that cannot be read leaves
// the component as it was.
void TQVXIniCtrl::Rebuild(TQVXIniTarget target, bool memIniUtf8, bool resetXml) {
    // itAuto is kept in m_hTarget, the published value, while m_target holds the registry it
    // stands for.
    const TQVXIniTarget effective = target == itAuto ? itRegistry : target;
    std::unique_ptr<TQVXMemIniFile> memIniFile;
    TQVXXmlDocument xml;
    // Both new storages are built into locals first. If the constructor or the XML load throws,
    // nothing below runs and the component keeps its old target.
    if (effective == itMemIniFile)
        memIniFile = std::make_unique<TQVXMemIniFile>(
            GetIniName(), memIniUtf8 ? TTextEncoding::Utf8 : TTextEncoding::Ansi);
    if (resetXml && effective == itXml)
        xml = FileExists(GetXmlName()) ? LoadIniXmlDocument(GetXmlName()) : NewXml();
    // The old memory INI is emptied before it is replaced; pending changes in it are not written.
    if (m_memIniFile)
        m_memIniFile->Clear();
    m_memIniFile = std::move(memIniFile);
    // Only SetMemIniUtf8 passes resetXml false, which keeps the current XML document untouched.
    if (resetXml)
        m_xml = std::move(xml);
    m_hTarget = target;
    m_target = effective;
    m_memIniUtf8 = memIniUtf8;
}

// The root element's name comes from GetXmlRootName, so OnGetXmlRootName runs for each new
// document.
TQVXXmlDocument TQVXIniCtrl::NewXml() {
    return NewIniXmlDocument(GetXmlRootName());
}

// Raises EInvalidOperation when no memory INI exists. Rebuild creates one only for the
// itMemIniFile target.
TQVXMemIniFile& TQVXIniCtrl::MemIni() const {
    if (!m_memIniFile)
        throw EInvalidOperation(u"The settings component has no memory INI");
    return *m_memIniFile;
}

// Raises EInvalidOperation when m_xml holds no document, instead of returning a dangling
// reference.
TXmlDocument& TQVXIniCtrl::Xml() const {
    if (!m_xml)
        throw EInvalidOperation(u"The settings component has no XML document");
    return *m_xml;
}

// The INI file and the registry key are opened here and freed when body returns, while the memory
// INI is the component's own object. readOnly matters only for the registry, which itRegistry (and
// so itAuto) reaches through default. The XML target never gets here, because every caller
// branches on IsXml first.
template <typename Body> decltype(auto) TQVXIniCtrl::WithStorage(bool readOnly, Body&& body) {
    switch (m_target) {
    case itIniFile: {
        TIniFile ini(GetIniName());
        return body(ini);
    }
    case itMemIniFile:
        return body(MemIni());
    default: {
        TQVXRegIniFile registry(RegRootKeyOf(m_rootKey), readOnly, GetRegPath(), m_remoteComputer);
        return body(registry);
    }
    }
}

// --- names -----------------------------------------------------------------------------------

String TQVXIniCtrl::GetNetUserName() {
    // 257 slots hold a user name of up to 256 characters plus its terminator. A failed call,
    // including a name too long for the buffer, or a zero size gives "(Unknown)".
    wchar_t name[257];
    DWORD size = 257;
    if (!::GetUserNameW(name, &size) || size == 0)
        return u"(Unknown)";
    return FromWide(name);
}

// icmKey and icmTextKey both reject text outside the 8-bit page before scrambling. icmTextKey then
// turns the scrambled bytes into printable text suited to INI and XML files. icmCustom hands a
// copy of text to OnEncodeString.
String TQVXIniCtrl::EncodeString(const String& text) {
    switch (m_cryptMode) {
    case icmKey:
        CheckEightBit(text);
        return EncodeKeyed(text, m_key, m_multiplier, m_addend);
    case icmTextKey:
        CheckEightBit(text);
        return EncodePrintable(EncodeKeyed(text, m_key, m_multiplier, m_addend));
    case icmCustom:
        break;
    }
    String data = text;
    OnEncodeString.Fire(this, data);
    return data;
}

// Decoding mirrors encoding. icmTextKey skips the 8-bit check and undoes the printable form first,
// while icmKey checks the stored text itself; icmCustom goes to OnDecodeString.
String TQVXIniCtrl::DecodeString(const String& text) {
    switch (m_cryptMode) {
    case icmKey:
        CheckEightBit(text);
        return DecodeKeyed(text, m_key, m_multiplier, m_addend);
    case icmTextKey:
        return DecodeKeyed(DecodePrintable(text), m_key, m_multiplier, m_addend);
    case icmCustom:
        break;
    }
    String data = text;
    OnDecodeString.Fire(this, data);
    return data;
}

// Handlers of OnGetXmlRootName may replace "root" in place.
String TQVXIniCtrl::GetXmlRootName() {
    String name = u"root";
    OnGetXmlRootName.Fire(this, name);
    return name;
}

// Unless IniPrefix is ppFixed, only the file-name part survives: IniFile "C:\cfg\app.ini" with
// another prefix becomes that prefix's folder plus "app.ini".
String TQVXIniCtrl::GetIniName() const {
    const String name = m_iniFile.empty() ? ChangeFileExt(ProgramPath(), u".ini") : m_iniFile;
    if (m_iniPrefix == ppFixed)
        return name;
    return PathOfPrefix(m_iniPrefix, true) + ExtractFileName(name);
}

// Unlike GetIniName, no prefix folder is applied here.
String TQVXIniCtrl::GetXmlName() const {
    return m_xmlFile.empty() ? ChangeFileExt(ProgramPath(), u".xml") : m_xmlFile;
}

// A RegPath that is blank falls back to the application's default path; any other gets a trailing
// backslash.
String TQVXIniCtrl::GetRegPath() const {
    return IsBlank(m_regPath) ? QVXApplication().GetDefaultRegPath() : IncludeBackslash(m_regPath);
}

// With Common off and User "U", "Main" maps to "U.Main". On the registry target Common and User
// play no part, and "#ROOT" maps to the empty name, which is the path key itself. A blank name
// returns early and leaves the remembered section unchanged.
String TQVXIniCtrl::GetSectionName(const String& name) {
    if (IsBlank(name))
        return IsBlank(m_lastSection) ? String(u"Common") : m_lastSection;
    String mapped;
    if (m_target == itRegistry)
        mapped = name == u"#ROOT" ? String() : name;
    else if (m_common)
        mapped = name;
    else if (m_netUser)
        mapped = GetNetUserName() + u"." + name;
    else
        mapped = m_user + u"." + name;
    m_lastSection = mapped;
    return mapped;
}

// Scrambling applies only when Encoded is set, through the virtual EncodeString.
String TQVXIniCtrl::Encoded(const String& text) {
    return m_coded ? EncodeString(text) : text;
}

// The reverse of Encoded, through the virtual DecodeString, again only when Encoded is set.
String TQVXIniCtrl::Decoded(const String& text) {
    return m_coded ? DecodeString(text) : text;
}

// --- values ----------------------------------------------------------------------------------

String TQVXIniCtrl::ReadString(const String& section, const String& ident,
                               const String& defaultValue) {
    // On XML the existence test decides first, so a missing key returns the default as given,
    // without decoding.
    const String mapped = GetSectionName(section);
    if (IsXml()) {
        TXmlNode node;
        return KeyExistsXml(Xml(), mapped, ident, node) ? Decoded(node.GetText()) : defaultValue;
    }
    // The default goes in scrambled, so that a missing key reads back as the default.
    const String storedDefault = Encoded(defaultValue);
    const String text =
        WithStorage(true, [&](auto& ini) { return ini.ReadString(mapped, ident, storedDefault); });
    return Decoded(text);
}

void TQVXIniCtrl::WriteString(const String& section, const String& ident, const String& value) {
    const String mapped = GetSectionName(section);
    // Scrambled and checked before the storage is opened, so a value that cannot be scrambled
    // writes nothing.
    const String stored = Encoded(value);
    if (IsXml()) {
        WriteXmlValue(Xml(), mapped, ident, stored);
        return;
    }
    WithStorage(false, [&](auto& ini) { ini.WriteString(mapped, ident, stored); });
}

// Integers and Booleans go to the storage's own typed calls and are never scrambled, even with
// Encoded set. The dates, floats, colors, fonts, points and rects below go through ReadString and
// WriteString, so they are scrambled.
std::int32_t TQVXIniCtrl::ReadInteger(const String& section, const String& ident,
                                      std::int32_t defaultValue) {
    const String mapped = GetSectionName(section);
    if (IsXml()) {
        TXmlNode node;
        return KeyExistsXml(Xml(), mapped, ident, node) ? XmlInteger(node.GetText()) : defaultValue;
    }
    return WithStorage(true,
                       [&](auto& ini) { return ini.ReadInteger(mapped, ident, defaultValue); });
}

void TQVXIniCtrl::WriteInteger(const String& section, const String& ident, std::int32_t value) {
    const String mapped = GetSectionName(section);
    if (IsXml()) {
        // The XML form is decimal text, read back by XmlInteger.
        WriteXmlValue(Xml(), mapped, ident, IntToStr(value));
        return;
    }
    WithStorage(false, [&](auto& ini) { ini.WriteInteger(mapped, ident, value); });
}

bool TQVXIniCtrl::ReadBool(const String& section, const String& ident, bool defaultValue) {
    const String mapped = GetSectionName(section);
    if (IsXml()) {
        TXmlNode node;
        return KeyExistsXml(Xml(), mapped, ident, node) ? XmlBoolean(node.GetText()) : defaultValue;
    }
    return WithStorage(true, [&](auto& ini) { return ini.ReadBool(mapped, ident, defaultValue); });
}

void TQVXIniCtrl::WriteBool(const String& section, const String& ident, bool value) {
    const String mapped = GetSectionName(section);
    if (IsXml()) {
        // Stored as "True"/"False", which XmlBoolean accepts in any case.
        WriteXmlValue(Xml(), mapped, ident, value ? u"True" : u"False");
        return;
    }
    WithStorage(false, [&](auto& ini) { ini.WriteBool(mapped, ident, value); });
}

namespace {
// A date written with another separator (".", "-" or "/") is read with the current one.
String WithDateSeparator(const String& text) {
    // With "." as the current separator, "1-2-3" becomes "1.2.3". Text that already holds the
    // current separator is returned unchanged, even if it mixes in others.
    const char16_t separator = FormatSettings().DateSeparator;
    if (text.find(separator) != String::npos)
        return text;
    String out = text;
    for (char16_t& c : out) {
        if (c == u'.' || c == u'-' || c == u'/')
            c = separator;
    }
    return out;
}
} // namespace

TDateTime TQVXIniCtrl::ReadDate(const String& section, const String& ident,
                                TDateTime defaultValue) {
    // The default is formatted with DateToStr, so a missing key parses back to it. A stored date
    // with another separator is converted first.
    return StrToDate(WithDateSeparator(ReadString(section, ident, DateToStr(defaultValue))));
}

void TQVXIniCtrl::WriteDate(const String& section, const String& ident, TDateTime value) {
    WriteString(section, ident, DateToStr(value));
}

TDateTime TQVXIniCtrl::ReadDateTime(const String& section, const String& ident,
                                    TDateTime defaultValue) {
    return StrToDateTime(
        WithDateSeparator(ReadString(section, ident, DateTimeToStr(defaultValue))));
}

void TQVXIniCtrl::WriteDateTime(const String& section, const String& ident, TDateTime value) {
    WriteString(section, ident, DateTimeToStr(value));
}

TDateTime TQVXIniCtrl::ReadTime(const String& section, const String& ident,
                                TDateTime defaultValue) {
    // Times are parsed as read, with no separator conversion.
    return StrToTime(ReadString(section, ident, TimeToStr(defaultValue)));
}

void TQVXIniCtrl::WriteTime(const String& section, const String& ident, TDateTime value) {
    WriteString(section, ident, TimeToStr(value));
}

double TQVXIniCtrl::ReadFloat(const String& section, const String& ident, double defaultValue) {
    // The default is formatted the way values are written, so a missing key parses back to it.
    return StrToFloatDot(ReadString(section, ident, FloatToStrDot(defaultValue)));
}

void TQVXIniCtrl::WriteFloat(const String& section, const String& ident, double value) {
    WriteString(section, ident, FloatToStrDot(value));
}

TColor TQVXIniCtrl::ReadColor(const String& section, const String& ident, TColor defaultValue) {
    return StringToColor(ReadString(section, ident, ColorToString(defaultValue)));
}

void TQVXIniCtrl::WriteColor(const String& section, const String& ident, TColor value) {
    WriteString(section, ident, ColorToString(value));
}

bool TQVXIniCtrl::ReadFont(const String& section, const String& ident, TFontDesc& font) {
    // With an empty default, a missing key and an empty stored value look alike, and both leave
    // font untouched.
    const String text = ReadString(section, ident, String());
    if (text.empty())
        return false;
    StrToFont(text, font);
    return true;
}

void TQVXIniCtrl::WriteFont(const String& section, const String& ident, const TFontDesc& font) {
    WriteString(section, ident, FontToStr(font));
}

bool TQVXIniCtrl::ReadFont(const String& section, const String& ident, TFont& font) {
    const String text = ReadString(section, ident, String());
    if (text.empty())
        return false;
    // StrToFont fills a copy of the current description at the font's resolution, which is then
    // applied back in one SetDesc.
    TFontDesc desc = font.GetDesc();
    StrToFont(text, desc, font.GetPixelsPerInch());
    font.SetDesc(desc);
    return true;
}

void TQVXIniCtrl::WriteFont(const String& section, const String& ident, const TFont& font) {
    WriteString(section, ident, FontToStr(font.GetDesc(), font.GetPixelsPerInch()));
}

TPoint TQVXIniCtrl::ReadPoint(const String& section, const String& ident,
                              const TPoint& defaultValue) {
    return StrToPoint(ReadString(section, ident, PointToStr(defaultValue)));
}

void TQVXIniCtrl::WritePoint(const String& section, const String& ident, const TPoint& value) {
    WriteString(section, ident, PointToStr(value));
}

TRect TQVXIniCtrl::ReadRect(const String& section, const String& ident, const TRect& defaultValue) {
    return StrToRect(ReadString(section, ident, RectToStr(defaultValue)));
}

void TQVXIniCtrl::WriteRect(const String& section, const String& ident, const TRect& value) {
    WriteString(section, ident, RectToStr(value));
}

// --- lists -----------------------------------------------------------------------------------

String TQVXIniCtrl::Counter(int index) const {
    // The counter wraps at 256. With AlphaCounter, index 0 gives "A" and 2 gives "C"; without it
    // they give "0" and "2".
    const int i = index % 256;
    return m_alphaCounter ? String(1, static_cast<char16_t>(65 + i)) : IntToStr(i);
}

void TQVXIniCtrl::WriteStringsExt(const String& section, const String& identPrefix,
                                  const TStringList& strings, int entries) {
    const String mapped = GetSectionName(section);
    // Scrambled (and checked) before the section is erased: a line that cannot be stored
    // leaves the old list in place.
    std::vector<String> lines;
    for (int i = 0; i < std::min(strings.Count(), entries); ++i)
        lines.push_back(Encoded(strings[i]));
    if (IsXml()) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Every key name and text is checked before the section node is touched, so an invalid
            // line raises EXMLDocError and the old list stays intact.
            if (!IsXmlName(identPrefix + Counter(static_cast<int>(i))) || !IsXmlText(lines[i]))
                throw EXMLDocError(u"Line " + IntToStr(static_cast<int>(i)) + u" of \"" +
                                   identPrefix + u"\" cannot be stored in an XML document");
        }
        TXmlNode node = FindSectionNode(Xml(), mapped, true);
        // The old keys are cleared first, so a shorter list leaves no trailing entries from
        // before.
        ClearSectionNode(node);
        for (std::size_t i = 0; i < lines.size(); ++i)
            node.AddChildElement(identPrefix + Counter(static_cast<int>(i))).SetText(lines[i]);
        return;
    }
    // The erase and the writes share one storage object, so on the INI file and the registry they
    // happen within a single open.
    WithStorage(false, [&](auto& ini) {
        ini.EraseSection(mapped);
        for (std::size_t i = 0; i < lines.size(); ++i)
            ini.WriteString(mapped, identPrefix + Counter(static_cast<int>(i)), lines[i]);
    });
}

void TQVXIniCtrl::ReadStringsExt(const String& section, const String& identPrefix,
                                 TStringList& strings, int entries) {
    const String mapped = GetSectionName(section);
    std::vector<String> lines;
    // take ends the reading at the first missing key (read as empty) or at a value that decodes to
    // empty. With entries 16 and keys 0, 1 and 3 present, only two lines come back.
    const auto take = [&](const String& raw) {
        if (raw.empty())
            return false;
        String line = Decoded(raw);
        if (line.empty())
            return false;
        lines.push_back(std::move(line));
        return true;
    };
    if (IsXml()) {
        for (int i = 0; i < entries; ++i) {
            TXmlNode node;
            if (!take(KeyExistsXml(Xml(), mapped, identPrefix + Counter(i), node) ? node.GetText()
                                                                                  : String()))
                break;
        }
    } else {
        WithStorage(true, [&](auto& ini) {
            for (int i = 0; i < entries; ++i) {
                if (!take(ini.ReadString(mapped, identPrefix + Counter(i), String())))
                    break;
            }
        });
    }
    // strings is touched only after every read has succeeded, and is then replaced in one update.
    InOneUpdate(strings, [&] {
        strings.Clear();
        for (const String& line : lines)
            strings.Add(line);
    });
}

void TQVXIniCtrl::WriteStrings(const String& section, const String& identPrefix,
                               const TStringList& strings) {
    // MaxEntries bounds both directions, so a list longer than it is cut on write.
    WriteStringsExt(section, identPrefix, strings, m_maxEntries);
}

void TQVXIniCtrl::ReadStrings(const String& section, const String& identPrefix,
                              TStringList& strings) {
    ReadStringsExt(section, identPrefix, strings, m_maxEntries);
}

void TQVXIniCtrl::WriteColorList(const String& section, const TStringList& strings) {
    const String mapped = GetSectionName(section);
    // Only lines with a name part are written: "Back=12" stores key Back with value 12, and a bare
    // "12" is skipped. Values are never scrambled, and keys that strings lacks stay in the
    // section.
    const auto eachNamed = [&](auto&& write) {
        for (int i = 0; i < strings.Count(); ++i) {
            const String name = strings.GetName(i);
            if (!name.empty())
                write(name, strings.GetValueFromIndex(i));
        }
    };
    if (IsXml()) {
        eachNamed([&](const String& name, const String& value) {
            WriteXmlValue(Xml(), mapped, name, value);
        });
        return;
    }
    WithStorage(false, [&](auto& ini) {
        eachNamed(
            [&](const String& name, const String& value) { ini.WriteString(mapped, name, value); });
    });
}

void TQVXIniCtrl::ReadColorList(const String& section, TStringList& strings) {
    // Clears first so that the result holds the section alone; InOneUpdate merges the clear and
    // the fill into one change notice.
    InOneUpdate(strings, [&] {
        strings.Clear();
        ReadSectionValues(section, strings);
    });
}

// --- objects ---------------------------------------------------------------------------------

void TQVXIniCtrl::WriteObject(const String& section, const TObject& object) {
    // Object properties go through WriteObjectProps on each target's storage. The registry uses a
    // TRegistryIniFile on the same root and path, not TQVXRegIniFile.
    const String mapped = GetSectionName(section);
    switch (m_target) {
    case itXml:
        WriteObjectPropsXml(Xml(), mapped, object);
        break;
    case itIniFile: {
        TIniFile ini(GetIniName());
        WriteObjectProps(ini, mapped, object);
        break;
    }
    case itMemIniFile:
        WriteObjectProps(MemIni(), mapped, object);
        break;
    default: {
        TRegistryIniFile registry(RegRootKeyOf(m_rootKey), GetRegPath(), false);
        WriteObjectProps(registry, mapped, object);
        break;
    }
    }
}

void TQVXIniCtrl::ReadObject(const String& section, TObject& object) {
    const String mapped = GetSectionName(section);
    switch (m_target) {
    case itXml:
        ReadObjectPropsXml(Xml(), mapped, object);
        break;
    case itIniFile: {
        TIniFile ini(GetIniName());
        ReadObjectProps(ini, mapped, object);
        break;
    }
    case itMemIniFile:
        ReadObjectProps(MemIni(), mapped, object);
        break;
    default: {
        TRegistryIniFile registry(RegRootKeyOf(m_rootKey), GetRegPath(), true);
        ReadObjectProps(registry, mapped, object);
        break;
    }
    }
}

// --- sections --------------------------------------------------------------------------------

void TQVXIniCtrl::ReadSection(const String& section, TStringList& strings) {
    const String mapped = GetSectionName(section);
    if (IsXml()) {
        // The key names are the child element names of the section.
        NamesOf(FindSectionNode(Xml(), mapped, false).ChildElements(), strings);
        return;
    }
    WithStorage(true, [&](auto& ini) { ini.ReadSection(mapped, strings); });
}

void TQVXIniCtrl::ReadSections(TStringList& strings) {
    if (IsXml()) {
        // The section names are the document element's children, as stored.
        NamesOf(Xml().DocumentElement().ChildElements(), strings);
        return;
    }
    WithStorage(true, [&](auto& ini) { ini.ReadSections(strings); });
}

void TQVXIniCtrl::ReadSectionValues(const String& section, TStringList& strings) {
    const String mapped = GetSectionName(section);
    if (IsXml()) {
        const auto keys = FindSectionNode(Xml(), mapped, false).ChildElements();
        // SetValue drops keys whose text is empty and overwrites an earlier line of the same name
        // (case-insensitively by default), so each name appears once.
        InOneUpdate(strings, [&] {
            strings.Clear();
            for (const TXmlNode& key : keys)
                strings.SetValue(key.GetNodeName(), key.GetText());
        });
        return;
    }
    WithStorage(true, [&](auto& ini) { ini.ReadSectionValues(mapped, strings); });
}

void TQVXIniCtrl::DeleteKey(const String& section, const String& ident) {
    const String mapped = GetSectionName(section);
    if (IsXml()) {
        TXmlNode sectionNode = FindSectionNode(Xml(), mapped, false);
        sectionNode.RemoveChild(sectionNode.FindChildElement(ident));
        return;
    }
    WithStorage(false, [&](auto& ini) { ini.DeleteKey(mapped, ident); });
}

void TQVXIniCtrl::EraseSection(const String& section) {
    const String mapped = GetSectionName(section);
    if (IsXml()) {
        TXmlNode node = FindSectionNode(Xml(), mapped, false);
        // The element itself stays, so ReadSections still lists the section.
        ClearSectionNode(node);
        return;
    }
    WithStorage(false, [&](auto& ini) { ini.EraseSection(mapped); });
}

// The section is used as given, so a caller that needs a user-prefixed section must map it first.
// The memory INI answers false when it does not exist.
bool TQVXIniCtrl::SectionExists(const String& section) {
    switch (m_target) {
    case itXml:
        return false;
    case itIniFile: {
        TIniFile ini(GetIniName());
        return ini.SectionExists(section);
    }
    case itMemIniFile:
        return m_memIniFile && m_memIniFile->SectionExists(section);
    default: {
        // Read-only: asking must not create the registry path.
        TQVXRegIniFile registry(RegRootKeyOf(m_rootKey), true, GetRegPath(), m_remoteComputer);
        // The read-only open leaves no current key when the path is missing, which means there is
        // no section. Otherwise KeyExists looks for section below the path key.
        return registry.GetCurrentKey() && registry.KeyExists(section);
    }
    }
}

bool TQVXIniCtrl::ValueExists(const String& section, const String& ident) {
    switch (m_target) {
    case itXml:
        return false;
    case itIniFile: {
        TIniFile ini(GetIniName());
        // Unlike SectionExists, this maps the section, which also updates the remembered one.
        return ini.ValueExists(GetSectionName(section), ident);
    }
    case itMemIniFile:
        return m_memIniFile && m_memIniFile->ValueExists(GetSectionName(section), ident);
    default: {
        const String mapped = GetSectionName(section);
        TQVXRegIniFile registry(RegRootKeyOf(m_rootKey), true, GetRegPath(), m_remoteComputer);
        if (!registry.GetCurrentKey())
            return false;
        // An empty mapped name (from "#ROOT") looks on the path key itself. Otherwise the section
        // key is opened read-only, and a missing key means no value.
        if (!mapped.empty() && !registry.OpenKeyReadOnly(mapped))
            return false;
        // Qualified to reach the registry's one-argument ValueExists on the now-current key, not
        // the INI form that takes a section.
        return registry.TRegistry::ValueExists(ident);
    }
    }
}

// --- whole storage ---------------------------------------------------------------------------

void TQVXIniCtrl::Load() {
    // Rebuild with the current settings reads the memory INI and the XML document again from their
    // files, discarding unsaved changes.
    Rebuild(m_hTarget, m_memIniUtf8, true);
}

void TQVXIniCtrl::Save() {
    // Each INI-file and registry call frees its storage object before returning, so those targets
    // have nothing to save here.
    if (m_target == itMemIniFile && m_memIniFile)
        m_memIniFile->UpdateFile();
    else if (m_target == itXml && m_xml)
        m_xml->SaveToFile(GetXmlName());
}

void TQVXIniCtrl::Clear() {
    if (m_memIniFile)
        m_memIniFile->Clear();
    // A new document replaces the old one only when one exists, and OnGetXmlRootName is asked
    // again. The INI-file and registry storage are left alone.
    if (m_xml)
        m_xml = NewXml();
}

} // namespace qvx
