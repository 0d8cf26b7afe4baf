// The directory of an .ico file: which images it holds and where (portable; the Windows
// build makes icons of the chosen image, Graphics.h).
//
//   (EInvalidGraphic, raised for data that is no icon file, is in Exceptions.h)
//   TIconEntry         one image: size, colour depth, where its bytes lie
//   ReadIconDirectory  every entry of an .ico file, each checked to lie inside the data
//   ChooseIconEntry    the entry that suits a size best
#pragma once

#include <platform/base/Exceptions.h>

#include <cstdint>
#include <span>
#include <vector>

namespace qvx {

struct TIconEntry {
    int Width;
    int Height;
    int BitCount;
    std::uint32_t Offset;
    std::uint32_t Bytes;
};

// Raises EInvalidGraphic for data that is no icon file or whose entries reach outside it.
std::vector<TIconEntry> ReadIconDirectory(std::span<const std::uint8_t> data);

// Nearest in size; on a tie the larger image (shrinking looks better than growing), then the
// deeper colour. entries must not be empty.
const TIconEntry& ChooseIconEntry(const std::vector<TIconEntry>& entries, int size);

} // namespace qvx
