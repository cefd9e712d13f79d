/*
 * Reads and writes whole records at an offset in stdio streams, and reads descriptors while
 * looping over partial reads. read_exact_at and write_all_at seek first, and a negative offset or
 * failed seek counts as failure. read_whole_file takes the length with fstat, rewinds, then fills
 * the buffer through read_up_to.
 */
#include "store/record_io.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kes {

bool read_exact_at(std::FILE* file, long offset, std::span<Byte> bytes) {
  if (offset < 0 || std::fseek(file, offset, SEEK_SET) != 0) return false;
  // After a successful seek, an empty span succeeds without calling fread.
  if (bytes.empty()) return true;
  return std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool write_all_at(std::FILE* file, long offset, std::span<const Byte> bytes) {
  if (offset < 0 || std::fseek(file, offset, SEEK_SET) != 0) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    return false;
  }
  // The flush pushes the record out of the stream's buffer now, and a failed flush reports the
  // write as failed.
  return std::fflush(file) == 0;
}

std::optional<std::size_t> read_up_to(int fd, std::span<Byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      // A read interrupted by a signal is retried rather than treated as an error.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    // End of file ends the loop early, so the count returned can be less than the span's size.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::optional<long> file_length(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return static_cast<long>(info.st_size);
}

std::optional<std::vector<Byte>> read_whole_file(int fd) {
  const auto length = file_length(fd);
  if (!length || ::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
  std::vector<Byte> bytes(static_cast<std::size_t>(*length));
  const auto got = read_up_to(fd, bytes);
  if (!got) return std::nullopt;
  bytes.resize(*got);  // the file may have shrunk since the length was taken
  return bytes;
}

}  // namespace kes
