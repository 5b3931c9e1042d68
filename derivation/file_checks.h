// The checks a dialogue makes of its files before any crossing is asked, so that an
// operator never types sixteen answers for files that could not be written. A check that
// fails ends the run with the fatal report, naming the file. Nothing is created.
#pragma once

#include "common/files.h"
#include "derivation/runtime_error.h"
#include "derivation/watch_list.h"

#include <memory>
#include <string>

// At the dialogue's start: a folder without the watch list ends the run with status 0 and
// " File WATCH.DAT not found."; a file of its name that is no regular file (a folder, a
// named pipe, a device, a socket) ends it with the fatal report, named for what it is, and
// so do a name that cannot be looked at (an I/O error, no search permission), a symbolic
// link to a file that is not there and a watch list that cannot be opened for reading. The
// list is given back open, for the designator's block check (CheckSaveFiles).
std::unique_ptr<LineReader> CheckWatchList(const std::string& folder);

// A designator that breaks the rule of common/text.h ends the run, saying how: code 2
// for an empty one, 21 for "." or "..", 22 for the rest, at the element file's name.
void CheckDesignatorText(const std::string& designator);

// The files of one satellite's save, in this order: the element file and the watch list,
// both read and replaced, the element file renamed first; then standard input when it is a
// file.
enum SaveFile : size_t { elementFile, watchFile };
RunFiles SaveFiles(const std::string& folder, const std::string& designator);

// The stop for a refusal of the save's files (CheckRunFiles), naming the file and saying
// why: a folder of that name, a name the system refuses, a write-protected or append-only
// file, a file with other names, the element file that is the watch list or the answers
// file, a shared folder where the file is another user's, a folder that cannot be locked.
[[noreturn]] void RefuseSaveFile(const RunFiles& files, const Refusal& refusal,
                                 const std::string& designator);

// Where a stop at the save's file names it: the element file or the watch list.
StopPlace SavePlace(size_t file, const std::string& designator);

// At the designator step, before the first crossing is asked: the designator's name (too
// long for a file name once ".DAT" is added, or WATCH, the watch list itself), the files
// (CheckRunFiles) and the designator's block in the watch list (CheckWatchBlock), read from
// `list`, open since the dialogue's start (CheckWatchList) and closed here; a refusal ends
// the run with the fatal report. Nothing is created.
void CheckSaveFiles(RunFiles& files, const std::string& folder, const std::string& designator,
                    LineReader& list);

// The designator's block in the watch list must not have a line that is not a number, or is
// a designator line by its shape (HasDesignatorLineShape), among the four after its
// designator line (empty lines may stand there). Such a block lost a value line, and the
// update would take the next block's designator line for one: the run ends with code 22 at
// WATCH.DAT. Made at the designator, the list read from `list`, which is then closed; under
// the lock the update's own read checks it (RefuseOddBlock).
void CheckWatchBlock(LineReader& list, const std::string& designator);
// The same stop for a block found so (WatchBlock::oddLine); nothing for a whole one.
void RefuseOddBlock(const WatchBlock& block, const std::string& designator);
