// The portable part of QVXIniCtrl: the memory INI.
#include <settings/QVXIniCtrl.h>

namespace qvx {

namespace {

// Rebuilds one line as name=value with the name trimmed. For "Key = val ;c" with remToken ";" the
// equals sign is at 4 and the remark at 10, so the value is " val " ("val" with trimValue) and the
// result is "Key=val". A line without "=" is kept whole, or cut at the remark and trimmed.
String NormalizedLine(const String& line, const String& remToken, bool trimValue) {
    const std::size_t equals = line.find(u'=');
    const std::size_t remark = remToken.empty() ? String::npos : line.find(remToken);
    if (equals == String::npos)
        return remark == String::npos ? line : TrimControls(StringView(line).substr(0, remark));
    // A remark that starts before the value leaves the value empty.
    String value;
    if (remark == String::npos)
        value = line.substr(equals + 1);
    else if (remark > equals)
        value = line.substr(equals + 1, remark - equals - 1);
    if (trimValue)
        value = TrimControls(value);
    return TrimControls(StringView(line).substr(0, equals)) + u"=" + value;
}

} // namespace

TQVXMemIniFile::~TQVXMemIniFile() {
    Clear();
}

void TQVXMemIniFile::LoadFromStream(TStream& stream) {
    Clear();
    TStringList lines;
    lines.LoadFromStream(stream);
    SetStrings(lines);
}

// Takes the content as lines, rewrites each through NormalizedLine, then empties the file and
// parses the rewritten lines back in.
void TQVXMemIniFile::Normalize(const String& remToken, bool trimValue) {
    TStringList lines;
    GetStrings(lines);
    TStringList normalized;
    for (int i = 0; i < lines.Count(); ++i)
        normalized.Add(NormalizedLine(lines[i], remToken, trimValue));
    Clear();
    SetStrings(normalized);
}

void TQVXMemIniFile::RenameSection(const String& oldName, const String& newName) {
    TStringList lines;
    GetStrings(lines);
    // IndexOf compares case-insensitively on a new list, and only the first matching header is
    // renamed.
    const int index = lines.IndexOf(u"[" + oldName + u"]");
    if (index < 0)
        return;
    lines.Put(index, u"[" + newName + u"]");
    SetStrings(lines);
}

} // namespace qvx
