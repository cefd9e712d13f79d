// The shared opens with retry: every file of the program is opened through
// one of these. Another node holding a lock counts as DOS's "access denied"
// and is retried with pauses; collisions are reported to the caller.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace kes {

class DoorKit;

enum class Sharing { DenyNone, DenyWrite, Exclusive };

struct FileCloser {
  void operator()(std::FILE* file) const;
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A file descriptor that closes itself; -1 when the open failed.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();
  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  explicit operator bool() const { return ok(); }
  void close();

 private:
  int fd_ = -1;
};

// `access` is "b", "t" or "a" (binary, text, append) added to the mode that
// the sharing implies; a missing file is created.
FilePtr open_stream_with_retry(DoorKit& kit, const std::string& path, const char* access,
                               Sharing sharing);
// A C mode ("rb", "r+b", "a+t", ...); "r+" on a missing file becomes "w+".
FilePtr open_file_with_retry(DoorKit& kit, const std::string& path, const char* mode,
                             Sharing sharing);
// `flags` as for open(2); O_RDONLY gives deny-write, kDenyNoneFlag deny-none,
// anything else exclusive.
constexpr int kDenyNoneFlag = 0x40000000;
FileHandle open_handle_with_retry(DoorKit& kit, const std::string& path, int flags);

bool file_exists(const std::string& path);

}  // namespace kes
