// The checks a dialogue makes of its files before any crossing is asked, so that an
// operator never types sixteen answers for files that could not be written. A check that
// fails ends the run with the fatal report, naming the file. Nothing is created.
#pragma once

#include <string>

// True when the folder holds a regular file of the watch list's name; folders don't count.
// A name that cannot be looked at (an I/O error, no search permission) ends the run.
bool WatchListPresent(const std::string& folder);

// At the dialogue's start: a watch list that cannot be read ends the run here.
void CheckWatchListReadable(const std::string& folder);

// 0 when the designator can name an element file in the folder, else the errno value that
// says why not: empty, "." or "..", holding '/', a control character (NUL included) or a
// byte order mark, too long for a file name
// once
// ".DAT" is added, or naming the watch list itself (EBUSY): WATCH, or an element file that
// is the watch list through a link.
int DesignatorFileError(const std::string& folder, const std::string& designator);

// At the designator step: the element file and the watch list must both be files this run
// may replace (a folder of that name, a name the system refuses, a write-protected file, a
// file with other names end the run here).
void CheckSaveTargets(const std::string& folder, const std::string& designator);

// Right before the renames: the element file and the watch list are still two files (the
// list may have become a link to the element file while the crossings were typed); else
// the run ends as at the designator.
void CheckStillTwoFiles(const std::string& folder, const std::string& designator);

// A file that cannot be replaced ends the run at it; one with other names (EMLINK) is told
// as such, with the safe way to share it.
[[noreturn]] void SaveTargetError(int error, const std::string& place);
