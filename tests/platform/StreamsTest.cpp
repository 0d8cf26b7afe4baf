#include <platform/io/Streams.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// A position is never negative, and no addition of position and count may overflow: a negative
// seek once read before the buffer (AddressSanitizer), a seek near the maximum overflowed in
// Write (UndefinedBehaviorSanitizer), and on 32-bit a large end was truncated.
TEST(MemoryStream, RefusesPositionsOutsideWhatMemoryHolds) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* what;
        std::int64_t offset;
        TSeekOrigin origin;
    };
    const Case refused[] = {
        {"negative from the start", -1, TSeekOrigin::soBeginning},
        {"before the start from the end", -4, TSeekOrigin::soEnd},
        {"before the start from here", -3, TSeekOrigin::soCurrent},
        {"most negative", std::numeric_limits<std::int64_t>::min(), TSeekOrigin::soBeginning},
        {"overflow from here", kMax, TSeekOrigin::soCurrent},
        {"overflow from the end", kMax - 1, TSeekOrigin::soEnd},
    };
    for (const Case& c : refused) {
        TMemoryStream s;
        s.WriteBuffer("abc", 3);
        s.SetPosition(2);
        EXPECT_THROW(s.Seek(c.offset, c.origin), EStreamError) << c.what;
        EXPECT_EQ(s.GetPosition(), 2) << c.what << ": nothing moved";
        char byte = 0;
        EXPECT_EQ(s.Read(&byte, 1), 1) << c.what;
        EXPECT_EQ(byte, 'c') << c.what;
    }

    // Past the end is a valid position: reading there gives nothing, and a write that would end
    // beyond what memory can address is refused before anything is allocated.
    TMemoryStream s;
    s.SetPosition(kMax);
    char byte = 0;
    EXPECT_EQ(s.Read(&byte, 1), 0);
    EXPECT_THROW(s.Write("x", 1), EStreamError);
    EXPECT_EQ(s.GetSize(), 0);
    s.SetPosition(kMax - 1);
    EXPECT_THROW(s.Write("xy", 2), EStreamError);
    EXPECT_THROW(s.SetSize(-1), EStreamError);
    if constexpr (sizeof(std::size_t) < sizeof(std::int64_t)) {
        // A 32-bit build used to cut this end to 1 and write at a position it could not hold.
        s.SetPosition(std::int64_t{1} << 32);
        EXPECT_THROW(s.Write("x", 1), EStreamError);
        EXPECT_THROW(s.SetSize(std::int64_t{1} << 32), EStreamError);
        EXPECT_EQ(s.GetSize(), 0);
    }
}

namespace {

// A stream that cannot seek and tells no size, as a pipe: only reading works.
class TPipeLike : public TStream {
public:
    explicit TPipeLike(std::string data) : m_data(std::move(data)) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        // Short reads, as a pipe gives them.
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>({count, 7, static_cast<std::int64_t>(m_data.size() - m_at)}));
        std::memcpy(buffer, m_data.data() + m_at, n);
        m_at += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return -1; }
    void SetSize(std::int64_t) override {}

private:
    std::string m_data;
    std::size_t m_at = 0;
};

std::string Contents(TMemoryStream& s) {
    return std::string(reinterpret_cast<const char*>(s.Memory()),
                       static_cast<std::size_t>(s.GetSize()));
}

std::string TempName(const char* name) {
    return ::testing::TempDir() + name;
}

} // namespace

TEST(MemoryStream, LoadReadsToTheEndAndBoundsWhatItTakes) {
    const std::string text(100000, 'q');
    TMemoryStream s;
    TPipeLike pipe(text);
    s.LoadFromStream(pipe);
    EXPECT_EQ(Contents(s), text);
    EXPECT_EQ(s.GetPosition(), 0);

    // Exactly the limit loads; one byte more is refused and the stream keeps what it held.
    TPipeLike exact("12345");
    s.LoadFromStream(exact, 5);
    EXPECT_EQ(Contents(s), "12345");
    TPipeLike longer("123456");
    EXPECT_THROW(s.LoadFromStream(longer, 5), EReadError);
    EXPECT_EQ(Contents(s), "12345");

    // A memory stream as source: from its start, whatever its position.
    TMemoryStream source;
    source.WriteBuffer("abcdef", 6);
    s.LoadFromStream(source);
    EXPECT_EQ(Contents(s), "abcdef");
}

TEST(FileStream, LoadFromFileRefusesWhatIsNoRegularFileAndNamesIt) {
    const String folder = FromUtf8(::testing::TempDir());
    TMemoryStream s;
    s.WriteBuffer("kept", 4);
    try {
        s.LoadFromFile(folder);
        FAIL() << "loaded a directory";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(folder), String::npos) << e.what();
        EXPECT_NE(e.Message().find(u"directory"), String::npos) << e.what();
    }
    EXPECT_EQ(Contents(s), "kept");
    EXPECT_THROW(TFileStream(folder, fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(folder, fmCreate), EFCreateError);

    // A file larger than the bound is refused, named.
    const String name = FromUtf8(TempName("qvx_load_bound.bin"));
    {
        TFileStream out(name, fmCreate);
        out.WriteBuffer("0123456789", 10);
    }
    s.LoadFromFile(name, 10);
    EXPECT_EQ(Contents(s), "0123456789");
    try {
        s.LoadFromFile(name, 9);
        FAIL() << "loaded past the bound";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find(name), String::npos) << e.what();
    }
    EXPECT_EQ(Contents(s), "0123456789");
    EXPECT_TRUE(RemoveFile(name));
}

#ifdef __linux__
// Files that report a size of 0 but have content: the size is only a hint.
TEST(FileStream, ProcFilesLoadWhole) {
    TMemoryStream s;
    s.LoadFromFile(u"/proc/self/status");
    const std::string text = Contents(s);
    EXPECT_NE(text.find("Name:"), std::string::npos);
    EXPECT_NE(text.find("VmRSS"), std::string::npos);
}
#endif

#ifndef _WIN32
TEST(FileStream, AFifoIsNoRegularFileButReadsAsAStream) {
    const std::string path = TempName("qvx_stream_fifo");
    ::unlink(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::thread writer([&] {
        // Opening a FIFO for writing waits for its reader.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::string text(70000, 'f');
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    });
    {
        TFileStream fifo(FromUtf8(path), fmOpenRead);
        EXPECT_EQ(fifo.Kind(), TFileKind::fkPipe);
        TMemoryStream s;
        s.LoadFromStream(fifo);
        EXPECT_EQ(s.GetSize(), 70000);
    }
    writer.join();
    // LoadFromFile insists on a regular file; opening the FIFO again would wait for a writer,
    // so a second writer stands by.
    std::thread second([&] {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out)
            std::fclose(out);
    });
    TMemoryStream s;
    EXPECT_THROW(s.LoadFromFile(FromUtf8(path)), EFOpenError);
    second.join();
    ::unlink(path.c_str());
}
#endif
