// Whole-record reads and writes on files opened through the opens with
// retry. A short read is a failure, never a partly filled record.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "store/bytes.h"

namespace kes {

// Reads exactly bytes.size() bytes at `offset`; false on a failed seek or a
// short read.
bool read_exact_at(std::FILE* file, long offset, std::span<Byte> bytes);
// Writes all of `bytes` at `offset` (a gap before it reads back as zeros).
bool write_all_at(std::FILE* file, long offset, std::span<const Byte> bytes);
// Reads up to bytes.size() bytes from a descriptor, looping over partial
// reads; the count read, or nothing on an error.
std::optional<std::size_t> read_up_to(int fd, std::span<Byte> bytes);
// The length of an open file.
std::optional<long> file_length(int fd);
// The whole content of an open descriptor from its start.
std::optional<std::vector<Byte>> read_whole_file(int fd);

}  // namespace kes
