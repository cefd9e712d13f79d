// The kit's start: the configuration file, the caller reader, and which
// bytes a local or remote caller gets.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "shell/doorkit/config_reader.h"
#include "shell/doorkit/output_encoding.h"
#include "shell/doorkit/scripted_kit.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

// Everything from ';' on is dropped, and blanks, tabs and a trailing CR are trimmed around the
// line. The line is split at the first run of whitespace, and the value keeps its inner spacing
// and tabs. Blank or comment-only lines give no setting, and a keyword alone gives an empty value.
TEST(KitConfig, LineSyntax) {
  struct Case {
    const char* line;
    bool setting;
    const char* keyword;
    const char* value;
  };
  const Case cases[] = {
      {"POLLTIME 100 ; poll a bit slower", true, "POLLTIME", "100"},
      {"  \tSysopName   Jane  Q  Sysop  \r", true, "SysopName", "Jane  Q  Sysop"},
      {"; a comment", false, "", ""},
      {"   ", false, "", ""},
      {"", false, "", ""},
      {"DisableLogging", true, "DisableLogging", ""},
      {"Keyword\tvalue\twith\ttabs\t", true, "Keyword", "value\twith\ttabs"},
      {"BBSDir ;", true, "BBSDir", ""},
  };
  for (const Case& c : cases) {
    auto setting = parse_config_line(c.line);
    ASSERT_EQ(setting.has_value(), c.setting) << c.line;
    if (!setting) continue;
    EXPECT_EQ(setting->keyword, c.keyword) << c.line;
    EXPECT_EQ(setting->value, c.value) << c.line;
  }
}

// Kit keywords match whatever their case and fill KitConfig. Any other keyword goes to the handler
// as spelt, in file order. A line commented out sets nothing.
TEST(KitConfig, KitKeywordsAreKeptAndTheRestHandedOn) {
  KitConfig config;
  std::vector<std::pair<std::string, std::string>> handed;
  read_configuration_text(
      "sysopname Jane Sysop\n"
      "SYSTEMNAME The Dark Realm\r\n"
      "BBSDir /srv/vesk/\n"
      "LogFileName /var/log/kes.log\n"
      "Total_Nodes 4\n"
      "; DisableLogging\n"
      "CRASH Yes\n",
      config, [&](const std::string& k, const std::string& v) { handed.emplace_back(k, v); });
  EXPECT_EQ(config.sysop_name, "Jane Sysop");
  EXPECT_EQ(config.system_name, "The Dark Realm");
  EXPECT_EQ(config.bbs_dir, "/srv/vesk/");
  EXPECT_EQ(config.log_file_name, "/var/log/kes.log");
  EXPECT_FALSE(config.disable_logging);
  const std::vector<std::pair<std::string, std::string>> expected{{"Total_Nodes", "4"}, {"CRASH", "Yes"}};
  EXPECT_EQ(handed, expected);
}

// DisableLogging with no value counts as on. Yes and 1 turn it on, while No, off and 0 leave it
// off; the keyword matches in any case.
TEST(KitConfig, DisableLoggingValues) {
  const std::map<std::string, bool> cases{
      {"DisableLogging", true},     {"DisableLogging Yes", true}, {"disablelogging 1", true},
      {"DisableLogging No", false}, {"DisableLogging off", false}, {"DisableLogging 0", false},
  };
  for (const auto& [line, disabled] : cases) {
    KitConfig config;
    read_configuration_text(line, config, nullptr);
    EXPECT_EQ(config.disable_logging, disabled) << line;
  }
}

// Seeded random bytes, up to 20000 per round, must be read through, and every keyword handed on
// must be non-empty. A 100000-character value is kept whole, with no cut.
TEST(KitConfig, JunkAndOverlongLinesAreSurvived) {
  std::mt19937 random(99);
  for (int round = 0; round < 100; ++round) {
    std::string junk;
    const int length = static_cast<int>(random() % 20000);
    for (int i = 0; i < length; ++i) junk += static_cast<char>(random() % 256);
    KitConfig config;
    int lines = 0;
    read_configuration_text(junk, config, [&](const std::string& k, const std::string&) {
      ++lines;
      EXPECT_FALSE(k.empty());
    });
  }
  KitConfig config;
  read_configuration_text("SysopName " + std::string(100000, 'x'), config, nullptr);
  EXPECT_EQ(config.sysop_name.size(), 100000u);
}

// start reads the configuration file first, handing POLLTIME to the handler, then runs the caller
// reader. The reader's Plain graphics turns ANSI off, and DisableLogging leaves the log empty.
TEST(KitConfig, StartReadsTheFileThenTheCallerThenLogsWhereTold) {
  test::TempDir dir;
  dir.write("KESSAVAR.CFG", "SystemName Realm One\nPOLLTIME 75\nDisableLogging\n");
  const std::string path = dir.file("KESSAVAR.CFG");
  auto kit = make_scripted_kit();
  std::vector<std::string> order;
  kit->setup().config_file = path;
  kit->setup().keyword_handler = [&](const std::string& k, const std::string& v) { order.push_back(k + "=" + v); };
  kit->setup().caller_info_reader = [&](KitSetup& setup) {
    order.push_back("reader");
    setup.caller.name = "Bob Smith";
    setup.caller.graphics = Graphics::Plain;
  };
  kit->start();
  EXPECT_TRUE(kit->started());
  const std::vector<std::string> expected{"POLLTIME=75", "reader"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(kit->config().system_name, "Realm One");
  EXPECT_EQ(kit->caller().name, "Bob Smith");
  EXPECT_FALSE(kit->has_ansi());
  kit->log("not written");
  EXPECT_EQ(kit->log_text(), "");
}

// A configuration file that cannot be opened is not an error: start keeps the defaults and never
// calls the handler.
TEST(KitConfig, MissingFileLeavesTheDefaults) {
  auto kit = make_scripted_kit();
  kit->setup().config_file = "/nonexistent/KESSAVAR.CFG";
  int handled = 0;
  kit->setup().keyword_handler = [&](const std::string&, const std::string&) { ++handled; };
  kit->start();
  EXPECT_EQ(handled, 0);
  EXPECT_FALSE(kit->config().disable_logging);
}

// UTF-8 output goes only to a local caller whose locale names UTF-8 in any case, or to anyone when
// KESSAVAR_UTF8 is 1. LC_ALL wins over LANG, and KESSAVAR_UTF8 0 refuses UTF-8 even locally.
TEST(KitOutput, Utf8OnlyForALocalUtf8ConsoleOrWhenAsked) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    bool local;
    bool utf8;
  };
  const Case cases[] = {
      {"remote caller", {{"LANG", "en_US.UTF-8"}}, false, false},
      {"local on UTF-8", {{"LANG", "en_US.UTF-8"}}, true, true},
      {"local, utf8 spelt small", {{"LC_CTYPE", "C.utf8"}}, true, true},
      {"local, LC_ALL wins", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, true, false},
      {"local without locale", {}, true, false},
      {"asked for", {{"KESSAVAR_UTF8", "1"}}, false, true},
      {"refused", {{"KESSAVAR_UTF8", "0"}, {"LANG", "en_US.UTF-8"}}, true, false},
  };
  for (const Case& c : cases) {
    // Reads the case's map as getenv reads the environment, with null for an unset name.
    auto lookup = [&](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(utf8_output_wanted(lookup, c.local), c.utf8) << c.name;
  }
  // Code page 437 bytes are drawn as their UTF-8 forms, and low control bytes become their drawn
  // symbols.
  EXPECT_EQ(drawn_byte_utf8(196), "\xe2\x94\x80");  // ─
  EXPECT_EQ(drawn_byte_utf8(218), "\xe2\x94\x8c");  // ┌
  EXPECT_EQ(drawn_byte_utf8(5), "\xe2\x99\xa3");    // ♣
}

// A remote ANSI caller gets code page 437 bytes unchanged.
TEST(KitOutput, RemoteCallersGetRawCodePage437) {
  auto kit = make_scripted_kit(Graphics::Ansi);
  kit->print("\xda\xc4\xbf");
  EXPECT_EQ(kit->output(), "\xda\xc4\xbf");
}

}  // namespace
}  // namespace kes
