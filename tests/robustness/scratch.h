// A scratch folder for one run: `station` is the program's current directory and holds
// only the program's files; `io` beside it holds the typed answers.
#pragma once

#include <filesystem>
#include <map>
#include <string>

struct Scratch {
  std::filesystem::path root, station, io;
};

Scratch MakeScratch(const std::string& name);
void DropScratch(const Scratch& scratch);

std::string Slurp(const std::filesystem::path& path);
void Put(const std::filesystem::path& path, const std::string& text);
// Writes the typed answers and returns the path to give the child.
std::string PutTyped(const Scratch& scratch, const std::string& typed);

// Every entry of the station folder with its content; a directory reads "<directory>".
std::map<std::string, std::string> Snapshot(const Scratch& scratch);
