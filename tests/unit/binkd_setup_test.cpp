// binkd's side of a realm: the node lines printed for the league's links and
// the check of binkd.conf against KESSAVAR.CFG.
#include <gtest/gtest.h>

#include "maintain/binkd_setup.h"

namespace kes::maintain {
namespace {

// Three realms at 1:100/1 to 1:100/3. The directories match kBinkdConf's but with trailing
// slashes, which the passing case below shows are accepted.
RealmSetup league_of_three(int own, bool wagon_wheel) {
  RealmSetup setup;
  setup.own_realm = own;
  setup.wagon_wheel = wagon_wheel;
  setup.settings.inbound_dir = "/bbs/binkd/inbound/";
  setup.settings.netmail_dir = "/bbs/binkd/outbound/";
  const char* names[] = {"Ironwood Keep", "Lantern Hollow", "South Fen"};
  for (int number = 1; number <= 3; ++number) {
    LeagueRealm realm;
    realm.number = number;
    realm.name = names[number - 1];
    realm.address = "1:100/" + std::to_string(number);
    realm.node = parse_node_address(realm.address);
    setup.realms.push_back(realm);
  }
  return setup;
}

// Realm 2's binkd.conf already has a node line with a password for realm 1, and its secure inbound
// line carries a trailing comment.
constexpr const char* kBinkdConf =
    "# binkd for the BBS\n"
    "domain fidonet /bbs/binkd/outbound 1\n"
    "address 1:100/2@fidonet\n"
    "inbound /bbs/binkd/inbound   # secure\n"
    "inbound-nonsecure /bbs/binkd/inbound-nonsecure\n"
    "node 1:100/1@fidonet -md keep.example.org:24554 s3cret\n";

// Node addresses lose their @domain part. A node line with no password, or with "-", maps to an
// empty password, and without a domain line the domain is fidonet.
TEST(BinkdSetup, ReadsTheLinesTheChecksNeed) {
  const BinkdConfig config = parse_binkd_config(kBinkdConf);
  EXPECT_EQ(config.domain, "fidonet");
  EXPECT_EQ(config.outbound, "/bbs/binkd/outbound");
  EXPECT_EQ(config.inbound, "/bbs/binkd/inbound");
  EXPECT_EQ(config.inbound_nonsecure, "/bbs/binkd/inbound-nonsecure");
  EXPECT_EQ(config.node_passwords, (std::map<std::string, std::string>{{"1:100/1", "s3cret"}}));
  EXPECT_EQ(parse_binkd_config("node 1:100/3 host -\nnode 1:100/4\n").node_passwords,
            (std::map<std::string, std::string>{{"1:100/3", ""}, {"1:100/4", ""}}));
  EXPECT_EQ(parse_binkd_config("").domain, "fidonet");
}

TEST(BinkdSetup, NodeLinesForTheDirectLinksOnly) {
  struct Case {
    int own;
    bool wagon_wheel;
    std::vector<std::string> lines;
  };
  // Only direct links get a line, with HOST and PASSWORD placeholders, and the realm's own address
  // never does. In a wagon wheel, realm 2 links only to the hub, realm 1, while the hub links to
  // both others.
  const Case cases[] = {
      {2, false, {"node 1:100/1@fidonet HOST:24554 PASSWORD", "node 1:100/3@fidonet HOST:24554 PASSWORD"}},
      {2, true, {"node 1:100/1@fidonet HOST:24554 PASSWORD"}},
      {1, true, {"node 1:100/2@fidonet HOST:24554 PASSWORD", "node 1:100/3@fidonet HOST:24554 PASSWORD"}},
  };
  for (const Case& c : cases) {
    const BinkdAdvice advice = binkd_advice(league_of_three(c.own, c.wagon_wheel), nullptr);
    EXPECT_EQ(advice.node_lines, c.lines) << c.own << c.wagon_wheel;
    EXPECT_TRUE(advice.problems.empty());
  }
  // With binkd.conf, only the links it lacks; a right configuration has no problem.
  const BinkdConfig config = parse_binkd_config(kBinkdConf);
  const BinkdAdvice advice = binkd_advice(league_of_three(2, false), &config);
  // realm 1 already has a node line, so only realm 3 is suggested.
  EXPECT_EQ(advice.node_lines, std::vector<std::string>{"node 1:100/3@fidonet HOST:24554 PASSWORD"});
  EXPECT_TRUE(advice.problems.empty()) << advice.problems.front();
}

TEST(BinkdSetup, EachMistakeIsNamedWithItsMend) {
  struct Case {
    const char* what;
    std::string inbound;
    std::string outbound;
    std::string extra_conf;
    const char* problem;
  };
  // Each row breaks one thing and expects exactly one problem containing the given text. The first
  // row shows the full message with its mend, and the last row adds a password-less node line for
  // realm 3.
  const Case cases[] = {
      {"the non-secure inbound", "/bbs/binkd/inbound-nonsecure/", "/bbs/binkd/outbound/", "",
       "is binkd's inbound-nonsecure: anyone could send this realm bundles. Set L (Inbound Directory) in CONFIG "
       "to binkd's secure inbound, /bbs/binkd/inbound."},
      {"another inbound", "/bbs/elsewhere/", "/bbs/binkd/outbound/", "", "is not binkd's secure inbound"},
      {"no inbound set", "", "/bbs/binkd/outbound/", "", "INBOUNDDIR is not set in KESSAVAR.CFG"},
      {"another outbound", "/bbs/binkd/inbound", "/bbs/out/", "", "is not the outbound of binkd's domain fidonet"},
      {"a link without a password", "/bbs/binkd/inbound", "/bbs/binkd/outbound", "node 1:100/3@fidonet host\n",
       "binkd's node line for 1:100/3 (realm 3) has no password"},
  };
  for (const Case& c : cases) {
    RealmSetup setup = league_of_three(2, false);
    setup.settings.inbound_dir = c.inbound;
    setup.settings.netmail_dir = c.outbound;
    const BinkdConfig config = parse_binkd_config(std::string(kBinkdConf) + c.extra_conf);
    const BinkdAdvice advice = binkd_advice(setup, &config);
    // ASSERT ends the test at the first row with the wrong count, so problems[0] is never read
    // from an empty list.
    ASSERT_EQ(advice.problems.size(), 1u) << c.what;
    EXPECT_NE(advice.problems[0].find(c.problem), std::string::npos) << c.what << ": " << advice.problems[0];
  }
}

}  // namespace
}  // namespace kes::maintain
