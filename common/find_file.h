// Finding the element file VELTA is started for. It is written under the capitalised
// designator and asked for as typed; on a file system that keeps letter case apart the one
// regular file whose name matches when letter case is ignored is read, and with several
// none is guessed.
#pragma once

#include "common/line_reader.h"

#include <string>
#include <sys/types.h>

enum class Lookup { opened, missing, notRegular, ambiguous, unreadable };

struct FoundFile {
  Lookup lookup = Lookup::missing;
  std::string name;  // the name as tried, or the one found in another letter case
  int error = 0;     // why it could not be read (unreadable)
  mode_t kind = 0;   // its type, S_IFMT bits (notRegular)
};

// Opens `name` in `folder` for reading into `reader` (opened: the reader is open), or says
// why not. A folder of the name is passed over for a file that matches in another letter
// case, and is told as no regular file when none does.
FoundFile OpenIgnoringCase(LineReader& reader, const std::string& folder, const std::string& name);

// "a named pipe", "a socket", "a folder", ...: what a file that is no regular file is.
const char* FileKindText(mode_t kind);
