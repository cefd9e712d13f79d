// File helpers of the maintenance run: whole reads, replacing a file in one
// step, appends, and the exclusive lock that every writer of the program's
// shared files takes (flock, as the opens with retry of the door take it).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/doorkit/file_text.h"

namespace kes::maintain {

// Whole reads and one-step replacement come from shell/doorkit/file_text.h
// (read_file_text, write_file_replacing).
bool file_is_there(const std::string& path);
// Appends in one write (O_APPEND), the file created when missing.
bool append_bytes(const std::string& path, std::string_view bytes);
bool make_directories(const std::string& path);
// Renames, or copies and deletes across file systems.
bool move_file(const std::string& from, const std::string& to);

// A file held under the exclusive lock; the lock goes with the object.
class LockedFile {
 public:
  LockedFile() = default;
  LockedFile(LockedFile&& other) noexcept;
  LockedFile& operator=(LockedFile&& other) noexcept;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile();

  // Opens (`flags` as for open(2)) and takes the exclusive lock, waiting up
  // to `wait_ms` for other holders; the lock held is on the file the path
  // names (a file renamed away meanwhile is opened again).
  static LockedFile open(const std::string& path, int flags, int wait_ms);

  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  ino_t inode() const;
  off_t size() const;
  void close();

 private:
  int fd_ = -1;
};

// Replaces the file at `path` with `bytes` in one step, as
// write_file_replacing does, without making a new file each time: the bytes
// go into a spare of the same name in `spare_dir` (on the same file system),
// forced to the disk and exchanged with the file, so that the spare then
// holds the old contents, to be written over next time. Where the file
// system cannot exchange two names the file is replaced by a new one, as
// write_file_replacing does. An exchange reaches the disk with the directory
// (see sync_directory_of).
bool replace_through_spare(const std::string& path, const std::string& spare_dir, std::string_view bytes);

// How long the run waits for a node of the door holding a shared file.
constexpr int kFileWaitMs = 10000;

}  // namespace kes::maintain
