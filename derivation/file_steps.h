// The file operations of one dialogue, each checked: a failure ends the run with the fatal
// report, naming the file. Every step goes through the file layer's fault seam, so tests
// can fail each one in turn.
#pragma once

#include "common/console.h"
#include "common/text_file.h"

#include <string>

// The names NODEFIT gives its temporaries; a run that holds the folder's lock removes any
// it finds, left there by a run that was killed.
inline constexpr const char* temporaryPrefix = ".nodefit-";

// At the dialogue's start: a watch list that cannot be read ends the run here.
void CheckWatchList(const std::string& path, const std::string& place);

// One operator at a time: takes the folder's lock, telling the operator when another
// NODEFIT holds it and waiting until it is free.
void TakeFolderLock(Console& console, FolderLock& lock, const std::string& folder);

void StartReplace(Replacement& replace, const std::string& path, const std::string& place);
void ReplaceText(Replacement& replace, const std::string& text, const std::string& place);
void ReplaceLine(Replacement& replace, const std::string& line, const std::string& place);
