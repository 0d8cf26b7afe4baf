/*
 * Turns a tag's attribute text into a string list of "name=value" lines, reads attributes back by
 * name, converts values to integers and Booleans, and changes case with a quick path for ASCII.
 * QVXHTMLReadAttributes scans one character at a time and tracks whether it is inside quotes. It
 * hands each finished token to AddToken, which also numbers the positional tokens.
 * QVXHTMLAttribute then finds the first line whose name matches by SameName and unquotes its
 * value, and QVXHTMLAttributeInt passes that value on to the integer conversion.
 */
#include <html/QVXHTMLAttributes.h>

#include <core/QVXStrings.h>
#include <platform/base/Exceptions.h>

namespace qvx {

namespace {

// Empty tokens, such as those between two spaces in a row, add nothing and use no positional
// number. Only tokens without "=" are counted, so `x=1 y` gives "x=1" and "p1=y".
void AddToken(TStringList& list, const String& token, int& positional) {
    if (token.empty())
        return;
    const std::size_t equals = token.find(u'=');
    if (equals == String::npos) {
        ++positional;
        // Built piece by piece: GCC 12 warns wrongly (-Wrestrict) about literal + string.
        String line(1, u'p');
        line += IntToStr(positional);
        line += u'=';
        line += token;
        list.Add(line);
        return;
    }
    // The split is at the first "=", so `a=b=c` gives the name "a" and the value "b=c".
    const String name = QVXHTMLLower(TrimCtl(StringView(token).substr(0, equals)));
    const String value = TrimCtl(StringView(token).substr(equals + 1));
    list.Add(name + u"=" + value);
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsAscii(StringView text) {
    for (const char16_t c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

char16_t AsciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Compared as SameText does.
bool SameName(StringView a, StringView b) {
    // Names of different lengths never match on either path.
    if (a.size() != b.size())
        return false;
    if (IsAscii(a) && IsAscii(b)) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
                return false;
        }
        return true;
    }
    return SameText(a, b);
}

} // namespace

// Example: `checked a="x  y">` from position 0 gives "p1=checked" and `a="x y"`, and position ends
// on the ">". When position is already at or past the end, the list is empty and position is left
// as it was.
std::unique_ptr<TStringList> QVXHTMLReadAttributes(StringView text, std::size_t& position) {
    auto list = std::make_unique<TStringList>();
    int positional = 0;
    String token;
    char16_t quote = 0;
    std::size_t i = position;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            // Only the token's last character is checked, so a run of spaces inside quotes keeps
            // just its first space. Outside quotes a space ends the token instead.
            if (c == u' ' && !token.empty() && token.back() == u' ')
                continue;
            token += c;
            continue;
        }
        if (c == u'>')
            break;
        if (c == u' ') {
            AddToken(*list, token, positional);
            token.clear();
            continue;
        }
        // The opening quote is kept in the token. Inside quotes the matching closing quote is kept
        // too, for QVXHTMLUnquote to strip later.
        if (c == u'"' || c == u'\'')
            quote = c;
        token += c;
    }
    // Flushes the last token, which has no space after it. Text with no ">" still yields that
    // token, and position ends on text.size().
    AddToken(*list, token, positional);
    position = i;
    return list;
}

String QVXHTMLUnquote(StringView value) {
    // Only the first character decides: `'abc"` becomes `abc"`, and a lone `"` becomes empty.
    if (value.empty() || (value.front() != u'"' && value.front() != u'\''))
        return String(value);
    const char16_t quote = value.front();
    value.remove_prefix(1);
    if (!value.empty() && value.back() == quote)
        value.remove_suffix(1);
    return String(value);
}

// Positional tokens are stored as "pN=token", so asking for "p1" returns the first positional
// token. When a name appears more than once, the first line wins.
String QVXHTMLAttribute(const TStringList* params, StringView name) {
    if (params == nullptr)
        return String();
    // The reader lowers the names already; a list an event handler made may hold any case.
    for (int i = 0; i < params->Count(); ++i) {
        const StringView line = params->Get(i);
        const std::size_t equals = line.find(u'=');
        if (equals == StringView::npos)
            continue;
        if (SameName(line.substr(0, equals), name))
            return QVXHTMLUnquote(line.substr(equals + 1));
    }
    return String();
}

std::int32_t QVXHTMLReadInt(StringView text, std::int32_t defaultValue) {
    return StrToIntDef(text, defaultValue);
}

std::int32_t QVXHTMLAttributeInt(const TStringList* params, StringView name,
                                 std::int32_t defaultValue) {
    return QVXHTMLReadInt(QVXHTMLAttribute(params, name), defaultValue);
}

String QVXHTMLLower(StringView text) {
    if (!IsAscii(text))
        return LowerText(text);
    String lower(text);
    for (char16_t& c : lower)
        c = AsciiLower(c);
    return lower;
}

String QVXHTMLUpper(StringView text) {
    if (!IsAscii(text))
        return UpperText(text);
    String upper(text);
    for (char16_t& c : upper)
        c = AsciiUpper(c);
    return upper;
}

// Examples: "1.5e3" and "-2" are true, while "0.0" and "0e5" are false, because the exponent never
// affects nonZero. "1e", "." and "e5" raise.
bool QVXHTMLStrToBool(StringView text) {
    const String trimmed = TrimCtl(text);
    if (SameText(trimmed, u"True"))
        return true;
    if (SameText(trimmed, u"False"))
        return false;
    // A decimal number: sign, digits with an optional fraction, an optional exponent.
    std::size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        ++i;
    bool digits = false;
    bool nonZero = false;
    for (; i < trimmed.size() && IsDigit(trimmed[i]); ++i) {
        digits = true;
        nonZero = nonZero || trimmed[i] != u'0';
    }
    if (i < trimmed.size() && trimmed[i] == u'.') {
        for (++i; i < trimmed.size() && IsDigit(trimmed[i]); ++i) {
            digits = true;
            nonZero = nonZero || trimmed[i] != u'0';
        }
    }
    if (digits && i < trimmed.size() && (trimmed[i] == u'e' || trimmed[i] == u'E')) {
        std::size_t j = i + 1;
        if (j < trimmed.size() && (trimmed[j] == u'+' || trimmed[j] == u'-'))
            ++j;
        const std::size_t exponentStart = j;
        while (j < trimmed.size() && IsDigit(trimmed[j]))
            ++j;
        // If no digits follow the "e", i is set one past the end, so the check below always fails
        // and raises.
        i = j > exponentStart ? j : trimmed.size() + 1;
    }
    if (!digits || i != trimmed.size())
        throw EConvertError(u"'" + String(text) + u"' is not a valid boolean value");
    return nonZero;
}

} // namespace qvx
