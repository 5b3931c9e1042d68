// Running the real programs as child processes: typed answers from a file, the screen
// through a pipe, an optional limit on the size of any file the child writes, an optional
// switch to an unprivileged user, and a deadline after which the child counts as hung.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ChildPlan {
  std::string program;
  std::vector<std::string> args;
  std::string folder;         // the child's current directory
  std::string typedPath;      // its standard input; empty for /dev/null
  std::string fakeTime;       // when set, the clock is fixed by faketime at this moment
  long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes; writes beyond it fail with EFBIG
  bool unprivileged = false;     // run as nobody when the tests run as root
  int deadlineSeconds = 60;
};

struct ChildOutcome {
  int status = -1;        // exit status, or -1 when the child was killed or hung
  int signal = 0;         // the signal that ended it, if any
  bool hung = false;      // it passed its deadline and was killed
  std::string screen;     // standard output and standard error together
};

// Starts the child; returns its pid and the read end of its screen pipe.
pid_t StartChild(const ChildPlan& plan, int& screenFd);

// Reads the screen until the child closes it (or the deadline passes), then reaps it.
ChildOutcome FinishChild(pid_t pid, int screenFd, int deadlineSeconds);

ChildOutcome RunChild(const ChildPlan& plan);

bool HaveFaketime();
