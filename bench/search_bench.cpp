// The pass search with the formatting of its rows, as one run of VELTA does it: elements a
// day old, and elements a year old whose catch-up steps about 5,200 orbits first.
#include "common/numbers.h"
#include "predictor/report.h"
#include "predictor/search.h"

#include <benchmark/benchmark.h>

namespace {
// The sample element set (examples/F8.DAT) and a station at 45 N, 75 W, on a clock at
// noon of the given date in 2026.
VeltaRun SampleRun(int clockMonth, int clockDay, int epochMonth, int epochDay) {
  VeltaRun run;
  run.time = ClockDayOfYear({2026, clockMonth, clockDay, 12, 0, 0});
  run.elements.designator = "F8";
  run.elements.refOrbit = 12345;
  run.elements.refNodeLongitude = 123.45;
  run.elements.epochDay = CalendarToDayTime(epochMonth, epochDay, 10 + 5 / 60.0, 2026);
  run.elements.periodMinutes = 101.57143;
  run.elements.precessionPerOrbit = 25.375;
  run.station.baseLatitude = 45;
  run.station.baseLongitude = WestPositiveFromSigned(-75);
  run.geometry = DeriveStationGeometry(run.station, run.elements.periodMinutes);
  return run;
}

// The search and the rows file's text, as the report forms it before writing.
void SearchAndFormat(benchmark::State& state, const VeltaRun& run) {
  std::vector<PassEntry> entries;
  for (auto _ : state) {
    entries = SearchPasses(run);
    std::string rows = RowsFileText(entries, run.elements.designator, run.time.clockYear);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["rows"] = static_cast<double>(entries.size());
  state.counters["orbits"] =
      static_cast<double>(entries.empty() ? 0 : entries.back().orbit - run.elements.refOrbit + 1);
}

void BM_SearchFreshElements(benchmark::State& state) {
  SearchAndFormat(state, SampleRun(3, 16, 3, 15));
}
BENCHMARK(BM_SearchFreshElements);

void BM_SearchYearOldElements(benchmark::State& state) {
  SearchAndFormat(state, SampleRun(12, 31, 1, 1));
}
BENCHMARK(BM_SearchYearOldElements);

void BM_PassRowText(benchmark::State& state) {
  PassEntry entry{12357, true, 68.04, 75.2660, 75.2748, 3.62, true};
  for (auto _ : state) {
    PassRow row = PassRowText(entry, "F8", 1, 2026);
    benchmark::DoNotOptimize(row.text.data());
  }
}
BENCHMARK(BM_PassRowText);
}  // namespace
