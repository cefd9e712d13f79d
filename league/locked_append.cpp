#include "league/locked_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kes {

namespace {

// Each pass that finds the path moved on means another node made progress,
// so a bound this size is never reached in practice.
constexpr int kReopenLimit = 50;

}  // namespace

bool path_names_open_file(int fd, const std::string& path) {
  struct stat open_file{};
  struct stat named_file{};
  if (::fstat(fd, &open_file) != 0) return false;
  if (::stat(path.c_str(), &named_file) != 0) return false;
  return open_file.st_dev == named_file.st_dev && open_file.st_ino == named_file.st_ino;
}

FileHandle open_locked_append_handle(DoorKit& kit, const std::string& path) {
  for (int pass = 0; pass < kReopenLimit; ++pass) {
    FileHandle handle = open_handle_with_retry(kit, path, O_WRONLY | O_CREAT | O_APPEND);
    if (!handle) return handle;
    if (path_names_open_file(handle.fd(), path)) return handle;
  }
  return FileHandle{};
}

FilePtr open_locked_append_stream(DoorKit& kit, const std::string& path) {
  for (int pass = 0; pass < kReopenLimit; ++pass) {
    FilePtr stream = open_file_with_retry(kit, path, "at", Sharing::Exclusive);
    if (!stream) return stream;
    if (path_names_open_file(fileno(stream.get()), path)) return stream;
  }
  return FilePtr{};
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool append_whole_record(int fd, std::string_view record) {
  struct stat before{};
  if (::fstat(fd, &before) != 0) return false;
  if (write_all(fd, record)) return true;
  if (::ftruncate(fd, before.st_size) != 0) return false;
  return false;
}

}  // namespace kes
