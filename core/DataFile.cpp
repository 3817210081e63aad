// The one way the game and its tools open a data file.
#include "DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zelmora {
namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  // Only a mode from lstat can say this, so it needs LastLink::Refuse; stat follows the link to
  // its target.
  if (S_ISLNK(mode)) return FileKind::Link;
  return FileKind::Other;
}

int OpenFlags(FileAccess access, LastLink link) {
  // Without O_NONBLOCK, opening a FIFO that has no writer for reading would hang.
  int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (link == LastLink::Refuse) flags |= O_NOFOLLOW;
  switch (access) {
    case FileAccess::Read:
      return flags | O_RDONLY;
    case FileAccess::ReadWriteCreate:
      return flags | O_RDWR | O_CREAT;
    case FileAccess::WriteTruncate:
      // There is no O_TRUNC here: Open empties the file itself after its checks, so a file that
      // fails them keeps its contents.
      return flags | O_WRONLY | O_CREAT;
  }
  return flags | O_RDONLY;
}

}  // namespace

// The assignment tests fd_ before setting it, so the member must start out negative, or an
// unrelated descriptor would be closed.
RegularFile::RegularFile(RegularFile&& other) noexcept { *this = std::move(other); }

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    errno_ = other.errno_;
    kind_ = other.kind_;
    size_ = other.size_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The caller must close the descriptor from here on; the destructor then finds -1 and does
// nothing.
int RegularFile::release() { return std::exchange(fd_, -1); }

// Looks at the path first, so that a FIFO or device found there is turned away unopened, then
// checks the open descriptor again, because the path can change between the two calls.
RegularFile RegularFile::Open(const std::string& path, FileAccess access, LastLink link) {
  RegularFile file;
  // A failure never leaves a descriptor open.
  const auto fail = [&file](OpenError error, int number, FileKind kind) {
    if (file.fd_ >= 0) ::close(std::exchange(file.fd_, -1));
    file.error_ = error;
    file.errno_ = number;
    file.kind_ = kind;
    return std::move(file);
  };
  struct stat seen {};
  const bool there = (link == LastLink::Follow ? ::stat(path.c_str(), &seen) : ::lstat(path.c_str(), &seen)) == 0;
  if (!there) {
    const int error = errno;
    // Only ENOENT in a writing mode goes on, since the open can then create the file. Any other
    // failed look ends here as Missing, with errno telling the cause.
    if (error != ENOENT || access == FileAccess::Read) return fail(OpenError::Missing, error, FileKind::Regular);
  } else if (!S_ISREG(seen.st_mode)) {
    return fail(OpenError::NotAFile, 0, KindOf(seen.st_mode));
  }
  // The permissions count only for a file created here, less the umask; an existing file keeps its
  // own.
  const int fd = ::open(path.c_str(), OpenFlags(access, link), access == FileAccess::WriteTruncate ? 0644 : 0600);
  if (fd < 0) {
    const int error = errno;
    // A link put in the file's place since the look.
    if (error == ELOOP && link == LastLink::Refuse) return fail(OpenError::NotAFile, error, FileKind::Link);
    // A FIFO put in its place, without a reader.
    if (error == ENXIO) return fail(OpenError::NotAFile, error, FileKind::Fifo);
    return fail(error == ENOENT ? OpenError::Missing : OpenError::Refused, error, FileKind::Regular);
  }
  file.fd_ = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(OpenError::Refused, errno, FileKind::Regular);
  if (!S_ISREG(info.st_mode)) return fail(OpenError::NotAFile, 0, KindOf(info.st_mode));
  // Device and inode together identify a file, so a mismatch means another one took the path after
  // the look. A file that was not there has nothing to compare.
  if (there && (info.st_dev != seen.st_dev || info.st_ino != seen.st_ino)) {
    return fail(OpenError::NotAFile, 0, FileKind::Other);
  }
  if (access == FileAccess::WriteTruncate && info.st_size != 0) {
    if (::ftruncate(fd, 0) != 0) return fail(OpenError::Refused, errno, FileKind::Regular);
    // The size was taken before the cut, so it is set to match the emptied file.
    info.st_size = 0;
  }
  file.size_ = static_cast<std::uint64_t>(info.st_size);
  return file;
}

DataFile ReadDataFile(const std::string& path, std::size_t cap, LastLink link) {
  DataFile result;
  RegularFile file = RegularFile::Open(path, FileAccess::Read, link);
  if (!file.isOpen()) {
    result.kind = file.kind();
    result.errorNumber = file.errorNumber();
    switch (file.error()) {
      case OpenError::Missing:
        result.failure = ReadFailure::Missing;
        break;
      case OpenError::NotAFile:
        result.failure = ReadFailure::NotAFile;
        break;
      case OpenError::None:
      case OpenError::Refused:
        result.failure = ReadFailure::Refused;
        break;
    }
    return result;
  }
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (file.size() > cap) {
    result.failure = ReadFailure::TooLarge;
    return result;
  }
  // One byte more than the file holds tells a file that grew meanwhile.
  result.bytes.resize(static_cast<std::size_t>(file.size()) + 1);
  std::size_t got = 0;
  while (got < result.bytes.size()) {
    const ssize_t n = ::read(file.fd(), result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.failure = ReadFailure::ReadFailed;
      result.errorNumber = errno;
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A file of 100 bytes gets a buffer of 101. Reading 100 and then end of file passes; reading 101
  // means it grew, which counts as TooLarge even below the cap. A file that shrank passes with
  // fewer bytes.
  if (got > cap || got == result.bytes.size()) {
    result.failure = ReadFailure::TooLarge;
    result.bytes.clear();
    return result;
  }
  result.bytes.resize(got);
  return result;
}

std::string DescribeKind(FileKind kind) {
  switch (kind) {
    case FileKind::Regular:
      return "a file";
    case FileKind::Directory:
      return "a folder";
    case FileKind::Fifo:
      return "a FIFO";
    case FileKind::Device:
      return "a device";
    case FileKind::Socket:
      return "a socket";
    case FileKind::Link:
      return "a symbolic link";
    case FileKind::Other:
      break;
  }
  return "not a regular file";
}

// Pass the cap that ReadDataFile was given, since the message quotes it.
std::string DescribeFailure(const DataFile& file, std::size_t cap) {
  switch (file.failure) {
    case ReadFailure::None:
      return "read";
    case ReadFailure::NotAFile:
      // Other is handled apart because DescribeKind already answers "not a regular file", which
      // would then appear twice.
      return file.kind == FileKind::Other ? "it is not a regular file" : "it is " + DescribeKind(file.kind) +
                                                                            ", not a regular file";
    case ReadFailure::TooLarge:
      return "it holds more than " + std::to_string(cap) + " bytes";
    case ReadFailure::Missing:
    case ReadFailure::Refused:
    case ReadFailure::ReadFailed:
      break;
  }
  return file.errorNumber != 0 ? std::strerror(file.errorNumber) : "read error";
}

}  // namespace zelmora
