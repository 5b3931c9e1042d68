// The real VELTA executable in a scratch folder, with piped answers and a fixed clock
// (libfaketime), its files compared byte for byte with the expected ones.
#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"

#include <filesystem>

namespace fs = std::filesystem;
using test_files::Slurp;

namespace {
// Runs VELTA in the scratch station with the typed text piped in; clock empty: the real one.
ChildOutcome RunVelta(const Scratch& s, const std::vector<std::string>& args,
                      const std::string& typed, const std::string& clock) {
  ChildPlan plan;
  plan.program = VELTA_PATH;
  plan.args = args;
  plan.folder = s.station.string();
  plan.typed = typed;
  plan.fakeTime = clock;
  return RunChild(plan);
}
}  // namespace

TEST(VeltaExecutable, TheSampleElementFileGivesTheExpectedListings) {
  SKIP_WITHOUT_FAKETIME();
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
    Scratch s("velta-e2e");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "F8.DAT", s.station / "F8.DAT");
    ChildOutcome o = RunVelta(s, {"F8"}, c.typed, c.clock);
    ASSERT_EQ(o.status, 0) << c.expected << "\n" << o.screen;
    fs::path expected = fs::path(FIXTURES_DIR) / c.expected;
    EXPECT_EQ(Slurp(s.station / "VELTA.OUT"), Slurp(expected / "VELTA.OUT")) << c.expected;
    EXPECT_EQ(Slurp(s.station / "F8VELTA.TMP"), Slurp(expected / "F8VELTA.TMP")) << c.expected;
  }
}

TEST(VeltaExecutable, WithoutArgumentOrElementFileItStopsWithItsMessage) {
  Scratch s("velta-e2e");
  ChildOutcome o = RunVelta(s, {}, "", "");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.screen, screen_texts::usageLine);
  o = RunVelta(s, {"F9"}, "", "");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.screen, screen_texts::NotFound("F9.DAT"));
}

// Piped answers: no key is waited for, and the prompt's line is ended before the banner, as
// no clearing of the screen comes between them.
TEST(VeltaExecutable, StaleWarningDoesNotWaitForAPipedKeyboard) {
  SKIP_WITHOUT_FAKETIME();
  Scratch s("velta-e2e");
  fs::copy_file(fs::path(EXAMPLES_DIR) / "F8.DAT", s.station / "F8.DAT");
  ChildOutcome o = RunVelta(s, {"F8"}, "45\n-75\n", "2026-06-01 12:00:00");
  ASSERT_EQ(o.status, 0) << o.screen;
  EXPECT_EQ(o.screen, screen_texts::staleWarning + screen_texts::pressAnyKey + "\n" +
                          screen_texts::banner + screen_texts::latitudePrompt +
                          screen_texts::longitudePrompt);
  EXPECT_TRUE(fs::exists(s.station / "F8VELTA.TMP"));
}

// Line 1's designator as the dialogue takes a typed one: the blanks and tabs around it are
// dropped, so the rows file is the one the operator reads; what the designator rule refuses
// is damage on line 1, and nothing is written. Run in a time zone far from UTC.
TEST(VeltaExecutable, LineOneGivesTheDesignatorByTheDialoguesRule) {
  SKIP_WITHOUT_FAKETIME();
  const std::string f8 = Slurp(fs::path(EXAMPLES_DIR) / "F8.DAT");
  const std::string body = f8.substr(f8.find("\r\n"));  // line 1's end and the rest
  const std::string expected =
      "a designator that can name a file\n(no '/', control, invisible or private-use character, "
      "direction mark, byte order\nmark or bytes that are not UTF-8), found ";
  struct Case {
    const char* name;
    std::string line1;
    std::string rowsFile;  // empty: refused
    std::string found;
  } cases[] = {
      {"a blank behind", "F8 ", "F8VELTA.TMP", ""},
      {"tabs and blanks around", "\t F8\t ", "F8VELTA.TMP", ""},
      {"an editor's byte order mark in front of the file",
       "\xEF\xBB\xBF"
       "F8",
       "F8VELTA.TMP", ""},
      {"Cyrillic",
       "\xD0\xA4"
       "8",
       "\xD0\xA4"
       "8VELTA.TMP",
       ""},
      {"empty", "", "", "an empty line"},
      {"blanks only", "  \t ", "", "an empty line"},
      {"U+0085", "F8\xC2\x85", "", "\"F8\\xc2\\x85\""},
      {"U+009B",
       "F\xC2\x9B"
       "8",
       "", "\"F\\xc2\\x9b8\""},
      {"a raw 0x9B byte",
       "F\x9B"
       "8",
       "", "\"F\\x9b8\""},
      {"U+202E",
       "\xE2\x80\xAE"
       "8F",
       "", "\"\\xe2\\x80\\xae8F\""},
      {"U+061C",
       "F\xD8\x9C"
       "8",
       "", "\"F\\xd8\\x9c8\""},
      {"a byte order mark inside", "F8\xEF\xBB\xBF", "", "\"F8\\xef\\xbb\\xbf\""},
      {"Latin-1", "F\xE9", "", "\"F\\xe9\""},
      {"a lead byte above F4", "F\xF5\x80\x80\x80", "", "\"F\\xf5\\x80\\x80\\x80\""},
      {"a bad continuation byte", "F\xC3(", "", "\"F\\xc3(\""},
      // What shows as nothing, or as another character: ls would show these as F8.DAT.
      {"U+200B, a zero-width space", "F8\xE2\x80\x8B", "", "\"F8\\xe2\\x80\\x8b\""},
      {"U+00AD, a soft hyphen",
       "F\xC2\xAD"
       "8",
       "", "\"F\\xc2\\xad8\""},
      {"U+2060, a word joiner", "F8\xE2\x81\xA0", "", "\"F8\\xe2\\x81\\xa0\""},
      {"U+2028, a line separator", "F8\xE2\x80\xA8", "", "\"F8\\xe2\\x80\\xa8\""},
      {"U+00A0, a no-break space",
       "F\xC2\xA0"
       "8",
       "", "\"F\\xc2\\xa08\""},
      {"U+E000, a private-use character", "F8\xEE\x80\x80", "", "\"F8\\xee\\x80\\x80\""},
      {"U+FFFF, a noncharacter", "F8\xEF\xBF\xBF", "", "\"F8\\xef\\xbf\\xbf\""},
      {"U+FE0F, a variation selector", "F8\xEF\xB8\x8F", "", "\"F8\\xef\\xb8\\x8f\""},
  };
  const std::string rows = Slurp(fs::path(FIXTURES_DIR) / "north-west" / "F8VELTA.TMP");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s("velta-line1");
    test_files::Put(s.station / "F8.DAT", c.line1 + body);
    ChildPlan plan;
    plan.program = VELTA_PATH;
    plan.args = {"F8"};
    plan.folder = s.station.string();
    plan.typed = "45\n-75\n";
    plan.fakeTime = "2026-03-16 12:00:00";
    plan.timeZone = "Pacific/Kiritimati";
    ChildOutcome o = RunChild(plan);
    auto files = test_files::Snapshot(s.station);
    if (c.rowsFile.empty()) {
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.screen, screen_texts::Damaged("F8.DAT", 1, expected + c.found));
      EXPECT_EQ(files.size(), 1u);
      continue;
    }
    EXPECT_EQ(o.status, 0) << o.screen;
    EXPECT_EQ(files.size(), 3u);
    ASSERT_TRUE(files.count(c.rowsFile)) << o.screen;
    if (c.rowsFile == "F8VELTA.TMP") {
      EXPECT_EQ(files["F8VELTA.TMP"], rows);
    }
  }
}
