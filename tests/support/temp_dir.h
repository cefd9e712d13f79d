// Temporary directories and whole-file helpers for test fixtures.
#pragma once

#include <string>
#include <string_view>

namespace kes::test {

// A temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, with a trailing '/'.
  const std::string& path() const { return path_; }
  // `name` joined onto the directory (names may contain '/').
  std::string file(std::string_view name) const;
  // Writes `bytes` to `name`, creating missing directories on the way.
  void write(std::string_view name, std::string_view bytes) const;
  void append(std::string_view name, std::string_view bytes) const;
  // The file's bytes; empty when it is missing (see exists()).
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  void make_dir(std::string_view name) const;
  void remove(std::string_view name) const;

 private:
  std::string path_;
};

// Whole-file helpers; read_file gives empty on a missing file.
std::string read_file(const std::string& path);
bool write_file(const std::string& path, std::string_view bytes);

}  // namespace kes::test
