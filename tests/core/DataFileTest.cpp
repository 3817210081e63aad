// The one way data files are read: only a regular file, never in a way that
// blocks, a last link refused unless asked for, and up to a cap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DataFile.h"
#include "GameFixture.h"
#include "Watchdog.h"

namespace zelmora {
namespace {

using testing::FinishesInTime;
using testing::TempFolder;

// Replaces whatever the file held. The stream closes as the function returns, so the bytes are on
// disk before the code under test opens the file.
void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// One row of the table below. The scene puts something, or nothing, at the path, and the other
// fields are what the read must report. Rows for an empty, an oversized and a missing file leave
// out kind and size and so expect Regular and 0 bytes.
struct DataFileCase {
  const char* name;
  std::function<void(const std::filesystem::path& path)> scene;
  LastLink link;
  ReadFailure failure;
  FileKind kind = FileKind::Regular;
  std::size_t size = 0;
};

// Runs each scene through ReadDataFile with the same cap and compares failure, kind and byte
// count. The cap is inclusive: 16 bytes are read whole, while 17 give TooLarge and no bytes at
// all, not the first 16.
TEST(DataFile, OnlyARegularFileWithinItsCapIsRead) {
  constexpr std::size_t kCap = 16;
  const std::vector<DataFileCase> cases = {
      {"a file", [](const auto& p) { WriteText(p, "zelmora"); }, LastLink::Refuse, ReadFailure::None,
       FileKind::Regular, 7},
      {"an empty file", [](const auto& p) { WriteText(p, ""); }, LastLink::Refuse, ReadFailure::None},
      {"a file of exactly the cap", [](const auto& p) { WriteText(p, std::string(kCap, 'x')); }, LastLink::Refuse,
       ReadFailure::None, FileKind::Regular, kCap},
      {"a file one byte over the cap", [](const auto& p) { WriteText(p, std::string(kCap + 1, 'x')); },
       LastLink::Refuse, ReadFailure::TooLarge},
      {"nothing", [](const auto&) {}, LastLink::Refuse, ReadFailure::Missing},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }, LastLink::Refuse,
       ReadFailure::NotAFile, FileKind::Directory},
      {"a FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, LastLink::Follow,
       ReadFailure::NotAFile, FileKind::Fifo},
      {"a link to /dev/zero, followed", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
       LastLink::Follow, ReadFailure::NotAFile, FileKind::Device},
      {"a link to /dev/zero, refused", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
       LastLink::Refuse, ReadFailure::NotAFile, FileKind::Link},
      {"a link to a file, refused",
       [](const auto& p) {
         // The link's target is relative, so it resolves within the link's own folder. The kind
         // expected is Link although the target is a regular file: a refused link is reported as
         // itself.
         WriteText(p.parent_path() / "real", "zelmora");
         std::filesystem::create_symlink("real", p);
       },
       LastLink::Refuse, ReadFailure::NotAFile, FileKind::Link},
      {"a link to a file, followed",
       [](const auto& p) {
         // The same scene as the row above, but followed, so the kind and the 7 bytes are those of
         // the target.
         WriteText(p.parent_path() / "real", "zelmora");
         std::filesystem::create_symlink("real", p);
       },
       LastLink::Follow, ReadFailure::None, FileKind::Regular, 7},
  };
  // Each case gets a new folder, so "data" and "real" from one scene cannot be in the way of the
  // next.
  for (const DataFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto path = folder.path() / "data";
    c.scene(path);
    DataFile file;
    // Should the read wait on a FIFO, the watchdog lets it go on.
    const auto release = [&path] {
      if (std::filesystem::is_fifo(path)) testing::OpenBothEnds(path.string());
    };
    EXPECT_TRUE(FinishesInTime([&] { file = ReadDataFile(path.string(), kCap, c.link); }, release));
    EXPECT_EQ(file.failure, c.failure) << DescribeFailure(file, kCap);
    EXPECT_EQ(file.kind, c.kind);
    EXPECT_EQ(file.bytes.size(), c.size);
    // Checked after successful reads too, so ReadFailure::None also needs a description.
    EXPECT_FALSE(DescribeFailure(file, kCap).empty());
  }
}

// Takes one path through each outcome of opening for writing: an existing file is emptied, a FIFO
// is refused, and a missing file is created when the access mode asks for it.
TEST(DataFile, WritingTakesOnlyARegularFileAndCutsItOnlyThen) {
  TempFolder folder;
  const auto file = folder.path() / "out";
  WriteText(file, "old contents");
  {
    // The block ends the life of the open file before its size is looked up by path below. Both
    // must show 0 instead of the 12 bytes written above.
    const RegularFile out = RegularFile::Open(file.string(), FileAccess::WriteTruncate);
    ASSERT_TRUE(out.isOpen());
    EXPECT_EQ(out.size(), 0u);
  }
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RegularFile refused;
  // Opening a FIFO for writing normally blocks until a reader comes, so the call runs under the
  // watchdog, which opens both ends if it hangs.
  EXPECT_TRUE(FinishesInTime([&] { refused = RegularFile::Open(fifo.string(), FileAccess::WriteTruncate); },
                             [&fifo] { testing::OpenBothEnds(fifo.string()); }));
  EXPECT_FALSE(refused.isOpen());
  // A refused object still carries the reason and the kind found.
  EXPECT_EQ(refused.error(), OpenError::NotAFile);
  EXPECT_EQ(refused.kind(), FileKind::Fifo);
  const RegularFile made = RegularFile::Open((folder.path() / "new").string(), FileAccess::ReadWriteCreate);
  EXPECT_TRUE(made.isOpen());
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "new"));
}

}  // namespace
}  // namespace zelmora
