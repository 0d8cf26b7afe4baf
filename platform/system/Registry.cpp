/*
 * Reads and writes Windows registry values through three types. TRegistry keeps one open key, a
 * root key and an access mask, and reads and writes typed values of the open key; relative names
 * resolve below the open key, absolute ones below the root. TRegIniFile, a TRegistry, and
 * TRegistryIniFile, which owns a TRegistry, both map an INI section to a subkey of the open key
 * and the empty section to the open key itself, through TSectionKey. Value calls need a key opened
 * first: typed TRegistry calls raise without one. Most INI reads give the default where a key or
 * value is missing. All of them share QueryValue, EnumNames and the text conversions here.
 */
#include <platform/system/Registry.h>

#include <platform/system/WinError.h>
#include <platform/text/Formats.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace qvx {

namespace {

// A value's registry type and its raw bytes, exactly as the system returned them.
struct TRegValue {
    DWORD Type = REG_NONE;
    std::string Bytes;
};

// The system's message for the status, when there is one, is added in parentheses after the
// caller's text.
[[noreturn]] void RaiseRegistry(const String& what, LSTATUS status) {
    String message = what;
    const String reason = SystemErrorMessage(static_cast<std::uint32_t>(status));
    if (!reason.empty())
        message += u" (" + reason + u")";
    throw ERegistryException(message);
}

// The system takes paths without a trailing backslash.
String KeyPath(StringView key) {
    // For example "Software\A\\" becomes "Software\A"; a path of backslashes only becomes empty,
    // which the callers take as the base key itself.
    String path(key);
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    return path;
}

// A key as the methods take it: relative to the open key unless it starts with a backslash,
// and its path below that base.
std::pair<bool, String> KeyName(const String& key) {
    // Examples: "\Software\A" gives {false, "Software\A"}; "A\" gives {true, "A"}; "" gives {true,
    // ""}, the base key itself.
    const bool relative = key.empty() || key.front() != u'\\';
    return {relative, KeyPath(relative ? StringView(key) : StringView(key).substr(1))};
}

// The first call asks only for the type and size. The loop then reads into a buffer of that size;
// ERROR_MORE_DATA means the value grew between the calls, and size then holds the new size for
// another round. A value deleted in between reads as missing, and any other failure raises.
std::optional<TRegValue> QueryValue(HKEY key, const String& name) {
    TRegValue value;
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(key, AsWide(name), nullptr, &value.Type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    for (;;) {
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
            RaiseRegistry(u"Failed to get data for '" + name + u"'", status);
        value.Bytes.resize(size);
        status = ::RegQueryValueExW(key, AsWide(name), nullptr, &value.Type,
                                    reinterpret_cast<BYTE*>(value.Bytes.data()), &size);
        if (status == ERROR_SUCCESS) {
            // The read can report fewer bytes than the size asked earlier, so the buffer is cut to
            // what was actually returned.
            value.Bytes.resize(size);
            return value;
        }
        if (status == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
    }
}

// The size is passed to the system as a DWORD; a failed write raises with the value's name.
void SetValue(HKEY key, const String& name, DWORD type, const void* data, std::size_t size) {
    const LSTATUS status = ::RegSetValueExW(
        key, AsWide(name), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
    if (status != ERROR_SUCCESS)
        RaiseRegistry(u"Failed to set data for '" + name + u"'", status);
}

// WriteExpandString passes REG_EXPAND_SZ, every other caller keeps REG_SZ. For "ab" the data is 6
// bytes: two UTF-16 units and the terminator.
void SetStringValue(HKEY key, const String& name, const String& value, DWORD type = REG_SZ) {
    // With the terminator, as the system stores strings.
    SetValue(key, name, type, value.c_str(), (value.size() + 1) * sizeof(char16_t));
}

// The bytes are taken as UTF-16 units; an odd trailing byte is dropped, and one trailing
// terminator is removed. For example the 6 bytes of "ab" plus its terminator give "ab", and a
// string stored without a terminator is kept whole.
String StringOfBytes(const std::string& bytes) {
    String text(bytes.size() / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
    if (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// String values as they are, DWORD values in decimal; other kinds have no text form and read
// as absent, so that one such value cannot make a whole section unreadable.
std::optional<String> TextOfValue(const TRegValue& value) {
    if (IsStringType(value.Type))
        return StringOfBytes(value.Bytes);
    // Only a 4-byte DWORD has a text form; it is read as signed, so 0xFFFFFFFF reads as "-1".
    if (value.Type == REG_DWORD && value.Bytes.size() == 4) {
        std::int32_t number = 0;
        std::memcpy(&number, value.Bytes.data(), 4);
        return IntToStr(number);
    }
    return std::nullopt;
}

// The value's text, or the default when it is missing or has no text form.
String TextOrDefault(HKEY key, const String& ident, const String& defaultValue) {
    // A null key stands for a section that does not exist.
    if (!key)
        return defaultValue;
    const auto value = QueryValue(key, ident);
    if (!value)
        return defaultValue;
    return TextOfValue(*value).value_or(defaultValue);
}

// A DWORD is taken as it is; a string value is parsed as INI text is, so "$10" and "16" both give
// 16. Other types, and strings that are not numbers, give none, so the caller's default applies.
std::optional<std::int32_t> IntegerOfValue(const TRegValue& value) {
    if (value.Type == REG_DWORD && value.Bytes.size() == 4) {
        std::int32_t number = 0;
        std::memcpy(&number, value.Bytes.data(), 4);
        return number;
    }
    std::int32_t number = 0;
    if (IsStringType(value.Type) && TryIniTextToInt(StringOfBytes(value.Bytes), number))
        return number;
    return std::nullopt;
}

// Types with no case here, such as multi-strings or 64-bit numbers, all map to rdUnknown.
TRegDataType DataTypeOf(DWORD type) {
    switch (type) {
    case REG_SZ:
        return TRegDataType::rdString;
    case REG_EXPAND_SZ:
        return TRegDataType::rdExpandString;
    case REG_DWORD:
        return TRegDataType::rdInteger;
    case REG_BINARY:
        return TRegDataType::rdBinary;
    default:
        return TRegDataType::rdUnknown;
    }
}

enum class TNames { Keys, Values };

// A null key gives an empty list: the list is still cleared, inside one update.
void EnumNames(HKEY key, TNames what, TStringList& strings) {
    InOneUpdate(strings, [&] {
        strings.Clear();
        if (key) {
            DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValue = 0;
            LSTATUS status =
                ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                                   &values, &maxValue, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS)
                RaiseRegistry(u"Cannot list the registry key", status);
            // The reported maximum name length does not count the terminator, hence the extra
            // unit.
            std::vector<wchar_t> name((what == TNames::Keys ? maxSubKey : maxValue) + 1);
            for (DWORD index = 0;; ++index) {
                auto length = static_cast<DWORD>(name.size());
                status = what == TNames::Keys ? ::RegEnumKeyExW(key, index, name.data(), &length,
                                                                nullptr, nullptr, nullptr, nullptr)
                                              : ::RegEnumValueW(key, index, name.data(), &length,
                                                                nullptr, nullptr, nullptr, nullptr);
                if (status == ERROR_NO_MORE_ITEMS)
                    break;
                if (status == ERROR_MORE_DATA) {
                    // Another writer made a longer name meanwhile.
                    name.resize(name.size() * 2);
                    // Stepping back makes the loop's increment try the same index again with the
                    // doubled buffer; at index 0 the unsigned value wraps and comes back to 0.
                    --index;
                    continue;
                }
                if (status != ERROR_SUCCESS)
                    RaiseRegistry(u"Cannot list the registry key", status);
                // The system sets length to the name's length without the terminator.
                strings.Add(FromWide(name.data(), length));
            }
        }
    });
}

// name=value for every value of the key that has a text form.
void ReadTextValues(HKEY key, TStringList& strings, bool skipEmpty) {
    // Names are listed first and values queried after; a value removed in between reads as missing
    // and is skipped. TRegIniFile passes skipEmpty as true, so empty strings are left out;
    // TRegistryIniFile passes false and keeps them as "name=".
    TStringList names;
    EnumNames(key, TNames::Values, names);
    InOneUpdate(strings, [&] {
        strings.Clear();
        for (int i = 0; i < names.Count(); ++i) {
            const auto value = QueryValue(key, names[i]);
            if (!value)
                continue;
            const auto text = TextOfValue(*value);
            if (!text || (skipEmpty && text->empty()))
                continue;
            strings.Add(names[i] + u"=" + *text);
        }
    });
}

// A section's key: the parent itself for the empty section, else its subkey (opened, or created
// when asked); null when it is missing.
class TSectionKey {
public:
    // A failed open without create leaves the key null, so reads fall back to defaults; a failed
    // create raises. A section such as "A\" resolves to "A", and an empty section borrows the
    // parent, which is then not closed here.
    TSectionKey(HKEY parent, const String& section, REGSAM access, bool create) {
        if (!parent)
            return;
        const String path = KeyPath(section);
        if (path.empty()) {
            m_key = parent;
            return;
        }
        LSTATUS status = ERROR_SUCCESS;
        if (create)
            status = ::RegCreateKeyExW(parent, AsWide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       access, nullptr, m_owned.Receive(), nullptr);
        else
            status = ::RegOpenKeyExW(parent, AsWide(path), 0, access, m_owned.Receive());
        if (status == ERROR_SUCCESS)
            m_key = m_owned.Get();
        else if (create)
            RaiseRegistry(u"Failed to create key " + section, status);
    }
    HKEY Get() const noexcept { return m_key; }

private:
    // Holds only a subkey this object opened, so it is closed when the object goes; a borrowed
    // parent is never put here.
    TRegKeyHandle m_owned;
    // Either the owned subkey's handle or the borrowed parent, or null when the section is
    // missing.
    HKEY m_key = nullptr;
};

// An empty path returns at once, so the parent itself is never deleted. A missing key counts as no
// failure; RegDeleteTreeW empties the key, and RegDeleteKeyW then removes the key itself, its
// result ignored.
void DeleteTree(HKEY parent, const String& key) {
    const String path = KeyPath(key);
    if (path.empty())
        return;
    const LSTATUS status = ::RegDeleteTreeW(parent, AsWide(path));
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        RaiseRegistry(u"Failed to delete key " + key, status);
    ::RegDeleteKeyW(parent, AsWide(path));
}

// The values of a key, not its subkeys: the empty section of a key holds the key's own values,
// and the other sections must survive its erasure.
void DeleteValues(HKEY key) {
    // All names are listed before any deletion, so removing values does not disturb an enumeration
    // by index. A value gone meanwhile is no failure.
    TStringList names;
    EnumNames(key, TNames::Values, names);
    for (int i = 0; i < names.Count(); ++i) {
        const LSTATUS status = ::RegDeleteValueW(key, AsWide(names[i]));
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            RaiseRegistry(u"Failed to delete value '" + names[i] + u"'", status);
    }
}

// Every read in this file opens section keys and probes with this mask, whatever access the object
// holds.
constexpr REGSAM kReadAccess = KEY_READ;

} // namespace

// --- TRegistry -------------------------------------------------------------------------------

TRegistry::TRegistry(REGSAM access) : m_access(access) {}

// Closing flushes the open key unless lazy writing is on.
TRegistry::~TRegistry() {
    CloseKey();
}

// The open key and its path belong to the old root, so a new root closes them; setting the same
// root keeps the key open.
void TRegistry::SetRootKey(HKEY rootKey) {
    if (rootKey == m_rootKey)
        return;
    CloseKey();
    m_rootKey = rootKey;
}

// Relative names go below the open key; absolute names, or any name while no key is open, go below
// the root.
HKEY TRegistry::BaseKey(bool relative) const noexcept {
    return relative && m_currentKey.Valid() ? m_currentKey.Get() : m_rootKey;
}

// Used by the typed reads and writes, which raise rather than return a default.
HKEY TRegistry::RequireOpenKey() const {
    if (!m_currentKey.Valid())
        throw ERegistryException(u"No registry key is open");
    return m_currentKey.Get();
}

void TRegistry::RequireWritable(const String& what) const {
    if (IsReadOnly())
        throw ERegistryException(u"Cannot " + what + u": the registry object is read-only");
}

// Read-only is checked before an open key, so a read-only object raises that error even when no
// key is open.
HKEY TRegistry::RequireWritableKey(const String& what) const {
    RequireWritable(what);
    return RequireOpenKey();
}

// A key is created only when asked, the path is not empty and the object is not read-only;
// otherwise it is just opened. On failure false is returned and the current key stays open. An
// empty relative path opens a new handle to the open key itself.
bool TRegistry::OpenKey(const String& key, bool canCreate) {
    const auto [relative, path] = KeyName(key);
    TRegKeyHandle opened;
    LSTATUS status = ERROR_SUCCESS;
    if (canCreate && !path.empty() && !IsReadOnly())
        status =
            ::RegCreateKeyExW(BaseKey(relative), AsWide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              m_access, nullptr, opened.Receive(), nullptr);
    else
        status = ::RegOpenKeyExW(BaseKey(relative), AsWide(path), 0, m_access, opened.Receive());
    if (status != ERROR_SUCCESS)
        return false;
    // For example, with "Software\A" open, a relative "B" gives "Software\A\B", and an absolute
    // name keeps its own path.
    String fullPath = path;
    if (relative && m_currentKey.Valid() && !m_currentPath.empty())
        fullPath = path.empty() ? m_currentPath : m_currentPath + u"\\" + path;
    CloseKey();
    m_currentKey = std::move(opened);
    m_currentPath = fullPath;
    return true;
}

// The mask is swapped only for this call, so the key opened keeps read access while later calls
// use the object's own mask again.
bool TRegistry::OpenKeyReadOnly(const String& key) {
    const REGSAM access = m_access;
    m_access = kReadAccess;
    const bool opened = OpenKey(key, false);
    m_access = access;
    return opened;
}

// Doing nothing without an open key makes repeated closing, and the destructor after a close,
// harmless.
void TRegistry::CloseKey() {
    if (!m_currentKey.Valid())
        return;
    if (!m_lazyWrite)
        ::RegFlushKey(m_currentKey.Get());
    m_currentKey.Reset();
    m_currentPath.clear();
}

// An empty path gives false before writability is checked. The created key's handle closes on
// return; the current key does not change.
bool TRegistry::CreateKey(const String& key) {
    const auto [relative, path] = KeyName(key);
    if (path.empty())
        return false;
    RequireWritable(u"create the key " + key);
    TRegKeyHandle created;
    return ::RegCreateKeyExW(BaseKey(relative), AsWide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             m_access, nullptr, created.Receive(), nullptr) == ERROR_SUCCESS;
}

// A missing key or any failure of RegDeleteTreeW gives false; RegDeleteKeyW then removes the
// emptied key, its result ignored.
bool TRegistry::DeleteKey(const String& key) {
    const auto [relative, path] = KeyName(key);
    if (path.empty())
        return false;
    RequireWritable(u"delete the key " + key);
    const HKEY base = BaseKey(relative);
    if (::RegDeleteTreeW(base, AsWide(path)) != ERROR_SUCCESS)
        return false;
    ::RegDeleteKeyW(base, AsWide(path));
    return true;
}

// Probes with read access whatever the object's mask; an empty relative path names the base key,
// which exists.
bool TRegistry::KeyExists(const String& key) {
    const auto [relative, path] = KeyName(key);
    TRegKeyHandle probe;
    return ::RegOpenKeyExW(BaseKey(relative), AsWide(path), 0, kReadAccess, probe.Receive()) ==
           ERROR_SUCCESS;
}

// False when no key is open or the query fails.
bool TRegistry::HasSubKeys() {
    DWORD subKeys = 0;
    return m_currentKey.Valid() &&
           ::RegQueryInfoKeyW(m_currentKey.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr) == ERROR_SUCCESS &&
           subKeys > 0;
}

void TRegistry::GetKeyNames(TStringList& strings) {
    EnumNames(m_currentKey.Get(), TNames::Keys, strings);
}

void TRegistry::GetValueNames(TStringList& strings) {
    EnumNames(m_currentKey.Get(), TNames::Values, strings);
}

// False without an open key; the value's type does not matter.
bool TRegistry::ValueExists(const String& name) {
    return m_currentKey.Valid() && ::RegQueryValueExW(m_currentKey.Get(), AsWide(name), nullptr,
                                                      nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// A read-only object raises even with no key open; a missing value gives false.
bool TRegistry::DeleteValue(const String& name) {
    RequireWritable(u"delete the value '" + name + u"'");
    return m_currentKey.Valid() &&
           ::RegDeleteValueW(m_currentKey.Get(), AsWide(name)) == ERROR_SUCCESS;
}

// A missing value and an unmapped type both give rdUnknown.
TRegDataType TRegistry::GetDataType(const String& name) {
    DWORD type = REG_NONE;
    if (!m_currentKey.Valid() || ::RegQueryValueExW(m_currentKey.Get(), AsWide(name), nullptr,
                                                    &type, nullptr, nullptr) != ERROR_SUCCESS)
        return TRegDataType::rdUnknown;
    return DataTypeOf(type);
}

// The size in bytes as stored, so a string written here counts its terminator; -1 when missing.
int TRegistry::GetDataSize(const String& name) {
    DWORD size = 0;
    if (!m_currentKey.Valid() || ::RegQueryValueExW(m_currentKey.Get(), AsWide(name), nullptr,
                                                    nullptr, nullptr, &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(size);
}

// A missing value gives an empty string, while a value of another type raises; ReadInteger raises
// on a missing value too.
String TRegistry::ReadString(const String& name) {
    const auto value = QueryValue(RequireOpenKey(), name);
    if (!value)
        return String();
    if (!IsStringType(value->Type))
        throw ERegistryException(u"Invalid data type for '" + name + u"'");
    return StringOfBytes(value->Bytes);
}

void TRegistry::WriteString(const String& name, const String& value) {
    SetStringValue(RequireWritableKey(u"write '" + name + u"'"), name, value);
}

void TRegistry::WriteExpandString(const String& name, const String& value) {
    SetStringValue(RequireWritableKey(u"write '" + name + u"'"), name, value, REG_EXPAND_SZ);
}

// Only a DWORD of exactly 4 bytes is accepted; a numeric string raises here.
std::int32_t TRegistry::ReadInteger(const String& name) {
    const auto value = QueryValue(RequireOpenKey(), name);
    if (!value)
        throw ERegistryException(u"Failed to get data for '" + name + u"'");
    if (value->Type != REG_DWORD || value->Bytes.size() != 4)
        throw ERegistryException(u"Invalid data type for '" + name + u"'");
    std::int32_t number = 0;
    std::memcpy(&number, value->Bytes.data(), 4);
    return number;
}

void TRegistry::WriteInteger(const String& name, std::int32_t value) {
    SetValue(RequireWritableKey(u"write '" + name + u"'"), name, REG_DWORD, &value, sizeof value);
}

// Any nonzero number is true; a missing value raises through ReadInteger.
bool TRegistry::ReadBool(const String& name) {
    return ReadInteger(name) != 0;
}

void TRegistry::WriteBool(const String& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

// Only REG_BINARY data of exactly sizeof(double) bytes, as WriteFloat stores it, is accepted.
double TRegistry::ReadFloat(const String& name) {
    const std::string bytes = ReadBinaryData(name);
    if (bytes.size() != sizeof(double))
        throw ERegistryException(u"Invalid data type for '" + name + u"'");
    double value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// The double's raw bytes in host order, stored as REG_BINARY.
void TRegistry::WriteFloat(const String& name, double value) {
    SetValue(RequireWritableKey(u"write '" + name + u"'"), name, REG_BINARY, &value, sizeof value);
}

// The bytes come back whole; any other type raises, even a string.
std::string TRegistry::ReadBinaryData(const String& name) {
    const auto value = QueryValue(RequireOpenKey(), name);
    if (!value)
        throw ERegistryException(u"Failed to get data for '" + name + u"'");
    if (value->Type != REG_BINARY)
        throw ERegistryException(u"Invalid data type for '" + name + u"'");
    return value->Bytes;
}

void TRegistry::WriteBinaryData(const String& name, const std::string& bytes) {
    SetValue(RequireWritableKey(u"write '" + name + u"'"), name, REG_BINARY, bytes.data(),
             bytes.size());
}

// --- TRegIniFile -----------------------------------------------------------------------------

TRegIniFile::TRegIniFile() : TRegistry(KEY_ALL_ACCESS) {}

// The key is opened, or created, relative to the root because no key is open yet; failing to do so
// raises.
TRegIniFile::TRegIniFile(const String& fileName, REGSAM access) : TRegistry(access) {
    if (!OpenKey(fileName, true))
        throw ERegistryException(u"Failed to create key " + fileName);
}

// A missing section, missing value or value without a text form gives the default.
String TRegIniFile::ReadString(const String& section, const String& ident,
                               const String& defaultValue) {
    const TSectionKey key(GetCurrentKey(), section, kReadAccess, false);
    return TextOrDefault(key.Get(), ident, defaultValue);
}

// Raises when read-only or no key is open; a missing section is created, and a failed creation
// raises. The value is stored as REG_SZ.
void TRegIniFile::WriteString(const String& section, const String& ident, const String& value) {
    const TSectionKey key(RequireWritableKey(u"write '" + ident + u"'"), section, GetAccess(),
                          true);
    SetStringValue(key.Get(), ident, value);
}

// Reads a DWORD or a numeric string, so both this class's string form and a DWORD written
// elsewhere come back.
std::int32_t TRegIniFile::ReadInteger(const String& section, const String& ident,
                                      std::int32_t defaultValue) {
    const TSectionKey key(GetCurrentKey(), section, kReadAccess, false);
    if (!key.Get())
        return defaultValue;
    const auto value = QueryValue(key.Get(), ident);
    if (!value)
        return defaultValue;
    return IntegerOfValue(*value).value_or(defaultValue);
}

// Stored as decimal text, not as a DWORD; ReadInteger reads either form back.
void TRegIniFile::WriteInteger(const String& section, const String& ident, std::int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

// The default becomes 1 or 0, and any nonzero number reads as true, so "2" is true.
bool TRegIniFile::ReadBool(const String& section, const String& ident, bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const String& section, const String& ident, bool value) {
    WriteString(section, ident, value ? u"1" : u"0");
}

// Every value's name is listed, also values without a text form; a missing section gives an empty
// list.
void TRegIniFile::ReadSection(const String& section, TStringList& strings) {
    const TSectionKey key(GetCurrentKey(), section, kReadAccess, false);
    EnumNames(key.Get(), TNames::Values, strings);
}

// The open key's subkeys; the empty section, being the key's own values, is not among them.
void TRegIniFile::ReadSections(TStringList& strings) {
    EnumNames(GetCurrentKey(), TNames::Keys, strings);
}

void TRegIniFile::ReadSectionValues(const String& section, TStringList& strings) {
    const TSectionKey key(GetCurrentKey(), section, kReadAccess, false);
    ReadTextValues(key.Get(), strings, true);
}

// The empty section removes only the open key's own values and leaves its subkeys; any other
// section loses its whole subkey tree. Raises when read-only or no key is open.
void TRegIniFile::EraseSection(const String& section) {
    const HKEY key = RequireWritableKey(u"erase the section " + section);
    if (KeyPath(section).empty())
        DeleteValues(key);
    else
        DeleteTree(key, section);
}

// The section is opened with the object's mask, since deleting needs write access; a missing
// section or value is ignored.
void TRegIniFile::DeleteKey(const String& section, const String& ident) {
    const TSectionKey key(RequireWritableKey(u"delete '" + ident + u"'"), section, GetAccess(),
                          false);
    if (key.Get())
        ::RegDeleteValueW(key.Get(), AsWide(ident));
}

// --- TRegistryIniFile ------------------------------------------------------------------------

TRegistryIniFile::TRegistryIniFile(const String& fileName)
    : TRegistryIniFile(HKEY_CURRENT_USER, fileName, false) {}

// Read-only sets KEY_READ and does not raise when the key cannot be opened; otherwise the key is
// created as needed and a failure raises. The path also serves as the file name.
TRegistryIniFile::TRegistryIniFile(HKEY root, const String& path, bool readOnly)
    : TCustomIniFile(path), m_registry(std::make_unique<TRegistry>(KEY_ALL_ACCESS)) {
    m_registry->SetRootKey(root);
    if (readOnly) {
        m_registry->SetAccess(kReadAccess);
        m_registry->OpenKey(path, false);
    } else if (!m_registry->OpenKey(path, true)) {
        throw ERegistryException(u"Failed to create key " + path);
    }
}

TRegistryIniFile::~TRegistryIniFile() = default;

String TRegistryIniFile::ReadString(const String& section, const String& ident,
                                    const String& defaultValue) {
    const TSectionKey key(m_registry->GetCurrentKey(), section, kReadAccess, false);
    return TextOrDefault(key.Get(), ident, defaultValue);
}

void TRegistryIniFile::WriteString(const String& section, const String& ident,
                                   const String& value) {
    // Only read-only is checked here; no open key yields a null section key and the error below,
    // and a failed creation raises inside TSectionKey.
    m_registry->RequireWritable(u"write '" + ident + u"'");
    const TSectionKey key(m_registry->GetCurrentKey(), section, m_registry->GetAccess(), true);
    if (!key.Get())
        throw ERegistryException(u"No registry key is open");
    SetStringValue(key.Get(), ident, value);
}

// Accepts a DWORD or a numeric string, as TRegIniFile does.
std::int32_t TRegistryIniFile::ReadInteger(const String& section, const String& ident,
                                           std::int32_t defaultValue) {
    const TSectionKey key(m_registry->GetCurrentKey(), section, kReadAccess, false);
    if (!key.Get())
        return defaultValue;
    const auto value = QueryValue(key.Get(), ident);
    if (!value)
        return defaultValue;
    return IntegerOfValue(*value).value_or(defaultValue);
}

// Stored as a REG_DWORD, unlike TRegIniFile, which stores text.
void TRegistryIniFile::WriteInteger(const String& section, const String& ident,
                                    std::int32_t value) {
    m_registry->RequireWritable(u"write '" + ident + u"'");
    const TSectionKey key(m_registry->GetCurrentKey(), section, m_registry->GetAccess(), true);
    if (!key.Get())
        throw ERegistryException(u"No registry key is open");
    SetValue(key.Get(), ident, REG_DWORD, &value, sizeof value);
}

// Binary data of exactly sizeof(double) bytes is taken raw; a string is parsed with the invariant
// format, with "." as decimal separator. Anything else gives the default.
double TRegistryIniFile::ReadFloat(const String& section, const String& ident,
                                   double defaultValue) {
    const TSectionKey key(m_registry->GetCurrentKey(), section, kReadAccess, false);
    if (!key.Get())
        return defaultValue;
    const auto value = QueryValue(key.Get(), ident);
    if (!value)
        return defaultValue;
    if (value->Type == REG_BINARY && value->Bytes.size() == sizeof(double)) {
        double number = 0;
        std::memcpy(&number, value->Bytes.data(), sizeof number);
        return number;
    }
    double number = 0;
    if (IsStringType(value->Type) &&
        TryStrToFloat(StringOfBytes(value->Bytes), number, TFormatSettings::Invariant()))
        return number;
    return defaultValue;
}

void TRegistryIniFile::ReadSection(const String& section, TStringList& strings) {
    const TSectionKey key(m_registry->GetCurrentKey(), section, kReadAccess, false);
    EnumNames(key.Get(), TNames::Values, strings);
}

void TRegistryIniFile::ReadSections(TStringList& strings) {
    EnumNames(m_registry->GetCurrentKey(), TNames::Keys, strings);
}

// Empty values are kept as "name=", unlike in TRegIniFile.
void TRegistryIniFile::ReadSectionValues(const String& section, TStringList& strings) {
    const TSectionKey key(m_registry->GetCurrentKey(), section, kReadAccess, false);
    ReadTextValues(key.Get(), strings, false);
}

// With no key open nothing happens and nothing is raised, where TRegIniFile raises.
void TRegistryIniFile::EraseSection(const String& section) {
    m_registry->RequireWritable(u"erase the section " + section);
    const HKEY key = m_registry->GetCurrentKey();
    if (!key)
        return;
    if (KeyPath(section).empty())
        DeleteValues(key);
    else
        DeleteTree(key, section);
}

// A missing section or value is ignored; the result of the deletion is not checked.
void TRegistryIniFile::DeleteKey(const String& section, const String& ident) {
    m_registry->RequireWritable(u"delete '" + ident + u"'");
    const TSectionKey key(m_registry->GetCurrentKey(), section, m_registry->GetAccess(), false);
    if (key.Get())
        ::RegDeleteValueW(key.Get(), AsWide(ident));
}

// Writes the open key's changes to disk; with no key open it does nothing.
void TRegistryIniFile::UpdateFile() {
    if (const HKEY key = m_registry->GetCurrentKey())
        ::RegFlushKey(key);
}

// The empty section exists whenever a key is open, since it resolves to that key.
bool TRegistryIniFile::SectionExists(const String& section) {
    const TSectionKey key(m_registry->GetCurrentKey(), section, kReadAccess, false);
    return key.Get() != nullptr;
}

// False when the section or the value is missing; any value type counts.
bool TRegistryIniFile::ValueExists(const String& section, const String& ident) {
    const TSectionKey key(m_registry->GetCurrentKey(), section, kReadAccess, false);
    return key.Get() && ::RegQueryValueExW(key.Get(), AsWide(ident), nullptr, nullptr, nullptr,
                                           nullptr) == ERROR_SUCCESS;
}

} // namespace qvx
