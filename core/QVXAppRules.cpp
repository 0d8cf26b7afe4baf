/*
 * Implements the portable rules of the application services. These cover the file-name helpers
 * that name the log and its backups, and the text of log lines, headers, exception entries and
 * command values. They also cover the default settings path, the timer slot table, and the name
 * and byte layout of the previous-instance block. The free functions keep no state; the only state
 * is each TQVXTimerSlots's own flag array. Path splitting looks for the last backslash, slash or
 * colon, and an extension counts only when its dot comes after that point.
 */
#include <core/QVXAppRules.h>

#include <core/QVXStrings.h>

#include <cstdio>

namespace qvx {

namespace {

// This is the index just past the last separator, or 0 when there is none. For C:\a\b.txt the last
// backslash is at 4, so the file name starts at 5.
std::size_t FileNameStart(StringView path) {
    const std::size_t separator = path.find_last_of(u"\\/:");
    return separator == StringView::npos ? 0 : separator + 1;
}

// Position of the "." that starts the file name's extension; npos when it has none.
std::size_t ExtensionStart(StringView path) {
    const std::size_t dot = path.rfind(u'.');
    // A dot before the file name belongs to a folder. In C:\dir.x\log the dot at 6 lies before the
    // file name at 9, so there is no extension.
    return dot != StringView::npos && dot >= FileNameStart(path) ? dot : StringView::npos;
}

String WithBackslash(StringView part) {
    String result(part);
    // An empty part becomes a lone backslash.
    if (result.empty() || result.back() != u'\\')
        result += u'\\';
    return result;
}

// Each byte of a narrow string is widened to one UTF-16 unit. Here it only ever converts the
// digits that snprintf produced.
String Ascii(const char* text) {
    String result;
    for (; *text != '\0'; ++text)
        result += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return result;
}

} // namespace

String ExtractFileNamePart(StringView path) {
    return String(path.substr(FileNameStart(path)));
}

String ChangeFileExtension(StringView path, StringView extension) {
    const std::size_t dot = ExtensionStart(path);
    // Without an extension the whole path is kept and the new one appended (log becomes log.LOG).
    // Otherwise everything from the dot on is replaced (a.txt becomes a.LOG).
    return String(path.substr(0, dot == StringView::npos ? path.size() : dot)) + String(extension);
}

String ResolveLogName(StringView givenName, StringView programPath, bool fixedPath,
                      StringView prefixDirectory) {
    String candidate;
    if (IsBlank(givenName)) {
        candidate = ChangeFileExtension(programPath, u".LOG");
    } else {
        candidate = String(givenName);
        const std::size_t dot = ExtensionStart(candidate);
        // A name ending in a bare dot counts as having no extension: run. becomes run..LOG.
        if (dot == String::npos || IsBlank(StringView(candidate).substr(dot + 1)))
            candidate += u".LOG";
    }
    if (fixedPath)
        return candidate;
    // prefixDirectory is joined as it stands, so it must already end with its separator; an empty
    // one leaves just the file name.
    return String(prefixDirectory) + ExtractFileNamePart(candidate);
}

String LogBackupName(StringView logName, int index) {
    // Index 3 turns C:\log\app.LOG into C:\log\app.l3.
    return ChangeFileExtension(logName, u".l" + IntToStr(index));
}

String FormatLogLine(StringView mask, TQVXApplicationOptions options, std::int32_t counter,
                     StringView time, StringView date, StringView value) {
    String line;
    for (const char16_t c : mask) {
        switch (c) {
        case u'#':
            if (options.Contains(aoLogNr)) {
                char digits[16];
                // %.5d pads to at least five digits, so 42 gives 00042. A negative counter gives
                // -00042, and longer counters keep all their digits.
                std::snprintf(digits, sizeof digits, "%.5d", static_cast<int>(counter));
                line += Ascii(digits) + u": ";
            }
            break;
        case u't':
            if (options.Contains(aoLogTime))
                line += u" [" + String(time) + u"]";
            break;
        case u'd':
            if (options.Contains(aoLogDate))
                line += u" [" + String(date) + u"]";
            break;
        case u'l':
            line += value;
            break;
        default:
            break;
        }
    }
    return line;
}

String LogHeaderText(const TQVXLogHeader& header) {
    const String br = kQVXLogLineBreak;
    String text = br;
    text += u"LogFile started: " + header.Date + u" " + header.Time + br;
    text += u"Application    : " + header.Title + br;
    text += u"Path/ExeName   : " + header.ProgramPath + br;
    if (!IsBlank(header.Version))
        text += u"Version        : " + header.Version + br;
    if (header.HandlerText)
        text += *header.HandlerText + br;
    text += RepeatChar(80, u'*') + br;
    text += br;
    text += u"Entries:" + br;
    return text;
}

TQVXLogCommand LogCommandOf(StringView value) {
    // The match is exact and case-sensitive: #cr or " #CR" is logged as text.
    if (value == u"#CR")
        return TQVXLogCommand::EmptyLine;
    if (value == u"#Header")
        return TQVXLogCommand::Header;
    if (value == u"#Line")
        return TQVXLogCommand::Line;
    return TQVXLogCommand::None;
}

String LogExceptionText(StringView senderClass, StringView senderName, StringView message,
                        std::uintptr_t address) {
    // The buffer holds two hex digits per pointer byte plus the terminator: 17 bytes on a 64-bit
    // build, 9 on a 32-bit one.
    char digits[2 * sizeof(std::uintptr_t) + 1];
    // The width argument pads with zeros, so 0x12ABCD on a 32-bit build prints 0012ABCD.
    std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(std::uintptr_t)),
                  static_cast<unsigned long long>(address));
    String text = String(message) + u", Address: " + Ascii(digits);
    // Without a sender class the text is just the message and address, even when a name was given.
    if (senderClass.empty())
        return text;
    if (!senderName.empty())
        return String(senderClass) + u" (Name: " + String(senderName) + u"): " + text;
    return String(senderClass) + u": " + text;
}

String DefaultRegPath(StringView company, StringView title, StringView programPath,
                      StringView version) {
    String path = u"Software\\";
    if (!IsBlank(company))
        path += WithBackslash(company);
    // A blank title falls back to the program path. Company Co, title App and a blank version give
    // Software\Co\App\.
    path += WithBackslash(IsBlank(title) ? programPath : title);
    if (!IsBlank(version))
        path += WithBackslash(version);
    return path;
}

// --- timer slots -----------------------------------------------------------------------------

int TQVXTimerSlots::LowestFree(int from) const noexcept {
    // A from below 1 starts at slot 1. With slots 1 and 2 taken, both LowestFree() and
    // LowestFree(3) return 3.
    for (int slot = from < 1 ? 1 : from; slot <= kCount; ++slot) {
        if (!m_used[static_cast<std::size_t>(slot)])
            return slot;
    }
    return 0;
}

bool TQVXTimerSlots::Used(int slot) const noexcept {
    // Slots outside 1..250 count as unused and are never indexed, so index 0 of the array is never
    // read.
    return slot >= 1 && slot <= kCount && m_used[static_cast<std::size_t>(slot)];
}

void TQVXTimerSlots::Take(int slot) noexcept {
    if (slot >= 1 && slot <= kCount)
        m_used[static_cast<std::size_t>(slot)] = true;
}

void TQVXTimerSlots::Release(int slot) noexcept {
    if (slot >= 1 && slot <= kCount)
        m_used[static_cast<std::size_t>(slot)] = false;
}

int TQVXTimerSlots::UsedCount() const noexcept {
    int count = 0;
    for (int slot = 1; slot <= kCount; ++slot)
        count += m_used[static_cast<std::size_t>(slot)] ? 1 : 0;
    return count;
}

// --- previous-instance block -----------------------------------------------------------------

String PrevInstanceBlockName(StringView programPath) {
    // These are the FNV-1a 64-bit offset basis and prime. Each UTF-16 unit of the upper-cased path
    // is hashed as two bytes, low byte first, so paths that differ only in case share one name.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char16_t unit : UpperText(programPath)) {
        for (const unsigned byte : {unit & 0xFFu, unsigned(unit) >> 8}) {
            hash ^= byte;
            hash *= 0x100000001b3ull;
        }
    }
    char digits[17];
    // %016llX always gives 16 upper-case digits and keeps leading zeros.
    std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(hash));
    return u"Local\\QVXApplication." + Ascii(digits);
}

std::array<std::uint8_t, TQVXPrevInstanceBlock::kSize>
TQVXPrevInstanceBlock::Encode() const noexcept {
    std::array<std::uint8_t, kSize> bytes{};
    const std::uint32_t words[] = {Instance, AppWindow, MainForm, MonitorWindow};
    // Each word is stored little-endian at offset 4*w: Instance 0x01020304 becomes the bytes 04 03
    // 02 01 at offsets 0 to 3.
    for (std::size_t w = 0; w < 4; ++w) {
        for (std::size_t b = 0; b < 4; ++b)
            bytes[w * 4 + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
    }
    return bytes;
}

// This reads the layout Encode writes; bytes must point at kSize readable bytes.
TQVXPrevInstanceBlock TQVXPrevInstanceBlock::Decode(const std::uint8_t* bytes) noexcept {
    const auto word = [bytes](std::size_t w) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < 4; ++b)
            value |= static_cast<std::uint32_t>(bytes[w * 4 + b]) << (8 * b);
        return value;
    };
    TQVXPrevInstanceBlock block;
    block.Instance = word(0);
    block.AppWindow = word(1);
    block.MainForm = word(2);
    block.MonitorWindow = word(3);
    return block;
}

} // namespace qvx
