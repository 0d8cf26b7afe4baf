#include <containers/QVXStreamUtils.h>

#include <platform/io/ByteReader.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qvx {

namespace {

constexpr std::uint8_t kStoredFlag = 128;
constexpr std::uint8_t kCompressedFlag = 64;
constexpr int kHashSlots = 4096;
constexpr int kMaxDistance = 4095;
constexpr int kMinRun = 16;
constexpr int kMaxRun = 4095;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr int kZLibLevel = 9;

// --- Small helpers ---------------------------------------------------------------------------

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Index of the first differing byte of two 8-byte loads, given their (non-zero) XOR.
inline int FirstDifference(std::uint64_t diff) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_clzll(diff) >> 3;
#else
    return __builtin_ctzll(diff) >> 3;
#endif
}

inline void PutLE32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

[[noreturn]] void Corrupt(const std::string& what) {
    throw EQVXCorruptStream(FromUtf8("Damaged compressed stream: " + what));
}

std::string ZLibCodeText(int code) {
    return "Compression error " + std::to_string(code);
}

// --- LZRW1 compressor ------------------------------------------------------------------------

// Length of the run of src[x] starting at x: at most kMaxRun and never past n.
inline int RunLength(const std::uint8_t* src, int x, int n) {
    const int limit = std::min(kMaxRun, n - x);
    const std::uint64_t pattern = 0x0101010101010101ull * src[x];
    int r = 1;
    while (r + 8 <= limit) {
        const std::uint64_t diff = Load64(src + x + r) ^ pattern;
        if (diff != 0)
            return r + FirstDifference(diff);
        r += 8;
    }
    while (r < limit && src[x + r] == src[x])
        ++r;
    return r;
}

// Common length of src[x...] and src[q...] (q < x, the two may overlap): at most kMaxMatch and
// never past n.
inline int MatchLength(const std::uint8_t* src, int x, int q, int n) {
    const int limit = std::min(kMaxMatch, n - x);
    const std::uint8_t* a = src + x;
    const std::uint8_t* b = src + q;
    int l = 0;
    while (l + 8 <= limit) {
        const std::uint64_t diff = Load64(a + l) ^ Load64(b + l);
        if (diff != 0)
            return l + FirstDifference(diff);
        l += 8;
    }
    while (l < limit && a[l] == b[l])
        ++l;
    return l;
}

// MatchLength where 18 bytes from a are known to be readable.
inline int MatchLength18(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t diff = Load64(a) ^ Load64(b);
    if (diff != 0)
        return FirstDifference(diff);
    diff = Load64(a + 8) ^ Load64(b + 8);
    if (diff != 0)
        return 8 + FirstDifference(diff);
    return a[16] != b[16] ? 16 : a[17] != b[17] ? 17 : 18;
}

inline unsigned HashSlot(const std::uint8_t* p) {
    const std::uint32_t v = (std::uint32_t(p[0]) << 8) ^ (std::uint32_t(p[1]) << 4) ^ p[2];
    return ((v * 40543u) >> 4) & (kHashSlots - 1);
}

// --- LZRW1 decompressor ----------------------------------------------------------------------

// Command bits sit, most significant first, above a sentinel bit: the literals before the next
// token are counted with one leading-zero count, and the word is used up when only the
// sentinel is left.
constexpr std::uint32_t kCommandEmpty = 0x80000000u;

inline std::uint32_t CommandWord(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | 0x8000u;
}

[[noreturn]] __attribute__((noinline, cold)) void CorruptDistance(unsigned distance) {
    Corrupt("a copy of distance " + std::to_string(distance) +
            " reaches before the start of the block");
}

[[noreturn]] __attribute__((noinline, cold)) void CorruptOverflow(int capacity) {
    Corrupt("the block restores more than " + std::to_string(capacity) + " bytes");
}

inline void Store64(std::uint8_t* p, std::uint64_t value) {
    std::memcpy(p, &value, sizeof value);
}

// Appends a copy of length (3 to 18) bytes from distance back. Writes 24 bytes: those past
// length are garbage that later items overwrite.
inline void CopyMatch24(std::uint8_t* op, unsigned distance, unsigned length) {
    const std::uint8_t* from = op - distance;
    if (distance >= length) {
        // No overlap with itself: every load goes before the stores, so that none waits on
        // a store of the same copy.
        const std::uint64_t a = Load64(from);
        const std::uint64_t b = Load64(from + 8);
        const std::uint64_t c = Load64(from + 16);
        Store64(op, a);
        Store64(op + 8, b);
        Store64(op + 16, c);
    } else if (distance >= 8) {
        // Each 8-byte step reads only bytes already final.
        Store64(op, Load64(from));
        Store64(op + 8, Load64(from + 8));
        Store64(op + 16, Load64(from + 16));
    } else {
        // A short repeating pattern: byte by byte, as the format defines the copy.
        for (int i = 0; i < kMaxMatch; ++i)
            op[i] = from[i];
    }
}

// Bit-reversed bytes: a command word reversed lists its tokens from the lowest bit up, which
// the loop below walks with a trailing-zero count and by clearing the lowest bit, a short
// dependency chain from one step to the next.
struct BitReverseTable {
    std::uint8_t value[256];
    constexpr BitReverseTable() : value() {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (i & (1 << bit))
                    r |= 0x80 >> bit;
            value[i] = static_cast<std::uint8_t>(r);
        }
    }
};
constexpr BitReverseTable kBitReverse;

// Restores whole command groups while one fits in both buffers: at most 2 + 16 x 4 bytes
// read plus the 16-byte literal copy's reach, and 16 x 18 bytes restored plus the copies'
// reach. So one check per group keeps every access inside the buffers; only runs, which may
// be long, are checked one by one. Each step is a run of literals (often empty) copied 16
// bytes at once, then one token: going by steps rather than by command bits spares the
// literal-or-token branch, which the processor cannot predict. Starts and, but for a long
// run, ends at a group boundary; then the careful loop takes over.
inline void LZRWFastGroups(const std::uint8_t*& ipRef, const std::uint8_t* iend,
                           std::uint8_t*& opRef, std::uint8_t* dst, std::uint8_t* oend,
                           std::uint32_t& commandRef) {
    constexpr std::ptrdiff_t kGroupInput = 2 + 16 * 4 + 16;
    constexpr std::ptrdiff_t kGroupOutput = 16 * kMaxMatch + 16 + 24;
    const std::uint8_t* ip = ipRef;
    std::uint8_t* op = opRef;
    while (iend - ip >= kGroupInput && oend - op >= kGroupOutput) {
        const unsigned word = (unsigned(ip[0]) << 8) | ip[1];
        ip += 2;
        // Bit i set: item i of the group is a token.
        unsigned tokens = (unsigned(kBitReverse.value[ip[-1]]) << 8) | kBitReverse.value[ip[-2]];
        int next = 0;
        while (tokens != 0) {
            const int position = __builtin_ctz(tokens);
            tokens &= tokens - 1;
            const int literals = position - next;
            next = position + 1;
            std::memcpy(op, ip, 16);
            op += literals;
            ip += literals;
            const unsigned token = (unsigned(ip[0]) << 8) | ip[1];
            const unsigned distance = token >> 4;
            if (distance != 0) {
                if (distance > static_cast<std::size_t>(op - dst))
                    CorruptDistance(distance);
                const unsigned length = (token & 15) + kMinMatch;
                CopyMatch24(op, distance, length);
                op += length;
                ip += 2;
            } else {
                const int length = int((token << 8) | ip[2]) + kMinRun;
                // Past this the rest of the group might not fit: the careful loop decides,
                // from this token on.
                if (length > (oend - op) - kGroupOutput) {
                    ipRef = ip;
                    opRef = op;
                    commandRef = (((word << position) & 0xFFFFu) << 16) | (1u << (15 + position));
                    return;
                }
                std::memset(op, ip[3], static_cast<std::size_t>(length));
                op += length;
                ip += 4;
            }
        }
        // The literals after the group's last token.
        std::memcpy(op, ip, 16);
        op += 16 - next;
        ip += 16 - next;
    }
    ipRef = ip;
    opRef = op;
    commandRef = kCommandEmpty;
}

// --- zlib blocks -----------------------------------------------------------------------------

// One deflate state for all blocks of a stream: a reset per block gives the same bytes as a
// fresh compress2 at the same level, without an allocation per block.
class ZLibDeflater {
public:
    ZLibDeflater() = default;
    ZLibDeflater(const ZLibDeflater&) = delete;
    ZLibDeflater& operator=(const ZLibDeflater&) = delete;
    ~ZLibDeflater() {
        if (m_ready)
            deflateEnd(&m_z);
    }

    int Compress(const std::uint8_t* in, int count, std::uint8_t* out, int capacity) {
        const int rc = m_ready ? deflateReset(&m_z) : deflateInit(&m_z, kZLibLevel);
        if (rc != Z_OK)
            Fail(rc);
        m_ready = true;
        m_z.next_in = in;
        m_z.avail_in = static_cast<uInt>(count);
        m_z.next_out = out;
        m_z.avail_out = static_cast<uInt>(capacity);
        const int finished = deflate(&m_z, Z_FINISH);
        if (finished != Z_STREAM_END)
            Fail(finished < 0 ? finished : Z_BUF_ERROR);
        return capacity - static_cast<int>(m_z.avail_out);
    }

private:
    [[noreturn]] static void Fail(int code) { throw EStreamError(FromUtf8(ZLibCodeText(code))); }

    z_stream m_z{};
    bool m_ready = false;
};

class ZLibInflater {
public:
    ZLibInflater() = default;
    ZLibInflater(const ZLibInflater&) = delete;
    ZLibInflater& operator=(const ZLibInflater&) = delete;
    ~ZLibInflater() {
        if (m_ready)
            inflateEnd(&m_z);
    }

    // Restores one complete zlib stream of exactly count bytes into at most capacity bytes.
    int Restore(const std::uint8_t* in, int count, std::uint8_t* out, int capacity) {
        const int rc = m_ready ? inflateReset(&m_z) : inflateInit(&m_z);
        if (rc != Z_OK)
            throw EStreamError(FromUtf8(ZLibCodeText(rc)));
        m_ready = true;
        m_z.next_in = in;
        m_z.avail_in = static_cast<uInt>(count);
        m_z.next_out = out;
        m_z.avail_out = static_cast<uInt>(capacity);
        const int result = inflate(&m_z, Z_FINISH);
        if (result == Z_STREAM_END) {
            if (m_z.avail_in != 0)
                Corrupt(std::to_string(m_z.avail_in) + " bytes follow the end of the zlib block");
            return capacity - static_cast<int>(m_z.avail_out);
        }
        if (result == Z_NEED_DICT)
            Corrupt("the zlib block asks for a preset dictionary");
        if (result == Z_OK || result == Z_BUF_ERROR) {
            if (m_z.avail_out == 0)
                Corrupt("the zlib block restores more than " + std::to_string(capacity) + " bytes");
            Corrupt("the zlib block is cut off");
        }
        std::string text = ZLibCodeText(result);
        if (m_z.msg)
            text += std::string(" (") + m_z.msg + ")";
        throw EQVXCorruptStream(FromUtf8(text));
    }

private:
    z_stream m_z{};
    bool m_ready = false;
};

} // namespace

// --- LZRW1 blocks ----------------------------------------------------------------------------

int LZRWCompress(const std::uint8_t* src, std::uint8_t* dst, int count) {
    if (count < 0 || count > LZRWMaxCount)
        throw EStreamError(FromUtf8("LZRW block of " + std::to_string(count) +
                                    " bytes: a block holds 0 to 65535 bytes"));
    const int n = count;
    // Positions are stored as signed 16 bits, as the format's reference compressor did: from
    // 32768 on they wrap negative and never match again, which the output must reproduce.
    std::int16_t table[kHashSlots];
    std::fill(table, table + kHashSlots, std::int16_t(-1));

    dst[0] = kCompressedFlag;
    std::uint8_t* commandPlace = dst + 1;
    std::uint8_t* out = dst + 3;
    std::uint8_t* const outLimit = dst + n;
    unsigned bits = 0;
    int items = 0;
    int x = 0;

    // Fast loop, while a whole match fits before the end: no read needs a bounds check (the
    // run measure bounds itself). It makes the same choices as the loop below. The hash of
    // the next position is computed ahead, so that after a literal the search does not wait
    // for it: whether a search matches is what the processor cannot predict, and the sooner
    // that is known the less a wrong guess costs.
    const int fastEnd = n - kMaxMatch;
    bool haveSlot = false;
    unsigned nextSlot = 0;
    while (x < fastEnd && out <= outLimit) {
        if (items == 16) {
            commandPlace[0] = static_cast<std::uint8_t>(bits >> 8);
            commandPlace[1] = static_cast<std::uint8_t>(bits);
            commandPlace = out;
            out += 2;
            items = 0;
        }
        const std::uint8_t* p = src + x;
        const std::uint8_t c = p[0];
        // A run token needs 16 equal bytes: eight unequal ones rule it out at once.
        if (Load64(p) == 0x0101010101010101ull * c) {
            const int run = RunLength(src, x, n);
            if (run >= kMinRun) {
                const int stored = run - kMinRun;
                out[0] = 0;
                out[1] = static_cast<std::uint8_t>(stored >> 8);
                out[2] = static_cast<std::uint8_t>(stored);
                out[3] = c;
                out += 4;
                x += run;
                bits = bits * 2 + 1;
                ++items;
                haveSlot = false;
                continue;
            }
        }
        const unsigned slot = haveSlot ? nextSlot : HashSlot(p);
        nextSlot = HashSlot(p + 1);
        const int q = table[slot];
        table[slot] = static_cast<std::int16_t>(x);
        const int length = (q != -1 && x - q <= kMaxDistance) ? MatchLength18(p, src + q) : 0;
        if (length >= kMinMatch) {
            const unsigned token = unsigned(x - q) * 16 + unsigned(length - kMinMatch);
            out[0] = static_cast<std::uint8_t>(token >> 8);
            out[1] = static_cast<std::uint8_t>(token);
            out += 2;
            x += length;
            bits = bits * 2 + 1;
            haveSlot = false;
        } else {
            *out++ = c;
            ++x;
            bits = bits * 2;
            haveSlot = true;
        }
        ++items;
    }

    // Each pass writes at most 6 bytes (a command word and a run token), so out never passes
    // dst + n + LZRWCompressSlack. Once out passes dst + n the block is stored, so stop there.
    while (x < n && out <= outLimit) {
        if (items == 16) {
            commandPlace[0] = static_cast<std::uint8_t>(bits >> 8);
            commandPlace[1] = static_cast<std::uint8_t>(bits);
            commandPlace = out;
            out += 2;
            items = 0;
        }
        const std::uint8_t c = src[x];
        // Most positions start no run: one compare decides before the run is measured.
        const int run = (x + 1 < n && src[x + 1] == c) ? RunLength(src, x, n) : 1;
        if (run >= kMinRun) {
            const int stored = run - kMinRun;
            out[0] = 0;
            out[1] = static_cast<std::uint8_t>(stored >> 8);
            out[2] = static_cast<std::uint8_t>(stored);
            out[3] = c;
            out += 4;
            x += run;
            bits = bits * 2 + 1;
        } else {
            // From n - 2 on no match of three bytes fits, and a slot stored there can no longer
            // be found by a later search: the hash, which would read past the end, is skipped.
            int length = 0;
            int distance = 0;
            if (x + 2 < n) {
                const unsigned slot = HashSlot(src + x);
                const int q = table[slot];
                table[slot] = static_cast<std::int16_t>(x);
                if (q != -1 && x - q <= kMaxDistance) {
                    length = MatchLength(src, x, q, n);
                    distance = x - q;
                }
            }
            if (length >= kMinMatch) {
                const unsigned token = unsigned(distance) * 16 + unsigned(length - kMinMatch);
                out[0] = static_cast<std::uint8_t>(token >> 8);
                out[1] = static_cast<std::uint8_t>(token);
                out += 2;
                x += length;
                bits = bits * 2 + 1;
            } else {
                *out++ = c;
                ++x;
                bits = bits * 2;
            }
        }
        ++items;
    }

    if (out > outLimit) {
        dst[0] = kStoredFlag;
        if (n > 0)
            std::memcpy(dst + 1, src, static_cast<std::size_t>(n));
        return n + 1;
    }
    bits <<= 16 - items;
    commandPlace[0] = static_cast<std::uint8_t>(bits >> 8);
    commandPlace[1] = static_cast<std::uint8_t>(bits);
    return static_cast<int>(out - dst);
}

int LZRWDecompress(const std::uint8_t* src, std::uint8_t* dst, int size, int dstCapacity) {
    if (size < 1)
        Corrupt("an LZRW block of " + std::to_string(size) + " bytes");
    dstCapacity = std::max(dstCapacity, 0);
    if (src[0] == kStoredFlag) {
        const int n = size - 1;
        if (n > dstCapacity)
            Corrupt("a stored block of " + std::to_string(n) + " bytes exceeds the block size " +
                    std::to_string(dstCapacity));
        if (n > 0)
            std::memcpy(dst, src + 1, static_cast<std::size_t>(n));
        return n;
    }
    if (size < 3)
        Corrupt("the first command word is cut off");
    if (size == 3)
        return 0; // a command word and no items

    // Both loops read a command word when its group starts.
    const std::uint8_t* ip = src + 1;
    const std::uint8_t* const iend = src + size;
    std::uint8_t* op = dst;
    std::uint8_t* const oend = dst + dstCapacity;
    std::uint32_t command = kCommandEmpty;

    LZRWFastGroups(ip, iend, op, dst, oend, command);

    // The careful loop finishes the block, checking every access.
    while (ip < iend) {
        if (command == kCommandEmpty) {
            // A command word is only read when an item follows it.
            if (iend - ip < 3)
                Corrupt("a command word is cut off");
            command = CommandWord(ip);
            ip += 2;
        }
        if ((command & 0x80000000u) == 0) {
            // The last command word's unused bits read as literals; the block's end stops them.
            const int count =
                static_cast<int>(std::min<std::ptrdiff_t>(__builtin_clz(command), iend - ip));
            if (count > oend - op)
                CorruptOverflow(dstCapacity);
            std::memcpy(op, ip, static_cast<std::size_t>(count));
            op += count;
            ip += count;
            command <<= count;
            continue;
        }
        if (iend - ip < 2)
            Corrupt("a token is cut off");
        const unsigned token = (unsigned(ip[0]) << 8) | ip[1];
        const unsigned distance = token >> 4;
        if (distance != 0) {
            const int length = int(token & 15) + kMinMatch;
            if (distance > static_cast<std::size_t>(op - dst))
                CorruptDistance(distance);
            if (length > oend - op)
                CorruptOverflow(dstCapacity);
            const std::uint8_t* from = op - distance;
            for (int i = 0; i < length; ++i)
                op[i] = from[i];
            op += length;
            ip += 2;
        } else {
            if (iend - ip < 4)
                Corrupt("a run token is cut off");
            const int length = int((token << 8) | ip[2]) + kMinRun;
            if (length > oend - op)
                CorruptOverflow(dstCapacity);
            std::memset(op, ip[3], static_cast<std::size_t>(length));
            op += length;
            ip += 4;
        }
        command <<= 1;
    }
    return static_cast<int>(op - dst);
}

// --- Block streams ---------------------------------------------------------------------------

void CompressStream(TMemoryStream& source, TStream& dest, std::int64_t count, int method) {
    if (&dest == &source)
        throw EStreamError(u"Cannot compress a stream into itself");
    const std::int64_t position = source.GetPosition();
    const std::int64_t available = position >= 0 ? source.GetSize() - position : 0;
    if (count < 0 || count > available)
        throw EReadError(
            FromUtf8("Stream read error: " + std::to_string(count) + " bytes to compress, " +
                     std::to_string(std::max<std::int64_t>(available, 0)) + " left in the source"));

    const bool zlib = method == 1;
    const int blockSize = zlib ? ZLibBlockSize : LZRWBlockSize;
    const int outCapacity =
        zlib ? static_cast<int>(compressBound(ZLibBlockSize)) : LZRWBlockSize + LZRWCompressSlack;
    // The total is 32 bits: refuse, before writing, a source whose worst case would not fit.
    const std::int64_t blocks = (count + blockSize - 1) / blockSize;
    const std::int64_t worstBlock = zlib ? outCapacity : LZRWMaxBlockLength;
    if (blocks * (4 + worstBlock) > std::numeric_limits<std::int32_t>::max())
        throw EStreamError(FromUtf8("Cannot compress " + std::to_string(count) +
                                    " bytes into one stream: its length would pass 2 GB"));

    // Each block goes out as one write of its length and its bytes.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(4 + outCapacity));
    ZLibDeflater deflater;
    const std::int64_t start = dest.GetPosition();
    std::uint8_t header[4] = {};
    dest.WriteBuffer(header, 4);
    std::int64_t total = 0;
    const std::uint8_t* in = source.Memory() + position;
    for (std::int64_t left = count; left > 0;) {
        const int n = static_cast<int>(std::min<std::int64_t>(left, blockSize));
        const int length = zlib ? deflater.Compress(in, n, out.data() + 4, outCapacity)
                                : LZRWCompress(in, out.data() + 4, n);
        PutLE32(out.data(), static_cast<std::uint32_t>(length));
        dest.WriteBuffer(out.data(), 4 + length);
        total += 4 + length;
        in += n;
        left -= n;
        source.Seek(n, TSeekOrigin::soCurrent);
    }
    const std::int64_t end = dest.GetPosition();
    PutLE32(header, static_cast<std::uint32_t>(total));
    dest.SetPosition(start);
    dest.WriteBuffer(header, 4);
    dest.SetPosition(end);
}

void DecompressStream(TMemoryStream& source, TStream& dest, int method) {
    if (&dest == &source)
        throw EStreamError(u"Cannot decompress a stream into itself");
    const bool zlib = method == 1;
    const int blockSize = zlib ? ZLibBlockSize : LZRWBlockSize;
    const int maxBlockLength =
        zlib ? static_cast<int>(compressBound(ZLibBlockSize)) : LZRWMaxBlockLength;

    const std::int64_t start = source.GetPosition();
    const std::int64_t size = source.GetSize();
    if (start > size)
        Corrupt("the total length is cut off");
    // The framing is read through the bounds-checked reader; the checks before each read
    // only choose the message that names what is missing.
    TByteReader reader(source.Memory() + start, static_cast<std::size_t>(size - start));
    if (!reader.CanRead(4))
        Corrupt("the total length is cut off");
    const std::int32_t total = reader.I32();
    if (total < 0)
        Corrupt("negative total length " + std::to_string(total));
    source.SetPosition(start + 4);

    std::vector<std::uint8_t> restored;
    ZLibInflater inflater;
    int block = 0;
    // Names the failing block by where it starts; built only on failure.
    const auto where = [&](std::size_t at) {
        return " (block " + std::to_string(block) + ", " + std::to_string(at) +
               " bytes into the stream)";
    };
    for (std::int64_t left = total; left > 0;) {
        ++block;
        const std::size_t blockStart = reader.Position();
        if (left < 4)
            Corrupt("the total length ends inside a block length" + where(blockStart));
        if (!reader.CanRead(4))
            Corrupt("a block length is cut off" + where(blockStart));
        const std::int32_t length = reader.I32();
        if (length < 1 || length > maxBlockLength)
            Corrupt("block length " + std::to_string(length) + " is not between 1 and " +
                    std::to_string(maxBlockLength) + where(blockStart));
        if (4 + std::int64_t(length) > left)
            Corrupt("a block of " + std::to_string(length) + " bytes runs past the total length" +
                    where(blockStart));
        if (!reader.CanRead(static_cast<std::size_t>(length))) {
            const std::size_t remaining = reader.Remaining();
            Corrupt("a block of " + std::to_string(length) + " bytes is cut off after " +
                    std::to_string(remaining) + where(blockStart));
        }
        const std::span<const std::uint8_t> data = reader.View(static_cast<std::size_t>(length));

        if (restored.empty())
            restored.resize(static_cast<std::size_t>(blockSize));
        int count = 0;
        try {
            count = zlib ? inflater.Restore(data.data(), length, restored.data(), blockSize)
                         : LZRWDecompress(data.data(), restored.data(), length, blockSize);
        } catch (const EQVXCorruptStream& e) {
            throw EQVXCorruptStream(e.Message() + FromUtf8(where(blockStart)));
        }
        left -= 4 + std::int64_t(length);
        source.SetPosition(start + static_cast<std::int64_t>(reader.Position()));
        dest.WriteBuffer(restored.data(), count);
    }
}

} // namespace qvx
