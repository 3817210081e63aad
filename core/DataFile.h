// Opening and reading the files the game and its tools take from disk: only a
// regular file, opened in a way that can never block, and read up to a cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelmora {

// What stands at a file's path, so that the player or the user can be told.
enum class FileKind { Regular, Directory, Fifo, Device, Socket, Link, Other };

// Whether a symbolic link in the last part of the path is followed. Refused,
// a link to a device or a FIFO is never even looked at.
enum class LastLink { Refuse, Follow };

enum class FileAccess {
  Read,
  // Opened for reading and writing, made (mode 0600) if it is not there; an
  // existing file is kept as it is.
  ReadWriteCreate,
  // Opened for writing, made (mode 0644) if it is not there; what it held is
  // cut away only once it has proved a regular file.
  WriteTruncate,
};

enum class OpenError { None, Missing, NotAFile, Refused };

// An open regular file, closed again with this object.
class RegularFile {
 public:
  RegularFile() = default;
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // Looks before opening (opening a FIFO waits for a writer, opening a
  // device can set it going), opens without blocking, and looks again at
  // what was opened, as the file may have been swapped in between.
  static RegularFile Open(const std::string& path, FileAccess access = FileAccess::Read,
                          LastLink link = LastLink::Refuse);

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Hands the descriptor over; the object no longer closes it.
  int release();
  OpenError error() const { return error_; }
  // The errno of the failed call, 0 when none.
  int errorNumber() const { return errno_; }
  FileKind kind() const { return kind_; }
  std::uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  OpenError error_ = OpenError::None;
  int errno_ = 0;
  FileKind kind_ = FileKind::Regular;
  std::uint64_t size_ = 0;
};

enum class ReadFailure { None, Missing, NotAFile, Refused, TooLarge, ReadFailed };

struct DataFile {
  ReadFailure failure = ReadFailure::None;
  FileKind kind = FileKind::Regular;
  int errorNumber = 0;
  std::vector<unsigned char> bytes;
  explicit operator bool() const { return failure == ReadFailure::None; }
};

// The whole of the regular file at `path`, when it holds at most `cap` bytes.
DataFile ReadDataFile(const std::string& path, std::size_t cap, LastLink link = LastLink::Refuse);

// Why a file could not be read, in English for a command's stderr: "it is a
// folder", "it holds more than 1048576 bytes", "No such file or directory".
std::string DescribeFailure(const DataFile& file, std::size_t cap);
std::string DescribeKind(FileKind kind);

}  // namespace zelmora
