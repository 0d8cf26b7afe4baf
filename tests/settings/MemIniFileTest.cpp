/*
 * Tests TMemIniFile, which keeps an INI in memory and writes it to disk on UpdateFile. Also tests
 * TQVXMemIniFile, which adds loading from a stream, normalizing lines and renaming sections.
 * Content renders the whole in-memory text through GetStrings, so many checks compare exact lines,
 * including the empty line that closes each section. Load feeds raw bytes through a TMemoryStream,
 * and Utf16Bytes builds little-endian bytes for the encoding cases. SaveHookScope, PrepareCutFile
 * and ExpectOldValues share the setup and checks of the cut-save tests, where a hook or (off
 * Windows) a forked child under a file-size limit makes a save fail part-way.
 */
#include <settings/QVXIniCtrl.h>

#include <platform/base/Exceptions.h>
#include <platform/io/Streams.h>
#include <platform/text/Formats.h>

#include <gtest/gtest.h>

#include "FormatSettingsScope.h"
#include "ScratchFolder.h"

#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace qvx;
using qvxtest::ScratchFolder;

namespace {

// Copies entries in order, so lists compare and print as gtest vectors.
std::vector<String> Lines(const TStringList& list) {
    std::vector<String> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

// GetStrings yields the INI as file lines: [Main], then its key lines, then an empty line closing
// the section.
std::vector<String> Content(const TMemIniFile& ini) {
    TStringList list;
    ini.GetStrings(list);
    return Lines(list);
}

std::string Utf16Bytes(const String& text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The position goes back to 0 after writing; otherwise LoadFromStream would start at the end and
// see no bytes.
void Load(TQVXMemIniFile& ini, const std::string& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
    ini.LoadFromStream(stream);
}

// Puts a save hook in place for one test and the one before back afterwards.
class SaveHookScope {
public:
    // Installs the hook and keeps the one SetSaveWriteHook hands back. The destructor restores it
    // even when a test throws out of the scope.
    explicit SaveHookScope(TSaveWriteHook hook) : m_previous(SetSaveWriteHook(std::move(hook))) {}
    // Not copyable, so the previous hook is restored exactly once.
    SaveHookScope(const SaveHookScope&) = delete;
    SaveHookScope& operator=(const SaveHookScope&) = delete;
    ~SaveHookScope() { SetSaveWriteHook(std::move(m_previous)); }

private:
    TSaveWriteHook m_previous;
};

constexpr int kCutValues = 20;
// The byte count at which both the hook and the child's file-size limit stop a save.
constexpr std::int64_t kCutLimit = 65536;

String OldValue(int i) {
    return u"old value " + IntToStr(i);
}

// A file of kCutValues values, and a memory INI on it whose new content is far larger than
// kCutLimit.
std::string PrepareCutFile(const ScratchFolder& folder, TMemIniFile& ini) {
    // The short old values are saved first; those bytes are what a failed save must leave on disk.
    // The ini must be on cut.ini in folder, since that is the name read here.
    for (int i = 0; i < kCutValues; ++i)
        ini.WriteString(u"S", u"K" + IntToStr(i), OldValue(i));
    ini.UpdateFile();
    const std::string oldBytes = folder.ReadBytes("cut.ini");
    // 20 values of 8000 characters stay in memory only, far above kCutLimit in any encoding; the
    // save is left to the caller.
    for (int i = 0; i < kCutValues; ++i)
        ini.WriteString(u"S", u"K" + IntToStr(i), String(8000, u'n'));
    return oldBytes;
}

void ExpectOldValues(const ScratchFolder& folder, const std::string& oldBytes) {
    EXPECT_EQ(folder.ReadBytes("cut.ini"), oldBytes);
    // A fresh instance reads the file from disk, and "lost" would show a missing value.
    TMemIniFile reread(folder.File("cut.ini"));
    for (int i = 0; i < kCutValues; ++i)
        EXPECT_EQ(reread.ReadString(u"S", u"K" + IntToStr(i), u"lost"), OldValue(i));
    // The temporary file went with the failed save.
    const auto entries = std::distance(std::filesystem::directory_iterator(folder.Path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

} // namespace

TEST(MemIniFile, ASaveCutOffHalfWayLeavesTheOldFile) {
    ScratchFolder folder;
    TMemIniFile ini(folder.File("cut.ini"));
    const std::string oldBytes = PrepareCutFile(folder, ini);
    // Stays -1 if the hook never throws.
    std::int64_t cutAt = -1;
    {
        // Plays a disk that takes no more than kCutLimit bytes.
        SaveHookScope cut([&](std::int64_t written) {
            if (written >= kCutLimit) {
                cutAt = written;
                throw EIniFileException(u"The disk is full");
            }
        });
        // The hook's scope ends at the closing brace, so the retry below saves without it.
        EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    }
    EXPECT_GE(cutAt, kCutLimit); // cut after some pieces went out, not before the first
    ExpectOldValues(folder, oldBytes);

    // Without the cut the same save goes through whole.
    ini.UpdateFile();
    TMemIniFile reread(folder.File("cut.ini"));
    // K19, the last key, holds the full long value.
    EXPECT_EQ(reread.ReadString(u"S", u"K19", u""), String(8000, u'n'));
}

#ifndef _WIN32
// The same cut made by the system: a child process with a file-size limit saves.
TEST(MemIniFile, ASaveOverAFileSizeLimitLeavesTheOldFile) {
    ScratchFolder folder;
    TMemIniFile ini(folder.File("cut.ini"));
    const std::string oldBytes = PrepareCutFile(folder, ini);
    // The child inherits the ini with its unsaved long values and saves under the limit; the
    // parent only waits and then checks the file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write over the limit fails with EFBIG instead
        // Soft and hard limits are both kCutLimit bytes, for this child alone.
        const rlimit limit{static_cast<rlim_t>(kCutLimit), static_cast<rlim_t>(kCutLimit)};
        // Exit codes tell the parent the outcome: 3 means the limit was not set, 1 means the save
        // went through, 0 means EIniFileException, and 2 means any other exception. _exit skips
        // the test framework's cleanup in the child.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        try {
            ini.UpdateFile();
            ::_exit(1);
        } catch (const EIniFileException&) {
            ::_exit(0);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must end by exiting, not by being killed by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0); // the save failed, with the INI error
    // The same checks as for the hook cut: old bytes, old values, and no temporary file.
    ExpectOldValues(folder, oldBytes);
}
#endif

TEST(MemIniFile, ValuesSectionsAndTheFileForm) {
    // With an empty file name and no UpdateFile call, this test stays in memory.
    TMemIniFile ini(u"");
    ini.WriteString(u"Main", u"Name", u"Ω value");
    // The lowest 32-bit value, written as an expression because the literal 2147483648 is not an
    // int.
    ini.WriteInteger(u"Main", u"Count", -2147483647 - 1);
    ini.WriteBool(u"Main", u"On", true);
    ini.WriteFloat(u"Other", u"Ratio", 1.5);
    ini.WriteString(u"main", u"NAME", u"replaced"); // sections and keys ignore case
    EXPECT_EQ(ini.ReadString(u"MAIN", u"name", u"-"), u"replaced");
    EXPECT_EQ(ini.ReadInteger(u"Main", u"Count", 0), -2147483647 - 1);
    EXPECT_TRUE(ini.ReadBool(u"Main", u"On", false));
    EXPECT_EQ(ini.ReadFloat(u"Other", u"Ratio", 0), 1.5);
    EXPECT_EQ(ini.ReadString(u"Main", u"Missing", u"dflt"), u"dflt");
    EXPECT_EQ(ini.ReadString(u"Nowhere", u"Name", u"dflt"), u"dflt");
    // Section and key keep the spelling of their first write ([Main], Name) while the value is
    // replaced. True is stored as 1, 1.5 with a dot, and each section ends with an empty line.
    EXPECT_EQ(Content(ini), (std::vector<String>{u"[Main]", u"Name=replaced", u"Count=-2147483648",
                                                 u"On=1", u"", u"[Other]", u"Ratio=1.5", u""}));
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Main", u"Other"}));
    ini.ReadSection(u"Main", list);
    // Keys come back in write order.
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Name", u"Count", u"On"}));
    ini.ReadSectionValues(u"Other", list);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"Ratio=1.5"}));
    EXPECT_TRUE(ini.SectionExists(u"other"));
    EXPECT_TRUE(ini.ValueExists(u"Main", u"count"));
    ini.DeleteKey(u"Main", u"Count");
    ini.DeleteKey(u"Main", u"Count"); // a second time: nothing there, no failure
    EXPECT_FALSE(ini.ValueExists(u"Main", u"Count"));
    ini.EraseSection(u"Other");
    EXPECT_FALSE(ini.SectionExists(u"Other"));
    // Erasing the section takes its keys with it.
    EXPECT_FALSE(ini.ValueExists(u"Other", u"Ratio"));
}

TEST(MemIniFile, NumbersReadAsTheStorageReadsThem) {
    TMemIniFile ini(u"");
    struct Case {
        const char16_t* text;
        std::int32_t value; // 7 is the default: the text is not a number
    };
    // Blanks around digits are accepted, and $ and 0x mark hex. $FFFFFFFF wraps to -1 as 32 bits.
    // A value beyond 32 bits, a fraction, an empty text or a prefix without digits gives the
    // default.
    const Case cases[] = {
        {u"42", 42},        {u" -42 ", -42},    {u"$FF", 255},
        {u"0x10", 16},      {u"$FFFFFFFF", -1}, {u"2147483647", 2147483647},
        {u"2147483648", 7}, {u"1.5", 7},        {u"", 7},
        {u"abc", 7},        {u"$", 7},          {u"0x", 7},
        {u"$1FFFFFFFF", 7},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same key, so only the text under test is there.
        ini.WriteString(u"S", u"N", c.text);
        EXPECT_EQ(ini.ReadInteger(u"S", u"N", 7), c.value) << ToUtf8(c.text);
    }
    ini.WriteString(u"S", u"B", u"0");
    // "0" reads as false.
    EXPECT_FALSE(ini.ReadBool(u"S", u"B", true));
    ini.WriteString(u"S", u"B", u"yes");
    EXPECT_TRUE(ini.ReadBool(u"S", u"B", true)); // not a number: the default
    // Floats use "." whatever the process's settings say.
    TFormatSettings comma;
    comma.DecimalSeparator = u',';
    // The scope restores the process's format settings at the end of the test.
    const qvxtest::FormatSettingsScope scope(comma);
    ini.WriteFloat(u"S", u"F", 2.5);
    // Stored with a dot despite the comma setting.
    EXPECT_EQ(ini.ReadString(u"S", u"F", u""), u"2.5");
    EXPECT_EQ(ini.ReadFloat(u"S", u"F", 0), 2.5);
    ini.WriteString(u"S", u"F", u"2,5");
    // A comma is not taken as the decimal sign, even under these settings, so the default 9 comes
    // back.
    EXPECT_EQ(ini.ReadFloat(u"S", u"F", 9), 9);
}

TEST(MemIniFile, RefusesWhatTheFileFormCannotHold) {
    TMemIniFile ini(u"");
    struct Case {
        const char16_t* section;
        const char16_t* ident;
        const char16_t* value;
    };
    // Refused cases: "=" in a key, a key starting with [ or ;, and a CR or LF in a value, a
    // section or a key.
    const Case cases[] = {
        {u"S", u"a=b", u"v"},           {u"S", u"[a]", u"v"},  {u"S", u";note", u"v"},
        {u"S", u"K", u"line\r\nbreak"}, {u"S", u"K", u"lf\n"}, {u"S\n", u"K", u"v"},
        {u"S", u"K\r", u"v"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.ident, c.value), EIniFileException)
            << ToUtf8(c.ident);
    // The length 8 keeps the embedded null; built from the pointer alone, the string would end
    // before it.
    EXPECT_THROW(ini.WriteString(u"S", u"K", String(u"nul\0here", 8)), EIniFileException);
    // No refused write left anything behind, not even an empty section.
    EXPECT_TRUE(Content(ini).empty());
    // Blanks and "=" inside values are fine.
    ini.WriteString(u"S", u"K", u" a = b ");
    EXPECT_EQ(ini.ReadString(u"S", u"K", u""), u" a = b ");
}

TEST(MemIniFile, ReadsAFileAsThePlatformDoes) {
    ScratchFolder folder;
    folder.WriteBytes("in.ini", "stray=before any section\r\n"
                                "[Main]\r\n"
                                "Key = spaced \r\n"
                                "; a remark\r\n"
                                "\r\n"
                                "plain line\r\n"
                                "[Other]\n"
                                "A=1\n"
                                "[MAIN]\n"
                                "Late=joined\n"
                                "[Broken\n");
    TMemIniFile ini(folder.File("in.ini"));
    // The stray line before any section is dropped, as are the remark and the blank line. The line
    // without "=" is kept, [MAIN] joins [Main], and "[Broken", lacking its closing bracket, stays
    // a line of Main.
    EXPECT_EQ(Content(ini),
              (std::vector<String>{u"[Main]", u"Key = spaced ", u"plain line", u"Late=joined",
                                   u"[Broken", u"", u"[Other]", u"A=1", u""}));
    // No blanks are trimmed: the key is "Key ".
    EXPECT_EQ(ini.ReadString(u"Main", u"Key", u"-"), u"-");
    // The value keeps its leading blank too.
    EXPECT_EQ(ini.ReadString(u"Main", u"Key ", u"-"), u" spaced ");
    // The joined line is found through lowercase names.
    EXPECT_EQ(ini.ReadString(u"main", u"late", u"-"), u"joined");
    // A missing file is an empty INI.
    TMemIniFile missing(folder.File("none.ini"));
    EXPECT_TRUE(Content(missing).empty());
}

TEST(MemIniFile, EncodingsOfTheFile) {
    ScratchFolder folder;
    struct Case {
        TTextEncoding encoding;
        std::string bytes;
    };
    // Ansi writes no mark, while UTF-8 and UTF-16 start with their byte-order marks. In all three,
    // lines end in CRLF and an empty line closes the section.
    const Case cases[] = {
        {TTextEncoding::Ansi, "[S]\r\nK=caf\xE9 \x80\r\n\r\n"},
        {TTextEncoding::Utf8, "\xEF\xBB\xBF[S]\r\nK=caf\xC3\xA9 \xE2\x82\xAC\r\n\r\n"},
        {TTextEncoding::Utf16LE, Utf16Bytes(u"\uFEFF[S]\r\nK=café €\r\n\r\n")},
    };
    for (const auto& c : cases) {
        {
            // Inside a block, so the instance is gone before the bytes are read. Clear drops what
            // the previous case left in enc.ini and the constructor loaded.
            TMemIniFile ini(folder.File("enc.ini"), c.encoding);
            ini.Clear();
            ini.WriteString(u"S", u"K", u"café €");
            ini.UpdateFile();
        }
        EXPECT_EQ(folder.ReadBytes("enc.ini"), c.bytes) << static_cast<int>(c.encoding);
        // Read back by whatever encoding: the byte-order mark decides.
        TMemIniFile again(folder.File("enc.ini"), TTextEncoding::Ansi);
        EXPECT_EQ(again.ReadString(u"S", u"K", u""), u"café €");
    }
    // UTF-8 without a mark is read as the encoding says.
    folder.WriteBytes("plain.ini", "[S]\nK=\xC3\xA9\n");
    EXPECT_EQ(
        TMemIniFile(folder.File("plain.ini"), TTextEncoding::Utf8).ReadString(u"S", u"K", u""),
        u"é");
    // The same bytes read as Ansi give one character per byte: two characters where UTF-8 gives
    // one.
    EXPECT_EQ(
        TMemIniFile(folder.File("plain.ini"), TTextEncoding::Ansi).ReadString(u"S", u"K", u""),
        u"Ã©");
}

TEST(MemIniFile, AnAnsiFileRefusesWhatItCannotHold) {
    ScratchFolder folder;
    folder.WriteBytes("a.ini", "[S]\r\nK=old\r\n");
    TMemIniFile ini(folder.File("a.ini"));
    // Writing Ω succeeds in memory; only the save to the 8-bit file is refused, and the file keeps
    // its old bytes.
    ini.WriteString(u"S", u"K", u"Ω");
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    EXPECT_EQ(folder.ReadBytes("a.ini"), "[S]\r\nK=old\r\n");
}

TEST(MemIniFile, RenameAndReload) {
    ScratchFolder folder;
    folder.WriteBytes("a.ini", "[A]\nK=from a\n");
    folder.WriteBytes("b.ini", "[B]\nK=from b\n");
    TMemIniFile ini(folder.File("a.ini"));
    // With false, only the name changes, and the content loaded from a.ini stays.
    ini.Rename(folder.File("b.ini"), false);
    EXPECT_EQ(ini.GetFileName(), folder.File("b.ini"));
    EXPECT_EQ(ini.ReadString(u"A", u"K", u""), u"from a");
    // With true, the content is reloaded from b.ini, so [A] is gone.
    ini.Rename(folder.File("b.ini"), true);
    EXPECT_EQ(ini.ReadString(u"A", u"K", u"-"), u"-");
    EXPECT_EQ(ini.ReadString(u"B", u"K", u""), u"from b");
}

TEST(QVXMemIniFile, LoadFromStreamReplacesTheContent) {
    TQVXMemIniFile ini(u"");
    ini.WriteString(u"Old", u"K", u"v");
    // A load replaces the content, so [Old] is gone; the mark makes the bytes read as UTF-8.
    Load(ini, "\xEF\xBB\xBF[New]\r\nK=\xE2\x82\xAC\r\n");
    EXPECT_EQ(Content(ini), (std::vector<String>{u"[New]", u"K=€", u""}));
    // Without a mark, the bytes are read as 8-bit text.
    Load(ini, "[Ansi]\nK=\x80\n");
    EXPECT_EQ(ini.ReadString(u"Ansi", u"K", u""), u"€");
    // An empty stream leaves an empty INI.
    Load(ini, "");
    EXPECT_TRUE(Content(ini).empty());
}

TEST(QVXMemIniFile, NormalizeTable) {
    struct Case {
        const char16_t* remToken;
        bool trimValue;
        std::vector<String> expected;
    };
    // A header with a remark is no header to the parser: it stays a line of the section before.
    const std::string input = "[First]\r\n"
                              "A=1\r\n"
                              "[Main] ; the main section\r\n"
                              "Color=red ; a remark\r\n"
                              "  Size  =  10  \r\n"
                              "  ; only a remark\r\n"
                              "Note;here=value\r\n"
                              "Empty=\r\n"
                              "Tail=x;\r\n";
    // With ";", the remark is cut from the header and the values. [Main] then becomes its own
    // section, hence the empty line after A=1. The remark-only line goes, and Note;here= loses its
    // value. With trimValue false, blanks stay, so "Color=red " keeps the blank before the cut. An
    // empty or "#" token cuts nothing. The Size key loses its blanks in all four cases.
    const Case cases[] = {
        {u";",
         true,
         {u"[First]", u"A=1", u"", u"[Main]", u"Color=red", u"Size=10", u"Note;here=", u"Empty=",
          u"Tail=x", u""}},
        {u";",
         false,
         {u"[First]", u"A=1", u"", u"[Main]", u"Color=red ", u"Size=  10  ", u"Note;here=",
          u"Empty=", u"Tail=x", u""}},
        {u"",
         true,
         {u"[First]", u"A=1", u"[Main] ; the main section", u"Color=red ; a remark", u"Size=10",
          u"  ; only a remark", u"Note;here=value", u"Empty=", u"Tail=x;", u""}},
        {u"#",
         false,
         {u"[First]", u"A=1", u"[Main] ; the main section", u"Color=red ; a remark", u"Size=  10  ",
          u"  ; only a remark", u"Note;here=value", u"Empty=", u"Tail=x;", u""}},
    };
    for (const auto& c : cases) {
        TQVXMemIniFile ini(u"");
        Load(ini, input);
        ini.Normalize(c.remToken, c.trimValue);
        EXPECT_EQ(Content(ini), c.expected) << ToUtf8(c.remToken) << c.trimValue;
    }
    TQVXMemIniFile ini(u"");
    Load(ini, "[Main]\n  Key  =  v  ;x\n");
    ini.Normalize(u";", true);
    // After normalizing, the blank-padded key is found as Key, and its value is v without blanks
    // or remark.
    EXPECT_EQ(ini.ReadString(u"Main", u"Key", u""), u"v");
}

TEST(QVXMemIniFile, RenameSection) {
    TQVXMemIniFile ini(u"");
    Load(ini, "[Main]\nA=1\n[Other]\nB=2\n");
    // Lookup ignores case, so "main" finds [Main].
    ini.RenameSection(u"main", u"Renamed");
    EXPECT_EQ(Content(ini),
              (std::vector<String>{u"[Renamed]", u"A=1", u"", u"[Other]", u"B=2", u""}));
    // Renaming a missing section changes nothing and throws nothing.
    ini.RenameSection(u"Missing", u"X");
    EXPECT_EQ(Content(ini),
              (std::vector<String>{u"[Renamed]", u"A=1", u"", u"[Other]", u"B=2", u""}));
    // Renaming onto an existing section joins the two.
    ini.RenameSection(u"Other", u"renamed");
    // The joined section keeps its existing spelling and takes B=2 after A=1, and [Other] is gone.
    EXPECT_EQ(Content(ini), (std::vector<String>{u"[Renamed]", u"A=1", u"B=2", u""}));
}
