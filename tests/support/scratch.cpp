#include "tests/support/scratch.h"

#include <cstdlib>
#include <sys/mount.h>
#include <system_error>

namespace fs = std::filesystem;

Scratch::Scratch(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), pattern);
  root = pattern;
  station = root / "station";
  fs::create_directory(station);
  // An unprivileged child must reach and write its folder.
  fs::permissions(root, fs::perms(0755));
  fs::permissions(station, fs::perms(0777));
}

Scratch::~Scratch() {
  ::umount(station.c_str());  // a small disk a test mounted there; harmless otherwise
  std::error_code ignored;
  fs::permissions(station, fs::perms(0777), ignored);
  fs::remove_all(root, ignored);
}
