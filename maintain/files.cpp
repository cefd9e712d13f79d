#include "maintain/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "shell/doorkit/file_text.h"

namespace kes::maintain {

namespace {

bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool file_is_there(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool append_bytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes);
  return ::close(fd) == 0 && written;
}

bool make_directories(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

bool move_file(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  const std::optional<std::string> bytes = read_file_text(from);
  return bytes && write_file_replacing(to, *bytes) && ::unlink(from.c_str()) == 0;
}

LockedFile::LockedFile(LockedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

LockedFile::~LockedFile() { close(); }

void LockedFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

LockedFile LockedFile::open(const std::string& path, int flags, int wait_ms) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat opened {};
      struct stat named {};
      if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
          opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
        LockedFile file;
        file.fd_ = fd;
        return file;
      }
      // Renamed away or deleted while we waited: the path names another file.
      ::close(fd);
      continue;
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() >= give_up) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// The bytes written into the spare and exchanged with the file (or, when
// there is no file yet, renamed into its place); false when any step fails,
// with the file as it was.
bool exchange_with_spare(const std::string& path, const std::string& spare, std::string_view bytes) {
  // A node may still read the old contents through the spare, which was the
  // file until the last exchange: its shared lock is waited for.
  LockedFile file = LockedFile::open(spare, O_RDWR | O_CREAT, kFileWaitMs);
  if (!file) return false;
  struct stat live {};
  const bool had_file = ::stat(path.c_str(), &live) == 0;
  const bool written = ::ftruncate(file.fd(), 0) == 0 && ::lseek(file.fd(), 0, SEEK_SET) == 0 &&
                       (!had_file || ::fchmod(file.fd(), live.st_mode & 07777) == 0) &&
                       write_all(file.fd(), bytes) && ::fsync(file.fd()) == 0;
  if (!written) return false;
  if (!had_file) return ::rename(spare.c_str(), path.c_str()) == 0;
  return ::renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace

bool replace_through_spare(const std::string& path, const std::string& spare_dir, std::string_view bytes) {
  const std::size_t slash = path.find_last_of('/');
  const std::string spare = spare_dir + (slash == std::string::npos ? path : path.substr(slash + 1));
  // A file system that cannot exchange two names, or a spare that cannot be
  // had, leaves the plain replacement by a new file.
  return exchange_with_spare(path, spare, bytes) || write_file_replacing(path, bytes);
}

ino_t LockedFile::inode() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 ? info.st_ino : 0;
}

off_t LockedFile::size() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 ? info.st_size : -1;
}

}  // namespace kes::maintain
