// Whole-file reads and writes for the tests, byte for byte.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace test_files {

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void Put(const std::filesystem::path& p, std::string_view text) {
  std::ofstream(p, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Every entry of the folder, hidden ones included, with its content; a folder reads
// "<directory>" and anything else that is no regular file "<not a file>".
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    files[entry.path().filename().string()] = entry.is_directory() ? std::string("<directory>")
                                              : entry.is_regular_file()
                                                  ? Slurp(entry.path())
                                                  : std::string("<not a file>");
  return files;
}

}  // namespace test_files
