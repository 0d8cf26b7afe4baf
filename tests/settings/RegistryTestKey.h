// A registry key of its own for a test, below HKEY_CURRENT_USER\Software\QVXSettingsTest,
// deleted with everything below it when the test ends; and direct looks at what is stored.
#pragma once

#include <platform/base/Strings.h>
#include <platform/system/Handles.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace qvxtest {

struct RawRegValue {
    DWORD Type = REG_NONE;
    std::string Bytes;

    // A string value's text without its terminator; a DWORD value in decimal.
    qvx::String Text() const {
        if (Type == REG_DWORD && Bytes.size() == 4) {
            std::int32_t number = 0;
            std::memcpy(&number, Bytes.data(), 4);
            return qvx::IntToStr(number);
        }
        qvx::String text(Bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(Bytes[2 * i]) |
                                            static_cast<unsigned char>(Bytes[2 * i + 1]) << 8);
        if (!text.empty() && text.back() == u'\0')
            text.pop_back();
        return text;
    }
};

class RegistryTestKey {
public:
    static constexpr const char16_t* kParent = u"Software\\QVXSettingsTest";

    RegistryTestKey() {
        static std::atomic<unsigned> counter{0};
        m_path = qvx::String(kParent) + u"\\Run" + qvx::IntToStr(::GetCurrentProcessId()) + u"-" +
                 qvx::IntToStr(++counter);
        Delete();
    }
    RegistryTestKey(const RegistryTestKey&) = delete;
    RegistryTestKey& operator=(const RegistryTestKey&) = delete;
    ~RegistryTestKey() {
        Delete();
        // The parent goes when no other run uses it.
        ::RegDeleteKeyW(HKEY_CURRENT_USER, qvx::AsWide(qvx::String(kParent)));
    }

    // The key's path below HKEY_CURRENT_USER, without a trailing backslash.
    const qvx::String& Path() const { return m_path; }

    static bool KeyExists(const qvx::String& path, HKEY root = HKEY_CURRENT_USER) {
        qvx::TRegKeyHandle key;
        return ::RegOpenKeyExW(root, qvx::AsWide(path), 0, KEY_READ, key.Receive()) ==
               ERROR_SUCCESS;
    }

    static std::optional<RawRegValue> Value(const qvx::String& path, const qvx::String& name,
                                            HKEY root = HKEY_CURRENT_USER) {
        qvx::TRegKeyHandle key;
        if (::RegOpenKeyExW(root, qvx::AsWide(path), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
            return std::nullopt;
        RawRegValue value;
        DWORD size = 0;
        if (::RegQueryValueExW(key, qvx::AsWide(name), nullptr, &value.Type, nullptr, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        value.Bytes.resize(size);
        ::RegQueryValueExW(key, qvx::AsWide(name), nullptr, &value.Type,
                           reinterpret_cast<BYTE*>(value.Bytes.data()), &size);
        value.Bytes.resize(size);
        return value;
    }

    void Delete() const {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, qvx::AsWide(m_path));
        ::RegDeleteKeyW(HKEY_CURRENT_USER, qvx::AsWide(m_path));
    }

private:
    qvx::String m_path;
};

} // namespace qvxtest
