// A settings component on one target with storage of its own (a scratch folder for the INI and
// XML files, a registry test key), a way to start again from what was stored, and direct looks
// at the stored text that do not go through the component.
#pragma once

#include <settings/QVXIniCtrl.h>

#include <platform/system/XmlDoc.h>

#include "RegistryTestKey.h"
#include "ScratchFolder.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvxtest {

inline const char* TargetName(qvx::TQVXIniTarget target) {
    switch (target) {
    case qvx::itIniFile:
        return "IniFile";
    case qvx::itRegistry:
        return "Registry";
    case qvx::itAuto:
        return "Auto";
    case qvx::itMemIniFile:
        return "MemIniFile";
    case qvx::itXml:
        return "Xml";
    }
    return "?";
}

class IniCtrlOnTarget {
public:
    explicit IniCtrlOnTarget(qvx::TQVXIniTarget target) : m_target(target) {
        // A UTF-16 INI file holds any text, as the registry and the XML file do.
        if (target == qvx::itIniFile)
            m_folder.WriteBytes("settings.ini", std::string("\xFF\xFE", 2));
        m_ctrl = Make();
    }

    qvx::TQVXIniCtrl& Ctrl() { return *m_ctrl; }
    qvx::TQVXIniTarget Target() const { return m_target; }
    const ScratchFolder& Folder() const { return m_folder; }
    const RegistryTestKey& Key() const { return m_key; }

    // Saves, then starts a new component that reads only what was stored.
    void Reopen() {
        m_ctrl->Save();
        m_ctrl.reset();
        m_ctrl = Make();
    }

    // The text stored for a key, read without the component; nothing when there is none.
    std::optional<qvx::String> Stored(const qvx::String& section, const qvx::String& ident) {
        m_ctrl->Save();
        switch (m_target) {
        case qvx::itIniFile: {
            std::vector<wchar_t> buffer(65536);
            const DWORD length = ::GetPrivateProfileStringW(
                qvx::AsWide(section), qvx::AsWide(ident), L"\x01missing", buffer.data(),
                static_cast<DWORD>(buffer.size()), qvx::AsWide(m_folder.File("settings.ini")));
            const qvx::String text = qvx::FromWide(buffer.data(), length);
            return text == u"\x01missing" ? std::nullopt : std::optional<qvx::String>(text);
        }
        case qvx::itMemIniFile:
            return StoredInMemIniFile(section, ident);
        case qvx::itXml: {
            qvx::TXmlDocument doc;
            doc.LoadFromFile(m_folder.File("settings.xml"));
            const qvx::TXmlNode node =
                doc.DocumentElement().FindChildElement(section).FindChildElement(ident);
            return node.IsNull() ? std::nullopt : std::optional<qvx::String>(node.GetText());
        }
        default: {
            const auto value = RegistryTestKey::Value(
                section.empty() ? m_key.Path() : m_key.Path() + u"\\" + section, ident);
            if (!value)
                return std::nullopt;
            return value->Text();
        }
        }
    }

private:
    std::unique_ptr<qvx::TQVXIniCtrl> Make() {
        auto ctrl = std::make_unique<qvx::TQVXIniCtrl>(nullptr);
        ctrl->SetIniPrefix(qvx::ppFixed);
        ctrl->SetIniFile(m_folder.File("settings.ini"));
        ctrl->SetXmlFile(m_folder.File("settings.xml"));
        ctrl->SetRegPath(m_key.Path());
        ctrl->SetMemIniUtf8(true);
        ctrl->SetTarget(m_target);
        return ctrl;
    }

    // The memory INI's file in its UTF-8 form, read line by line.
    std::optional<qvx::String> StoredInMemIniFile(const qvx::String& section,
                                                  const qvx::String& ident) const {
        std::string bytes = m_folder.ReadBytes("settings.ini");
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
            bytes.erase(0, 3);
        const qvx::String text = qvx::FromUtf8(bytes);
        bool inSection = false;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(u"\r\n", start);
            if (end == qvx::String::npos)
                end = text.size();
            const qvx::String line = text.substr(start, end - start);
            start = end + 2;
            if (!line.empty() && line.front() == u'[') {
                inSection = qvx::SameText(line, u"[" + section + u"]");
                continue;
            }
            if (inSection && line.size() > ident.size() && line[ident.size()] == u'=' &&
                qvx::SameText(line.substr(0, ident.size()), ident))
                return line.substr(ident.size() + 1);
        }
        return std::nullopt;
    }

    qvx::TQVXIniTarget m_target;
    ScratchFolder m_folder;
    RegistryTestKey m_key;
    std::unique_ptr<qvx::TQVXIniCtrl> m_ctrl;
};

} // namespace qvxtest
