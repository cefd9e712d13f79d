// Reading a file whole (a small one up to a limit that keeps a runaway file
// from filling memory), and replacing a file in one step.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace kes {

// The file's first `limit` bytes (all of a smaller file); nothing when it
// cannot be opened or read.
inline std::optional<std::string> read_file_prefix(const std::string& path, std::size_t limit) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  constexpr std::size_t kChunk = 64 * 1024;
  std::string bytes;
  while (bytes.size() < limit) {
    const std::size_t before = bytes.size();
    bytes.resize(before + std::min(kChunk, limit - before));
    file.read(bytes.data() + before, static_cast<std::streamsize>(bytes.size() - before));
    bytes.resize(before + static_cast<std::size_t>(file.gcount()));
    if (!file) break;
  }
  if (file.bad()) return std::nullopt;
  return bytes;
}

inline std::optional<std::string> read_file_text(const std::string& path) {
  return read_file_prefix(path, std::string::npos);
}

// Forces the entries of the directory that holds `path` (a rename into it)
// to the disk.
inline void sync_directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

// Written beside the target, flushed to the disk and renamed over it, so
// that a reader sees either the old file or the new one, never half of one,
// also after a crash or a full disk. The new file keeps the old one's
// permissions.
inline bool write_file_replacing(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".new";
  struct stat old_file {};
  const bool had_file = ::stat(path.c_str(), &old_file) == 0;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool written = !had_file || ::fchmod(fd, old_file.st_mode & 07777) == 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    else done += static_cast<std::size_t>(n);
  }
  written = written && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  sync_directory_of(path);
  return true;
}

}  // namespace kes
