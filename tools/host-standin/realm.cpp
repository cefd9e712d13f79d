/*
 * Builds a realm's directory tree from the demo sources and points links in it at built programs.
 * Builder::run makes the host and program directories, then runs a fixed chain of steps. Each step
 * reads a source under sources_, converts it, and writes files into the realm. The && chain stops
 * at the first step that fails, and fail keeps the first message in error_. link_to replaces a
 * path with a symlink to a binary's absolute path. link_program and link_maintenance only choose
 * the link's name.
 */
#include "tools/host-standin/realm.h"

#include <sys/stat.h>

#include <array>
#include <ctime>
#include <map>
#include <span>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "store/bytes.h"
#include "store/daily_info.h"
#include "store/record_layout.h"
#include "trade/item_list.h"
#include "trade/item_record.h"
#include "tools/host-standin/letter_list.h"
#include "tools/host-standin/screen_art.h"
#include "tools/host-standin/warrior_list.h"
#include "shell/program_identity.h"
#include "shell/doorkit/file_text.h"

namespace standin {

namespace fs = std::filesystem;

namespace {

// The game day stored in CURRENT.DAY.
constexpr std::int16_t kDemoGameDay = 12;

// Truncates any old file. The stream's state after the write is the result, so a failure to open
// or to write both give false.
bool write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Writes the bytes unchanged through the char overload.
bool write_file(const fs::path& path, const std::vector<kes::Byte>& bytes) {
  return write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Lays the records end to end at a fixed size: record i fills bytes [i*size, (i+1)*size). Three
// warriors of size 100 give 300 bytes, with warrior 2 at 200..299. An empty list gives an empty
// vector. The vector starts zeroed, so any byte encode_record leaves alone stays zero.
template <std::size_t N>
std::vector<kes::Byte> records_of(const std::array<kes::RecordField, N>& layout, std::size_t size,
                                  const std::vector<kes::PlayerRecord>& warriors) {
  std::vector<kes::Byte> bytes(size * warriors.size());
  for (std::size_t i = 0; i < warriors.size(); ++i) {
    kes::encode_record(layout, warriors[i], std::span<kes::Byte>(bytes).subspan(i * size, size));
  }
  return bytes;
}

class Builder {
 public:
  Builder(const RealmPaths& realm, const fs::path& sources) : realm_(realm), sources_(sources) {}

  std::string run() {
    std::error_code error;
    // create_directories also makes the root and the program directory on the way to OUT. The host
    // directory is attempted only if that worked.
    fs::create_directories(realm_.program_dir() / "OUT", error);
    if (!error) fs::create_directories(realm_.host_dir(), error);
    if (error) return "cannot make the directories of " + realm_.root.string() + ": " + error.message();
    // The steps run in this order and stop at the first false. Some files may already be written
    // when a later step fails.
    if (copy_config() && copy_text("INTERBBS.CFG") && build_items() && build_screens() &&
        build_warriors() && build_letters() && build_day_files() && build_host_files()) {
      return {};
    }
    return error_;
  }

 private:
  // Returns false so that it can end a && chain or follow "||".
  bool fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }

  // On a read failure, records the message and passes the empty optional on, so callers only test
  // it.
  std::optional<std::string> source(const fs::path& name) {
    auto text = kes::read_file_text((sources_ / name).string());
    if (!text) fail("cannot read " + (sources_ / name).string());
    return text;
  }

  bool put(const fs::path& path, std::string_view bytes) {
    // fail runs only when the write fails, and its false becomes the result.
    return write_file(path, bytes) || fail("cannot write " + path.string());
  }
  bool put(const fs::path& path, const std::vector<kes::Byte>& bytes) {
    return write_file(path, bytes) || fail("cannot write " + path.string());
  }

  bool copy_text(const char* name) {
    const auto text = source(name);
    return text && put(realm_.program_dir() / name, *text);
  }

  // The sysop's settings, with the host's directory for the maintenance
  // program, which is started without one.
  bool copy_config() {
    const auto text = source("KESSAVAR.CFG");
    // The BBSDir line goes straight after the copied text, with the host directory and a trailing
    // slash.
    return text && put(realm_.program_dir() / "KESSAVAR.CFG",
                       *text + "BBSDir          " + realm_.host_dir().string() + "/\n");
  }

  bool build_items() {
    const auto text = source("items.txt");
    if (!text) return false;
    const kes::ItemListResult items = kes::parse_item_list(*text);
    // Item list errors are prefixed with the source file's path.
    if (!items.ok()) return fail((sources_ / "items.txt").string() + ": " + items.error);
    return put(realm_.program_dir() / "TREASURE.DAT", kes::encode_item_file(items.list.treasure)) &&
           put(realm_.program_dir() / "SPECIAL.DAT", kes::encode_item_file(items.list.special));
  }

  bool build_screens() {
    std::error_code error;
    // Every .txt screen becomes two files named by its stem: TITLE.txt gives TITLE.ANS and
    // TITLE.ASC. Other files in the folder are ignored. A missing or unreadable folder ends the
    // loop at once and leaves error set.
    for (const fs::directory_entry& entry : fs::directory_iterator(sources_ / "screens", error)) {
      if (entry.path().extension() != ".txt") continue;
      const auto text = kes::read_file_text(entry.path().string());
      if (!text) return fail("cannot read " + entry.path().string());
      const CompiledScreen screen = compile_screen(*text);
      if (!screen.ok()) return fail(entry.path().string() + ": " + screen.error);
      const std::string name = entry.path().stem().string();
      if (!put(realm_.program_dir() / (name + ".ANS"), screen.ans) ||
          !put(realm_.program_dir() / (name + ".ASC"), screen.asc)) {
        return false;
      }
    }
    // Succeeds unless listing the folder failed.
    return !error || fail("cannot read " + (sources_ / "screens").string() + ": " + error.message());
  }

  bool build_warriors() {
    const auto text = source("warriors.txt");
    if (!text) return false;
    const WarriorListResult parsed = parse_warrior_list(*text);
    if (!parsed.ok()) return fail((sources_ / "warriors.txt").string() + ": " + parsed.error);
    const WarriorList& list = parsed.list;
    const fs::path program = realm_.program_dir();
    // The host realm's players go into two parallel files written from the same list in the same
    // order, so record i of PLAYER.DAT and of PLAYERS.INV describe the same warrior.
    if (!put(realm_.host_dir() / "PLAYER.DAT", records_of(kes::kWarriorLayout, kes::kWarriorRecordSize, list.host)) ||
        !put(program / "PLAYERS.INV", records_of(kes::kInventoryLayout, kes::kInventoryRecordSize, list.host))) {
      return false;
    }
    // The non-player files are written only when the list names at least one non-player.
    if (!list.non_players.empty() &&
        (!put(program / "NPC.DAT", records_of(kes::kWarriorLayout, kes::kWarriorRecordSize, list.non_players)) ||
         !put(program / "NPCS.INV", records_of(kes::kInventoryLayout, kes::kInventoryRecordSize, list.non_players)))) {
      return false;
    }
    // The league carries every realm's warriors, this realm's too.
    std::map<int, std::vector<kes::PlayerRecord>> realms = list.realms;
    // A copy of the other realms, with the host realm's entry set to the host's players, so every
    // realm is written by the loop below.
    realms[list.host_realm] = list.host;
    for (const auto& [number, warriors] : realms) {
      const std::string n = std::to_string(number);
      // One pair of files per realm number: realm 3 gives BBSDATA.3 and DESCDATA.3.
      if (!put(program / ("BBSDATA." + n), records_of(kes::kRealmLayout, kes::kRealmRecordSize, warriors)) ||
          !put(program / ("DESCDATA." + n),
               records_of(kes::kDescriptionLayout, kes::kDescriptionRecordSize, warriors))) {
        return false;
      }
    }
    return true;
  }

  // The letters waiting for the realm's warriors, in their message files.
  bool build_letters() {
    const auto text = source("letters.txt");
    if (!text) return false;
    const LetterListResult letters = parse_letter_list(*text);
    if (!letters.ok()) return fail((sources_ / "letters.txt").string() + ": " + letters.error);
    // Only accounts that have at least one letter get a .MSG file.
    for (const auto& [account, bytes] : letters.files) {
      if (!put(realm_.program_dir() / (std::to_string(account) + ".MSG"), bytes)) return false;
    }
    return true;
  }

  bool build_day_files() {
    const fs::path program = realm_.program_dir();
    // Two bytes, little-endian: day 12 is stored as 0C 00.
    std::vector<kes::Byte> day(2);
    kes::write_i16le(day.data(), kDemoGameDay);
    return put(program / "CURRENT.DAY", day) &&
           put(program / "MAINDATE.DAT", kes::today_as_maintenance_date() + "\r\n");
  }

  bool build_host_files() {
    const fs::path host = realm_.host_dir();
    // 3RDPARTY.DAT holds a comment line, the program line "<program dir>/KESSAVAR.EXE * <host
    // dir>/" and the menu title line. LOGNOW.TXT is written empty.
    const std::string add_on = "; VESK add-on modules: the program line, then the menu line\n" +
                               realm_.program_dir().string() + "/KESSAVAR.EXE * " + host.string() + "/\n" +
                               kes::kAddOnMenuTitle + "\n";
    return put(host / "LOGNOW.TXT", "") && put(host / "3RDPARTY.DAT", add_on);
  }

  // Held by reference, so the RealmPaths passed in must outlive the Builder. create_realm uses the
  // Builder only within its own call.
  const RealmPaths& realm_;
  fs::path sources_;
  std::string error_;
};

}  // namespace

std::string create_realm(const RealmPaths& realm, const fs::path& sources) {
  return Builder(realm, sources).run();
}

namespace {

// The target is made absolute so the link works from any directory. A missing binary is reported
// before anything is touched.
std::string link_to(const fs::path& link, const fs::path& binary) {
  std::error_code error;
  const fs::path target = fs::absolute(binary, error);
  if (error || !fs::exists(target)) return "the program " + binary.string() + " is not there; build it first";
  // Clears the old link or file first, since create_symlink will not overwrite an existing path. A
  // removal error here is not checked.
  fs::remove(link, error);
  fs::create_symlink(target, link, error);
  if (error) return "cannot link " + link.string() + ": " + error.message();
  return {};
}

}  // namespace

// The link is the realm's program path, <realm>/kessavar/kessavar.
std::string link_program(const RealmPaths& realm, const fs::path& binary) { return link_to(realm.program(), binary); }

std::string link_maintenance(const RealmPaths& realm, const fs::path& binary) {
  return link_to(realm.program_dir() / "MAINTAIN.EXE", binary);
}

}  // namespace standin
