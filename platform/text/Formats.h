// Number, date and time texts of the platform, portable.
//
//   TDateTime                  days since 1899-12-30 with the time of day as the fraction
//   EncodeDate, DecodeDate, EncodeTime, DecodeTime, TryEncodeDate, TryEncodeTime
//   TFormatSettings            separators, the short date, long and short time formats, AM/PM
//                              texts
//   FormatSettings()           the process's settings: the user's locale on Windows, fixed
//                              ones elsewhere; a program (or a test) may change them
//   FloatToStr, StrToFloat, TryStrToFloat   the general float format: up to 15 significant
//                              digits, fixed or scientific, no thousands separator
//   DateToStr, TimeToStr, DateTimeToStr     texts in the short date and long time formats
//   StrToDate, StrToTime, StrToDateTime (and Try...)   the matching readers
#pragma once

#include <platform/base/Strings.h>

#include <cstdint>

namespace qvx {

using TDateTime = double;

// The day of 1899-12-30 is 0; earlier days are negative, and their time of day still counts
// forward from midnight (-1.25 is 1899-12-29 06:00).
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
// Raises EConvertError "Invalid argument to date encode" outside 1-01-01..9999-12-31.
TDateTime EncodeDate(int year, int month, int day);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time);
// Raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
// The time of day, rounded to the nearest millisecond.
void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& millisecond);
// The date (days) part and the time-of-day part, as DecodeDate and DecodeTime see them.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Format tokens: d dd (day), m mm (month; minutes after h or hh), yy yyyy (year), h hh,
// n nn (minutes), s ss, z zzz (milliseconds), AM/PM am/pm A/P a/p AMPM (twelve-hour clock),
// "/" the date separator, ":" the time separator, text in quotes as it is.
struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t DateSeparator = u'-';
    char16_t TimeSeparator = u':';
    String ShortDateFormat = u"yyyy/mm/dd";
    String LongTimeFormat = u"hh:nn:ss";
    // Hours and minutes, as the log's time stamps show them.
    String ShortTimeFormat = u"hh:nn";
    String TimeAMString = u"AM";
    String TimePMString = u"PM";
    // Two-digit years fall within this many years before the current year and the years after.
    int TwoDigitYearCenturyWindow = 50;

    // The fixed settings: "." as decimal separator, ISO order, 24-hour clock.
    static TFormatSettings Invariant() { return TFormatSettings(); }
};

TFormatSettings& FormatSettings();

String FloatToStr(double value, const TFormatSettings& settings = FormatSettings());
// Blanks around the number are allowed; "INF", "-INF" and "NAN" read as such.
bool TryStrToFloat(StringView s, double& value, const TFormatSettings& settings = FormatSettings());
// Raises EConvertError "'<s>' is not a valid floating point value".
double StrToFloat(StringView s, const TFormatSettings& settings = FormatSettings());

String FormatDateTime(StringView format, TDateTime value,
                      const TFormatSettings& settings = FormatSettings());
String DateToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
String TimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
// The date and, unless it is midnight, the time.
String DateTimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());

// Two or three numbers in the order of ShortDateFormat, split by DateSeparator; a missing year
// is the current one, a two-digit year is placed by TwoDigitYearCenturyWindow.
bool TryStrToDate(StringView s, TDateTime& value,
                  const TFormatSettings& settings = FormatSettings());
// Hours and minutes, optional seconds and milliseconds, split by TimeSeparator (milliseconds by
// DecimalSeparator), and an optional AM/PM text before or after.
bool TryStrToTime(StringView s, TDateTime& value,
                  const TFormatSettings& settings = FormatSettings());
// A date, optionally followed by a time; or a time alone.
bool TryStrToDateTime(StringView s, TDateTime& value,
                      const TFormatSettings& settings = FormatSettings());
// Raise EConvertError "'<s>' is not a valid date" / "... time" / "... date and time".
TDateTime StrToDate(StringView s, const TFormatSettings& settings = FormatSettings());
TDateTime StrToTime(StringView s, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDateTime(StringView s, const TFormatSettings& settings = FormatSettings());

// Today's date as the system clock tells it (local time).
int CurrentYear();

} // namespace qvx
