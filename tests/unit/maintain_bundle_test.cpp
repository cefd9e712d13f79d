// The bundle format, and every kind of bad bundle a realm may receive:
// refused with its log line, moved aside, nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "league/message_records.h"
#include "maintain/bundle.h"
#include "maintain/maintenance.h"
#include "store/record_layout.h"
#include "tests/support/test_league.h"

namespace kes {
namespace {

namespace fs = std::filesystem;
using maintain::Bundle;
using maintain::Section;
using maintain::SectionKind;
using test::TestLeague;

// A well-formed bundle from realm 2 to realm 3 of the test league: one encoded record from realm
// 2, and realm 2's warriors file as two whole realm records. Each bad case changes one part of a
// fresh copy.
Bundle valid_bundle() {
  Bundle bundle;
  bundle.header.league = test::kTestLeague;
  bundle.header.origin = 2;
  bundle.header.destination = 3;
  bundle.header.sequence = 1;
  bundle.header.packed_at = 1780000000;
  bundle.sections.push_back({SectionKind::Records, "",
                             encode_outbound_record(test::league_message(2, 0, 3, 1, "hello"))});
  // Two records of kRealmRecordSize; the "broken size" case replaces this with five bytes.
  bundle.sections.push_back({SectionKind::File, "BBSDATA.2", std::string(2 * kRealmRecordSize, 'x')});
  return bundle;
}

TEST(MaintainBundle, EncodesAndDecodesEveryField) {
  Bundle bundle = valid_bundle();
  // Day and News sections are added only here, so the round trip covers each section kind these
  // tests use.
  bundle.sections.push_back({SectionKind::Day, "", std::string("\x07\x00", 2)});
  bundle.sections.push_back({SectionKind::News, "", "news\n"});
  const std::string bytes = maintain::encode_bundle(bundle);
  // Encoded bytes begin with an eight-byte mark; the "not a bundle" case sends bytes without it.
  ASSERT_EQ(bytes.substr(0, 8), "KESVBNDL");
  const maintain::BundleRead read = maintain::decode_bundle(bytes);
  ASSERT_TRUE(read.bundle) << read.error;
  EXPECT_EQ(read.bundle->header.league, test::kTestLeague);
  EXPECT_EQ(read.bundle->header.origin, 2);
  EXPECT_EQ(read.bundle->header.destination, 3);
  EXPECT_EQ(read.bundle->header.sequence, 1u);
  EXPECT_EQ(read.bundle->header.packed_at, 1780000000u);
  ASSERT_EQ(read.bundle->sections.size(), 4u);
  // Sections come back in the order they were added, each with its kind, name and data unchanged.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(read.bundle->sections[i].kind, bundle.sections[i].kind);
    EXPECT_EQ(read.bundle->sections[i].name, bundle.sections[i].name);
    EXPECT_EQ(read.bundle->sections[i].data, bundle.sections[i].data);
  }
}

// The bundle's checksum is the common CRC-32, eight bytes a step: the same
// as a byte at a time for every length and split.
TEST(MaintainBundle, ChecksumIsCrc32AtAnyLengthAndSplit) {
  EXPECT_EQ(maintain::crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(maintain::crc32(""), 0u);
  // Reference version: one bit at a time with the reflected polynomial, starting from all ones and
  // inverting at the end.
  auto byte_at_a_time = [](std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
  };
  std::string bytes;
  // Bytes from a fixed formula, so every run checks the same varied data.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * 131 + 7) & 0xFF);
  // Lengths on either side of 8 and 64 check the eight-byte steps and the bytes left over after
  // them.
  for (std::size_t length : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 300u}) {
    const std::string_view whole(bytes.data(), length);
    const std::uint32_t expected = byte_at_a_time(whole);
    EXPECT_EQ(maintain::crc32(whole), expected) << length;
    // The second argument carries a running CRC, so the head's result fed into the tail must equal
    // the whole; split 0 gives an empty head, length-1 a one-byte tail, and for length 1 all three
    // splits are 0.
    for (std::size_t split : {std::size_t{0}, length / 3, length - 1}) {
      EXPECT_EQ(maintain::crc32(whole.substr(split), maintain::crc32(whole.substr(0, split))), expected)
          << length << " split at " << split;
    }
  }
}

TEST(MaintainBundle, NamesAreUniquePerSendAndMarkTheLeague) {
  const std::string name = maintain::bundle_file_name("KESTEST", 2, 3, 17);
  // Twenty-two characters, and the league check ignores case: "kestest" matches a name made from
  // "KESTEST".
  EXPECT_EQ(name.size(), 22u);
  EXPECT_TRUE(maintain::is_league_bundle_name(name, "kestest"));
  EXPECT_FALSE(maintain::is_league_bundle_name(name, "OTHER"));
  // A new sequence or a new destination gives a new name, so these sends do not share a file; with
  // a ".tmp" suffix the name no longer counts as a bundle.
  EXPECT_NE(name, maintain::bundle_file_name("KESTEST", 2, 3, 18));
  EXPECT_NE(name, maintain::bundle_file_name("KESTEST", 2, 1, 17));
  EXPECT_FALSE(maintain::is_league_bundle_name(name + ".tmp", "KESTEST"));
}

// ---- bad bundles, one table ----

struct BadCase {
  std::string name;
  // Gets a fresh valid_bundle to change and returns the bytes to put in the inbound.
  std::function<std::string(Bundle&)> make;  // the bytes that arrive
  // Words that the refusal in the run summary must contain.
  std::string log_words;
};

std::string encoded(const Bundle& bundle) { return maintain::encode_bundle(bundle); }

// The receiver is realm 3 and the sender realm 2, so origin 3 reads as "from this realm",
// destination 2 as "addressed elsewhere", and realm 9 lies outside the league.
std::vector<BadCase> bad_cases() {
  return {
      {"truncated", [](Bundle& b) { std::string s = encoded(b); return s.substr(0, s.size() - 10); }, "truncated"},
      {"corrupted", [](Bundle& b) { std::string s = encoded(b); s[80] ^= 0x20; return s; }, "checksum"},
      {"not a bundle", [](Bundle&) { return std::string(100, 'z'); }, "not a bundle"},
      {"a later version", [](Bundle& b) { b.header.version = 2; return encoded(b); }, "version 2"},
      {"foreign league", [](Bundle& b) { b.header.league = "OTHERLEAGUE"; return encoded(b); }, "foreign league"},
      {"from a realm outside the league", [](Bundle& b) { b.header.origin = 9; return encoded(b); }, "not in the league"},
      {"from this realm", [](Bundle& b) { b.header.origin = 3; return encoded(b); }, "from this realm"},
      {"addressed elsewhere", [](Bundle& b) { b.header.destination = 2; return encoded(b); }, "addressed to realm 2"},
      {"another realm's warriors",
       [](Bundle& b) { b.sections[1].name = "BBSDATA.1"; return encoded(b); }, "another realm's data"},
      {"a record from another realm",
       [](Bundle& b) {
         // The bundle still comes from realm 2, but its record names realm 1 as its origin.
         b.sections[0].data = encode_outbound_record(test::league_message(1, 0, 3, 1, "forged"));
         return encoded(b);
       },
       "a record from realm 1"},
      {"league file from a realm that is not the coordinator",
       [](Bundle& b) { b.sections.push_back({SectionKind::File, "INTERBBS.CFG", "LinkWith 6:6/6\n"}); return encoded(b); },
       "INTERBBS.CFG from a realm that is not the coordinator"},
      {"game day from a realm that is not the coordinator",
       [](Bundle& b) { b.sections.push_back({SectionKind::Day, "", std::string("\x63\x00", 2)}); return encoded(b); },
       "game day from a realm that is not the coordinator"},
      {"a name outside the program directory",
       [](Bundle& b) { b.sections[1].name = "../PLAYER.DAT"; return encoded(b); }, "outside the program directory"},
      {"an absolute name",
       [](Bundle& b) { b.sections[1].name = "/etc/passwd"; return encoded(b); }, "outside the program directory"},
      {"an account beyond PLAYER.DAT",
       [](Bundle& b) {
         // kTestLeagueAccounts is one past the last account number, so this account has no record
         // in PLAYER.DAT.
         b.sections[0].data = encode_outbound_record(test::league_message(2, 0, 3, test::kTestLeagueAccounts, "lost"));
         return encoded(b);
       },
       "beyond PLAYER.DAT"},
      {"a broken record",
       [](Bundle& b) { b.sections[0].data = std::string(9, '\0') + "Q"; return encoded(b); }, "a broken record"},
      {"warriors of a broken size",
       [](Bundle& b) { b.sections[1].data = "short"; return encoded(b); }, "broken size"},
  };
}

// Each case runs on a fresh TestLeague, with its bytes under the name of a sequence-1 bundle from
// realm 2 to realm 3. After one maintenance run, realm 3 must have refused just that file, logged
// it, moved it to MAINT/BAD unchanged, and written no messages, warriors, league file or day.
TEST(MaintainBadBundles, EachIsRefusedWithItsLogLineMovedAsideAndNothingChanged) {
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(c.name);
    TestLeague league;
    // Snapshots taken before the run, compared at the end.
    const std::string before_warriors = league.read(3, "BBSDATA.2");
    const std::string before_league = league.read(3, "INTERBBS.CFG");
    Bundle bundle = valid_bundle();
    const std::string bytes = c.make(bundle);
    const std::string name = maintain::bundle_file_name(test::kTestLeague, 2, 3, 1);
    test::write_file(league.inbound(3) + "/" + name, bytes);

    // Runs inside a lambda so the summary can be const; the clock gives a fixed date and time.
    const maintain::RunSummary summary = [&] {
      maintain::RunClock clock;
      clock.today = "06/01/26";
      clock.now = 1780000000;
      return maintain::run_maintenance(league.program_dir(3), clock);
    }();

    ASSERT_EQ(summary.refused.size(), 1u);
    EXPECT_NE(summary.refused[0].find(c.log_words), std::string::npos) << summary.refused[0];
    EXPECT_NE(league.read(3, "MAINTAIN.LOG").find("Refused " + name + ": "), std::string::npos);
    EXPECT_EQ(test::read_file(league.program_file(3, "MAINT/BAD/" + name)), bytes);
    EXPECT_TRUE(fs::is_empty(league.inbound(3)));
    EXPECT_FALSE(fs::exists(league.program_file(3, "1.MSG")));
    EXPECT_FALSE(fs::exists(league.program_file(3, "0.MSG")));
    EXPECT_EQ(league.read(3, "BBSDATA.2"), before_warriors);
    EXPECT_EQ(league.read(3, "INTERBBS.CFG"), before_league);
    EXPECT_FALSE(fs::exists(league.program_file(3, "CURRENT.DAY")));
  }
}

// The same name and bytes arrive after the first copy was applied; the second run refuses it as
// replayed, and 1.MSG still holds one record.
TEST(MaintainBadBundles, ABundleArrivingTwiceIsAppliedOnce) {
  TestLeague league;
  const std::string name = maintain::bundle_file_name(test::kTestLeague, 2, 3, 1);
  const std::string bytes = encoded(valid_bundle());
  maintain::RunClock clock;
  clock.today = "06/01/26";
  test::write_file(league.inbound(3) + "/" + name, bytes);
  maintain::run_maintenance(league.program_dir(3), clock);
  test::write_file(league.inbound(3) + "/" + name, bytes);
  const maintain::RunSummary again = maintain::run_maintenance(league.program_dir(3), clock);
  ASSERT_EQ(again.refused.size(), 1u);
  EXPECT_NE(again.refused[0].find("replayed"), std::string::npos);
  LeagueMessage message;
  const std::string received = league.read(3, "1.MSG");
  // If the bundle had been applied twice, the first record would end before the file does.
  const RecordRead first = decode_local_record(received, message);
  EXPECT_EQ(first.size, received.size());  // one record
}

}  // namespace
}  // namespace kes
