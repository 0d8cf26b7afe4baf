// The DIB reader on arbitrary bytes: it refuses with EQVXInvalidBitmap or gives a picture that
// its own stream form and WriteDIB at every colour code write and read back.
#include <containers/QVXPicture.h>

#include <cstdint>
#include <cstdlib>

using namespace qvx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TQVXPicture picture;
    TByteReader reader(data, size);
    try {
        picture = ReadBMP(reader);
    } catch (const EQVXInvalidBitmap&) {
        if (reader.Position() != 0)
            std::abort();
        return 0;
    }
    if (picture.Empty() || reader.Position() > size)
        std::abort();
    // Conversions cost a colour search per pixel: keep the checks to pictures of modest size.
    if (std::int64_t(picture.Width()) * picture.Height() > (1 << 16))
        return 0;

    TMemoryStream own;
    WriteBMP(own, picture);
    if (!(ReadBMP(std::span<const std::uint8_t>(own.Memory(), std::size_t(own.GetSize()))) ==
          picture))
        std::abort();
    for (int code : {2, 16, 256, 0, 65536}) {
        TMemoryStream dib;
        WriteDIB(dib, picture, code, false);
        const TQVXPicture read =
            ReadBMP(std::span<const std::uint8_t>(dib.Memory(), std::size_t(dib.GetSize())));
        if (read.BitCount() != DIBBitCount(code, picture) || read.Width() != picture.Width() ||
            read.Height() != picture.Height())
            std::abort();
    }
    return 0;
}
