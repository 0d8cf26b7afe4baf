/*
 * Converts between TDateTime values and calendar fields, and formats and reads dates, times and
 * floating point numbers by the tokens and separators of a TFormatSettings. A TDateTime counts
 * days from 1899-12-30 in its whole part and the time of day in its fraction. SplitDateTime first
 * rounds it to milliseconds, and the calendar functions and TDateFormatter decode from that split.
 * Reading goes through a TScanner cursor: ScanDate and ScanTime take their numbers, and the order
 * of day, month and year comes from ShortDateFormat. FormatSettings is one shared object, built on
 * first use from the user's locale on Windows and from the invariant settings elsewhere.
 */
#include <platform/text/Formats.h>

#include <platform/base/Exceptions.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qvx {

namespace {

// 24 * 60 * 60 * 1000.
constexpr std::int64_t kMSecsPerDay = 86400000;
// 1899-12-30, day 0 of TDateTime, counted in days from 1970-01-01.
constexpr std::int64_t kEpochUnixDays = -25569;

// These tables hold fixed English names, not locale names. The month tables are indexed by month -
// 1 and the day tables by day of week, with Sunday at 0.
constexpr std::array<const char16_t*, 12> kShortMonthNames = {
    u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr std::array<const char16_t*, 12> kLongMonthNames = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr std::array<const char16_t*, 7> kShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed",
                                                           u"Thu", u"Fri", u"Sat"};
constexpr std::array<const char16_t*, 7> kLongDayNames = {
    u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

bool IsLeapYear(int year) {
    // 1900 is not a leap year, 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    // month must lie in 1..12; TryEncodeDate checks it before calling.
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Proleptic Gregorian days from 1970-01-01 and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Counts years from March so the leap day falls last. DaysFromCivil(1970, 1, 1) is 0 and
    // DaysFromCivil(1969, 12, 31) is -1.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    // The inverse of DaysFromCivil, so CivilFromDays(0) gives 1970-01-01. Negative days are
    // handled by the era shift.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// The value rounded to whole milliseconds, split the way the platform splits it: the days
// truncated towards zero, the time of day as the absolute remainder.
void SplitDateTime(TDateTime value, std::int64_t& days, std::int64_t& msecs) {
    // Rounding before the split makes a value a hair below midnight count as the next day. For
    // example, -1.25 gives a total of -108000000, so days is -1 and msecs is 21600000 (6:00).
    const auto total = static_cast<std::int64_t>(std::llround(value * kMSecsPerDay));
    days = total / kMSecsPerDay;
    msecs = std::llabs(total) % kMSecsPerDay;
}

String Digits(int value, int width) {
    // The magnitude is taken in 64 bits so that the lowest int does not overflow when negated.
    // Digits(7, 2) gives "07" and Digits(-5, 3) gives "-005"; a width of 0 or 1 adds no zeros.
    String text = IntToStr(value < 0 ? -static_cast<std::int64_t>(value) : value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), u'0');
    return value < 0 ? u"-" + text : text;
}

char16_t Upper(char16_t c) {
    // Only ASCII letters change, so the token matching below is ASCII-only.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

bool StartsWithText(StringView s, std::size_t at, StringView prefix) {
    // at must not exceed s.size(). An empty prefix never matches, and the comparison ignores case.
    return !prefix.empty() && s.size() - at >= prefix.size() &&
           SameText(s.substr(at, prefix.size()), prefix);
}

[[noreturn]] void RaiseConvert(StringView s, const char16_t* what) {
    throw EConvertError(u"'" + String(s) + u"' is not a valid " + what);
}

// --- date and time formatting ----------------------------------------------------------------

class TDateFormatter {
public:
    // Decodes the value once, so every token of the format reads the same fields. m_hasTime is
    // false only at exactly midnight after rounding.
    TDateFormatter(TDateTime value, const TFormatSettings& settings) : m_settings(settings) {
        std::int64_t days = 0;
        std::int64_t msecs = 0;
        SplitDateTime(value, days, msecs);
        m_hasTime = msecs != 0;
        CivilFromDays(days + kEpochUnixDays, m_year, m_month, m_day);
        // 1970-01-01 was a Thursday.
        m_dayOfWeek = static_cast<int>(((days + kEpochUnixDays + 4) % 7 + 7) % 7);
        m_hour = static_cast<int>(msecs / 3600000);
        m_minute = static_cast<int>(msecs / 60000 % 60);
        m_second = static_cast<int>(msecs / 1000 % 60);
        m_msec = static_cast<int>(msecs % 1000);
    }

    String Format(StringView format, int depth = 0) {
        String out;
        // Nested formats (c, ddddd, t, tt) cannot recurse further than this.
        if (depth > 2)
            return out;
        // The AM/PM marker is looked for in the whole format first, so an h token written before
        // the marker already uses the 12-hour clock.
        const bool twelveHour = HasAmPm(format);
        bool lastWasHour = false;
        std::size_t i = 0;
        while (i < format.size()) {
            const char16_t c = format[i];
            const char16_t u = Upper(c);
            // Runs are counted without regard to case, so "dD" is read as dd.
            const std::size_t run = RunLength(format, i);
            // Quoted text is copied without its quotes. A quote that is never closed takes the
            // rest of the format.
            if (c == u'"' || c == u'\'') {
                const std::size_t end = format.find(c, i + 1);
                const std::size_t stop = end == StringView::npos ? format.size() : end;
                out += format.substr(i + 1, stop - i - 1);
                i = stop == format.size() ? stop : stop + 1;
                continue;
            }
            switch (u) {
            case u'D':
                // d and dd give the day number, ddd and dddd give the day name, and five or more
                // give the whole ShortDateFormat.
                if (run <= 2)
                    out += Digits(m_day, static_cast<int>(run));
                else if (run == 3)
                    out += kShortDayNames[static_cast<std::size_t>(m_dayOfWeek)];
                else if (run == 4)
                    out += kLongDayNames[static_cast<std::size_t>(m_dayOfWeek)];
                else
                    out += Format(m_settings.ShortDateFormat, depth + 1);
                i += run;
                lastWasHour = false;
                continue;
            case u'M':
                // Letter tokens clear lastWasHour, but separators, quotes and other characters do
                // not, so in "h:mm" the mm after h gives minutes. mmm and longer always give month
                // names.
                if (lastWasHour && run <= 2)
                    out += Digits(m_minute, static_cast<int>(run));
                else if (run <= 2)
                    out += Digits(m_month, static_cast<int>(run));
                else if (run == 3)
                    out += kShortMonthNames[static_cast<std::size_t>(m_month - 1)];
                else
                    out += kLongMonthNames[static_cast<std::size_t>(m_month - 1)];
                i += run;
                lastWasHour = false;
                continue;
            case u'Y':
                // yy gives the last two digits; three or more letters give the year padded to
                // four.
                out += run <= 2 ? Digits(m_year % 100, 2) : Digits(m_year, 4);
                i += run;
                lastWasHour = false;
                continue;
            case u'H': {
                int hour = m_hour;
                // In 12-hour form 0 shows as 12 and 13 as 1.
                if (twelveHour) {
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                out += Digits(hour, run >= 2 ? 2 : 1);
                i += run;
                lastWasHour = true;
                continue;
            }
            case u'N':
                out += Digits(m_minute, run >= 2 ? 2 : 1);
                i += run;
                lastWasHour = false;
                continue;
            case u'S':
                out += Digits(m_second, run >= 2 ? 2 : 1);
                i += run;
                lastWasHour = false;
                continue;
            case u'Z':
                // z and zz give the milliseconds unpadded; three or more give them padded to three
                // digits.
                out += Digits(m_msec, run >= 3 ? 3 : 1);
                i += run;
                lastWasHour = false;
                continue;
            case u'T':
                // Any run of t gives the whole LongTimeFormat.
                out += Format(m_settings.LongTimeFormat, depth + 1);
                i += run;
                lastWasHour = false;
                continue;
            case u'C':
                out += Format(m_settings.ShortDateFormat, depth + 1);
                // c always writes the date, and adds a blank and the time only when the value is
                // not exactly midnight.
                if (m_hasTime)
                    out += u' ' + Format(m_settings.LongTimeFormat, depth + 1);
                i += run;
                lastWasHour = false;
                continue;
            case u'A': {
                // An 'a' that does not begin a marker falls through and is copied as it is.
                const std::size_t used = AmPmToken(format, i, out);
                if (used > 0) {
                    i += used;
                    lastWasHour = false;
                    continue;
                }
                break;
            }
            // The separator tokens are replaced by the settings' characters. Each run character is
            // handled one at a time, so "//" gives two separators.
            case u'/':
                out += m_settings.DateSeparator;
                ++i;
                continue;
            case u':':
                out += m_settings.TimeSeparator;
                ++i;
                continue;
            default:
                break;
            }
            out += c;
            ++i;
        }
        return out;
    }

private:
    static std::size_t RunLength(StringView format, std::size_t at) {
        std::size_t end = at + 1;
        // At least 1, since the character at at starts the run.
        while (end < format.size() && Upper(format[end]) == Upper(format[at]))
            ++end;
        return end - at;
    }

    static bool HasAmPm(StringView format) {
        for (std::size_t i = 0; i < format.size(); ++i) {
            // Quoted text is passed over. An unclosed quote ends the search with no marker found.
            if (format[i] == u'"' || format[i] == u'\'') {
                const std::size_t end = format.find(format[i], i + 1);
                if (end == StringView::npos)
                    return false;
                i = end;
                continue;
            }
            if (StartsWithText(format, i, u"am/pm") || StartsWithText(format, i, u"a/p") ||
                StartsWithText(format, i, u"ampm"))
                return true;
        }
        return false;
    }

    // Writes the AM/PM token at format[at] and returns its length; 0 when there is none.
    std::size_t AmPmToken(StringView format, std::size_t at, String& out) const {
        const bool pm = m_hour >= 12;
        if (StartsWithText(format, at, u"am/pm")) {
            // The case of the output follows the token's first letter: "am/pm" gives "pm" and
            // "AM/PM" gives "PM". "ampm" uses the settings' strings whatever its case.
            const bool lower = format[at] == u'a';
            out += pm ? (lower ? u"pm" : u"PM") : (lower ? u"am" : u"AM");
            return 5;
        }
        if (StartsWithText(format, at, u"a/p")) {
            const bool lower = format[at] == u'a';
            out += pm ? (lower ? u'p' : u'P') : (lower ? u'a' : u'A');
            return 3;
        }
        if (StartsWithText(format, at, u"ampm")) {
            out += pm ? m_settings.TimePMString : m_settings.TimeAMString;
            return 4;
        }
        return 0;
    }

    // Only a reference is held, so the formatter must not outlive the settings; FormatDateTime
    // uses it for one call.
    const TFormatSettings& m_settings;
    bool m_hasTime = false;
    int m_year = 0, m_month = 0, m_day = 0, m_dayOfWeek = 0;
    int m_hour = 0, m_minute = 0, m_second = 0, m_msec = 0;
};

// --- date and time reading -------------------------------------------------------------------

enum class TDateOrder { MDY, DMY, YMD };

TDateOrder DateOrderOf(StringView format) {
    // The first of d, m or y outside quotes decides the order, and MDY is the default. For
    // example, "dd/mm/yyyy" gives DMY and "yyyy-mm-dd" gives YMD.
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c == u'"' || c == u'\'') {
            const std::size_t end = format.find(c, i + 1);
            if (end == StringView::npos)
                break;
            i = end;
            continue;
        }
        switch (Upper(c)) {
        case u'D':
            return TDateOrder::DMY;
        case u'M':
            return TDateOrder::MDY;
        case u'Y':
            return TDateOrder::YMD;
        default:
            break;
        }
    }
    return TDateOrder::MDY;
}

// A cursor over the text. Each item skips blanks first, but only spaces, not tabs.
class TScanner {
public:
    explicit TScanner(StringView text) : m_text(text) {}

    void SkipBlanks() {
        while (m_at < m_text.size() && m_text[m_at] == u' ')
            ++m_at;
    }
    bool AtEnd() const { return m_at >= m_text.size(); }
    std::size_t Position() const { return m_at; }
    void SetPosition(std::size_t at) { m_at = at; }

    // Up to nine decimal digits after optional blanks.
    bool Number(int& value, int& digits) {
        SkipBlanks();
        value = 0;
        digits = 0;
        // The nine-digit cap keeps the value below 2^31. A tenth digit fails, leaving the cursor
        // after the ninth.
        while (m_at < m_text.size() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9') {
            if (digits == 9)
                return false;
            value = value * 10 + (m_text[m_at] - u'0');
            ++digits;
            ++m_at;
        }
        return digits > 0;
    }

    bool Char(char16_t c) {
        SkipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool Text(StringView text) {
        SkipBlanks();
        if (StartsWithText(m_text, m_at, text)) {
            m_at += text.size();
            return true;
        }
        return false;
    }

private:
    StringView m_text;
    std::size_t m_at = 0;
};

bool ScanDate(TScanner& scan, const TFormatSettings& settings, TDateTime& date) {
    int n[3] = {};
    int lengths[3] = {};
    // A date is two or three numbers joined by DateSeparator.
    if (!scan.Number(n[0], lengths[0]) || !scan.Char(settings.DateSeparator) ||
        !scan.Number(n[1], lengths[1]))
        return false;
    int count = 2;
    const std::size_t afterTwo = scan.Position();
    if (scan.Char(settings.DateSeparator)) {
        if (!scan.Number(n[2], lengths[2]))
            return false;
        count = 3;
    } else {
        // Undoes the blanks that the failed Char skipped, so the cursor stays right after the
        // second number.
        scan.SetPosition(afterTwo);
    }
    int year = 0, month = 0, day = 0, yearDigits = 4;
    const TDateOrder order = DateOrderOf(settings.ShortDateFormat);
    // With two numbers the current year is used and only DMY puts the day first. YMD is read as
    // month then day.
    if (count == 2) {
        year = CurrentYear();
        if (order == TDateOrder::DMY) {
            day = n[0];
            month = n[1];
        } else {
            month = n[0];
            day = n[1];
        }
    } else {
        switch (order) {
        case TDateOrder::MDY:
            month = n[0], day = n[1], year = n[2], yearDigits = lengths[2];
            break;
        case TDateOrder::DMY:
            day = n[0], month = n[1], year = n[2], yearDigits = lengths[2];
            break;
        case TDateOrder::YMD:
            year = n[0], month = n[1], day = n[2], yearDigits = lengths[0];
            break;
        }
        // Only a year written with one or two digits is widened. Its century comes from start, the
        // current year minus the window, with 100 more when the result lands before start. With
        // start 1974, 5 becomes 2005 and 80 becomes 1980; a window of 0 takes the current century.
        if (year <= 99 && yearDigits <= 2) {
            const int window = settings.TwoDigitYearCenturyWindow;
            const int start = CurrentYear() - window;
            year += start / 100 * 100;
            if (window > 0 && year < start)
                year += 100;
        }
    }
    return TryEncodeDate(year, month, day, date);
}

bool ScanAmPm(TScanner& scan, const TFormatSettings& settings, int& ampm) {
    // The locale strings are tried first, then "AM" and "PM", all without regard to case.
    if ((!settings.TimeAMString.empty() && scan.Text(settings.TimeAMString)) || scan.Text(u"AM")) {
        ampm = 0;
        return true;
    }
    if ((!settings.TimePMString.empty() && scan.Text(settings.TimePMString)) || scan.Text(u"PM")) {
        ampm = 1;
        return true;
    }
    return false;
}

bool ScanTime(TScanner& scan, const TFormatSettings& settings, TDateTime& time) {
    int ampm = -1;
    // A marker may stand before the hour; whether one was found shows only in ampm.
    ScanAmPm(scan, settings, ampm);
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!scan.Number(hour, digits))
        return false;
    if (scan.Char(settings.TimeSeparator)) {
        if (!scan.Number(minute, digits))
            return false;
        if (scan.Char(settings.TimeSeparator)) {
            if (!scan.Number(second, digits))
                return false;
            // The digits after the decimal separator are taken as a count of milliseconds, so ".5"
            // gives 5 ms, and more than 999 fails in TryEncodeTime.
            if (scan.Char(settings.DecimalSeparator) && !scan.Number(msec, digits))
                return false;
        }
    }
    if (ampm < 0)
        ScanAmPm(scan, settings, ampm);
    // With a marker the hour must be 1..12. 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
    if (ampm >= 0) {
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        if (ampm == 1)
            hour += 12;
    }
    return TryEncodeTime(hour, minute, second, msec, time);
}

TDateTime Compose(TDateTime date, TDateTime time) {
    // For dates before day 0 the time is subtracted, so the fraction still holds the time of day
    // as SplitDateTime reads it. For example, date -1 with time 0.25 gives -1.25, which splits
    // back to day -1 at 6:00.
    return date < 0 ? date - time : date + time;
}

} // namespace

// --- calendar --------------------------------------------------------------------------------

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    // Only years 1..9999 and real days of the month pass, so February 29 fails in a year that is
    // not a leap year.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    // 1970-01-01 gives 25569 and 1899-12-30 gives 0.
    date = static_cast<TDateTime>(DaysFromCivil(year, month, day) - kEpochUnixDays);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError(u"Invalid argument to date encode");
    return date;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    // The value is rounded to milliseconds first, as in SplitDateTime.
    SplitDateTime(date, days, msecs);
    CivilFromDays(days + kEpochUnixDays, year, month, day);
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    // The largest sum, 86399999, still fits in an int.
    time = static_cast<TDateTime>(hour * 3600000 + minute * 60000 + second * 1000 + millisecond) /
           kMSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, time))
        throw EConvertError(u"Invalid argument to time encode");
    return time;
}

void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& millisecond) {
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    SplitDateTime(time, days, msecs);
    hour = static_cast<int>(msecs / 3600000);
    minute = static_cast<int>(msecs / 60000 % 60);
    second = static_cast<int>(msecs / 1000 % 60);
    millisecond = static_cast<int>(msecs % 1000);
}

TDateTime DateOf(TDateTime value) {
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    SplitDateTime(value, days, msecs);
    // Truncates towards zero, so -1.25 gives -1.
    return static_cast<TDateTime>(days);
}

TDateTime TimeOf(TDateTime value) {
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    SplitDateTime(value, days, msecs);
    // Never negative: -1.25 gives 0.25.
    return static_cast<TDateTime>(msecs) / kMSecsPerDay;
}

int CurrentYear() {
    using namespace std::chrono;
    // system_clock counts UTC time, so this is the UTC calendar year.
    const year_month_day today{floor<days>(system_clock::now())};
    return static_cast<int>(today.year());
}

// --- settings --------------------------------------------------------------------------------

namespace {

#ifdef _WIN32
String LocaleText(LCTYPE type, const String& fallback) {
    wchar_t buffer[128];
    // The length includes the terminator and is 0 on failure, so anything but a non-empty text,
    // including one longer than the buffer, gives fallback.
    const int length = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128);
    return length > 1 ? FromWide(buffer, static_cast<std::size_t>(length - 1)) : fallback;
}

// A Windows date or time picture in the platform's tokens. Month and day names become numbers
// and eras are dropped, so that every text the format writes can be read back.
String FromLocalePicture(const String& picture, char16_t separator, char16_t separatorToken,
                         bool time) {
    String out;
    std::size_t i = 0;
    // Works on runs of one character. For example, "dd.MM.yyyy" with separator '.' gives
    // "dd/mm/yyyy", and "h:mm tt" gives "h:nn AMPM". Minutes become n because m after a non-hour
    // token would mean month.
    while (i < picture.size()) {
        const char16_t c = picture[i];
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        // Windows quotes in single quotes; the text is requoted in double quotes, which the
        // formatter also copies as they are.
        if (c == u'\'') {
            const std::size_t end = picture.find(u'\'', i + 1);
            const std::size_t stop = end == String::npos ? picture.size() : end;
            out += u'"' + picture.substr(i + 1, stop - i - 1) + u'"';
            i = stop == picture.size() ? stop : stop + 1;
            continue;
        }
        if (c == separator) {
            // A whole run of the separator becomes one token.
            out += separatorToken;
        } else if (!time && c == u'd') {
            // Day-name runs (ddd and longer) are dropped.
            if (run <= 2)
                out += String(run, u'd');
        } else if (!time && c == u'M') {
            out += run == 1 ? u"m" : u"mm";
        } else if (!time && c == u'y') {
            out += run <= 2 ? u"yy" : u"yyyy";
        } else if (!time && c == u'g') {
            // era: dropped
        } else if (time && (c == u'h' || c == u'H')) {
            out += run == 1 ? u"h" : u"hh";
        } else if (time && c == u'm') {
            out += run == 1 ? u"n" : u"nn";
        } else if (time && c == u's') {
            out += run == 1 ? u"s" : u"ss";
        } else if (time && c == u't') {
            out += u"AMPM";
        } else {
            out += String(run, c);
        }
        i += run;
    }
    return out;
}

TFormatSettings LocaleFormatSettings() {
    // Fields not set below keep the defaults of TFormatSettings, such as the two-digit year
    // window.
    TFormatSettings settings;
    const String decimal = LocaleText(LOCALE_SDECIMAL, u".");
    const String dateSeparator = LocaleText(LOCALE_SDATE, u"/");
    const String timeSeparator = LocaleText(LOCALE_STIME, u":");
    // Only the first character of each separator is kept.
    settings.DecimalSeparator = decimal.empty() ? u'.' : decimal[0];
    settings.DateSeparator = dateSeparator.empty() ? u'/' : dateSeparator[0];
    settings.TimeSeparator = timeSeparator.empty() ? u':' : timeSeparator[0];
    settings.ShortDateFormat = FromLocalePicture(LocaleText(LOCALE_SSHORTDATE, u"M/d/yyyy"),
                                                 settings.DateSeparator, u'/', false);
    settings.LongTimeFormat = FromLocalePicture(LocaleText(LOCALE_STIMEFORMAT, u"HH:mm:ss"),
                                                settings.TimeSeparator, u':', true);
    settings.ShortTimeFormat = FromLocalePicture(LocaleText(LOCALE_SSHORTTIME, u"HH:mm"),
                                                 settings.TimeSeparator, u':', true);
    settings.TimeAMString = LocaleText(LOCALE_S1159, u"AM");
    settings.TimePMString = LocaleText(LOCALE_S2359, u"PM");
    return settings;
}
#endif

} // namespace

TFormatSettings& FormatSettings() {
#ifdef _WIN32
    // Built once, on the first call. The reference is mutable, so a change is seen by every later
    // caller.
    static TFormatSettings settings = LocaleFormatSettings();
#else
    static TFormatSettings settings = TFormatSettings::Invariant();
#endif
    return settings;
}

// --- floats ----------------------------------------------------------------------------------

String FloatToStr(double value, const TFormatSettings& settings) {
    // NaN, the infinities and both zeros are written by name or as "0", so -0.0 also gives "0".
    if (std::isnan(value))
        return u"NAN";
    if (std::isinf(value))
        return value < 0 ? u"-INF" : u"INF";
    if (value == 0)
        return u"0";
    // Fifteen significant digits, then the shorter of the fixed and scientific forms by the
    // platform's rule: fixed while the exponent lies in -5..14.
    char buffer[64];
    // Fourteen digits after the point give fifteen significant digits. For example, 1234.5 gives
    // "1.23450000000000e+03", which trims to the digits "12345" with exponent 3.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string text(buffer, result.ptr);
    const std::size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    const int exponent = std::atoi(text.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    String out = negative ? u"-" : u"";
    // Exponent 3 gives four integer digits, so 1234.5 is written as 1234.5. 0.001 has exponent -3
    // and gives "0." plus two zeros plus "1".
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += u'0';
            out += settings.DecimalSeparator;
            out.append(static_cast<std::size_t>(-exponent - 1), u'0');
            out.append(digits.begin(), digits.end());
        } else {
            const auto intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out.append(digits.begin(), digits.end());
                out.append(intDigits - digits.size(), u'0');
            } else {
                out.append(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(intDigits));
                out += settings.DecimalSeparator;
                out.append(digits.begin() + static_cast<std::ptrdiff_t>(intDigits), digits.end());
            }
        }
    } else {
        // For example, 1e15 gives "1E15" and 1.5e-7 gives "1.5E-7".
        out += static_cast<char16_t>(digits[0]);
        if (digits.size() > 1) {
            out += settings.DecimalSeparator;
            out.append(digits.begin() + 1, digits.end());
        }
        out += u'E';
        out += IntToStr(exponent);
    }
    return out;
}

bool TryStrToFloat(StringView s, double& value, const TFormatSettings& settings) {
    std::size_t first = 0;
    std::size_t last = s.size();
    // Only spaces are trimmed. "NAN" and the infinities are matched without case, but "+NAN" is
    // not.
    while (first < last && s[first] == u' ')
        ++first;
    while (last > first && s[last - 1] == u' ')
        --last;
    const StringView text = s.substr(first, last - first);
    if (SameText(text, u"NAN")) {
        value = std::nan("");
        return true;
    }
    for (const StringView inf : {StringView(u"INF"), StringView(u"+INF"), StringView(u"-INF")}) {
        if (SameText(text, inf)) {
            value = inf[0] == u'-' ? -HUGE_VAL : HUGE_VAL;
            return true;
        }
    }
    // Checked by hand, so that only this grammar passes: sign, digits, one decimal separator,
    // an exponent; no blanks, thousands separators or hexadecimal.
    std::string ascii;
    std::size_t i = 0;
    // The plus sign is dropped because std::from_chars does not accept one.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii += '-';
        ++i;
    }
    int mantissaDigits = 0;
    bool separatorSeen = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            ascii += static_cast<char>(c);
            ++mantissaDigits;
        } else if (c == settings.DecimalSeparator && !separatorSeen) {
            ascii += '.';
            separatorSeen = true;
        } else {
            break;
        }
    }
    // At least one mantissa digit is needed, so "." and "-" fail while "5." and ".5" pass.
    if (mantissaDigits == 0)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ascii += static_cast<char>(text[i++]);
        int exponentDigits = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++exponentDigits)
            ascii += static_cast<char>(text[i]);
        if (exponentDigits == 0)
            return false;
    }
    if (i != text.size())
        return false;
    double parsed = 0;
    // from_chars reports an overflowing value such as "1e400" as out of range, so it fails too.
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return false;
    value = parsed;
    return true;
}

double StrToFloat(StringView s, const TFormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(s, value, settings))
        RaiseConvert(s, u"floating point value");
    return value;
}

// --- dates -----------------------------------------------------------------------------------

String FormatDateTime(StringView format, TDateTime value, const TFormatSettings& settings) {
    // The formatter lives only for this call, which keeps its settings reference valid.
    return TDateFormatter(value, settings).Format(format);
}

String DateToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

String TimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}

String DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    // Gives the short date, plus the long time when the value is not exactly midnight.
    return FormatDateTime(u"c", value, settings);
}

bool TryStrToDate(StringView s, TDateTime& value, const TFormatSettings& settings) {
    // The whole text must be a date, with trailing blanks allowed. value is left as it was on
    // failure.
    TScanner scan(s);
    TDateTime date = 0;
    if (!ScanDate(scan, settings, date))
        return false;
    scan.SkipBlanks();
    if (!scan.AtEnd())
        return false;
    value = date;
    return true;
}

bool TryStrToTime(StringView s, TDateTime& value, const TFormatSettings& settings) {
    // A time alone gives a value in 0..1, that is, on day 0.
    TScanner scan(s);
    TDateTime time = 0;
    if (!ScanTime(scan, settings, time))
        return false;
    scan.SkipBlanks();
    if (!scan.AtEnd())
        return false;
    value = time;
    return true;
}

bool TryStrToDateTime(StringView s, TDateTime& value, const TFormatSettings& settings) {
    TScanner scan(s);
    TDateTime date = 0;
    // When a date is found, the rest must be empty or a time. Only when no date starts the text is
    // a time alone tried, on a fresh scanner.
    if (ScanDate(scan, settings, date)) {
        scan.SkipBlanks();
        if (scan.AtEnd()) {
            value = date;
            return true;
        }
        TDateTime time = 0;
        if (ScanTime(scan, settings, time)) {
            scan.SkipBlanks();
            if (scan.AtEnd()) {
                value = Compose(date, time);
                return true;
            }
        }
        return false;
    }
    return TryStrToTime(s, value, settings);
}

TDateTime StrToDate(StringView s, const TFormatSettings& settings) {
    // Like the Try form, but raises EConvertError instead of returning false.
    TDateTime value = 0;
    if (!TryStrToDate(s, value, settings))
        RaiseConvert(s, u"date");
    return value;
}

TDateTime StrToTime(StringView s, const TFormatSettings& settings) {
    TDateTime value = 0;
    if (!TryStrToTime(s, value, settings))
        RaiseConvert(s, u"time");
    return value;
}

TDateTime StrToDateTime(StringView s, const TFormatSettings& settings) {
    TDateTime value = 0;
    if (!TryStrToDateTime(s, value, settings))
        RaiseConvert(s, u"date and time");
    return value;
}

} // namespace qvx
