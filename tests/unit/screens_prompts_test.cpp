// Pauses and the choice, amount and answer prompts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "shell/doorkit/scripted_kit.h"
#include "shell/screens.h"
#include "shell/visit.h"
#include "store/player_store.h"
#include "store/record_layout.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

namespace fs = std::filesystem;

// The helper takes a path and hands its string form to the support reader.
std::string read_file(const fs::path& path) { return test::read_file(path.string()); }

class Prompts : public ::testing::Test {
 protected:
  // program_dir and host_dir both point at the temporary folder, so the PLAYER.DAT written by
  // amount_prompt lands in dir_. Starting the clock at 0 gives the timed keys a known origin.
  void SetUp() override {
    kit_ = make_scripted_kit(Graphics::Ansi);
    visit_ = std::make_unique<Visit>(*kit_);
    visit_->paths.program_dir = folder_.path();
    visit_->paths.host_dir = folder_.path();
    kit_->set_clock_ms(0);
  }
  test::TempDir folder_;
  const fs::path dir_{folder_.path()};
  std::unique_ptr<ScriptedKit> kit_;
  // visit_ holds a reference to *kit_, and reverse destruction order destroys visit_ before kit_.
  std::unique_ptr<Visit> visit_;
};

TEST_F(Prompts, ChoiceTakesOnlyTheGivenKeys) {
  for (Graphics graphics : {Graphics::Ansi, Graphics::Rip}) {
    kit_->set_graphics(graphics);
    // Key times are set relative to now_ms because the clock keeps advancing across prompts and
    // rounds.
    kit_->type_at(kit_->now_ms() + 100, "x");
    kit_->type_at(kit_->now_ms() + 200, "q");
    kit_->type_at(kit_->now_ms() + 300, "n");
    // "x" and "q" are not among the allowed keys and are skipped, and "n" comes back upper-cased.
    // The second call allows lower-case "yn" and still returns 'Y'.
    EXPECT_EQ(choice_prompt(*visit_, "Do you want to fight?", "(Y/N)", "YN", 0), 'N');
    kit_->type_at(kit_->now_ms() + 100, "y");
    EXPECT_EQ(choice_prompt(*visit_, "Do you want to fight?", "(Y/N)", "yn", 1), 'Y');
  }
}

TEST_F(Prompts, ChoiceWindowShowsBothLinesAndGoesAway) {
  // Text printed before the prompt must stay visible once the window closes, while the window's
  // own lines must be gone from screen(), even though take_output saw them.
  kit_->print("under the window");
  kit_->type_at(100, "Y");
  const char key = choice_prompt(*visit_, "Line one", "Line two", "YN", 0);
  EXPECT_EQ(key, 'Y');
  const std::string seen = kit_->take_output();
  EXPECT_NE(seen.find("Make your choice"), std::string::npos);
  EXPECT_NE(seen.find("Line one"), std::string::npos);
  EXPECT_NE(seen.find("Line two"), std::string::npos);
  EXPECT_TRUE(kit_->screen().contains("under the window"));
  EXPECT_FALSE(kit_->screen().contains("Line one"));
}

TEST_F(Prompts, PlainTextChoiceUsesTheSavedScreen) {
  kit_->set_graphics(Graphics::Plain);
  // Untimed keys are queued ahead, with "q" refused and "n" taken. The second call, given "any",
  // returns the typed z upper-cased.
  kit_->type("q");
  kit_->type("n");
  EXPECT_EQ(choice_prompt(*visit_, "Line one", "Line two", "YN", 0), 'N');
  kit_->type_at(kit_->now_ms() + 100, "z");
  EXPECT_EQ(choice_prompt(*visit_, "Line one", "Line two", "any", 0), 'Z');
}

TEST_F(Prompts, AmountOfAsTypedKind) {
  // kAmountAsTyped returns the number as typed, with no limit from gold or gems, and a bare Enter
  // gives 0.
  kit_->type("123456789\r");
  EXPECT_EQ(amount_prompt(*visit_, "How much?", "", kAmountAsTyped), 123456789);
  kit_->type("\r");
  EXPECT_EQ(amount_prompt(*visit_, "How much?", "", kAmountAsTyped), 0);
}

TEST_F(Prompts, AmountRefusesZeroAndTooMuch) {
  struct Row {
    const char* typed;
    int kind;
    const char* message;
  };
  // With 12 gold and 5 gems on hand, 0 and 13 gold are refused, and so are an empty answer and 6
  // gems. Each refusal prints the message and returns 0.
  const Row rows[] = {
      {"0\r", kAmountGold, "You must have enough gold on hand, and the amount can not be zero."},
      {"13\r", kAmountGold, "You must have enough gold on hand, and the amount can not be zero."},
      {"\r", kAmountGems, "You must have enough gems on hand, and the amount can not be zero."},
      {"6\r", kAmountGems, "You must have enough gems on hand, and the amount can not be zero."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    // Both counts are reset each row so that the rows stay independent.
    visit_->player.gold = 12;
    visit_->player.gems = 5;
    kit_->take_output();
    kit_->type(row.typed);
    // A later key is queued so that any wait after the refusal message ends.
    kit_->type_at(kit_->now_ms() + 100, " ");
    EXPECT_EQ(amount_prompt(*visit_, "How much?", "", row.kind), 0);
    EXPECT_NE(kit_->take_output().find(row.message), std::string::npos);
    EXPECT_EQ(visit_->player.gold, 12);
    EXPECT_EQ(visit_->player.gems, 5);
    // No refusal touches the player or creates PLAYER.DAT.
    EXPECT_FALSE(fs::exists(dir_ / "PLAYER.DAT"));
  }
}

TEST_F(Prompts, AmountTakesTheGoldAndSavesAtOnce) {
  visit_->player.name.set("Aramil");
  visit_->player.gold = 12;
  visit_->player.gems = 5;
  // Account 1 places the record second in PLAYER.DAT, at offset kWarriorRecordSize.
  visit_->player.account = 1;
  kit_->type("12\r");
  EXPECT_EQ(amount_prompt(*visit_, "How much gold?", "", kAmountGold), 12);
  EXPECT_EQ(visit_->player.gold, 0);

  // Account 1 of PLAYER.DAT holds the warrior with no gold left.
  std::string bytes = read_file(dir_ / "PLAYER.DAT");
  // The file holds two records: slot 0 before the account's slot 1.
  ASSERT_EQ(bytes.size(), 2 * kWarriorRecordSize);
  const std::size_t gold_at = kWarriorRecordSize + field_offset(kWarriorLayout, "gold");
  // Gold is 4 bytes and is now all zero. Gems is 2 bytes, little-endian, still 5.
  EXPECT_EQ(bytes.substr(gold_at, 4), std::string(4, '\0'));
  const std::size_t gems_at = kWarriorRecordSize + field_offset(kWarriorLayout, "gems");
  EXPECT_EQ(bytes.substr(gems_at, 2), std::string("\x05\x00", 2));
  // The name starts at byte 1 of the record.
  EXPECT_EQ(bytes.substr(kWarriorRecordSize + 1, 6), "Aramil");

  kit_->type("5\r");
  EXPECT_EQ(amount_prompt(*visit_, "How many gems?", "", kAmountGems), 5);
  EXPECT_EQ(visit_->player.gems, 0);
  bytes = read_file(dir_ / "PLAYER.DAT");
  // The second prompt rewrites the same record, and the gems field goes to zero.
  EXPECT_EQ(bytes.substr(gems_at, 2), std::string(2, '\0'));
}

TEST_F(Prompts, AnswerReadsTheTypedText) {
  kit_->type("Hello\r");
  EXPECT_EQ(answer_prompt(*visit_, "Your message:", 20, ' ', 'z', 0), "Hello");
  EXPECT_NE(kit_->take_output().find("Answer"), std::string::npos);
  kit_->set_graphics(Graphics::Plain);
  kit_->type("abc\r");
  // A limit of 2 keeps only "ab" of the typed "abc".
  EXPECT_EQ(answer_prompt(*visit_, "Your message:", 2, 'a', 'z', 1), "ab");
}

TEST_F(Prompts, PausesPrintTheirPrompts) {
  struct Row {
    void (*pause)(Visit&);
    const char* text;
    bool line_end;
  };
  // line_end tells whether the pause finishes with "\n\r".
  const Row rows[] = {
      {green_pause, "Press any key to continue", true},
      {green_pause_no_line_end, "Press any key to continue", false},
      {cyan_pause, "Press any key to continue", true},
  };
  for (const Row& row : rows) {
    kit_->take_output();
    kit_->type("k");
    row.pause(*visit_);
    const std::string out = kit_->take_output();
    // Each pause starts with 25 blanks and uses up exactly the one queued key.
    EXPECT_TRUE(out.starts_with(std::string(25, ' ')));
    EXPECT_NE(out.find(row.text), std::string::npos);
    EXPECT_EQ(out.ends_with("\n\r"), row.line_end);
    EXPECT_EQ(kit_->keys_left(), 0u);
  }
}

}  // namespace
}  // namespace kes
