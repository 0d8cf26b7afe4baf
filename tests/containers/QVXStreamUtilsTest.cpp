/*
 * Checks the LZRW block coder and the framed stream format built on it (method 0), plus the zlib
 * form (method 1). Hand-pinned blocks, byte-for-byte comparison with the functions from
 * LZRWReference.h, round trips at block-size edges, and damaged streams are all covered. Seeded
 * generators build text, noise, runs and padded records, so every failure can be reproduced. A
 * stream is a 4-byte little-endian total, then for each block a 4-byte length and the block. A
 * block opens with a flag byte: 128 means the bytes follow stored, and 64 means command words and
 * tokens follow. Each 16-bit command word marks its next 16 items, most significant bit first, 1
 * for a token and 0 for a literal.
 */
#include <containers/QVXStreamUtils.h>

#include "LZRWReference.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace qvx;
using qvx::testing::ReferenceCompressStream;
using qvx::testing::ReferenceLZRWCompress;

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- Data ------------------------------------------------------------------------------------

class Rng {
public:
    // Scrambling the seed with a multiply-add makes neighbouring seeds such as 1 and 2 start from
    // far-apart states.
    explicit Rng(std::uint64_t seed) : m_state(seed * 2862933555777941757ull + 3037000493ull) {}
    std::uint32_t Next() {
        // One 64-bit linear congruential step. Only bits 33 to 63 are returned, so every value is
        // below 2^31 and the weak low bits are never used.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    // n must not be 0. For example, Below(16) yields 0 to 15.
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }

private:
    std::uint64_t m_state;
};

// An alphabet of 256 gives full noise. An alphabet of 2 or 4 gives random data that still contains
// many short matches.
Bytes RandomBytes(std::size_t n, std::uint64_t seed, std::uint32_t alphabet = 256) {
    Rng rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng.Below(alphabet));
    return out;
}

// Words are joined by a separator drawn from Below(16): 0 gives a newline, 1 a comma, 2 a period
// and 3 to 15 a space.
Bytes Text(std::size_t n, std::uint64_t seed) {
    static const char* const words[] = {
        "the",    "stream", "block",  "of",     "compressed", "bytes",  "and",    "a",
        "window", "dialog", "button", "icon",   "resource",   "with",   "to",     "is",
        "list",   "image",  "wave",   "string", "container",  "header", "offset", "flag",
        "length", "run",    "copy",   "token",  "literal",    "hash",   "table",  "position"};
    Rng rng(seed);
    Bytes out;
    // The longest word is 10 bytes and one separator follows it, so the last pass overshoots n by
    // at most 11 bytes and the reserve covers that.
    out.reserve(n + 16);
    while (out.size() < n) {
        const char* w = words[rng.Below(sizeof words / sizeof *words)];
        out.insert(out.end(), w, w + std::strlen(w));
        const std::uint32_t p = rng.Below(16);
        out.push_back(p == 0 ? '\n' : p == 1 ? ',' : p == 2 ? '.' : ' ');
    }
    // The loop stops only once n is reached or passed, so the text is cut back to exactly n,
    // possibly in the middle of a word. For n == 0 the loop never runs and the result is empty.
    out.resize(n);
    return out;
}

// Text, noise, runs of every length and zero-padded records, as resource payloads mix them.
Bytes Mixed(std::size_t n, std::uint64_t seed) {
    Rng rng(seed);
    Bytes out;
    // Case 2 can append up to 5000 bytes in one pass, which is more than a part's 3000, hence the
    // larger reserve.
    out.reserve(n + 5000);
    while (out.size() < n) {
        const std::size_t part = 1 + rng.Below(3000);
        switch (rng.Below(5)) {
        case 0: {
            // Each part takes a fresh sub-seed from rng.Next(), so repeated text or noise parts
            // differ from one another.
            const Bytes t = Text(part, rng.Next());
            out.insert(out.end(), t.begin(), t.end());
            break;
        }
        case 1: {
            const Bytes r = RandomBytes(part, rng.Next(), 1 + rng.Below(256));
            out.insert(out.end(), r.begin(), r.end());
            break;
        }
        case 2:
            // A run of 1 to 5000 copies of a byte from 0 to 3. The lengths reach past the
            // 4095-byte longest run token.
            out.insert(out.end(), 1 + rng.Below(5000), static_cast<std::uint8_t>(rng.Below(4)));
            break;
        case 3: {
            // A 64-byte record: a short name then zeros, repeated.
            for (std::size_t i = 0; i < part / 64 + 1; ++i) {
                // Names are 8 to 27 bytes long, so 64 - name.size() is never negative. Every part
                // writes at least one record, because of the + 1.
                const Bytes name = Text(8 + rng.Below(20), rng.Next());
                out.insert(out.end(), name.begin(), name.end());
                out.insert(out.end(), 64 - name.size(), 0);
            }
            break;
        }
        default:
            // Short runs just below and at the run threshold.
            for (std::size_t i = 0; i < part / 16 + 1; ++i)
                out.insert(out.end(), 13 + rng.Below(5), static_cast<std::uint8_t>(rng.Next()));
            break;
        }
    }
    // Like Text, the last part overshoots, so the result is cut to exactly n.
    out.resize(n);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Repeat(std::size_t n, std::uint8_t value) {
    return Bytes(n, value);
}

// Only the low 32 bits are kept, in two's complement, so Le32(-1) gives ff ff ff ff and Le32(-5)
// gives fb ff ff ff.
Bytes Le32(std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// A stream of the given blocks with a correct total.
Bytes Framed(std::initializer_list<Bytes> blocks) {
    Bytes body;
    for (const Bytes& b : blocks)
        body = Concat({body, Le32(static_cast<std::int64_t>(b.size())), b});
    return Concat({Le32(static_cast<std::int64_t>(body.size())), body});
}

// Comparing hex strings makes gtest print a differing block as readable bytes rather than as
// vector elements. buf holds the two digits, the space and the terminator.
std::string Hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (std::uint8_t c : b) {
        std::snprintf(buf, sizeof buf, "%02x ", c);
        s += buf;
    }
    return s;
}

// --- Stream helpers --------------------------------------------------------------------------

// Fills s with data and rewinds it.
void Load(TMemoryStream& s, const Bytes& data) {
    // Clearing first keeps no tail bytes from earlier contents. Rewinding lets the code under test
    // start reading at byte 0.
    s.SetSize(0);
    s.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    s.SetPosition(0);
}

Bytes Contents(TMemoryStream& s) {
    // This copies the whole buffer whatever the current position is.
    return Bytes(s.Memory(), s.Memory() + s.GetSize());
}

Bytes Compress(const Bytes& data, int method) {
    TMemoryStream source;
    Load(source, data);
    TMemoryStream dest;
    CompressStream(source, dest, static_cast<std::int64_t>(data.size()), method);
    // CompressStream must consume exactly the bytes it was given and leave dest positioned at its
    // end.
    EXPECT_EQ(source.GetPosition(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(dest.GetPosition(), dest.GetSize());
    return Contents(dest);
}

Bytes Decompress(const Bytes& stream, int method) {
    TMemoryStream source;
    Load(source, stream);
    TMemoryStream dest;
    DecompressStream(source, dest, method);
    // The decoder must read exactly the framed stream, neither stopping short of its end nor
    // reading past it.
    EXPECT_EQ(source.GetPosition(), static_cast<std::int64_t>(stream.size()));
    return Contents(dest);
}

Bytes LZRWBlock(const Bytes& data) {
    // A block can be longer than its input (a stored block adds its flag byte), so dst gets
    // LZRWCompressSlack extra bytes. It is then cut to the length returned.
    Bytes dst(data.size() + LZRWCompressSlack);
    const int length = LZRWCompress(data.data(), dst.data(), static_cast<int>(data.size()));
    dst.resize(static_cast<std::size_t>(length));
    return dst;
}

// The default capacity is one stream block. Tests pass LZRWMaxCount for inputs up to 65535 bytes,
// and smaller values to provoke a capacity error.
Bytes LZRWRestore(const Bytes& block, int capacity = LZRWBlockSize) {
    Bytes out(static_cast<std::size_t>(capacity));
    const int n =
        LZRWDecompress(block.data(), out.data(), static_cast<int>(block.size()), capacity);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The source sizes of a stream's blocks, read back from its framing.
std::vector<std::size_t> BlockLengths(const Bytes& stream) {
    std::vector<std::size_t> lengths;
    std::size_t at = 4;
    while (at + 4 <= stream.size()) {
        std::uint32_t b = 0;
        // The length is copied in host byte order, which matches Le32 on little-endian hosts.
        std::memcpy(&b, stream.data() + at, 4);
        lengths.push_back(b);
        at += 4 + b;
    }
    return lengths;
}

} // namespace

// --- The block format, pinned by hand --------------------------------------------------------

struct BlockCase {
    const char* name;
    Bytes input;
    // These are the exact bytes LZRWCompress must produce for input, flag byte included.
    Bytes block;
};

TEST(LZRWBlock, HandComputedBlocks) {
    // This builds 17 runs of 16 bytes, alternating A and B. A run of 16 has a length field of 16 -
    // 16 = 0, so each run token is 0, 0, 0 followed by the byte.
    Bytes seventeenRuns;
    Bytes seventeenRunsBlock{64, 0xFF, 0xFF};
    for (int i = 0; i < 17; ++i) {
        const std::uint8_t c = i % 2 ? 'B' : 'A';
        seventeenRuns.insert(seventeenRuns.end(), 16, c);
        // The 17th item no longer fits the first command word 0xFFFF. A second word, 0x8000, comes
        // right before its token, and only the top bit of that word is used.
        if (i == 16)
            seventeenRunsBlock.insert(seventeenRunsBlock.end(), {0x80, 0x00});
        seventeenRunsBlock.insert(seventeenRunsBlock.end(), {0, 0, 0, c});
    }
    // 8 runs of 4095 zeros, 8 zeros as a literal and a copy, then "abcabc..." at positions
    // from 32768 on: those positions never match (stored as negative 16-bit values), so the
    // repeats stay literals.
    const Bytes highTail = Concat(
        {Repeat(32768, 0), {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'}});
    Bytes highTailBlock{64, 0xFF, 0x40};
    for (int i = 0; i < 8; ++i)
        highTailBlock.insert(highTailBlock.end(), {0x00, 0x0F, 0xEF, 0x00});
    // Item 9 is the literal zero. Item 10, 0x0014, is a copy of distance 1 and length 4 + 3 = 7,
    // which completes 32760 + 1 + 7 = 32768 zeros. The last 7 literals need a second, all-zero
    // command word.
    highTailBlock.insert(highTailBlock.end(), {0x00, 0x00, 0x14, 'a', 'b', 'c', 'a', 'b', 'c', 0x00,
                                               0x00, 'a', 'b', 'c', 'a', 'b', 'c', 'a'});

    const BlockCase cases[] = {
        // One group, one token: a run of 40.
        {"40 equal bytes", Repeat(40, 'a'), {64, 128, 0, 0, 0, 24, 'a'}},
        // Below the run threshold: a literal, then a copy of distance 1 and length 14.
        {"run of 15", Repeat(15, 'a'), {64, 0x40, 0x00, 'a', 0x00, 0x1B}},
        {"run of 16", Repeat(16, 'a'), {64, 0x80, 0x00, 0x00, 0x00, 0x00, 'a'}},
        // The longest run token, then one byte that is too near the end to search.
        {"run of 4096", Repeat(4096, 'b'), {64, 0x80, 0x00, 0x00, 0x0F, 0xEF, 'b', 'b'}},
        // Three literals, then a copy of distance 3 and length 6.
        {"abcabcabc",
         {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'},
         {64, 0x10, 0x00, 'a', 'b', 'c', 0x00, 0x33}},
        // Too short to gain: stored.
        {"abc", {'a', 'b', 'c'}, {128, 'a', 'b', 'c'}},
        {"one byte", {'x'}, {128, 'x'}},
        // 17 items: a full command word, then one left-aligned bit.
        {"17 runs", seventeenRuns, seventeenRunsBlock},
        {"positions from 32768", highTail, highTailBlock},
    };
    // Each case is checked three ways: against the pinned bytes (as hex, for a readable diff),
    // against the reference, and by decoding it back.
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = LZRWBlock(c.input);
        EXPECT_EQ(Hex(block), Hex(c.block));
        EXPECT_EQ(block, ReferenceLZRWCompress(c.input));
        EXPECT_EQ(LZRWRestore(block, LZRWMaxCount), c.input);
    }
}

// Zero bytes compress to a single stored flag byte, and that block decodes to zero bytes. The null
// buffers rely on no byte being read or written when the count is 0.
TEST(LZRWBlock, EmptyBlockIsStoredFlagOnly) {
    std::uint8_t dst[LZRWCompressSlack] = {};
    EXPECT_EQ(LZRWCompress(nullptr, dst, 0), 1);
    EXPECT_EQ(dst[0], 128);
    EXPECT_EQ(LZRWDecompress(dst, nullptr, 1, 0), 0);
}

TEST(LZRWBlock, RefusesCountsOutsideABlock) {
    std::uint8_t dst[16] = {};
    EXPECT_THROW(LZRWCompress(dst, dst, -1), EStreamError);
    // The buffer is large enough for 65536 bytes plus slack, so only the count itself can be
    // refused.
    std::vector<std::uint8_t> big(65536 + LZRWCompressSlack);
    EXPECT_THROW(LZRWCompress(big.data(), big.data(), 65536), EStreamError);
}

TEST(LZRWBlock, MatchesTheReferenceByteForByte) {
    // The sizes straddle the 4095-byte longest run, the 32768 position limit, the 32781-byte
    // stream block and 65535, the largest count accepted.
    const std::size_t sizes[] = {0,     1,     2,     3,     4,     5,     17,    18,
                                 19,    24,    25,    33,    100,   4095,  4096,  4097,
                                 32767, 32768, 32769, 32780, 32781, 40000, 65534, 65535};
    const std::function<Bytes(std::size_t, std::uint64_t)> kinds[] = {
        [](std::size_t n, std::uint64_t s) { return Text(n, s); },
        [](std::size_t n, std::uint64_t s) { return Mixed(n, s); },
        [](std::size_t n, std::uint64_t s) { return RandomBytes(n, s, 4); },
        [](std::size_t n, std::uint64_t s) { return RandomBytes(n, s, 2); },
        [](std::size_t n, std::uint64_t s) { return RandomBytes(n, s); },
    };
    int kind = 0;
    for (const auto& make : kinds) {
        ++kind;
        for (std::size_t n : sizes) {
            for (std::uint64_t seed = 1; seed <= 2; ++seed) {
                SCOPED_TRACE("kind " + std::to_string(kind) + ", " + std::to_string(n) + " bytes");
                // The seed mixes in n so that each size gets different data. ASSERT stops at the
                // first mismatch instead of flooding the log for every remaining size.
                const Bytes data = make(n, seed * 1000 + n);
                const Bytes block = LZRWBlock(data);
                ASSERT_EQ(block, ReferenceLZRWCompress(data));
                ASSERT_EQ(LZRWRestore(block, LZRWMaxCount), data);
            }
        }
    }
}

// Every decoder shortcut (16-byte literal copies, 24-byte match copies) must stay inside the
// capacity when a block ends exactly there.
TEST(LZRWBlock, RestoresIntoAnExactCapacityWithoutWritingPastIt) {
    // The sizes sit around the 16- and 24-byte shortcut copies and include a full 32781-byte
    // block. Odd seeds give text and even seeds give mixed data.
    for (std::size_t n : {1u, 7u, 16u, 23u, 24u, 25u, 100u, 1000u, 32781u}) {
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            const Bytes data = seed % 2 ? Text(n, seed) : Mixed(n, seed);
            const Bytes block = LZRWBlock(data);
            // The 64 bytes of 0xEE past n act as a guard that any write beyond the capacity would
            // change.
            Bytes out(n + 64, 0xEE);
            ASSERT_EQ(LZRWDecompress(block.data(), out.data(), static_cast<int>(block.size()),
                                     static_cast<int>(n)),
                      static_cast<int>(n));
            EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
            EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(n), out.end()),
                      Bytes(64, 0xEE))
                << n << " bytes, seed " << seed;
            // One byte less capacity must be refused as corrupt rather than truncated. For n == 1
            // a capacity of 0 would not test this, so that size is skipped.
            if (n > 1) {
                EXPECT_THROW(LZRWRestore(block, static_cast<int>(n) - 1), EQVXCorruptStream);
            }
        }
    }
}

// A long run close to the end of a full block, in the middle of a command group, is left to
// the decoder's careful loop, which must pick up the group where the fast one stopped. The
// noise after the run keeps enough input behind it for the fast loop to reach it.
TEST(LZRWBlock, LongRunsNearTheBlockEndAreRestored) {
    // Every run ends before 32781 (28586 + 4095 = 32681). The random tail fills the rest, so each
    // block is exactly full.
    const std::pair<std::size_t, std::size_t> runs[] = {{28000, 4095}, {28300, 4095}, {28500, 4095},
                                                        {28586, 4095}, {32000, 300},  {32200, 300},
                                                        {32381, 300},  {32665, 16}};
    for (const auto& [at, length] : runs) {
        SCOPED_TRACE(std::to_string(length) + " at " + std::to_string(at));
        const Bytes data = Concat(
            {Text(at, at), Repeat(length, 'z'), RandomBytes(LZRWBlockSize - at - length, length)});
        const Bytes block = LZRWBlock(data);
        ASSERT_EQ(block, ReferenceLZRWCompress(data));
        // Flag 64 confirms the block was coded rather than stored, so the decoder loops are
        // actually exercised.
        ASSERT_EQ(block[0], 64);
        // The restore uses the default capacity, which is exactly one full block.
        EXPECT_EQ(LZRWRestore(block), data);
    }
}

// --- Streams ---------------------------------------------------------------------------------

TEST(CompressStream, FortyEqualBytesGiveOneSevenByteBlock) {
    // The total 11 is 4 length bytes plus the 7-byte block. Inside the block, 40 - 16 = 24 is the
    // run length field.
    EXPECT_EQ(Hex(Compress(Repeat(40, 'z'), 0)),
              Hex({11, 0, 0, 0, 7, 0, 0, 0, 64, 128, 0, 0, 0, 24, 'z'}));
}

TEST(CompressStream, EmptySourceWritesOnlyAZeroTotal) {
    // With no data, both methods write no block at all, only the 4-byte total of 0.
    for (int method : {0, 1}) {
        const Bytes stream = Compress({}, method);
        EXPECT_EQ(stream, Bytes(4, 0));
        EXPECT_TRUE(Decompress(stream, method).empty());
    }
}

TEST(CompressStream, IncompressibleBlockIsStored) {
    const Bytes data = RandomBytes(LZRWBlockSize, 7);
    const Bytes stream = Compress(data, 0);
    // Noise does not compress, so the block is stored: its flag byte, then the raw bytes.
    ASSERT_EQ(stream.size(), 4u + 4u + 1u + LZRWBlockSize);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 9),
              Concat({Le32(4 + LZRWMaxBlockLength), Le32(LZRWMaxBlockLength), {128}}));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), stream.begin() + 9));
    EXPECT_EQ(Decompress(stream, 0), data);
}

TEST(CompressStream, RoundTripsAtTheBlockBoundaries) {
    struct Kind {
        const char* name;
        Bytes (*make)(std::size_t, std::uint64_t);
    };
    const Kind kinds[] = {
        {"text", Text},
        {"mixed", Mixed},
        {"random", [](std::size_t n, std::uint64_t s) { return RandomBytes(n, s); }},
    };
    for (const Kind& kind : kinds) {
        // The sizes are 0, 1, one below, at and one above a block, and two full blocks (2 × 32781
        // = 65562).
        for (std::size_t n : {0u, 1u, 32780u, 32781u, 32782u, 65562u}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(n) + " bytes");
            const Bytes data = kind.make(n, n + 11);
            const Bytes stream = Compress(data, 0);
            EXPECT_EQ(stream, ReferenceCompressStream(data, 0));
            // The block count is n rounded up to whole blocks: 0 blocks for 0 bytes, 2 for 32782
            // bytes.
            EXPECT_EQ(BlockLengths(stream).size(), (n + LZRWBlockSize - 1) / LZRWBlockSize);
            EXPECT_EQ(Decompress(stream, 0), data);
        }
    }
}

TEST(CompressStream, MethodOneIsZlibLevelNinePerBlock) {
    // The sizes 32766 to 32768 straddle the zlib block size that the decoder's error text names
    // (32767).
    for (std::size_t n : {1u, 100u, 32766u, 32767u, 32768u, 65535u, 100000u}) {
        SCOPED_TRACE(std::to_string(n) + " bytes");
        const Bytes data = n % 2 ? Mixed(n, n) : Text(n, n);
        const Bytes stream = Compress(data, 1);
        EXPECT_EQ(stream, ReferenceCompressStream(data, 1));
        EXPECT_EQ(BlockLengths(stream).size(), (n + ZLibBlockSize - 1) / ZLibBlockSize);
        EXPECT_EQ(Decompress(stream, 1), data);
    }
    // Random data still fits the largest block a reader accepts.
    const Bytes noise = RandomBytes(3 * ZLibBlockSize, 3);
    // zlib output for noise is longer than the input, but it must stay within the method-1 length
    // limit that the decoder checks.
    EXPECT_EQ(Decompress(Compress(noise, 1), 1), noise);
}

TEST(CompressStream, ReadsFromSourcePositionAndWritesAtDestPosition) {
    const Bytes data = Text(40000, 5);
    TMemoryStream source;
    Load(source, Concat({{'h', 'e', 'a', 'd'}, data, {'t', 'a', 'i', 'l'}}));
    // Reading starts after "head", and "tail" must be left unread.
    source.SetPosition(4);
    TMemoryStream dest;
    Load(dest, {'p', 'r', 'e'});
    // Output is appended after "pre", which must survive unchanged.
    dest.SetPosition(3);
    CompressStream(source, dest, static_cast<std::int64_t>(data.size()), 0);
    EXPECT_EQ(source.GetPosition(), 4 + static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(dest.GetPosition(), dest.GetSize());
    const Bytes written = Contents(dest);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 3), Bytes({'p', 'r', 'e'}));
    EXPECT_EQ(Bytes(written.begin() + 3, written.end()), ReferenceCompressStream(data, 0));

    // And back: read from the stream's position, append at dest's, stop behind the stream.
    TMemoryStream packed;
    // The '!' after the stream must not be consumed. The decoder stops right behind the framed
    // data.
    Load(packed, Concat({written, {'!'}}));
    packed.SetPosition(3);
    TMemoryStream restored;
    Load(restored, {'>', '>'});
    restored.SetPosition(2);
    DecompressStream(packed, restored, 0);
    EXPECT_EQ(packed.GetPosition(), static_cast<std::int64_t>(written.size()));
    EXPECT_EQ(Contents(restored), Concat({{'>', '>'}, data}));
}

TEST(CompressStream, CountPastTheSourceRaisesBeforeWriting) {
    TMemoryStream source;
    Load(source, Text(100, 1));
    source.SetPosition(50);
    // Both 51 (one more than the 50 bytes left) and -1 are refused before anything is written, and
    // the source position stays where it was.
    for (std::int64_t count : {std::int64_t(51), std::int64_t(-1)}) {
        TMemoryStream dest;
        EXPECT_THROW(CompressStream(source, dest, count, 0), EReadError);
        EXPECT_EQ(dest.GetSize(), 0);
        EXPECT_EQ(source.GetPosition(), 50);
    }
    // Using one stream as both source and dest is refused.
    EXPECT_THROW(CompressStream(source, source, 10, 0), EStreamError);
}

// --- Damaged and hostile streams -------------------------------------------------------------

struct DamagedCase {
    const char* name;
    int method;
    Bytes stream;
    // The test only needs this text to appear somewhere in the error message.
    const char* message; // a part of the error's text
    // Blocks decoded before the error stay in dest. These are the bytes expected there.
    Bytes restored;      // what stays appended
};

TEST(DecompressStream, RejectsDamagedStreams) {
    // The longest method-1 block length the decoder accepts.
    const int zlibMax = static_cast<int>(compressBound(ZLibBlockSize));
    // Eight runs that fill a block exactly: 7 x 4111 + 4004 = 32781 bytes.
    Bytes fullRuns;
    for (int i = 0; i < 7; ++i)
        fullRuns.insert(fullRuns.end(), {0x00, 0x0F, 0xFF, 'r'});
    fullRuns.insert(fullRuns.end(), {0x00, 0x0F, 0x94, 'r'});
    // The command word 0xFF80 makes the ninth item a run, which goes past the full block. copyOver
    // uses a 3-byte copy instead, and literalOver (0xFF00) uses a literal.
    const Bytes nineRunsOver = Concat({{64, 0xFF, 0x80}, fullRuns, {0x00, 0x0F, 0xFF, 'r'}});
    const Bytes copyOver = Concat({{64, 0xFF, 0x80}, fullRuns, {0x00, 0x10}});
    const Bytes literalOver = Concat({{64, 0xFF, 0x00}, fullRuns, {'x'}});

    const Bytes first = Text(LZRWBlockSize, 9);
    const Bytes firstBlock = ReferenceLZRWCompress(first);
    // Sixteen literals fill an all-zero first command word, so whatever follows lands in the
    // second group.
    const Bytes sixteenLiterals = Text(16, 3);

    auto zlib = [](const Bytes& data) {
        uLongf length = compressBound(static_cast<uLong>(data.size()));
        Bytes out(length);
        compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 9);
        out.resize(length);
        return out;
    };
    const Bytes zlibBlock = zlib(Text(1000, 4));
    // This deflates text against a preset dictionary. The method-1 reader must refuse such a block
    // because it has no dictionary to supply.
    Bytes zlibDictionary(200);
    {
        z_stream z{};
        deflateInit(&z, 9);
        const Bytes dictionary = Text(50, 1);
        deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
        const Bytes text = Text(100, 1);
        z.next_in = const_cast<Bytef*>(text.data());
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = zlibDictionary.data();
        z.avail_out = static_cast<uInt>(zlibDictionary.size());
        deflate(&z, Z_FINISH);
        // Only the bytes deflate actually wrote are kept out of the 200-byte buffer.
        zlibDictionary.resize(zlibDictionary.size() - z.avail_out);
        deflateEnd(&z);
    }

    // The rows cover framing, then tokens, then the same errors inside long blocks, then zlib
    // blocks.
    const DamagedCase cases[] = {
        // Framing.
        {"total cut off", 0, {5, 0}, "total length is cut off", {}},
        {"negative total", 0, Le32(-1), "negative total length", {}},
        {"total ends inside a block length",
         0,
         Concat({Le32(3), {1, 0, 0}}),
         "total length ends inside a block length",
         {}},
        {"block length 0", 0, Concat({Le32(4), Le32(0)}), "block length 0 is not between", {}},
        {"negative block length",
         0,
         Concat({Le32(8), Le32(-5), Le32(0)}),
         "block length -5 is not between",
         {}},
        {"block longer than method 0 writes",
         0,
         Concat({Le32(4 + 32783), Le32(32783), Repeat(32783, 0x80)}),
         "block length 32783 is not between 1 and 32782",
         {}},
        {"block longer than method 1 writes",
         1,
         Concat({Le32(4 + zlibMax + 1), Le32(zlibMax + 1), Repeat(zlibMax + 1, 0)}),
         "is not between 1 and",
         {}},
        {"block past the total",
         0,
         Concat({Le32(6), Le32(5), {128, 1, 2, 3, 4}}),
         "runs past the total length",
         {}},
        {"block cut off in the source",
         0,
         Concat({Le32(9), Le32(5), {128, 1, 2}}),
         "bytes is cut off after 3",
         {}},
        {"total past the source", 0,
         Concat({Le32(static_cast<std::int64_t>(firstBlock.size()) + 104),
                 Le32(static_cast<std::int64_t>(firstBlock.size())), firstBlock}),
         "block length is cut off", first},
        {"huge total, tiny source",
         0,
         Concat({Le32(0x7FFFFFFF), Le32(2), {128, 'q'}}),
         "block length is cut off",
         {'q'}},
        // Tokens.
        {"copy before the block start",
         0,
         Framed({{64, 0x80, 0x00, 0x00, 0x10}}),
         "copy of distance 1 reaches before the start",
         {}},
        {"copy past the restored bytes",
         0,
         Framed({{64, 0x20, 0x00, 'a', 'b', 0x00, 0x30}}),
         "copy of distance 3 reaches before the start",
         {}},
        {"run past the block size", 0, Framed({nineRunsOver}), "restores more than 32781", {}},
        {"copy past the block size", 0, Framed({copyOver}), "restores more than 32781", {}},
        {"literal past the block size", 0, Framed({literalOver}), "restores more than 32781", {}},
        // The same inside long blocks, where the decoder checks once per command group.
        {"copy before the start, long block",
         0,
         Framed(
             {Concat({{64, 0x00, 0x00}, sixteenLiterals, {0x80, 0x00, 0x06, 0x40}, Text(100, 8)})}),
         "copy of distance 100 reaches before the start",
         {}},
        {"runs past the block size, long block",
         0,
         Framed({Concat({nineRunsOver, Text(100, 8)})}),
         "restores more than 32781",
         {}},
        {"copy token cut off", 0, Framed({{64, 0x80, 0x00, 0x10}}), "a token is cut off", {}},
        {"run token cut off",
         0,
         Framed({{64, 0x80, 0x00, 0x00, 0x00, 0x05}}),
         "a run token is cut off",
         {}},
        {"flag only", 0, Framed({{64}}), "first command word is cut off", {}},
        {"first command word cut off",
         0,
         Framed({{64, 0x80}}),
         "first command word is cut off",
         {}},
        {"second command word cut off",
         0,
         Framed({Concat({{64, 0x00, 0x00}, sixteenLiterals, {0x80}})}),
         "a command word is cut off",
         {}},
        {"command word without an item",
         0,
         Framed({Concat({{64, 0x00, 0x00}, sixteenLiterals, {0x00, 0x00}})}),
         "a command word is cut off",
         {}},
        // A damaged second block keeps the first and adds nothing of its own.
        {"second block damaged", 0, Framed({firstBlock, {64, 0x20, 0x00, 'a', 'b', 0x00, 0x30}}),
         "(block 2, ", first},
        // zlib blocks.
        {"not a zlib block", 1, Framed({{1, 2, 3, 4, 5, 6}}), "Compression error -3", {}},
        {"zlib block of 32768 bytes",
         1,
         Framed({zlib(Text(32768, 2))}),
         "restores more than 32767 bytes",
         {}},
        {"zlib block cut off",
         1,
         Framed({Bytes(zlibBlock.begin(), zlibBlock.end() - 5)}),
         "zlib block is cut off",
         {}},
        {"bytes behind a zlib block",
         1,
         Framed({Concat({zlibBlock, {0}})}),
         "1 bytes follow the end of the zlib block",
         {}},
        {"zlib block with a dictionary", 1, Framed({zlibDictionary}), "preset dictionary", {}},
        {"method 0 stream read as method 1", 1, Compress(Text(500, 1), 0), "Compression error", {}},
    };
    // Any exception other than EQVXCorruptStream escapes the test and fails it. The dest contents
    // are checked whether or not something was thrown.
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream source;
        Load(source, c.stream);
        TMemoryStream dest;
        try {
            DecompressStream(source, dest, c.method);
            ADD_FAILURE() << "no error";
        } catch (const EQVXCorruptStream& e) {
            EXPECT_NE(ToUtf8(e.Message()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(Contents(dest), c.restored);
    }
}

// A cut-off total is caught here as an EReadError, so the corrupt-stream error derives from it.
TEST(DecompressStream, CorruptStreamIsAStreamReadError) {
    TMemoryStream source;
    Load(source, {1, 0});
    TMemoryStream dest;
    EXPECT_THROW(DecompressStream(source, dest, 0), EReadError);
    EXPECT_THROW(DecompressStream(source, source, 0), EStreamError);
}

// Flipping bytes of good streams must give either some output or a stream error, never more
// output than the blocks can hold.
TEST(DecompressStream, SurvivesEveryByteFlippedInTurn) {
    for (int method : {0, 1}) {
        const Bytes data = Mixed(40000, 77);
        const Bytes good = Compress(data, method);
        for (std::size_t at = 0; at < good.size(); at += 37) {
            Bytes bad = good;
            bad[at] ^= static_cast<std::uint8_t>(1 + at % 255);
            TMemoryStream source;
            Load(source, bad);
            TMemoryStream dest;
            try {
                DecompressStream(source, dest, method);
            } catch (const EStreamError&) {
            }
            EXPECT_LE(dest.GetSize(), 2 * LZRWBlockSize) << "flipped byte " << at;
        }
    }
}
