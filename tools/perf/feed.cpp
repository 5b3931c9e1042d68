// feed ANSWERS PROGRAM [ARGUMENTS...]: runs PROGRAM with ANSWERS as its standard input, by
// exec, so that a benchmark runner without input redirection can time a piped dialogue.
// With no PROGRAM it only starts and exits, which measures its own share of a run.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: feed ANSWERS [PROGRAM [ARGUMENTS...]]\n", stderr);
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0 || dup2(fd, 0) < 0) {
    std::perror(argv[1]);
    return 2;
  }
  if (fd != 0) close(fd);
  if (argc < 3) return 0;
  execv(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
