/*
 * Reads the text of binkd.conf into a BinkdConfig, then checks it against the realm's setup.
 * binkd_advice walks the realms reached without an intermediary (direct_links) and suggests a
 * `node` line for each one binkd.conf lacks. It also reports passwordless node lines and inbound
 * or outbound directories that differ from KESSAVAR.CFG. Directories are compared through
 * comparable_directory, so two spellings of one place count as equal.
 */
#include "maintain/binkd_setup.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "shell/doorkit/text_case.h"

namespace kes::maintain {

namespace {

// Operator >> skips any run of blanks or tabs, so the words come out without padding; a blank line
// gives no words.
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A directory as a path comparable with another: made absolute, its links
// and dots resolved where it exists, without a trailing slash.
std::string comparable_directory(const std::string& directory) {
  // One error code serves both calls; if either fails, the directory is compared as written rather
  // than dropped.
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(directory, error), error);
  if (error) path = directory;
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// An unset directory never matches, even another unset one, so an empty setting is never mistaken
// for binkd's.
bool same_directory(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && comparable_directory(a) == comparable_directory(b);
}

// "2:5020/1@fidonet" gives "2:5020/1"; without '@', find gives npos and the whole text is kept.
std::string without_domain(std::string_view address) {
  return std::string(address.substr(0, address.find('@')));
}

}  // namespace

BinkdConfig parse_binkd_config(std::string_view text) {
  BinkdConfig config;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    // A '#' anywhere cuts the rest of the line, even one inside a word.
    if (const std::size_t comment = line.find('#'); comment != std::string::npos) line.resize(comment);
    const std::vector<std::string> words = words_of(line);
    if (words.empty()) continue;
    // Keywords match in any letter case; their arguments keep their case.
    const std::string keyword = to_upper_ascii(words[0]);
    // Only the first `domain` line with both a name and a directory counts; later ones are
    // ignored.
    if (keyword == "DOMAIN" && words.size() >= 3 && config.domain.empty()) {
      config.domain = words[1];
      config.outbound = words[2];
    } else if (keyword == "INBOUND" && words.size() >= 2) {
      config.inbound = words[1];
    } else if (keyword == "INBOUND-NONSECURE" && words.size() >= 2) {
      config.inbound_nonsecure = words[1];
    } else if (keyword == "NODE" && words.size() >= 2) {
      // node <address> [-flags...] [hosts [password ...]]
      std::size_t at = 2;
      while (at < words.size() && words[at].size() > 1 && words[at][0] == '-') ++at;
      // After the flags, `at` is the hosts word and the password follows it. In "node 1:2/3 -nr
      // bbs.example.org pw", at = 3 and the password is "pw". A lone "-" is not taken as a flag.
      const std::size_t password_at = at + 1;
      std::string password = password_at < words.size() ? words[password_at] : "";
      if (password == "-") password.clear();
      // The key drops the domain so it can match address_text; a later line for the same address
      // overwrites an earlier one.
      config.node_passwords[without_domain(words[1])] = password;
    }
  }
  // Set after the loop so it never blocks the first real `domain` line.
  if (config.domain.empty()) config.domain = "fidonet";
  return config;
}

std::vector<const LeagueRealm*> direct_links(const RealmSetup& setup) {
  std::vector<const LeagueRealm*> links;
  for (const LeagueRealm& realm : setup.realms) {
    // The own realm and realm numbers of zero or below are never links.
    if (realm.number == setup.own_realm || realm.number <= 0) continue;
    // A realm is a direct link when the route to it leads to itself.
    if (setup.route_to(realm.number) == realm.number) links.push_back(&realm);
  }
  return links;
}

BinkdAdvice binkd_advice(const RealmSetup& setup, const BinkdConfig* config) {
  BinkdAdvice advice;
  // Without binkd.conf, the suggested lines use the "fidonet" domain.
  const std::string domain = config ? config->domain : "fidonet";
  for (const LeagueRealm* link : direct_links(setup)) {
    // A link whose address did not parse gets a problem but no node line.
    if (!link->node) {
      advice.problems.push_back("Realm " + std::to_string(link->number) + " (" + link->name + ") has the address \"" +
                                link->address + "\" in INTERBBS.CFG, which is no zone:net/node address; ask the "
                                "league's coordinator to mend its LinkWith line.");
      continue;
    }
    const std::string address = address_text(*link->node);
    if (config) {
      const auto found = config->node_passwords.find(address);
      // A node line that exists suppresses the suggestion; only a missing password is reported
      // about it.
      if (found != config->node_passwords.end()) {
        if (found->second.empty()) {
          advice.problems.push_back("binkd's node line for " + address + " (realm " + std::to_string(link->number) +
                                    ") has no password: its bundles land in the non-secure inbound and are never "
                                    "read. Agree a password with that realm's sysop and add it to the line.");
        }
        continue;
      }
    }
    advice.node_lines.push_back("node " + address + "@" + domain + " HOST:24554 PASSWORD");
  }
  // The directory checks need binkd.conf, so without it only node lines and address problems come
  // back.
  if (!config) return advice;
  const std::string& inbound = setup.settings.inbound_dir;
  // The else-if chain reports at most one inbound problem, in this order: unset, same as the
  // non-secure inbound, binkd has no inbound, then a mismatch.
  if (inbound.empty()) {
    advice.problems.push_back("INBOUNDDIR is not set in KESSAVAR.CFG: set L (Inbound Directory) in CONFIG to binkd's "
                              "secure inbound, " + (config->inbound.empty() ? "its inbound line" : config->inbound) + ".");
  } else if (same_directory(inbound, config->inbound_nonsecure)) {
    advice.problems.push_back("INBOUNDDIR " + inbound + " is binkd's inbound-nonsecure: anyone could send this realm "
                              "bundles. Set L (Inbound Directory) in CONFIG to binkd's secure inbound, " +
                              (config->inbound.empty() ? "its inbound line" : config->inbound) + ".");
  } else if (config->inbound.empty()) {
    advice.problems.push_back("binkd.conf has no inbound line: add one naming " + inbound + ", the INBOUNDDIR of "
                              "KESSAVAR.CFG.");
  } else if (!same_directory(inbound, config->inbound)) {
    advice.problems.push_back("INBOUNDDIR " + inbound + " is not binkd's secure inbound " + config->inbound +
                              ": bundles would never be read. Set L (Inbound Directory) in CONFIG to " +
                              config->inbound + ".");
  }
  const std::string& outbound = setup.settings.netmail_dir;
  if (outbound.empty()) {
    advice.problems.push_back("NETMAILDIR is not set in KESSAVAR.CFG: set K (NetMail Directory) in CONFIG to binkd's "
                              "outbound, " + config->outbound + ".");
  } else if (!config->outbound.empty() && !same_directory(outbound, config->outbound)) {
    advice.problems.push_back("NETMAILDIR " + outbound + " is not the outbound of binkd's domain " + config->domain +
                              ", " + config->outbound + ": bundles would never be sent. Set K (NetMail Directory) "
                              "in CONFIG to " + config->outbound + ".");
  }
  return advice;
}

}  // namespace kes::maintain
