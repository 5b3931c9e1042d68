// NODEFIT's work after the answers: the derivation, and the watch list update in memory.
#include "common/text_file.h"
#include "derivation/derive.h"
#include "derivation/watch_list.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {
void BM_DeriveElements(benchmark::State& state) {
  NodalCrossing first{12345, 123.45, 'W', 3, 15, 10, 5};
  NodalCrossing second{12359, 118.70, 'W', 3, 16, 9, 47};
  for (auto _ : state) {
    Derivation d = DeriveElements(first, 123.45, 2025, second, 118.70, 2025);
    benchmark::DoNotOptimize(d.meanMotion);
  }
}
BENCHMARK(BM_DeriveElements);

void BM_UpdatedWatchLines(benchmark::State& state) {
  std::string text;
  if (ReadWholeFile(std::string(EXAMPLES_DIR) + "/WATCH.DAT", text) != 0) std::abort();
  WatchValues values{12345, 236.55, 74.420138888889, 14.182204};
  for (auto _ : state) {
    auto lines = UpdatedWatchLines(text, "N11", values);  // the last block of the list
    if (!lines) state.SkipWithError("N11 is not in the sample watch list");
    benchmark::DoNotOptimize(lines->data());
  }
}
BENCHMARK(BM_UpdatedWatchLines);
}  // namespace
