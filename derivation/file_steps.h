// The file operations of one dialogue, each checked: a failure ends the run with the fatal
// report, naming the file. Every step goes through the file fault seam, so tests can fail
// each one in turn.
#pragma once

#include "text_file.h"

#include <string>

// The watch list as the dialogue holds it: opened for reading when the dialogue starts,
// read and closed by the update.
struct WatchList {
  int fd = -1;
};

void OpenWatchList(WatchList& watch, const std::string& path, const std::string& place);
// Reads the whole list from its beginning and closes it.
std::string ReadAndCloseWatchList(WatchList& watch, const std::string& place);
// For an early end: closes the list if it is still open.
void DropWatchList(WatchList& watch);

// A durable replacement that ends the run when a step fails. A file the owner has made
// read-only is refused, as creating it anew would be.
void StartReplace(ReplaceFile& replace, const std::string& path, const std::string& place);
void ReplaceLine(ReplaceFile& replace, const std::string& line, const std::string& place);
void FinishReplace(ReplaceFile& replace, const std::string& place);
// For an early end: removes the temporary, leaving the old file as it was.
void DropReplace(ReplaceFile& replace);

// Makes an interrupt, a hang-up or a termination remove the temporaries in hand before the
// program ends, as every other early end does.
void RemoveTemporariesOnSignals();
