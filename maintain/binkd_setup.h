// The realm's side of binkd's configuration: the `node` lines for the realms
// this one exchanges with, read from INTERBBS.CFG so nobody types them, and a
// check of binkd.conf against KESSAVAR.CFG (the secure inbound, the
// outbound, a password for every link).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "maintain/realm_setup.h"

namespace kes::maintain {

// What the realm's checks need of binkd.conf.
struct BinkdConfig {
  std::string domain;             // of the first `domain` line, "fidonet" when none
  std::string outbound;           // that domain's outbound directory
  std::string inbound;            // secure inbound
  std::string inbound_nonsecure;  // where files from links without a password land
  // Each `node` line's address (zone:net/node[.point], no domain) and its
  // password ("" when the line has none or "-").
  std::map<std::string, std::string> node_passwords;
};

// Reads the text of binkd.conf; lines it does not know are skipped.
BinkdConfig parse_binkd_config(std::string_view text);

struct BinkdAdvice {
  std::vector<std::string> node_lines;  // for the links binkd.conf lacks
  std::vector<std::string> problems;    // each says what is wrong and what to do
};

// `config` null: binkd.conf was not given; only the node lines.
BinkdAdvice binkd_advice(const RealmSetup& setup, const BinkdConfig* config);

// The realms this one sends to and receives from directly.
std::vector<const LeagueRealm*> direct_links(const RealmSetup& setup);

}  // namespace kes::maintain
