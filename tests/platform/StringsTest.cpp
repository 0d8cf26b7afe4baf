/*
 * Checks UTF-16 to UTF-8 conversion both ways. Characters of one to four bytes, including a
 * surrogate pair, round-trip. Cut-off, overlong and surrogate encodings become U+FFFD, one per
 * byte, and a lone surrogate encodes as U+FFFD.
 */
#include <platform/base/Strings.h>

#include <gtest/gtest.h>

using namespace qvx;

TEST(Strings, Utf8RoundTripsAllPlanes) {
    const String text = u"A\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(ToUtf8(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

TEST(Strings, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(FromUtf8("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(FromUtf8("\xE0\x80\x80"), u"\uFFFD\uFFFD\uFFFD");   // overlong
    EXPECT_EQ(FromUtf8("\xED\xA0\x80x"), u"\uFFFD\uFFFD\uFFFDx"); // surrogate
    EXPECT_EQ(ToUtf8(String(1, u'\xD800')), "\xEF\xBF\xBD");
    EXPECT_EQ(IntToStr(-42), u"-42");
}
