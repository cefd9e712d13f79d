#include "league/locked_append.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kes {

namespace {

// Writes every byte, going on after partial writes and interruptions; the
// number of bytes written.
std::size_t write_fully(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  return done;
}

}  // namespace

bool append_whole_record(int fd, std::string_view record) {
  const std::size_t written = write_fully(fd, record);
  if (written == record.size()) return true;
  // The lock is held and the file is opened for appending, so the bytes
  // written are the last ones of the file.
  struct stat now{};
  if (written > 0 && ::fstat(fd, &now) == 0) {
    ::ftruncate(fd, now.st_size - static_cast<off_t>(written));
  }
  return false;
}

}  // namespace kes
