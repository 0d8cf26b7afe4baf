// Writes container files built byte by byte from their layouts, for the qvxres end-to-end test
// and as fuzz seeds; nothing here uses the library's writers.
//
//   qvx_container_fixtures files DIR   valid containers of every kind with the payloads they
//                                      hold (NAME.N.EXT), inputs for add, damaged containers
//   qvx_container_fixtures seeds DIR   seed corpora of the fuzz targets, one folder each
#include "ContainerFixtures.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace qvx::testing;

namespace {

// Any failed Write sets this, and main turns it into exit status 1, while the remaining files are
// still written.
bool g_failed = false;

// Reports a file that cannot be opened, written in full or closed. The short-circuit skips fclose
// when fopen failed, and skips fwrite when bytes is empty.
void Write(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        g_failed = true;
    }
}

// Overwrites four bytes at at with value as ByteBuilder's I32 encodes it, dropping any that fall
// past the end. bytes is a copy, so each fault starts from an intact container.
Bytes Patched(Bytes bytes, std::size_t at, std::int64_t value) {
    const Bytes v = ByteBuilder().I32(value);
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = v[i];
    return bytes;
}

// Forty 'A's as the seven-byte LZRW1 block of one run token.
Bytes RunBlockStream() {
    // 11 counts the 4-byte block length and the 7-byte block. The seven block bytes, 64, the
    // control word 128, 0 and the run token 0, 0, 24, 'A' (24 being 40 minus 16), are what
    // ReferenceLZRWCompress gives for forty 'A's.
    return ByteBuilder().I32(11).I32(7).U8(64).U8(128).U8(0).U8(0).U8(0).U8(24).U8('A');
}

// Flag 1 chooses StoredBlockStream over Framed for both image and mask. With no cells nothing
// follows the count, and the mask is written only when masked is true. The three 4s, the masked
// byte and the count are the fields Damaged patches, from +0 to +13 after a record's header.
Bytes ImageListRecord(unsigned flags, const std::string& description, std::int64_t ident, int cells,
                      bool masked, const Bytes& image, const Bytes& mask) {
    ByteBuilder b;
    b.Append(Header(flags, description, ident)).I32(4).I32(4).I32(4).U8(masked ? 1 : 0).I32(cells);
    if (cells > 0) {
        b.Append(flags & 1 ? StoredBlockStream(image) : Framed(image));
        if (masked)
            b.Append(flags & 1 ? StoredBlockStream(mask) : Framed(mask));
    }
    return b;
}

struct Fixtures {
    Bytes WaveA = PcmWave(2, 44100, 16, 200);
    Bytes WaveB = PcmWave(1, 8000, 8, 333);
    Bytes Text = TwoLines();
    Bytes Runs = Bytes(40, 'A');
    Bytes Strip = Rgb24Strip(2, 4);
    Bytes Checker = Mono1Checker(12, 5);
    // The mask of Strip: white at each cell's bottom-left pixel.
    Bytes StripMask = [] {
        std::vector<Bytes> rows(4, Bytes{0});
        // In a 1-bit row the high bit is the leftmost pixel, so 0b10001000 sets pixels 0 and 4.
        rows[3][0] = 0b10001000;
        return BmpFile(8, 4, 1, {{0, 0, 0}, {255, 255, 255}}, rows);
    }();

    // The third record has a header only, matching the empty waves.2.wav that WriteFiles writes.
    Bytes Waves() const {
        return ContainerFile(
            "QVXWVL30", {ByteBuilder().Append(Header(2 | 4 | 8, "ding", 7)).Append(Framed(WaveA)),
                         ByteBuilder().Append(Header(1 | 8)).Append(StoredBlockStream(WaveB)),
                         Header(2 | 4, "silent", 2)});
    }
    Bytes Strings() const {
        return ContainerFile(
            "QVXSLL30",
            {ByteBuilder().Append(Header(2 | 4 | 8, "text", 1)).Append(Framed(Text)),
             ByteBuilder().Append(Header(1 | 2 | 8, "run")).Append(RunBlockStream()), Header(0)});
    }
    Bytes Bitmaps() const {
        return ContainerFile("QVXBML30",
                             {ByteBuilder().Append(Header(2 | 8, "strip")).Append(Framed(Strip)),
                              ByteBuilder()
                                  .Append(Header(1 | 4 | 8 | 16, "", 40000))
                                  .Append(StoredBlockStream(Checker))});
    }
    // The first image record is plain and framed, the second is compressed, masked and has an
    // identifier, and the third has no cells.
    Bytes Images() const {
        return ContainerFile("QVXIML30", {ImageListRecord(2, "plain", 0, 2, false, Strip, {}),
                                          ImageListRecord(1 | 4, "", 3, 2, true, Strip, StripMask),
                                          ImageListRecord(0, "", 0, 0, false, {}, {})});
    }

    // Each mended fault once, as a wave list (image-list faults as image lists).
    std::vector<std::pair<std::string, Bytes>> Damaged() const {
        const Bytes waves = Waves();
        const Bytes images = Images();
        // A signature-length byte of 255 or 7 instead of 8; the short case also changes the
        // signature's last letter at index 8.
        Bytes longSignature = waves;
        longSignature[0] = 255;
        Bytes shortSignature = waves;
        shortSignature[0] = 7;
        shortSignature[8] = 'X';
        // The second image record starts here, since the first starts at 25. Adding 1 + 4 passes
        // that record's header, and +13 then reaches its cell count, as +13 does after the first
        // record's 7-byte header.
        const std::size_t secondImage =
            25 + ImageListRecord(2, "plain", 0, 2, false, Strip, {}).size();
        // Offsets in waves: signature length at 0, signature at 1 to 8, record count at 9, the
        // three record offsets at 13, 17 and 21, and the first record at 25. 0x40000001 offsets of
        // 4 bytes each come to 4 in 32-bit arithmetic, and offset 14 points inside the offset
        // table.
        return {
            {"signature-length-255", longSignature},
            {"signature-length-7", shortSignature},
            {"count-negative", Patched(waves, 9, -1)},
            {"count-past-end", Patched(waves, 9, 100000)},
            {"count-overflow", Patched(waves, 9, 0x40000001)},
            {"offset-past-end", Patched(waves, 13, 1 << 28)},
            {"offset-negative", Patched(waves, 17, -8)},
            {"offset-in-table", Patched(waves, 21, 14)},
            {"payload-length-past-end", Patched(waves, 25 + 10, 1 << 20)},
            {"payload-length-negative", Patched(waves, 25 + 10, -2)},
            {"compressed-total-past-end",
             ContainerFile("QVXWVL30", {ByteBuilder().Append(Header(9)).I32(99999).I32(5)})},
            {"wave-length-past-end",
             ContainerFile("QVXWVL30", {ByteBuilder().Append(Header(8)).I32(5000).Append(WaveB)})},
            {"record-cut-off", Bytes(waves.begin(), waves.end() - 30)},
            {"image-width-zero", Patched(images, 25 + 7 + 4, 0)},
            {"image-height-negative", Patched(images, 25 + 7, -4)},
            {"image-alloc-zero", Patched(images, 25 + 7 + 8, 0)},
            {"image-count-negative", Patched(images, 25 + 7 + 13, -1)},
            {"image-count-too-wide", Patched(Patched(images, 25 + 7 + 4, 4096), 25 + 7 + 13, 9)},
            {"image-strip-too-narrow", Patched(images, secondImage + 1 + 4 + 13, 3)},
            {"not-a-container", Bytes{'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF}},
        };
    }
};

// Writes each container beside its payloads as NAME.N.EXT, N being the record's index, so a record
// without data gets an empty file. It then writes the inputs for add and one file for each Damaged
// entry.
void WriteFiles(const std::string& dir) {
    const Fixtures f;
    Write(dir + "/waves.wvl", f.Waves());
    Write(dir + "/waves.0.wav", f.WaveA);
    Write(dir + "/waves.1.wav", f.WaveB);
    Write(dir + "/waves.2.wav", {});
    Write(dir + "/strings.sll", f.Strings());
    Write(dir + "/strings.0.txt", f.Text);
    Write(dir + "/strings.1.txt", f.Runs);
    Write(dir + "/strings.2.txt", {});
    Write(dir + "/bitmaps.bml", f.Bitmaps());
    Write(dir + "/bitmaps.0.bmp", f.Strip);
    Write(dir + "/bitmaps.1.bmp", f.Checker);
    Write(dir + "/images.iml", f.Images());
    Write(dir + "/images.0.bmp", f.Strip);
    Write(dir + "/images.1.bmp", f.Strip);
    Write(dir + "/images.1.mask.bmp", f.StripMask);
    Write(dir + "/empty.wvl", ContainerFile("QVXWVL30", {}));
    // Inputs for add: a wave, a text, a bitmap, a strip of three cells, and a large wave.
    Write(dir + "/in.wav", PcmWave(1, 22050, 16, 1000));
    Write(dir + "/in.txt", Bytes{'o', 'n', 'e', '\r', '\n', 't', 'w', 'o', '\r', '\n'});
    Write(dir + "/in.bmp", Rgb24Strip(1, 6));
    Write(dir + "/strip.bmp", Rgb24Strip(3, 8));
    Write(dir + "/big.wav", PcmWave(2, 44100, 16, 1 << 20));
    for (const auto& [name, bytes] : f.Damaged())
        Write(dir + "/damaged-" + name + ".qvx", bytes);
}

// Each fuzz target has its own subfolder under DIR. fopen does not create folders, so these must
// already exist or main returns 1.
void WriteSeeds(const std::string& dir) {
    const Fixtures f;
    Write(dir + "/qvx_container_file_fuzzer/waves", f.Waves());
    Write(dir + "/qvx_container_file_fuzzer/strings", f.Strings());
    Write(dir + "/qvx_container_file_fuzzer/bitmaps", f.Bitmaps());
    Write(dir + "/qvx_container_file_fuzzer/images", f.Images());
    Write(dir + "/qvx_container_file_fuzzer/empty", ContainerFile("QVXWVL30", {}));
    for (const auto& [name, bytes] : f.Damaged())
        Write(dir + "/qvx_container_file_fuzzer/damaged-" + name, bytes);
    // The wave fuzzer's first byte picks the form: 0 plain, 1 length-prefixed, 2 compressed.
    Write(dir + "/qvx_wave_fuzzer/pcm-stereo",
          ByteBuilder().U8(0).Append(PcmWave(2, 44100, 16, 64)));
    Write(dir + "/qvx_wave_fuzzer/pcm-mono", ByteBuilder().U8(0).Append(PcmWave(1, 8000, 8, 17)));
    Write(dir + "/qvx_wave_fuzzer/not-pcm", ByteBuilder().U8(0).Append(PcmWave(1, 8000, 8, 3, 3)));
    // Only the first 20 bytes of WaveB, a wave cut off early.
    Write(dir + "/qvx_wave_fuzzer/cut",
          ByteBuilder().U8(0).Append(Bytes(f.WaveB.begin(), f.WaveB.begin() + 20)));
    Write(dir + "/qvx_wave_fuzzer/framed", ByteBuilder().U8(1).Append(Framed(f.WaveB)));
    Write(dir + "/qvx_wave_fuzzer/stored", ByteBuilder().U8(2).Append(StoredBlockStream(f.WaveA)));
    Write(dir + "/qvx_bmp_fuzzer/strip-24", f.Strip);
    Write(dir + "/qvx_bmp_fuzzer/checker-1", f.Checker);
    Write(dir + "/qvx_bmp_fuzzer/mask-1", f.StripMask);
    // Five 4-bit pixels fill two and a half of each row's three bytes, and the palette has three
    // colours.
    Write(dir + "/qvx_bmp_fuzzer/paletted-4",
          BmpFile(5, 2, 4, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}},
                  {Bytes{0x01, 0x20, 0x10}, Bytes{0x22, 0x11, 0x00}}, true, 3));
    // A hand-written BMP. The file size 74 is the 14-byte file header, the 40-byte info header,
    // two 4-byte palette entries and 12 data bytes, and the data offset 62 skips everything but
    // those 12. The I32(0) after the info header's last field is the first palette entry, and
    // compression 1 is the BMP RLE8 code.
    Write(dir + "/qvx_bmp_fuzzer/rle8", ByteBuilder()
                                            .Text("BM")
                                            .I32(14 + 40 + 8 + 12)
                                            .U16(0)
                                            .U16(0)
                                            .I32(14 + 40 + 8)
                                            .I32(40)
                                            .I32(4)
                                            .I32(2)
                                            .U16(1)
                                            .U16(8)
                                            .I32(1)
                                            .I32(12)
                                            .I32(0)
                                            .I32(0)
                                            .I32(2)
                                            .I32(0)
                                            .I32(0)
                                            .U8(255)
                                            .U8(255)
                                            .U8(255)
                                            .U8(0)
                                            .U8(3)
                                            .U8(1)
                                            .U8(0)
                                            .U8(0)
                                            .U8(0)
                                            .U8(2)
                                            .U8(1)
                                            .U8(0)
                                            .U8(2)
                                            .U8(1)
                                            .U8(0)
                                            .U8(1));
}

} // namespace

// Exit status 2 for bad arguments, 1 if any file could not be written, else 0.
int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "files" && std::string(argv[1]) != "seeds")) {
        std::fprintf(stderr, "usage: qvx_container_fixtures files|seeds DIR\n");
        return 2;
    }
    if (std::string(argv[1]) == "files")
        WriteFiles(argv[2]);
    else
        WriteSeeds(argv[2]);
    return g_failed ? 1 : 0;
}
