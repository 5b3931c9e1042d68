// The real VELTA executable in a scratch folder, with piped answers and a fixed clock
// (libfaketime), its files compared byte for byte with the expected ones.
#include <gtest/gtest.h>

#include "files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using test_files::Slurp;

namespace {
bool HaveFaketime() { return std::system("command -v faketime >/dev/null 2>&1") == 0; }

struct Scratch {
  fs::path dir;
  explicit Scratch(const std::string& name) {
    dir = fs::temp_directory_path() / ("velta-e2e-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
};

// Runs VELTA in dir with the typed text on standard input; returns the exit status.
int RunVelta(const Scratch& s, const std::string& args, const std::string& typed,
             const std::string& clock) {
  std::ofstream(s.dir / "typed.txt", std::ios::binary) << typed;
  std::string command = "cd '" + s.dir.string() + "' && TZ=UTC ";
  if (!clock.empty()) command += "faketime '" + clock + "' ";
  command += std::string("'") + VELTA_PATH + "' " + args + " <typed.txt >screen.txt 2>&1";
  int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
}  // namespace

TEST(VeltaExecutable, PredictionFromTheSampleElementFile) {
  if (!HaveFaketime()) GTEST_SKIP() << "faketime is not installed";
  struct Case {
    const char* clock;
    const char* typed;
    const char* expected;  // folder under fixtures holding VELTA.OUT and F8VELTA.TMP
  } cases[] = {
      {"2026-03-16 12:00:00", "45\n-75\n", "north-west"},
      {"2028-03-20 06:30:00", "-33.94\n18.6\n", "leap-south"},  // leap year, southern station
      {"2026-03-16 12:00:00", "51.5\n-0.5\n", "meridian"},      // tracks across 0/360
  };
  for (const auto& c : cases) {
    Scratch s(c.expected);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "F8.DAT", s.dir / "F8.DAT");
    ASSERT_EQ(RunVelta(s, "F8", c.typed, c.clock), 0) << c.expected;
    fs::path expected = fs::path(FIXTURES_DIR) / c.expected;
    EXPECT_EQ(Slurp(s.dir / "VELTA.OUT"), Slurp(expected / "VELTA.OUT")) << c.expected;
    EXPECT_EQ(Slurp(s.dir / "F8VELTA.TMP"), Slurp(expected / "F8VELTA.TMP")) << c.expected;
  }
}

TEST(VeltaExecutable, StopsWithoutArgumentOrFile) {
  Scratch s("stops");
  EXPECT_EQ(RunVelta(s, "", "", ""), 2);
  EXPECT_EQ(Slurp(s.dir / "screen.txt"), "Use VELTA F* to run program! * = 8 or 10\n");
  EXPECT_EQ(RunVelta(s, "F9", "", ""), 1);
  EXPECT_EQ(Slurp(s.dir / "screen.txt"),
            "Warning....F9.DAT not found!  ** Program Halted **\n"
            "Be sure to update file by running NODEFIT\n"
            "before attempting to run the program again.\n");
}

TEST(VeltaExecutable, StaleWarningDoesNotWaitForAPipedKeyboard) {
  if (!HaveFaketime()) GTEST_SKIP() << "faketime is not installed";
  Scratch s("stale");
  fs::copy_file(fs::path(EXAMPLES_DIR) / "F8.DAT", s.dir / "F8.DAT");
  ASSERT_EQ(RunVelta(s, "F8", "45\n-75\n", "2026-06-01 12:00:00"), 0);
  std::string screen = Slurp(s.dir / "screen.txt");
  EXPECT_TRUE(screen.starts_with(
      "\nWARNING...the ephemeris elements are over 2 weeks old.\nPress any key to continue..."
      "    SSM/I - OLS"))
      << screen;
  EXPECT_TRUE(fs::exists(s.dir / "F8VELTA.TMP"));
}
