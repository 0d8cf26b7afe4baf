// Feeds arbitrary bytes to the memory INI's stream loading: nothing may fail, the content it
// keeps is the same when written out and read again (before and after remark cleanup and
// renaming), every listed section exists, and a value written afterwards reads back.
#include <settings/QVXIniCtrl.h>

#include <platform/io/Streams.h>

#include <cstdint>
#include <cstdlib>

using namespace qvx;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void CheckStable(const TQVXMemIniFile& ini) {
    TStringList first;
    ini.GetStrings(first);
    TQVXMemIniFile copy(u"");
    copy.SetStrings(first);
    TStringList second;
    copy.GetStrings(second);
    Check(first.Equals(second));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    TQVXMemIniFile ini(u"");
    ini.LoadFromStream(stream);
    CheckStable(ini);

    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        Check(ini.SectionExists(sections[i]));
        TStringList keys;
        ini.ReadSection(sections[i], keys);
        for (int k = 0; k < keys.Count(); ++k)
            Check(ini.ValueExists(sections[i], keys[k]));
    }

    static const char16_t* const tokens[] = {u";", u"#", u"", u"//"};
    ini.Normalize(tokens[size % 4], (size / 4) % 2 == 0);
    CheckStable(ini);
    if (sections.Count() > 0)
        ini.RenameSection(sections[0], u"Renamed");
    CheckStable(ini);

    ini.WriteString(u"Fuzz", u"Key", u"value");
    Check(ini.ReadString(u"Fuzz", u"Key", u"") == u"value");
    return 0;
}
