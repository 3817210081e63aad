// Reading and writing of stage-file records.
#include "StageFile.h"

#include <unistd.h>

#include <cerrno>

#include "Cp932.h"

namespace zelmora {

// Converts stage records between their on-disk bytes and StageRecord. ReadStageRecord fetches the
// data bytes of one record in a single open and close of the file and hands them to
// DecodeStageRecord; EncodeStageRecord writes the same offsets the decoder reads, so the two must
// change together. Reading does not check ranges: a result without an error may still hold values
// that CheckStageRecord refuses.
std::int16_t GetInt16(std::span<const unsigned char> bytes, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

void PutInt16(std::span<unsigned char> bytes, std::size_t offset, std::int16_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<unsigned char>(u & 0xFF);
  bytes[offset + 1] = static_cast<unsigned char>(u >> 8);
}

std::u16string FitPassword(std::u16string_view text) {
  std::u16string fitted(text.substr(0, kPasswordLength));
  fitted.resize(kPasswordLength, u' ');
  return fitted;
}

StageRecord DecodeStageRecord(std::span<const unsigned char, kRecordDataSize> bytes) {
  StageRecord r;
  for (std::size_t i = 0; i < r.Cells.size(); ++i) r.Cells[i] = GetInt16(bytes, kCellsOffset + 2 * i);
  r.StageNo = GetInt16(bytes, kStageNoOffset);
  r.MinCount = GetInt16(bytes, kMinCountOffset);
  // A two-byte character takes two of the eight bytes but decodes to one, so four of them give
  // four characters and are padded back to eight.
  r.Password = FitPassword(DecodeCp932(bytes.subspan(kPasswordOffset, kPasswordLength)));
  r.Points = GetInt16(bytes, kPointsOffset);
  for (std::size_t i = 0; i < r.Solution.size(); ++i) r.Solution[i] = GetInt16(bytes, kSolutionOffset + 2 * i);
  return r;
}

std::array<unsigned char, kRecordSize> EncodeStageRecord(const StageRecord& record) {
  std::array<unsigned char, kRecordSize> slot{};
  for (std::size_t i = 0; i < record.Cells.size(); ++i) PutInt16(slot, kCellsOffset + 2 * i, record.Cells[i]);
  PutInt16(slot, kStageNoOffset, record.StageNo);
  PutInt16(slot, kMinCountOffset, record.MinCount);
  // The cut counts bytes, not characters: four two-byte characters plus four padding spaces encode
  // to 12 bytes, and the cut drops only the spaces.
  std::string password = EncodeCp932(record.Password).substr(0, kPasswordLength);
  password.resize(kPasswordLength, ' ');
  for (std::size_t i = 0; i < password.size(); ++i) slot[kPasswordOffset + i] = static_cast<unsigned char>(password[i]);
  PutInt16(slot, kPointsOffset, record.Points);
  for (std::size_t i = 0; i < record.Solution.size(); ++i) PutInt16(slot, kSolutionOffset + 2 * i, record.Solution[i]);
  return slot;
}

ReadResult ReadStageRecord(const std::string& path, int n) {
  ReadResult result;
  const RegularFile file = RegularFile::Open(path, FileAccess::Read, LastLink::Follow);
  if (!file.isOpen()) {
    result.error = file.error() == OpenError::NotAFile ? ReadError::NotAFile : ReadError::Missing;
    result.kind = file.kind();
    return result;
  }
  std::array<unsigned char, kRecordDataSize> data{};
  // Record 3 starts at 2 x 128 = 256. For n below 1 the offset would be negative, so ok starts
  // false and nothing is read.
  const off_t offset = static_cast<off_t>(n - 1) * static_cast<off_t>(kRecordSize);
  std::size_t got = 0;
  bool ok = n >= 1;
  while (ok && got < data.size()) {
    // pread may deliver fewer bytes than asked for, so each pass continues behind what has
    // arrived.
    const ssize_t part = ::pread(file.fd(), data.data() + got, data.size() - got, offset + static_cast<off_t>(got));
    if (part > 0) {
      got += static_cast<std::size_t>(part);
    } else if (part < 0 && errno == EINTR) {
      continue;
    } else {
      // End of file and real read errors both end as Short. Only the data bytes count: 246 bytes
      // (128 + 118) are enough for record 2.
      ok = false;
    }
  }
  if (!ok) {
    result.error = ReadError::Short;
    return result;
  }
  result.record = DecodeStageRecord(data);
  return result;
}

RecordFault CheckStageRecord(const StageRecord& record) {
  if (!kStageNoRange.holds(record.StageNo)) return RecordFault::StageNo;
  // Must precede the loop, which uses MinCount as its bound for indexing the 26 entries of
  // Solution. Entries from MinCount on are not checked.
  if (!kMinCountRange.holds(record.MinCount)) return RecordFault::MinCount;
  for (int k = 0; k < record.MinCount; ++k) {
    if (!kSolutionTileRange.holds(record.Solution[static_cast<std::size_t>(k)])) return RecordFault::Solution;
  }
  return RecordFault::None;
}

}  // namespace zelmora
