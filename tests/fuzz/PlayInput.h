// The input of the play fuzzer: a stage file, then the player's actions. The
// byte layout is written down at the top of PlayFuzz.cpp; this is its reader
// and, for the seed generator, its writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelmora::fuzz {

using Bytes = std::vector<std::uint8_t>;

// The Stage.dat the game ships with, compiled into the fuzzer.
std::span<const std::uint8_t> ShippedStageFile();

// What the file part asks for before the game starts.
struct Start {
  bool anotherInstance = false;
  // The stage file's bytes; none when there is no file at all.
  std::optional<Bytes> file;
};

enum class Op : std::uint8_t { Click, Press, Type, Choose, Tick, Burst, File, Idle };
inline constexpr int kOpCount = 8;

struct Action {
  Op op = Op::Idle;
  std::span<const std::uint8_t> args;
  std::uint8_t arg(std::size_t k) const { return k < args.size() ? args[k] : 0; }
};

// Cuts the input into its file part and its actions.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> input);
  const Start& start() const { return start_; }
  // The next action, or none at the end of the input (an action cut short
  // by the end counts as none).
  std::optional<Action> Next();

 private:
  std::span<const std::uint8_t> rest_;
  Start start_;
};

// A burst or timer count byte as a number of repetitions: 1..32 for most
// bytes, 256, 1024, 8192 or 32768 for the last four.
int Repetitions(std::uint8_t count);

// One 16-bit patch: the value at word `word` (of 64) of slot `slot` (of 36).
struct Patch {
  std::uint8_t slot;
  std::uint8_t word;
  std::int16_t value;
};
void ApplyPatch(Bytes& file, const Patch& patch);
Patch ReadPatch(std::span<const std::uint8_t> bytes);

// How the text typed into the password box is finished.
enum class Ending : std::uint8_t { Enter, OkButton, Frame };

enum class FileChange : std::uint8_t { Restore, Vanish, Cut, Patch, Directory, Shipped, Swap, Empty };
inline constexpr int kFileChangeCount = 8;

// A typed character for a literal text byte: ASCII as it is (Enter and
// backspace included), the other half a set of characters a Japanese keyboard
// brings.
char16_t LiteralChar(std::uint8_t byte);

// Builds inputs action by action, for the seed corpus.
class Writer {
 public:
  // The shipped file with patches; `cut` > 0 cuts it to cut * 340 bytes.
  Writer& ShippedFile(const std::vector<Patch>& patches = {}, int cut = 0);
  Writer& NoFile();
  Writer& RawFile(std::span<const std::uint8_t> bytes);
  Writer& AnotherInstance();

  Writer& Click(int tile);
  Writer& Press(int which);
  Writer& TypeEntry(int entry, Ending ending);
  Writer& TypeReplayCode(int spacesBefore, int spacesAfter, Ending ending);
  Writer& TypeLiteral(std::span<const std::uint8_t> text, Ending ending);
  Writer& TypeNearMiss(int entry, int variant, Ending ending);
  Writer& Choose(int item);
  // Exactly `times` ticks of a timer, in as few actions as it takes.
  Writer& Ticks(int timer, int times);
  Writer& Burst(int tile, std::uint8_t count);
  Writer& ChangeFile(FileChange change, std::span<const std::uint8_t> args = {});
  Writer& Idle(int part);

  const Bytes& bytes() const { return bytes_; }

 private:
  Writer& Put(std::initializer_list<std::uint8_t> bytes);
  Bytes bytes_;
};

}  // namespace zelmora::fuzz
