// Replaces the process's format settings for one test and puts them back afterwards.
#pragma once

#include <platform/text/Formats.h>

namespace qvxtest {

class FormatSettingsScope {
public:
    explicit FormatSettingsScope(const qvx::TFormatSettings& settings)
        : m_saved(qvx::FormatSettings()) {
        qvx::FormatSettings() = settings;
    }
    FormatSettingsScope(const FormatSettingsScope&) = delete;
    FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;
    ~FormatSettingsScope() { qvx::FormatSettings() = m_saved; }

private:
    qvx::TFormatSettings m_saved;
};

} // namespace qvxtest
