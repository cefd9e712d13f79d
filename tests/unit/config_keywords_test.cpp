/*
 * Checks how the kit's configuration reader and apply_config_keyword together turn configuration
 * lines into Settings. read_lines joins the lines with CR LF and hands them to
 * read_configuration_text. That call keeps the kit's own keywords in a KitConfig and passes every
 * other keyword and value to apply_config_keyword. Each table row applies its expected changes to
 * default Settings, and both results are compared as describe text, so a mismatch shows the exact
 * field. Further tests check that kit keywords land only in KitConfig, and that random junk lines
 * never leave a league text with a ';' or outer blanks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shell/doorkit/config_reader.h"
#include "shell/settings.h"

namespace kes {
namespace {

// Every setting on one line each, so a failing row shows what differs.
std::string describe(const Settings& s) {
  std::ostringstream out;
  // Texts are printed inside brackets so leading or trailing blanks show up in a diff. The
  // multitasker is cast to int so the enum prints as a number.
  out << "total_nodes " << s.total_nodes << "\nleague [" << s.league << "]\nthis_bbs_address ["
      << s.this_bbs_address << "]\nnetmail_dir [" << s.netmail_dir << "]\ninbound_dir ["
      << s.inbound_dir << "]\ncrash " << s.crash << "\nhold " << s.hold << "\nerase_on_send "
      << s.erase_on_send << "\nerase_on_receive " << s.erase_on_receive
      << "\nignore_zone_point " << s.ignore_zone_point << "\nnetwork_news " << s.network_news
      << "\npoll_time " << s.poll_time << "\nmultitasker " << static_cast<int>(s.multitasker)
      << "\ndaily_limit";
  // int{limit} keeps the signed byte from printing as a character.
  for (std::int8_t limit : s.daily_limit) out << ' ' << int{limit};
  return out.str();
}

// The lines as a configuration file, read the way the kit reads it: its own
// keywords it keeps, every other line goes to the program's handler.
Settings read_lines(const std::vector<std::string>& lines, KitConfig* kit_config = nullptr) {
  std::string file;
  // Every line gets CR LF, so each row also exercises DOS line ends; a row that already holds
  // "\r\n" ends up with two.
  for (const std::string& line : lines) file += line + "\r\n";
  Settings settings;
  KitConfig config;
  // The callback receives only the keyword and value pairs the kit does not keep for itself.
  read_configuration_text(file, config, [&settings](const std::string& keyword, const std::string& value) {
    apply_config_keyword(settings, keyword, value);
  });
  // The caller may ask for the kit's own result; a null pointer means it is not wanted.
  if (kit_config != nullptr) *kit_config = config;
  return settings;
}

// One table row: `what` labels failures through SCOPED_TRACE, and `lines` is the file's content.
struct ConfigCase {
  const char* what;
  std::vector<std::string> lines;
  std::function<void(Settings&)> expect;  // applied to the defaults
};

// 5000 characters, to show that texts have no length cap.
const std::string kLongText(5000, 'x');

// Numbers saturate at INT_MAX and INT_MIN. A sign followed by a blank, no digits, or a ';'
// straight after the keyword all give 0, so the keyword still counts. Daily limits keep only the
// low byte: 300 gives 300 − 256 = 44, 128 gives −128, 255 gives −1, −300 gives −300 + 256 = −44,
// and 65580 gives 65580 − 65536 = 44. The twenty-digit row expects −1, the low byte 0xFF of
// INT_MAX, in line with the saturation rows. Yes and no values accept only a single matching word.
// League text loses its trailing comment and blanks, but keeps blanks inside.
const ConfigCase kCases[] = {
    {"defaults", {}, [](Settings&) {}},
    // Numbers.
    {"comment after the value", {"POLLTIME 100 ; faster menus"}, [](Settings& s) { s.poll_time = 100; }},
    {"editor's letter case", {"PollTime 75"}, [](Settings& s) { s.poll_time = 75; }},
    {"tabs and trailing blanks", {"\t polltime\t  20  \t"}, [](Settings& s) { s.poll_time = 20; }},
    {"DOS line end", {"POLLTIME 10\r\n"}, [](Settings& s) { s.poll_time = 10; }},
    {"plus sign", {"POLLTIME +7"}, [](Settings& s) { s.poll_time = 7; }},
    {"minus sign", {"POLLTIME -5"}, [](Settings& s) { s.poll_time = -5; }},
    {"sign then blank", {"POLLTIME - 5"}, [](Settings& s) { s.poll_time = 0; }},
    {"junk after digits", {"POLLTIME 12abc"}, [](Settings& s) { s.poll_time = 12; }},
    {"second number ignored", {"POLLTIME 1 2"}, [](Settings& s) { s.poll_time = 1; }},
    {"no digits", {"POLLTIME abc"}, [](Settings& s) { s.poll_time = 0; }},
    {"empty value", {"POLLTIME"}, [](Settings& s) { s.poll_time = 0; }},
    {"semicolon right after keyword", {"POLLTIME;10"}, [](Settings& s) { s.poll_time = 0; }},
    {"huge number saturates", {"POLLTIME 99999999999"}, [](Settings& s) { s.poll_time = INT_MAX; }},
    {"huge negative saturates", {"Total_Nodes -99999999999"}, [](Settings& s) { s.total_nodes = INT_MIN; }},
    {"long run of leading zeros", {"POLLTIME " + std::string(300, '0') + "42"}, [](Settings& s) { s.poll_time = 42; }},
    {"last of two wins", {"POLLTIME 100", "POLLTIME 20"}, [](Settings& s) { s.poll_time = 20; }},
    {"node count", {"Total_Nodes 4"}, [](Settings& s) { s.total_nodes = 4; }},
    // Daily limits are signed bytes.
    {"limit 0 refuses all", {"TraderBuy 0"}, [](Settings& s) { s.daily_limit[kTraderBuy] = 0; }},
    {"limit 300 keeps 44", {"TraderBuy 300"}, [](Settings& s) { s.daily_limit[kTraderBuy] = 44; }},
    {"limit 128 wraps negative", {"TraderBuy 128"}, [](Settings& s) { s.daily_limit[kTraderBuy] = -128; }},
    {"limit 255", {"TraderBuy 255"}, [](Settings& s) { s.daily_limit[kTraderBuy] = -1; }},
    {"limit -300", {"TraderBuy -300"}, [](Settings& s) { s.daily_limit[kTraderBuy] = -44; }},
    {"limit 65580", {"TraderBuy 65580"}, [](Settings& s) { s.daily_limit[kTraderBuy] = 44; }},
    {"limit of twenty digits", {"TraderBuy 99999999999999999999"}, [](Settings& s) { s.daily_limit[kTraderBuy] = -1; }},
    {"limit key in upper case", {"CONJURERPLAGUE 9"}, [](Settings& s) { s.daily_limit[kConjurerPlague] = 9; }},
    {"every limit key",
     {"TraderBuy 1", "ConjurerSpy 2", "ConjurerConjure 4", "ConjurerInfect 5", "Conjurerplague 6",
      "ConjurerrainFire 7", "ConjurerGiveHope 8", "ConjurerLiftCurse 9", "FRIARCleanTown 10",
      "FRIARDonate 11", "FRIARExorcism 12", "FRIARSendfood 13", "TerroristAssault 14",
      "TerroristBombBank 15", "TerroristPoison 16", "TerroristRob 17"},
     [](Settings& s) { s.daily_limit = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}; }},
    // Yes and No.
    {"crash yes", {"CRASH Yes"}, [](Settings& s) { s.crash = true; }},
    {"crash in other case", {"crash yES"}, [](Settings& s) { s.crash = true; }},
    {"crash maybe leaves it", {"CRASH Yes", "CRASH maybe"}, [](Settings& s) { s.crash = true; }},
    {"yes with more words leaves it", {"CRASH YES please"}, [](Settings&) {}},
    {"crash no", {"CRASH Yes", "CRASH no"}, [](Settings&) {}},
    {"news off", {"NetworkNews No"}, [](Settings& s) { s.network_news = false; }},
    {"news empty leaves it on", {"NetworkNews"}, [](Settings&) {}},
    {"other yes/no keys",
     {"Hold Yes", "EraseOnSend Yes", "EraseOnReceive yes", "IgnoreZonePoint YES"},
     [](Settings& s) { s.hold = s.erase_on_send = s.erase_on_receive = s.ignore_zone_point = true; }},
    // Multitasker.
    {"windows is not WIN", {"Multitasker windows"}, [](Settings&) {}},
    {"WIN", {"Multitasker WIN"}, [](Settings& s) { s.multitasker = Multitasker::Windows; }},
    {"dv in lower case", {"multitasker dv"}, [](Settings& s) { s.multitasker = Multitasker::DesqView; }},
    {"OS2", {"Multitasker OS2"}, [](Settings& s) { s.multitasker = Multitasker::Os2; }},
    {"anything else is none", {"Multitasker DV", "Multitasker none"}, [](Settings&) {}},
    // Texts.
    {"league with blanks inside", {"LEAGUE Realm of Quenora  ; the tag"}, [](Settings& s) { s.league = "Realm of Quenora"; }},
    {"editor's spellings",
     {"League Q1", "NetMailDir C:\\FD\\NETMAIL", "InboundDir /var/in", "ThisBBSAddress 1:234/5.6"},
     [](Settings& s) {
       // The editor's mixed-case spellings reach the same fields as the upper-case keywords.
       s.league = "Q1";
       s.netmail_dir = "C:\\FD\\NETMAIL";
       s.inbound_dir = "/var/in";
       s.this_bbs_address = "1:234/5.6";
     }},
    {"maintenance checksum", {"maintainsha256 AB12cd"}, [](Settings& s) { s.maintain_sha256 = "AB12cd"; }},
    {"empty text", {"LEAGUE Q1", "LEAGUE"}, [](Settings&) {}},
    {"overlong text kept whole", {"LEAGUE " + kLongText}, [](Settings& s) { s.league = kLongText; }},
    // Lines that change nothing.
    {"comment lines", {";POLLTIME 10", "   ; POLLTIME 10", "", "   "}, [](Settings&) {}},
    {"unknown and kit keywords",
     {"POLLTIMES 10", "BBSNumber 3", "MajorBBS Yes", "SysopName Pat", "BBSDir /bbs"},
     [](Settings&) {}},
    {"binary junk in the value", {std::string("POLLTIME \x01\x02")}, [](Settings& s) { s.poll_time = 0; }},
    {"NUL after digits", {std::string("POLLTIME 3\0 5", 13)}, [](Settings& s) { s.poll_time = 3; }},
    {"NUL inside the keyword", {std::string("POLL\0TIME 5", 11)}, [](Settings&) {}},
    {"high bytes", {"\xff\xfe POLLTIME 5", "TraderBuy \x80"}, [](Settings& s) { s.daily_limit[kTraderBuy] = 0; }},
};

// Each row starts from fresh default Settings, so rows cannot affect one another.
TEST(ConfigKeywords, LinesGiveTheirSettings) {
  for (const ConfigCase& row : kCases) {
    SCOPED_TRACE(row.what);
    Settings expected;
    row.expect(expected);
    // Comparing describe text rather than the structs makes a failure print the differing lines.
    EXPECT_EQ(describe(read_lines(row.lines)), describe(expected));
  }
}

// SysopName and BBSDir go to KitConfig and leave Settings at its defaults, while POLLTIME in the
// same file still reaches Settings.
TEST(ConfigKeywords, KitKeywordsStayWithTheKit) {
  KitConfig kit;
  const Settings settings = read_lines({"SysopName Pat", "BBSDir /bbs/vesk", "POLLTIME 20"}, &kit);
  EXPECT_EQ(kit.sysop_name, "Pat");
  EXPECT_EQ(kit.bbs_dir, "/bbs/vesk");
  Settings expected;
  expected.poll_time = 20;
  EXPECT_EQ(describe(settings), describe(expected));
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

TEST(ConfigKeywords, SurviveArbitraryLines) {
  // The fixed seed makes the 2000 random lines the same on every run.
  std::mt19937 random(99);
  const std::string keywords[] = {"POLLTIME ", "TraderBuy ", "CRASH ", "Multitasker ", "LEAGUE ", ";", "\t"};
  for (int round = 0; round < 2000; ++round) {
    std::string line = keywords[random() % std::size(keywords)];
    const int length = static_cast<int>(random() % 30);
    // Any byte value can follow, including NUL, CR, LF and ';', so some random lines split into
    // several lines or comments.
    for (int i = 0; i < length; ++i) line += static_cast<char>(random() % 256);
    const Settings settings = read_lines({line});
    // Whatever the junk, a stored league never keeps a ';' or a blank at either end.
    EXPECT_EQ(settings.league.find(';'), std::string::npos);
    EXPECT_FALSE(settings.league.starts_with(' ') || settings.league.ends_with(' '));
  }
}

}  // namespace
}  // namespace kes
