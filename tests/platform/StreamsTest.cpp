#include <platform/Streams.h>

#include <gtest/gtest.h>

using namespace qvx;

TEST(MemoryStream, WritesReadsAndSeeks) {
    TMemoryStream s;
    s.WriteValue<std::int32_t>(0x01020304);
    s.WriteBuffer("abc", 3);
    EXPECT_EQ(s.GetSize(), 7);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadValue<std::int32_t>(), 0x01020304);
    char text[4] = {};
    s.ReadBuffer(text, 3);
    EXPECT_STREQ(text, "abc");
    EXPECT_THROW(s.ReadBuffer(text, 1), EReadError);
    s.Seek(-3, TSeekOrigin::soEnd);
    EXPECT_EQ(s.GetPosition(), 4);
    s.SetSize(2);
    EXPECT_EQ(s.GetPosition(), 2);
}

TEST(FileStream, CreatesReopensAndReportsMissingFiles) {
    const String name = FromUtf8(::testing::TempDir()) + u"qvx_stream_\u00e9.bin";
    {
        TFileStream out(name, fmCreate);
        out.WriteBuffer("hello", 5);
    }
    TMemoryStream in;
    in.LoadFromFile(name);
    ASSERT_EQ(in.GetSize(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.Memory()), 5), "hello");
    EXPECT_TRUE(RemoveFile(name));
    try {
        TFileStream missing(name, fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message().rfind(u"Cannot open file \"" + name + u"\". ", 0), 0u);
    }
}
