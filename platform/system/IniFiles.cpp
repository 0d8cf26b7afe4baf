/*
 * Saves bytes by writing a temporary file beside the target, flushing it and renaming it over the
 * target, with an optional hook called before each written piece. It also parses INI integers and
 * checks that names and values survive a round trip through an INI file. TCustomIniFile builds
 * typed reads and writes and existence checks on ReadString, WriteString and the section listings.
 * TMemIniFile keeps sections as lines in memory: it loads them on construction or Rename, changes
 * them in memory, and writes them back only when UpdateFile encodes them and hands the bytes to
 * SaveFileReplacing.
 */
#include <platform/system/IniFiles.h>

#include <platform/io/Streams.h>
#include <platform/text/Formats.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#ifdef _WIN32
#include <platform/system/Handles.h>
#include <platform/system/WinError.h>

#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qvx {

namespace {

// True only for an existing path that is not a directory (a regular file on POSIX); a missing path
// or a failed query gives false.
bool FileExists(const String& fileName) {
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(AsWide(fileName));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
    struct stat info {};
    return ::stat(ToUtf8(fileName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
#endif
}

// Small enough that a cut can fall inside a file of a few pieces.
constexpr std::size_t kSavePiece = 16384;

// Guards SaveHook in both SetSaveWriteHook and CallSaveHook.
std::mutex& SaveHookMutex() {
    static std::mutex mutex;
    return mutex;
}

TSaveWriteHook& SaveHook() {
    static TSaveWriteHook hook;
    return hook;
}

// The hook is copied under the lock and called outside it, so a hook may itself call
// SetSaveWriteHook without deadlock. An empty hook does nothing; written is the count of bytes
// already written.
void CallSaveHook(std::int64_t written) {
    TSaveWriteHook hook;
    {
        const std::lock_guard<std::mutex> lock(SaveHookMutex());
        hook = SaveHook();
    }
    if (hook)
        hook(written);
}

// Beside the file, so that the final step is a rename within one folder; named after the
// process and a counter, so that two writers of one file do not share it.
String TemporaryNameFor(const String& fileName) {
    // Atomic, so saves on several threads get distinct names; e.g. "a.ini" from process 1234 on
    // the first call becomes "a.ini.1234-1.saving".
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const auto process = static_cast<std::uint32_t>(::GetCurrentProcessId());
#else
    const auto process = static_cast<std::uint32_t>(::getpid());
#endif
    return fileName + u"." + IntToStr(static_cast<std::int64_t>(process)) + u"-" +
           IntToStr(static_cast<std::int64_t>(++counter)) + u".saving";
}

#ifdef _WIN32

// The message names the target, not the temporary; the system's reason is added in parentheses
// only when it has text for the code.
[[noreturn]] void RaiseSaveError(const String& fileName, DWORD error) {
    String message = u"Unable to write to " + fileName;
    const String reason = SystemErrorMessage(error);
    if (!reason.empty())
        message += u" (" + reason + u")";
    throw EIniFileException(message);
}

void WriteTemporary(const String& temporary, const String& fileName, std::string_view bytes) {
    // Share mode 0 keeps other openers out while writing; CREATE_ALWAYS empties a leftover file of
    // the same name.
    TFileHandle file(::CreateFileW(AsWide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        RaiseSaveError(fileName, ::GetLastError());
    std::size_t written = 0;
    while (written < bytes.size()) {
        // Called before each piece with the count so far: 40000 bytes give calls with 0, 16384 and
        // 32768, and empty data gives none.
        CallSaveHook(static_cast<std::int64_t>(written));
        const auto piece = static_cast<DWORD>(std::min(kSavePiece, bytes.size() - written));
        DWORD done = 0;
        if (!::WriteFile(file, bytes.data() + written, piece, &done, nullptr) || done != piece)
            RaiseSaveError(fileName, ::GetLastError());
        written += piece;
    }
    // The data reaches the disk before the rename makes the target name point at it.
    if (!::FlushFileBuffers(file))
        RaiseSaveError(fileName, ::GetLastError());
}

void ReplaceWithTemporary(const String& temporary, const String& fileName) {
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move itself is flushed.
    if (!::MoveFileExW(AsWide(temporary), AsWide(fileName),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        RaiseSaveError(fileName, ::GetLastError());
}

// Errors are ignored because this runs inside the catch of SaveFileReplacing, where the first
// exception must go on unchanged.
void RemoveTemporary(const String& temporary) noexcept {
    ::DeleteFileW(AsWide(temporary));
}

#else

// Unlike the Windows version, strerror always supplies a reason.
[[noreturn]] void RaiseSaveError(const String& fileName, int error) {
    throw EIniFileException(u"Unable to write to " + fileName + u" (" +
                            FromUtf8(std::strerror(error)) + u")");
}

// Owns a descriptor and closes it on destruction unless Close has already taken it; a negative
// descriptor means none is held.
class TPosixFile {
public:
    explicit TPosixFile(int descriptor) noexcept : m_descriptor(descriptor) {}
    TPosixFile(const TPosixFile&) = delete;
    TPosixFile& operator=(const TPosixFile&) = delete;
    ~TPosixFile() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    int Get() const noexcept { return m_descriptor; }
    // Closing reports the last write errors of some file systems.
    bool Close() noexcept {
        // Cleared before close, so the destructor never closes it a second time, even when close
        // fails.
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return ::close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

void WriteTemporary(const String& temporary, const String& fileName, std::string_view bytes) {
    TPosixFile file(
        ::open(ToUtf8(temporary).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        RaiseSaveError(fileName, errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        CallSaveHook(static_cast<std::int64_t>(written));
        const std::size_t piece = std::min(kSavePiece, bytes.size() - written);
        const ssize_t done = ::write(file.Get(), bytes.data() + written, piece);
        // Retries from the top of the loop, so the hook can be called twice with the same count.
        if (done < 0 && errno == EINTR)
            continue;
        // A write of zero bytes without an error is reported as ENOSPC.
        if (done <= 0)
            RaiseSaveError(fileName, done < 0 ? errno : ENOSPC);
        // A partial write advances only by what was written, so later pieces and hook counts need
        // not fall on 16384-byte steps.
        written += static_cast<std::size_t>(done);
    }
    // fsync and close both report late write errors; errno comes from whichever call failed.
    if (::fsync(file.Get()) != 0 || !file.Close())
        RaiseSaveError(fileName, errno);
}

void ReplaceWithTemporary(const String& temporary, const String& fileName) {
    // Within one folder, rename replaces an existing target in one step.
    if (std::rename(ToUtf8(temporary).c_str(), ToUtf8(fileName).c_str()) != 0)
        RaiseSaveError(fileName, errno);
}

void RemoveTemporary(const String& temporary) noexcept {
    ::unlink(ToUtf8(temporary).c_str());
}

#endif

} // namespace

// On any failure the temporary is removed and the exception is rethrown; the target itself is
// changed only by the final rename.
void SaveFileReplacing(const String& fileName, std::string_view bytes) {
    const String temporary = TemporaryNameFor(fileName);
    try {
        WriteTemporary(temporary, fileName, bytes);
        ReplaceWithTemporary(temporary, fileName);
    } catch (...) {
        RemoveTemporary(temporary);
        throw;
    }
}

// Returns the hook it replaces, so a caller can put it back; an empty hook turns the calls off.
TSaveWriteHook SetSaveWriteHook(TSaveWriteHook hook) {
    const std::lock_guard<std::mutex> lock(SaveHookMutex());
    TSaveWriteHook previous = std::move(SaveHook());
    SaveHook() = std::move(hook);
    return previous;
}

// Trims spaces only, not tabs, then takes an optional sign and "$", "0x" or "0X" for hex. Decimal
// must fit the int32 range, while hex takes any 32 bits and wraps, so "$FFFFFFFF" gives -1. On
// failure value is left as it was.
bool TryIniTextToInt(StringView s, std::int32_t& value) {
    std::size_t i = 0;
    std::size_t end = s.size();
    while (i < end && s[i] == u' ')
        ++i;
    while (end > i && s[end - 1] == u' ')
        --end;
    bool negative = false;
    if (i < end && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    unsigned base = 10;
    if (i < end && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (end - i > 2 && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, a lone sign and a lone "$" all fail here.
    if (i == end)
        return false;
    std::uint64_t magnitude = 0;
    for (; i < end; ++i) {
        const char16_t c = s[i];
        const int digit = DigitValue(c, static_cast<int>(base));
        if (digit < 0)
            return false;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
        // Checking after each digit keeps magnitude far below the range of std::uint64_t.
        if (magnitude > 0xFFFFFFFFu)
            return false;
    }
    if (base == 10) {
        // A negative value may reach 2147483648, so "-2147483648" parses while "2147483648" fails.
        const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
        if (magnitude > limit)
            return false;
        // Negated in 64 bits, because 2147483648 cannot be negated as an int32.
        value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                         : static_cast<std::int32_t>(magnitude);
        return true;
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // A sign on hex negates the 32 bits: "-$10" gives 0xFFFFFFF0, that is -16.
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
}

namespace {

// The explicit length 3 makes the NUL part of the set instead of the end of the literal.
bool HasLineBreakOrNul(StringView s) {
    return s.find_first_of(StringView(u"\r\n\0", 3)) != StringView::npos;
}

// UTF-8 and UTF-16LE get a byte order mark; UTF-16 units go low byte first, so u'A' (0x0041)
// becomes 41 00. ANSI goes on to the round-trip check below.
std::string EncodeText(const String& text, TTextEncoding encoding, const String& fileName) {
    switch (encoding) {
    case TTextEncoding::Utf8:
        return "\xEF\xBB\xBF" + ToUtf8(text);
    case TTextEncoding::Utf16LE: {
        std::string bytes = "\xFF\xFE";
        bytes.reserve(2 + text.size() * 2);
        for (const char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    }
    case TTextEncoding::Ansi:
        break;
    }
    const AnsiString bytes = ToAnsi(text);
    // The code page stands in "?" for what it lacks: refuse rather than lose the text.
    if (FromAnsi(bytes) != text)
        throw EIniFileException(u"\"" + fileName +
                                u"\" is written in the ANSI code page, which cannot hold every "
                                u"character of its content");
    return bytes;
}

// A byte order mark overrides encoding; only text without one is read as encoding says. In UTF-16
// an odd last byte is dropped.
String DecodeText(const std::string& bytes, TTextEncoding encoding) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return FromUtf8(std::string_view(bytes).substr(3));
    const bool utf16 = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    if (utf16 || encoding == TTextEncoding::Utf16LE) {
        String text;
        const std::size_t start = utf16 ? 2 : 0;
        text.reserve((bytes.size() - start) / 2);
        for (std::size_t i = start; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
    return encoding == TTextEncoding::Utf8 ? FromUtf8(bytes) : FromAnsi(bytes);
}

} // namespace

// Rejects what would read back differently: a line break splits the line, "=" moves the split
// between key and value, and a leading "[" or ";" turns the line into a header or a comment.
void CheckIniText(const String& section, const String& ident, const String& value) {
    if (HasLineBreakOrNul(section))
        throw EIniFileException(
            u"The section name \"" + section +
            u"\" holds a line break or a NUL character, which an INI file cannot store");
    if (HasLineBreakOrNul(ident) || ident.find(u'=') != String::npos ||
        (!ident.empty() && (ident.front() == u'[' || ident.front() == u';')))
        throw EIniFileException(
            u"The key name \"" + ident +
            u"\" cannot be stored in an INI file (it holds \"=\", a line break or a "
            u"NUL character, or starts with \"[\" or \";\")");
    if (HasLineBreakOrNul(value))
        throw EIniFileException(
            u"The value of \"" + ident +
            u"\" holds a line break or a NUL character, which an INI file cannot store");
}

// --- TCustomIniFile --------------------------------------------------------------------------

std::int32_t TCustomIniFile::ReadInteger(const String& section, const String& ident,
                                         std::int32_t defaultValue) {
    std::int32_t value = 0;
    // A missing key reads as empty text, which fails to parse, so a missing key and malformed text
    // both give defaultValue.
    return TryIniTextToInt(ReadString(section, ident, String()), value) ? value : defaultValue;
}

void TCustomIniFile::WriteInteger(const String& section, const String& ident, std::int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const String& section, const String& ident, bool defaultValue) {
    // Any nonzero integer is true; text that is not an integer, such as "true", gives
    // defaultValue.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& section, const String& ident, bool value) {
    WriteString(section, ident, value ? u"1" : u"0");
}

double TCustomIniFile::ReadFloat(const String& section, const String& ident, double defaultValue) {
    double value = 0;
    // Invariant settings keep the decimal separator the same whatever the locale, so WriteFloat
    // and ReadFloat agree.
    return TryStrToFloat(ReadString(section, ident, String()), value, TFormatSettings::Invariant())
               ? value
               : defaultValue;
}

void TCustomIniFile::WriteFloat(const String& section, const String& ident, double value) {
    WriteString(section, ident, FloatToStr(value, TFormatSettings::Invariant()));
}

// Builds "key=value" lines from ReadSection and one ReadString per key, filling strings as one
// update.
void TCustomIniFile::ReadSectionValues(const String& section, TStringList& strings) {
    TStringList keys;
    ReadSection(section, keys);
    InOneUpdate(strings, [&] {
        strings.Clear();
        for (int i = 0; i < keys.Count(); ++i)
            strings.Add(keys[i] + u"=" + ReadString(section, keys[i], String()));
    });
}

bool TCustomIniFile::SectionExists(const String& section) {
    TStringList sections;
    ReadSections(sections);
    return sections.IndexOf(section) >= 0;
}

bool TCustomIniFile::ValueExists(const String& section, const String& ident) {
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}

// --- TMemIniFile -----------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const String& fileName, TTextEncoding encoding)
    : TCustomIniFile(fileName), m_encoding(encoding) {
    // A missing file gives an empty object, so a new file can be made by writing values and
    // calling UpdateFile.
    LoadValues();
}

// A linear, case-insensitive search; the first match wins.
TMemIniFile::Section* TMemIniFile::FindSection(StringView name) {
    for (auto& section : m_sections) {
        if (SameText(section->Name, name))
            return section.get();
    }
    return nullptr;
}

const TMemIniFile::Section* TMemIniFile::FindSection(StringView name) const {
    for (const auto& section : m_sections) {
        if (SameText(section->Name, name))
            return section.get();
    }
    return nullptr;
}

// A name matching an existing section in any case returns that section, which keeps its first
// spelling. New sections go to the end, so file order is kept, and unique_ptr keeps each Section
// at one address as the vector grows.
TMemIniFile::Section& TMemIniFile::AddSection(const String& name) {
    if (Section* existing = FindSection(name))
        return *existing;
    auto section = std::make_unique<Section>();
    section->Name = name;
    m_sections.push_back(std::move(section));
    return *m_sections.back();
}

// An empty file name or a missing file clears the sections; otherwise the whole file is decoded,
// split into lines and parsed by SetStrings.
void TMemIniFile::LoadValues() {
    if (GetFileName().empty() || !FileExists(GetFileName())) {
        Clear();
        return;
    }
    TFileStream file(GetFileName(), fmOpenRead);
    const std::string bytes = ReadRestBytes(file);
    TStringList lines;
    lines.SetText(DecodeText(bytes, m_encoding));
    SetStrings(lines);
}

String TMemIniFile::ReadString(const String& section, const String& ident,
                               const String& defaultValue) {
    const Section* found = FindSection(section);
    if (!found)
        return defaultValue;
    const int index = found->Lines.IndexOfName(ident);
    return index >= 0 ? found->Lines.GetValueFromIndex(index) : defaultValue;
}

void TMemIniFile::WriteString(const String& section, const String& ident, const String& value) {
    // Checked before any change, so a rejected value leaves the sections as they were.
    CheckIniText(section, ident, value);
    Section& target = AddSection(section);
    const int index = target.Lines.IndexOfName(ident);
    // A key keeps the spelling it was first written with, as the system's INI files and the
    // registry keep theirs.
    if (index >= 0)
        target.Lines.Put(index, target.Lines.GetName(index) + u"=" + value);
    else
        target.Lines.Add(ident + u"=" + value);
}

void TMemIniFile::ReadSection(const String& section, TStringList& strings) {
    InOneUpdate(strings, [&] {
        strings.Clear();
        if (const Section* found = FindSection(section)) {
            for (int i = 0; i < found->Lines.Count(); ++i) {
                // Lines without "=" are not keys.
                if (found->Lines[i].find(u'=') != String::npos)
                    strings.Add(found->Lines.GetName(i));
            }
        }
    });
}

void TMemIniFile::ReadSections(TStringList& strings) {
    InOneUpdate(strings, [&] {
        strings.Clear();
        for (const auto& section : m_sections)
            strings.Add(section->Name);
    });
}

// Copies the raw lines, so unlike the base version it also returns lines without "=".
void TMemIniFile::ReadSectionValues(const String& section, TStringList& strings) {
    InOneUpdate(strings, [&] {
        strings.Clear();
        if (const Section* found = FindSection(section))
            strings.AddStrings(found->Lines);
    });
}

// Erasing the first match is enough, because AddSection never makes two sections whose names
// match.
void TMemIniFile::EraseSection(const String& section) {
    auto it = std::find_if(m_sections.begin(), m_sections.end(), [&](const auto& candidate) {
        return SameText(candidate->Name, section);
    });
    if (it != m_sections.end())
        m_sections.erase(it);
}

// Removes only the first line with a matching name; an absent section or key does nothing.
void TMemIniFile::DeleteKey(const String& section, const String& ident) {
    if (Section* found = FindSection(section)) {
        const int index = found->Lines.IndexOfName(ident);
        if (index >= 0)
            found->Lines.Delete(index);
    }
}

void TMemIniFile::UpdateFile() {
    TStringList lines;
    GetStrings(lines);
    // Encoded first, so that a text the encoding cannot hold leaves the file untouched.
    const std::string bytes = EncodeText(lines.GetText(), m_encoding, GetFileName());
    SaveFileReplacing(GetFileName(), bytes);
}

bool TMemIniFile::SectionExists(const String& section) {
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const String& section, const String& ident) {
    const Section* found = FindSection(section);
    return found && found->Lines.IndexOfName(ident) >= 0;
}

void TMemIniFile::Clear() {
    m_sections.clear();
}

// Writes each section as its header, its lines and a blank line; comments skipped on loading do
// not come back.
void TMemIniFile::GetStrings(TStringList& list) const {
    InOneUpdate(list, [&] {
        list.Clear();
        for (const auto& section : m_sections) {
            list.Add(u"[" + section->Name + u"]");
            list.AddStrings(section->Lines);
            list.Add(String());
        }
    });
}

// The old sections are kept aside and restored if parsing throws; after success they are destroyed
// at the end of the scope.
void TMemIniFile::SetStrings(const TStringList& list) {
    std::vector<std::unique_ptr<Section>> previous;
    previous.swap(m_sections);
    try {
        Section* current = nullptr;
        for (int i = 0; i < list.Count(); ++i) {
            const String& line = list[i];
            // Empty lines and ";" comments are dropped, as are lines before the first header.
            if (line.empty() || line.front() == u';')
                continue;
            // "[Main]" opens section "Main"; a repeated header adds to the earlier section through
            // AddSection.
            if (line.front() == u'[' && line.back() == u']' && line.size() >= 2)
                current = &AddSection(line.substr(1, line.size() - 2));
            else if (current)
                current->Lines.Add(line);
        }
    } catch (...) {
        m_sections.swap(previous);
        throw;
    }
}

// With reload the new file replaces the contents, or clears them if it is missing; without it the
// contents stay, and the next UpdateFile writes them under the new name.
void TMemIniFile::Rename(const String& fileName, bool reload) {
    SetFileNameValue(fileName);
    if (reload)
        LoadValues();
}

} // namespace qvx
