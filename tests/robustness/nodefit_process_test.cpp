// The real NODEFIT as operators meet it: two runs in one folder at once, signals in the
// dialogue and in the final write, a file turned into a folder while the crossings are
// typed, a closed screen, endless input and a long watch list. Every wait has a deadline.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A sanitized build handles the fault signals itself and holds freed memory back, so those
// signals and the memory bounds are checked in a plain build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

namespace {
const std::string workedF8 =
    "f8\n12345\n123.45\nW\n2025\n3\n15\n10\n5\n12359\n118.70\nW\n2025\n3\n16\n9\n47\n";
const std::string workedF10 =
    "f10\n20400\n301.42\nE\n2025\n3\n15\n10\n5\n20414\n297.80\nE\n2025\n3\n16\n9\n47\n";
const std::string oldElements = "OLD F8 ELEMENTS\r\n";
const std::string oldWatch =
    "SATELLITES\r\nF8  \r\n   12101\r\n  240.10\r\n 57.4583\r\n14.18010\r\n"
    "F10 \r\n   20313\r\n  301.42\r\n 73.9875\r\n14.15370\r\n";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A station folder of its own, made with mkdtemp.
struct Station {
  fs::path dir;
  Station() {
    std::string pattern = (fs::temp_directory_path() / "nodefit-process-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    fs::permissions(dir, fs::perms(0755));
    Put(dir / "WATCH.DAT", oldWatch);
    Put(dir / "F8.DAT", oldElements);
  }
  ~Station() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
      files[entry.path().filename().string()] =
          entry.is_regular_file() ? Slurp(entry.path()) : std::string("<not a file>");
    return files;
  }
  bool HasTemporary() const {
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().starts_with(".nodefit-")) return true;
    return false;
  }
};

enum class Screen { pipe, closed, full };

struct Child {
  pid_t pid = -1;
  int keyboard = -1;  // write end of its standard input; -1 when it reads a file
  int screen = -1;    // read end of its standard output
  int errors = -1;    // read end of its standard error
  std::string shown, errorText;
  rusage usage{};
};

// Starts NODEFIT in the folder. typedPath empty: the keyboard is a pipe the test writes.
Child Start(const fs::path& folder, const std::string& typedPath = "", Screen screen = Screen::pipe,
            mode_t mask = 022) {
  int in[2] = {-1, -1}, out[2], err[2];
  if (typedPath.empty() && ::pipe2(in, O_CLOEXEC) != 0) return {};
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    int keyboard = typedPath.empty() ? in[0] : ::open(typedPath.c_str(), O_RDONLY);
    ::dup2(keyboard, STDIN_FILENO);
    if (screen == Screen::pipe) ::dup2(out[1], STDOUT_FILENO);
    if (screen == Screen::closed) ::close(STDOUT_FILENO);
    if (screen == Screen::full) ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // a signal that dumps core must not write into the folder
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) std::signal(s, SIG_DFL);
    ::umask(mask);
    ::setenv("TZ", "America/New_York", 1);
    if (::chdir(folder.c_str()) == 0) ::execl(NODEFIT_PATH, NODEFIT_PATH, nullptr);
    ::_exit(127);
  }
  Child c;
  c.pid = pid;
  if (typedPath.empty()) {
    ::close(in[0]);
    c.keyboard = in[1];
  }
  ::close(out[1]);
  ::close(err[1]);
  c.screen = out[0];
  c.errors = err[0];
  return c;
}

void Type(Child& c, const std::string& text) {
  ASSERT_EQ(::write(c.keyboard, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Reads the screen until it holds `text` `times` times, or the deadline passes.
bool WaitFor(Child& c, const std::string& text, int times = 1, int seconds = 20) {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  auto count = [&] {
    int n = 0;
    for (size_t at = c.shown.find(text); at != std::string::npos; at = c.shown.find(text, at + 1)) ++n;
    return n;
  };
  while (count() < times) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{c.screen, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::read(c.screen, buffer, sizeof buffer);
    if (n <= 0) return count() >= times;
    c.shown.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Drains both outputs and reaps the child; a child past its deadline is killed. Returns
// the raw wait status, or -1 when it hung.
int Finish(Child& c, int seconds = 30) {
  if (c.keyboard >= 0) ::close(c.keyboard);
  c.keyboard = -1;
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd ready[2] = {{c.screen, POLLIN, 0}, {c.errors, POLLIN, 0}};
    if (::poll(ready, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (ready[i].fd < 0 || !(ready[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = ::read(ready[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        (i == 0 ? c.screen : c.errors) = -1;
        ::close(ready[i].fd);
        --open;
      } else {
        (i == 0 ? c.shown : c.errorText).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  for (;;) {
    pid_t done = ::wait4(c.pid, &status, WNOHANG, &c.usage);
    if (done == c.pid) break;
    if (Clock::now() > deadline) {
      ::kill(c.pid, SIGKILL);
      ::wait4(c.pid, &status, 0, &c.usage);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (c.screen >= 0) ::close(c.screen);
  if (c.errors >= 0) ::close(c.errors);
  return status;
}

std::string PutTyped(const Station& s, const std::string& name, const std::string& typed) {
  fs::path path = s.dir.parent_path() / (s.dir.filename().string() + "-" + name);
  Put(path, typed);
  return path.string();
}

std::string Block(const std::string& watch, const std::string& key) {
  size_t at = watch.find("\r\n" + key + "\r\n");
  return at == std::string::npos ? "" : watch.substr(at + 2, key.size() + 2 + 4 * 10);
}

constexpr int terminatingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM,
                                      SIGUSR1, SIGUSR2, SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF,
                                      SIGPOLL, SIGPWR,  SIGSYS,    SIGTRAP, SIGABRT,
                                      SIGBUS,  SIGFPE,  SIGILL,    SIGSEGV, SIGSTKFLT};
}  // namespace

// Two operators at one station, each finishing a satellite at the same moment, many times:
// neither update is ever lost, and both runs end normally.
TEST(NodefitProcess, TwoRunsInOneFolderLoseNoUpdate) {
  Station reference;
  Child alone = Start(reference.dir, PutTyped(reference, "f8", workedF8 + "\n"));
  ASSERT_EQ(Finish(alone), 0);
  std::string newF8 = Block(Slurp(reference.dir / "WATCH.DAT"), "F8  ");
  alone = Start(reference.dir, PutTyped(reference, "f10", workedF10 + "\n"));
  ASSERT_EQ(Finish(alone), 0);
  std::string newF10 = Block(Slurp(reference.dir / "WATCH.DAT"), "F10 ");
  ASSERT_NE(newF8, Block(oldWatch, "F8  "));
  ASSERT_NE(newF10, Block(oldWatch, "F10 "));
  fs::remove(reference.dir.parent_path() / (reference.dir.filename().string() + "-f8"));
  fs::remove(reference.dir.parent_path() / (reference.dir.filename().string() + "-f10"));

  int waited = 0;
  for (int round = 0; round < 40; ++round) {
    Station s;
    std::string f8 = PutTyped(s, "f8", workedF8 + "\n"), f10 = PutTyped(s, "f10", workedF10 + "\n");
    Child one = Start(s.dir, f8), two = Start(s.dir, f10);
    int status1 = Finish(one), status2 = Finish(two);
    EXPECT_EQ(status1, 0) << one.shown;
    EXPECT_EQ(status2, 0) << two.shown;
    std::string watch = Slurp(s.dir / "WATCH.DAT");
    EXPECT_EQ(Block(watch, "F8  "), newF8) << "round " << round;
    EXPECT_EQ(Block(watch, "F10 "), newF10) << "round " << round;
    EXPECT_FALSE(s.HasTemporary());
    waited += (one.shown + two.shown).find("waiting") != std::string::npos;
    fs::remove(f8);
    fs::remove(f10);
  }
  std::printf("40 pairs of runs, %d of them waited for the other\n", waited);
}

// The lock is tried first: a free one is taken silently, a held one is waited for with one
// line that says so.
TEST(NodefitProcess, ARunWaitsForTheLockAndSaysSo) {
  Station s;
  int folder = ::open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  Child c = Start(s.dir);
  Type(c, workedF8);
  EXPECT_TRUE(WaitFor(c, "waiting for it to finish.\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Slurp(s.dir / "WATCH.DAT"), oldWatch);  // nothing written while it waits
  EXPECT_FALSE(s.HasTemporary());
  ::close(folder);
  Type(c, "\n");
  EXPECT_EQ(Finish(c), 0);
  EXPECT_NE(Slurp(s.dir / "WATCH.DAT"), oldWatch);
  EXPECT_EQ(c.shown.find("Another NODEFIT"), c.shown.rfind("Another NODEFIT"));
}

// No temporary exists during the dialogue; a signal there ends the run the way the signal
// does and leaves the folder exactly as it was.
TEST(NodefitProcess, EveryTerminatingSignalInTheDialogueLeavesTheFolderAsItWas) {
  std::vector<int> signals(std::begin(terminatingSignals), std::end(terminatingSignals));
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
  for (int signalNumber : signals) {
    if (sanitized && (signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE))
      continue;
    Station s;
    auto before = s.Files();
    Child c = Start(s.dir);
    Type(c, "f8\n12345\n");
    ASSERT_TRUE(WaitFor(c, "Enter long:")) << signalNumber;
    EXPECT_EQ(s.Files(), before) << signalNumber;
    ::kill(c.pid, signalNumber);
    int status = Finish(c);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber << " " << status;
    EXPECT_EQ(s.Files(), before) << signalNumber;
  }
}

// After the first satellite, y, and a second satellite's dialogue that is interrupted: the
// first satellite's files are in place and nothing else is left.
TEST(NodefitProcess, ASecondSatellitesDialogueInterruptedLeavesNoTemporary) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGUSR1, SIGALRM}) {
    Station s;
    Child c = Start(s.dir);
    Type(c, workedF8 + "y\nf10\n20400\n");
    ASSERT_TRUE(WaitFor(c, "Enter long:", 3));
    ::kill(c.pid, signalNumber);
    int status = Finish(c);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
    auto files = s.Files();
    EXPECT_EQ(files.size(), 2u);
    EXPECT_TRUE(files["F8.DAT"].starts_with("F8\r\n   12345"));
    EXPECT_NE(files["WATCH.DAT"], oldWatch);
    EXPECT_EQ(Block(files["WATCH.DAT"], "F10 "), Block(oldWatch, "F10 "));
  }
}

// Signals that land anywhere, the final write included: the handler removes whatever
// temporary exists, and the two files are both old or both new.
TEST(NodefitProcess, SignalsAtRandomMomentsLeaveNoTemporary) {
  Station reference;
  Child alone = Start(reference.dir, PutTyped(reference, "typed", workedF8 + "\n"));
  auto start = Clock::now();
  ASSERT_EQ(Finish(alone), 0);
  auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  std::string newElements = Slurp(reference.dir / "F8.DAT"), newWatch = Slurp(reference.dir / "WATCH.DAT");

  std::mt19937 random(20261224);
  std::uniform_int_distribution<long long> delay(0, runTime * 3 / 2);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGPIPE, SIGALRM, SIGQUIT, SIGUSR2};
  int ended = 0;
  for (int i = 0; i < 80; ++i) {
    Station s;
    std::string typed = PutTyped(s, "typed", workedF8 + "\n");
    Child c = Start(s.dir, typed);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    int signalNumber = signals[i % 8];
    ::kill(c.pid, signalNumber);
    int status = Finish(c);
    ended += WIFSIGNALED(status);
    EXPECT_TRUE(status == 0 || (WIFSIGNALED(status) && WTERMSIG(status) == signalNumber)) << status;
    EXPECT_FALSE(s.HasTemporary()) << "signal " << signalNumber << " after run " << i;
    std::string elements = Slurp(s.dir / "F8.DAT"), watch = Slurp(s.dir / "WATCH.DAT");
    bool bothOld = elements == oldElements && watch == oldWatch;
    bool bothNew = elements == newElements && watch == newWatch;
    EXPECT_TRUE(bothOld || bothNew) << "run " << i;
    fs::remove(typed);
  }
  EXPECT_GT(ended, 0);
}

// The element file replaced by a folder while the crossings are typed: the run gives the
// code of the failed replacement and both files stay as they were.
TEST(NodefitProcess, AnElementFileTurnedIntoAFolderMidDialogue) {
  Station s;
  Child c = Start(s.dir);
  Type(c, "f8\n12345\n");
  ASSERT_TRUE(WaitFor(c, "Enter long:"));
  fs::remove(s.dir / "F8.DAT");
  fs::create_directory(s.dir / "F8.DAT");
  Type(c, workedF8.substr(std::string("f8\n12345\n").size()) + "\n");
  int status = Finish(c);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EISDIR) << status;
  EXPECT_TRUE(c.shown.ends_with("Runtime error 021 at F8.DAT.\n")) << c.shown;
  EXPECT_EQ(s.Files(), (std::map<std::string, std::string>{{"F8.DAT", "<not a file>"}, {"WATCH.DAT", oldWatch}}));
}

// A new element file has mode 0666 less the umask; an old one keeps its mode.
TEST(NodefitProcess, FileModesFollowTheUmaskOrTheOldFile) {
  Station s;
  fs::remove(s.dir / "F8.DAT");
  ::chmod((s.dir / "WATCH.DAT").c_str(), 0604);
  Child c = Start(s.dir, PutTyped(s, "typed", workedF8 + "\n"), Screen::pipe, 027);
  ASSERT_EQ(Finish(c), 0);
  struct stat st {};
  ASSERT_EQ(::stat((s.dir / "F8.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((s.dir / "WATCH.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// A screen that cannot be written: the report reaches standard error, and nothing changes.
TEST(NodefitProcess, AClosedOrFullScreenReportsOnStandardError) {
  struct Case {
    Screen screen;
    int status;
  } cases[] = {{Screen::closed, EBADF}, {Screen::full, 101}};
  for (const Case& k : cases) {
    Station s;
    auto before = s.Files();
    Child c = Start(s.dir, PutTyped(s, "typed", workedF8 + "\n"), k.screen);
    int status = Finish(c);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == k.status) << status;
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at screen.\n", k.status);
    EXPECT_EQ(c.errorText, report);
    EXPECT_EQ(s.Files(), before);
  }
}

// Input that never ends is passed over in pieces: the run's memory stays small while it
// reads, and it ends when told to.
TEST(NodefitProcess, EndlessInputIsReadInBoundedMemory) {
  Station s;
  Child c = Start(s.dir, "/dev/zero");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::ifstream status("/proc/" + std::to_string(c.pid) + "/status");
  std::string line;
  long rssKb = -1;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) rssKb = std::atol(line.c_str() + 6);
  ::kill(c.pid, SIGTERM);
  int raw = Finish(c);
  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM);
  EXPECT_GT(rssKb, 0);
  if (!sanitized) {
    EXPECT_LT(rssKb, 64 * 1024) << "kB resident after reading /dev/zero";
  }
  EXPECT_FALSE(s.HasTemporary());
}

// A long watch list with a line of many megabytes passes through line by line: every line
// comes back whole, and the run's peak memory does not grow with the list.
TEST(NodefitProcess, ALongWatchListIsUpdatedAsAStream) {
  Station s;
  // The list is made and checked afresh, so that the test holds none of it while the run
  // goes (a child's peak memory counts what it shared with the test before its exec).
  auto listAfterTheBlock = [] {
    std::string text(48u << 20, 'L');
    text += "\r\n";
    for (int i = 0; i < 200000; ++i) text += "REMARK " + std::to_string(i) + "\r\n";
    return text;
  };
  size_t size;
  {
    std::string before = oldWatch + listAfterTheBlock();
    size = before.size();
    Put(s.dir / "WATCH.DAT", before);
  }
  Child c = Start(s.dir, PutTyped(s, "typed", workedF8 + "\n"));
  ASSERT_EQ(Finish(c, 60), 0) << c.shown;
  std::string after = Slurp(s.dir / "WATCH.DAT");
  EXPECT_EQ(after.size(), size);
  EXPECT_TRUE(after.ends_with(listAfterTheBlock()));
  EXPECT_EQ(Block(after, "F10 "), Block(oldWatch, "F10 "));
  if (!sanitized) {
    EXPECT_LT(c.usage.ru_maxrss, 24 * 1024) << "kB at the peak for a list of " << size << " bytes";
  }
}

// On a terminal, in a time zone other than UTC: the files are those of a piped run, byte for
// byte, and the prompts reach the screen.
TEST(NodefitProcess, OnATerminal) {
  Station piped, typed;
  Child p = Start(piped.dir, PutTyped(piped, "typed", workedF8 + "\n"));
  ASSERT_EQ(Finish(p), 0);

  int terminal = -1;
  pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("TZ", "Asia/Kolkata", 1);
    if (::chdir(typed.dir.c_str()) == 0) ::execl(NODEFIT_PATH, NODEFIT_PATH, nullptr);
    ::_exit(127);
  }
  Child t;
  t.pid = pid;
  t.screen = terminal;
  t.errors = ::open("/dev/null", O_RDONLY);
  // One answer a line, each once its prompt is on the screen.
  std::vector<std::string> prompts = {"N11: "};
  for (int crossing = 0; crossing < 2; ++crossing)
    for (const char* prompt : {"Enter orbit #:  ", "Enter long:     ", "E or W:         ",
                               "Enter Year [YYYY]:    ", "Enter month:    ", "Enter day:      ",
                               "Enter hour:     ", "Enter minutes:  "})
      prompts.push_back(prompt);
  prompts.push_back("to EXIT ");
  std::string answers = workedF8 + "\n";
  size_t from = 0, at = 0;
  for (const std::string& prompt : prompts) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (t.shown.find(prompt, from) == std::string::npos && Clock::now() < deadline) {
      pollfd ready{terminal, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n <= 0) break;
      t.shown.append(buffer, static_cast<size_t>(n));
    }
    size_t shownAt = t.shown.find(prompt, from);
    ASSERT_NE(shownAt, std::string::npos) << prompt << "\n" << t.shown;
    from = shownAt + prompt.size();
    size_t end = answers.find('\n', at) + 1;
    ASSERT_EQ(::write(terminal, answers.data() + at, end - at), static_cast<ssize_t>(end - at));
    at = end;
  }
  int status = Finish(t);
  EXPECT_EQ(status, 0) << t.shown;
  EXPECT_EQ(typed.Files(), piped.Files());
  EXPECT_NE(t.shown.find("Enter minutes:  "), std::string::npos);
}

// Temporaries left by a killed run are removed by the next run once it holds the lock; a
// file of another name is left alone.
TEST(NodefitProcess, ARunRemovesTheTemporariesOfAKilledRun) {
  Station s;
  Put(s.dir / ".nodefit-Ab12Cd", "left by a killed run");
  Put(s.dir / "NOTES.TXT", "kept");
  Child c = Start(s.dir, PutTyped(s, "typed", workedF8 + "\n"));
  ASSERT_EQ(Finish(c), 0);
  auto files = s.Files();
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(files.count(".nodefit-Ab12Cd"), 0u);
  EXPECT_EQ(files["NOTES.TXT"], "kept");
}
