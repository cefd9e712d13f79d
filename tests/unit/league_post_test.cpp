// Posting league messages: which records go where, byte for byte, and the
// news items that go with them.
#include <gtest/gtest.h>

#include <string>

#include "league/league_message.h"
#include "league/news.h"
#include "tests/unit/league_test_fixture.h"

namespace kes {
namespace {

using test::bare_outbound_record;
using test::byte_of;
using test::le16;
using test::le32;
using test::LeagueRealm;
using test::local_record;

// The fixture's realm number. message() always sets from_realm to it, so posts to this realm land
// in local .MSG files and posts to realms 3 and 4 land in the outbound file.
constexpr int kOwnRealm = 2;

// Links this realm with realms 3 and 4 and makes the visiting player account 1 here. Each test
// fills the visit's message through message() and then calls post_message on the visit.
struct PostFixture : ::testing::Test {
  PostFixture() : realm(kOwnRealm) {
    realm.add_link(kOwnRealm, "Home Realm");
    realm.add_link(3, "Far Realm");
    realm.add_link(4, "Other Realm");
    realm.visit.player.account = 1;
    realm.visit.player.realm = kOwnRealm;
  }

  // Resets the visit's message before filling it, so a field set for an earlier post, such as
  // gold_delta or item_count, cannot leak into the next one. target_account starts as the
  // recipient account, and tests that need another value overwrite it through the returned
  // reference.
  LeagueMessage& message(int to_realm, int to_account, int action, const std::string& text) {
    LeagueMessage& m = realm.visit.message;
    m = LeagueMessage{};
    m.to_realm = static_cast<std::int16_t>(to_realm);
    m.to_account = static_cast<std::int16_t>(to_account);
    m.from_realm = kOwnRealm;
    m.from_account = 1;
    m.action = static_cast<std::int8_t>(action);
    m.target_account = static_cast<std::int16_t>(to_account);
    m.text = text;
    return m;
  }

  std::string outbound() const { return realm.read("OUT/KESVAMSG.DAT"); }

  LeagueRealm realm;
};

// With host accounts 0 to 3, one broadcast writes one outbound record and appends the same local
// record to every account file but the sender's. 4.MSG stays absent because there is no account 4.
TEST_F(PostFixture, EveryRealmAndEveryPlayer) {
  realm.make_host_accounts(4);
  message(kEveryone, kEveryone, kActionMail, "Hello all");
  post_message(realm.visit);
  EXPECT_EQ(outbound(), bare_outbound_record(-5, -5, 1, kOwnRealm, 1, "Hello all"));
  const std::string expected = local_record(1, kOwnRealm, 1, "Hello all");
  EXPECT_EQ(realm.read("0.MSG"), expected);
  EXPECT_FALSE(realm.exists("1.MSG"));  // the caller's own
  EXPECT_EQ(realm.read("2.MSG"), expected);
  EXPECT_EQ(realm.read("3.MSG"), expected);
  EXPECT_FALSE(realm.exists("4.MSG"));
  // post_message leaves the message readdressed to this realm and to account 3, the last account
  // written, so code reading visit.message afterwards no longer sees the broadcast address.
  EXPECT_EQ(realm.visit.message.to_realm, kOwnRealm);
  EXPECT_EQ(realm.visit.message.to_account, 3);
}

// kNoWarrior as the account makes the broadcast outbound-only: no local .MSG file is written even
// though host accounts exist.
TEST_F(PostFixture, EveryRealmNoWarriorWritesOnlyTheOutboundRecord) {
  realm.make_host_accounts(3);
  message(kEveryone, kNoWarrior, kActionOrdinary, "a text");
  post_message(realm.visit);
  EXPECT_EQ(outbound(), bare_outbound_record(-5, -6, 1, kOwnRealm, 0, "a text"));
  EXPECT_FALSE(realm.exists("0.MSG"));
  EXPECT_FALSE(realm.exists("2.MSG"));
  EXPECT_EQ(realm.visit.message.to_realm, kOwnRealm);
}

// Everyone in another realm costs one outbound record; the local accounts are left alone.
TEST_F(PostFixture, EveryPlayerOfAnotherRealmIsOneOutboundRecord) {
  realm.make_host_accounts(3);
  message(3, kEveryone, kActionMail, "to realm 3");
  post_message(realm.visit);
  EXPECT_EQ(outbound(), bare_outbound_record(3, -5, 1, kOwnRealm, 1, "to realm 3"));
  EXPECT_FALSE(realm.exists("0.MSG"));
}

// Messages to one local account are appended in posting order. No outbound file appears, but the
// OUT directory exists after posting.
TEST_F(PostFixture, OneLocalWarriorGetsRecordsAppended) {
  LeagueMessage& m = message(kOwnRealm, 3, kActionOrdinary, "first");
  m.gold_delta = -800;
  post_message(realm.visit);
  LeagueMessage& again = message(kOwnRealm, 3, kActionOrdinary, "second");
  // The local record keeps this count even though item_number is 0.
  again.item_count = 4;  // without an item
  post_message(realm.visit);
  EXPECT_EQ(realm.read("3.MSG"), local_record(1, kOwnRealm, 0, "first", -800) +
                                     local_record(1, kOwnRealm, 0, "second", 0, 0, 4));
  EXPECT_FALSE(realm.exists("OUT/KESVAMSG.DAT"));
  EXPECT_TRUE(realm.exists("OUT"));
}

// The outbound record writes only non-zero value fields, each as a tag byte and a little-endian
// value: "G" with 32 bits for gold, "}" with 16 bits for charm. Then comes "*" with the text
// length, 1 for "x". item_count 5 with item_number 0 writes no item tag.
TEST_F(PostFixture, OutboundValueFieldsAreTagged) {
  LeagueMessage& m = message(3, 0, kActionOrdinary, "x");
  m.item_number = 0;
  m.item_count = 5;
  m.gold_delta = 70000;
  m.charm_delta = -2;
  post_message(realm.visit);
  EXPECT_EQ(outbound(), le16(3) + le16(0) + le16(1) + le16(kOwnRealm) + byte_of(0) + "G" +
                            le32(70000) + "}" + le16(-2) + "*" + le16(1) + "x");
}

// Without the host accounts file, a local everyone-message writes nothing at all, not even an
// outbound record.
TEST_F(PostFixture, MissingHostPlayerFileMakesEveryPlayerANoOp) {
  message(kOwnRealm, kEveryone, kActionMail, "nobody");
  post_message(realm.visit);
  EXPECT_FALSE(realm.exists("0.MSG"));
  EXPECT_FALSE(realm.exists("OUT/KESVAMSG.DAT"));
}

// 2.MSG is a directory, so opening it fails. The screen error carries target_account 77, the log
// line carries no number, and 0.MSG still gets its copy.
TEST_F(PostFixture, UnopenableMessageFileIsReportedAndTheRestDelivered) {
  realm.make_host_accounts(3);
  realm.dir.make_dir("2.MSG");  // a directory cannot be appended to
  LeagueMessage& m = message(kOwnRealm, kEveryone, kActionMail, "hi");
  m.target_account = 77;
  post_message(realm.visit);
  EXPECT_EQ(realm.read("0.MSG"), local_record(1, kOwnRealm, 1, "hi"));
  EXPECT_NE(realm.kit->output().find("ERROR: Couldn't create/open the Player's 77.MSG file"),
            std::string::npos);
  EXPECT_NE(realm.kit->log_text().find("ERROR: Couldn't create/open the Player's .MSG file"),
            std::string::npos);
}

// ---- news ----

struct NewsFixture : PostFixture {
  // Registers Bob as the sender (this realm, account 1) and Alice as account 0 of realm 3, so news
  // items can name both sides. news() reads LOGNOW.TXT from the host directory.
  NewsFixture() {
    realm.add_realm_warrior(kOwnRealm, 1, "Bob");
    realm.add_realm_warrior(3, 0, "Alice");
  }
  std::string news() const { return realm.read("host/LOGNOW.TXT"); }
};

// The lower-case text "won" still makes the killed item, naming Bob under this system's name and
// Alice under Far Realm, followed by kNewsSeparator. Posting also fills sender_name and the
// opponent's plain name, and the outbound record is written as usual.
TEST_F(NewsFixture, WonInAnyCaseMakesTheKilledItem) {
  message(3, 0, kActionOrdinary, "won");
  post_message(realm.visit);
  const std::string own_name = realm.kit->config().system_name;
  EXPECT_EQ(news(), "`.  `0Bob `2(`0" + own_name +
                        "`2) `@KILLED`2 \n     `5Alice`2 (`0Far Realm`2) in battle.\n" +
                        std::string(kNewsSeparator));
  EXPECT_EQ(realm.visit.message.sender_name, "Bob");
  EXPECT_EQ(realm.visit.opponent.plain_name.str(), "Bob");
  EXPECT_EQ(outbound(), bare_outbound_record(3, 0, 1, kOwnRealm, 0, "won"));
}

// The run-away item must show exactly one percent sign, never a doubled "%%".
TEST_F(NewsFixture, RunawayHasOnePercentSign) {
  message(3, 0, kActionOrdinary, "RUNAWAY");
  post_message(realm.visit);
  EXPECT_NE(news().find("and `%RAN AWAY`2.\n`.  "), std::string::npos);
  EXPECT_EQ(news().find("%%"), std::string::npos);
}

// A message to every player of a realm has no target warrior, so the item names this system and
// the target realm instead.
TEST_F(NewsFixture, ItemsWithoutTargetWarriorUseRealmNames) {
  message(3, kEveryone, kActionOrdinary, "CLEAN");
  post_message(realm.visit);
  const std::string own_name = realm.kit->config().system_name;
  EXPECT_EQ(news(), "`.  `2`!" + own_name + "`2 has paid to `5clean`2 up the realm of `0Far Realm`2!\n" +
                        std::string(kNewsSeparator));
}

// All five posts go to realm 3 account 0; none may create the news file. "WON!" shows that a
// keyword with anything added makes no news.
TEST_F(NewsFixture, NoNewsForMailMonsterArmyOrPlainText) {
  struct Case {
    int action;
    const char* text;
  };
  const Case cases[] = {{kActionMail, "LOST"}, {kActionMonster, "WON"}, {kActionArmy, "WON"},
                        {kActionOrdinary, "WON!"}, {kActionOrdinary, "Hello"}};
  for (const Case& c : cases) {
    message(3, 0, c.action, c.text);
    post_message(realm.visit);
  }
  EXPECT_FALSE(realm.exists("host/LOGNOW.TXT"));
}

// Printf-style sequences in the sender's name reach the news file and sender_name unchanged. The
// 17 bytes checked are the item's opening colour codes, the name and the next blank and back-tick.
TEST_F(NewsFixture, SenderNameFullOfPercentSignsComesOutLiterally) {
  realm.add_realm_warrior(kOwnRealm, 1, "%s%n%d%%%");
  message(3, 0, kActionOrdinary, "LOST");
  post_message(realm.visit);
  EXPECT_EQ(news().substr(0, 17), "`.  `0%s%n%d%%% `");
  EXPECT_EQ(realm.visit.message.sender_name, "%s%n%d%%%");
}

// A host directory that does not exist makes the news file fail to open. The screen shows the full
// path, the log shows a short line, and the outbound record is still written.
TEST_F(NewsFixture, UnopenableNewsFileStillDelivers) {
  realm.visit.paths.host_dir = realm.dir.file("no-such-dir/");
  message(3, 0, kActionOrdinary, "WON");
  post_message(realm.visit);
  EXPECT_NE(realm.kit->output().find("ERROR Opening " + realm.dir.file("no-such-dir/LOGNOW.TXT")),
            std::string::npos);
  EXPECT_NE(realm.kit->log_text().find("ERROR Opening newsfile"), std::string::npos);
  EXPECT_EQ(outbound(), bare_outbound_record(3, 0, 1, kOwnRealm, 0, "WON"));
}

// Items are appended one after another, each followed by kNewsSeparator. The miracle item ends
// without a newline before the separator, while the firestorm item has one.
TEST_F(NewsFixture, NewsItemsFollowEachOther) {
  message(3, 0, kActionOrdinary, "MIRACLE1");
  post_message(realm.visit);
  message(3, 0, kActionOrdinary, "RAINFIRE");
  post_message(realm.visit);
  EXPECT_EQ(news(),
            "`.  `2An incredible miracle is happening at `!Far Realm`2!\n     They have found a "
            "great treasure!" +
                std::string(kNewsSeparator) +
                "`.  `2A great firestorm is engulfing `!Far Realm`2!\n" +
                std::string(kNewsSeparator));
}

}  // namespace
}  // namespace kes
