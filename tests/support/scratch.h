// A scratch folder for one test, made with mkdtemp and removed with all it holds when the
// test is done: `station` is the program's current directory and holds only the program's
// files; `root` around it holds whatever else the test needs (a shared folder, a link target).
#pragma once

#include <filesystem>
#include <string>

struct Scratch {
  std::filesystem::path root, station;
  explicit Scratch(const std::string& name);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};
