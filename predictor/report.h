// The pass report: the header file VELTA.OUT and the rows file <designator>VELTA.TMP.
#pragma once

#include "common/console.h"
#include "common/files.h"
#include "predictor/velta.h"

#include <string>
#include <vector>

std::string HeaderFileText(const BaseStation& station);
// One row, and the month it showed last. That month is carried to the next row: a time
// that names no month of its own keeps `monthBefore`, the one before.
struct PassRow {
  std::string text;
  int month = 1;
};
PassRow PassRowText(const PassEntry& entry, const std::string& designator, int monthBefore,
                    int clockYear);
// Every row in the order given, then the empty line that ends the file.
std::string RowsFileText(const std::vector<PassEntry>& passes, const std::string& designator,
                         int clockYear);

// Clears the screen and replaces both files of the model (report_targets.h), checked again
// under the lock. Stops the run (ProgramStop, status 1) when either cannot be written.
void WritePassReport(const VeltaRun& run, const std::vector<PassEntry>& passes, RunFiles& files,
                     Console& console);
