// Reading the element file: the reader alone, and the whole load with its look-up.
#include "common/element_file.h"
#include "common/files.h"
#include "predictor/elements.h"
#include "predictor/search.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {
void BM_ReadElementFile(benchmark::State& state) {
  const std::string path = std::string(EXAMPLES_DIR) + "/F8.DAT";
  std::string designator;
  ElementSet elements;
  for (auto _ : state) {
    LineReader reader;
    if (OpenLineReader(reader, path) != 0)
      state.SkipWithError("the sample element file is missing");
    ElementDamage damage = ReadElementFile(reader, designator, elements);
    if (damage.line != 0) state.SkipWithError("the sample element file reads as damaged");
    benchmark::DoNotOptimize(elements.periodMinutes);
  }
}
BENCHMARK(BM_ReadElementFile);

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
    ReferenceElements e = LoadElements("F8", folder.string(), time, console);
    benchmark::DoNotOptimize(e.epochDay);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_LoadElementsFromFile);
}  // namespace
