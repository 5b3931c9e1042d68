// Loading the element file named by the command line, and the age check of the elements.
#pragma once

#include "common/console.h"
#include "predictor/velta.h"

#include <string>

// Opens <argument>.DAT (relative to folder), reads and checks the fields, forms epochDay
// and warns when the elements are over two weeks old. Stops the run (ProgramStop) when the
// file cannot be opened or is damaged.
ReferenceElements LoadElements(const std::string& argument, const std::string& folder,
                               const TimeBase& time, Console& console);
