/*
 * Checks that byte file names go to String and back with no loss. Valid UTF-8 is decoded, and each
 * byte that is not part of a valid sequence becomes U+DC00 plus that byte; the bytes 0x80 to 0xFF
 * in the cases are escaped this way. Distinct byte names must give distinct Strings. On POSIX the
 * second test makes real files under invalid bytes and finds them again under the same raw names.
 */
#include <platform/io/FileNames.h>
#include <platform/io/Streams.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace qvx;

TEST(FileNames, BytesSurviveTheRoundTripAndStayDistinct) {
    struct Case {
        const char* what;
        std::string bytes;
        String name;
    };
    // "past U+10FFFF": F4 90 80 80 would decode above the Unicode limit, so all four bytes are
    // escaped one by one, giving DCF4 DC90 DC80 DC80.
    const Case cases[] = {
        {"ASCII", "out.qvx", u"out.qvx"},
        {"UTF-8", "na\xC3\xAFve \xE2\x82\xAC", u"na\u00EFve \u20AC"},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a lone 0xFF", "out\xFF", u"out\xDCFF"},
        {"a lone 0xFE", "out\xFE", u"out\xDCFE"},
        {"a cut sequence", "a\xC3", u"a\xDCC3"},
        {"a continuation byte alone", "\x80z", u"\xDC80z"},
        {"an overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"an encoded surrogate", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"a valid character after a bad byte", "\xFF\xC3\xA9", u"\xDCFF\u00E9"},
        {"empty", "", u""},
    };
    std::vector<String> names;
    for (const Case& c : cases) {
        const String name = FileNameFromBytes(c.bytes);
        EXPECT_EQ(name, c.name) << c.what;
        EXPECT_EQ(FileNameToBytes(name), c.bytes) << c.what;
        names.push_back(name);
    }
    // Distinct byte names never meet (a lossy conversion made "out\xFF" and "out\xFE" one).
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            EXPECT_NE(names[i], names[j]) << cases[i].what << " / " << cases[j].what;

    // A lone surrogate that no byte gives has no file name on POSIX.
    EXPECT_THROW(FileNameToBytes(u"a\xD800"), EConvertError);
    // DC41 would stand for the byte 0x41, but that byte is plain ASCII and is never escaped, so no
    // byte name gives this String.
    EXPECT_THROW(FileNameToBytes(u"a\xDC41"), EConvertError);
}

#ifndef _WIN32
TEST(FileNames, FilesAreMadeAndFoundUnderTheBytesGiven) {
    const std::string folder = ::testing::TempDir();
    const std::string first = folder + "qvx_name_\xFF";
    const std::string second = folder + "qvx_name_\xFE";
    ::unlink(first.c_str());
    ::unlink(second.c_str());
    {
        // The streams are closed when the block ends, so stat below sees the final sizes.
        TFileStream a(FileNameFromBytes(first), fmCreate);
        a.WriteBuffer("first", 5);
        TFileStream b(FileNameFromBytes(second), fmCreate);
        b.WriteBuffer("second", 6);
    }
    struct stat info {};
    // Looked up under the raw bytes, not through the conversion.
    ASSERT_EQ(::stat(first.c_str(), &info), 0) << "made under its own bytes";
    EXPECT_EQ(info.st_size, 5);
    ASSERT_EQ(::stat(second.c_str(), &info), 0) << "a second file, not the first overwritten";
    EXPECT_EQ(info.st_size, 6);

    TMemoryStream in;
    in.LoadFromFile(FileNameFromBytes(first));
    EXPECT_EQ(in.GetSize(), 5);
    EXPECT_TRUE(RemoveFile(FileNameFromBytes(first)));
    EXPECT_TRUE(RemoveFile(FileNameFromBytes(second)));
    // After RemoveFile the raw name no longer exists.
    EXPECT_NE(::stat(first.c_str(), &info), 0);
}
#endif
