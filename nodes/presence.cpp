#include "nodes/presence.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "shell/program_identity.h"
#include "shell/visit.h"
#include "store/open_retry.h"
#include "store/bytes.h"

namespace kes {
namespace {

void remove_if_present(const std::string& path) {
  if (file_exists(path)) ::unlink(path.c_str());
}

void put_text(std::array<unsigned char, kPresenceRecordSize>& record, std::size_t offset,
              std::size_t width, std::string_view text) {
  const std::size_t n = std::min(text.size(), width - 1);
  std::memcpy(record.data() + offset, text.data(), n);
}

}  // namespace

std::string presence_path(const Visit& visit) {
  return visit.program_file("ZOQ_IGMS." + visit.paths.node);
}

void remove_node_files(Visit& visit, bool with_host_out_file) {
  for (const char* stem : {"ZOQ_IGMS.", "INCHAT.", "CHAT.", "ACTION.", "ACTTEMP.", "INROOM."}) {
    remove_if_present(visit.program_file(stem + visit.paths.node));
  }
  if (with_host_out_file) {
    remove_if_present(visit.host_file("OUT." + std::to_string(visit.player.account)));
  }
}

bool write_presence(Visit& visit) {
  const std::string path = presence_path(visit);
  remove_if_present(path);
  FilePtr file = open_stream_with_retry(visit.kit, path, "b", Sharing::Exclusive);
  if (!file) return false;
  std::array<unsigned char, kPresenceRecordSize> record{};
  put_text(record, 0, 21, visit.player.plain_name.view());
  put_text(record, 21, 40, kProgramName);
  write_u16le(record.data() + 61, static_cast<std::uint16_t>(visit.node_info.account));
  const bool written = std::fwrite(record.data(), record.size(), 1, file.get()) == 1;
  return written && std::fflush(file.get()) == 0;
}

// Filled by the multi-node subsystem.
void list_online(Visit&) {}
bool find_target(Visit&, std::string_view, TargetScope, int*) { return false; }

}  // namespace kes
