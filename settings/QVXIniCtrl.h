// Settings storage: typed values in sections, kept in an INI file, the registry, a memory INI
// or an XML document.
//
//   TQVXMemIniFile        a memory INI that loads from a stream, cleans up remarks and renames
//                         sections (portable)
//   (Windows only:)
//   TQVXRegIniFile        a registry INI object on any root key, opened read-only (never
//                         creating the key) or for writing (creating it)
//   TQVXIniTarget         itIniFile, itRegistry, itAuto (the registry), itMemIniFile, itXml
//   TQVXRegRootKey        the registry's predefined root keys
//   TQVXIniCryptMode      icmKey, icmTextKey (scrambled and printable), icmCustom (events)
//   TQVXIniCryptEvent     (Sender, var Data) of the custom scrambler
//   TQVXIniCtrlGetXmlRoot (Sender, var RootName) for a new XML document
//   kQVXIniDefaultEncKey  the scrambler's default key
//   TQVXIniCtrl           the settings component
//
// Scrambling ("Encoded") is obfuscation, not encryption: it keeps casual readers from reading
// stored values, and anyone with the program recovers them. Keep secrets elsewhere. icmKey
// stores the scrambled 8-bit text as it is, which may hold line breaks and control characters
// that INI and XML files refuse (with an error); icmTextKey stores printable text everywhere.
#pragma once

#include <platform/base/Strings.h>
#include <platform/io/Streams.h>
#include <platform/system/IniFiles.h>
#include <platform/text/StringList.h>

#ifdef _WIN32
#include <core/QVXCustomComponent.h>
#include <core/QVXProcs.h>
#include <core/QVXStrings.h>
#include <platform/base/Properties.h>
#include <platform/graphics/Graphics.h>
#include <platform/system/Registry.h>
#include <platform/text/Formats.h>
#include <settings/QVXXmlUtils.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#endif

namespace qvx {

class TQVXMemIniFile : public TMemIniFile {
public:
    QVX_CLASS_NAME(TQVXMemIniFile)
    using TMemIniFile::TMemIniFile;
    ~TQVXMemIniFile() override;

    // Replaces the content with the rest of the stream, read as lines (a byte-order mark picks
    // UTF-8 or UTF-16LE, else Windows-1252) and parsed as a file is.
    void LoadFromStream(TStream& stream);
    // Rewrites every line: text from the first remToken on is dropped (an empty token drops
    // nothing), names are trimmed, values too when trimValue is set; lines that become empty go.
    void Normalize(const String& remToken, bool trimValue);
    // Renames the section whose header matches "[oldName]" case-insensitively; nothing happens
    // when there is none.
    void RenameSection(const String& oldName, const String& newName);
};

#ifdef _WIN32

class TQVXRegIniFile : public TRegIniFile {
public:
    QVX_CLASS_NAME(TQVXRegIniFile)
    // The key fileName below key: read-only opens it when it exists (none is open otherwise,
    // and reads give their defaults); otherwise it is opened with full access and created when
    // missing, raising ERegistryException when it cannot be. remoteComputer is not used.
    TQVXRegIniFile(HKEY key, bool readOnly, const String& fileName, const String& remoteComputer);

    const String& GetFileName() const noexcept { return m_fileName; }

private:
    String m_fileName;
};

enum TQVXIniTarget : std::uint8_t { itIniFile, itRegistry, itAuto, itMemIniFile, itXml };
enum TQVXRegRootKey : std::uint8_t {
    rpClassesRoot,
    rpCurrentUser,
    rpLocalMachine,
    rpUsers,
    rpCurrentConfig,
    rpDynData,
};
enum TQVXIniCryptMode : std::uint8_t { icmKey, icmTextKey, icmCustom };

using TQVXIniCryptEvent = TMethod<void(TObject* sender, String& data)>;
using TQVXIniCtrlGetXmlRoot = TMethod<void(TObject* sender, String& rootName)>;

constexpr std::uint16_t kQVXIniDefaultEncKey = 0x5AC3;

HKEY RegRootKeyOf(TQVXRegRootKey root);

// Every storage call of the INI-file and registry targets opens its storage object and frees
// it before returning (reads and existence tests open the registry key read-only and never
// create it). The memory INI and the XML document live in the component and reach their
// files on Save. Section names are mapped (GetSectionName) unless an operation says otherwise.
class TQVXIniCtrl : public TQVXCustomComponent {
public:
    QVX_CLASS_NAME(TQVXIniCtrl)
    QVX_PUBLISHED
    explicit TQVXIniCtrl(TComponent* owner);
    ~TQVXIniCtrl() override;

    // --- properties ---
    bool GetCommon() const noexcept { return m_common; }
    void SetCommon(bool common) { m_common = common; }
    bool GetNetUser() const noexcept { return m_netUser; }
    // Set to true also copies GetNetUserName into User.
    void SetNetUser(bool netUser);
    const String& GetIniFile() const noexcept { return m_iniFile; }
    // A name without extension gets ".ini"; an empty one clears. The memory INI (when it is the
    // target) is renamed to the new value without reading it.
    void SetIniFile(const String& iniFile);
    // The last mapped section; setting maps the name.
    const String& GetSection() const noexcept { return m_lastSection; }
    void SetSection(const String& section) { GetSectionName(section); }
    const String& GetUser() const noexcept { return m_user; }
    void SetUser(const String& user) { m_user = user; }
    TQVXPathPrefix GetIniPrefix() const noexcept { return m_iniPrefix; }
    void SetIniPrefix(TQVXPathPrefix prefix) { m_iniPrefix = prefix; }
    TQVXMemIniFile* GetMemIniFile() const noexcept { return m_memIniFile.get(); }
    bool GetMemIniUtf8() const noexcept { return m_memIniUtf8; }
    void SetMemIniUtf8(bool utf8);
    TQVXRegRootKey GetRegRoot() const noexcept { return m_rootKey; }
    void SetRegRoot(TQVXRegRootKey root) { m_rootKey = root; }
    // The RegPath setting as set (GetRegPath gives the path in use).
    const String& GetRawRegPath() const noexcept { return m_regPath; }
    void SetRegPath(const String& regPath) { m_regPath = regPath; }
    const String& GetXmlFile() const noexcept { return m_xmlFile; }
    // A name without extension gets ".xml"; an empty one clears.
    void SetXmlFile(const String& xmlFile);
    const TQVXXmlDocument& GetXml() const noexcept { return m_xml; }
    bool GetAlphaCounter() const noexcept { return m_alphaCounter; }
    // Cuts MaxEntries to 26 when it is larger.
    void SetAlphaCounter(bool alphaCounter);
    std::uint8_t GetMaxEntries() const noexcept { return m_maxEntries; }
    // Ignored above 26 while AlphaCounter is set.
    void SetMaxEntries(std::uint8_t maxEntries);
    TQVXIniTarget GetTarget() const noexcept { return m_hTarget; }
    // Creates the memory INI (read from GetIniName when it exists) or the XML document (read
    // from GetXmlName when it exists) of the new target. When that fails, the exception passes
    // and the component keeps its old target and storage.
    void SetTarget(TQVXIniTarget target);
    // The target in use: itAuto is the registry.
    TQVXIniTarget GetEffectiveTarget() const noexcept { return m_target; }
    std::uint16_t GetEncKey() const noexcept { return m_key; }
    void SetEncKey(std::uint16_t key) { m_key = key; }
    // The scrambler's state multiplier and addend (core/QVXStrings.h); stored values read back
    // only with the key and constants they were written with.
    std::uint16_t GetEncMultiplier() const noexcept { return m_multiplier; }
    void SetEncMultiplier(std::uint16_t multiplier) { m_multiplier = multiplier; }
    std::uint16_t GetEncAddend() const noexcept { return m_addend; }
    void SetEncAddend(std::uint16_t addend) { m_addend = addend; }
    bool GetEncoded() const noexcept { return m_coded; }
    void SetEncoded(bool encoded) { m_coded = encoded; }
    TQVXIniCryptMode GetCryptMode() const noexcept { return m_cryptMode; }
    void SetCryptMode(TQVXIniCryptMode mode) { m_cryptMode = mode; }

    TQVXIniCryptEvent OnEncodeString;
    TQVXIniCryptEvent OnDecodeString;
    TQVXIniCtrlGetXmlRoot OnGetXmlRootName;

    // --- names ---
    // The user account's name; "(Unknown)" when the system cannot tell.
    virtual String GetNetUserName();
    // By CryptMode. The key modes work on 8-bit text (Windows-1252): a character outside it
    // raises EConvertError rather than being lost.
    virtual String EncodeString(const String& text);
    virtual String DecodeString(const String& text);
    // "root", or what OnGetXmlRootName makes of it.
    virtual String GetXmlRootName();

    // IniFile, or the program's path with ".ini"; unless IniPrefix is ppFixed, the prefix's
    // folder and the file-name part.
    String GetIniName() const;
    // XmlFile, or the program's path with ".xml".
    String GetXmlName() const;
    // RegPath with a trailing backslash, or, when RegPath is blank, the application object's
    // default path (QVXApplication().GetDefaultRegPath()).
    String GetRegPath() const;
    // A blank name: the last mapped section, or "Common". Registry: "#ROOT" is the path key
    // itself, other names are used as given. Other targets: the name with Common set, else
    // prefixed with the user's name and ".". Remembers the result (not for a blank name).
    String GetSectionName(const String& name);

    // --- values ---
    String ReadString(const String& section, const String& ident, const String& defaultValue);
    void WriteString(const String& section, const String& ident, const String& value);
    std::int32_t ReadInteger(const String& section, const String& ident, std::int32_t defaultValue);
    void WriteInteger(const String& section, const String& ident, std::int32_t value);
    bool ReadBool(const String& section, const String& ident, bool defaultValue);
    void WriteBool(const String& section, const String& ident, bool value);
    TDateTime ReadDate(const String& section, const String& ident, TDateTime defaultValue);
    void WriteDate(const String& section, const String& ident, TDateTime value);
    TDateTime ReadDateTime(const String& section, const String& ident, TDateTime defaultValue);
    void WriteDateTime(const String& section, const String& ident, TDateTime value);
    TDateTime ReadTime(const String& section, const String& ident, TDateTime defaultValue);
    void WriteTime(const String& section, const String& ident, TDateTime value);
    double ReadFloat(const String& section, const String& ident, double defaultValue);
    void WriteFloat(const String& section, const String& ident, double value);
    TColor ReadColor(const String& section, const String& ident, TColor defaultValue);
    void WriteColor(const String& section, const String& ident, TColor value);
    // False (font untouched) when the key is missing or empty.
    bool ReadFont(const String& section, const String& ident, TFontDesc& font);
    void WriteFont(const String& section, const String& ident, const TFontDesc& font);
    // The same for a TFont, its size taken at the font's resolution.
    bool ReadFont(const String& section, const String& ident, TFont& font);
    void WriteFont(const String& section, const String& ident, const TFont& font);
    TPoint ReadPoint(const String& section, const String& ident, const TPoint& defaultValue);
    void WritePoint(const String& section, const String& ident, const TPoint& value);
    TRect ReadRect(const String& section, const String& ident, const TRect& defaultValue);
    void WriteRect(const String& section, const String& ident, const TRect& value);

    // --- lists ---
    // Erases the section, then writes at most entries lines under identPrefix + counter ("0",
    // "1", ... or "A", "B", ... with AlphaCounter).
    void WriteStringsExt(const String& section, const String& identPrefix,
                         const TStringList& strings, int entries);
    // Up to entries lines, ending at the first missing or empty one.
    void ReadStringsExt(const String& section, const String& identPrefix, TStringList& strings,
                        int entries);
    void WriteStrings(const String& section, const String& identPrefix, const TStringList& strings);
    void ReadStrings(const String& section, const String& identPrefix, TStringList& strings);
    // The name=value lines of strings as keys (never scrambled); lines without a name are left.
    void WriteColorList(const String& section, const TStringList& strings);
    void ReadColorList(const String& section, TStringList& strings);

    // --- objects ---
    void WriteObject(const String& section, const TObject& object);
    void ReadObject(const String& section, TObject& object);

    // --- sections ---
    void ReadSection(const String& section, TStringList& strings);
    // Names as stored (not mapped back).
    void ReadSections(TStringList& strings);
    void ReadSectionValues(const String& section, TStringList& strings);
    void DeleteKey(const String& section, const String& ident);
    // XML: the section element stays, emptied.
    void EraseSection(const String& section);
    // Section as given, not mapped; always false for XML.
    bool SectionExists(const String& section);
    // Always false for XML.
    bool ValueExists(const String& section, const String& ident);

    // --- whole storage ---
    // Reads the memory INI or the XML document again from its file (as a target change does).
    void Load();
    // Writes the memory INI or the XML document to its file; the other targets write at once.
    void Save();
    // Empties the memory INI, or starts a new XML document with only its root element.
    void Clear();

private:
    bool IsXml() const noexcept { return m_target == itXml; }
    TQVXMemIniFile& MemIni() const;
    TXmlDocument& Xml() const;
    void Rebuild(TQVXIniTarget target, bool memIniUtf8, bool resetXml);
    TQVXXmlDocument NewXml();
    String Encoded(const String& text);
    String Decoded(const String& text);
    String Counter(int index) const;
    // Runs body with the storage of the INI-file, registry or memory-INI target.
    template <typename Body> decltype(auto) WithStorage(bool readOnly, Body&& body);

    bool m_common = true;
    bool m_netUser = false;
    String m_iniFile;
    String m_lastSection;
    String m_user;
    TQVXPathPrefix m_iniPrefix = ppWindows;
    std::unique_ptr<TQVXMemIniFile> m_memIniFile;
    bool m_memIniUtf8 = false;
    TQVXRegRootKey m_rootKey = rpCurrentUser;
    String m_remoteComputer;
    String m_regPath;
    String m_xmlFile;
    TQVXXmlDocument m_xml;
    bool m_alphaCounter = false;
    std::uint8_t m_maxEntries = 16;
    TQVXIniTarget m_target = itRegistry;
    TQVXIniTarget m_hTarget = itAuto;
    std::uint16_t m_key = kQVXIniDefaultEncKey;
    std::uint16_t m_multiplier = kQVXKeyedMultiplier;
    std::uint16_t m_addend = kQVXKeyedAddend;
    bool m_coded = false;
    TQVXIniCryptMode m_cryptMode = icmKey;
};

#endif

} // namespace qvx
