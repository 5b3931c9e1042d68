// The real NODEFIT as operators meet it: two runs in one folder at once, signals in the
// dialogue and in the final write, a file turned into a folder while the crossings are
// typed, a closed screen, endless input and a long watch list. Every wait has a deadline.
#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/pty_child.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_files::oldF8Elements;
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;
using test_files::WatchListBlock;

constexpr bool sanitized = sanitizedBuild;  // fault signals and memory bounds: plain builds

namespace {
// The worked example's answers up to the question "another satellite?", F10's beside
// them, and the watch list both update.
const std::string workedF8 = test_files::WorkedF8Answers();
const std::string workedF10 = test_files::WorkedF10Answers();
const std::string oldWatch = test_files::WorkedWatchList();

// A station folder of its own with the old element file and watch list.
struct Station {
  Scratch scratch{"nodefit-process"};
  fs::path dir = scratch.station;
  Station() { test_files::PrepareNodefitFolder(dir); }
  std::map<std::string, std::string> Files() const { return Snapshot(dir); }
  bool HasTemporary() const {
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().starts_with(".nodefit-")) return true;
    return false;
  }
};

// NODEFIT in the folder, standard error apart from the screen, in a time zone other than
// UTC. Typed text ends the input; without it the keyboard stays open for Type.
Child Start(const fs::path& folder, const std::string& typed = "",
            ScreenKind screen = ScreenKind::captured, mode_t mask = 022, int seconds = 30) {
  ChildPlan plan = NodefitPlan(folder, typed == "/dev/zero" ? "" : typed);
  if (typed == "/dev/zero") plan.typedPath = typed;
  plan.keyboardStaysOpen = typed.empty();
  plan.screen = screen;
  plan.errorsApart = true;
  plan.umask = mask;
  plan.timeZone = "America/New_York";
  plan.deadlineSeconds = seconds;
  return StartChild(plan);
}

void Type(Child& c, const std::string& text) { ASSERT_TRUE(TypeOn(c, text)); }

// SIGXFSZ is not among them: the programs ignore it, so that a write past a file-size
// limit fails with EFBIG and is reported.
constexpr int terminatingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,  SIGPIPE,   SIGALRM, SIGTERM,
                                      SIGUSR1, SIGUSR2, SIGXCPU,  SIGVTALRM, SIGPROF, SIGPOLL,
                                      SIGPWR,  SIGSYS,  SIGTRAP,  SIGABRT,   SIGBUS,  SIGFPE,
                                      SIGILL,  SIGSEGV, SIGSTKFLT};
}  // namespace

// Two operators at one station, each finishing a satellite at the same moment, many times:
// neither update is ever lost, and both runs end normally.
TEST(NodefitProcess, TwoRunsInOneFolderLoseNoUpdate) {
  Station reference;
  Child alone = Start(reference.dir, workedF8 + "\n");
  ASSERT_EQ(FinishChild(alone).status, 0);
  std::string newF8 = WatchListBlock(Slurp(reference.dir / "WATCH.DAT"), "F8  ");
  alone = Start(reference.dir, workedF10 + "\n");
  ASSERT_EQ(FinishChild(alone).status, 0);
  std::string newF10 = WatchListBlock(Slurp(reference.dir / "WATCH.DAT"), "F10 ");
  ASSERT_NE(newF8, WatchListBlock(oldWatch, "F8  "));
  ASSERT_NE(newF10, WatchListBlock(oldWatch, "F10 "));

  int waited = 0;
  for (int round = 0; round < 40; ++round) {
    Station s;
    Child one = Start(s.dir, workedF8 + "\n"), two = Start(s.dir, workedF10 + "\n");
    ChildOutcome first = FinishChild(one), second = FinishChild(two);
    EXPECT_EQ(first.status, 0) << first.screen;
    EXPECT_EQ(second.status, 0) << second.screen;
    std::string watch = Slurp(s.dir / "WATCH.DAT");
    EXPECT_EQ(WatchListBlock(watch, "F8  "), newF8) << "round " << round;
    EXPECT_EQ(WatchListBlock(watch, "F10 "), newF10) << "round " << round;
    EXPECT_FALSE(s.HasTemporary());
    waited += (first.screen + second.screen).find("waiting") != std::string::npos;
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
  EXPECT_TRUE(AwaitShown(c, "waiting for it to finish.\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Slurp(s.dir / "WATCH.DAT"), oldWatch);  // nothing written while it waits
  EXPECT_FALSE(s.HasTemporary());
  ::close(folder);
  Type(c, "\n");
  ChildOutcome o = FinishChild(c);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(Slurp(s.dir / "WATCH.DAT"), oldWatch);
  const std::string waitLine = " Another run is updating these files; waiting for it to finish.\n";
  EXPECT_NE(o.screen.find(waitLine), std::string::npos);
  EXPECT_EQ(o.screen.find(waitLine), o.screen.rfind(waitLine));
}

// The wait for the lock holds no signal back: Ctrl-C (and any ending signal) ends the run
// there by that signal, before any temporary is made, the folder as it was.
TEST(NodefitProcess, TheLockWaitStaysInterruptible) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGRTMAX}) {
    Station s;
    auto before = s.Files();
    int folder = ::open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    Child c = Start(s.dir);
    Type(c, workedF8);
    ASSERT_TRUE(AwaitShown(c, "waiting for it to finish.\n")) << signalNumber;
    ::kill(c.pid, signalNumber);
    ChildOutcome o = FinishChild(c);
    ::close(folder);
    EXPECT_EQ(o.signal, signalNumber) << o.status;
    EXPECT_EQ(s.Files(), before) << signalNumber;
  }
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
    ASSERT_TRUE(AwaitShown(c, screen_texts::crossingPromptList[1])) << signalNumber;
    EXPECT_EQ(s.Files(), before) << signalNumber;
    ::kill(c.pid, signalNumber);
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.signal, signalNumber) << o.status;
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
    ASSERT_TRUE(AwaitShown(c, screen_texts::crossingPromptList[1], 3));
    ::kill(c.pid, signalNumber);
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.signal, signalNumber) << o.status;
    auto files = s.Files();
    EXPECT_EQ(files.size(), 2u);
    EXPECT_TRUE(files["F8.DAT"].starts_with("F8\r\n   12345"));
    EXPECT_NE(files["WATCH.DAT"], oldWatch);
    EXPECT_EQ(WatchListBlock(files["WATCH.DAT"], "F10 "), WatchListBlock(oldWatch, "F10 "));
  }
}

// Signals that land anywhere, the final write included: the handler removes whatever
// temporary exists, and the two files are both old or both new.
TEST(NodefitProcess, SignalsAtRandomMomentsLeaveNoTemporary) {
  Station reference;
  auto start = Clock::now();
  Child alone = Start(reference.dir, workedF8 + "\n");
  ASSERT_EQ(FinishChild(alone).status, 0);
  auto runTime =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  std::string newElements = Slurp(reference.dir / "F8.DAT"),
              newWatch = Slurp(reference.dir / "WATCH.DAT");

  std::mt19937 random(20261224);
  std::uniform_int_distribution<long long> delay(0, runTime * 3 / 2);
  const int signals[] = {SIGTERM, SIGINT,  SIGHUP,  SIGUSR1,  SIGPIPE,
                         SIGALRM, SIGQUIT, SIGUSR2, SIGRTMIN, SIGRTMAX};
  int ended = 0;
  for (int i = 0; i < 80; ++i) {
    Station s;
    Child c = Start(s.dir, workedF8 + "\n");
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    int signalNumber = signals[i % std::size(signals)];
    ::kill(c.pid, signalNumber);
    ChildOutcome o = FinishChild(c);
    ended += o.signal != 0;
    EXPECT_TRUE(o.status == 0 || o.signal == signalNumber) << o.status << " " << o.signal;
    EXPECT_FALSE(s.HasTemporary()) << "signal " << signalNumber << " after run " << i;
    std::string elements = Slurp(s.dir / "F8.DAT"), watch = Slurp(s.dir / "WATCH.DAT");
    bool bothOld = elements == oldF8Elements && watch == oldWatch;
    bool bothNew = elements == newElements && watch == newWatch;
    EXPECT_TRUE(bothOld || bothNew) << "run " << i;
  }
  EXPECT_GT(ended, 0);
}

// The element file or the watch list replaced by a folder or a named pipe while the
// crossings are typed: the run names what it found, as at the designator, with the code of
// the failed replacement, and both files stay as they were.
TEST(NodefitProcess, AFileTurnedIntoAFolderOrAPipeMidDialogue) {
  struct Case {
    const char* file;
    bool folder;  // else a named pipe
    int status;
    std::string explanation;
  } cases[] = {
      {"F8.DAT", true, EISDIR,
       " F8.DAT is a folder, not a regular file; nothing was written. Put a plain file\n"
       " there or remove it, then run NODEFIT again.\nRuntime error 021 at F8.DAT.\n"},
      {"F8.DAT", false, EINVAL,
       " F8.DAT is a named pipe, not a regular file; nothing was written. Put a plain\n"
       " file there or remove it, then run NODEFIT again.\nRuntime error 022 at F8.DAT.\n"},
      {"WATCH.DAT", false, EINVAL,
       " WATCH.DAT is a named pipe, not a regular file; nothing was written. Put a plain\n"
       " file there or remove it, then run NODEFIT again.\nRuntime error 022 at WATCH.DAT.\n"},
  };
  for (const Case& k : cases) {
    Station s;
    auto expected = s.Files();
    Child c = Start(s.dir);
    Type(c, "f8\n12345\n");
    ASSERT_TRUE(AwaitShown(c, screen_texts::crossingPromptList[1])) << k.file;
    fs::remove(s.dir / k.file);
    if (k.folder)
      fs::create_directory(s.dir / k.file);
    else
      ASSERT_EQ(::mkfifo((s.dir / k.file).c_str(), 0644), 0);
    expected[k.file] = k.folder ? "<directory>" : "<not a file>";
    Type(c, workedF8.substr(std::string("f8\n12345\n").size()) + "\n");
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.status, k.status) << k.file;
    EXPECT_TRUE(o.screen.ends_with(k.explanation)) << o.screen;
    EXPECT_EQ(s.Files(), expected) << k.file;
  }
}

// A new element file has mode 0666 less the umask; an old one keeps its mode.
TEST(NodefitProcess, FileModesFollowTheUmaskOrTheOldFile) {
  Station s;
  fs::remove(s.dir / "F8.DAT");
  ::chmod((s.dir / "WATCH.DAT").c_str(), 0604);
  Child c = Start(s.dir, workedF8 + "\n", ScreenKind::captured, 027);
  ASSERT_EQ(FinishChild(c).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat((s.dir / "F8.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((s.dir / "WATCH.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// A screen that cannot be written: the report reaches standard error, and nothing changes.
TEST(NodefitProcess, AClosedOrFullScreenReportsOnStandardError) {
  struct Case {
    ScreenKind screen;
    int status;
    const char* reason;
  } cases[] = {{ScreenKind::closed, EBADF, "Bad file descriptor"},
               {ScreenKind::full, 101, "No space left on device"}};
  for (const Case& k : cases) {
    Station s;
    auto before = s.Files();
    Child c = Start(s.dir, workedF8 + "\n", k.screen);
    ChildOutcome o = FinishChild(c);
    EXPECT_EQ(o.status, k.status);
    EXPECT_EQ(o.errors, std::string(" The screen could not be written: ") + k.reason +
                            ". Run NODEFIT where its\n screen can take the dialogue.\n" +
                            screen_texts::RuntimeErrorLine(k.status, "screen"));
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
  EXPECT_EQ(FinishChild(c).signal, SIGTERM);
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
  Child c = Start(s.dir, workedF8 + "\n", ScreenKind::captured, 022, 60);
  ChildOutcome o = FinishChild(c);
  ASSERT_EQ(o.status, 0) << o.screen;
  std::string after = Slurp(s.dir / "WATCH.DAT");
  EXPECT_EQ(after.size(), size);
  EXPECT_TRUE(after.ends_with(listAfterTheBlock()));
  EXPECT_EQ(WatchListBlock(after, "F10 "), WatchListBlock(oldWatch, "F10 "));
  if (!sanitized) {
    EXPECT_LT(o.usage.ru_maxrss, 24 * 1024) << "kB at the peak for a list of " << size << " bytes";
  }
}

// On a terminal, in a time zone other than UTC: the files are those of a piped run, byte for
// byte, and the prompts reach the screen.
TEST(NodefitProcess, OnATerminalTheFilesAreThoseOfAPipedRun) {
  Station piped, typed;
  Child p = Start(piped.dir, workedF8 + "\n");
  ASSERT_EQ(FinishChild(p).status, 0);

  ChildPlan plan = NodefitPlan(typed.dir, "");
  plan.timeZone = "Asia/Kolkata";
  plan.deadlineSeconds = 30;
  PtyChild t;
  ASSERT_TRUE(StartPty(plan, t));
  // One answer a line, each once its prompt is on the screen.
  std::vector<std::string> prompts = {screen_texts::OnTerminal(screen_texts::designatorPrompt)};
  for (int crossing = 0; crossing < 2; ++crossing)
    for (const std::string& prompt : screen_texts::crossingPromptList) prompts.push_back(prompt);
  prompts.push_back(screen_texts::OnTerminal(screen_texts::repeatQuestion));
  std::string answers = workedF8 + "\n";
  size_t from = 0, at = 0;
  for (const std::string& prompt : prompts) {
    if (!AwaitScreen(t, prompt, from)) {
      EndPty(t);
      FAIL() << prompt << "\n" << t.screen;
    }
    from = t.screen.find(prompt, from) + prompt.size();
    size_t end = answers.find('\n', at) + 1;
    TypeKeys(t, answers.substr(at, end - at));
    at = end;
  }
  PtyOutcome end = FinishPty(t);
  EndPty(t);
  EXPECT_EQ(end.status, 0) << end.screen;
  EXPECT_EQ(typed.Files(), piped.Files());
  EXPECT_NE(end.screen.find(screen_texts::crossingPromptList[7]), std::string::npos);
}

// A run killed in its write phase leaves its temporary (a long watch list holds the run in
// that phase while it is streamed); the next run removes it once it holds the lock, and a
// file of another name is left alone.
TEST(NodefitProcess, ARunRemovesTheTemporariesOfAKilledRun) {
  Station s;
  Put(s.dir / "NOTES.TXT", "kept");
  std::string longList = oldWatch + std::string(64u << 20, 'L') + "\r\n";
  Put(s.dir / "WATCH.DAT", longList);
  Child c = Start(s.dir, workedF8 + "\n", ScreenKind::captured, 022, 30);
  ASSERT_GT(c.pid, 0);
  const std::string ours = ".nodefit-F8.DAT.tmp-" + std::to_string(c.pid) + "-";
  auto ourTemporary = [&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(s.dir, error)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(ours) && name.size() == ours.size() + 6) return name;
    }
    return std::string();
  };
  std::string left;
  long long deadline = SteadyMs() + 10000;
  while ((left = ourTemporary()).empty() && SteadyMs() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  ::kill(c.pid, SIGKILL);
  ChildOutcome killed = FinishChild(c);
  EXPECT_EQ(killed.signal, SIGKILL);
  ASSERT_FALSE(left.empty()) << "no temporary seen in the write phase";
  EXPECT_TRUE(fs::exists(s.dir / left));
  EXPECT_EQ(Slurp(s.dir / "F8.DAT"), oldF8Elements);
  EXPECT_TRUE(Slurp(s.dir / "WATCH.DAT") == longList);

  Put(s.dir / "WATCH.DAT", oldWatch);
  Child again = Start(s.dir, workedF8 + "\n");
  ASSERT_EQ(FinishChild(again).status, 0);
  auto files = s.Files();
  EXPECT_EQ(files.count(left), 0u);
  EXPECT_EQ(files["NOTES.TXT"], "kept");
  EXPECT_NE(files["F8.DAT"], oldF8Elements);
  for (const auto& [name, text] : files)
    EXPECT_FALSE(name.starts_with(".nodefit-")) << name << " left behind";
}
