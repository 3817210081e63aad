// Reader and writer of the play fuzzer's input (layout: PlayFuzz.cpp).
#include "PlayInput.h"

#include <algorithm>
#include <array>

#include "StageFile.h"

namespace zelmora::fuzz {
namespace {

constexpr std::uint8_t kAnotherInstance = 0xEF;
constexpr std::uint8_t kNoFile = 0xF0;
// The distance from this byte is the number of 340-byte steps kept: 0xF1 leaves an empty file,
// 0xFE at most 4420 bytes.
constexpr std::uint8_t kFirstCut = 0xF1;
constexpr std::uint8_t kRaw = 0xFF;
constexpr std::size_t kCutStep = 340;
constexpr std::size_t kMaxRawFile = 8192;
constexpr int kMaxPatches = 16;
constexpr int kSlots = kStageCount + 1;
constexpr int kFirstLongCount = 0xFC;
constexpr int kWordsPerSlot = static_cast<int>(kRecordSize / 2);

constexpr std::uint8_t kShipped[] = {
#include "ShippedStageFile.inc"
};

// The order is part of the input layout, because the reader casts how % 4 to this type and the
// writer stores the same number.
enum class TextSource : std::uint8_t { Entry, ReplayCode, Literal, NearMiss };

// Bytes of arguments that follow the opcode, found from the first of them.
std::size_t ArgumentLength(Op op, std::span<const std::uint8_t> rest) {
  // Gives 0 when the opcode was the last byte. The length found is then still at least 1, more
  // than is left, so Next drops the action.
  const auto first = [&] { return rest.empty() ? std::uint8_t{0} : rest[0]; };
  switch (op) {
    case Op::Click:
    case Op::Press:
    case Op::Choose:
    case Op::Idle:
      return 1;
    case Op::Tick:
    case Op::Burst:
      return 2;
    case Op::Type:
      switch (static_cast<TextSource>(first() % 4)) {
        case TextSource::Entry:
        case TextSource::ReplayCode:
          return 2;
        case TextSource::Literal:
          // Two bytes for how and n, then the text: n = 33 means one character, 3 bytes in all.
          return 2 + (rest.size() > 1 ? rest[1] % 32u : 0u);
        case TextSource::NearMiss:
          return 3;
      }
      break;
    case Op::File:
      switch (static_cast<FileChange>(first() % kFileChangeCount)) {
        case FileChange::Cut:
          return 2;
        case FileChange::Patch:
          return 5;
        case FileChange::Swap:
          return 3;
        default:
          return 1;
      }
  }
  return 1;
}

std::uint8_t Low(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

std::span<const std::uint8_t> ShippedStageFile() { return kShipped; }

// Needs at least four bytes, which callers must check. The value's low byte comes first, and FF FF
// gives -1.
Patch ReadPatch(std::span<const std::uint8_t> bytes) {
  return {bytes[0], bytes[1], static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8)))};
}

// Slot and word are reduced first, so any byte pair is valid. Slot 35 with word 63 lands at 35 *
// 128 + 126 = 4606, and a shorter file is filled with zeros up to 4608 bytes.
void ApplyPatch(Bytes& file, const Patch& patch) {
  const std::size_t at = static_cast<std::size_t>(patch.slot % kSlots) * kRecordSize +
                         static_cast<std::size_t>(patch.word % kWordsPerSlot) * 2;
  if (file.size() < at + 2) file.resize(at + 2, 0);
  PutInt16(file, at, patch.value);
}

// Takes the file part off the front and leaves rest_ at the first action. take hands back fewer
// bytes when the input runs short, so each field's size is checked before use. An empty input
// counts as kind 0 with no patches: the shipped file unchanged.
Reader::Reader(std::span<const std::uint8_t> input) : rest_(input) {
  const auto take = [this](std::size_t n) {
    n = std::min(n, rest_.size());
    auto taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
  };
  const auto kind = take(1);
  const std::uint8_t k = kind.empty() ? 0 : kind[0];
  if (k == kAnotherInstance) {
    start_.anotherInstance = true;
    return;
  }
  if (k == kNoFile) return;
  if (k == kRaw) {
    const auto length = take(2);
    // An incomplete length counts as 0, which gives an empty file, not an absent one.
    const std::size_t n = length.size() == 2 ? static_cast<std::size_t>(length[0] | (length[1] << 8)) % (kMaxRawFile + 1) : 0;
    const auto file = take(n);
    start_.file.emplace(file.begin(), file.end());
    return;
  }
  Bytes file(kShipped, kShipped + sizeof kShipped);
  const auto count = take(1);
  const int patches = count.empty() ? 0 : count[0] % kMaxPatches;
  for (int p = 0; p < patches; ++p) {
    const auto patch = take(4);
    if (patch.size() < 4) break;
    ApplyPatch(file, ReadPatch(patch));
  }
  // Cutting after patching means that a patch beyond the cut is lost, even one that made the file
  // grow. The minimum keeps a cut from lengthening a file that is already shorter.
  if (k >= kFirstCut) file.resize(std::min(file.size(), static_cast<std::size_t>(k - kFirstCut) * kCutStep));
  start_.file = std::move(file);
}

std::optional<Action> Reader::Next() {
  if (rest_.empty()) return std::nullopt;
  Action action;
  action.op = static_cast<Op>(rest_[0] % kOpCount);
  rest_ = rest_.subspan(1);
  const std::size_t n = ArgumentLength(action.op, rest_);
  // Dropping the leftover bytes makes each later call return none too, instead of reading the
  // arguments as opcodes.
  if (n > rest_.size()) {
    rest_ = {};
    return std::nullopt;
  }
  // A view into the caller's input, not a copy, so that buffer must outlive the action.
  action.args = rest_.first(n);
  rest_ = rest_.subspan(n);
  return action;
}

// 0x1F gives 32, 0x20 starts again at 1, 0xFB gives 28, and 0xFD picks 1024 from the table.
int Repetitions(std::uint8_t count) {
  static constexpr int kLong[] = {256, 1024, 8192, 32768};
  return count < kFirstLongCount ? count % 32 + 1 : kLong[count - kFirstLongCount];
}

char16_t LiteralChar(std::uint8_t byte) {
  // Full-width and half-width look-alikes, an ideographic space, a lone half
  // of a surrogate pair and a NUL.
  static constexpr std::array<char16_t, 16> kOthers = {
      u'な', u'し', u'\u3000', u'ｐ', u'Ｐ', u'ｅ', u'ｌ', u'ー',
      u'\uFFFD', u'\u00A0', u'\uFF61', u'漢', char16_t{0xD800}, char16_t{0xDC00}, char16_t{0}, u'～',
  };
  return byte < 0x80 ? static_cast<char16_t>(byte) : kOthers[byte % kOthers.size()];
}

Writer& Writer::Put(std::initializer_list<std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes);
  return *this;
}

// Takes at most 15 patches and a cut of at most 13: the reader takes the patch count modulo 16,
// and a cut of 14 would write 0xFF, the mark of a raw file.
Writer& Writer::ShippedFile(const std::vector<Patch>& patches, int cut) {
  Put({cut > 0 ? Low(kFirstCut + cut) : std::uint8_t{0}, Low(static_cast<int>(patches.size()))});
  for (const Patch& p : patches) {
    const auto v = static_cast<std::uint16_t>(p.value);
    Put({p.slot, p.word, Low(v), Low(v >> 8)});
  }
  return *this;
}

Writer& Writer::NoFile() { return Put({kNoFile}); }

Writer& Writer::AnotherInstance() { return Put({kAnotherInstance}); }

// At most 8192 bytes, since the reader takes the length modulo 8193.
Writer& Writer::RawFile(std::span<const std::uint8_t> bytes) {
  const auto n = static_cast<int>(bytes.size());
  Put({kRaw, Low(n), Low(n >> 8)});
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

Writer& Writer::Click(int tile) { return Put({static_cast<std::uint8_t>(Op::Click), Low(tile)}); }

Writer& Writer::Press(int which) { return Put({static_cast<std::uint8_t>(Op::Press), Low(which)}); }

namespace {
// The source sits in the low two bits and the ending above them: NearMiss with Frame is 3 + 4 * 2
// = 11, read back as 11 % 4 = 3 and 11 / 4 % 3 = 2.
std::uint8_t How(TextSource source, Ending ending) {
  return Low(static_cast<int>(source) + 4 * static_cast<int>(ending));
}
}  // namespace

Writer& Writer::TypeEntry(int entry, Ending ending) {
  return Put({static_cast<std::uint8_t>(Op::Type), How(TextSource::Entry, ending), Low(entry)});
}

Writer& Writer::TypeReplayCode(int spacesBefore, int spacesAfter, Ending ending) {
  return Put({static_cast<std::uint8_t>(Op::Type), How(TextSource::ReplayCode, ending),
              Low(spacesBefore % 4 + 4 * (spacesAfter % 4))});
}

// Text past 31 characters is left out, because the reader takes the length modulo 32.
Writer& Writer::TypeLiteral(std::span<const std::uint8_t> text, Ending ending) {
  const auto n = std::min<std::size_t>(text.size(), 31);
  Put({static_cast<std::uint8_t>(Op::Type), How(TextSource::Literal, ending), Low(static_cast<int>(n))});
  bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  return *this;
}

Writer& Writer::TypeNearMiss(int entry, int variant, Ending ending) {
  return Put({static_cast<std::uint8_t>(Op::Type), How(TextSource::NearMiss, ending), Low(entry), Low(variant)});
}

Writer& Writer::Choose(int item) { return Put({static_cast<std::uint8_t>(Op::Choose), Low(item)}); }

// Takes the largest repetition count that still fits, again and again. 300 ticks become 256
// (0xFC), 32 (0x1F) and 12 (0x0B). Zero or fewer writes nothing.
Writer& Writer::Ticks(int timer, int times) {
  while (times > 0) {
    int code = std::min(times, 32) - 1;
    for (int c = 0xFF; c >= kFirstLongCount; --c) {
      if (Repetitions(static_cast<std::uint8_t>(c)) <= times) {
        code = c;
        break;
      }
    }
    Put({static_cast<std::uint8_t>(Op::Tick), Low(timer), Low(code)});
    times -= Repetitions(static_cast<std::uint8_t>(code));
  }
  return *this;
}

Writer& Writer::Burst(int tile, std::uint8_t count) {
  return Put({static_cast<std::uint8_t>(Op::Burst), Low(tile), count});
}

// args must hold exactly the bytes ArgumentLength expects for this change, such as four for Patch.
// With more or fewer, the reader would take the following bytes wrongly.
Writer& Writer::ChangeFile(FileChange change, std::span<const std::uint8_t> args) {
  Put({static_cast<std::uint8_t>(Op::File), static_cast<std::uint8_t>(change)});
  bytes_.insert(bytes_.end(), args.begin(), args.end());
  return *this;
}

Writer& Writer::Idle(int part) { return Put({static_cast<std::uint8_t>(Op::Idle), Low(part)}); }

}  // namespace zelmora::fuzz
