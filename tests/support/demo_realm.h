// The demo realm of the host stand-in, made fresh for an end-to-end test,
// and typing into a program's key wait.
//
//   kes::test::DemoRealm realm;                  // create + caller files, node 1
//   ASSERT_TRUE(realm.made);
//   kes::test::PtySession door(realm.visit());
//   ASSERT_TRUE(door.wait_for(")ourney back"));
//   kes::test::type_when_waiting(door, "b");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace kes::test {

struct DemoRealmOptions {
  int account = 0;
  bool plain = false;  // a plain-text caller
  // The demo's waiting letters (<account>.MSG) stay; otherwise they are
  // removed, so that a visit starts at the main menu.
  bool letters = false;
};

class DemoRealm {
 public:
  explicit DemoRealm(DemoRealmOptions options = {});

  bool made = false;  // the stand-in made the realm and the caller files
  TempDir dir;

  std::string root() const { return dir.file("realm"); }
  std::string host_dir() const { return root() + "/vesk/"; }
  std::string program_dir() const { return root() + "/kessavar/"; }
  std::string host_file(const std::string& name) const { return dir.read("realm/vesk/" + name); }
  std::string program_file(const std::string& name) const { return dir.read("realm/kessavar/" + name); }
  bool program_has(const std::string& name) const { return dir.exists("realm/kessavar/" + name); }
  void write_host_file(const std::string& name, std::string_view bytes) const {
    dir.write("realm/vesk/" + name, bytes);
  }
  // The warrior's gold and bank in PLAYER.DAT, written over.
  void set_purse(int account, std::int32_t gold, std::int32_t bank_gold) const;

  // The program started for the caller on node 1, as the host starts it.
  LaunchOptions visit() const;
  // Another caller of the same realm: the stand-in writes the caller files
  // of `account` on `node`; the program is started with the node argument
  // `node_argument` (the node number unless given, such as "02"), on an
  // ANSI or a plain terminal. Empty program when the stand-in failed.
  LaunchOptions visit_on(int node, int account, const std::string& node_argument = "", bool plain = false) const;
};

// A field of record `account` of a warrior file: PLAYER.DAT ("host") or
// BBSDATA.<n> ("realm") layout; a number, or -999999 past the file's end.
std::int32_t host_number(const std::string& file, int account, std::string_view field);
std::int32_t realm_number(const std::string& file, int account, std::string_view field);
// The text of a length-byte text field at `offset` of `file`.
std::string length_byte_text(const std::string& file, std::size_t offset);

// The key wait drops keys typed before it starts waiting, as a BBS drops a
// caller's type-ahead. This types once the program has read every key typed
// before and sleeps in a wait for the next one, and everything it wrote has
// been taken; returns the output's size before the keys.
std::size_t type_when_waiting(PtySession& door, std::string_view keys);

}  // namespace kes::test
