// The system registry (Windows only).
//
//   ERegistryException  a key or value that cannot be opened, read or written
//   TRegDataType        rdUnknown, rdString, rdExpandString, rdInteger, rdBinary
//   TRegistry           a root key and at most one open key below it; keys and values by name
//   TRegIniFile         a TRegistry seen as sections (subkeys of the open key) of string values
//   TRegistryIniFile    the TCustomIniFile face of the registry: integers as DWORD values,
//                       strings and floats as string values
//
// Key paths are relative to the open key unless they start with "\" (then relative to the
// root). Predefined root keys are never closed; every other key handle has an owner.
//
// An object whose access rights lack KEY_SET_VALUE (KEY_READ, say) is read-only: every write,
// creation and deletion raises ERegistryException before it reaches the registry. The check
// cannot be left to the system: it weighs the rights of the key being changed, not those of
// the read-only handle a subkey was reached through.
#pragma once

#include <platform/base/Strings.h>
#include <platform/system/Handles.h>
#include <platform/system/IniFiles.h>
#include <platform/text/StringList.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace qvx {

QVX_DECLARE_EXCEPTION(ERegistryException, Exception);

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry : public TObject {
public:
    QVX_CLASS_NAME(TRegistry)
    // HKEY_CURRENT_USER as root, no key open.
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
    ~TRegistry() override;

    HKEY GetRootKey() const noexcept { return m_rootKey; }
    // Closes the open key.
    void SetRootKey(HKEY rootKey);
    REGSAM GetAccess() const noexcept { return m_access; }
    void SetAccess(REGSAM access) noexcept { m_access = access; }
    bool IsReadOnly() const noexcept { return (m_access & KEY_SET_VALUE) == 0; }
    // Raises ERegistryException when the object is read-only; what names the refused change.
    void RequireWritable(const String& what) const;
    // Without lazy writing a key is flushed to disk when it is closed.
    bool GetLazyWrite() const noexcept { return m_lazyWrite; }
    void SetLazyWrite(bool lazyWrite) noexcept { m_lazyWrite = lazyWrite; }
    // The open key (null when none) and its path below the root.
    HKEY GetCurrentKey() const noexcept { return m_currentKey.Get(); }
    const String& GetCurrentPath() const noexcept { return m_currentPath; }

    // Opens key with the access rights, creating it (and the keys above it) when canCreate is
    // set and the object is not read-only; false when the system refuses. The key opened
    // before is closed on success only.
    bool OpenKey(const String& key, bool canCreate);
    // Opens key for reading only; never creates it.
    bool OpenKeyReadOnly(const String& key);
    void CloseKey();
    bool CreateKey(const String& key);
    // Deletes key with everything below it.
    bool DeleteKey(const String& key);
    bool KeyExists(const String& key);
    bool HasSubKeys();
    void GetKeyNames(TStringList& strings);
    void GetValueNames(TStringList& strings);

    bool ValueExists(const String& name);
    bool DeleteValue(const String& name);
    // rdUnknown also for a value that does not exist.
    TRegDataType GetDataType(const String& name);
    // Bytes; -1 when the value does not exist.
    int GetDataSize(const String& name);

    // A missing value reads as empty; a value of another type raises ERegistryException.
    String ReadString(const String& name);
    void WriteString(const String& name, const String& value);
    void WriteExpandString(const String& name, const String& value);
    // A DWORD value; a missing one or one of another type raises.
    std::int32_t ReadInteger(const String& name);
    void WriteInteger(const String& name, std::int32_t value);
    bool ReadBool(const String& name);
    void WriteBool(const String& name, bool value);
    // Eight bytes of binary data.
    double ReadFloat(const String& name);
    void WriteFloat(const String& name, double value);
    std::string ReadBinaryData(const String& name);
    void WriteBinaryData(const String& name, const std::string& bytes);

protected:
    // The key a path is taken from: the open key for a relative path, else the root.
    HKEY BaseKey(bool relative) const noexcept;
    HKEY RequireOpenKey() const;
    // RequireWritable, then RequireOpenKey.
    HKEY RequireWritableKey(const String& what) const;

private:
    HKEY m_rootKey = HKEY_CURRENT_USER;
    TRegKeyHandle m_currentKey;
    String m_currentPath;
    REGSAM m_access;
    bool m_lazyWrite = true;
};

// Sections are subkeys of the open key (the empty section is the open key itself); integers
// and Booleans are written as decimal string values and read from string or DWORD values.
// Without an open key, reads give their defaults and writes raise ERegistryException. A value
// that cannot be shown as text (binary, multi-string, 64-bit) reads as absent: ReadString
// gives the default and ReadSectionValues leaves it out.
class TRegIniFile : public TRegistry {
public:
    QVX_CLASS_NAME(TRegIniFile)
    // Opens (creating) fileName below HKEY_CURRENT_USER; raises when it cannot.
    explicit TRegIniFile(const String& fileName, REGSAM access = KEY_ALL_ACCESS);

    String ReadString(const String& section, const String& ident, const String& defaultValue);
    void WriteString(const String& section, const String& ident, const String& value);
    std::int32_t ReadInteger(const String& section, const String& ident, std::int32_t defaultValue);
    void WriteInteger(const String& section, const String& ident, std::int32_t value);
    bool ReadBool(const String& section, const String& ident, bool defaultValue);
    void WriteBool(const String& section, const String& ident, bool value);
    // Each replaces the list's lines.
    void ReadSection(const String& section, TStringList& strings);
    void ReadSections(TStringList& strings);
    // name=value for every value that is not empty.
    void ReadSectionValues(const String& section, TStringList& strings);
    void EraseSection(const String& section);
    void DeleteKey(const String& section, const String& ident);

protected:
    // No key open; the caller picks root, access and key.
    TRegIniFile();

    using TRegistry::DeleteKey;
    using TRegistry::ReadBool;
    using TRegistry::ReadInteger;
    using TRegistry::ReadString;
    using TRegistry::WriteBool;
    using TRegistry::WriteInteger;
    using TRegistry::WriteString;
};

// Values that cannot be shown as text read as absent, as in TRegIniFile.
class TRegistryIniFile : public TCustomIniFile {
public:
    QVX_CLASS_NAME(TRegistryIniFile)
    // Opens (creating) fileName below HKEY_CURRENT_USER; raises when it cannot.
    explicit TRegistryIniFile(const String& fileName);
    // Opens path below root: read-only and never created when readOnly is set (a missing key
    // then reads as empty, and every write raises), otherwise with full access and created
    // when missing (raising when it cannot be).
    TRegistryIniFile(HKEY root, const String& path, bool readOnly);
    ~TRegistryIniFile() override;

    TRegistry& RegIniFile() noexcept { return *m_registry; }

    String ReadString(const String& section, const String& ident,
                      const String& defaultValue) override;
    void WriteString(const String& section, const String& ident, const String& value) override;
    std::int32_t ReadInteger(const String& section, const String& ident,
                             std::int32_t defaultValue) override;
    void WriteInteger(const String& section, const String& ident, std::int32_t value) override;
    double ReadFloat(const String& section, const String& ident, double defaultValue) override;
    void ReadSection(const String& section, TStringList& strings) override;
    void ReadSections(TStringList& strings) override;
    void ReadSectionValues(const String& section, TStringList& strings) override;
    void EraseSection(const String& section) override;
    void DeleteKey(const String& section, const String& ident) override;
    void UpdateFile() override;
    bool SectionExists(const String& section) override;
    bool ValueExists(const String& section, const String& ident) override;

private:
    std::unique_ptr<TRegistry> m_registry;
};

} // namespace qvx
