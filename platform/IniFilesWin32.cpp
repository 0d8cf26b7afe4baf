// The Windows part of IniFiles: TIniFile over the system's profile functions.
#include <platform/IniFiles.h>

#include <platform/Handles.h>
#include <platform/WinError.h>

#include <windows.h>

#include <vector>

namespace qvx {

namespace {

// The system answers size - 1 (size - 2 for lists) when the buffer was too small: read again
// with a larger one, so that long values and long lists come back whole.
std::vector<wchar_t> ReadProfile(const wchar_t* section, const wchar_t* key,
                                 const wchar_t* defaultValue, const String& fileName,
                                 DWORD& length) {
    // The buffer starts at 2048 characters and grows fourfold until the answer fits. A result
    // counts as whole only when length + 2 < size, which excludes both truncation answers (size -
    // 1 for a value, size - 2 for a list). For example, a 2046-character value in a 2048 buffer
    // gives 2046 + 2 = 2048, which is not below 2048, so it is read again with 8192.
    std::vector<wchar_t> buffer(2048);
    for (;;) {
        const auto size = static_cast<DWORD>(buffer.size());
        length = ::GetPrivateProfileStringW(section, key, defaultValue, buffer.data(), size,
                                            AsWide(fileName));
        if (length + 2 < size)
            return buffer;
        // The check runs after each read, so the last attempt uses 2048 * 4^8 = 2^27 characters
        // before the exception.
        if (buffer.size() >= (std::size_t{1} << 26))
            throw EIniFileException(u"A value or list in \"" + fileName + u"\" is too long");
        buffer.resize(buffer.size() * 4);
    }
}

// Fills strings with the names in a NUL-separated list that a second NUL ends; a null section
// lists section names, a named one lists its keys. An empty list leaves strings cleared.
void ReadProfileList(const wchar_t* section, const String& fileName, TStringList& strings) {
    DWORD length = 0;
    const std::vector<wchar_t> buffer = ReadProfile(section, nullptr, L"", fileName, length);
    // EndUpdate is reached on both the normal and the throwing path, so every BeginUpdate is
    // matched even if Clear or Add fails.
    strings.BeginUpdate();
    try {
        strings.Clear();
        std::size_t start = 0;
        while (start < length && buffer[start] != L'\0') {
            const String name = FromWide(buffer.data() + start);
            strings.Add(name);
            // Steps past the name and its terminating NUL to the next entry.
            start += name.size() + 1;
        }
    } catch (...) {
        strings.EndUpdate();
        throw;
    }
    strings.EndUpdate();
}

// True only for a file that opens and starts with a UTF-16 byte-order mark, little-endian (FF FE)
// or big-endian (FE FF). A missing file, or one shorter than two bytes, counts as not Unicode.
bool IsUnicodeFile(const String& fileName) {
    TFileHandle file(::CreateFileW(AsWide(fileName), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    unsigned char mark[2] = {};
    DWORD got = 0;
    if (!::ReadFile(file, mark, 2, &got, nullptr) || got != 2)
        return false;
    return (mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF);
}

bool FitsAnsiCodePage(const String& text) {
    if (text.empty())
        return true;
    // With WC_NO_BEST_FIT_CHARS, a character lacking an exact ANSI form sets usedDefault instead
    // of becoming a look-alike. A zero length means the conversion failed.
    BOOL usedDefault = FALSE;
    const int length =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, AsWide(text),
                              static_cast<int>(text.size()), nullptr, 0, nullptr, &usedDefault);
    return length > 0 && !usedDefault;
}

[[noreturn]] void RaiseWriteError(const String& fileName) {
    // The error code is taken first, before building the message can change it.
    const DWORD error = ::GetLastError();
    String message = u"Unable to write to " + fileName;
    const String reason = SystemErrorMessage(error);
    if (!reason.empty())
        message += u" (" + reason + u")";
    throw EIniFileException(message);
}

} // namespace

String TIniFile::ReadString(const String& section, const String& ident,
                            const String& defaultValue) {
    DWORD length = 0;
    const std::vector<wchar_t> buffer =
        ReadProfile(AsWide(section), AsWide(ident), AsWide(defaultValue), GetFileName(), length);
    // length excludes the terminating NUL, so a missing key yields exactly defaultValue.
    return FromWide(buffer.data(), length);
}

void TIniFile::WriteString(const String& section, const String& ident, const String& value) {
    CheckIniText(section, ident, value);
    // The profile functions write ANSI text into a file without a UTF-16 mark. All three strings
    // are checked before anything is written, so a rejected call leaves the file unchanged.
    if (!IsUnicodeFile(GetFileName())) {
        for (const String* text : {&section, &ident, &value}) {
            if (!FitsAnsiCodePage(*text))
                throw EIniFileException(u"\"" + *text + u"\" cannot be written to \"" +
                                        GetFileName() +
                                        u"\": the file is not UTF-16 and the ANSI code page "
                                        u"lacks some of its characters");
        }
    }
    if (!::WritePrivateProfileStringW(AsWide(section), AsWide(ident), AsWide(value),
                                      AsWide(GetFileName())))
        RaiseWriteError(GetFileName());
}

void TIniFile::ReadSection(const String& section, TStringList& strings) {
    // Passing the section lists the names of its keys.
    ReadProfileList(AsWide(section), GetFileName(), strings);
}

void TIniFile::ReadSections(TStringList& strings) {
    // A null section asks for the names of all sections.
    ReadProfileList(nullptr, GetFileName(), strings);
}

void TIniFile::EraseSection(const String& section) {
    // A null key removes the whole section with all its keys.
    if (!::WritePrivateProfileStringW(AsWide(section), nullptr, nullptr, AsWide(GetFileName())))
        RaiseWriteError(GetFileName());
}

void TIniFile::DeleteKey(const String& section, const String& ident) {
    // Deleting what is not there is no failure.
    ::WritePrivateProfileStringW(AsWide(section), AsWide(ident), nullptr, AsWide(GetFileName()));
}

// All-null arguments make the system flush its cached copy of this file to disk; the result is
// ignored.
void TIniFile::UpdateFile() {
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, AsWide(GetFileName()));
}

} // namespace qvx
