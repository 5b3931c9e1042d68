// The satellite's element file <designator>.DAT and the final write of a dialogue: the
// element file and the watch list replaced together, or neither.
#pragma once

#include "common/console.h"
#include "common/element_file.h"
#include "derivation/watch_list.h"

#include <string>

// The file's name for a designator.
std::string ElementFileName(const std::string& designator);

// 0 when the designator can name an element file in the folder, else the errno value
// that says why not: empty, "." or "..", holding '/' or NUL, too long for a file name once
// ".DAT" is added, or naming the watch list itself.
int DesignatorFileError(const std::string& folder, const std::string& designator);

// At the designator step: a designator whose element file could not be written (a folder
// of that name, a name the system refuses, a file you may not write) ends the run here.
// Nothing is created.
void CheckElementFile(const std::string& folder, const std::string& designator);

// Holding the folder's lock, writes the 18 lines of the element file and the updated watch
// list to temporaries and puts both in place. A designator with no block in the list has
// its element file replaced and leaves the list as it was.
void SaveElementsAndWatchList(Console& console, const std::string& folder,
                              const std::string& designator, const ElementSet& elements,
                              const WatchValues& values);
