// The pass report: the header file VELTA.OUT and the rows file <designator>VELTA.TMP.
#pragma once

#include "console.h"
#include "text_file.h"
#include "velta.h"

#include <string>
#include <vector>

struct PassReport {
  OutFile rows;
  int month = 1;  // carried from one SplitDayTime call to the next, through all rows
  std::uint16_t clockYear = 0;
  std::string designator;
  std::vector<PassEntry>* entries = nullptr;  // when set, every entry is kept here too
};

std::string HeaderFileText(const BaseStation& station);
std::string PassRowText(const PassEntry& entry, const std::string& designator, int& month,
                        std::uint16_t clockYear);
void WritePassRow(PassReport& report, const PassEntry& entry);

// Clears the screen, writes the header file, runs the search into the rows file. Stops the
// run (ProgramStop, status 1) when either file cannot be written.
void WritePassReport(const VeltaRun& run, const std::string& folder, Console& console);
