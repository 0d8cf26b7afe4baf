// The Windows part of IniFiles: TIniFile, which reads and changes the file itself.
//
// The system's profile functions rewrite a file in place (a cut-off write loses everything) and
// trim and unquote values on reading, so that a value with blanks or quotes at its ends cannot
// come back as written. Here every change is saved through SaveFileReplacing, values whose ends
// would be lost are written in double quotes, and a file is read as the system reads it, so
// files written before read as they always did.
#include <platform/system/IniFiles.h>

#include <platform/system/Handles.h>
#include <platform/system/WinError.h>

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

namespace qvx {

namespace {

enum class TFileEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// A file as lines of text, with the encoding it is written back in.
struct TIniText {
    TFileEncoding Encoding = TFileEncoding::Ansi;
    std::vector<String> Lines;
};

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r';
}

String Trimmed(StringView text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return String(text.substr(start, end - start));
}

bool IsQuote(char16_t c) {
    return c == u'"' || c == u'\'';
}

// The system drops one pair of matching quotes around a value: a value that starts or ends
// with a quote or a blank is put in double quotes, which reading takes off again.
String QuotedValue(const String& value) {
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                           IsQuote(value.front()) || IsQuote(value.back())))
        return u"\"" + value + u"\"";
    return value;
}

String UnquotedValue(String value) {
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

struct TIniLine {
    enum TKind { Other, Header, Key } Kind = Other;
    String Name;
    String Value;
};

// A line as the system reads it: blanks around names and values do not count, ";" starts a
// remark, "[" a section header (its name runs to the last "]"), and any other line is a key
// (a line without "=" is a key without value).
TIniLine ParseLine(const String& line) {
    TIniLine parsed;
    const String text = Trimmed(line);
    if (text.empty() || text.front() == u';')
        return parsed;
    if (text.front() == u'[') {
        const std::size_t close = text.rfind(u']');
        parsed.Kind = TIniLine::Header;
        parsed.Name = Trimmed(StringView(text).substr(
            1, close == String::npos || close == 0 ? String::npos : close - 1));
        return parsed;
    }
    parsed.Kind = TIniLine::Key;
    const std::size_t equals = text.find(u'=');
    parsed.Name = Trimmed(StringView(text).substr(0, equals));
    if (equals != String::npos)
        parsed.Value = UnquotedValue(Trimmed(StringView(text).substr(equals + 1)));
    return parsed;
}

// The lines [first, end) of every section named name, header included, in file order.
std::vector<std::pair<std::size_t, std::size_t>> SectionRanges(const TIniText& text,
                                                               const String& name) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t i = 0; i < text.Lines.size(); ++i) {
        const TIniLine line = ParseLine(text.Lines[i]);
        if (line.Kind != TIniLine::Header)
            continue;
        if (!ranges.empty() && ranges.back().second == String::npos)
            ranges.back().second = i;
        if (SameText(line.Name, name))
            ranges.emplace_back(i, String::npos);
    }
    if (!ranges.empty() && ranges.back().second == String::npos)
        ranges.back().second = text.Lines.size();
    return ranges;
}

// The index of the first key line named ident in the sections; none when missing.
std::optional<std::size_t> FindKey(const TIniText& text, const String& section,
                                   const String& ident) {
    for (const auto& [first, end] : SectionRanges(text, section)) {
        for (std::size_t i = first + 1; i < end; ++i) {
            const TIniLine line = ParseLine(text.Lines[i]);
            if (line.Kind == TIniLine::Key && SameText(line.Name, ident))
                return i;
        }
    }
    return std::nullopt;
}

[[noreturn]] void RaiseFileError(const String& fileName, DWORD error, const char16_t* what) {
    String message = String(what) + fileName;
    const String reason = SystemErrorMessage(error);
    if (!reason.empty())
        message += u" (" + reason + u")";
    throw EIniFileException(message);
}

String DecodeAnsi(std::string_view bytes) {
    if (bytes.empty())
        return String();
    const int length =
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                          length);
    return FromWide(wide.data(), wide.size());
}

String DecodeUtf16(std::string_view bytes, bool bigEndian) {
    String text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<char16_t>(bigEndian ? (first << 8) | second : first | (second << 8));
    }
    return text;
}

// Reads the file; a file that does not exist is empty. Other failures raise when the caller
// is about to write (a file that cannot be read must not be replaced by one without its
// content) and read as empty otherwise, as the system's reading does.
TIniText LoadText(const String& fileName, bool forWriting) {
    TIniText text;
    TFileHandle file(::CreateFileW(AsWide(fileName), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        if (forWriting && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            RaiseFileError(fileName, error, u"Unable to read ");
        return text;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            if (forWriting)
                RaiseFileError(fileName, ::GetLastError(), u"Unable to read ");
            return text;
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
    }
    String content;
    const std::string_view view(bytes);
    if (view.substr(0, 2) == "\xFF\xFE") {
        text.Encoding = TFileEncoding::Utf16LE;
        content = DecodeUtf16(view.substr(2), false);
    } else if (view.substr(0, 2) == "\xFE\xFF") {
        text.Encoding = TFileEncoding::Utf16BE;
        content = DecodeUtf16(view.substr(2), true);
    } else if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        text.Encoding = TFileEncoding::Utf8;
        content = FromUtf8(view.substr(3));
    } else {
        content = DecodeAnsi(view);
    }
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find_first_of(u"\r\n", start);
        if (end == String::npos)
            end = content.size();
        text.Lines.push_back(content.substr(start, end - start));
        if (end < content.size() && content[end] == u'\r' && end + 1 < content.size() &&
            content[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return text;
}

bool FitsAnsiCodePage(const String& text) {
    if (text.empty())
        return true;
    BOOL usedDefault = FALSE;
    const int length =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, AsWide(text),
                              static_cast<int>(text.size()), nullptr, 0, nullptr, &usedDefault);
    return length > 0 && !usedDefault;
}

std::string EncodeAnsi(const String& text) {
    if (text.empty())
        return std::string();
    const int length =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, AsWide(text),
                              static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, AsWide(text), static_cast<int>(text.size()),
                          bytes.data(), length, nullptr, nullptr);
    return bytes;
}

void SaveText(const String& fileName, const TIniText& text) {
    String content;
    for (const String& line : text.Lines)
        content += line + u"\r\n";
    std::string bytes;
    switch (text.Encoding) {
    case TFileEncoding::Ansi:
        bytes = EncodeAnsi(content);
        break;
    case TFileEncoding::Utf8:
        bytes = "\xEF\xBB\xBF" + ToUtf8(content);
        break;
    case TFileEncoding::Utf16LE:
    case TFileEncoding::Utf16BE: {
        const bool bigEndian = text.Encoding == TFileEncoding::Utf16BE;
        bytes.reserve(2 + 2 * content.size());
        const auto put = [&](char16_t unit) {
            const auto high = static_cast<char>(unit >> 8);
            const auto low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        };
        put(u'\uFEFF'); // the byte-order mark
        for (const char16_t unit : content)
            put(unit);
        break;
    }
    }
    SaveFileReplacing(fileName, bytes);
}

void ReadNames(const String& fileName, const String* section, TStringList& strings) {
    const TIniText text = LoadText(fileName, false);
    InOneUpdate(strings, [&] {
        strings.Clear();
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        if (section)
            ranges = SectionRanges(text, *section);
        else
            ranges.emplace_back(0, text.Lines.size());
        for (const auto& [first, end] : ranges) {
            for (std::size_t i = section ? first + 1 : first; i < end; ++i) {
                const TIniLine line = ParseLine(text.Lines[i]);
                const bool wanted = section ? line.Kind == TIniLine::Key && !line.Name.empty()
                                            : line.Kind == TIniLine::Header;
                if (wanted && strings.IndexOf(line.Name) < 0)
                    strings.Add(line.Name);
            }
        }
    });
}

} // namespace

String TIniFile::ReadString(const String& section, const String& ident,
                            const String& defaultValue) {
    const TIniText text = LoadText(GetFileName(), false);
    const auto index = FindKey(text, section, ident);
    return index ? ParseLine(text.Lines[*index]).Value : defaultValue;
}

void TIniFile::WriteString(const String& section, const String& ident, const String& value) {
    CheckIniText(section, ident, value);
    TIniText text = LoadText(GetFileName(), true);
    if (text.Encoding == TFileEncoding::Ansi) {
        for (const String* part : {&section, &ident, &value}) {
            if (!FitsAnsiCodePage(*part))
                throw EIniFileException(u"\"" + *part + u"\" cannot be written to \"" +
                                        GetFileName() +
                                        u"\": the file is not Unicode and the ANSI code page "
                                        u"lacks some of its characters");
        }
    }
    if (const auto index = FindKey(text, section, ident)) {
        // The key keeps the spelling it was first written with.
        text.Lines[*index] = ParseLine(text.Lines[*index]).Name + u"=" + QuotedValue(value);
    } else if (const auto ranges = SectionRanges(text, section); !ranges.empty()) {
        // After the section's last line that is not empty.
        std::size_t at = ranges.front().second;
        while (at > ranges.front().first + 1 && Trimmed(text.Lines[at - 1]).empty())
            --at;
        text.Lines.insert(text.Lines.begin() + static_cast<std::ptrdiff_t>(at),
                          ident + u"=" + QuotedValue(value));
    } else {
        text.Lines.push_back(u"[" + section + u"]");
        text.Lines.push_back(ident + u"=" + QuotedValue(value));
    }
    SaveText(GetFileName(), text);
}

void TIniFile::ReadSection(const String& section, TStringList& strings) {
    ReadNames(GetFileName(), &section, strings);
}

void TIniFile::ReadSections(TStringList& strings) {
    ReadNames(GetFileName(), nullptr, strings);
}

void TIniFile::EraseSection(const String& section) {
    TIniText text = LoadText(GetFileName(), true);
    const auto ranges = SectionRanges(text, section);
    if (ranges.empty())
        return;
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        text.Lines.erase(text.Lines.begin() + static_cast<std::ptrdiff_t>(it->first),
                         text.Lines.begin() + static_cast<std::ptrdiff_t>(it->second));
    SaveText(GetFileName(), text);
}

void TIniFile::DeleteKey(const String& section, const String& ident) {
    TIniText text = LoadText(GetFileName(), true);
    bool changed = false;
    while (const auto index = FindKey(text, section, ident)) {
        text.Lines.erase(text.Lines.begin() + static_cast<std::ptrdiff_t>(*index));
        changed = true;
    }
    // Deleting what is not there is no failure, and leaves the file alone.
    if (changed)
        SaveText(GetFileName(), text);
}

void TIniFile::UpdateFile() {
    // Every change is in the file when its call returns.
}

} // namespace qvx
