/*
 * Makes a private folder tree for one run, writes and reads files in it, and deletes it; the tree
 * stays on disk until DropScratch gets the Scratch that MakeScratch returned.
 */
#include "scratch.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

Scratch MakeScratch(const std::string& name) {
  static int serial = 0;
  Scratch s;
  // The process id keeps concurrent processes apart and the serial repeated calls in one: "a" in
  // process 17 gives robust-a-17-1, then robust-a-17-2.
  s.root = fs::temp_directory_path() /
           ("robust-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  // Process ids are reused, so an old tree may already have this name.
  fs::remove_all(s.root);
  s.station = s.root / "station";
  s.io = s.root / "io";
  fs::create_directories(s.station);
  fs::create_directories(s.io);
  // An unprivileged child must reach and write its folder.
  fs::permissions(s.root, fs::perms(0755));
  fs::permissions(s.station, fs::perms(0777));
  return s;
}

void DropScratch(const Scratch& scratch) {
  std::error_code ignored;
  // Entries can't be deleted from a folder without write permission, so it is restored first;
  // errors are dropped.
  fs::permissions(scratch.station, fs::perms(0777), ignored);
  fs::remove_all(scratch.root, ignored);
}

std::string Slurp(const fs::path& path) {
  // A file that can't be opened reads as "", the same as an empty one.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string PutTyped(const Scratch& scratch, const std::string& typed) {
  fs::path path = scratch.io / "typed.txt";
  Put(path, typed);
  return path.string();
}

std::map<std::string, std::string> Snapshot(const Scratch& scratch) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(scratch.station))
    files[entry.path().filename().string()] =
        entry.is_directory() ? std::string("<directory>") : Slurp(entry.path());
  return files;
}
