// itemc: the item compiler. Turns a readable item list into the item files
// TREASURE.DAT and SPECIAL.DAT, and lists an item file back as such a list.
//
//   itemc build <list> <dir>   writes <dir>/TREASURE.DAT and <dir>/SPECIAL.DAT
//   itemc list <file>          prints TREASURE.DAT or SPECIAL.DAT readably
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "trade/item_list.h"
#include "trade/item_record.h"
#include "shell/doorkit/text_case.h"
#include "shell/doorkit/file_text.h"

namespace {

namespace fs = std::filesystem;

// Returns 2 so that a wrong command line can be told apart from a failed read, parse or write,
// which return 1.
int usage() {
  std::cerr << "usage: itemc build <item list> <directory>\n"
               "       itemc list <TREASURE.DAT or SPECIAL.DAT>\n";
  return 2;
}

int build(const fs::path& list_path, const fs::path& directory) {
  const auto text = kes::read_file_text(list_path.string());
  if (!text) {
    std::cerr << "itemc: cannot read " << list_path.string() << "\n";
    return 1;
  }
  const kes::ItemListResult parsed = kes::parse_item_list(*text);
  if (!parsed.ok()) {
    std::cerr << list_path.string() << ": " << parsed.error << "\n";
    return 1;
  }
  // The members are references into `parsed`, which outlives the loop, so no item vector is
  // copied.
  const struct {
    const char* file;
    const std::vector<kes::ItemRecord>& items;
  } outputs[] = {{"TREASURE.DAT", parsed.list.treasure}, {"SPECIAL.DAT", parsed.list.special}};
  for (const auto& output : outputs) {
    const fs::path target = directory / output.file;
    const std::vector<std::uint8_t> bytes = kes::encode_item_file(output.items);
    // The encoded bytes go through the text writer as a view over `bytes`, which stays alive until
    // the write returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!kes::write_file_replacing(target.string(), text)) {
      std::cerr << "itemc: cannot write " << target.string() << "\n";
      return 1;
    }
    std::cout << target.string() << ": " << output.items.size() << " items\n";
  }
  return 0;
}

// Case-insensitive prefix test: "special.dat" or "Special2.bin" give true; any other name is
// listed as treasure.
bool names_special_file(const fs::path& path) {
  return kes::to_upper_ascii(path.filename().string()).rfind("SPECIAL", 0) == 0;
}

int list(const fs::path& path) {
  const auto bytes = kes::read_file_text(path.string());
  if (!bytes) {
    std::cerr << "itemc: cannot read " << path.string() << "\n";
    return 1;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  // Gives no value when the file holds fewer records than its count says.
  const auto items = kes::decode_item_file({data, bytes->size()});
  if (!items) {
    std::cerr << "itemc: " << path.string() << " is shorter than its record count says\n";
    return 1;
  }
  std::cout << kes::format_item_list(*items, names_special_file(path) ? "special" : "treasure");
  return 0;
}

}  // namespace

// Exactly two arguments after "build" or one after "list"; any other count prints the usage.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "build") return build(args[1], args[2]);
  if (args.size() == 2 && args[0] == "list") return list(args[1]);
  return usage();
}
