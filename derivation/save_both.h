// The final write phase of a dialogue: the element file and the watch list replaced
// together, or neither; where the file system keeps no second name to put the first back
// by, or the folder cannot be synced after the renames, the report says what was replaced.
#pragma once

#include "common/console.h"
#include "common/element_file.h"
#include "common/files.h"
#include "derivation/watch_list.h"

#include <string>

// Holding the lock of the folders both files of the model (SaveFiles) live in, writes the 18
// lines of the element file and the updated watch list to temporaries, the files checked
// again as at the designator (the designator's block as the update reads the list), and puts
// both in place, the element file first. A designator
// with no block in the list has its element file replaced and leaves the list as it was. A
// failure ends the run with the fatal report, naming the file. The screen's lines are
// written before the lock is taken and after it is given up.
void SaveElementsAndWatchList(Console& console, RunFiles& files, const std::string& designator,
                              const ElementSet& elements, const WatchValues& values);
