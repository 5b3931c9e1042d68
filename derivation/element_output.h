// The satellite's element file <designator>.DAT: made ready when the designator is known,
// written whole after the derivation. Until the last line is written and flushed, an
// earlier file of that name keeps its content.
#pragma once

#include "element_file.h"
#include "text_file.h"

#include <string>

// The file's name for a designator.
std::string ElementFileName(const std::string& designator);

// 0 when the designator can name an element file in the folder, else the errno value
// that says why not: empty, "." or "..", holding '/' or NUL, too long for a file name once
// ".DAT" is added, or naming the watch list itself.
int DesignatorFileError(const std::string& folder, const std::string& designator);

// Makes the temporary ready; a designator that cannot name a file ends the run here.
void MakeElementFileReady(Replacement& elementFile, const std::string& folder,
                          const std::string& designator);

// Writes the 18 lines and puts the file in place of any earlier one.
void WriteElementFile(Replacement& elementFile, const std::string& designator,
                      const ElementSet& elements);
