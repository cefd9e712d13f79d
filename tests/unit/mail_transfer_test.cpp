// The trader's transfer note and the letter to one warrior: the composer
// finds the recipient through the league lookup, and a transfer, once paid
// for, always travels.
#include <gtest/gtest.h>

#include <string>

#include "league/league_message.h"
#include "mail/composer.h"
#include "tests/unit/league_test_fixture.h"

namespace kes {
namespace {

using test::byte_of;
using test::bare_outbound_record;
using test::LeagueRealm;
using test::le16;
using test::le32;

constexpr int kOwnRealm = 2;
constexpr int kFarRealm = 3;
constexpr int kVarn = 1;
constexpr char kCtrlC[] = "\x03";
constexpr char kCtrlZ[] = "\x1a";

std::string lines_of(std::initializer_list<std::string> typed) {
  std::string text;
  int count = 0;
  for (const std::string& line : typed) {
    text += line + "\r\n";
    ++count;
  }
  for (; count < kEditorLines; ++count) text += "\r\n";
  return text;
}

// 981 gold on its way to Varn of the far realm, with a note.
std::string transfer_record(const std::string& text) {
  return le16(kFarRealm) + le16(kVarn) + le16(0) + le16(kOwnRealm) + byte_of(kActionMail) + "G" + le32(981) +
         "*" + le16(static_cast<int>(text.size())) + text;
}

// A league of three; Lissa and Varn of the far realm in the listing.
struct League {
  explicit League(Graphics graphics) : realm(kOwnRealm) {
    realm.kit->set_graphics(graphics);
    realm.kit->start();
    realm.add_link(1, "Ironwood Keep");
    realm.add_link(kOwnRealm, "Lantern Hollow");
    realm.add_link(kFarRealm, "Duskmoor Reach");
    realm.make_host_accounts(3);
    realm.add_realm_warrior(kFarRealm, 0, "Lissa Quickfingers");
    realm.add_realm_warrior(kFarRealm, kVarn, "Varn the Grim");
    ListingEntry lissa;
    lissa.realm = kFarRealm;
    lissa.account = 0;
    ListingEntry varn = lissa;
    varn.account = kVarn;
    realm.visit.listing = {lissa, varn};
    realm.visit.player.account = 0;
    realm.visit.player.realm = kOwnRealm;
  }

  // What the trader leaves in the block before the note is written.
  void paid_transfer() {
    LeagueMessage& m = realm.visit.message;
    m = LeagueMessage{};
    m.gold_delta = 981;
    m.text = "left over from an earlier letter";
  }

  void compose(MailMode mode, const std::string& keys) {
    realm.kit->type(keys);
    compose_mail(realm.visit, mode);
  }

  std::string outbound() const { return realm.exists("OUT/KESVAMSG.DAT") ? realm.read("OUT/KESVAMSG.DAT") : ""; }

  LeagueRealm realm;
};

struct Lookup : ::testing::Test, League {
  Lookup() : League(Graphics::Ansi) {}
};

struct PlainLookup : ::testing::Test, League {
  PlainLookup() : League(Graphics::Plain) {}
};

TEST_F(Lookup, ALetterToOneWarriorOfAnotherRealm) {
  compose(MailMode::New, "p" "n" "varn\r" "y" "Well met\r" "/S\r");
  EXPECT_EQ(realm.kit->keys_left(), 0u);
  EXPECT_EQ(outbound(), bare_outbound_record(kFarRealm, kVarn, 0, kOwnRealm, kActionMail, lines_of({"Well met"})));
  EXPECT_NE(realm.kit->screen().row_text(7).find("To: Varn the Grim on Duskmoor Reach"), std::string::npos)
      << realm.kit->screen().row_text(7);
}

TEST_F(Lookup, TheTransferNoteCannotBeAbandonedInTheFullScreenEditor) {
  paid_transfer();
  compose(MailMode::Transfer, "n" "Varn\r" "y" "/A\r" " " "Spend it well\r" "/S\r");
  EXPECT_EQ(realm.kit->keys_left(), 0u);
  EXPECT_EQ(outbound(), transfer_record(lines_of({"Spend it well"})));
  const std::string output = realm.kit->output();
  EXPECT_NE(output.find("\"You cannot abort the transfer, the deal has"), std::string::npos);
  EXPECT_NE(output.find("already been made.\""), std::string::npos);
}

TEST_F(PlainLookup, TheTransferNoteCannotBeAbandonedInTheLineEditor) {
  paid_transfer();
  compose(MailMode::Transfer, std::string("n") + "Varn\r" + "y" + "Spend" + kCtrlC + " it" + kCtrlZ);
  EXPECT_EQ(outbound(), transfer_record("Spend it\r\n"));
}

// The line drops while the note is being written: the transfer still
// travels, with an empty note; the half-written note does not.
TEST(TransferNote, AHangUpWhileWritingItStillSendsTheTransfer) {
  for (Graphics graphics : {Graphics::Ansi, Graphics::Plain}) {
    League fresh(graphics);
    fresh.paid_transfer();
    int exits = 0;
    fresh.realm.kit->set_before_exit([&] { ++exits; });
    EXPECT_THROW(fresh.compose(MailMode::Transfer, "n" "Varn\r" "y" "half a no"), KitExited);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(fresh.outbound(), transfer_record(""));
  }
}

}  // namespace
}  // namespace kes
