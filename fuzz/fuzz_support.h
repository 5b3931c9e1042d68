// What the fuzz targets share: taking fields out of the fuzz input, a scratch folder in
// memory, and the checks every written text file must pass.
#pragma once

#include "common/element_file.h"
#include "tests/support/element_text.h"
#include "tests/support/files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// A property that failed: say which, then abort so that libFuzzer keeps the input.
#define FUZZ_REQUIRE(condition, what)                                                  \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

// The fuzz input, consumed from the front.
struct FuzzBytes {
  std::string_view rest;
};

inline std::uint8_t TakeByte(FuzzBytes& in) {
  if (in.rest.empty()) return 0;
  auto b = static_cast<std::uint8_t>(in.rest[0]);
  in.rest.remove_prefix(1);
  return b;
}

inline std::uint16_t TakeU16(FuzzBytes& in) {
  std::uint16_t high = TakeByte(in);
  return static_cast<std::uint16_t>(high << 8 | TakeByte(in));
}

// The text up to the next marker line "@@@\n" (the marker is dropped), or all that is left.
inline std::string TakeSection(FuzzBytes& in) {
  static constexpr std::string_view marker = "@@@\n";
  size_t at = in.rest.find(marker);
  std::string section(in.rest.substr(0, at));
  in.rest.remove_prefix(at == std::string_view::npos ? in.rest.size() : at + marker.size());
  return section;
}

// A folder of this process's own, on a memory file system when there is one.
inline std::filesystem::path ScratchFolder(const char* target) {
  namespace fs = std::filesystem;
  fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / (std::string(target) + "-" + std::to_string(::getpid()));
}

// The scratch folder in use, removed when the fuzzer ends normally (a crash keeps it).
inline std::filesystem::path scratchInUse;
inline void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchInUse, ignored);
}

// Empties the scratch folder (creating it when needed).
inline void ResetScratch(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  if (scratchInUse.empty()) {
    scratchInUse = folder;
    std::atexit(RemoveScratch);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
}

using test_files::Put;
using test_files::Slurp;

// Splits text written with CR LF after every line. False when a line feed stands without
// its carriage return or the text does not end with a line end.
inline bool SplitCrLf(std::string_view text, std::vector<std::string_view>& lines) {
  lines.clear();
  while (!text.empty()) {
    size_t lf = text.find('\n');
    if (lf == std::string_view::npos || lf == 0 || text[lf - 1] != '\r') return false;
    lines.push_back(text.substr(0, lf - 1));
    text.remove_prefix(lf + 1);
  }
  return true;
}

// The predictor's reading of an element file held in memory.
using test_files::ReadElementText;
