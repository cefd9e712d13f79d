// A ready realm made from the demo sources: the host's directory with
// PLAYER.DAT, and the program directory with the league's files, the item
// files, the screens, the day files and a link to the program.
//
//   <realm>/vesk/       the host game's directory (PLAYER.DAT, LOGNOW.TXT,
//                       3RDPARTY.DAT; INFO.<node> and NODE<node>.DAT per visit)
//   <realm>/kessavar/   the program directory (kessavar -> the built program,
//                       KESSAVAR.CFG, INTERBBS.CFG, PLAYERS.INV, BBSDATA.<n>,
//                       DESCDATA.<n>, TREASURE.DAT, SPECIAL.DAT, the screens,
//                       MAINDATE.DAT, CURRENT.DAY, MAINTAIN.EXE -> the
//                       built maintenance program, OUT/)
#pragma once

#include <filesystem>
#include <string>

namespace standin {

struct RealmPaths {
  std::filesystem::path root;
  std::filesystem::path host_dir() const { return root / "vesk"; }
  std::filesystem::path program_dir() const { return root / "kessavar"; }
  std::filesystem::path program() const { return program_dir() / "kessavar"; }
};

// Empty when done; otherwise what went wrong.
std::string create_realm(const RealmPaths& realm, const std::filesystem::path& sources);
// Points the realm's program link at `binary` (made absolute).
std::string link_program(const RealmPaths& realm, const std::filesystem::path& binary);
// Installs the league's maintenance program as MAINTAIN.EXE (a link to `binary`).
std::string link_maintenance(const RealmPaths& realm, const std::filesystem::path& binary);


}  // namespace standin
