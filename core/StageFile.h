// The stage file: fixed 128-byte records, one per stage, read-only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "DataFile.h"

namespace zelmora {

inline constexpr std::size_t kRecordSize = 128;
inline constexpr std::size_t kRecordDataSize = 118;
inline constexpr int kStageCount = 35;
inline constexpr int kPasswordLength = 8;
inline constexpr char kStageFileName[] = "Stage.dat";

// Where each field starts in the data bytes of a record.
inline constexpr std::size_t kCellsOffset = 0;
inline constexpr std::size_t kStageNoOffset = 52;
inline constexpr std::size_t kMinCountOffset = 54;
inline constexpr std::size_t kPasswordOffset = 56;
inline constexpr std::size_t kPointsOffset = 64;
inline constexpr std::size_t kSolutionOffset = 66;

// The file's integers: 16-bit signed, little-endian, at a byte offset.
std::int16_t GetInt16(std::span<const unsigned char> bytes, std::size_t offset);
void PutInt16(std::span<unsigned char> bytes, std::size_t offset, std::int16_t value);

struct StageRecord {
  std::array<std::int16_t, 26> Cells{};
  std::int16_t StageNo = 0;
  std::int16_t MinCount = 0;
  std::u16string Password = std::u16string(kPasswordLength, u' ');
  std::int16_t Points = 0;
  std::array<std::int16_t, 26> Solution{};
  friend bool operator==(const StageRecord&, const StageRecord&) = default;
};

// Pads with spaces or cuts to exactly 8 characters.
std::u16string FitPassword(std::u16string_view text);

// Decodes the 118 data bytes of one record.
StageRecord DecodeStageRecord(std::span<const unsigned char, kRecordDataSize> bytes);
// Encodes a record into a whole 128-byte slot (the password as code page 932,
// padded with spaces; the 10 trailing bytes zero).
std::array<unsigned char, kRecordSize> EncodeStageRecord(const StageRecord& record);

// NotAFile: something other than a regular file stands in the file's place.
enum class ReadError { None, Missing, Short, NotAFile };

struct ReadResult {
  ReadError error = ReadError::None;
  FileKind kind = FileKind::Regular;
  StageRecord record;
};

// Opens `path`, reads record n (1-based) and closes the file again. Only a
// regular file is opened for reading, and never in a way that can block
// (RegularFile); a link to one is followed, as an installation may put the
// stage file in place by a link.
ReadResult ReadStageRecord(const std::string& path, int n);

// What the game relies on for safety in a record it has read: each field
// within its range.
enum class RecordFault { None, StageNo, MinCount, Solution };
RecordFault CheckStageRecord(const StageRecord& record);

struct FieldRange {
  std::int16_t low;
  std::int16_t high;
  constexpr bool holds(int value) const { return value >= low && value <= high; }
};
inline constexpr FieldRange kStageNoRange{1, 36};
// At most the 26 entries of Solution are moves.
inline constexpr FieldRange kMinCountRange{0, 26};
// Each move of the solution is one of the 25 tiles.
inline constexpr FieldRange kSolutionTileRange{0, 24};

}  // namespace zelmora
