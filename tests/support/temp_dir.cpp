/*
 * Makes one uniquely named directory per TempDir under TMPDIR, or /tmp when that is unset or
 * empty. Every name a test passes is joined onto it by plain string concatenation, so names may
 * reach into subdirectories. Writes create missing parent directories and report failure through
 * gtest expectations rather than exceptions or return values. Reading a missing file gives an
 * empty string. The destructor first adds owner permissions throughout the tree and then removes
 * the tree.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kes::test {
namespace fs = std::filesystem;

namespace {

std::string temp_root() {
  const char* dir = getenv("TMPDIR");
  std::string root = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  // The trailing slash lets both the mkdtemp pattern and file() be built by plain concatenation.
  if (root.back() != '/') root += '/';
  return root;
}

bool write_bytes(const std::string& path, std::string_view bytes, std::ios::openmode mode) {
  std::error_code error;
  fs::path parent = fs::path(path).parent_path();
  // A failure to create the parents is ignored here; the stream state below still shows whether
  // the write worked.
  if (!parent.empty()) fs::create_directories(parent, error);
  std::ofstream out(path, std::ios::binary | mode);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, std::string_view bytes) {
  return write_bytes(path, bytes, std::ios::trunc);
}

TempDir::TempDir() {
  std::string pattern = temp_root() + "kes-test-XXXXXX";
  // mkdtemp fills in the six X's in place, which is why the pattern is a mutable string. On
  // failure path_ stays empty and the destructor does nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory from " << pattern;
    return;
  }
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code error;
  // Fixtures may leave read-only files behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

std::string TempDir::file(std::string_view name) const { return path_ + std::string(name); }

void TempDir::write(std::string_view name, std::string_view bytes) const {
  EXPECT_TRUE(write_bytes(file(name), bytes, std::ios::trunc)) << "cannot write " << file(name);
}

void TempDir::append(std::string_view name, std::string_view bytes) const {
  EXPECT_TRUE(write_bytes(file(name), bytes, std::ios::app)) << "cannot append to " << file(name);
}

std::string TempDir::read(std::string_view name) const { return read_file(file(name)); }

bool TempDir::exists(std::string_view name) const {
  std::error_code error;
  return fs::exists(file(name), error);
}

void TempDir::make_dir(std::string_view name) const {
  std::error_code error;
  fs::create_directories(file(name), error);
  EXPECT_FALSE(error) << "cannot make " << file(name) << ": " << error.message();
}

void TempDir::remove(std::string_view name) const {
  std::error_code error;
  // Removes files and whole directories alike; a missing name or an error is ignored.
  fs::remove_all(file(name), error);
}

}  // namespace kes::test
