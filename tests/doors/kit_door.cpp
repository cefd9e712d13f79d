// A small door on the real door kit, for the kit's end-to-end tests.
//
//   kit_door RUNS-FILE [--minutes N] [--local] [--local-mode] [--slow-exit]
//
// --local-mode runs the kit as the sysop's CONFIG and view modes do.
//
// The before-exit callback appends one line, "exit <why>", to RUNS-FILE, so
// a test counts the runs. Commands at the "Command:" prompt:
//   p  prints "pong <keys seen>"        b  prints box-drawing characters
//   w  opens a window until a key       i  reads a line ("Line: ") and shows it
//   q  ends the door with errorlevel 0  x  ends it with errorlevel 3
// Any other key is counted and echoed as "Key <code>".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "shell/doorkit/door_kit.h"

namespace {

struct Options {
  std::string runs_file;
  int minutes = 60;
  bool local = false;
  bool local_mode = false;
  bool slow_exit = false;
};

bool parse(int argc, char** argv, Options& options) {
  if (argc < 2) return false;
  options.runs_file = argv[1];
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) {
      options.minutes = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--local") == 0) {
      options.local = true;
    } else if (std::strcmp(argv[i], "--local-mode") == 0) {
      options.local_mode = true;
    } else if (std::strcmp(argv[i], "--slow-exit") == 0) {
      options.slow_exit = true;
    } else {
      return false;
    }
  }
  return true;
}

const char* why(kes::KitError error) {
  switch (error) {
    case kes::KitError::None: return "normal";
    case kes::KitError::NoCarrier: return "no-carrier";
    case kes::KitError::CarrierLost: return "carrier-lost";
    case kes::KitError::TimeUp: return "time-up";
  }
  return "unknown";
}

// One write per line, so that a second run of the callback could not hide
// inside the first one's line.
void append_line(const std::string& path, const std::string& line) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t put = write(fd, line.data(), line.size());
  close(fd);
}

void show_window(kes::DoorKit& kit) {
  kes::WindowHandle window = kit.window_create(20, 8, 60, 14, "Test Window", 0x1F, 0x1E, 0x17);
  kit.set_cursor(10, 24);
  kit.print("`bright white on blue`Inside the window");
  kit.get_key(true);
  kit.window_remove(window);
  kit.print("`grey`Window closed\r\n");
}

void read_line(kes::DoorKit& kit) {
  kit.print("Line: ");
  std::string line = kit.input_string(30, 32, 255);
  kit.printf("\r\nYou typed [%s]\r\n", line.c_str());
}

void run(kes::DoorKit& kit) {
  long keys = 0;
  kit.print("`bright cyan`Kit door ready`grey`\r\n");
  for (;;) {
    kit.print("Command: ");
    int key = kit.get_key(true);
    kit.print("\r\n");
    switch (key) {
      case 'p':
        kit.printf("pong %ld\r\n", keys);
        break;
      case 'b':
        kit.display("\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \xDA\xC4\xBF\r\n");
        break;
      case 'w':
        show_window(kit);
        break;
      case 'i':
        read_line(kit);
        break;
      case 'q':
        kit.exit(0, false);
        return;
      case 'x':
        kit.exit(3, false);
        return;
      default:
        ++keys;
        kit.printf("Key %d\r\n", key);
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: kit_door RUNS-FILE [--minutes N] [--local] [--local-mode] [--slow-exit]\n");
    return 2;
  }
  std::unique_ptr<kes::DoorKit> kit = kes::make_door_kit();
  kes::DoorKit* raw_kit = kit.get();
  kes::KitSetup& setup = kit->setup();
  setup.program_name = "KitDoor";
  setup.program_title = "Kit test door";
  setup.local_mode = options.local_mode;
  setup.caller.name = "Test Caller";
  setup.caller.alias = "Tester";
  setup.caller.graphics = kes::Graphics::Ansi;
  setup.caller.minutes_left = options.minutes;
  setup.caller.local = options.local;
  setup.caller.line_speed = options.local ? 0 : 38400;
  setup.caller.com_port = options.local ? 0 : 1;
  setup.before_exit = [raw_kit, options] {
    // Long enough for a second signal to arrive while the warrior is saved.
    if (options.slow_exit) usleep(300 * 1000);
    append_line(options.runs_file, std::string("exit ") + why(raw_kit->last_error()) + "\n");
  };
  kit->start();
  run(*kit);
  return 0;
}
