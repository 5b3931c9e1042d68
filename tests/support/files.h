// Whole-file reads and writes for the tests, byte for byte.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// A socket file at p, as a server leaves one behind; false when it cannot be made.
inline bool MakeSocketFile(const std::filesystem::path& p) {
  sockaddr_un address{};
  if (p.string().size() >= sizeof address.sun_path) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, p.c_str());
  bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);  // the socket file stays
  return bound;
}

}  // namespace test_files
