// The checks a dialogue makes of its files before any crossing is asked, so that an
// operator never types sixteen answers for files that could not be written. A check that
// fails ends the run with the fatal report, naming the file. Nothing is created.
#pragma once

#include "derivation/runtime_error.h"

#include <string>

// True when the folder holds the watch list. A file of its name that is no regular file (a
// folder, a named pipe, a device, a socket) ends the run, named for what it is, and so does
// a name that cannot be looked at (an I/O error, no search permission).
bool WatchListPresent(const std::string& folder);

// At the dialogue's start: a watch list that cannot be read ends the run here.
void CheckWatchListReadable(const std::string& folder);

// A designator that breaks the rule of common/designator.h ends the run, saying how: code 2
// for an empty one, 21 for "." or "..", 22 for the rest, at the element file's name.
void CheckDesignatorText(const std::string& designator);

// 0 when the designator can name an element file in the folder, else the errno value that
// says why not: breaking the designator rule (as CheckDesignatorText codes it), too long for
// a file name once ".DAT" is added, or naming the watch list itself (EBUSY): WATCH, or an
// element file that is the watch list through a link.
int DesignatorFileError(const std::string& folder, const std::string& designator);

// At the designator step: the element file and the watch list must both be files this run
// may replace (a folder of that name, a name the system refuses, a write-protected file, a
// file with other names end the run here).
void CheckSaveTargets(const std::string& folder, const std::string& designator);

// Right before the renames: the element file and the watch list are still two files (the
// list may have become a link to the element file while the crossings were typed); else
// the run ends as at the designator.
void CheckStillTwoFiles(const std::string& folder, const std::string& designator);

// At the designator step: an element file of that name that is no regular file ends the
// run, named for what it is (code 21 for a folder, 22 for the rest).
void CheckElementFileKind(const std::string& folder, const std::string& designator);

// A file at path that is there but no regular file ends the run at place, named for what
// it is, as at the designator; any other file, or none, returns.
void RefuseIfOddFile(const std::string& path, const StopPlace& place);

// At the designator step: the folders of both files (links followed) must be ones the save
// can open, list and lock, with descriptors to spare for its temporaries; else the run
// ends with the system's code at "WATCH.DAT, lock".
void CheckFoldersUsable(const std::string& folder, const std::string& designator);

// At the designator step: the designator's block in the watch list must not have a line
// that is not a number among the four after its designator line (empty lines may stand
// there). Such a block lost a value line, and the update would take the next block's
// designator line for one: the run ends with code 22 at WATCH.DAT.
void CheckWatchBlock(const std::string& folder, const std::string& designator);
