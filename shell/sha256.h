// SHA-256, for checking a maintenance program that arrives from the league
// against the checksum the sysop configured.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kes {

// Lower-case hexadecimal digest of `data`.
std::string sha256_hex(std::string_view data);
// Digest of a file's contents; nullopt when it cannot be read.
std::optional<std::string> sha256_file_hex(const std::string& path);

}  // namespace kes
