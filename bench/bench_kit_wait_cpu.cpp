// CPU time a door spends waiting for a key with the real kit on a
// pseudo-terminal. Target: under 0.1 s of CPU for 30 s of waiting for a key.
// (The menus' polling key wait is measured by bench_menu_idle_cpu.)
//
//   bench_kit_wait_cpu [seconds]     (default 30)
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "shell/doorkit/door_kit.h"

namespace {

constexpr double kTargetPer30s = 0.1;

void sleep_seconds(double seconds) {
  timespec left{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  while (nanosleep(&left, &left) != 0) {
  }
}

[[noreturn]] void run_door(int master, const char* slave_name) {
  close(master);  // only the caller's side holds it
  setsid();
  const int slave = open(slave_name, O_RDWR);
  if (slave < 0) _exit(90);
  dup2(slave, 0);
  dup2(slave, 1);
  if (slave > 1) close(slave);
  auto kit = kes::make_door_kit();
  kit->caller().minutes_left = 24 * 60;
  kit->caller().graphics = kes::Graphics::Ansi;
  kit->start();
  kit->get_key(true);
  kit->exit(0, false);
  _exit(0);
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

bool measure(const char* label, double seconds) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return false;
  }
  const char* slave_name = ptsname(master);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return false;
  }
  if (child == 0) run_door(master, slave_name);

  sleep_seconds(seconds);
  close(master);  // the caller hangs up: the door ends through its carrier loss

  rusage usage{};
  int status = 0;
  pid_t done = 0;
  for (int tries = 0; tries < 100 && (done = wait4(child, &status, WNOHANG, &usage)) == 0; ++tries) {
    sleep_seconds(0.1);
  }
  if (done == 0) {
    kill(child, SIGKILL);
    wait4(child, &status, 0, &usage);
    std::printf("%-44s the door did not end after the hang-up\n", label);
    return false;
  }
  const double cpu = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  const double per_30s = cpu * 30.0 / seconds;
  const bool met = per_30s < kTargetPer30s;
  std::printf("%-44s %6.1f s waited  CPU %.4f s  (%.4f s per 30 s, target < %.1f)  %s\n", label, seconds,
              cpu, per_30s, kTargetPer30s, met ? "OK" : "OVER");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  if (seconds <= 0) seconds = 30.0;
  std::printf("Door kit: CPU used while waiting for a key on a pseudo-terminal\n");
  return measure("get_key(true), no key", seconds) ? 0 : 1;
}
