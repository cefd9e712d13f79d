// Reading a small file whole, up to a limit that keeps a runaway file from
// filling memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <optional>
#include <string>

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

}  // namespace kes
