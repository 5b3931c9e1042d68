// NODEFIT's work after the answers: the derivation, and the watch list streamed through
// its update into a temporary.
#include "common/files.h"
#include "derivation/derive.h"
#include "derivation/watch_list.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
void BM_DeriveElements(benchmark::State& state) {
  NodalCrossing first{12345, 123.45, 'W', 3, 15, 10, 5};
  // Fourteen orbits after the first crossing (12359 - 12345), 10:05 to 9:47 the next day: 1422
  // minutes / 14 gives about 101.571 minutes an orbit.
  NodalCrossing second{12359, 118.70, 'W', 3, 16, 9, 47};
  for (auto _ : state) {
    Derivation d = DeriveElements(first, 123.45, 2025, second, 118.70, 2025);
    // The result is used nowhere else, so without this the compiler could drop the work being
    // timed.
    benchmark::DoNotOptimize(d.meanMotion);
  }
}
BENCHMARK(BM_DeriveElements);

void BM_StreamWatchUpdate(benchmark::State& state) {
  namespace fs = std::filesystem;
  // The process number keeps benchmarks running at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("nodefit-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // Without overwrite_existing, a copy left in a folder of the same name would make this throw.
  fs::copy_file(fs::path(EXAMPLES_DIR) / "WATCH.DAT", folder / "WATCH.DAT",
                fs::copy_options::overwrite_existing);
  const std::string path = (folder / "WATCH.DAT").string();
  WatchValues values{12345, 236.55, 74.420138888889, 14.182204};
  for (auto _ : state) {
    // Made inside the loop, so looking at the file and opening the temporary count in the measured
    // time.
    Replacement replace;
    if (BeginReplace(replace, LookAtFile(path), nodefitTemporaries) != 0)
      state.SkipWithError("no temporary");
    WatchStream stream = StreamWatchUpdate(path, replace, "N11", values);  // the last block
    if (!stream.found) state.SkipWithError("N11 is not in the sample watch list");
    benchmark::DoNotOptimize(replace.pending.data());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_StreamWatchUpdate);
}  // namespace
