// The file operations of one dialogue, each checked: a failure ends the run with the fatal
// report, naming the file. Every step goes through the file fault seam, so tests can fail
// each one in turn.
#pragma once

#include "text_file.h"

#include <string>

// The watch list as the dialogue holds it: opened for reading when the dialogue starts,
// read and closed by the update.
struct WatchList {
  std::string path;
};

void OpenWatchList(WatchList& watch, const std::string& path, const std::string& place);
// Reads the whole list from its beginning and closes it.
std::string ReadAndCloseWatchList(WatchList& watch, const std::string& place);
// For an early end: closes the list if it is still open.
void DropWatchList(WatchList& watch);

// A durable replacement that ends the run when a step fails. A file the owner has made
// read-only is refused, as creating it anew would be.
void StartReplace(Replacement& replace, const std::string& path, const std::string& place);
void ReplaceLine(Replacement& replace, const std::string& line, const std::string& place);
void FinishReplace(Replacement& replace, const std::string& place);
// For an early end: removes the temporary, leaving the old file as it was.
void DropReplace(Replacement& replace);
