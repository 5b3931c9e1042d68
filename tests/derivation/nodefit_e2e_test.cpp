// The real NODEFIT executable in a scratch folder with a piped dialogue, its files compared
// byte for byte with the expected ones; then VELTA predicts from the element file it wrote.
#include "element_file.h"
#include "run.h"

#include <gtest/gtest.h>

#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using test_files::Slurp;
using test_files::Put;
using test_files::Snapshot;

namespace {
std::string Fixture(const char* name) { return Slurp(fs::path(FIXTURES_DIR) / name); }

// The program's folder holds only what NODEFIT sees; typed answers and the screen lie beside it.
struct Scratch {
  fs::path root, dir;
  explicit Scratch(const std::string& name) {
    root = fs::temp_directory_path() / ("nodefit-e2e-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    dir = root / "station";
    fs::create_directories(dir);
    fs::permissions(root, fs::perms(0755));
  }
  ~Scratch() {
    ::umount(dir.c_str());  // a small disk mounted by a test; harmless otherwise
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
  }
  std::string Screen() const { return Slurp(root / "screen.txt"); }
};

// Runs NODEFIT in the folder; `prefix` goes in front of the program (a user switch) and
// `screen` is where standard output goes. Returns the exit status.
int Nodefit(const Scratch& s, const std::string& typed, const std::string& prefix = "",
            const std::string& screen = "") {
  Put(s.root / "typed.txt", typed);
  std::string out = screen.empty() ? "'" + (s.root / "screen.txt").string() + "'" : screen;
  std::string command = "cd '" + s.dir.string() + "' && timeout 60 " + prefix + " '" NODEFIT_PATH "' <'" +
                        (s.root / "typed.txt").string() + "' >" + out + " 2>&1";
  int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// VELTA in process with a fixed clock, for a station at 45 N, 75 W.
int Velta(const Scratch& s, const std::string& designator, const ClockReading& clock) {
  std::istringstream in("45\n-75\n");
  std::ostringstream out;
  Console console{in, out};
  return RunVelta({designator}, clock, console, s.dir.string());
}

// Runs a command as the unprivileged user when the tests run as root, so that file
// permissions hold. Empty when that cannot be done.
std::string AsUnprivileged() {
  if (::geteuid() != 0) return " ";
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) return "";
  return "setpriv --reuid=65534 --regid=65534 --clear-groups";
}
}  // namespace

TEST(NodefitExecutable, WorkedExampleThenVeltaPredictsFromIt) {
  Scratch s("worked");
  Put(s.dir / "WATCH.DAT", Fixture("WATCH.before"));
  ASSERT_EQ(Nodefit(s, Fixture("worked.typed")), 0);
  EXPECT_EQ(s.Screen(), Fixture("worked.screen"));
  EXPECT_EQ(Snapshot(s.dir), (std::map<std::string, std::string>{
                                 {"F8.DAT", Fixture("F8.DAT")}, {"WATCH.DAT", Fixture("WATCH.after")}}));

  ASSERT_EQ(Velta(s, "F8", {2026, 3, 16, 12, 0, 0}), 0);
  std::string rows = Slurp(s.dir / "F8VELTA.TMP");
  ASSERT_FALSE(rows.empty());
  // Every pass row names the satellite and starts its orbits from the reference 12345.
  std::istringstream lines(rows);
  int passes = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 1) {
      EXPECT_TRUE(line.starts_with("  F8 123")) << line;
      ++passes;
    }
  EXPECT_GT(passes, 3);
}

TEST(NodefitExecutable, TwoSatellitesFromTheUsersGuide) {
  Scratch s("guide");
  fs::copy_file(fs::path(EXAMPLES_DIR) / "WATCH.DAT", s.dir / "WATCH.DAT");
  ASSERT_EQ(Nodefit(s, Fixture("guide.typed")), 0);
  EXPECT_EQ(s.Screen(), Fixture("worked.screen") + Fixture("worked.screen"));
  EXPECT_EQ(Slurp(s.dir / "F8.DAT"), Fixture("F8.DAT"));
  EXPECT_EQ(Slurp(s.dir / "N11.DAT"), Fixture("N11.DAT"));
  EXPECT_EQ(Slurp(s.dir / "WATCH.DAT"), Fixture("WATCH.guide"));

  // VELTA reads the East longitude as West-positive 360 - 62.40.
  std::FILE* file = std::fopen((s.dir / "N11.DAT").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  ElementFields fields;
  EXPECT_EQ(ReadElementFields(file, fields).line, 0);
  std::fclose(file);
  EXPECT_EQ(fields.designator, "N11");
  EXPECT_TRUE(fields.east);
  EXPECT_DOUBLE_EQ(fields.longitudeNumber, 62.40);
  EXPECT_EQ(Velta(s, "N11", {2025, 3, 23, 0, 0, 0}), 0);
  EXPECT_FALSE(Slurp(s.dir / "N11VELTA.TMP").empty());
}

TEST(NodefitExecutable, FatalEndsLeaveTheOldFilesByteForByte) {
  struct Case {
    const char* name;
    std::string typed;
    int status;
    const char* report;
  } cases[] = {
      {"input ends in the second crossing", "f8\n1\n2\nW\n2025\n3\n15\n10\n5\n9\n", 100,
       "Runtime error 100 at second orbit, longitude.\n"},
      {"letters for a day", "f8\n1\n2\nW\n2025\n3\nthird\n", 106,
       "Runtime error 106 at first orbit, day.\n"},
      {"equal orbit numbers", "f8\n7\n2\nW\n2025\n3\n15\n10\n5\n7\n3\nW\n2025\n3\n16\n10\n5\n",
       200, "Runtime error 200 at derivation, orbit count.\n"},
  };
  for (const Case& c : cases) {
    Scratch s("fatal");
    Put(s.dir / "WATCH.DAT", Fixture("WATCH.before"));
    Put(s.dir / "F8.DAT", "OLD\r\n");
    auto before = Snapshot(s.dir);
    EXPECT_EQ(Nodefit(s, c.typed), c.status) << c.name;
    EXPECT_TRUE(s.Screen().ends_with(c.report)) << s.Screen();
    EXPECT_EQ(Snapshot(s.dir), before) << c.name;
  }
}

TEST(NodefitExecutable, FullDiskIsCode101AndLosesNothing) {
  Scratch s("full");
  if (::mount("tmpfs", s.dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  // Fill the disk, then give back `freePages` pages of it.
  auto fill = [&s](int freePages) {
    std::ofstream filler(s.dir / "filler", std::ios::binary);
    std::string page(4096, '\0');
    while (filler.write(page.data(), page.size()) && filler.flush()) {
    }
    filler.close();
    auto size = fs::file_size(s.dir / "filler");
    fs::resize_file(s.dir / "filler", size - std::min<uintmax_t>(size, 4096u * freePages));
  };

  // No room for the element file: the old one stays.
  Put(s.dir / "WATCH.DAT", Fixture("WATCH.before"));
  Put(s.dir / "F8.DAT", "OLD\r\n");
  fill(0);
  auto before = Snapshot(s.dir);
  EXPECT_EQ(Nodefit(s, Fixture("worked.typed")), 101);
  EXPECT_TRUE(s.Screen().ends_with("Runtime error 101 at F8.DAT.\n")) << s.Screen();
  EXPECT_EQ(Snapshot(s.dir), before);

  // Room for the element file only: the watch list's temporary cannot be written, and
  // neither file is replaced.
  fs::remove(s.dir / "F8.DAT");
  fs::remove(s.dir / "filler");
  fill(1);
  EXPECT_EQ(Nodefit(s, Fixture("worked.typed")), 101);
  EXPECT_TRUE(s.Screen().ends_with("Runtime error 101 at WATCH.DAT.\n")) << s.Screen();
  EXPECT_EQ(Slurp(s.dir / "WATCH.DAT"), Fixture("WATCH.before"));
  EXPECT_FALSE(fs::exists(s.dir / "F8.DAT"));
  EXPECT_EQ(Snapshot(s.dir).size(), 2u);  // no temporary left
}

TEST(NodefitExecutable, ScreenOnAFullDeviceIsCode101) {
  Scratch s("devfull");
  Put(s.dir / "WATCH.DAT", Fixture("WATCH.before"));
  auto before = Snapshot(s.dir);
  EXPECT_EQ(Nodefit(s, Fixture("worked.typed"), "", "/dev/full"), 101);
  EXPECT_EQ(Snapshot(s.dir), before);
}

TEST(NodefitExecutable, UnwritableFolderAndWriteProtectedFiles) {
  std::string user = AsUnprivileged();
  if (user.empty()) GTEST_SKIP() << "running as root without setpriv";
  struct Case {
    const char* name;
    fs::perms folder, watch, elements;
    int status;
    const char* report;
  } cases[] = {
      {"unwritable folder", fs::perms(0555), fs::perms(0644), fs::perms(0644), EACCES,
       "Runtime error 013 at F8.DAT.\n"},
      {"write-protected element file", fs::perms(0777), fs::perms(0644), fs::perms(0444), EACCES,
       "Runtime error 013 at F8.DAT.\n"},
      {"write-protected watch list", fs::perms(0777), fs::perms(0444), fs::perms(0666), EACCES,
       "Runtime error 013 at WATCH.DAT.\n"},
      {"unreadable watch list", fs::perms(0777), fs::perms(0000), fs::perms(0666), EACCES,
       "Runtime error 013 at WATCH.DAT.\n"},
  };
  for (const Case& c : cases) {
    Scratch s("perms");
    Put(s.dir / "WATCH.DAT", Fixture("WATCH.before"));
    Put(s.dir / "F8.DAT", "OLD\r\n");
    fs::permissions(s.dir / "WATCH.DAT", c.watch);
    fs::permissions(s.dir / "F8.DAT", c.elements);
    fs::permissions(s.dir, c.folder);
    auto before = Snapshot(s.dir);
    EXPECT_EQ(Nodefit(s, Fixture("worked.typed"), user), c.status) << c.name;
    EXPECT_TRUE(s.Screen().ends_with(c.report)) << c.name << ": " << s.Screen();
    if (std::string(c.name) == "unreadable watch list") {
      EXPECT_EQ(s.Screen(), c.report);  // nothing is asked
    }
    EXPECT_EQ(Snapshot(s.dir), before) << c.name;
  }
}

