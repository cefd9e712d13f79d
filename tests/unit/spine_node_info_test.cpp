/*
 * Covers reading and writing the host's fourteen-line node information file, along with helpers
 * built on it: the caller's name, ANSI and line-speed rules, and the port line of the node file.
 * The first two tests share kInfo: one parses it, the other formats it back with new minutes and
 * flags. Later tests feed empty, short, damaged and overlong text and expect parse_node_info
 * either to refuse it or to fill in bounded values. The last test checks sha256_hex and
 * shell_quote.
 */
#include <gtest/gtest.h>

#include "shell/sha256.h"
#include "shell/startup.h"
#include "store/host_node_info.h"

namespace kes {
namespace {

// Every line ends in CRLF, and the parser records that in crlf so the file is written back with
// the same line ending.
const char* const kInfo =
    "7\r\n3\r\nrip no\r\nFairy Yes\r\n45\r\nSlayer\r\nJohn\r\nSmith\r\n1\r\n0\r\n38400\r\n"
    "FOSSIL\r\nThe host status\r\nclean mode on\r\n";

TEST(NodeInfo, ReadsEveryLine) {
  const std::optional<HostNodeInfo> info = parse_node_info(kInfo);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->account, 7);
  EXPECT_TRUE(caller_has_ansi(*info));
  EXPECT_FALSE(info->rip);
  EXPECT_TRUE(info->fairy);
  EXPECT_EQ(info->minutes_left, 45);
  EXPECT_EQ(info->alias, "Slayer");
  EXPECT_EQ(caller_name(*info), "John Smith");
  EXPECT_EQ(info->status_line, "The host status");
  EXPECT_TRUE(info->clean_mode);
  EXPECT_TRUE(info->crlf);
}

TEST(NodeInfo, WritesTheFourteenLinesBack) {
  const std::optional<HostNodeInfo> info = parse_node_info(kInfo);
  ASSERT_TRUE(info);
  // The written file upper-cases the yes/no lines and writes INTERNAL for the port kind. The
  // fourth argument decides line two here: 3 when it is true, 1 when it is false.
  EXPECT_EQ(format_node_info(*info, 40, false, true),
            "7\r\n3\r\nRIP NO\r\nFAIRY YES\r\n40\r\nSlayer\r\nJohn\r\nSmith\r\n1\r\n0\r\n38400\r\n"
            "INTERNAL\r\nThe host status\r\nCLEAN MODE ON\r\n");
  HostNodeInfo plain = *info;
  plain.fairy = false;
  plain.clean_mode = false;
  plain.crlf = false;
  // Minutes of -3 are written as 0, and with crlf off every line ends in a bare LF.
  EXPECT_EQ(format_node_info(plain, -3, false, false),
            "7\n1\nRIP NO\nFAIRY NO\n0\nSlayer\nJohn\nSmith\n1\n0\n38400\nINTERNAL\n"
            "The host status\nCLEAN MODE OFF\n");
  // A true third argument writes RIP YES in place of the parsed RIP NO.
  EXPECT_EQ(format_node_info(plain, 5, true, true).substr(0, 12), "7\n5\nRIP YES\n");
}

TEST(NodeInfo, CallerNameWithoutLastName) {
  HostNodeInfo info;
  info.first_name = "Cher";
  EXPECT_EQ(caller_name(info), "Cher");
}

// A port line of 0, or numbers that do not parse, give 0 for a local caller. A nonzero port speed
// wins over the line speed. When the line speed is 0, the port speed counts only if the third
// argument was given.
TEST(NodeInfo, LineSpeedRule) {
  struct Case {
    const char* port;
    const char* line;
    const char* port_speed;
    bool third;
    long expected;
  };
  const Case cases[] = {
      {"1", "0", "38400", false, 0},        // no line speed, no third argument: local
      {"1", "0", "38400", true, 38400},     // the third argument keeps the port speed
      {"0", "2400", "9600", true, 0},       // port 0 is a local caller
      {"1", "2400", "0", false, 2400},      // no port speed: the line speed
      {"1", "2400", "9600", false, 9600},
      {"2", "junk", "junk", false, 0},
  };
  for (const Case& c : cases) {
    HostNodeInfo info;
    info.port_line = c.port;
    info.line_speed = c.line;
    info.port_speed = c.port_speed;
    EXPECT_EQ(caller_line_speed(info, c.third), c.expected) << c.port << " " << c.line;
  }
}

// Empty text, a non-numeric or negative account and a 5000-digit account are all refused. A file
// holding only the account line still parses, with every other field left at zero or empty.
TEST(NodeInfo, ShortAndDamagedFilesGiveSaneValues) {
  EXPECT_FALSE(parse_node_info(""));
  EXPECT_FALSE(parse_node_info("seven\n3\n"));
  EXPECT_FALSE(parse_node_info("-1\n"));
  EXPECT_FALSE(parse_node_info(std::string(5000, '9')));

  const std::optional<HostNodeInfo> short_file = parse_node_info("3\n");
  ASSERT_TRUE(short_file);
  EXPECT_EQ(short_file->account, 3);
  EXPECT_EQ(short_file->minutes_left, 0);
  EXPECT_EQ(caller_name(*short_file), "");

  // Negative minutes are clamped to 0 and the 10000-character alias is cut to 255 characters. The
  // NUL and 0xFF bytes on the next line must not make parsing fail.
  std::string overlong = "4\n2\nRIP NO\nFAIRY NO\n-20\n" + std::string(10000, 'A') + "\n";
  overlong += std::string(3, '\0') + "\xff\xfe\n";
  const std::optional<HostNodeInfo> junk = parse_node_info(overlong);
  ASSERT_TRUE(junk);
  EXPECT_EQ(junk->minutes_left, 0);
  EXPECT_EQ(junk->alias.size(), 255u);
}

// The fourth line gives the port: a word starting with PORT in either case, a hex base address,
// and the IRQ kept as a character. A LOCAL line or a file of fewer lines gives no port, and an
// address that is not hex reads as 0.
TEST(NodeFile, PortFromTheFourthLine) {
  const NodePort port = parse_node_file("a\nb\nc\nPORT 3F8 4\n");
  EXPECT_TRUE(port.has_port);
  EXPECT_EQ(port.base_address, 0x3F8u);
  EXPECT_EQ(port.irq, '4');
  EXPECT_TRUE(parse_node_file("a\nb\nc\nport2 2F8 3\r\n").has_port);
  EXPECT_FALSE(parse_node_file("a\nb\nc\nLOCAL\n").has_port);
  EXPECT_FALSE(parse_node_file("a\n").has_port);
  EXPECT_EQ(parse_node_file("a\nb\nc\nPORT zz\n").base_address, 0u);
}

// 1000 bytes cover many 64-byte SHA-256 blocks, so the multi-block path is exercised as well as
// the padding. Quoting wraps the path in single quotes and turns each embedded quote into '\'' so
// the shell sees a single word.
TEST(MaintenanceUpdate, ChecksumAndQuoting) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string(1000, 'a')).substr(0, 16), "41edece42d63e8d9");
  EXPECT_EQ(shell_quote("/bbs/my dir/it's/"), "'/bbs/my dir/it'\\''s/'");
}

}  // namespace
}  // namespace kes
