// The opens with retry: their tries, pauses and notices while another holder
// keeps the lock; and several processes appending to, rewriting, reading and
// taking over the same files at once, where no record may come out torn and
// no appended record may be lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "shell/doorkit/door_kit.h"
#include "store/bytes.h"
#include "store/open_retry.h"
#include "store/record_io.h"
#include "tests/support/temp_dir.h"

namespace kes {
namespace {

// The opens pause through the kit between tries. This kit keeps what they
// print raw (colour codes and all), counts the pauses and hands each one to
// a hook; across processes its pauses are real sleeps.
class PauseKit final : public DoorKit {
 public:
  KitSetup& setup() override { return setup_; }
  void start() override {}
  bool started() const override { return true; }
  const KitConfig& config() const override { return config_; }
  const CallerData& caller() const override { return setup_.caller; }
  CallerData& caller() override { return setup_.caller; }
  void set_before_exit(std::function<void()>) override {}
  // Formats into a 512-byte buffer, so vsnprintf cuts any longer line to 511 characters; the
  // result joins `shown` unchanged, which lets the tests compare colour codes such as `BRIGHT RED`
  // literally.
  void printf(const char* format, ...) override {
    va_list args;
    va_start(args, format);
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    shown += line;
  }
  void print(std::string_view text) override { shown += text; }
  void set_colour_delimiter(char) override {}
  char colour_delimiter() const override { return '`'; }
  void put_char(char) override {}
  void repeat_char(char, int) override {}
  void display(std::string_view) override {}
  void display_emulated(std::string_view) override {}
  void clear_screen() override {}
  void clear_to_end_of_line() override {}
  void set_cursor(int, int) override {}
  void set_attribute(Attr) override {}
  Attr attribute() const override { return 7; }
  void set_status_line(std::string_view) override {}
  bool send_file(const std::string&) override { return false; }
  int get_key(bool) override { return 0; }
  void clear_key_buffer() override {}
  char get_answer(std::string_view choices) override { return choices.empty() ? 0 : choices[0]; }
  std::string input_string(int, unsigned char, unsigned char) override { return {}; }
  EditEnd edit_field(std::string&, const std::string&, int, int, Attr, Attr, char,
                     EditFieldOptions) override {
    return EditEnd::Cancelled;
  }
  void draw_box(int, int, int, int, Attr) override {}
  WindowHandle window_create(int, int, int, int, std::string_view, Attr, Attr, Attr) override {
    return nullptr;
  }
  void window_remove(const WindowHandle&) override {}
  ScreenSnapshot save_screen() override { return {}; }
  void restore_screen(const ScreenSnapshot&) override {}
  int popup_menu(std::string_view, std::string_view, int, int) override { return 0; }
  bool carrier() override { return true; }
  KitError last_error() const override { return KitError::None; }
  bool has_ansi() const override { return false; }
  bool has_rip() const override { return false; }
  void log(std::string_view line) override { logged += std::string(line) + "\n"; }
  void logf(const char*, ...) override {}
  bool run_command(const std::string&) override { return false; }
  std::uint64_t now_ms() override { return 0; }
  // Adds the pause to both tallies and passes the hook the running pause count, starting at 1,
  // before any sleep. A hook can therefore release a lock in time for the try that follows this
  // pause. With real_sleep off, a whole retry run completes at once.
  void sleep_ms(int ms) override {
    paused_ms += ms;
    ++pauses;
    if (on_pause) on_pause(pauses);
    if (real_sleep) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  bool take_break() override { return false; }
  void exit(int, bool) override {}

  // Everything passed to printf and print, kept in order and never cleared by the kit; tests clear
  // it themselves between cases.
  std::string shown;
  std::string logged;
  // Running count of pauses; on_pause compares against it, so a test that reuses the kit must
  // reset it before each case.
  int pauses = 0;
  int paused_ms = 0;
  bool real_sleep = true;
  // Receives the 1-based number of the pause just counted.
  std::function<void(int pause)> on_pause;

 private:
  KitSetup setup_;
  KitConfig config_;
};

// ---- tries, pauses and notices ----

// Another node holding `path` with the given lock until released.
class OtherNode {
 public:
  // Opens an existing file (no O_CREAT) and takes a non-blocking flock. A flock belongs to this
  // open file description, so it conflicts with the opens under test even within the same process.
  // The EXPECTs fail the test if the file is missing or already locked in a conflicting way.
  OtherNode(const std::string& path, int operation) : fd_(::open(path.c_str(), O_RDWR)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, operation | LOCK_NB), 0);
  }
  ~OtherNode() { release(); }
  // Closing the descriptor drops the flock. Setting fd_ to -1 lets release be called from the
  // pause hook and again from the destructor without a second close.
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class OpenRetry : public ::testing::Test {
 protected:
  // Pauses are counted but not slept, so single-process tests run quickly. HELD.DAT must exist
  // before any OtherNode opens it.
  OpenRetry() {
    kit.real_sleep = false;
    dir.write("HELD.DAT", "held");
    path = dir.file("HELD.DAT");
  }
  // The other node lets go at the given pause.
  void release_at_pause(OtherNode& node, int pause) {
    // Captures the node by reference, so the node must stay alive while the hook can fire. Each
    // loop below installs a new hook before its next open, replacing the one that refers to the
    // previous pass's node.
    kit.on_pause = [&node, pause](int n) {
      if (n == pause) node.release();
    };
  }

  test::TempDir dir;
  std::string path;
  PauseKit kit;
};

// An exclusive holder that never lets go makes the DenyWrite stream open give up. Eight pauses
// totalling 400 ms average 50 ms each, and the give-up notice is printed once, with its colour
// code as raw text.
TEST_F(OpenRetry, StreamGivesUpAfter81TriesWithEightPauses) {
  OtherNode other(path, LOCK_EX);
  EXPECT_FALSE(open_stream_with_retry(kit, path, "b", Sharing::DenyWrite));
  EXPECT_EQ(kit.pauses, 8);
  EXPECT_EQ(kit.paused_ms, 400);
  EXPECT_EQ(kit.shown, "\r\n`BRIGHT RED`GOPEN: ACCESS DENIED\n\r");
}

TEST_F(OpenRetry, StreamReportsCollisionsAboveForty) {
  struct Case {
    int release_at_pause;
    std::string shown;
  };
  // By the case data, each pause follows ten failed tries. Releasing at pause 5 leaves 50
  // failures, which is above forty, so a notice with Count: 50 appears. Releasing at pause 4
  // leaves exactly 40 failures and no notice.
  const Case cases[] = {
      {4, ""},  // 40 failed tries
      {5, "\r\n`BRIGHT RED`OPEN COLLISION - File: " + path + " Count: 50\n\r"},
      {8, "\r\n`BRIGHT RED`OPEN COLLISION - File: " + path + " Count: 80\n\r"},
  };
  for (const Case& c : cases) {
    // Both tallies are reset because the hook compares against the running pause count.
    kit.shown.clear();
    kit.pauses = 0;
    // A shared holder is enough to keep out the Exclusive append open.
    OtherNode other(path, LOCK_SH);
    release_at_pause(other, c.release_at_pause);
    EXPECT_TRUE(open_stream_with_retry(kit, path, "ab", Sharing::Exclusive));
    EXPECT_EQ(kit.shown, c.shown);
  }
}

// Under another node's shared lock, DenyWrite and DenyNone stream opens both succeed without a
// pause. An Exclusive update open waits through 8 pauses and fails, printing a notice with a
// different text and line-ending order from the stream's.
TEST_F(OpenRetry, ReadersShareAndWritersWait) {
  OtherNode reader(path, LOCK_SH);
  EXPECT_TRUE(open_stream_with_retry(kit, path, "b", Sharing::DenyWrite));
  EXPECT_TRUE(open_stream_with_retry(kit, path, "b", Sharing::DenyNone));
  EXPECT_EQ(kit.pauses, 0);
  EXPECT_FALSE(open_file_with_retry(kit, path, "r+b", Sharing::Exclusive));
  EXPECT_EQ(kit.pauses, 8);
  EXPECT_EQ(kit.shown, "\n\r`BRIGHT RED`FILE OPEN: ACCESS DENIED\n\r");
}

// The file open treats a missing file like a held one, pausing 400 ms in total, and "rb" never
// creates the file.
TEST_F(OpenRetry, FileRetriesEveryFailureEvenAMissingFile) {
  EXPECT_FALSE(open_file_with_retry(kit, dir.file("NONE.DAT"), "rb", Sharing::DenyWrite));
  EXPECT_EQ(kit.paused_ms, 400);
  EXPECT_FALSE(dir.exists("NONE.DAT"));
  // A stream reader gives up at once and never creates the file.
  EXPECT_FALSE(open_stream_with_retry(kit, dir.file("NONE.DAT"), "b", Sharing::DenyWrite));
  EXPECT_EQ(kit.paused_ms, 400);
  EXPECT_FALSE(dir.exists("NONE.DAT"));
}

// Unlike "rb", "r+b" gives a usable file when none exists, and the written byte is on disk once
// the handle is reset.
TEST_F(OpenRetry, UpdateModeCreatesAMissingFile) {
  FilePtr file = open_file_with_retry(kit, dir.file("NEW.DAT"), "r+b", Sharing::Exclusive);
  ASSERT_TRUE(file);
  std::fputs("x", file.get());
  file.reset();
  EXPECT_EQ(dir.read("NEW.DAT"), "x");
}

// The failed "wb" try leaves "held" intact, so truncation happens only after the exclusive lock is
// obtained, never while a reader holds the file.
TEST_F(OpenRetry, TruncatingWriterWaitsForReadersBeforeEmptyingTheFile) {
  OtherNode reader(path, LOCK_SH);
  EXPECT_FALSE(open_file_with_retry(kit, path, "wb", Sharing::Exclusive));
  EXPECT_EQ(dir.read("HELD.DAT"), "held");
  reader.release();
  EXPECT_TRUE(open_file_with_retry(kit, path, "wb", Sharing::Exclusive));
  EXPECT_EQ(dir.read("HELD.DAT"), "");
}

// By the case note in the next test, pause k precedes try 11 + k, so pause 40 precedes try 51, the
// last. Forty pauses totalling 2000 ms average 50 ms each. This notice differs in the case of its
// colour code and its line-ending order.
TEST_F(OpenRetry, HandleGivesUpAfter51TriesWithFortyPauses) {
  OtherNode other(path, LOCK_EX);
  EXPECT_FALSE(open_handle_with_retry(kit, path, O_RDONLY));
  EXPECT_EQ(kit.pauses, 40);
  EXPECT_EQ(kit.paused_ms, 2000);
  EXPECT_EQ(kit.shown, "`Bright Red`\r\nNOPEN: ACCESS DENIED\r\n");
  // Deny-none asks for no lock at all.
  EXPECT_TRUE(open_handle_with_retry(kit, path, O_RDONLY | kDenyNoneFlag));
}

TEST_F(OpenRetry, HandleReportsCollisionsAboveTwentyFive) {
  struct Case {
    int release_at_pause;  // pause k comes before try 11 + k
    std::string shown;
  };
  // Release at pause 15 lets try 26 succeed after 25 failures, which is not above twenty-five, so
  // nothing is printed. Release at pause 16 gives 26 failures and Count: 26; release at pause 40
  // gives 50.
  const Case cases[] = {
      {15, ""},  // 25 failed tries
      {16, "`bright red`\r\nNOPEN COLLISION - File: " + path + " Count: 26\r\n"},
      {40, "`bright red`\r\nNOPEN COLLISION - File: " + path + " Count: 50\r\n"},
  };
  for (const Case& c : cases) {
    kit.shown.clear();
    kit.pauses = 0;
    OtherNode other(path, LOCK_SH);
    release_at_pause(other, c.release_at_pause);
    // A write-only append handle is still kept out by another node's shared lock.
    EXPECT_TRUE(open_handle_with_retry(kit, path, O_WRONLY | O_APPEND));
    EXPECT_EQ(kit.shown, c.shown);
  }
}

// A 64-byte record that shows when it is torn: writer, sequence, a payload
// derived from both, and a sum over all of it.
constexpr std::size_t kRecordSize = 64;
using Record = std::array<Byte, kRecordSize>;

// Bytes 0–3 hold the writer and 4–7 the sequence, both little-endian. Bytes 8–59 hold (writer*31 +
// sequence*7 + i) truncated to a byte; for writer 1, sequence 0, byte 8 is 39. Bytes 60–63 hold a
// rolling sum*131+byte over bytes 0–59, which wraps modulo 2^32.
Record make_record(std::uint32_t writer, std::uint32_t sequence) {
  Record r{};
  write_u32le(&r[0], writer);
  write_u32le(&r[4], sequence);
  for (std::size_t i = 8; i < 60; ++i) r[i] = static_cast<Byte>(writer * 31 + sequence * 7 + i);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 60; ++i) sum = sum * 131 + r[i];
  write_u32le(&r[60], sum);
  return r;
}

// Rebuilds the record from its own header. Halves from two different records fail the compare
// unless both carry the same writer and sequence. An all-zero record is not whole, because its
// payload bytes would be 8, 9 and so on.
bool record_is_whole(const Byte* at) {
  const Record expected = make_record(read_u32le(at), read_u32le(at + 4));
  return std::memcmp(at, expected.data(), kRecordSize) == 0;
}

bool record_is_blank(const Byte* at) {
  for (std::size_t i = 0; i < kRecordSize; ++i)
    if (at[i] != 0) return false;
  return true;
}

// Counts whole records; a torn or partial one counts in `torn`.
std::size_t count_records(const std::vector<Byte>& bytes, bool blanks_allowed, int& torn) {
  // A length that is not a multiple of 64 means a trailing partial record. It is counted once
  // here, and the loop below never reads those trailing bytes.
  if (bytes.size() % kRecordSize != 0) ++torn;
  std::size_t whole = 0;
  // All-zero slots, such as table slots never rewritten, would count as torn unless blanks_allowed
  // is set.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    if (record_is_whole(&bytes[at]))
      ++whole;
    else if (!(blanks_allowed && record_is_blank(&bytes[at])))
      ++torn;
  }
  return whole;
}

// Writes a record in two pieces with a flush and a short wait between, so
// that a reader or writer not kept out by the lock would meet half of it.
bool write_in_two_pieces(std::FILE* file, const Record& r) {
  // The first flush pushes the half record into the file, and the 200 µs sleep widens the window
  // in which an unlocked reader would see it. Only the second half and the final flush decide the
  // result.
  if (std::fwrite(r.data(), 1, kRecordSize / 2, file) != kRecordSize / 2) return false;
  std::fflush(file);
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  return std::fwrite(r.data() + kRecordSize / 2, 1, kRecordSize / 2, file) == kRecordSize / 2 &&
         std::fflush(file) == 0;
}

// The table holds 8 slots of 64 bytes, and each of the 4 worker processes performs 300 operations.
constexpr int kTableRecords = 8;
constexpr int kWorkers = 4;
constexpr int kOperationsPerWorker = 300;

struct WorkerCounts {
  // appended counts only records whose two halves were both written. taken counts whole records
  // read back from taken-over queues. failed_opens counts opens that gave up after all their
  // tries.
  int appended = 0;
  int taken = 0;
  int torn = 0;
  int failed_opens = 0;
};

void append_to_queue(PauseKit& kit, const std::string& queue, int writer, int sequence,
                     WorkerCounts& counts) {
  // The Exclusive append lock keeps readers and the taker out while the record is half written.
  FilePtr file = open_stream_with_retry(kit, queue, "ab", Sharing::Exclusive);
  if (!file) {
    ++counts.failed_opens;
    return;
  }
  if (write_in_two_pieces(file.get(), make_record(writer, sequence))) ++counts.appended;
}

void rewrite_table_record(PauseKit& kit, const std::string& table, int writer, int sequence,
                          WorkerCounts& counts) {
  FilePtr file = open_file_with_retry(kit, table, "r+b", Sharing::Exclusive);
  if (!file) {
    ++counts.failed_opens;
    return;
  }
  // Slot sequence % 8; for example, sequence 10 writes slot 2 at offset 128. The "r+b" mode
  // rewrites in place without truncating the table.
  std::fseek(file.get(), (sequence % kTableRecords) * static_cast<long>(kRecordSize), SEEK_SET);
  write_in_two_pieces(file.get(), make_record(writer, sequence));
}

void read_table(PauseKit& kit, const std::string& table, WorkerCounts& counts) {
  FilePtr file = open_file_with_retry(kit, table, "rb", Sharing::DenyWrite);
  if (!file) {
    ++counts.failed_opens;
    return;
  }
  auto bytes = read_whole_file(fileno(file.get()));
  // Only torn records matter here, and blanks are allowed because slots start zeroed.
  if (bytes) count_records(*bytes, true, counts.torn);
}

void read_queue(PauseKit& kit, const std::string& queue, WorkerCounts& counts) {
  // A stream open of a missing file fails at once and is not counted as a failure, because a taker
  // may have just renamed the queue away.
  if (!file_exists(queue)) return;
  FilePtr file = open_stream_with_retry(kit, queue, "b", Sharing::DenyWrite);
  if (!file) return;  // taken away between the test and the open
  auto bytes = read_whole_file(fileno(file.get()));
  if (bytes) count_records(*bytes, false, counts.torn);
}

// Takes the queue over as its owner does: lock, rename, read, delete.
void take_queue(PauseKit& kit, const test::TempDir& dir, const std::string& queue, int writer,
                int sequence, WorkerCounts& counts) {
  if (!file_exists(queue)) return;
  // The lock is held across the rename and the read, so appenders and readers of this file stay
  // out until the handle is released at return.
  FileHandle held = open_handle_with_retry(kit, queue, O_RDWR);
  if (!held) return;
  // Named per writer and sequence, so two takers never rename onto the same file.
  const std::string taken = dir.file("TAKEN." + std::to_string(writer) + "." +
                                     std::to_string(sequence));
  // After the rename, the next "ab" append creates a fresh QUEUE.DAT, while the held descriptor
  // still reads the renamed file from its start.
  if (::rename(queue.c_str(), taken.c_str()) != 0) return;
  // Appenders that opened the queue before the rename now wait for the lock
  // on the file that is no longer the queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  auto bytes = read_whole_file(held.fd());
  // Only whole records count as taken; torn ones go into torn.
  if (bytes) counts.taken += static_cast<int>(count_records(*bytes, false, counts.torn));
  ::unlink(taken.c_str());
}

void run_worker(const test::TempDir& dir, int writer) {
  // Each process has its own kit with real sleeps (the default), so its retries pause for real.
  PauseKit kit;
  WorkerCounts counts;
  const std::string queue = dir.file("QUEUE.DAT");
  const std::string table = dir.file("TABLE.DAT");
  for (int sequence = 0; sequence < kOperationsPerWorker; ++sequence) {
    // Two steps in five append, one rewrites the table, one reads both files and one takes the
    // queue over. Adding writer offsets the workers: writer 1 appends at sequence 0 (1 % 5) and
    // rewrites at sequence 1.
    switch ((sequence + writer) % 5) {
      case 0:
      case 1:
        append_to_queue(kit, queue, writer, sequence, counts);
        break;
      case 2:
        rewrite_table_record(kit, table, writer, sequence, counts);
        break;
      case 3:
        read_table(kit, table, counts);
        read_queue(kit, queue, counts);
        break;
      case 4:
        take_queue(kit, dir, queue, writer, sequence, counts);
        break;
    }
  }
  // The counts are handed to the parent through a file, because the child leaves by _exit.
  char line[128];
  std::snprintf(line, sizeof line, "%d %d %d %d", counts.appended, counts.taken, counts.torn,
                counts.failed_opens);
  dir.write("RESULT." + std::to_string(writer), line);
}

TEST(StoreConcurrency, ManyProcessesNeverTearOrLoseARecord) {
  test::TempDir dir;
  // Eight zeroed slots exist from the start, so the "r+b" rewrites and the DenyWrite reads always
  // find the table.
  dir.write("TABLE.DAT", std::string(kTableRecords * kRecordSize, '\0'));
  // The workers start together: each waits until the parent closes the pipe.
  int start_gate[2];
  ASSERT_EQ(::pipe(start_gate), 0);
  std::vector<pid_t> workers;
  for (int writer = 1; writer <= kWorkers; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start_gate[1]);
      char ignored;
      // The read returns 0 only when every write end is closed. Each child closes its own copy,
      // and the parent closes the last one after all forks, so every worker starts at once. EINTR
      // is retried.
      while (::read(start_gate[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      // _exit skips the test framework's teardown in the child.
      run_worker(dir, writer);
      ::_exit(0);
    }
    workers.push_back(pid);
  }
  ::close(start_gate[0]);
  ::close(start_gate[1]);
  for (pid_t pid : workers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  WorkerCounts total;
  for (int writer = 1; writer <= kWorkers; ++writer) {
    WorkerCounts c;
    // Each result file must parse as exactly four numbers.
    ASSERT_EQ(std::sscanf(dir.read("RESULT." + std::to_string(writer)).c_str(), "%d %d %d %d",
                          &c.appended, &c.taken, &c.torn, &c.failed_opens),
              4);
    total.appended += c.appended;
    total.taken += c.taken;
    total.torn += c.torn;
    total.failed_opens += c.failed_opens;
  }
  int torn_at_end = 0;
  std::vector<Byte> left;
  for (char c : dir.read("QUEUE.DAT")) left.push_back(static_cast<Byte>(c));
  // Whatever no taker claimed is still in the queue and must also be whole. Torn records at the
  // end, in the queue or the table, go into one counter.
  const auto still_queued = static_cast<int>(count_records(left, false, torn_at_end));
  std::vector<Byte> table;
  for (char c : dir.read("TABLE.DAT")) table.push_back(static_cast<Byte>(c));
  count_records(table, true, torn_at_end);

  EXPECT_EQ(total.torn + torn_at_end, 0);
  EXPECT_EQ(total.failed_opens, 0);
  EXPECT_GT(total.appended, 0);
  EXPECT_GT(total.taken, 0);
  // Conservation: every record appended was either counted by a taker or is still queued. A record
  // that lands in a taken file after it was read, or is dropped, breaks this equality.
  EXPECT_EQ(total.appended, total.taken + still_queued);
  std::printf("appended %d, taken over %d, left in the queue %d\n", total.appended, total.taken,
              still_queued);
}

}  // namespace
}  // namespace kes
