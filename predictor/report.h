// The pass report: the header file VELTA.OUT and the rows file <designator>VELTA.TMP.
#pragma once

#include "common/console.h"
#include "predictor/velta.h"

#include <string>
#include <vector>

std::string HeaderFileText(const BaseStation& station);
// One row. `month` is carried from one row to the next: a time that names no month of
// its own keeps the one before.
std::string PassRowText(const PassEntry& entry, const std::string& designator, int& month,
                        int clockYear);
// Every row in the order given, then the empty line that ends the file.
std::string RowsFileText(const std::vector<PassEntry>& passes, const std::string& designator,
                         int clockYear);

// Clears the screen and writes both files. Stops the run (ProgramStop, status 1) when
// either cannot be written.
void WritePassReport(const VeltaRun& run, const std::vector<PassEntry>& passes,
                     const std::string& folder, Console& console);
