// The one place that talks to the platform's iconv.
#include "Cp932.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace zelmora {
namespace {

// iconv descriptors are cheap to open for the few short texts the game decodes;
// keeping none open leaves nothing to clean up.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts as much as possible; returns false at an invalid or incomplete
  // sequence, leaving `in` at its first byte.
  bool step(char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
    return iconv(cd_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::u16string DecodeCp932(std::span<const unsigned char> bytes) {
  // Code page 932 keeps ASCII as it is. A text of ASCII alone, as every
  // password of the shipped stages is, needs no converter, and the program
  // then never loads one.
  if (std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b < 0x80; })) {
    return std::u16string(bytes.begin(), bytes.end());
  }
  std::u16string result;
  Converter conv("UTF-16LE", "CP932");
  if (!conv.ok()) return std::u16string(bytes.size(), u'\uFFFD');
  std::string input(bytes.begin(), bytes.end());
  char* in = input.data();
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char buffer[64];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const bool done = conv.step(in, inLeft, out, outLeft);
    const auto produced = static_cast<std::size_t>(out - buffer);
    for (std::size_t k = 0; k + 1 < produced; k += 2) {
      result.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[k]) |
                                             (static_cast<unsigned char>(buffer[k + 1]) << 8)));
    }
    if (!done && errno != E2BIG) {
      result.push_back(u'\uFFFD');
      ++in;
      --inLeft;
    }
  }
  return result;
}

std::string EncodeCp932(std::u16string_view text) {
  std::string result;
  Converter conv("CP932", "UTF-16LE");
  for (char16_t c : text) {
    char unit[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    char encoded[4];
    char* in = unit;
    std::size_t inLeft = 2;
    char* out = encoded;
    std::size_t outLeft = sizeof encoded;
    if (conv.ok() && conv.step(in, inLeft, out, outLeft)) {
      result.append(encoded, static_cast<std::size_t>(out - encoded));
    } else {
      result.push_back('?');
    }
  }
  return result;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string result;
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned char b = byte(i);
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1Fu) : length == 3 ? (b & 0x0Fu) : (b & 0x07u);
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char c = byte(i + static_cast<std::size_t>(k));
      valid = (c >> 6) == 2;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && cp >= kMin[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!valid) {
      result.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<std::size_t>(length);
  }
  return result;
}

}  // namespace zelmora
