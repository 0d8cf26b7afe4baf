// The rules of the application services that need no window (portable).
//
//   TQVXApplicationOption    the application's option set (aoAutoRealizePalette ... aoLogDate)
//   kQVXLogLineBreak         the log file's line break (CR LF)
//   ExtractFileNamePart, ChangeFileExtension   file-name helpers of the log and its backups
//   ResolveLogName           the log file's name from a given name, the program and a folder
//   LogBackupName            the n-th backup name of a log file (extension ".l<n>")
//   FormatLogLine            one log line as the mask and the options make it
//   TQVXLogHeader, LogHeaderText   the header block written at the top of a log
//   TQVXLogCommand, LogCommandOf   "#CR", "#Header", "#Line": commands instead of text
//   LogExceptionText         the log text of an exception and its sender
//   DefaultRegPath           "Software\Company\Title\Version\" for the settings
//   TQVXTimerSlots           the 250 identifiers $FD01..$FDFA of the application timers
//   BrushPatternPixel        which pixels of the 8 x 8 brush bitmap take the colour
//   PrevInstanceBlockName    the name of the previous-instance block of a program path
//   TQVXPrevInstanceBlock    the block's 16 bytes: four 32-bit little-endian words
#pragma once

#include <platform/base/Sets.h>
#include <platform/base/Strings.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qvx {

enum TQVXApplicationOption : std::uint8_t {
    aoAutoRealizePalette,
    aoMouseCtrlActive,
    aoLogAlwaysClear,
    aoLogException,
    aoLogHeader,
    aoLogNr,
    aoLogTime,
    aoLogDate
};
using TQVXApplicationOptions = TSet<TQVXApplicationOption, std::uint8_t>;

inline constexpr char16_t kQVXLogLineBreak[] = u"\r\n";

// The part after the last "\", "/" or ":".
String ExtractFileNamePart(StringView path);
// path with the extension of its file-name part (from its last ".") replaced by extension, or
// extension appended when the file name has no ".".
String ChangeFileExtension(StringView path, StringView extension);

// A blank given name stands for the program's path with the extension ".LOG"; any other gets
// ".LOG" appended when its file name has no extension or a blank one. With fixedPath the result
// is that candidate; otherwise it is prefixDirectory (which ends with its separator, or is empty
// when the system cannot name the folder) followed by the candidate's file name.
String ResolveLogName(StringView givenName, StringView programPath, bool fixedPath,
                      StringView prefixDirectory);

// The log name with its extension changed to ".l" and the index: log.l0, log.l1, ...
String LogBackupName(StringView logName, int index);

// One line (without its break) of a normal log value: the mask is read character by
// character, "#" adding the counter in five digits and ": " (aoLogNr), "t" " [time]"
// (aoLogTime), "d" " [date]" (aoLogDate), "l" the value; any other character adds nothing.
String FormatLogLine(StringView mask, TQVXApplicationOptions options, std::int32_t counter,
                     StringView time, StringView date, StringView value);

struct TQVXLogHeader {
    String Date;
    String Time;
    String Title;
    String ProgramPath;
    String Version;
    // The lines an OnHeaderWrite handler gave, as one text (each line ended by a break); none
    // when no handler is assigned.
    std::optional<String> HandlerText;
};

// The header block, every line ended by kQVXLogLineBreak: an empty line, "LogFile started:
// date time", "Application    : title", "Path/ExeName   : path", "Version        : version"
// (not for a blank version), the handler's text followed by one more break, 80 asterisks, an
// empty line and "Entries:".
String LogHeaderText(const TQVXLogHeader& header);

enum class TQVXLogCommand { None, EmptyLine, Header, Line };
// "#CR", "#Header" and "#Line" (exactly so) are commands; everything else is text.
TQVXLogCommand LogCommandOf(StringView value);

// "message, Address: 0012ABCD" (the address in as many hexadecimal digits as a pointer has);
// with a sender of a non-empty name "Class (Name: name): ..." before it, with any other sender
// "Class: ...". senderClass is empty when there is no sender.
String LogExceptionText(StringView senderClass, StringView senderName, StringView message,
                        std::uintptr_t address);

// "Software\" + Company + "\" (for a non-blank company) + the title (the program's path when
// the title is blank) + "\" + Version + "\" (for a non-blank version); each part gets its
// backslash only when it does not end with one already.
String DefaultRegPath(StringView company, StringView title, StringView programPath,
                      StringView version);

// The slot table of the application timers: slot s (1..250) is the identifier $FD00 + s.
class TQVXTimerSlots {
public:
    static constexpr int kCount = 250;
    static constexpr std::uint16_t kIdentBase = 0xFD00;

    // The lowest free slot at or above from; 0 when there is none.
    int LowestFree(int from = 1) const noexcept;
    bool Used(int slot) const noexcept;
    // Slots outside 1..250 are ignored.
    void Take(int slot) noexcept;
    void Release(int slot) noexcept;
    int UsedCount() const noexcept;

    static constexpr std::uint16_t IdentOf(int slot) noexcept {
        return static_cast<std::uint16_t>(kIdentBase + slot);
    }
    // The slot of an identifier this table hands out; 0 for any other identifier.
    static constexpr int SlotOf(std::uint16_t ident) noexcept {
        return ident > kIdentBase && ident <= kIdentBase + kCount ? ident - kIdentBase : 0;
    }

private:
    std::array<bool, kCount + 1> m_used{}; // index 0 unused: slots count from 1
};

// The brush bitmap is a checkerboard: the pixels whose x and y differ in parity take the
// colour, the others stay white.
constexpr bool BrushPatternPixel(int x, int y) noexcept {
    return ((x ^ y) & 1) != 0;
}

// "Local\QVXApplication." and 16 hexadecimal digits of a 64-bit FNV-1a hash of the upper-cased
// path: one name per program file in the logon session, whatever the case of the path. The
// hash only keeps the name short and distinct; it is no secret, so the sender still checks
// whose window it reaches.
String PrevInstanceBlockName(StringView programPath);

// The block the first instance writes: its module, its application window, its main form (0
// when none) and its monitor window. Window handles fit 32 bits on 64-bit Windows too.
struct TQVXPrevInstanceBlock {
    static constexpr std::size_t kSize = 16;
    std::uint32_t Instance = 0;
    std::uint32_t AppWindow = 0;
    std::uint32_t MainForm = 0;
    std::uint32_t MonitorWindow = 0;

    std::array<std::uint8_t, kSize> Encode() const noexcept;
    static TQVXPrevInstanceBlock Decode(const std::uint8_t* bytes) noexcept;
};

} // namespace qvx
