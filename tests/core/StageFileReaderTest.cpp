// Reading records of the stage file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Cp932.h"
#include "GameFixture.h"
#include "StageFile.h"

namespace zelmora {
namespace {

using testing::FinishesInTime;
using testing::StandIn;
using testing::TempFolder;
using testing::U16;

// Puts hand-made stage files and byte strings through the stage reader, the record codec and the
// text converters, and compares the decoded values or the reported errors. The file tests work in
// a temporary folder, where the stage file is replaced as a whole before the reader opens it by
// path. The decoding tests need no file and hand their bytes straight to the converters. Where a
// directory, FIFO, device or socket stands in the file's place, the read runs under a time limit
// and the process's open descriptors are counted before and after.
void WriteBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(StageFile, RecordsOneAndThirtyFiveAreReadFromTheirSlots) {
  TempFolder folder;
  std::vector<unsigned char> bytes(kStageCount * kRecordSize, 0);
  // StageNo sits at byte 52 of a slot; record 1 starts at 0 and record 35 at 4352.
  bytes[0 + 52] = 1;
  bytes[4352 + 52] = 35;
  // MinCount follows StageNo at byte 54. The low byte comes first, so setting this one byte to 7
  // makes the 16-bit value 7.
  bytes[4352 + 54] = 7;
  const auto file = folder.path() / "Stage.dat";
  WriteBytes(file, bytes);
  const ReadResult first = ReadStageRecord(file.string(), 1);
  const ReadResult last = ReadStageRecord(file.string(), 35);
  ASSERT_EQ(first.error, ReadError::None);
  ASSERT_EQ(last.error, ReadError::None);
  EXPECT_EQ(first.record.StageNo, 1);
  EXPECT_EQ(last.record.StageNo, 35);
  EXPECT_EQ(last.record.MinCount, 7);
}

TEST(StageFile, FieldsAreLittleEndianAndSurviveARoundTrip) {
  StageRecord r;
  r.Cells.fill(-1);
  r.Cells[3] = 0;
  // Cell 25 takes bytes 50 and 51, two bytes for each cell. The halves of 0x1234 differ, so a
  // swapped byte order would show.
  r.Cells[25] = 0x1234;
  r.StageNo = 12;
  r.MinCount = 4;
  r.Password = FitPassword(u"abc1");
  // As a 16-bit two's complement number -3 is 0xFFFD, so byte 64 holds 0xFD and byte 65 holds
  // 0xFF.
  r.Points = -3;
  r.Solution = {1, 2, 3, 24};
  const auto slot = EncodeStageRecord(r);
  EXPECT_EQ(slot[50], 0x34);
  EXPECT_EQ(slot[51], 0x12);
  EXPECT_EQ(slot[64], 0xFD);
  EXPECT_EQ(slot[65], 0xFF);
  EXPECT_EQ(DecodeStageRecord(std::span<const unsigned char, kRecordDataSize>(slot.data(), kRecordDataSize)), r);
}

struct PasswordCase {
  const char* name;
  std::vector<unsigned char> bytes;
  std::u16string expected;
};

// The field is eight bytes, but the decoded password is eight UTF-16 characters. Double-byte
// characters shorten the text, which is then filled up with spaces: four of them give four
// characters and four spaces.
TEST(StageFile, PasswordsDecodeFromCodePage932ToEightCharacters) {
  const std::vector<PasswordCase> cases = {
      {"four letters and four spaces", {'a', 'b', 'c', 'd', ' ', ' ', ' ', ' '}, u"abcd    "},
      // テスト中: four double-byte characters fill all eight bytes.
      {"four double-byte characters", {0x83, 0x65, 0x83, 0x58, 0x83, 0x67, 0x92, 0x86}, u"テスト中    "},
      {"half-width katakana", {0xB1, 0xB2, 'x', ' ', ' ', ' ', ' ', ' '}, u"ｱｲx     "},
      {"lead byte without a valid trail", {0x81, 0x20, 'o', 'k', ' ', ' ', ' ', ' '}, u"\uFFFD ok    "},
      {"lead byte cut off at the end", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x82}, u"abcdefg\uFFFD"},
  };
  for (const auto& c : cases) {
    std::array<unsigned char, kRecordDataSize> data{};
    std::copy(c.bytes.begin(), c.bytes.end(), data.begin() + 56);
    const StageRecord r = DecodeStageRecord(data);
    EXPECT_EQ(r.Password, c.expected) << c.name;
    EXPECT_EQ(r.Password.size(), 8u) << c.name;
  }
}

// ASCII alone is decoded without the converter; beside a double-byte
// character the converter decodes it, and the two must agree.
TEST(StageFile, AsciiDecodesToItselfWithOrWithoutTheConverter) {
  for (unsigned char b = 0; b < 0x80; ++b) {
    const unsigned char alone[] = {b};
    EXPECT_EQ(DecodeCp932(alone), std::u16string(1, char16_t{b})) << int{b};
    const unsigned char mixed[] = {b, 0x82, 0xA0};  // and あ
    EXPECT_EQ(DecodeCp932(mixed), std::u16string({char16_t{b}, u'あ'})) << int{b};
  }
}

TEST(StageFile, BytesThatAreNotCodePage932NeverBreakDecoding) {
  for (int b = 0; b < 256; ++b) {
    // Doubling the byte tries it both as a lead and as a trail byte. A character takes one or two
    // bytes, so these four bytes must give between two and four characters.
    const unsigned char bytes[] = {static_cast<unsigned char>(b), static_cast<unsigned char>(b), 0xFF, 0x80};
    const std::u16string text = DecodeCp932(bytes);
    EXPECT_GE(text.size(), 2u) << b;
    EXPECT_LE(text.size(), 4u) << b;
  }
}

TEST(StageFile, MissingAndShortFilesAreReported) {
  TempFolder folder;
  const auto file = folder.path() / "Stage.dat";
  EXPECT_EQ(ReadStageRecord(file.string(), 1).error, ReadError::Missing);
  // Record 35 starts at 34 * 128 = 4352 and needs 118 bytes. With 117 it is short while record 34
  // is still whole; one byte more makes it readable, without the last ten bytes of its slot.
  WriteBytes(file, std::vector<unsigned char>(34 * kRecordSize + 117, 0));
  EXPECT_EQ(ReadStageRecord(file.string(), 34).error, ReadError::None);
  EXPECT_EQ(ReadStageRecord(file.string(), 35).error, ReadError::Short);
  WriteBytes(file, std::vector<unsigned char>(34 * kRecordSize + 118, 0));
  EXPECT_EQ(ReadStageRecord(file.string(), 35).error, ReadError::None);
  EXPECT_EQ(ReadStageRecord(folder.path().string(), 1).error, ReadError::NotAFile) << "a folder is not a stage file";
}

// Descriptors open in this process, to prove that every way out of the reader
// closes the file again.
std::size_t OpenDescriptors() {
  // The iterator holds a descriptor of its own while it counts. That adds the same to each count
  // and cancels out when two are compared.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

TEST(StageFile, OnlyARegularFileIsOpenedForReadingAndNothingWaits) {
  for (const FileKind kind : {FileKind::Directory, FileKind::Fifo, FileKind::Device, FileKind::Socket}) {
    TempFolder folder;
    const auto file = folder.path() / "Stage.dat";
    const StandIn standIn(kind, file);
    SCOPED_TRACE(standIn.name());
    const std::size_t descriptors = OpenDescriptors();
    ReadResult read;
    EXPECT_TRUE(FinishesInTime([&] { read = ReadStageRecord(file.string(), 1); }, [&] { standIn.release(); }))
        << "the reader waited on what stands in the stage file's place";
    EXPECT_EQ(read.error, ReadError::NotAFile);
    EXPECT_EQ(read.kind, kind);
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

TEST(StageFile, ALinkToARegularStageFileIsRead) {
  TempFolder folder;
  std::vector<unsigned char> bytes(kRecordSize, 0);
  bytes[52] = 1;
  WriteBytes(folder.path() / "stages-1.dat", bytes);
  // The link's target is relative, so it is looked up in the folder that holds the link, not in
  // the working directory.
  std::filesystem::create_symlink("stages-1.dat", folder.path() / "Stage.dat");
  const ReadResult read = ReadStageRecord((folder.path() / "Stage.dat").string(), 1);
  EXPECT_EQ(read.error, ReadError::None);
  EXPECT_EQ(read.record.StageNo, 1);
}

TEST(StageFile, Utf8FileNamesBecomeUtf16) {
  EXPECT_EQ(Utf8ToUtf16("/home/ユーザー/Stage.dat"), u"/home/ユーザー/Stage.dat");
  // 0xFF can start no sequence and gives one U+FFFD. E3 81 lacks its third byte and gives one for
  // each of its two bytes. The literal is split because the b would otherwise be read as another
  // hex digit of the escape.
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b\xE3\x81"), u"a\uFFFDb\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x8E\xB2"), u"\U0001F3B2");
}

}  // namespace
}  // namespace zelmora
