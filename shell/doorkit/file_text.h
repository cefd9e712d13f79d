// Reading a file whole (a small one up to a limit that keeps a runaway file
// from filling memory), and replacing a file in one step.
#pragma once

#include <algorithm>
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

// Written beside the target and renamed over it, so that a reader sees either
// the old file or the new one, never half of one.
inline bool write_file_replacing(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace kes
