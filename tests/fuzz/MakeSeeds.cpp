// qvx_make_fuzz_seeds TESTS_FOLDER: writes the seed corpora of the fuzz targets (valid inputs
// made by the library's own writers) into TESTS_FOLDER/<folder>/corpus/<target>/. The files
// are committed; run this again when a format or a harness's input layout changes.
#include <containers/QVXStreamUtils.h>
#include <core/QVXBuffer.h>
#include <core/QVXProcs.h>
#include <core/QVXStrings.h>
#include <platform/io/FileNames.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace qvx;

namespace {

std::string g_root;

// Joins the root, folder and name with slashes; the folders must already exist, as the stream does
// not create them, and a failed open or write raises EFCreateError naming the path.
void Write(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = g_root + "/" + folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw EFCreateError(u"Cannot write " + FromUtf8(path));
}

// Writes each UTF-16 unit as two bytes, low byte first, with no terminator or byte-order mark:
// u"A" gives 0x41 0x00.
std::string Utf16(const String& s) {
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Goes through an unsigned value so that negatives keep their two's-complement bits, least
// significant byte first: 300 gives 2C 01 00 00.
std::string Le32(std::int32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    return out;
}

// The source is rewound to 0 after filling it, so that CompressStream reads the payload from its
// start; the whole packed stream comes back as bytes.
std::string Pack(const std::string& payload, int method) {
    TMemoryStream source;
    source.WriteBuffer(payload.data(), static_cast<std::int64_t>(payload.size()));
    source.SetPosition(0);
    TMemoryStream packed;
    CompressStream(source, packed, static_cast<std::int64_t>(payload.size()), method);
    return std::string(reinterpret_cast<const char*>(packed.Memory()),
                       static_cast<std::size_t>(packed.GetSize()));
}

std::string Byte(int value) {
    return std::string(1, static_cast<char>(value));
}

void TextReaders() {
    const std::string folder = "corefuzz/corpus/qvx_fuzz_text_readers";
    TFontDesc font;
    font.Name = u"Tahoma";
    font.Height = -11;
    font.Style = TFontStyles{fsBold, fsItalic};
    // Each name yields two seed files, name.ansi and name.utf16.
    const std::vector<std::pair<std::string, String>> texts = {
        {"int", u"  -2147483648"},
        {"hex", u"$7FFFFFFF"},
        {"hex0x", u"0x1A2b"},
        {"rect", RectToStr({1, -2, 300, 40})},
        {"point", PointToStr({-7, 9})},
        {"font", FontToStr(font)},
        {"color-name", u"clBtnFace"},
        {"color-hex", u"$00FF8040"},
        {"printable", EncodePrintable(u"Hello, printable \u00e9 world")},
        {"keyed", EncodeKeyed(u"secret value", 1234)},
        {"mixed-case", u"\u00c4rger \u03a3\u03c3 stra\u00dfe"},
    };
    // The harness reads its input both as 8-bit text and as UTF-16 units.
    for (const auto& [name, text] : texts) {
        Write(folder, name + ".ansi", ToAnsi(text));
        Write(folder, name + ".utf16", Utf16(text));
    }
}

void BufferStreams() {
    const std::string folder = "corefuzz/corpus/qvx_fuzz_buffer_stream";
    // A 32-bit length followed by the bytes; an empty entry is only four zero bytes.
    const auto entry = [](const std::string& bytes) {
        return Le32(static_cast<std::int32_t>(bytes.size())) + bytes;
    };
    // The marker's length followed by the marker in UTF-16, the layout the buffer stream's header
    // takes here.
    const std::string header =
        Le32(TQVXBuffer::kStreamMarkerLength) + Utf16(TQVXBuffer::kStreamMarker);
    Write(folder, "three-entries",
          header + entry("first entry") + entry("") + entry(std::string(300, 'z')));
    // The harness also puts a valid header in front of its input: entries alone load too.
    Write(folder, "entries-only", entry("abc") + entry("defgh"));
    Write(folder, "header-only", header);
    // Keeps the real marker's length field but writes other text after it.
    Write(folder, "other-marker",
          Le32(TQVXBuffer::kStreamMarkerLength) + Utf16(u"@QVXBufferStream-V0.2@") + entry("x"));
}

void BlockStreams() {
    std::string text;
    // Repeating numbered lines, grown to at least 40000 bytes: compressible and far longer than
    // the other seeds.
    for (int i = 0; text.size() < 40000; ++i)
        text += "line " + std::to_string(i) + " of some compressible text\n";
    // The fixed seed 7 makes the noise the same on every run, so regenerating leaves the committed
    // files unchanged; random bytes hardly compress.
    std::mt19937 random(7);
    std::string noise(LZRWBlockSize, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string small = "The quick brown fox jumps over the lazy dog. The quick brown fox.";
    const std::string runs =
        std::string(40, 'a') + std::string(15, 'b') + std::string(4095 + 20, 'c') + "end";

    // Decompression: the first byte's bit 0 is the method, bit 1 frames the rest as one block,
    // bits 2-3 choose the capacity of the direct block decode.
    const std::string d = "fuzz/corpus/qvx_stream_decompress_fuzzer";
    Write(d, "m0-small", Byte(0) + Pack(small, 0));
    Write(d, "m1-small", Byte(1) + Pack(small, 1));
    Write(d, "m0-runs", Byte(0) + Pack(runs, 0));
    Write(d, "m0-two-blocks", Byte(0) + Pack(text, 0));
    Write(d, "m1-two-blocks", Byte(1) + Pack(text, 1));
    Write(d, "m0-stored-block", Byte(0) + Pack(noise, 0));
    Write(d, "m0-empty", Byte(0) + Pack("", 0));
    // Drops the first 8 bytes, as many as the two 32-bit fields the decompress harness puts in
    // front when bit 1 is set, so the harness rebuilds that framing itself.
    const std::string block = Pack(small + small, 0).substr(8);
    // 2 | (3 << 2) is 14: bit 1 wraps the block, and capacity index 3 picks LZRWBlockSize in the
    // harness.
    Write(d, "raw-block", Byte(2 | (3 << 2)) + block);
    // 2 | (1 << 2) is 6: capacity index 1, the 18-byte buffer.
    Write(d, "raw-block-small-capacity", Byte(2 | (1 << 2)) + block);

    // Round trips: the first byte's bit 0 is the method, the rest the payload.
    const std::string r = "fuzz/corpus/qvx_stream_roundtrip_fuzzer";
    // The round-trip harness takes the payload as it is after the method byte, uncompressed.
    Write(r, "m0-small", Byte(0) + small);
    Write(r, "m1-small", Byte(1) + small);
    Write(r, "m0-runs", Byte(0) + runs);
    Write(r, "m0-two-blocks", Byte(0) + text);
    Write(r, "m1-two-blocks", Byte(1) + text);
    Write(r, "m0-stored-block", Byte(0) + noise);
    // Only the method byte, so the payload is empty.
    Write(r, "m0-empty", Byte(0));
}

void IconDirectories() {
    // setup.ico, the demo's icon, is copied in beside these.
    const std::string folder = "platformfuzz/corpus/qvx_fuzz_icon_directory";
    // One 16-byte icon directory entry: width, height, colour count, reserved, planes 1 as two
    // bytes, bit count as two bytes, then the data size and offset.
    const auto entry = [](int size, int bits, std::uint32_t bytes, std::uint32_t offset) {
        std::string e = Byte(size) + Byte(size) + Byte(0) + Byte(0) + Byte(1) + Byte(0);
        e += Byte(bits) + Byte(0) + Le32(static_cast<std::int32_t>(bytes)) +
             Le32(static_cast<std::int32_t>(offset));
        return e;
    };
    // The 8-byte PNG signature and 24 zero bytes make 32 bytes, the size in the entry; offset 22
    // is the 6-byte header plus one 16-byte entry.
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(24, '\0');
    Write(folder, "one-png", std::string("\0\0\1\0\1\0", 6) + entry(0, 0, 32, 22) + png);
    // Offsets 38 (6 + 2 × 16) and 54 (38 + 16) place two 16-byte images in the 32 bytes of 0x55
    // that follow.
    Write(folder, "two-entries",
          std::string("\0\0\1\0\2\0", 6) + entry(16, 8, 16, 38) + entry(32, 32, 16, 54) +
              std::string(32, '\x55'));
}

void FileNames() {
    const std::string folder = "platformfuzz/corpus/qvx_fuzz_file_names";
    Write(folder, "ascii", "out.qvx");
    // Valid UTF-8 with two-, three- and four-byte sequences.
    Write(folder, "utf8", "na\xC3\xAFve \xE2\x82\xAC \xF0\x9F\x98\x80");
    // Bytes that are not valid UTF-8, for the name conversion's error paths.
    Write(folder, "not-utf8", "out\xFF in\xFE \xC3 \xED\xB2\x80 \xC0\xAF");
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 for wrong usage, 1 when a writer throws and 0 when every corpus was written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvx_make_fuzz_seeds TESTS_FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    try {
        TextReaders();
        BufferStreams();
        BlockStreams();
        IconDirectories();
        FileNames();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvx_make_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
