/*
 * Tests the text forms of numbers and dates. Floating values are written with fifteen significant
 * digits and read back, in a dot form that ignores the locale and in the locale's own form. Dates
 * are day counts whose day 0 is 1899-12-30, with the fraction giving the time of day. Dates and
 * times are also written and read through a TFormatSettings's separators and patterns. Tests that
 * need a locale either pass one built by Settings, or install one process-wide with
 * FormatSettingsScope so the locale-dependent functions see known separators. Table-driven cases
 * stream their input, so a failure names the case that broke.
 */
#include <platform/text/Formats.h>

#include <settings/QVXXmlUtils.h>

#include <platform/base/Exceptions.h>

#include <gtest/gtest.h>

#include "FormatSettingsScope.h"

#include <cmath>
#include <limits>
#include <random>

using namespace qvx;
using qvxtest::FormatSettingsScope;

namespace {

// Converts to UTF-8 so a case's text can be streamed into GoogleTest's failure messages, which
// take narrow strings.
std::string U8(const String& s) {
    return ToUtf8(s);
}

// Only the date separator, short date, long time and decimal separator are set; every other field
// keeps its default-constructed value. The '.' default for the decimal separator matches the dot
// form, so only the tests that want a comma pass one.
TFormatSettings Settings(char16_t dateSeparator, const String& shortDate, const String& longTime,
                         char16_t decimal = u'.') {
    TFormatSettings settings;
    settings.DateSeparator = dateSeparator;
    settings.ShortDateFormat = shortDate;
    settings.LongTimeFormat = longTime;
    settings.DecimalSeparator = decimal;
    return settings;
}

} // namespace

// The table shows the general form. Up to fifteen significant digits are rounded at the last one,
// so 2/3 ends in 7. Values from 0.00001 up to fifteen integer digits are written plainly. Outside
// that range the form is mantissa "E" exponent, with no plus sign or leading zeros, e.g. 1E15 and
// 1E-6. Negative zero is written "0", and NaN and the infinities are written in capitals.
TEST(FloatText, GeneralFormatTable) {
    struct Case {
        double value;
        const char16_t* text;
    };
    const Case cases[] = {
        {1.5, u"1.5"},
        {0.0, u"0"},
        {-0.0, u"0"},
        {-2.25, u"-2.25"},
        {100.0, u"100"},
        {0.1, u"0.1"},
        {1.0 / 3.0, u"0.333333333333333"},
        {2.0 / 3.0, u"0.666666666666667"},
        {123456789012345.0, u"123456789012345"},
        {1e15, u"1E15"},
        {1234567890123456.0, u"1.23456789012346E15"},
        {0.00001, u"0.00001"},
        {0.000012345, u"0.000012345"},
        {0.000001, u"1E-6"},
        {1.5e-7, u"1.5E-7"},
        {-1e20, u"-1E20"},
        {std::numeric_limits<double>::max(), u"1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), u"4.94065645841247E-324"},
        {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
        {std::numeric_limits<double>::infinity(), u"INF"},
        {-std::numeric_limits<double>::infinity(), u"-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrDot(c.value), c.text) << c.value;
}

// The scope installs a comma as the decimal separator. FloatToStr and StrToFloat follow it, while
// both dot functions still use '.', and StrToFloatDot refuses the comma.
TEST(FloatText, DotFormIgnoresTheLocaleSeparator) {
    const FormatSettingsScope scope(Settings(u'.', u"dd/mm/yyyy", u"hh:nn:ss", u','));
    EXPECT_EQ(FloatToStr(1.5), u"1,5");
    EXPECT_EQ(FloatToStrDot(1.5), u"1.5");
    EXPECT_EQ(StrToFloatDot(u"1.5"), 1.5);
    EXPECT_THROW(StrToFloatDot(u"1,5"), EConvertError);
    EXPECT_EQ(StrToFloat(u"1,5"), 1.5);
}

// The reader takes leading and trailing spaces, a sign, a missing integer or fraction part and a
// signed exponent. It refuses tabs, hex, grouped digits, a second sign or point, a bare exponent
// and values such as 1e400 that overflow a double.
TEST(FloatText, ReaderTable) {
    struct Case {
        const char16_t* text;
        bool valid;
        double value;
    };
    const Case cases[] = {
        {u"1.5", true, 1.5},  {u"  1.5 ", true, 1.5}, {u"-1.5e3", true, -1500},
        {u"+2", true, 2},     {u"1E-6", true, 1e-6},  {u".5", true, 0.5},
        {u"5.", true, 5},     {u"1e+2", true, 100},   {u"007", true, 7},
        {u"", false, 0},      {u"   ", false, 0},     {u"1,5", false, 0},
        {u"1.5x", false, 0},  {u"0x10", false, 0},    {u"1e", false, 0},
        {u"e5", false, 0},    {u"--1", false, 0},     {u"1.2.3", false, 0},
        {u"1 000", false, 0}, {u"1e400", false, 0},   {u".", false, 0},
        {u"\t1", false, 0},
    };
    for (const auto& c : cases) {
        // The sentinel -99 shows that a failed read leaves the output untouched; each invalid case
        // compares against it.
        double value = -99;
        EXPECT_EQ(TryStrToFloat(c.text, value, TFormatSettings::Invariant()), c.valid)
            << U8(c.text);
        if (c.valid)
            EXPECT_DOUBLE_EQ(value, c.value) << U8(c.text);
        else
            EXPECT_EQ(value, -99) << U8(c.text);
    }
    double value = 0;
    // NaN and infinity are read without regard to case and with a sign, although FloatToStrDot
    // writes them in capitals.
    ASSERT_TRUE(TryStrToFloat(u"nan", value, TFormatSettings::Invariant()));
    EXPECT_TRUE(std::isnan(value));
    ASSERT_TRUE(TryStrToFloat(u"-INF", value, TFormatSettings::Invariant()));
    EXPECT_EQ(value, -std::numeric_limits<double>::infinity());
    try {
        StrToFloatDot(u"abc");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // The message quotes the offending text as given.
        EXPECT_EQ(e.Message(), u"'abc' is not a valid floating point value");
    }
}

// The fixed seed 7 makes the 2000 values the same on every run. Each value is a mantissa in (-10,
// 10) times a power of ten from -300 to 300, so values span nearly the whole exponent range.
// Fifteen digits cannot pin down every double, so the check allows a relative error of 1e-14
// rather than equality.
TEST(FloatText, FifteenDigitsSurviveTheRoundTrip) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 2000; ++i) {
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        const double back = StrToFloatDot(FloatToStrDot(value));
        EXPECT_NEAR(back, value, std::fabs(value) * 1e-14) << U8(FloatToStrDot(value));
    }
}

// Day 0 is 1899-12-30 and earlier days are negative. Day 2 is 1900-01-01, and year 1 and year 9999
// bound the range. Each case is encoded and then decoded back to its three parts.
TEST(Calendar, EncodeAndDecode) {
    struct Case {
        int year, month, day;
        double value;
    };
    const Case cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 29, -1},      {1900, 1, 1, 2},
        {2000, 1, 1, 36526}, {2000, 2, 29, 36585},    {2023, 12, 24, 45284},
        {1, 1, 1, -693593},  {9999, 12, 31, 2958465}, {1600, 3, 1, -109511},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value) << c.year << "-" << c.month;
        int y = 0, m = 0, d = 0;
        DecodeDate(c.value, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
    // Dates outside the calendar are tested here: 1900 is not a leap year, and neither month 13,
    // April 31, year 0, year 10000, month 0 nor day 0 exists. TryEncodeDate returns false and
    // leaves the -7 sentinel as it was, while EncodeDate throws for the same input.
    for (const auto& bad : {std::array{1900, 2, 29}, std::array{2023, 13, 1},
                            std::array{2023, 4, 31}, std::array{0, 1, 1}, std::array{10000, 1, 1},
                            std::array{2023, 0, 1}, std::array{2023, 1, 0}}) {
        TDateTime date = -7;
        EXPECT_FALSE(TryEncodeDate(bad[0], bad[1], bad[2], date)) << bad[0] << "-" << bad[1];
        EXPECT_EQ(date, -7);
    }
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    // Every day of four centuries decodes back to itself.
    for (TDateTime day = -36522; day < 109575; day += 1) {
        // ASSERT stops at the first mismatch, so a broken decoder reports one day instead of a
        // hundred thousand failures.
        int y = 0, m = 0, d = 0;
        DecodeDate(day, y, m, d);
        ASSERT_EQ(EncodeDate(y, m, d), day);
    }
}

TEST(Calendar, TimesAndTheDaysBeforeTheEpoch) {
    // A time is the fraction of a day, so noon is 0.5 and six o'clock is 0.25. Hour 24 and minute
    // 60 are out of range and throw.
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    int h = 0, n = 0, s = 0, z = 0;
    DecodeTime(EncodeTime(23, 59, 58, 999), h, n, s, z);
    EXPECT_EQ((std::array{h, n, s, z}), (std::array{23, 59, 58, 999}));
    // Before 1899-12-30 the time of day still counts forward from midnight.
    int y = 0, m = 0, d = 0;
    // Day -1.25 decodes to day -1, 1899-12-29. The time comes from the fraction's magnitude 0.25,
    // which is 6:00, not from the 18:00 that counting from the floor would give.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ((std::array{y, m, d, h}), (std::array{1899, 12, 29, 6}));
    // A value a hair before midnight rounds to the next day, date and time together.
    DecodeDate(45284.9999999999, y, m, d);
    // 45284 is 2023-12-24. The missing 1e-10 of a day is about 8.6 microseconds, well under half a
    // millisecond, so both the date and the time round up to 2023-12-25 00:00:00.
    DecodeTime(45284.9999999999, h, n, s, z);
    EXPECT_EQ((std::array{y, m, d, h, n, s}), (std::array{2023, 12, 25, 0, 0, 0}));
}

// A '/' in ShortDateFormat stands for the DateSeparator, so with '.' the pattern "dd/mm/yyyy"
// writes 04.12.2023. Single letters write no leading zero. "AMPM" turns 13:05 into "1:05:09 PM",
// and DateTimeToStr joins the date and time with one space. Each written text must also read back
// to the same value.
TEST(DateText, WrittenAndReadByTheFormat) {
    struct Case {
        TFormatSettings settings;
        const char16_t* date;
        const char16_t* time;
        const char16_t* dateTime;
    };
    const TDateTime value = EncodeDate(2023, 12, 4) + EncodeTime(13, 5, 9, 0);
    const Case cases[] = {
        {Settings(u'.', u"dd/mm/yyyy", u"hh:nn:ss"), u"04.12.2023", u"13:05:09",
         u"04.12.2023 13:05:09"},
        {Settings(u'/', u"m/d/yyyy", u"h:nn:ss AMPM"), u"12/4/2023", u"1:05:09 PM",
         u"12/4/2023 1:05:09 PM"},
        {Settings(u'-', u"yyyy/mm/dd", u"hh:nn:ss"), u"2023-12-04", u"13:05:09",
         u"2023-12-04 13:05:09"},
        {Settings(u'.', u"d/m/yy", u"h:n:s"), u"4.12.23", u"13:5:9", u"4.12.23 13:5:9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateToStr(value, c.settings), c.date);
        EXPECT_EQ(TimeToStr(value, c.settings), c.time);
        EXPECT_EQ(DateTimeToStr(value, c.settings), c.dateTime);
        EXPECT_EQ(StrToDate(c.date, c.settings), EncodeDate(2023, 12, 4)) << U8(c.date);
        EXPECT_EQ(StrToTime(c.time, c.settings), EncodeTime(13, 5, 9, 0)) << U8(c.time);
        EXPECT_EQ(StrToDateTime(c.dateTime, c.settings), value) << U8(c.dateTime);
    }
    // Midnight writes the date alone.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2023, 12, 4), cases[0].settings), u"04.12.2023");
}

// Shows what the date and time readers accept and refuse.
TEST(DateText, ReaderEdges) {
    const TFormatSettings dmy = Settings(u'.', u"dd/mm/yyyy", u"hh:nn:ss");
    const TFormatSettings ampm = Settings(u'/', u"m/d/yyyy", u"h:nn:ss AMPM");
    TDateTime value = 0;
    // Two numbers: this year.
    ASSERT_TRUE(TryStrToDate(u"4.12", value, dmy));
    // A date with only day and month takes the current year.
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    EXPECT_EQ((std::array{y, m, d}), (std::array{CurrentYear(), 12, 4}));
    // Two-digit years fall into the fifty years either side of now.
    ASSERT_TRUE(TryStrToDate(u"1.1.05", value, dmy));
    // y / 100 * 100 + 5 == y checks that the year ends in 05; with the next check, the century
    // chosen lies within fifty years of the current year.
    DecodeDate(value, y, m, d);
    EXPECT_EQ(y / 100 * 100 + 5, y);
    EXPECT_LE(std::abs(y - CurrentYear()), 50);
    // Four digits are taken as written, even below 100.
    ASSERT_TRUE(TryStrToDate(u"1.1.0005", value, dmy));
    // A year written with four digits is used as is, so 0005 is year 5 and not a two-digit year
    // moved near now.
    DecodeDate(value, y, m, d);
    EXPECT_EQ(y, 5);
    // The refused dates are: an impossible day, the wrong separator, trailing text, empty input, a
    // lone number, an empty field, letters, and a time after the date. A failed TryStrToDate keeps
    // the -5 sentinel.
    for (const char16_t* bad : {u"31.02.2023", u"4/12/2023", u"4.12.2023x", u"", u"4", u"4..12",
                                u"a.b.c", u"4.12.2023 10:00"}) {
        value = -5;
        EXPECT_FALSE(TryStrToDate(bad, value, dmy)) << U8(bad);
        EXPECT_EQ(value, -5);
    }
    // With AM/PM, 12 AM is midnight (value 0) and 12 PM is noon. The marker may come before the
    // time.
    EXPECT_TRUE(TryStrToTime(u"12:00 AM", value, ampm));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(TryStrToTime(u"PM 12:30", value, ampm));
    EXPECT_EQ(value, EncodeTime(12, 30, 0, 0));
    // Milliseconds may follow the seconds after a dot; 250 milliseconds is read as given.
    EXPECT_TRUE(TryStrToTime(u"10:20:30.250", value, dmy));
    EXPECT_EQ(value, EncodeTime(10, 20, 30, 250));
    // With a 12-hour marker, 13 and 0 are refused as hours; 24:00, minute 60, a missing minute,
    // letters and empty text are refused too.
    for (const char16_t* bad : {u"13:00 PM", u"0:30 AM", u"24:00", u"10:60", u"10:", u"x", u""})
        EXPECT_FALSE(TryStrToTime(bad, value, ampm)) << U8(bad);
    try {
        StrToDate(u"31.02.2023", dmy);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'31.02.2023' is not a valid date");
    }
    EXPECT_THROW(StrToTime(u"25:00", dmy), EConvertError);
    EXPECT_THROW(StrToDateTime(u"04.12.2023 25:00", dmy), EConvertError);
}

// The value is Friday 2024-02-09 07:08:09.045. "mm" right after an hour is read as minutes, so
// "h:mm" gives 7:08. "am/pm" and "A/P" write the marker in the case of the pattern. Quoted text is
// copied literally, and "c" is the short date followed by the long time.
TEST(DateText, FormatTokens) {
    const TFormatSettings settings = Settings(u'/', u"dd/mm/yyyy", u"hh:nn:ss");
    const TDateTime value = EncodeDate(2024, 2, 9) + EncodeTime(7, 8, 9, 45);
    struct Case {
        const char16_t* format;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"d/m/yy", u"9/2/24"}, {u"ddd dddd", u"Fri Friday"},       {u"mmm mmmm", u"Feb February"},
        {u"h:mm", u"7:08"},     {u"hh:nn:ss.zzz", u"07:08:09.045"}, {u"h am/pm", u"7 am"},
        {u"h A/P", u"7 A"},     {u"'y' \"d\" yyyy", u"y d 2024"},   {u"c", u"09/02/2024 07:08:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, value, settings), c.text) << U8(c.format);
}
