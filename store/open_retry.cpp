#include "store/open_retry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/doorkit/door_kit.h"

namespace kes {

void FileCloser::operator()(std::FILE* file) const {
  if (file) std::fclose(file);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() { close(); }

void FileHandle::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

namespace {

// An error meaning "another node holds the file" or "the file is not ours to
// open now": DOS's access denied.
constexpr int kPathMoved = ESTALE;

bool is_access_denied(int error) {
  return error == EACCES || error == EPERM || error == EWOULDBLOCK || error == EAGAIN ||
         error == kPathMoved;
}

struct OpenRequest {
  int flags = O_RDONLY;      // for open(2), without O_TRUNC
  bool truncate = false;     // emptied once the lock is held
  Sharing sharing = Sharing::DenyNone;
};

// The path still names the file that `fd` refers to (it was not renamed
// away or deleted while we waited for the lock).
bool path_names_descriptor(const std::string& path, int fd) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool take_lock(int fd, Sharing sharing) {
  if (sharing == Sharing::DenyNone) return true;
  const int operation = (sharing == Sharing::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// One try: open, lock without waiting, make sure an exclusive holder has the
// file the path names, then truncate when asked. -1 with `error` set on failure.
int try_open(const std::string& path, const OpenRequest& request, int& error) {
  const int fd = ::open(path.c_str(), request.flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (!take_lock(fd, request.sharing)) {
    error = EWOULDBLOCK;
    ::close(fd);
    return -1;
  }
  if (request.sharing == Sharing::Exclusive && !path_names_descriptor(path, fd)) {
    error = kPathMoved;
    ::close(fd);
    return -1;
  }
  if (request.truncate && ::ftruncate(fd, 0) != 0) {
    error = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

struct RetryRules {
  int tries;
  bool retry_any_failure;
  bool (*pause_after)(int failed_tries);
  int notice_above;  // collision notice when retries > notice_above ...
  int notice_upto;   // ... and <= notice_upto; no notice when both are 0
  const char* collision_notice;
  const char* final_notice;
};

bool every_tenth(int failed) { return failed % 10 == 0; }
bool after_the_tenth(int failed) { return failed > 10; }

constexpr int kPauseMs = 50;

constexpr RetryRules kStreamRules{
    81, false, every_tenth, 40, 80,
    "\r\n`BRIGHT RED`OPEN COLLISION - File: %s Count: %d\n\r",
    "\r\n`BRIGHT RED`GOPEN: ACCESS DENIED\n\r"};
constexpr RetryRules kFileRules{81, true, every_tenth, 0, 0, nullptr,
                                "\n\r`BRIGHT RED`FILE OPEN: ACCESS DENIED\n\r"};
constexpr RetryRules kHandleRules{
    51, false, after_the_tenth, 25, 50,
    "`bright red`\r\nNOPEN COLLISION - File: %s Count: %d\r\n",
    "`Bright Red`\r\nNOPEN: ACCESS DENIED\r\n"};

int open_with_rules(DoorKit& kit, const std::string& path, const OpenRequest& request,
                    const RetryRules& rules) {
  for (int failed = 0;;) {
    int error = 0;
    const int fd = try_open(path, request, error);
    if (fd >= 0) {
      if (rules.collision_notice && failed > rules.notice_above && failed <= rules.notice_upto)
        kit.printf(rules.collision_notice, path.c_str(), failed);
      return fd;
    }
    if (!rules.retry_any_failure && !is_access_denied(error)) return -1;
    ++failed;
    if (failed >= rules.tries) {
      kit.printf("%s", rules.final_notice);
      return -1;
    }
    if (rules.pause_after(failed)) kit.sleep_ms(kPauseMs);
  }
}

FilePtr stream_from(int fd, const char* stdio_mode) {
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, stdio_mode);
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  return FilePtr(file);
}

bool has(const char* text, char c) { return text && std::strchr(text, c) != nullptr; }

}  // namespace

FilePtr open_stream_with_retry(DoorKit& kit, const std::string& path, const char* access,
                               Sharing sharing) {
  OpenRequest request;
  request.sharing = sharing;
  const char* stdio_mode = "r";
  if (has(access, 'a')) {
    request.flags = O_RDWR | O_CREAT | O_APPEND;
    stdio_mode = "a+";
  } else if (sharing == Sharing::Exclusive) {
    request.flags = O_RDWR | O_CREAT;
    stdio_mode = "r+";
  } else {
    // A reader never creates the file it looks for: an empty file in its
    // place would read as present (a node on line, a league table).
    request.flags = O_RDONLY;
  }
  return stream_from(open_with_rules(kit, path, request, kStreamRules), stdio_mode);
}

FilePtr open_file_with_retry(DoorKit& kit, const std::string& path, const char* mode,
                             Sharing sharing) {
  OpenRequest request;
  request.sharing = sharing;
  const bool update = has(mode, '+');
  const char* stdio_mode = "r";
  switch (mode && mode[0] ? mode[0] : 'r') {
    case 'w':
      // Emptied only once the lock is held, so that a reader holding the
      // file never sees it cut under it.
      request.flags = (update ? O_RDWR : O_WRONLY) | O_CREAT;
      request.truncate = true;
      stdio_mode = update ? "w+" : "w";
      break;
    case 'a':
      request.flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      stdio_mode = update ? "a+" : "a";
      break;
    default:
      // "r+" on a missing file creates it, as "w+" would; a file that turns
      // up between the test and the open is not emptied.
      request.flags = update ? O_RDWR | O_CREAT : O_RDONLY;
      stdio_mode = update ? "r+" : "r";
      break;
  }
  return stream_from(open_with_rules(kit, path, request, kFileRules), stdio_mode);
}

FileHandle open_handle_with_retry(DoorKit& kit, const std::string& path, int flags) {
  OpenRequest request;
  const bool deny_none = (flags & kDenyNoneFlag) != 0;
  flags &= ~kDenyNoneFlag;
  request.truncate = (flags & O_TRUNC) != 0;
  request.flags = flags & ~O_TRUNC;
  if (deny_none)
    request.sharing = Sharing::DenyNone;
  else if ((flags & O_ACCMODE) == O_RDONLY)
    request.sharing = Sharing::DenyWrite;
  else
    request.sharing = Sharing::Exclusive;
  return FileHandle(open_with_rules(kit, path, request, kHandleRules));
}

}  // namespace kes
