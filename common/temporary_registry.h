// The temporaries that exist right now, kept where a signal handler can reach them without
// allocating, so that an ending signal removes them before the process ends.
#pragma once

#include <string>

// A temporary just made, and one renamed into place or removed. A path of PATH_MAX or more
// is not noted; no temporary has one.
void NoteTemporary(const std::string& path);
void ForgetTemporary(const std::string& path);

// Removes every noted temporary. Async-signal-safe: the ending-signal handler calls it, and
// its unlink is the one file call made outside the seam, which a handler cannot enter.
void RemoveNotedTemporaries();
