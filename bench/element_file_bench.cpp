// Reading the element file: the fields alone from memory, and the whole load from a file.
#include "common/element_file.h"
#include "common/text_file.h"
#include "predictor/elements.h"
#include "predictor/time_base.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {
std::string SampleElementText() {
  std::string text;
  if (ReadWholeFile(std::string(EXAMPLES_DIR) + "/F8.DAT", text) != 0) std::abort();
  return text;
}

void BM_ReadElementFields(benchmark::State& state) {
  std::string text = SampleElementText();
  ElementFields fields;
  for (auto _ : state) {
    std::FILE* file = fmemopen(text.data(), text.size(), "rb");
    ElementDamage damage = ReadElementFields(file, fields);
    std::fclose(file);
    if (damage.line != 0) state.SkipWithError("the sample element file reads as damaged");
    benchmark::DoNotOptimize(fields.periodMinutes);
  }
}
BENCHMARK(BM_ReadElementFields);

// LoadElements as a run calls it: open, read, close and the age test, from a real file.
void BM_LoadElementsFromFile(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / ("velta-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::copy_file(fs::path(EXAMPLES_DIR) / "F8.DAT", folder / "F8.DAT",
                fs::copy_options::overwrite_existing);
  TimeBase time = ClockDayOfYear({2026, 3, 16, 12, 0, 0});
  std::istringstream keyboard;
  std::ostringstream screen;
  Console console{keyboard, screen, false, false, -1};
  for (auto _ : state) {
    Elements e = LoadElements("F8", folder.string(), time, console);
    benchmark::DoNotOptimize(e.epochDay);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_LoadElementsFromFile);
}  // namespace
