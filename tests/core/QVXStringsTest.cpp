/*
 * Tests the string helpers: blank and trim checks, splitting and joining, 1-based searching and
 * cutting, Unicode case mapping that ignores locale, case-insensitive replacing, integer and hex
 * parsing with their error messages, the ANSI code-page round trip, and the keyed and printable
 * encodings. Positions are 1-based, and 0 means not found.
 */
#include <core/QVXStrings.h>

#include <platform/base/Exceptions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qvx;

namespace {
std::string U8(const String& s) {
    return ToUtf8(s);
}
} // namespace

// IsBlank treats only spaces as blank, so a tab makes text non-blank. TrimCtl strips every
// character up to and including space from both ends, but keeps punctuation.
TEST(QVXStrings, BlankRepeatTrim) {
    EXPECT_TRUE(IsBlank(u""));
    EXPECT_TRUE(IsBlank(u"   "));
    EXPECT_FALSE(IsBlank(u" \t "));
    EXPECT_FALSE(IsBlank(u" a"));
    EXPECT_EQ(RepeatChar(3, u'x'), u"xxx");
    EXPECT_EQ(RepeatChar(0, u'x'), u"");
    EXPECT_EQ(RepeatChar(-4, u'x'), u"");
    EXPECT_EQ(TrimCtl(u"\t\r\n a b \x01"), u"a b");
    EXPECT_EQ(TrimCtl(u" \x1f\x20"), u"");
    EXPECT_EQ(TrimCtl(u"!x!"), u"!x!");
}

TEST(QVXStrings, SplitStrTable) {
    struct Case {
        String text;
        std::vector<String> pieces;
    };
    // Each separator closes a piece, and the text after the last separator becomes a piece only
    // when it is not empty: "a,b," gives two pieces and "a,b,," gives three. The list is replaced,
    // so "old" never survives.
    const Case cases[] = {
        {u"a,,b", {u"a", u"", u"b"}},  {u"a,b,", {u"a", u"b"}},
        {u",a", {u"", u"a"}},          {u",", {u""}},
        {u",,", {u"", u""}},           {u"abc", {u"abc"}},
        {u"a,b,,", {u"a", u"b", u""}},
    };
    for (const auto& c : cases) {
        std::vector<String> list{u"old"};
        SplitStr(c.text, u',', &list);
        EXPECT_EQ(list, c.pieces) << U8(c.text);
    }
    // An empty text leaves the list alone; a missing list is no failure.
    std::vector<String> list{u"kept"};
    SplitStr(u"", u',', &list);
    EXPECT_EQ(list, std::vector<String>{u"kept"});
    SplitStr(u"a,b", u',', nullptr);
}

TEST(QVXStrings, Join) {
    EXPECT_EQ(JoinInts({10, -20, 0}, u","), u"10,-20,0");
    EXPECT_EQ(JoinInts({}, u","), u"");
    EXPECT_EQ(JoinStrs({u"a", u"", u"c"}, u"; "), u"a; ; c");
    EXPECT_EQ(JoinStrs({u"only"}, u","), u"only");
}

TEST(QVXStrings, PositionsTable) {
    struct Case {
        String sub, s;
        int start, pos;
    };
    // The search is case-sensitive: "b" in "abcabc" from 3 is found at 5. A start of 0 acts as 1,
    // and a start with no match from there on gives 0, as does an empty or longer needle.
    const Case posFrom[] = {
        {u"b", u"abcabc", 1, 2}, {u"b", u"abcabc", 3, 5}, {u"b", u"abcabc", 6, 0},
        {u"b", u"abcabc", 0, 2}, {u"", u"abc", 1, 0},     {u"B", u"abc", 1, 0},
        {u"c", u"abc", 3, 3},    {u"c", u"abc", 4, 0},    {u"abcd", u"abc", 1, 0},
    };
    for (const auto& c : posFrom)
        EXPECT_EQ(PosFrom(c.sub, c.s, c.start), c.pos) << U8(c.sub) << " in " << U8(c.s);

    // Gives the start of the rightmost match: the last space in "one two three" is the eighth
    // character.
    EXPECT_EQ(LastPos(u" ", u"one two three"), 8);
    EXPECT_EQ(LastPos(u"ab", u"abab"), 3);
    EXPECT_EQ(LastPos(u"x", u"abab"), 0);
    EXPECT_EQ(LastPos(u"", u"abab"), 0);
    EXPECT_EQ(LastPos(u"a", u""), 0);

    EXPECT_TRUE(StartsAt(u"clRed", 1, u"cl"));
    EXPECT_FALSE(StartsAt(u"clRed", 1, u"CL"));
    EXPECT_TRUE(StartsAt(u"abc", 3, u"c"));
    EXPECT_FALSE(StartsAt(u"abc", 3, u"cd"));
    // An empty prefix matches only at an index inside the text, from 1 up to its length.
    EXPECT_TRUE(StartsAt(u"abc", 2, u""));
    EXPECT_FALSE(StartsAt(u"abc", 0, u""));
    EXPECT_FALSE(StartsAt(u"abc", 4, u""));
    EXPECT_FALSE(StartsAt(u"", 1, u""));
}

TEST(QVXStrings, CutStr) {
    String s = u"hello world";
    // Removes count characters starting at a 1-based index and returns them. A count past the end
    // is clipped, so 4 and 100 on "world" return "ld" and leave "wor". Index 0, an index past the
    // end or a count of 0 returns empty text and changes nothing.
    EXPECT_EQ(CutStr(s, 1, 6), u"hello ");
    EXPECT_EQ(s, u"world");
    EXPECT_EQ(CutStr(s, 4, 100), u"ld");
    EXPECT_EQ(s, u"wor");
    EXPECT_EQ(CutStr(s, 0, 2), u"");
    EXPECT_EQ(CutStr(s, 4, 1), u"");
    EXPECT_EQ(CutStr(s, 2, 0), u"");
    EXPECT_EQ(s, u"wor");
}

TEST(QVXStrings, CaseMappingIsUnicodeNotLocale) {
    struct Case {
        String text, upper, lower;
    };
    // Each code point maps to exactly one code point by simple case mapping, and a surrogate pair
    // is decoded as one letter.
    const Case cases[] = {
        {u"Hello, World 1", u"HELLO, WORLD 1", u"hello, world 1"},
        {u"\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc", u"\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc",
         u"\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc"},
        // Turkish dotted and dotless i keep their simple mappings in every locale.
        {u"i\u0131\u0130I", u"I\u0049\u0130I", u"i\u0131ii"},
        // Greek, Cyrillic; final sigma upper-cases to sigma.
        {u"\u03b1\u03c2\u03a3\u0436\u0416", u"\u0391\u03a3\u03a3\u0416\u0416",
         u"\u03b1\u03c2\u03c3\u0436\u0436"},
        // Sharp s has no one-to-one upper case; the length never changes.
        {u"stra\u00dfe", u"STRA\u00dfE", u"stra\u00dfe"},
        // A supplementary letter (Deseret) and a lone surrogate.
        {u"\U00010428\U00010400\xd800", u"\U00010400\U00010400\xd800",
         u"\U00010428\U00010428\xd800"},
        {u"\u00ff\u0178", u"\u0178\u0178", u"\u00ff\u00ff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpperText(c.text), c.upper) << U8(c.text);
        EXPECT_EQ(LowerText(c.text), c.lower) << U8(c.text);
    }
    EXPECT_EQ(LowerText(u"<BR>"), u"<br>");
    EXPECT_EQ(UpperText(u""), u"");
}

TEST(QVXStrings, ReplaceAllTextTable) {
    struct Case {
        String s, old, repl, result;
    };
    // Matching ignores case using the same Unicode mapping, so the pattern with a lower-case
    // umlaut matches both spellings. The scan goes left to right without overlap, so "aa" in "aaa"
    // is replaced once, giving "ba". An empty pattern changes nothing, and an empty replacement
    // deletes.
    const Case cases[] = {
        {u"a<BR>b<br>c", u"<br>", u"\n", u"a\nb\nc"},
        {u"abc", u"", u"x", u"abc"},
        {u"", u"a", u"x", u""},
        {u"aaa", u"aa", u"b", u"ba"},
        {u"line\r\nnext\rlast", u"\r\n", u"<br>", u"line<br>next\rlast"},
        {u"&OK", u"&", u"", u"OK"},
        {u"\u00c4rger \u00e4rger", u"\u00e4RGER", u"X", u"X X"},
        {u"nothing", u"zz", u"x", u"nothing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAllText(c.s, c.old, c.repl), c.result) << U8(c.s);
}

TEST(QVXStrings, StrToIntForms) {
    struct Case {
        String text;
        bool ok;
        std::int32_t value;
    };
    // Leading blanks are allowed but trailing ones are not. $ and 0x introduce hex, which may use
    // all 32 bits, so $FFFFFFFF wraps to -1; decimal beyond the int32 range fails. Only ASCII
    // digits count, so a fullwidth digit fails.
    const Case cases[] = {
        {u"0", true, 0},
        {u"  42", true, 42},
        {u"-17", true, -17},
        {u"+5", true, 5},
        {u"$FF", true, 255},
        {u"0x10", true, 16},
        {u"$FFFFFFFF", true, -1},
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, INT32_MIN},
        {u"2147483648", false, 0},
        {u"$100000000", false, 0},
        {u"", false, 0},
        {u"-", false, 0},
        {u"$", false, 0},
        {u"1x", false, 0},
        {u"12 ", false, 0},
        {u"\uff11", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << U8(c.text);
        if (c.ok) {
            EXPECT_EQ(value, c.value) << U8(c.text);
        }
        // StrToIntDef returns the default exactly where TryStrToInt fails.
        EXPECT_EQ(StrToIntDef(c.text, 99), c.ok ? c.value : 99);
    }
    try {
        StrToInt(u"abc");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'abc' is not a valid integer value");
    }
}

TEST(QVXStrings, HexStrToIntTable) {
    struct Case {
        std::string text;
        std::int32_t value;
    };
    // Blanks are allowed around the text and after $, a sign may stand before or after $, and more
    // than eight digits keep only the low 32 bits, so 100000001 gives 1. Unlike StrToInt, there is
    // no 0x prefix.
    const Case cases[] = {
        {"10", 16},       {"$ff", 255},        {"-1A", -26},
        {"+1a", 26},      {" \t7f \r\n", 127}, {"$ 10 ", 16},
        {"FFFFFFFF", -1}, {"100000001", 1},    {"-80000000", INT32_MIN},
        {"0", 0},         {"$-1", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexStrToInt(c.text), c.value) << c.text;

    const std::string bad[] = {"", "$", "+", "-", " - ", "G1", "1 2", "0x10", "$$1", "1.0"};
    for (const auto& text : bad) {
        try {
            HexStrToInt(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const EConvertError& e) {
            // The message puts two apostrophes on each side of the text and writes Integer with a
            // capital, unlike StrToInt's message.
            EXPECT_EQ(e.Message(), u"''" + FromAnsi(text) + u"'' is not a valid Integer value");
        }
    }
    EXPECT_EQ(HexStrToIntW(u"$C0FFEE"), 0xC0FFEE);
    EXPECT_EQ(HexStrToIntDef(u"G1", 7), 7);
    EXPECT_EQ(HexStrToIntDef(u"+", 7), 7);
    EXPECT_EQ(HexStrToIntDef(u"ff0000", 7), 0xFF0000);
    // A character outside the code page becomes "?" and fails.
    EXPECT_EQ(HexStrToIntDef(u"1\u4e00", -3), -3);
}

TEST(QVXStrings, AnsiRoundTripOfEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // All 256 bytes survive the trip through text. Bytes 0x80 to 0x9F become printable characters
    // such as the euro sign, not control codes.
    EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
    EXPECT_EQ(FromAnsi("\x80\x9f\xe9"), u"\u20ac\u0178\u00e9");
    // Each character outside the code page becomes one ?, and a surrogate pair counts as one
    // character.
    EXPECT_EQ(ToAnsi(u"\u20ac\u4e00\U0001F600x"), "\x80??x");
}

TEST(QVXStrings, KeyedScramblerRoundTrips) {
    const String texts[] = {u"", u"a", u"secret value", u"\u00e4\u20ac\x01\xff", String(300, u'z')};
    const std::uint16_t keys[] = {0, 1, 0x1234, 0xFFFF};
    for (const auto& text : texts) {
        for (const auto key : keys) {
            const String encoded = EncodeKeyed(text, key);
            EXPECT_EQ(encoded.size(), text.size());
            EXPECT_EQ(DecodeKeyed(encoded, key), text) << key;
        }
    }
    // The key matters, and the output is not the input.
    EXPECT_NE(EncodeKeyed(u"secret value", 1), EncodeKeyed(u"secret value", 2));
    EXPECT_NE(EncodeKeyed(u"secret value", 0x1234), u"secret value");
    // The first byte is XORed with the high byte of the key.
    EXPECT_EQ(EncodeKeyed(u"A", 0x2100), u"`");
}

TEST(QVXStrings, PrintableEncodingTable) {
    struct Case {
        String text, encoded;
    };
    // The form is the byte count, a colon, then four characters for each group of three bytes;
    // even empty text gets one group.
    const Case cases[] = {
        {u"abc", u"3:HF9S"},      {u"", u"0:8200"}, {u"a", u"1:HB0P"}, // "a" + two spaces
        {u"ab", u"2:HF8P"},                                            // "ab" + one space
        {u"abcd", u"4:HF9SI20P"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodePrintable(c.text), c.encoded) << U8(c.text);
        EXPECT_EQ(DecodePrintable(c.encoded), c.text) << U8(c.encoded);
    }
    String all;
    for (char16_t c = 0; c < 256; ++c)
        all += FromAnsi(std::string(1, static_cast<char>(c)));
    const String encoded = EncodePrintable(all);
    // Every character after the colon lies between 0 and o, a run of 64 characters, so each one
    // carries six bits.
    for (const char16_t c : encoded.substr(encoded.find(u':') + 1))
        EXPECT_TRUE(c >= u'0' && c <= u'o');
    EXPECT_EQ(DecodePrintable(encoded), all);
    // Settings store keyed, then printable.
    const String value = u"p\u00e4ssw\u00f6rd";
    EXPECT_EQ(DecodeKeyed(DecodePrintable(EncodePrintable(EncodeKeyed(value, 777))), 777), value);
    // Groups beyond the length are cut away.
    EXPECT_EQ(DecodePrintable(u"1:HF9SHF9S"), u"a");
}

TEST(QVXStrings, DecodePrintableRejectsMalformedText) {
    const String bad[] = {
        u"",            // no length
        u"HF9S",        // no colon
        u":HF9S",       // empty length
        u"x:HF9S",      // not decimal
        u"-1:HF9S",     // negative
        u"4:HF9S",      // more bytes than the group holds
        u"1:",          // no group for one byte
        u"3:HF9",       // incomplete group
        u"3:HF9SH",     // incomplete last group
        u"3:HF9p",      // "p" lies outside the alphabet
        u"3:HF/S",      // "/" too
        u"3:HF\u0130S", // and anything beyond Latin
        u"99999999999:HF9S",
        u"4294967299:HF9S", // would wrap to 3 in 32 bits
    };
    // Every rejection raises EConvertError with the same prefix, and a length too large for 32
    // bits is refused rather than wrapped.
    for (const auto& text : bad) {
        try {
            DecodePrintable(text);
            ADD_FAILURE() << "accepted " << U8(text);
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message().rfind(u"Invalid printable text: ", 0), 0u) << U8(e.Message());
        }
    }
    // "0:" with no group at all is accepted as empty text, even though the encoder writes a group
    // for empty text.
    EXPECT_EQ(DecodePrintable(u"0:"), u"");
}
