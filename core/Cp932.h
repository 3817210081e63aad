// Decoding of the code page 932 (Shift-JIS) text stored in the stage file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zelmora {

// Decodes bytes of code page 932 to UTF-16. A byte sequence that is not valid
// code page 932 becomes U+FFFD, one per offending byte.
std::u16string DecodeCp932(std::span<const unsigned char> bytes);

// Encodes UTF-16 text to code page 932; characters without a code become '?'.
std::string EncodeCp932(std::u16string_view text);

// UTF-8 (file names, as the platform gives them) to UTF-16; invalid bytes
// become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace zelmora
