// Reading and writing of stage-file records.
#include "StageFile.h"

#include <cstdio>

#include "Cp932.h"

namespace zelmora {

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
  std::string password = EncodeCp932(record.Password).substr(0, kPasswordLength);
  password.resize(kPasswordLength, ' ');
  for (std::size_t i = 0; i < password.size(); ++i) slot[kPasswordOffset + i] = static_cast<unsigned char>(password[i]);
  PutInt16(slot, kPointsOffset, record.Points);
  for (std::size_t i = 0; i < record.Solution.size(); ++i) PutInt16(slot, kSolutionOffset + 2 * i, record.Solution[i]);
  return slot;
}

ReadResult ReadStageRecord(const std::string& path, int n) {
  ReadResult result;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    result.error = ReadError::Missing;
    return result;
  }
  std::array<unsigned char, kRecordDataSize> data{};
  const long offset = static_cast<long>(n - 1) * static_cast<long>(kRecordSize);
  const bool ok = n >= 1 && std::fseek(file, offset, SEEK_SET) == 0 &&
                  std::fread(data.data(), 1, data.size(), file) == data.size();
  std::fclose(file);
  if (!ok) {
    result.error = ReadError::Short;
    return result;
  }
  result.record = DecodeStageRecord(data);
  return result;
}

RecordFault CheckStageRecord(const StageRecord& record) {
  if (record.StageNo < 1 || record.StageNo > 36) return RecordFault::StageNo;
  if (record.MinCount < 0 || record.MinCount > 26) return RecordFault::MinCount;
  for (int k = 0; k < record.MinCount; ++k) {
    const auto j = record.Solution[static_cast<std::size_t>(k)];
    if (j < 0 || j > 24) return RecordFault::Solution;
  }
  return RecordFault::None;
}

}  // namespace zelmora
