// File names as POSIX systems hold them: bytes, usually but not always UTF-8.
//
//   FileNameFromBytes   a name's bytes as String, without loss: valid UTF-8 decoded, every
//                       other byte kept as the lone surrogate U+DC80..U+DCFF (byte 0x80..0xFF)
//   FileNameToBytes     the bytes back: FileNameToBytes(FileNameFromBytes(b)) == b for every b
//
// So distinct names stay distinct and an existing file is found under the name it has. The
// Windows builds need neither: their names are UTF-16 already.
#pragma once

#include <platform/base/Strings.h>

#include <string>
#include <string_view>

namespace qvx {

String FileNameFromBytes(std::string_view bytes);

// Raises EConvertError for a name no byte string gives: a lone surrogate other than
// U+DC80..U+DCFF.
std::string FileNameToBytes(StringView name);

} // namespace qvx
