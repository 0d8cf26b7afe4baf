// Sections of named values in INI form.
//
//   EIniFileException   a value the storage cannot hold, or a file that cannot be written
//   TTextEncoding       how a memory INI's file is written: ANSI (Windows-1252), UTF-8 or
//                       UTF-16LE (the last two with a byte-order mark)
//   TCustomIniFile      what every INI-like storage offers: strings, integers, Booleans and
//                       floats by section and name, section and key lists, deletion, tests
//   TMemIniFile         the sections in memory: read from its file when that exists,
//                       written back by UpdateFile (portable)
//   TIniFile            one INI file, read and changed by this library (Windows only)
//   SaveFileReplacing   writes a file so that a save cut off half-way leaves the old one whole
//   SetSaveWriteHook    a seam through which tests cut a save off
//
// Integers are written in decimal and read in decimal or hexadecimal ("$", "0x"); Booleans
// as "1" and "0"; floats in the general float format with "." whatever the locale. A text
// that cannot be read as the asked type gives the default.
#pragma once

#include <platform/base/Classes.h>
#include <platform/base/Exceptions.h>
#include <platform/base/Strings.h>
#include <platform/text/StringList.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace qvx {

QVX_DECLARE_EXCEPTION(EIniFileException, Exception);

enum class TTextEncoding { Ansi, Utf8, Utf16LE };

class TCustomIniFile : public TObject {
public:
    QVX_CLASS_NAME(TCustomIniFile)
    explicit TCustomIniFile(String fileName) : m_fileName(std::move(fileName)) {}

    const String& GetFileName() const noexcept { return m_fileName; }

    virtual String ReadString(const String& section, const String& ident,
                              const String& defaultValue) = 0;
    virtual void WriteString(const String& section, const String& ident, const String& value) = 0;
    virtual std::int32_t ReadInteger(const String& section, const String& ident,
                                     std::int32_t defaultValue);
    virtual void WriteInteger(const String& section, const String& ident, std::int32_t value);
    virtual bool ReadBool(const String& section, const String& ident, bool defaultValue);
    virtual void WriteBool(const String& section, const String& ident, bool value);
    virtual double ReadFloat(const String& section, const String& ident, double defaultValue);
    virtual void WriteFloat(const String& section, const String& ident, double value);

    // Each replaces the list's lines (inside one update of the list).
    // The names of the section's keys, in stored order.
    virtual void ReadSection(const String& section, TStringList& strings) = 0;
    // The names of the sections, in stored order.
    virtual void ReadSections(TStringList& strings) = 0;
    // name=value for each key of the section.
    virtual void ReadSectionValues(const String& section, TStringList& strings);

    virtual void EraseSection(const String& section) = 0;
    virtual void DeleteKey(const String& section, const String& ident) = 0;
    // Writes what is held back (a memory INI's content, the system's cached profile).
    virtual void UpdateFile() = 0;

    virtual bool SectionExists(const String& section);
    virtual bool ValueExists(const String& section, const String& ident);

protected:
    void SetFileNameValue(const String& fileName) { m_fileName = fileName; }

private:
    String m_fileName;
};

// Sections and keys are found case-insensitively; a key keeps the spelling it was first written
// with. The file form: "[Section]" lines, each
// followed by its name=value lines and an empty line. Reading a file keeps lines as they are
// (no blanks are trimmed; a header is a line that starts with "[" and ends with "]"), drops
// empty lines, lines starting with ";" and lines before the first header, and joins the lines
// of a section that appears twice.
class TMemIniFile : public TCustomIniFile {
public:
    QVX_CLASS_NAME(TMemIniFile)
    // Reads the file when it exists (a byte-order mark decides its encoding, else encoding
    // does); a file that exists but cannot be read raises.
    explicit TMemIniFile(const String& fileName, TTextEncoding encoding = TTextEncoding::Ansi);

    TTextEncoding GetEncoding() const noexcept { return m_encoding; }

    String ReadString(const String& section, const String& ident,
                      const String& defaultValue) override;
    // Names with "=", or that start with "[" or ";", and texts with line breaks cannot be held
    // in the file form: they raise EIniFileException.
    void WriteString(const String& section, const String& ident, const String& value) override;
    void ReadSection(const String& section, TStringList& strings) override;
    void ReadSections(TStringList& strings) override;
    void ReadSectionValues(const String& section, TStringList& strings) override;
    // Removes the section with its keys.
    void EraseSection(const String& section) override;
    void DeleteKey(const String& section, const String& ident) override;
    // Writes the content to the file in the encoding, through SaveFileReplacing. ANSI text
    // that holds a character the code page lacks raises EIniFileException and leaves the file
    // alone.
    void UpdateFile() override;
    bool SectionExists(const String& section) override;
    bool ValueExists(const String& section, const String& ident) override;

    // Drops every section.
    void Clear();
    // The content in file form, one line per entry.
    void GetStrings(TStringList& list) const;
    // Replaces the content with the lines, read as a file is read.
    void SetStrings(const TStringList& list);
    // Changes the file name; with reload, the content is read again from the new file.
    void Rename(const String& fileName, bool reload);

private:
    struct Section {
        String Name;
        TStringList Lines;
    };
    Section* FindSection(StringView name);
    const Section* FindSection(StringView name) const;
    Section& AddSection(const String& name);
    void LoadValues();

    std::vector<std::unique_ptr<Section>> m_sections;
    TTextEncoding m_encoding;
};

// Makes bytes the whole content of fileName so that a save cut off at any point (a full disk, a
// file-size limit, a killed process) leaves either the old file or the new one, never a mix:
// the bytes go into a temporary file beside it, are flushed to the disk, and the temporary
// file then takes the old one's place in one step. Raises EIniFileException when any step
// fails; the temporary file is removed then and the old file is untouched.
void SaveFileReplacing(const String& fileName, std::string_view bytes);

// Called before each piece SaveFileReplacing writes to its temporary file, with the number of
// bytes written so far. A hook that throws cuts the save off there, as a full disk would;
// tests use it. Returns the hook in place before; an empty hook takes it out.
using TSaveWriteHook = std::function<void(std::int64_t written)>;
TSaveWriteHook SetSaveWriteHook(TSaveWriteHook hook);

// How INI storages read integers: decimal, or hexadecimal after "$" or "0x", with an optional
// sign and surrounding blanks; the value must fit 32 bits (hexadecimal up to FFFFFFFF, taken as
// its bit pattern).
bool TryIniTextToInt(StringView s, std::int32_t& value);

// Raises EIniFileException unless the section name, key name and value can be held in the
// INI text form.
void CheckIniText(const String& section, const String& ident, const String& value);

#ifdef _WIN32
// One INI file, read as the system's profile functions read it (blanks around names and values
// do not count, one pair of matching quotes around a value is dropped, ";" starts a remark) and
// changed line by line, so remarks and the order of lines stay. Every change saves the whole
// file through SaveFileReplacing: a cut-off save leaves the old file. Values come back exactly
// as written: one whose ends hold blanks or quotes is written in double quotes. Text that the
// file's encoding cannot hold is refused: a file that starts with a UTF-16 or UTF-8 byte-order
// mark holds any text, other files (new ones too) only what the ANSI code page holds.
class TIniFile : public TCustomIniFile {
public:
    QVX_CLASS_NAME(TIniFile)
    explicit TIniFile(const String& fileName) : TCustomIniFile(fileName) {}

    String ReadString(const String& section, const String& ident,
                      const String& defaultValue) override;
    void WriteString(const String& section, const String& ident, const String& value) override;
    void ReadSection(const String& section, TStringList& strings) override;
    void ReadSections(TStringList& strings) override;
    void EraseSection(const String& section) override;
    void DeleteKey(const String& section, const String& ident) override;
    void UpdateFile() override;
};
#endif

} // namespace qvx
